#include "scene/world/SceneWorldEntry.h"

#include "gfx/camera/ILightWorlds.h"
#include "scene/curves/ITrafficLevel.h"
#include "scene/level/ILevelContents.h"
#include "scene/nodes/IProximityLevel.h"
#include "scene/query/ICollisionWorldSource.h"
#include "scene/world/PLevelContents.h"
#include "ui/menu/IMenuLayerRender.h"

namespace {
void InstallContents() { PInstalled<ILevelContents>::Install(&GetLevelContents()); }
void RemoveContents() {
  PInstalled<ILevelContents>::Install(nullptr);
  GetLevelContents().Reset();
}

const SProviderRow kProviders[] = {
    {"ILevelContents", &PInstalled<ILevelContents>::IsDefault, &InstallContents, &RemoveContents},
    ProviderRow<ICollisionWorldSource, &CollisionWorldSourceProvider>("ICollisionWorldSource"),
    ProviderRow<ILightWorlds, &LightWorldsProvider>("ILightWorlds"),
    ProviderRow<ITrafficLevel, &TrafficLevelProvider>("ITrafficLevel"),
    ProviderRow<IProximityLevel, &ProximityLevelProvider>("IProximityLevel"),
    ProviderRow<IMenuLayerRender, &MenuLayerRenderProvider>("IMenuLayerRender"),
};

const SEntry kEntry{"scene_world", &NoClasses, kProviders};
}  // namespace

const SEntry& SceneWorldEntry() { return kEntry; }
