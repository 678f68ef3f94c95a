/*
 * Checks the player master and the game classes around it: players with their listeners, game
 * modes with their manager, and achievements. Players enter the master through SetNumPlayers,
 * which replaces the whole list, or through AddPlayer and the Players attribute, which extend it.
 * Broadcasts then run over that list, while events go from a player to its own listeners. Console
 * output is caught in a global text that is emptied before each test.
 */
#include "engine/game/PPlayerMaster.h"

#include "services/input/PControllerMaster.h"
#include "engine/BehaviourTestSupport.h"
#include "engine/LogCapture.h"
#include "engine/PAttributeTypes.h"
#include "engine/PConsolePrint.h"
#include "engine/game/PAchievement.h"
#include "engine/game/PGameMode.h"
#include "engine/game/PGameModeManager.h"

namespace {

using Calls = std::vector<std::string>;

// Global because the console hook is a plain function pointer and can't carry a fixture along.
std::string g_console;
void Capture(const char* text) { g_console += text; }

class PPlayerMasterTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    g_console.clear();
    SetConsolePrint(&Capture);
  }
  // Takes the hook out again, so later tests don't keep writing into this file's text.
  void TearDown() override { SetConsolePrint(nullptr); }
};

std::string Names(PPlayerMaster& master) {
  std::string names;
  for (PPlayer* player : master.GetPlayers()) {
    names += std::string(player->GetName()) + " ";
  }
  return names;
}

TEST_F(PPlayerMasterTest, SetNumPlayersReplacesTheWholeList) {
  LogCapture log;
  PPlayerMaster master;
  master.SetNumPlayers(0);
  EXPECT_EQ(master.GetNumPlayers(), 0);
  master.SetNumPlayers(2);
  // Watches the first player across the next call, which deletes it; a raw pointer couldn't be
  // asked whether that happened.
  PNodeHandle<PPlayer> first(master.GetPlayer(0));
  master.SetNumPlayers(3);
  EXPECT_EQ(Names(master), "Player_0 Player_1 Player_2 ");
  EXPECT_EQ(first.Get(), nullptr) << "the earlier players are destroyed";
  EXPECT_EQ(g_console,
            "Number of players set to 0\nNumber of players set to 2\nNumber of players set to 3\n");
  EXPECT_FALSE(master.GetPlayer(2)->IsInitialized()) << "created, not initialised";
  EXPECT_EQ(master.GetPlayer(3), nullptr);
  EXPECT_EQ(master.GetPlayer(-1), nullptr);
  EXPECT_TRUE(log.Contains("no player at index 3"));

  // One above the limit of 64 is refused and the three players stay. A negative number is not
  // refused but empties the list, as 0 would.
  master.SetNumPlayers(PPlayerMaster::kMaxPlayers + 1);  // refused
  EXPECT_EQ(master.GetNumPlayers(), 3);
  EXPECT_TRUE(log.Contains("65 players asked, at most 64"));
  master.SetNumPlayers(-4);
  EXPECT_EQ(master.GetNumPlayers(), 0);
}

TEST_F(PPlayerMasterTest, AddPlayerInitialisesAndChecksTheNode) {
  PPlayerMaster master;
  PPlayer* player = PPlayer::CreateNamed("guest");
  master.AddPlayer(player);
  // AddPlayer initialises the player, while those made by SetNumPlayers are left uninitialised.
  EXPECT_TRUE(player->IsInitialized());
  // A repeat, a node that isn't a player and a null are all turned away, so the count stays at 1.
  master.AddPlayer(player);  // listed already
  RecordingNode notAPlayer;
  master.AddPlayer(&notAPlayer);
  master.AddPlayer(nullptr);
  EXPECT_EQ(master.GetNumPlayers(), 1);
}

