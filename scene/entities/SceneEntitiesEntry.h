#pragma once
#include "core/PEntry.h"

// The entry point of scene_entities: the groups' entity calls and the layers' "layerEntities" element.
const SEntry& SceneEntitiesEntry();
