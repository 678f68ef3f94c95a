/*
 * Connects the program's interfaces to the objects that answer them and checks the result.
 * InstallAppInterfaces hands over a set of providers, among them a small forwarder that turns the
 * level's sound hooks into audio master calls. kInterfaces groups interfaces by the layer that
 * calls them, each with a test for its default and, for some, the methods a provider must answer
 * itself. LogDefaultInterfaces reads that table to log and count what is still on a default, so it
 * is of use only after the installing.
 */
#include "app/AppInterfaces.h"

#include "anim/PAnimMaster.h"
#include "anim/play/IFullInstanceEffects.h"
#include "app/AppDebugMenu.h"
#include "app/AppOptions.h"
#include "audio/ISoundFXMaster.h"
#include "audio/PAudioMaster.h"
#include "core/CLogFile.h"
#include "core/IConsoleOutput.h"
#include "core/PInstalled.h"
#include "core/PLiveMethod.h"
#include "engine/IAnimMaster.h"
#include "engine/IAudioMaster.h"
#include "engine/ICameraMaster.h"
#include "engine/IDebugMaster.h"
#include "engine/IGameState.h"
#include "engine/IGameStats.h"
#include "engine/IGraphics.h"
#include "engine/IImportMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/ILoadingScreenScene.h"
#include "engine/IResourceMaster.h"
#include "engine/IRouteNodes.h"
#include "engine/IShell.h"
#include "engine/PEngineLog.h"
#include "engine/ITextMaster.h"
#include "engine/debug/PDebugMaster.h"
#include "engine/debug/PTestMaster.h"
#include "engine/game/PGameStateBase.h"
#include "gfx/camera/PCameraMaster.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "engine/script/IScriptCharacters.h"
#include "engine/script/PScriptServices.h"
#include "gamemodule/IOptionsShell.h"
#include "gfx/IMaterialScene.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/camera/PLight.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "physics/level/IPxHitEffects.h"
#include "physics/level/PLevelPhysics.h"
#include "ui/PTextMaster.h"
#include "render/device/IDeviceTextures.h"
#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/VideoTexture.h"
#include "render/rw/IRwEngine.h"
#include "scene/curves/PMotionPath.h"
#include "scene/curves/PTraffic.h"
#include "scene/import/PImportMaster.h"
#include "scene/import/PSceneImport.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelGameHooks.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILevelRender.h"
#include "scene/level/ILevelSounds.h"
#include "scene/level/IPlacedClasses.h"
#include "scene/level/ISharedCharacters.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/IEntities.h"
#include "scene/nodes/IGroupPhysics.h"
#include "scene/nodes/IImportGroup.h"
#include "scene/nodes/ILevelGroups.h"
#include "scene/nodes/PProxymitySensor.h"
#include "scene/query/PCollisionCharRefs.h"
#include "scene/query/PCollisionMaster.h"
#include "scene/query/PLevelOctreeSceneManager.h"
#include "services/debug/CDebugMenu.h"
#include "services/input/SInputShellHooks.h"
#include "services/steam/CSteamLeaderboards.h"
#include "ui/menu/IMenuLayerRender.h"