TEST_F(PPlayerMasterTest, PlayersTakeTheActiveControllerAndRelayEvents) {
  PPlayer player;
  // The controller is picked up during construction, with no Init call needed, and can later be
  // replaced or set to null.
  EXPECT_EQ(player.GetController(), GetControllerMaster()->GetActiveController());
  EXPECT_NE(player.GetController(), nullptr);
  EXPECT_EQ(player.GetCamera(), nullptr);
  player.SetController(nullptr);
  EXPECT_EQ(player.GetController(), nullptr);

  RecordingNode listener("listener"), sender("level");
  player.RegisterEventListener(&listener);
  // Registrations aren't merged: two of them mean two calls per event. DeregisterEventListener
  // takes away one, which is why the next event arrives once.
  player.RegisterEventListener(&listener);
  player.ThrowEvent("preRenderSplitscreen", &sender);
  EXPECT_EQ(listener.events.size(), 2u) << "registered twice: told twice";
  player.DeregisterEventListener(&listener);
  listener.events.clear();
  player.ThrowEvent("preRenderSplitscreen", &sender);
  EXPECT_EQ(listener.events, Calls{"preRenderSplitscreen from level"});
  {
    // Lives only inside this block, so the player is left with a registration for a deleted node
    // when the next event is thrown.
    RecordingNode gone;
    player.RegisterEventListener(&gone);
  }
  player.ThrowEvent("afterDelete", &sender);  // the deleted listener is skipped
  PNode notDynamic;
  player.RegisterEventListener(&notDynamic);
  EXPECT_EQ(player.GetNumEventListeners(), 2);
  player.ClearEventListeners();
  EXPECT_EQ(player.GetNumEventListeners(), 0);
}

// Counts the broadcasts it receives.
class CountingPlayer : public PPlayer {
 public:
  // Returns the count after adding this query, so a fresh player answers 1 the first time.
  int NotifyQuery() override { return ++queries; }
  void Notify1() override { ++notify1; }
  void Notify2() override { ++notify2; }
  int queries = 0, notify1 = 0, notify2 = 0;
};

TEST_F(PPlayerMasterTest, BroadcastsReachEveryPlayer) {
  PPlayerMaster master;
  EXPECT_EQ(master.PlayersQuery(), 0);
  CountingPlayer* a = new CountingPlayer;
  CountingPlayer* b = new CountingPlayer;
  // The head start tells the players apart: a answers 1 and b answers 5, so the result is the last
  // answer and neither the first nor the sum of 6.
  b->queries = 4;
  master.AddPlayer(a);
  master.AddPlayer(b);
  EXPECT_EQ(master.PlayersQuery(), 5) << "the last player's answer";
  master.PlayersNotify1();
  master.PlayersNotify2();
  master.PlayersNotify2();
  EXPECT_EQ(a->notify1 + b->notify1, 2);
  EXPECT_EQ(a->notify2 + b->notify2, 4);
  RecordingNode listener;
  a->RegisterEventListener(&listener);
  master.PlayersClearListeners();
  EXPECT_EQ(a->GetNumEventListeners(), 0);
}

