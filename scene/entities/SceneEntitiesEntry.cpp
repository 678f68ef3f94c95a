/*
 * Describes how the IEntities provider is put in place: installing it also connects the layers'
 * "layerEntities" element, while removing it only installs nullptr in its place.
 */
#include "scene/entities/SceneEntitiesEntry.h"

#include "scene/entities/PLevelEntities.h"
#include "scene/nodes/IEntities.h"

namespace {
void InstallEntities() {
  PInstalled<IEntities>::Install(&EntitiesProvider());
  ConnectLayerEntities();
}
void RemoveEntities() { PInstalled<IEntities>::Install(nullptr); }

const SProviderRow kProviders[] = {
    {"IEntities", &PInstalled<IEntities>::IsDefault, &InstallEntities, &RemoveEntities},
};

const SEntry kEntry{"scene_entities", &NoClasses, kProviders};
}  // namespace

const SEntry& SceneEntitiesEntry() { return kEntry; }