namespace {

// The level's sound hooks, answered by the audio master.
class AudioLevelSounds : public PNullLevelSounds {
 public:
  // Each hook asks for the audio master anew, so the forwarder holds no pointer and has no state.
  // The master must exist before the level calls in. Hooks not overridden here keep the behaviour
  // of PNullLevelSounds.
  void LoadLevelSounds(const char* dataPath) override { GetAudioMaster()->OnLevelLoad(dataPath); }
  void SetPauseStreams(int pause) override { GetAudioMaster()->SetPauseStreams(pause); }
  void LevelStarted() override { GetAudioMaster()->OnLevelStarted(); }
  void UnloadLevelSounds() override { GetAudioMaster()->OnLevelUnload(); }
  void SaveSoundDictionaries(const char* dataPath) override {
    GetAudioMaster()->SaveWaveDictionaries(dataPath);
  }
};
// Needs static storage, since InstallLevelSounds is given its address and the hooks are called
// later.
AudioLevelSounds g_levelSounds;

template <class I>
constexpr SAppInterface Entry(const char* name) {
  // With no method list and a count of 0, LogDefaultInterfaces tests only the interface as a
  // whole. IsDefault is stored as a function and not called, so the answer is that of the moment
  // of the check.
  return {name, &PInstalled<I>::IsDefault, nullptr, 0};
}
template <class I, int N>
constexpr SAppInterface Entry(const char* name, const SLiveMethod (&live)[N]) {
  // N is deduced from the array, so the count follows when a method is added to the list.
  return {name, &PInstalled<I>::IsDefault, live, N};
}

// KORVANTA_LIVE(IConsoleOutput, Print) gives the name "Print" and a lambda that calls
// PIsLiveMethod(&IConsoleOutput::Print). Name and member pointer come from the same token, so they
// cannot drift apart, and a method that does not exist fails to compile. The test runs when isLive
// is called, not when the table is built.
#define KORVANTA_LIVE(I, method)                      \
  SLiveMethod {                                       \
    #method, [] { return PIsLiveMethod(&I::method); } \
  }

// The methods whose work is built, by interface.
constexpr SLiveMethod kConsoleOutputLive[] = {KORVANTA_LIVE(IConsoleOutput, Print)};
// A method of IScriptServices that is not listed here goes unreported when the provider leaves it
// on the default.
constexpr SLiveMethod kScriptServicesLive[] = {
    KORVANTA_LIVE(IScriptServices, GetLevel),
    KORVANTA_LIVE(IScriptServices, GetMainGroup),
    KORVANTA_LIVE(IScriptServices, GetCurrentLoadedGroup),
    KORVANTA_LIVE(IScriptServices, GetGameState),
    KORVANTA_LIVE(IScriptServices, SetGameState),
    KORVANTA_LIVE(IScriptServices, AddLayerRef),
    KORVANTA_LIVE(IScriptServices, GetLevelPath),
};
constexpr SLiveMethod kScriptCharactersLive[] = {
    KORVANTA_LIVE(IScriptCharacters, GetCharacterCount),
    KORVANTA_LIVE(IScriptCharacters, GetCharacter),
    KORVANTA_LIVE(IScriptCharacters, GetCharacterByName),
};
constexpr SLiveMethod kScriptMastersLive[] = {
    KORVANTA_LIVE(IScriptMasters, GetTestMaster),
    KORVANTA_LIVE(IScriptMasters, GetProfile),
};

// A row's type and its quoted name are written separately and must match, because the log prints
// the name alone. LogDefaultInterfaces knows nothing of an interface without a row.
const SAppInterface kInterfaces[] = {
    // Called by the core.
    Entry<IConsoleOutput>("IConsoleOutput", kConsoleOutputLive),
    // Called by the render layer.
    Entry<IRwEngine>("IRwEngine"),
    Entry<IRenderShell>("IRenderShell"),
    Entry<IDeviceTextures>("IDeviceTextures"),
    Entry<IShaderLibrary>("IShaderLibrary"),
    Entry<IFontManager>("IFontManager"),
    Entry<IVideoPlayer>("IVideoPlayer"),
    // Called by the services.
    Entry<IInputShell>("IInputShell"),
    Entry<ISteamTextures>("ISteamTextures"),
    Entry<IDebugMenuSounds>("IDebugMenuSounds"),
    // Called by the engine.
    Entry<IAudioMaster>("IAudioMaster"),
    Entry<ICameraMaster>("ICameraMaster"),
    Entry<IResourceMaster>("IResourceMaster"),
    Entry<ITextMaster>("ITextMaster"),
    Entry<ILevelMaster>("ILevelMaster"),
    Entry<IImportMaster>("IImportMaster"),
    Entry<IGraphics>("IGraphics"),
    Entry<IDebugMaster>("IDebugMaster"),
    Entry<IAnimMaster>("IAnimMaster"),
    Entry<IGameState>("IGameState"),
    Entry<IGameStats>("IGameStats"),
    Entry<IShell>("IShell"),
    Entry<ILoadingScreenScene>("ILoadingScreenScene"),
    Entry<IScriptServices>("IScriptServices", kScriptServicesLive),
    Entry<IScriptCharacters>("IScriptCharacters", kScriptCharactersLive),
    Entry<IScriptMasters>("IScriptMasters", kScriptMastersLive),
    Entry<IDebugTextProjection>("IDebugTextProjection"),
    Entry<IRouteNodes>("IRouteNodes"),
    // Called by the sound definitions.
    Entry<ISoundFXMaster>("ISoundFXMaster"),
    // Called by the graphics features.
    Entry<IMaterialScene>("IMaterialScene"),
    // Called by the scene nodes and the queues.
    Entry<ILevelGroups>("ILevelGroups"),
    Entry<IGroupPhysics>("IGroupPhysics"),
    Entry<IImportGroup>("IImportGroup"),
    Entry<ICharacters>("ICharacters"),
    Entry<IEntities>("IEntities"),
    Entry<IProximityLevel>("IProximityLevel"),
    Entry<IMotionPathCharRefs>("IMotionPathCharRefs"),
    Entry<ITrafficLevel>("ITrafficLevel"),
    Entry<ITrafficCharServers>("ITrafficCharServers"),
    Entry<ICollisionWorldSource>("ICollisionWorldSource"),
    Entry<ICollisionCharRefs>("ICollisionCharRefs"),
    Entry<IOctreeCharRefs>("IOctreeCharRefs"),
    Entry<IParticleWorkers>("IParticleWorkers"),
    // Called by the level and what it loads.
    Entry<ILevelContents>("ILevelContents"),
    Entry<ISharedCharacters>("ISharedCharacters"),
    Entry<ILevelImport>("ILevelImport"),
    Entry<ILevelSounds>("ILevelSounds"),
    Entry<ILevelGameHooks>("ILevelGameHooks"),
    Entry<IPlacedClasses>("IPlacedClasses"),
    Entry<ILevelRender>("ILevelRender"),
    Entry<IImportCharacters>("IImportCharacters"),
    Entry<IShadowMapTargets>("IShadowMapTargets"),
    Entry<ILightWorlds>("ILightWorlds"),
    Entry<IPxHitEffects>("IPxHitEffects"),
    Entry<IFullInstanceEffects>("IFullInstanceEffects"),
    // Called by the menus.
    Entry<IMenuLayerRender>("IMenuLayerRender"),
    // Called by the game module.
    Entry<IOptionsShell>("IOptionsShell"),
};

}  // namespace

