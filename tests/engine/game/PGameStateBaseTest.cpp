/*
 * Exercises a game state on a fresh directory that holds the XML sources and the data root with
 * their packed form. Level infos enter by loading, by AddLevelInfo or through the LevelArray
 * attribute, and these routes differ in whether the info learns its state. InitGameState also
 * gathers hints, creates the player master, reads the version text and starts listening for
 * statistics events. FinalCleanup empties the level list and ends that listening, so tests that
 * load or add infos finish with it.
 */
#include "engine/game/PGameStateBase.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/BehaviourTestSupport.h"
#include "engine/LogCapture.h"
#include "engine/PEventTypes.h"
#include "engine/game/PPlayerMaster.h"
#include "fakes/NeighbourHookFakes.h"
#include "support/ScopedPack.h"

namespace {

// A level info that counts its resets and unloads in the test's counters.
class CountingLevelInfo : public PLevelInfo {
 public:
  // The counters are references to the test's locals, so they can still be read after the state
  // has deleted the info. They must outlive the info.
  CountingLevelInfo(const char* name, int& resets, int& unloads)
      : m_resets(resets), m_unloads(unloads) {
    SetName(name);
  }
  void Reset() override { ++m_resets; }
  void OnLevelUnload() override { ++m_unloads; }

 private:
  int& m_resets;
  int& m_unloads;
};

class PGameStateBaseTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    // Created up front because the packed twin, levelinfos.prb, is written into this folder.
    std::filesystem::create_directories(m_dir + "/game/Data/resources");
    ASSERT_TRUE(SetDataRootPath((m_dir + "/game/Data/").c_str()));
  }
  void TearDown() override {
    SetDataRootPath("");
    // Listeners registered globally outlive the test body. A failed ASSERT returns before
    // FinalCleanup, so whatever is still registered is dropped here, before the next test throws
    // events.
    ResetGlobalEventListeners();
  }
  void WriteLevelInfos(const std::string& nodes) {
    packtest::WriteText(m_dir + "/media/config/levelinfos.xml",
                        "<levelinfos>" + nodes + "</levelinfos>");
  }
  // Puts a space after each name, so an info with an empty LevelName still shows up as a single
  // space.
  std::string LevelNames(PGameStateBase& state) {
    std::string names;
    for (PLevelInfo* info : state.GetLevelArray()) {
      names += std::string(info->GetLevelName()) + " ";
    }
    return names;
  }

  // Must stay declared before m_pack, which is built from it: members are initialised in
  // declaration order.
  std::string m_dir = testenv::FreshDir();
  testenv::ScopedPack m_pack{m_dir};
};

TEST_F(PGameStateBaseTest, LevelInfosLoadFromXmlThenFromThePackedTwin) {
  // The timer node sits between two level infos to show that a refused node doesn't stop the ones
  // after it from loading.
  WriteLevelInfos(
      "<node name=\"harbour\" type=\"LevelInfo\"><LongName>The Harbour</LongName>"
      "<NumLevelParts>3</NumLevelParts><Layers>dock, "
      "cranes</Layers><ScreenLayers>hud</ScreenLayers></node>"
      "<node name=\"timer\" type=\"GameTimer\"/>"
      "<node name=\"hills\" type=\"LevelInfo\"/>");
  LogCapture log;
  PGameStateBase first;
  // Two infos are kept, yet the answer is 1, so don't read it as the number of levels.
  EXPECT_EQ(first.LoadLevelInfos(), 1);
  EXPECT_EQ(LevelNames(first), "harbour hills ") << "an empty LevelName takes the node's name";
  EXPECT_TRUE(log.Contains("GameTimer 'timer' is not a level info; refused"));
  ASSERT_TRUE(packtest::FileExists(m_dir + "/game/Data/resources/levelinfos.prb"));

  // Loading the XML also wrote the twin. With the XML gone, a second, empty state can only get its
  // two infos from there.
  std::filesystem::remove(m_dir + "/media/config/levelinfos.xml");
  PGameStateBase second;
  second.LoadLevelInfos();
  ASSERT_EQ(second.GetLevelCount(), 2) << "read from the twin";
  PLevelInfo* harbour = second.GetLevelArray()[0];
  EXPECT_STREQ(harbour->GetLevelName(), "harbour");
  EXPECT_STREQ(harbour->GetLongName(), "The Harbour");
  EXPECT_EQ(harbour->GetNumLevelParts(), 3);
  // The text "dock, cranes" is split at the comma and the space after it is dropped; otherwise
  // this entry would be " cranes".
  EXPECT_STREQ(harbour->GetLayers()[1].c_str(), "cranes");
  EXPECT_STREQ(harbour->GetScreenLayers()[0].c_str(), "hud");
  EXPECT_EQ(harbour->GetGameState(), nullptr) << "appended, as the attribute does";
  first.FinalCleanup();
  second.FinalCleanup();
}

