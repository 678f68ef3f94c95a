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
};

// The program's one contents provider.
PLevelContents& GetLevelContents();
