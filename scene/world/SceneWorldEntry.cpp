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

// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kCollisionWorldSourceLive[] = {
    KORVANTA_LIVE(ICollisionWorldSource, GetCollisionRpWorld),
    KORVANTA_LIVE(ICollisionWorldSource, GetLevelOctree),
};

constexpr SLiveMethod kLightWorldsLive[] = {
    KORVANTA_LIVE(ILightWorlds, AddLight),
    KORVANTA_LIVE(ILightWorlds, RemoveLight),
};

constexpr SLiveMethod kTrafficLevelLive[] = {
    KORVANTA_LIVE(ITrafficLevel, GetLevelTraffic),
    KORVANTA_LIVE(ITrafficLevel, GetLayerGroup),
    KORVANTA_LIVE(ITrafficLevel, GetCharacterLODDistance),
    KORVANTA_LIVE(ITrafficLevel, IsCharacterInView),
    KORVANTA_LIVE(ITrafficLevel, GetCameraPosition),
};

constexpr SLiveMethod kProximityLevelLive[] = {
    KORVANTA_LIVE(IProximityLevel, IsLayer),
    KORVANTA_LIVE(IProximityLevel, GetLevelObjectByName),
    KORVANTA_LIVE(IProximityLevel, AddToCollisionWorld),
    KORVANTA_LIVE(IProximityLevel, RemoveFromCollisionWorld),
    KORVANTA_LIVE(IProximityLevel, FindSensors),
};

constexpr SLiveMethod kMenuLayerRenderLive[] = {
    KORVANTA_LIVE(IMenuLayerRender, AddCameraToLevelWorld),
    KORVANTA_LIVE(IMenuLayerRender, RemoveCameraFromLevelWorld),
    KORVANTA_LIVE(IMenuLayerRender, RenderLevelQueues),
    KORVANTA_LIVE(IMenuLayerRender, RenderShape),
};

const SProviderRow kProviders[] = {
    {"ILevelContents", &PInstalled<ILevelContents>::IsDefault, &InstallContents, &RemoveContents},
    ProviderRow<ICollisionWorldSource, &CollisionWorldSourceProvider>("ICollisionWorldSource",
                                                                      kCollisionWorldSourceLive),
    ProviderRow<ILightWorlds, &LightWorldsProvider>("ILightWorlds", kLightWorldsLive),
    ProviderRow<ITrafficLevel, &TrafficLevelProvider>("ITrafficLevel", kTrafficLevelLive),
    ProviderRow<IProximityLevel, &ProximityLevelProvider>("IProximityLevel", kProximityLevelLive),
    ProviderRow<IMenuLayerRender, &MenuLayerRenderProvider>("IMenuLayerRender",
                                                            kMenuLayerRenderLive),
};

const SEntry kEntry{"scene_world", &NoClasses, kProviders};
}  // namespace

const SEntry& SceneWorldEntry() { return kEntry; }
