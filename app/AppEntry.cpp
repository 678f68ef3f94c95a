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
#include "render/device/RenderDeviceEntry.h"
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

const SProviderRow kProviders[] = {
    ProviderRow<IRenderShell, &EngineTableSettingsProvider>("IRenderShell"),
    ProviderRow<IShell, &AppShellProvider>("IShell"),
    ProviderRow<IInputShell, &AppInputShellProvider>("IInputShell"),
    ProviderRow<IVideoPlayer, &VideoPlayerProvider>("IVideoPlayer"),
    ProviderRow<ISteamTextures, &SteamTexturesProvider>("ISteamTextures"),
    ProviderRow<IDebugMenuSounds, &DebugMenuSoundsProvider>("IDebugMenuSounds"),
    ProviderRow<IOptionsShell, &GetAppOptionsShell>("IOptionsShell"),
};

const SEntry kEntry{"app", &NoClasses, kProviders};

void LogDefault(const char* interfaceName) {
  CLogFile::Note(g_pLogFile, 1, "interface %s left on its default", interfaceName);
}

void LogDefaultMethod(const char* interfaceName, const char* methodName) {
  PENGINE_ERROR("interface %s: %s left on its default", interfaceName, methodName);
}

}  // namespace

const SEntry& AppEntry() { return kEntry; }

SEntryList GetGameEntries() {
  static const SEntry* const entries[] = {
      // render
      &RenderDeviceEntry(),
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
      &GameMasterEntry(),
      // app
      &AppEntry(),
  };
  return entries;
}

int LogDefaultInterfaces() {
  return ForEachDefaultInterface(GetGameEntries(), &LogDefault) +
         ForEachDefaultMethod(GetGameEntries(), &LogDefaultMethod);
}
