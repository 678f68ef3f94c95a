#pragma once
#include "scene/level/PLevelHooks.h"

// The level's contents provider: the worlds, the level octree, the lights, the camera master's
// level node, the curves and the traffic of the current level, for the level's calls through
// ILevelContents. The application installs the one object (InstallLevelContents) with the
// process-wide objects; Reset gives tests a fresh state. Main thread only.
class PLevelContents : public ILevelContents {
 public:
  // Everything the provider keeps for levels goes (tests).
  void Reset();

  // Entities (PLevelContentsEntities.cpp): the level's entity list, its definitions, the
  // entity's behaviours, layer entities and a scene file's entity companion.
  PDNode* CreateLevelEntities(PLevel& level) override;
  void LoadEntityDefinitions(PLevel& level, PDNode* entities) override;
  bool IsEntity(PNode* node) override;
  void GetEntityBehaviours(PDNode* entity, PBaseArray<PDNode>& nodes) override;
  void ReadLayerEntities(PLevel& level, PLayer* layer, TiXmlElement* element) override;
  void LoadGroupEntities(PLevel& level, PGroup* group, const char* xmlFile) override;
};

// The program's one contents provider.
PLevelContents& GetLevelContents();
