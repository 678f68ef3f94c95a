/*
 * Connects a level to its entity list: the list is created here, handed back as a plain PDNode,
 * and recovered from that node by a checked cast when definitions, layer entities or a group's
 * entity file are to be loaded. A missing or differently typed node turns those loads into no-ops.
 */
#include <tinyxml.h>

#include <type_traits>

#include "scene/entities/PEntity.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/world/PLevelContents.h"

namespace {

PLevelEntities* EntitiesOf(PDNode* node) {
  return node != nullptr && node->IsOfType(PLevelEntities::s_typeId)
             ? static_cast<PLevelEntities*>(node)
             : nullptr;
}

}  // namespace

PDNode* PLevelContents::CreateLevelEntities(PLevel& level) { return new PLevelEntities; }

void PLevelContents::LoadEntityDefinitions(PLevel& level, PDNode* entities) {
  if (PLevelEntities* list = EntitiesOf(entities)) {
    list->LoadDefinitions();
  }
}

// A layer asks only its behaviours whether they are entities.
static_assert(std::is_same_v<PEntity::UpperClass, PBehaviour>);
bool PLevelContents::IsEntity(PNode* node) {
  return node != nullptr && node->IsOfType(PEntity::s_typeId);
}

// The behaviours are added in their stored order and nodes isn't cleared first, so a null or
// non-entity argument leaves it as it was.
void PLevelContents::GetEntityBehaviours(PDNode* entity, PBaseArray<PDNode>& nodes) {
  if (!IsEntity(entity)) {
    return;
  }
  PBaseArray<PBehaviour>& behaviours = static_cast<PEntity*>(entity)->GetBehaviours();
  for (int i = 0; i < behaviours.GetCount(); ++i) {
    nodes.Add(behaviours[i]);
  }
}

void PLevelContents::ReadLayerEntities(PLevel& level, PLayer* layer, TiXmlElement* element) {
  if (PLevelEntities* list = EntitiesOf(level.GetLevelEntities())) {
    list->LoadLayerEntities(layer, element);
  }
}

void PLevelContents::LoadGroupEntities(PLevel& level, PGroup* group, const char* xmlFile) {
  if (PLevelEntities* list = EntitiesOf(level.GetLevelEntities())) {
    list->LoadLayerEntitiesFile(group, xmlFile);
  }
}