TEST_F(PGameStateBaseTest, TheBundledLevelListLoads) {
  std::filesystem::create_directories(m_dir + "/media/config");
  // Works on a copy, so the twin is written under the test directory and the bundled content stays
  // as it is.
  std::filesystem::copy_file(KORVANTA_CONTENT_DIR "/media/config/levelinfos.xml",
                             m_dir + "/media/config/levelinfos.xml");
  LogCapture log;
  PGameStateBase state;
  state.LoadLevelInfos();
  ASSERT_GE(state.GetLevelCount(), 1);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // trailing space makes it match the whole name: "testCity2 " would not pass.
  EXPECT_EQ(LevelNames(state).rfind("testCity ", 0), 0u) << LevelNames(state);
  EXPECT_EQ(state.GetLevelArray()[0]->GetLayers().GetCount(),
            4);  // ground, buildings, flow, traffic
  EXPECT_EQ(log.Text(), "");
  state.FinalCleanup();
}

TEST_F(PGameStateBaseTest, ReloadingReplacesTheLevelInfos) {
  WriteLevelInfos("<node name=\"a\" type=\"LevelInfo\"/>");
  PGameStateBase state;
  int resets = 0, unloads = 0;
  auto* own = new CountingLevelInfo("own", resets, unloads);
  state.AddLevelInfo(own);
  EXPECT_EQ(own->GetGameState(), &state);
  state.SetCurrentLevel(own);
  // The handle turns null when its node is deleted, so the deletion can be checked without
  // touching freed memory through the raw pointer.
  PNodeHandle<PLevelInfo> old(own);
  state.LoadLevelInfos();
  EXPECT_EQ(unloads, 1) << "the current info is told first";
  EXPECT_EQ(old.Get(), nullptr) << "the old infos are deleted";
  EXPECT_EQ(state.GetCurrentLevel(), nullptr);
  EXPECT_EQ(LevelNames(state), "a ");
  state.FinalCleanup();
  EXPECT_EQ(state.GetLevelCount(), 0);
}

TEST_F(PGameStateBaseTest, CurrentLevelRules) {
  PGameStateBase state;
  auto* a = new PLevelInfo;
  a->SetName("a");
  auto* b = new PLevelInfo;
  b->SetName("b");
  state.AddLevelInfo(a);
  state.AddLevelInfo(b);

  // Picking the level that is already current sets the force flag to 1, and picking another one
  // sets it back to 0: a gives 0, a again 1, b 0. An unknown name leaves no current level. The
  // steps run on one state, so their order matters.
  struct Step {
    const char* select;  // name, or "#i" for an index
    const char* current;
    int forceNextLevel;
  };
  const Step steps[] = {
      {"a", "a", 0},  {"a", "a", 1},     {"b", "b", 0},  {"#0", "a", 0},
      {"#0", "a", 1}, {"nobody", "", 0}, {"#1", "b", 0},
  };
  for (const Step& s : steps) {
    if (s.select[0] == '#') {
      // Reads a single digit, so "#1" becomes index 1; a table entry can't name an index above 9.
      state.SetCurrentLevelByIndex(s.select[1] - '0');
    } else {
      state.SetCurrentLevelByName(s.select);
    }
    PLevelInfo* current = state.GetCurrentLevel();
    EXPECT_STREQ(current != nullptr ? current->GetName() : "", s.current) << s.select;
    EXPECT_EQ(state.GetForceNextLevel(), s.forceNextLevel) << s.select;
  }

  LogCapture log;
  // One past the end and one below the start. Unlike an unknown name, a bad index keeps the
  // current level, here b from the last step.
  for (int index : {2, -1}) {
    state.SetCurrentLevelByIndex(index);
    EXPECT_EQ(state.GetCurrentLevel(), b) << index;
    EXPECT_EQ(state.GetForceNextLevel(), 0) << index;
  }
  EXPECT_TRUE(log.Contains("SetCurrentLevelByIndex(2) outside the 2 level infos; refused"));
  EXPECT_TRUE(log.Contains("SetCurrentLevelByIndex(-1)"));
  state.FinalCleanup();
}

