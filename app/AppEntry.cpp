/*
 * Gathers what the application layer offers the rest of the program and puts the program's entries
 * in order. Each provider row ties an interface to the function that returns its implementation
 * and to a list of methods that implementation is expected to answer itself. AppEntry hands these
 * rows out as one entry, and GetGameEntries places it last, after the entries of the other layers.
 * LogDefaultInterfaces walks that same list to log what is still answered by a default.
 */
#include "app/AppEntry.h"

#include "anim/AnimEntry.h"
#include "app/AppOptions.h"
#include "audio/AudioEntry.h"
#include "core/CLogFile.h"
#include "editor/EditorEntry.h"
#include "engine/EngineEntry.h"
#include "engine/IShell.h"
#include "engine/PEngineLog.h"
#include "engine/EngineMasterEntry.h"
#include "engine/debug/EngineDebugEntry.h"
#include "engine/script/EngineScriptEntry.h"
#include "engine/game/EngineGameEntry.h"
#include "game/frontend/GameFrontEndEntry.h"
#include "game/master/GameMasterEntry.h"
#include "gamemodule/GameModuleEntry.h"
#include "gamemodule/IOptionsShell.h"
#include "gfx/GfxEntry.h"
#include "gfx/camera/GfxCameraEntry.h"
#include "gfx/effects/GfxEffectsEntry.h"
#include "gfx/particles/GfxParticlesEntry.h"
#include "gfx/targets/GfxTargetsEntry.h"
#include "gfx/text/GfxTextEntry.h"
#include "physics/level/PhysicsLevelEntry.h"
#include "registry/RegistryEntry.h"
#include "render/device/IRenderShell.h"
#include "render/device/IVideoPlayer.h"
#include "render/shaders/RenderShadersEntry.h"
#include "render/text/RenderTextEntry.h"
#include "scene/chars/SceneCharsEntry.h"
#include "scene/entities/SceneEntitiesEntry.h"
#include "scene/import/SceneImportEntry.h"
#include "scene/level/SceneLevelEntry.h"
#include "scene/render/SceneRenderEntry.h"
#include "scene/world/SceneWorldEntry.h"
#include "services/debug/IDebugMenuSounds.h"
#include "services/input/IInputShell.h"
#include "services/steam/ISteamTextures.h"
#include "ui/UiEntry.h"

namespace {

// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kRenderShellLive[] = {
    KORVANTA_LIVE(IRenderShell, SettingsGetInt),   KORVANTA_LIVE(IRenderShell, SettingsGetString),
    KORVANTA_LIVE(IRenderShell, SettingsSetValue), KORVANTA_LIVE(IRenderShell, DebugText),
    KORVANTA_LIVE(IRenderShell, DebugMenuActive),  KORVANTA_LIVE(IRenderShell, DrawDebugMenu),
    KORVANTA_LIVE(IRenderShell, InputKeyWord),     KORVANTA_LIVE(IRenderShell, ControllerMotion),
    KORVANTA_LIVE(IRenderShell, TouchState),
};

// Belongs to the IShell row of kProviders. The check goes by such lists, so a newly built method
// needs its line here, or nothing is logged when the provider leaves it on the default.
constexpr SLiveMethod kShellLive[] = {
    KORVANTA_LIVE(IShell, AspectRatio),         KORVANTA_LIVE(IShell, LocalOrPackageMode),
    KORVANTA_LIVE(IShell, AppDataRoot),         KORVANTA_LIVE(IShell, FullScreen),
    KORVANTA_LIVE(IShell, GetWindowPosition),   KORVANTA_LIVE(IShell, MoveWindow),
    KORVANTA_LIVE(IShell, SetWindowClientSize), KORVANTA_LIVE(IShell, SetCrashDialogUnattended),
    KORVANTA_LIVE(IShell, PumpMessages),        KORVANTA_LIVE(IShell, GetAppState),
    KORVANTA_LIVE(IShell, SetAppState),         KORVANTA_LIVE(IShell, FocusWindow),
    KORVANTA_LIVE(IShell, ShowSplashScreens),   KORVANTA_LIVE(IShell, RequestQuit),
    KORVANTA_LIVE(IShell, DistributionMode),
};

constexpr SLiveMethod kInputShellLive[] = {
    KORVANTA_LIVE(IInputShell, GetViewSize),
    KORVANTA_LIVE(IInputShell, GetClockTicks),
};

constexpr SLiveMethod kVideoPlayerLive[] = {
    KORVANTA_LIVE(IVideoPlayer, Open),         KORVANTA_LIVE(IVideoPlayer, Stop),
    KORVANTA_LIVE(IVideoPlayer, IsOpen),       KORVANTA_LIVE(IVideoPlayer, GetFrame),
    KORVANTA_LIVE(IVideoPlayer, SetPositions), KORVANTA_LIVE(IVideoPlayer, Pause),
    KORVANTA_LIVE(IVideoPlayer, Run),
};

constexpr SLiveMethod kSteamTexturesLive[] = {
    KORVANTA_LIVE(ISteamTextures, CreateTexture),
    KORVANTA_LIVE(ISteamTextures, UploadTexture),
    KORVANTA_LIVE(ISteamTextures, ReleaseTexture),
    KORVANTA_LIVE(ISteamTextures, GetTextureFileName),
};

