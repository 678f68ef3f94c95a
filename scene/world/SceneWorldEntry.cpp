/*
 * Describes, in one constant record, the providers that scene_world puts behind interfaces
 * declared in other libraries. Each row of kProviders ties an interface name to its provider, and
 * the rows after the first also carry a table of the methods that provider answers.
 * SceneWorldEntry hands out the record, and the level contents are installed or removed only when
 * the functions in their row are called.
 */
#include "scene/world/SceneWorldEntry.h"

#include "gfx/camera/ILightWorlds.h"
#include "scene/curves/ITrafficLevel.h"
#include "scene/level/ILevelContents.h"
#include "scene/nodes/IProximityLevel.h"
#include "scene/query/ICollisionWorldSource.h"
#include "scene/world/PLevelContents.h"
#include "scene/world/PWorldLoadingScreenScene.h"
#include "ui/menu/IMenuLayerRender.h"

namespace {
// Installs the address of the object GetLevelContents returns. RemoveContents resets that object
// through the same function, so the two have to keep using one source.
void InstallContents() { PInstalled<ILevelContents>::Install(&GetLevelContents()); }
void RemoveContents() {
  // Uninstalled before the reset, so that nobody reaches the contents through PInstalled while
  // they are being reset.
  PInstalled<ILevelContents>::Install(nullptr);
  GetLevelContents().Reset();
}

// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kCollisionWorldSourceLive[] = {
    KORVANTA_LIVE(ICollisionWorldSource, GetCollisionRpWorld),
    KORVANTA_LIVE(ICollisionWorldSource, GetLevelOctree),
};

// A table by itself has no link to a provider; the pairing with LightWorldsProvider is made in
// kProviders.
constexpr SLiveMethod kLightWorldsLive[] = {
    KORVANTA_LIVE(ILightWorlds, AddLight),
    KORVANTA_LIVE(ILightWorlds, RemoveLight),
};

// Each line names the interface first and then the method. The interface is the same one that the
// ProviderRow using this table takes as its template argument.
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

// The text library's methods and the world's: every method of the loading screen's scene.
constexpr SLiveMethod kLoadingScreenSceneLive[] = {
    KORVANTA_LIVE(ILoadingScreenScene, CreateObject),
    KORVANTA_LIVE(ILoadingScreenScene, CreateCamera),
    KORVANTA_LIVE(ILoadingScreenScene, AttachCamera),
    KORVANTA_LIVE(ILoadingScreenScene, SetCameraPosition),
    KORVANTA_LIVE(ILoadingScreenScene, SetCameraTarget),
    KORVANTA_LIVE(ILoadingScreenScene, SetViewWindow),
    KORVANTA_LIVE(ILoadingScreenScene, GetViewWindow),
    KORVANTA_LIVE(ILoadingScreenScene, BeginRender),
    KORVANTA_LIVE(ILoadingScreenScene, EndRender),
    KORVANTA_LIVE(ILoadingScreenScene, ScreenToWorld),
    KORVANTA_LIVE(ILoadingScreenScene, DeleteObject),
    KORVANTA_LIVE(ILoadingScreenScene, CreateWorld),
    KORVANTA_LIVE(ILoadingScreenScene, ReleaseWorld),
    KORVANTA_LIVE(ILoadingScreenScene, CreateAmbientLight),
    KORVANTA_LIVE(ILoadingScreenScene, ReleaseLight),
    KORVANTA_LIVE(ILoadingScreenScene, AddLight),
    KORVANTA_LIVE(ILoadingScreenScene, RemoveLight),
    KORVANTA_LIVE(ILoadingScreenScene, AddCamera),
    KORVANTA_LIVE(ILoadingScreenScene, RemoveCamera),
    KORVANTA_LIVE(ILoadingScreenScene, CreateText),
    KORVANTA_LIVE(ILoadingScreenScene, SetText),
    KORVANTA_LIVE(ILoadingScreenScene, SetObjectPosition),
    KORVANTA_LIVE(ILoadingScreenScene, TextDrop),
    KORVANTA_LIVE(ILoadingScreenScene, DrawText),
    KORVANTA_LIVE(ILoadingScreenScene, DeleteText),
};

constexpr SLiveMethod kMenuLayerRenderLive[] = {
    KORVANTA_LIVE(IMenuLayerRender, AddCameraToLevelWorld),
    KORVANTA_LIVE(IMenuLayerRender, RemoveCameraFromLevelWorld),
    KORVANTA_LIVE(IMenuLayerRender, RenderLevelQueues),
    KORVANTA_LIVE(IMenuLayerRender, RenderShape),
};

// The ILevelContents row is written out by hand because its removal also has to reset the
// contents, which RemoveContents does. The other rows come from ProviderRow, with interface and
// provider function as template arguments and the method table as a call argument. Interface, name
// and table must agree within a row, so a new interface needs its own table and its own row.
const SProviderRow kProviders[] = {
    {"ILevelContents", &PInstalled<ILevelContents>::IsDefault, &InstallContents, &RemoveContents},
    ProviderRow<ICollisionWorldSource, &CollisionWorldSourceProvider>("ICollisionWorldSource",
                                                                      kCollisionWorldSourceLive),
    ProviderRow<ILightWorlds, &LightWorldsProvider>("ILightWorlds", kLightWorldsLive),
    ProviderRow<ITrafficLevel, &TrafficLevelProvider>("ITrafficLevel", kTrafficLevelLive),
    ProviderRow<IProximityLevel, &ProximityLevelProvider>("IProximityLevel", kProximityLevelLive),
    ProviderRow<IMenuLayerRender, &MenuLayerRenderProvider>("IMenuLayerRender",
                                                            kMenuLayerRenderLive),
    ProviderRow<ILoadingScreenScene, &WorldLoadingScreenSceneProvider>("ILoadingScreenScene",
                                                                       kLoadingScreenSceneLive),
};

// NoClasses fills the class slot, so this entry brings providers alone.
const SEntry kEntry{"scene_world", &NoClasses, kProviders};
}  // namespace

// The record has static lifetime, so a caller may keep the reference.
const SEntry& SceneWorldEntry() { return kEntry; }