// count is always written, so it must not be null. It gets the number of rows, the table's size in
// bytes divided by that of one row. The table is constant and stays owned here.
const SAppInterface* GetAppInterfaces(int* count) {
  *count = static_cast<int>(sizeof kInterfaces / sizeof kInterfaces[0]);
  return kInterfaces;
}

// Calls without an argument pick their own provider; the others are given one here. This has to
// run before LogDefaultInterfaces, which would otherwise count these interfaces as left on their
// defaults.
void InstallAppInterfaces() {
  InstallCameraMasterService();
  InstallCurrentGameState();
  InstallMainGroupServices();
  InstallTestMasterScriptMasters();
  InstallLevelGroupList();
  InstallAnimMaster(&GetAnimMasterService());
  InstallImportMaster(&GetImportMasterService());
  InstallRessourceMasterService();
  InstallTextMasterService();
  // The audio master answers two interfaces, this one and ISoundFXMaster, and is also what
  // g_levelSounds forwards to.
  InstallAudioMaster(GetAudioMaster());
  InstallSoundFXMaster(GetAudioMaster());
  InstallLevelSounds(&g_levelSounds);
  InstallOptionsShell(&GetAppOptionsShell());
}

int LogDefaultInterfaces() {
  int defaults = 0;
  for (const SAppInterface& entry : kInterfaces) {
    // A default interface counts once and its methods are skipped, so that one cause does not fill
    // the log. IScriptServices left on its default adds 1 and not 1 + 7; installed but with two
    // listed methods on the default, it adds 2.
    if (entry.isDefault()) {
      CLogFile::Note(g_pLogFile, 1, "interface %s left on its default", entry.name);
      ++defaults;
      continue;
    }
    for (int i = 0; i < entry.liveCount; ++i) {
      if (!entry.live[i].isLive()) {
        // An error, where the whole interface above gets a note: here a provider is installed but
        // does not answer a method that is expected of it.
        PENGINE_ERROR("interface %s: %s left on its default", entry.name, entry.live[i].name);
        ++defaults;
      }
    }
  }
  return defaults;
}