constexpr SLiveMethod kDebugMenuSoundsLive[] = {
    KORVANTA_LIVE(IDebugMenuSounds, Play),
};

constexpr SLiveMethod kOptionsShellLive[] = {
    KORVANTA_LIVE(IOptionsShell, ListMonitors),
    KORVANTA_LIVE(IOptionsShell, ListModes),
    KORVANTA_LIVE(IOptionsShell, SetMonitor),
    KORVANTA_LIVE(IOptionsShell, SelectMonitorMode),
    KORVANTA_LIVE(IOptionsShell, SetViewMode),
    KORVANTA_LIVE(IOptionsShell, SetFullScreen),
    KORVANTA_LIVE(IOptionsShell, IsFullScreenActive),
    KORVANTA_LIVE(IOptionsShell, MonitorAspectRatio),
    KORVANTA_LIVE(IOptionsShell, SetVerticalSync),
    KORVANTA_LIVE(IOptionsShell, SetAntiAliasingSamples),
    KORVANTA_LIVE(IOptionsShell, SocialFeatures),
    KORVANTA_LIVE(IOptionsShell, IsLowMemoryDevice),
    KORVANTA_LIVE(IOptionsShell, IsHighEndDevice),
    KORVANTA_LIVE(IOptionsShell, IsLowEndGraphics),
    KORVANTA_LIVE(IOptionsShell, SetTextureQuality),
    KORVANTA_LIVE(IOptionsShell, GetHighResolutionTextures),
    KORVANTA_LIVE(IOptionsShell, ReloadShadowShaders),
    KORVANTA_LIVE(IOptionsShell, SetShaders),
};

// Type, name and method list in a row must all speak of the same interface. The type and the
// provider function are template arguments fixed at compile time, while the name is plain text for
// the log lines, so a renamed interface needs both changed.
const SProviderRow kProviders[] = {
    ProviderRow<IRenderShell, &EngineTableSettingsProvider>("IRenderShell", kRenderShellLive),
    ProviderRow<IShell, &AppShellProvider>("IShell", kShellLive),
    ProviderRow<IInputShell, &AppInputShellProvider>("IInputShell", kInputShellLive),
    ProviderRow<IVideoPlayer, &VideoPlayerProvider>("IVideoPlayer", kVideoPlayerLive),
    ProviderRow<ISteamTextures, &SteamTexturesProvider>("ISteamTextures", kSteamTexturesLive),
    ProviderRow<IDebugMenuSounds, &DebugMenuSoundsProvider>("IDebugMenuSounds",
                                                            kDebugMenuSoundsLive),
    ProviderRow<IOptionsShell, &GetAppOptionsShell>("IOptionsShell", kOptionsShellLive),
};

// The application adds no classes of its own, so NoClasses fills that place. The entry refers to
// kProviders, which is why the table stands above it.
const SEntry kEntry{"app", &NoClasses, kProviders};

// Handed to ForEachDefaultInterface. A whole interface on its default is logged as a note, unlike
// a single method, which LogDefaultMethod logs as an error.
void LogDefault(const char* interfaceName) {
  CLogFile::Note(g_pLogFile, 1, "interface %s left on its default", interfaceName);
}

// Both names go into the line, because the same method name may occur on more than one interface.
void LogDefaultMethod(const char* interfaceName, const char* methodName) {
  PENGINE_ERROR("interface %s: %s left on its default", interfaceName, methodName);
}

}  // namespace

// The reference is to a constant that lives as long as the program, so its address may be kept, as
// GetGameEntries does.
const SEntry& AppEntry() { return kEntry; }

SEntryList GetGameEntries() {
  // Static, so the array is filled once, on the first call, and stays valid after the return. The
  // order carries meaning: a new entry goes with its layer and before the application's, which
  // stays last. An entry left out here is also left out of the checks in LogDefaultInterfaces.
  static const SEntry* const entries[] = {
      // render
      &RenderShadersEntry(),
      &RenderTextEntry(),
      // engine
      &EngineEntry(),
      &EngineScriptEntry(),
      &EngineGameEntry(),
      &EngineDebugEntry(),
      &EngineMasterEntry(),
      // scene.features
      &AnimEntry(),
      &GfxEntry(),
      &UiEntry(),
      &AudioEntry(),
      // scene.nodes
      &SceneEntitiesEntry(),
      // scene.level
      &SceneImportEntry(),
      &GfxCameraEntry(),
      &SceneLevelEntry(),
      &SceneCharsEntry(),
      &PhysicsLevelEntry(),
      &GfxParticlesEntry(),
      // scene.world
      &SceneRenderEntry(),
      &SceneWorldEntry(),
      &GfxTargetsEntry(),
      &GfxEffectsEntry(),
      &GfxTextEntry(),
      // gamemodule
      &RegistryEntry(),
      &GameModuleEntry(),
      // editor
      &EditorEntry(),
      // game
      &GameFrontEndEntry(),
      &GameMasterEntry(),
      // app
      &AppEntry(),
  };
  return entries;
}

int LogDefaultInterfaces() {
  // Adds the lines of both passes, so 2 interfaces and 3 methods give 5. C++ does not fix which
  // operand of + runs first, so the two groups of lines may come in either order.
  return ForEachDefaultInterface(GetGameEntries(), &LogDefault) +
         ForEachDefaultMethod(GetGameEntries(), &LogDefaultMethod);
}
