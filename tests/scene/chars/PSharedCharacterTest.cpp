/*
 * Follows char refs through a pool: behaviours ask for a count and hand char refs out, servers
 * draw on a behaviour they find by name, and a traffic way shows its cars with what its servers
 * draw. No level runs, so the fixtures make its calls themselves: a behaviour joins the layer and
 * is pre-initialised, then the pool is created, given its behaviours and initialised. The tests
 * compare the behaviour's in-use count with the pool's slots after each step, since the two are
 * kept separately.
 */
#include "scene/chars/PSharedCharacter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "scene/curves/CurveTestScene.h"
#include "engine/IGameState.h"
#include "engine/PSettings.h"
#include "fakes/ScopedInstall.h"
#include "scene/chars/POCharRef.h"
#include "scene/chars/PTrafficCharServer.h"
#include "scene/curves/PTraffic.h"
#include "scene/chars/SceneCharsEntry.h"

namespace {

// Installed as the game state to make a pool come out with one slot whatever count is asked for.
class CementLevel : public PNullGameState {
 public:
  bool PlayingCementLevel() override { return true; }
};

// Answers with the traffic manager a test sets here, and with null until then.
class TrafficOnly : public PNullTrafficLevel {
 public:
  PLevelTraffic* GetLevelTraffic() override { return traffic; }
  PLevelTraffic* traffic = nullptr;
};

class PSharedCharacterTest : public CurveSceneTest {
 protected:
  // The base set-up resets the node factory and registers the types, so it has to run before any
  // node is created by name.
  void SetUp() override {
    CurveSceneTest::SetUp();
    GetSettings()->ResetToDefaults();
    StartEntry(SceneCharsEntry());
  }
  // The settings outlive a test. The count test, for one, ends with a multiplier of -1e30, which
  // would shrink the pools of whatever test ran next.
  void TearDown() override {
    StopEntry(SceneCharsEntry());
    GetSettings()->ResetToDefaults();
  }

  // A pool behaviour in the layer, pre-initialised.
  PSharedCharacterBehaviour* MakeBehaviour(const char* name, int count) {
    PSharedCharacterBehaviour* behaviour = PSharedCharacterBehaviour::CreateNamed(name);
    behaviour->SetCharacterFileName("cars/taxi");
    // The count goes through the settings' multiplier, so the slot counts expected below rest on
    // the defaults restored in SetUp.
    behaviour->SetCharCount(count);
    layer.AddChild(behaviour);
    behaviour->PreInitOnce(&layer);
    return behaviour;
  }
  // The pool of the behaviours, initialised (no level: the test plays the level's part).
  PSharedCharacter* MakePool(std::initializer_list<PSharedCharacterBehaviour*> behaviours) {
    // The first behaviour only creates the pool; the loop adds it like the others. The list must
    // hold at least one behaviour, as its first element is read unchecked.
    PSharedCharacter* pool = (*behaviours.begin())->CreatePool();
    for (PSharedCharacterBehaviour* behaviour : behaviours) {
      pool->AddBehaviour(behaviour);
    }
    // Init comes after the last AddBehaviour because the number of slots depends on all the counts
    // together.
    pool->Init(nullptr);
    for (int i = 0; i < pool->GetSlotCount(); ++i) {
      pool->GetCharRef(i)->CreateFrame();
    }
    // The caller owns the pool and ends it with FinalCleanup, then delete.
    return pool;
  }
  // Names in slot order. A name keeps the number it was made with, so a gap in the numbers shows
  // which slots were released.
  static std::vector<std::string> SlotNames(PSharedCharacter* pool) {
    std::vector<std::string> names;
    for (int i = 0; i < pool->GetSlotCount(); ++i) {
      names.push_back(pool->GetCharRef(i)->GetName());
    }
    return names;
  }