TEST_F(PPlayerMasterTest, AttributeTables) {
  PNodeFactory& factory = *GetNodeFactory();
  // The tables differ by class: the master offers Name and Players but no Children, while a player
  // doesn't offer Name at all.
  PPlayerMaster master;
  EXPECT_EQ(factory.GetAttributeType(&master, "Name"), ATTRTYPE_STRING);
  EXPECT_EQ(factory.GetAttributeType(&master, "Children"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(factory.GetAttributeType(&master, "Players"), ATTRTYPE_NODE_LIST);
  // Writing this attribute adds the node to the list and doesn't replace it, so it works like
  // AddPlayer.
  factory.SetAttribute(&master, "Players", PPlayer::CreateNamed("p"));
  EXPECT_EQ(master.GetNumPlayers(), 1);
  EXPECT_EQ(factory.GetAttributeCount(&master), 0);
  EXPECT_TRUE(master.IsOfType(PDNode::s_typeId));

  PPlayer player;
  EXPECT_EQ(factory.GetAttributeType(&player, "Name"), ATTRTYPE_UNKNOWN);
  const int on = 1;
  factory.SetAttribute(&player, "Active", &on);
  EXPECT_EQ(player.GetActive(), 1);
  player.Init();
  EXPECT_TRUE(player.IsInitialized());
}

TEST_F(PPlayerMasterTest, GameModesAndTheirManager) {
  FakeGroup group;
  // Given a child, a target name and a script class on purpose, so that there is something the two
  // init calls could have acted on.
  PGameMode* mode = Make<PGameMode>("mode");
  mode->AddChild(Make<PDNode>("child"));
  mode->AddTargetName("mode");
  mode->SetScriptClassName("Mode");
  group.AddChild(mode);
  mode->InitOnce(&group);  // empty: no targets, no script, no children
  mode->PostInitOnce(&group);
  EXPECT_EQ(mode->GetTargets().GetCount(), 0);
  EXPECT_FALSE(mode->GetChild(0)->IsInitialized());
  EXPECT_EQ(host.calls, Calls{});
  EXPECT_EQ(mode->GetIsActive(), 0);
  mode->SetIsActive(1);
  EXPECT_EQ(mode->GetIsActive(), 1);
  EXPECT_EQ(mode->ModeIndex1(), -1);
  EXPECT_STREQ(mode->ModeText(), "");

  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(factory.GetAttributeCount(mode), 1);
  PGameModeManager manager;
  const int two = 2, on = 1;
  // NumGameModes is a stored value and not the list's length: it still reads 2 below with a single
  // mode in the list.
  factory.SetAttribute(&manager, "NumGameModes", &two);
  factory.SetAttribute(&manager, "SinglePlayer", &on);
  manager.GetGameModes().Add(mode);
  EXPECT_EQ(manager.GetNumGameModes(), 2);
  EXPECT_EQ(manager.GetSinglePlayer(), 1);
  manager.SetHotSeatMode(1);
  manager.SetVariantLevel(3);
  EXPECT_EQ(manager.GetIsHotSeatMode(), 1);
  EXPECT_EQ(manager.GetVariantLevel(), 3);
  EXPECT_EQ(manager.IsGameModeManager(), 1);
}

TEST_F(PPlayerMasterTest, AchievementClonesItsValues) {
  PAchievement achievement;
  achievement.SetName("Wrecker");
  achievement.SetScriptClassName("Ach");
  PNodeFactory& factory = *GetNodeFactory();
  const int type = 4;
  const float counter = 250.0f;
  factory.SetAttribute(&achievement, "Type", &type);
  // Text is handed over directly, whereas the numbers around it are passed by address; mixing the
  // two up would still compile.
  factory.SetAttribute(&achievement, "StatsName", "BuildingsWrecked");
  factory.SetAttribute(&achievement, "UnlockCounter", &counter);
  EXPECT_EQ(factory.GetAttributeCount(&achievement), 4);
  EXPECT_STREQ(factory.GetAttributeName(&achievement, 2), "StatsName");

  PNode* copy = achievement.Clone(nullptr);
  ASSERT_NE(copy, nullptr);
  // Stops the test on a wrong type, because the static_cast after it is valid only if the copy
  // really is a PAchievement.
  ASSERT_TRUE(copy->IsOfType(PAchievement::s_typeId));
  PAchievement* clone = static_cast<PAchievement*>(copy);
  EXPECT_STREQ(clone->GetName(), "Wrecker");
  EXPECT_STREQ(clone->GetScriptClassName(), "Ach");
  EXPECT_EQ(clone->GetType(), 4);
  EXPECT_STREQ(clone->GetStatsName(), "BuildingsWrecked");
  EXPECT_FLOAT_EQ(clone->GetUnlockCounter(), 250.0f);
  // The copy was made without a parent and belongs to the caller, so it has to be deleted here.
  delete clone;
}

}  // namespace