TEST_F(PGameStateBaseTest, ResetClearsTheSlotResetsTheInfosAndUpdatesTheScript) {
  PGameStateBase state;
  state.SetName("gs");
  state.SetScriptClassName("GameScript");
  state.InitOnce(nullptr);
  int resets = 0, unloads = 0;
  state.AddLevelInfo(new CountingLevelInfo("l", resets, unloads));
  state.SetCurrentAutoSaveSlot(4);
  // Drops whatever InitOnce made the host record, so the single call counted below comes from
  // Reset.
  host.calls.clear();
  state.Reset();
  EXPECT_EQ(state.GetCurrentAutoSaveSlot(), -1);
  EXPECT_EQ(resets, 1);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0], "GameScript.Update()");
  state.FinalCleanup();
}

TEST_F(PGameStateBaseTest, InitGameStateCollectsHintsPlayersVersionAndStatistics) {
  WriteLevelInfos("<node name=\"only\" type=\"LevelInfo\"/>");
  // The length is given because the text holds a zero byte. Built from the bare literal, the
  // string would stop after "1.2" and the file would lack the last three bytes.
  packtest::WriteText(m_dir + "/game/Data/version.txt", std::string("1.2\0x\n", 6));
  FakeResourceTexts texts;
  // Of the five keys two remain, in the order first seen: the title, the repeated hint_a and the
  // key with a null text add nothing.
  texts.elements.push_back({"menu_hint",
                            {{"title", "Hints"},
                             {"hint_a", "A"},
                             {"hint_b", "B"},
                             {"hint_a", "again"},
                             {"empty", nullptr}}});
  FakeGameStats stats;

  PGameStateBase state;
  state.SetName("gs");
  state.SetCurrentAutoSaveSlot(2);
  state.InitGameState();
  EXPECT_EQ(state.GetCurrentAutoSaveSlot(), -1);
  EXPECT_TRUE(state.IsInitialized());
  ASSERT_EQ(texts.visited.size(), 1u);
  EXPECT_EQ(texts.visited[0], "menu_hint");
  ASSERT_EQ(state.GetMenuHintNames().GetCount(), 2)
      << "de-duplicated, \"title\" and text-less keys skipped";
  EXPECT_STREQ(state.GetMenuHintNames()[0].c_str(), "hint_a");
  EXPECT_STREQ(state.GetMenuHintNames()[1].c_str(), "hint_b");
  // The counters run parallel to the names, with one entry per kept hint, so both lists must stay
  // the same length.
  ASSERT_EQ(state.GetMenuHintCounters().GetCount(), 2);
  EXPECT_EQ(state.GetMenuHintCounters()[1], 0);
  EXPECT_EQ(LevelNames(state), "only ");
  ASSERT_NE(state.GetPlayerMaster(), nullptr);
  EXPECT_STREQ(state.GetPlayerMaster()->GetName(), "PlayerMaster");
  // Compares just the first three characters, so what follows them in the version text is left
  // open.
  EXPECT_EQ(std::string(GetVersionString(), 3), "1.2");

  // "eIncreaseStat" reaches the game state from any thrower.
  RecordingNode thrower("thrower");
  PStringEventParameter name("buildings");
  // The parameter carries the statistic's name, and the state passes it on as an increase of 1,
  // recorded as "buildings+1".
  EXPECT_EQ(thrower.ThrowEventId(eGameplayStatiticsEvent::kGroupId,
                                 eGameplayStatiticsEvent::eIncreaseStat, &thrower, &name),
            1);
  ASSERT_EQ(stats.increments.size(), 1u);
  EXPECT_EQ(stats.increments[0], "buildings+1");
  LogCapture log;
  // Without a name the event still counts as handled and answers 1, but it's only logged and no
  // statistic changes.
  EXPECT_EQ(state.OnEvent(eGameplayStatiticsEvent::kGroupId, eGameplayStatiticsEvent::eIncreaseStat,
                          &thrower, nullptr),
            1);
  EXPECT_TRUE(log.Contains("eIncreaseStat without a statistic name"));

  state.FinalCleanup();
  EXPECT_EQ(state.GetLevelCount(), 0);
  EXPECT_EQ(thrower.ThrowEventId(eGameplayStatiticsEvent::kGroupId,
                                 eGameplayStatiticsEvent::eIncreaseStat, &thrower, &name),
            0)
      << "the listener is removed";
  // Still one entry, so neither the nameless event nor the one thrown after the cleanup reached
  // the statistics.
  EXPECT_EQ(stats.increments.size(), 1u);
}