  TestLayer layer;
};

// The stored count is count times multiplier, at least 1 and at most kMaxSharedCharCount. Half of
// 3 is 1.5 and is stored as 2, not cut to 1; a tenth of 4 is raised to 1. With createBinaries set
// the multiplier is ignored, so 4 stays 4, but the upper bound still holds.
TEST_F(PSharedCharacterTest, CountsAreScaledByTheMultiplierUnlessBinariesAreMade) {
  const struct {
    float multiplier;
    int createBinaries;
    int count;
    int stored;
  } cases[] = {{0.5f, 0, 4, 2},
               {0.1f, 0, 4, 1},
               {0.5f, 0, 3, 2},
               {1.0f, 0, 0, 1},
               {0.5f, 1, 4, 4},
               {2.0f, 0, 3, 6},
               // Counts past the pool bound keep the bound, products past int's range too;
               // NaN and negatives give 1.
               {1.0f, 0, std::numeric_limits<int>::max(), kMaxSharedCharCount},
               {4.0f, 0, 1 << 30, kMaxSharedCharCount},
               {1.0f, 1, 1 << 20, kMaxSharedCharCount},
               {1.0f, 0, std::numeric_limits<int>::min(), 1},
               {std::numeric_limits<float>::quiet_NaN(), 0, 4, 1},
               {-1e30f, 0, 4, 1}};
  for (const auto& c : cases) {
    // Both settings are in place before either count is set, and the behaviour and the server must
    // agree on each row.
    GetSettings()->SetSharedCharacterCountMultiplier(c.multiplier);
    GetSettings()->SetCreateBinaries(c.createBinaries);
    PSharedCharacterBehaviour behaviour;
    behaviour.SetCharCount(c.count);
    PSharedCharacterServer server;
    server.SetCharCount(c.count);
    EXPECT_EQ(behaviour.GetCharCount(), c.stored) << c.multiplier << " x " << c.count;
    EXPECT_EQ(server.GetCharCount(), c.stored) << c.multiplier << " x " << c.count;
  }
}

TEST_F(PSharedCharacterTest, OnePoolOfTheLargestCountHandsOutAndTakesBack) {
  PSharedCharacterBehaviour* small = MakeBehaviour("taxis", 3);
  PSharedCharacterBehaviour* large = MakeBehaviour("taxis", 5);
  // Counts are not summed: 3 and 5 make five slots, not eight, and both behaviours draw on the
  // same ones.
  PSharedCharacter* pool = MakePool({small, large});
  EXPECT_STREQ(pool->GetName(), "taxis");
  EXPECT_EQ(SlotNames(pool),
            (std::vector<std::string>{"taxis_Shared0", "taxis_Shared1", "taxis_Shared2",
                                      "taxis_Shared3", "taxis_Shared4"}));
  POCharRef* first = pool->GetCharRef(0);
  EXPECT_STREQ(first->GetCharFileName(), "cars/taxi");
  EXPECT_EQ(first->GetVisible(), 0);
  EXPECT_EQ(first->GetInitialVisibility(), 0);
  EXPECT_EQ(first->GetParentGroup(), &layer);

  // Hand-outs take free slots in order; a give-back hides the char ref and frees its slot.
  EXPECT_EQ(small->GetCharRef(&layer), first);
  EXPECT_EQ(small->GetCharRef(nullptr), pool->GetCharRef(1));
  // Char refs start hidden, so this one is shown first; otherwise the check after the give-back
  // would pass even if nothing hid it.
  first->SetVisible(1);
  small->GiveBackCharRef(first);
  EXPECT_EQ(first->GetVisible(), 0);
  EXPECT_EQ(small->GetInUse(), 1);
  EXPECT_EQ(pool->GetSlot(0)->GetInUse(), 0);
  // A freed slot still names its last owner, so only GetInUse tells whether it is free.
  EXPECT_EQ(pool->GetSlot(0)->GetOwner(), &layer);
  // A char ref the pool does not hold still counts as given back.
  POCharRef stranger;
  small->GiveBackCharRef(&stranger);
  // The behaviour's count has dropped to 0 while slot 1 is still in use in the pool.
  EXPECT_EQ(small->GetInUse(), 0);

  // Shrinking releases free slots from the end; slots in use stay.
  for (int i = 0; i < 4; ++i) {
    // Slot 1 is still taken, so these four hand-outs get slots 0, 2, 3 and 4. With 2 and 3 given
    // back below, 0, 1 and 4 stay in use.
    large->GetCharRef(nullptr);
  }
  large->GiveBackCharRef(pool->GetCharRef(2));
  large->GiveBackCharRef(pool->GetCharRef(3));
  // The largest count left is 3, so two of the five slots have to go. Slot 4 is in use and is
  // passed over; 3 and 2 are free and are released.
  pool->RemoveBehaviour(large);
  EXPECT_EQ(SlotNames(pool),
            (std::vector<std::string>{"taxis_Shared0", "taxis_Shared1", "taxis_Shared4"}));
  EXPECT_EQ(layer.GetNodeByName("taxis_Shared3"), nullptr);
  // No behaviour is left to ask for slots, yet a slot in use is not released.
  pool->RemoveBehaviour(small);
  EXPECT_EQ(pool->GetSlotCount(), 3) << "every slot in use";

  // Pool clean-up: the char refs leave the layer.
  pool->FinalCleanup();
  // Slot 0 was still handed out, so the clean-up does not wait for give-backs.
  EXPECT_EQ(layer.GetNodeByName("taxis_Shared0"), nullptr);
  delete pool;
  delete small;
  delete large;
}

TEST_F(PSharedCharacterTest, ACustomLevelHasOneSlotPerPool) {
  CementLevel cement;
  // Installed before the behaviour and the pool are made, so each step that asks the game state
  // sees a cement level.
  ScopedInstall<IGameState> installed(&cement);
  PSharedCharacterBehaviour* behaviour = MakeBehaviour("crowd", 6);
  PSharedCharacter* pool = MakePool({behaviour});
  EXPECT_EQ(pool->GetSlotCount(), 1);
  pool->FinalCleanup();
  delete pool;
  delete behaviour;
}

TEST_F(PSharedCharacterTest, ServersCloneWorkersAndPlaceAtTransformObjects) {
  PSharedCharacterBehaviour* shared = MakeBehaviour("pool", 3);
  PSharedCharacter* pool = MakePool({shared});
  for (const char* name : {"Spot", "Spot1", "Spot2"}) {
    // The x position is the length of the name: 4 for Spot, 5 for Spot1 and Spot2. The last two
    // share a place, so the test compares names as well as positions.
    MakeObject(&layer, name, PVec3{float(std::string(name).size()), 0, 0});
  }
  PBehaviour* worker = PBehaviour::CreateNamed("walker");
  layer.AddChild(worker);
  PSharedCharacterServer* server = PSharedCharacterServer::CreateNamed("server");
  server->SetBehaviourName("walker");
  server->SetSharedCharacterName("pool");
  server->SetTransformObjectName("Spot");
  // Five workers share a pool of three: the number of workers does not depend on the number of
  // slots.
  server->SetCharCount(5);
  layer.AddChild(server);
  // The server knows the walker, the pool and the spots by name only, so they must all be in the
  // layer before these passes.
  server->PreInitOnce(&layer);
  server->InitOnce(&layer);
  // The five are the original walker, renamed walker0, and four clones owned by the server.
  ASSERT_EQ(server->GetBehaviours().GetCount(), 5);
  EXPECT_EQ(server->GetBehaviours().Get(0), worker);
  EXPECT_STREQ(worker->GetName(), "walker0");
  EXPECT_EQ(server->GetBehaviours().Get(1)->GetOwner(), server);
  EXPECT_EQ(server->GetBehaviours().Get(1)->GetTarget(), server);
  EXPECT_EQ(server->GetSharedBehaviour(), shared);
  // The one name Spot also gathers the numbered objects Spot1 and Spot2.
  ASSERT_EQ(server->GetTransformObjects().GetCount(), 3);

  // Cyclic placements: Spot, Spot1, Spot2, then Spot again after a give-back.
  std::vector<std::string> spots;
  for (int i = 0; i < 3; ++i) {
    POCharRef* charRef = server->GetCharRef(nullptr);
    ASSERT_NE(charRef, nullptr);
    spots.push_back(server->GetLastGivenTransformObject()->GetName());
    EXPECT_FLOAT_EQ(charRef->GetWorldMatrix().GetPos().x, float(spots.back().size()));
  }
  // A failed hand-out clears the last given char ref but does not use up a placement: the next
  // success is at Spot, where a skipped turn would give Spot1.
  EXPECT_EQ(server->GetCharRef(nullptr), nullptr) << "pool empty";
  EXPECT_EQ(server->GetLastGivenCharRef(), nullptr);
  server->GiveBackCharRef(pool->GetCharRef(0));
  EXPECT_EQ(server->GetLastGivenBack(), pool->GetCharRef(0));
  server->GetCharRef(nullptr);
  spots.push_back(server->GetLastGivenTransformObject()->GetName());
  EXPECT_EQ(spots, (std::vector<std::string>{"Spot", "Spot1", "Spot2", "Spot"}));

  // Fixed placements: worker 4 is always placed at Spot1.
  server->SetFixedBehaviourPlacements(1);
  for (int i = 0; i < 2; ++i) {
    server->GiveBackCharRef(pool->GetCharRef(0));
    // Worker 4 of three places gives 4 % 3 = 1, which is Spot1. The second round matters, because
    // cyclic placement would also give Spot1 first but then move on to Spot2.
    server->GetCharRef(server->GetBehaviours().Get(4));
    EXPECT_STREQ(server->GetLastGivenTransformObject()->GetName(), "Spot1");
  }

  // Clean-up: workers off, the server leaves the pool's users.
  EXPECT_EQ(server->GetActiveBehavioursCount(), 5);
  server->FinalCleanup();
  EXPECT_EQ(server->GetActiveBehavioursCount(), 0);
  EXPECT_EQ(shared->GetUserCount(), 0);
  pool->FinalCleanup();
  delete pool;
}

// A way on a closed lane fed by two traffic char servers drawing from one pool.
class PTrafficCharServerTest : public PSharedCharacterTest {
 protected:
  void SetUp() override {
    PSharedCharacterTest::SetUp();
    // The installed level answers null for the traffic until this line, so it comes before the way
    // and the servers are made.
    level.traffic = &traffic;
    PObject* lane = MakeObject(&layer, "lane", PVec3{0, 0, 0});
    HangCurve(lane, {PVec3{0, 0, 0}, PVec3{54, 0, 0}});
    // Four slots are just enough for two servers of two cars each, so a char ref that is not given
    // back would leave a car without one later.
    shared = MakeBehaviour("cars", 4);
    pool = MakePool({shared});
    way = PTrafficWay::CreateNamed("way");
    way->SetTrafficCurveName("lane");
    layer.AddChild(way);
    for (const char* name : {"north", "south"}) {
      PTrafficCharServer* server = PTrafficCharServer::CreateNamed(name);
      server->SetTrafficWayName("way");
      server->SetSharedCharacterName("cars");
      server->SetCharCount(2);
      layer.AddChild(server);
      servers.push_back(server);
    }
  }
  void TearDown() override {
    pool->FinalCleanup();
    delete pool;
    PSharedCharacterTest::TearDown();
  }
  // The level's passes over the way and the servers.
  void InitTraffic() {
    // The passes run in stages: both servers finish PreInitOnce before either runs InitOnce, and
    // the way's last pass comes when both are initialised.
    way->PreInitOnce(&layer);
    for (PTrafficCharServer* server : servers) {
      server->PreInitOnce(&layer);
    }
    for (PTrafficCharServer* server : servers) {
      server->InitOnce(&layer);
    }
    way->PostInitOnce(&layer);
  }
  // Counts from the cars' side what GetInUse counts from the pool's side; the two should agree
  // after each show or hide.
  int CarsWithCharRefs() {
    int n = 0;
    for (int i = 0; i < way->GetCarCount(); ++i) {
      n += way->GetCarCharRef(i) != nullptr ? 1 : 0;
    }
    return n;
  }

