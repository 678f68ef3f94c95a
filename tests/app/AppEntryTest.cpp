#include "app/AppEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/CLogFile.h"
#include "support/TestEnv.h"

namespace {

std::vector<std::string> DefaultInterfaces() {
  static std::vector<std::string>* found = nullptr;
  std::vector<std::string> names;
  found = &names;
  ForEachDefaultInterface(GetGameEntries(), [](const char* name) { found->push_back(name); });
  found = nullptr;
  return names;
}

// Every interface a lower rank calls up through that the game provides, by the rank of its
// caller. A provider row missing from its entry's table is named here.
const char* const kProvided[] = {
    // render
    "IRwEngine",
    "IRenderShell",
    "IShaderLibrary",
    "IFontManager",
    "IGlyphSystem",
    "IVideoPlayer",
    // services
    "IInputShell",
    "ISteamTextures",
    "IDebugMenuSounds",
    "IPlatformTarget",
    // engine
    "IAudioMaster",
    "ICameraMaster",
    "IResourceMaster",
    "ITextMaster",
    "ILevelMaster",
    "IImportMaster",
    "IGraphics",
    "IDebugMaster",
    "IAnimMaster",
    "IGameState",
    "IShell",
    "ILoadingScreenScene",
    "IScriptServices",
    "IScriptMasters",
    "IScriptCharacters",
    "IDebugTextProjection",
    "IRouteNodes",
    "IMainGroupView",
    "ILoadingScreen",
    "IScriptHost",
    // scene.features
    "IMaterialScene",
    // scene.nodes
    "ILevelGroups",
    "IGroupPhysics",
    "IImportGroup",
    "ICharacters",
    "IEntities",
    "IProximityLevel",
    "IMotionPathCharRefs",
    "ITrafficLevel",
    "ITrafficCharServers",
    "ICollisionWorldSource",
    "ICollisionCharRefs",
    "IOctreeCharRefs",
    "IParticleWorkers",
    // scene.level
    "IReplayLevel",
    "ILevelContents",
    "ISharedCharacters",
    "ILevelImport",
    "ILevelGameHooks",
    "ILevelRender",
    "IImportCharacters",
    "IShadowMapTargets",
    "ILightWorlds",
    "IPxHitEffects",
    "IFullInstanceEffects",
    "ILoadProgress",
    // scene.world
    "IMenuLayerRender",
    // gamemodule and app
    "IOptionsShell",
    // editor
    "IPlacedClasses",
    // game
    "IMissionFrontEnd",
    "IGameplayHUDs",
    "ISideMissionDialogs",
    "IItemHighlighter",
    "IGameStats",
    "IItemCampaign",
    "ICementMissions",
    "IBuildingCampaign",
    "IDayCycleCampaign",
};

TEST(AppEntry, TheGameProvidesEveryInterfaceOnceAndStopsThemAll) {
  std::multiset<std::string> rows;
  for (const SEntry* entry : GetGameEntries()) {
    for (const SProviderRow& row : entry->providers) {
      rows.insert(row.interfaceName);
    }
  }
  for (const char* name : kProvided) {
    EXPECT_EQ(rows.count(name), 1u) << name << ": not provided once by the game's entries";
  }
  EXPECT_EQ(rows.size(), std::size(kProvided)) << "a provider this test does not name";

  // Only the interfaces that await a provider stay on their defaults.
  // The console output is the program's own, installed before the entries start.
  const std::vector<std::string> awaited = {"IConsoleOutput"};
  StartEntries(GetGameEntries());
  EXPECT_EQ(DefaultInterfaces(), awaited);
  // Every method the game's providers must answer themselves, they do.
  EXPECT_EQ(ForEachDefaultMethod(GetGameEntries(),
                                 [](const char* name, const char* method) {
                                   ADD_FAILURE() << name << ": " << method << " on its default";
                                 }),
            0);
  StopEntries(GetGameEntries());
  EXPECT_EQ(DefaultInterfaces().size(), std::size(kProvided) + awaited.size());
}

TEST(AppEntry, TheGameStartsTheRanksInOrderAndTheApplicationLast) {
  const SEntryList entries = GetGameEntries();
  ASSERT_FALSE(entries.empty());
  EXPECT_STREQ(entries.front()->library, "render_shaders");
  EXPECT_STREQ(entries.back()->library, "app");
  // The registry's names and classes before the editor's, the editor's before the game's.
  std::vector<std::string> order;
  for (const SEntry* entry : entries) {
    order.push_back(entry->library);
  }
  auto at = [&](const char* library) {
    return std::find(order.begin(), order.end(), library) - order.begin();
  };
  EXPECT_LT(at("registry"), at("editor"));
  EXPECT_LT(at("editor"), at("game_master"));
  EXPECT_LT(at("engine"), at("scene_level"));
  EXPECT_LT(at("scene_level"), at("scene_world"));
}

TEST(AppEntry, EachInterfaceLeftOnItsDefaultIsLoggedByName) {
  const std::string path = testenv::TempDir() + "/entries.log";
  CLogFile* saved = g_pLogFile;
  g_pLogFile = new CLogFile(path.c_str(), 4, true);
  StartEntries(GetGameEntries());
  StopEntry(AppEntry());
  const int defaults = LogDefaultInterfaces();
  StopEntries(GetGameEntries());
  delete g_pLogFile;
  g_pLogFile = saved;

  // The app's providers and the console output.
  EXPECT_EQ(defaults, static_cast<int>(AppEntry().providers.size()) + 1);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("interface IShell left on its default"), std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("interface IOptionsShell left on its default"), std::string::npos);
  EXPECT_EQ(text.str().find("interface IPlacedClasses left"), std::string::npos);
  EXPECT_EQ(text.str().find("interface IAudioMaster left"), std::string::npos);
}

}  // namespace