TEST_F(PGameStateBaseTest, InitGameStateKeepsLevelInfosAndAVersionThatIsNotThere) {
  packtest::WriteText(m_dir + "/game/Data/version.txt", "7");
  PGameStateBase reader;
  reader.InitGameState();
  // GetVersionString takes no state: the text is shared by the whole program, which is why the
  // second state below still sees the 7 that this one read.
  EXPECT_STREQ(GetVersionString(), "7");
  reader.FinalCleanup();

  std::filesystem::remove(m_dir + "/game/Data/version.txt");
  PGameStateBase state;
  // CreateNamed sets the node's name but not its LevelName. Only loading from XML fills an empty
  // LevelName from the node's name, hence the lone space expected below.
  state.AddLevelInfo(PLevelInfo::CreateNamed("held"));
  state.InitGameState();
  EXPECT_STREQ(GetVersionString(), "7") << "no file: the text stays";
  EXPECT_EQ(LevelNames(state), " ") << "infos present: none are loaded (its LevelName stays empty)";
  EXPECT_EQ(state.GetMenuHintNames().GetCount(), 0) << "no localised texts: no hints";
  state.FinalCleanup();
}

TEST_F(PGameStateBaseTest, PlayerOperationsGoThroughThePlayerMaster) {
  PGameStateBase state;
  // Before CreatePlayerMaster is called the player operations are harmless: the query answers 0
  // and the notification has no effect.
  EXPECT_EQ(state.PlayersQuery(), 0);
  state.PlayersNotify1();  // no player master: nothing
  state.CreatePlayerMaster();
  PPlayerMaster* master = state.GetPlayerMaster();
  ASSERT_NE(master, nullptr);
  master->SetNumPlayers(2);
  PPlayer* player = master->GetPlayer(1);
  RecordingNode listener;
  player->RegisterEventListener(&listener);
  state.PlayersClearListeners();
  EXPECT_EQ(player->GetNumEventListeners(), 0);
  // Creating the master again deletes this one and leaves the raw pointer dangling, so from here
  // on only the handle may be asked about it.
  PNodeHandle<PPlayerMaster> first(master);
  state.CreatePlayerMaster();
  EXPECT_EQ(first.Get(), nullptr) << "the earlier master is deleted";
}

TEST_F(PGameStateBaseTest, PartsAndAttributes) {
  // Declared before the state that is given its address, so it's destroyed after the state and the
  // stored pointer stays valid throughout.
  PMPGameStateBase mp;
  EXPECT_EQ(mp.GetMPValue(), -1);
  mp.InitOnce(nullptr);
  EXPECT_FALSE(mp.GetActive());
  PSMPGameStateBase smp;
  smp.InitOnce(nullptr);
  EXPECT_FALSE(smp.GetActive());

  PGameStateBase state;
  EXPECT_EQ(state.GetShowValidMemoryCardNote(), 1);
  EXPECT_EQ(state.GetCurrentAutoSaveSlot(), -1);
  state.SetMPGameState(&mp);
  EXPECT_EQ(state.GetMPGameState(), &mp);

  PLevelInfo* info = PLevelInfo::CreateNamed("via attribute");
  // Setting the attribute appends, and a repeat answers 1 without listing the info twice. Unlike
  // AddLevelInfo, this route leaves the info's game state null.
  EXPECT_EQ(state.SetAttribute("LevelArray", info), 1);
  EXPECT_EQ(state.SetAttribute("LevelArray", info), 1);
  EXPECT_EQ(state.GetLevelCount(), 1) << "appended once";
  EXPECT_EQ(info->GetGameState(), nullptr);
  EXPECT_EQ(state.GetAttribute("PlayerMaster"), nullptr);
  state.CreatePlayerMaster();
  // The attribute is compared as a PNode pointer because the address of a base class can differ
  // from that of the derived object.
  EXPECT_EQ(state.GetAttribute("PlayerMaster"), static_cast<PNode*>(state.GetPlayerMaster()));
  EXPECT_EQ(state.SetAttribute("PlayerMaster", info), 0) << "no set";

  LogCapture log;
  // Attribute values are passed by address. The refused -2 leaves the earlier 4 in place, so the
  // two writes must come in this order.
  int four = 4;
  info->SetAttribute("NumLevelParts", &four);
  int negative = -2;
  info->SetAttribute("NumLevelParts", &negative);
  EXPECT_EQ(info->GetNumLevelParts(), 4);
  EXPECT_TRUE(log.Contains("NumLevelParts -2 is negative; refused"));
  state.FinalCleanup();
}

}  // namespace