  PLevelTraffic traffic;
  TrafficOnly level;
  // Declared after the level it points to, so it is destroyed first and the level is never left
  // installed after its end.
  ScopedInstall<ITrafficLevel> installed{&level};
  PSharedCharacterBehaviour* shared = nullptr;
  PSharedCharacter* pool = nullptr;
  PTrafficWay* way = nullptr;
  std::vector<PTrafficCharServer*> servers;
};

TEST_F(PTrafficCharServerTest, TheWayStartsBothServersAndHidingGivesEveryCharRefBack) {
  InitTraffic();
  EXPECT_EQ(traffic.GetTrafficCharServerCount(), 2);
  ASSERT_EQ(way->GetTrafficCharServerCount(), 2);
  ASSERT_EQ(way->GetCarCount(), 4);
  for (PTrafficCharServer* server : servers) {
    EXPECT_EQ(server->GetStarted(), 1);
    EXPECT_EQ(server->GetTrafficWay(), way);
  }
  // Started visible: every car shows a char ref of the pool, on the lane.
  EXPECT_EQ(CarsWithCharRefs(), 4);
  EXPECT_EQ(shared->GetInUse(), 4);
  EXPECT_EQ(way->GetVisible(), 1);
  EXPECT_EQ(way->GetCarCharRef(0)->GetVisible(), 1);

  // Hiding one server hides the way, which hides the other: every char ref is given back.
  servers[0]->SetVisible(0);
  EXPECT_EQ(servers[1]->GetVisible(), 0);
  EXPECT_EQ(way->GetVisible(), 0);
  EXPECT_EQ(CarsWithCharRefs(), 0);
  EXPECT_EQ(shared->GetInUse(), 0);
  for (int i = 0; i < pool->GetSlotCount(); ++i) {
    EXPECT_EQ(pool->GetCharRef(i)->GetVisible(), 0);
    EXPECT_EQ(pool->GetSlot(i)->GetInUse(), 0);
  }
  // Showing takes them again; showing a shown server changes nothing.
  traffic.ShowAll();
  // Four again, not eight: the earlier give-backs freed the slots that are now taken.
  EXPECT_EQ(CarsWithCharRefs(), 4);
  EXPECT_EQ(shared->GetInUse(), 4);
  servers[1]->SetVisible(1);
  EXPECT_EQ(shared->GetInUse(), 4);

  // The manager moves the cars along the lane.
  traffic.Reset();
  traffic.Update(1.0f);
  EXPECT_GT(traffic.GetTrafficTime(), 0.0f);

  // Clean-up gives everything back and the cars leave the way.
  for (PTrafficCharServer* server : servers) {
    // The servers are still shown here, so the clean-up itself has to return the four char refs.
    server->FinalCleanup();
  }
  EXPECT_EQ(shared->GetInUse(), 0);
  EXPECT_EQ(traffic.GetTrafficCharServerCount(), 0);
  for (PTrafficCharServer* server : servers) {
    delete server;
  }
  EXPECT_EQ(way->GetCarCount(), 0);
}

}  // namespace
