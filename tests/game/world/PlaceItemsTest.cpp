// The place-items loop over a level with its physics scene: the states and what entering and
// leaving them does, the puzzle's two buttons, and the action variant's collecting of debris
// and drops into coins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameLevelFixture.h"
#include "PhysicsTestWorld.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "game/master/GameMasterEntry.h"
#include "game/world/IGameplayHUDs.h"
#include "game/world/IItemCampaign.h"
#include "game/world/POstrelCamera.h"
#include "game/world/PUFOCharacter.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxShape.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

namespace placeitemstest {

// The HUDs' side: the options of the context buttons and the game-state text.
class RecordingHUDs : public PNullGameplayHUDs {
 public:
  // The button number indexes the 14 slots directly, so a test may only use 0 to 13. A null option
  // empties the slot again.
  void SetContextOption(int button, IContextOption* option) override { options[button] = option; }
  IContextOption* GetContextOption(int button) override { return options[button]; }
  // A null text is stored as an empty string. The initial "unset" therefore remains only while no
  // text has been set, which tells "never called" apart from "cleared".
  void SetGameStateText(const char* text) override { stateText = text != nullptr ? text : ""; }
  IContextOption* options[14] = {};
  std::string stateText = "unset";
};

// Answers the gameplay's questions about the campaign from a plain flag, which a test can turn off
// to leave the play outside a running campaign.
class RecordingCampaign : public PNullItemCampaign {
 public:
  bool IsGameplayRunning() override { return running; }
  void ShowDialogByName(const char* name, bool force) override { shown.push_back(name); }
  bool running = true;
  std::vector<std::string> shown;
};

// Counts the frames the gameplay gives it (the camera's stand-in).
class CountingCamera : public POstrelCamera {
 public:
  // The base class is not called, so the camera stays where it is and a test sees only how often
  // it was updated.
  void FrameMove(float dt) override { ++frames; }
  int frames = 0;
};

// Records the HUD switches of the action gameplay.
class ShownGameplay : public PPlaceItemsAction {
 public:
  // The call is noted first and then passed on, so the real HUD switching still takes place.
  void ShowHUDs(bool show) override {
    shows.push_back(show);
    PPlaceItemsAction::ShowHUDs(show);
  }
  std::vector<bool> shows;
};

// One time value feeds both the action gameplay's clock and the inventory's. Nothing in these
// tests advances it, so time passes only through the dt arguments.
float g_now = 0.0f;
float FakeNow() { return g_now; }

// Builds the level, layer, camera and service doubles that a gameplay works against, and destroys
// the nodes a test made. Tests create gameplays through Make() and then drive them by direct
// calls, without a running game loop.
class PlaceItemsTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    // The doubles go in before any test body runs, so a gameplay made there meets them from its
    // first initialisation.
    PInstalled<IItemCampaign>::Install(&campaign);
    PInstalled<IGameplayHUDs>::Install(&huds);
    physics = &Level("placeItemsTest");
    level = GetCurrentLevel();
    PPlaceItemsAction::SetClock(&FakeNow);
    // The inventory pays its coins out as points once a second of its clock: held still, the
    // count stays what was collected.
    POstrelInventory::SetClock(&FakeNow);
    GetControllerMaster()->SetInputControls(PControllerMaster::kPad);
    PLayerRef* ref = PLayerRef::Create("gameplayLayer");
    layer = PLayer::Create("gameplayLayer");
    ref->BindMainGroup(level, layer);
    level->GetLayerRefs().Add(ref);
    camera = new CountingCamera;
    // No test hands the camera to a gameplay, so this name and its place in the layer are what
    // link the two. Without them the frame counts would stay at zero.
    camera->SetName(PPlaceItemsGameplay::kCameraName);
    layer->AddChild(camera);
  }
  void TearDown() override {
    // The nodes are finished and deleted while the doubles, clocks and level are still in place,
    // because their cleanup may still use them. The order is that of creation.
    for (PBehaviour* node : owned) {
      node->FinalCleanup();
      delete node;
    }
    owned.clear();
    ResetGlobalEventListeners();
    // The settings outlive a single test. The pause test, for example, ends with the physics
    // paused, which would otherwise carry over into the next one.
    GetSettings()->SetGamePause(0);
    GetSettings()->SetPausePhysics(0);
    GetControllerMaster()->Reset();
    PPlaceItemsAction::SetClock(nullptr);
    POstrelInventory::SetClock(nullptr);
    // The installed pointers refer to members of this fixture, which is destroyed after each test,
    // so they must not stay behind.
    PInstalled<IGameplayHUDs>::Install(nullptr);
    PInstalled<IItemCampaign>::Install(nullptr);
    LevelFixture::TearDown();
  }

  template <class Gameplay>
  Gameplay* Make() {
    // The node is put in the owned list before it is initialised, so TearDown deletes it even if a
    // later assertion ends the test early. PostInitOnce has to follow InitOnce. Several gameplays
    // may exist at once: the state table makes one for each row.
    auto* gameplay = new Gameplay;
    gameplay->SetName("placeItemsGameplay");
    owned.push_back(gameplay);
    gameplay->InitOnce(level->GetMainGroup());
    gameplay->PostInitOnce(level->GetMainGroup());
    return gameplay;
  }

  PController* Pad() { return GetControllerMaster()->GetActiveController(); }

  // A 1 m dynamic box of its own character at the point, listed as debris of a switch.
  PPxActor* Debris(PPlaceItemsAction& gameplay, const PVec3& at, PObjSwitch* source) {
    // The running number gives each piece's character a name of its own, so that several can stand
    // in one level.
    PCharacter* character = MakeCharacter(("debris" + std::to_string(m_pieces++)).c_str(), at);
    PPxActor* actor = PPxActor::CreateNamed("piece");
    PPxShape* shape = PPxShape::CreateNamed("shape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    actor->SetShape(shape);
    actor->SetStatic(0);
    actor->CreateFrame();
    actor->SetPosition(at);
    character->AddChild(actor);
    actor->CaptureInitialTransform();
    Init(*character);
    // The gameplay's list owns the record but not the actor, so clearing the list leaves the
    // returned piece usable. A null source marks a drop instead of debris, and the two are
    // collected by different rules.
    auto record = std::make_unique<PDroppedActor>();
    record->actor = actor;
    record->source = source;
    gameplay.GetDroppedActors().push_back(std::move(record));
    return actor;
  }

  RecordingCampaign campaign;
  RecordingHUDs huds;
  PLevelPhysics* physics = nullptr;
  PLevel* level = nullptr;
  PLayer* layer = nullptr;
  CountingCamera* camera = nullptr;
  std::vector<PBehaviour*> owned;

 private:
  int m_pieces = 0;
};

// Every switch of the table, tried from a gameplay put into the first state.
TEST_F(PlaceItemsTest, TheStatesChangeOnlyAlongTheirLists) {
  using G = PPlaceItemsGameplay;
  // Only the final state is compared. A refused switch leaves the state as it was, and the next
  // one is tried from there: the base variant's PLACEITEMS, FAILED, INACTIVE ends in PLACEITEMS
  // because both later switches are refused.
  const struct {
    const char* variant;
    std::vector<int> path;  // the states switched to in turn, from INACTIVE
    int expected;           // where the gameplay ends
  } cases[] = {
      {"base", {G::PLACEITEMS, G::COMPLETED}, G::PLACEITEMS},
      {"base", {G::PLACEITEMS, G::PAUSED, G::INACTIVE, G::COMPLETED, G::ENDED}, G::ENDED},
      {"base", {G::PLACEITEMS, G::FAILED, G::INACTIVE}, G::PLACEITEMS},
      {"base", {G::FAILED, G::PLACEITEMS}, G::PLACEITEMS},
      {"action", {G::PLACEITEMS, G::COMPLETED}, G::COMPLETED},
      {"action", {G::PLACEITEMS, G::FAILED}, G::FAILED},
      {"action", {G::PLACEITEMS, G::INACTIVE}, G::INACTIVE},
      {"puzzle", {G::PLACEITEMS, PPlaceItemsPuzzle::CHAINREACTION, G::COMPLETED}, G::COMPLETED},
      // A failed puzzle goes to the results, to a new briefing or into the chain reaction, and
      // nowhere else.
      {"puzzle", {G::FAILED, G::ENDED}, G::ENDED},
      {"puzzle", {G::FAILED, G::INACTIVE}, G::INACTIVE},
      {"puzzle", {G::FAILED, PPlaceItemsPuzzle::CHAINREACTION}, PPlaceItemsPuzzle::CHAINREACTION},
      {"puzzle", {G::FAILED, G::PLACEITEMS}, G::FAILED},
  };
  for (const auto& c : cases) {
    const std::string variant = c.variant;
    PPlaceItemsGameplay* gameplay = nullptr;
    if (variant == "base") {
      gameplay = Make<PPlaceItemsGameplay>();
    } else if (variant == "action") {
      gameplay = Make<PPlaceItemsAction>();
    } else {
      gameplay = Make<PPlaceItemsPuzzle>();
    }
    // A fatal check, since every path is written to start from INACTIVE and its result would mean
    // nothing from another state.
    ASSERT_EQ(gameplay->GetStateIndex(), G::INACTIVE) << "INIT passes on at once";
    for (int state : c.path) {
      gameplay->SetStateIndex(state);
    }
    EXPECT_EQ(gameplay->GetStateIndex(), c.expected)
        << variant << " " << testing::PrintToString(c.path);
  }
}

TEST_F(PlaceItemsTest, PauseAndEndSwitchThePhysicsTheFlagAndTheHUDs) {
  auto* gameplay = Make<ShownGameplay>();
  gameplay->SetStateIndex(PPlaceItemsGameplay::PLACEITEMS);
  EXPECT_EQ(huds.stateText, " ");
  // Drops what entering the play recorded, so the comparison below sees only the pause and the way
  // out of it.
  gameplay->shows.clear();

  gameplay->SetPaused(true);
  EXPECT_EQ(GetSettings()->GetPausePhysics(), 1);
  EXPECT_EQ(GetSettings()->GetGamePause(), 1);
  gameplay->SetStateIndex(PPlaceItemsGameplay::INACTIVE);
  EXPECT_EQ(GetSettings()->GetPausePhysics(), 0) << "leaving the pause unpauses";
  EXPECT_EQ(GetSettings()->GetGamePause(), 0);
  // The first entry comes from pausing and the second from entering INACTIVE. No true stands
  // between them, so the HUDs do not come back for a moment on the way out.
  EXPECT_EQ(gameplay->shows, (std::vector<bool>{false, false})) << "hidden on the way to INACTIVE";

  gameplay->shows.clear();
  gameplay->SetStateIndex(PPlaceItemsGameplay::PLACEITEMS);
  gameplay->SetPaused(true);
  gameplay->SetPaused(false);
  EXPECT_EQ(gameplay->GetStateIndex(), PPlaceItemsGameplay::PLACEITEMS);
  // Entering the play shows the HUDs, pausing hides them and resuming shows them again, one call
  // each.
  EXPECT_EQ(gameplay->shows, (std::vector<bool>{true, false, true}));

  gameplay->SetStateIndex(PPlaceItemsGameplay::COMPLETED);
  gameplay->SetStateIndex(PPlaceItemsGameplay::ENDED);
  EXPECT_EQ(GetSettings()->GetPausePhysics(), 1) << "the end pauses the physics";
  EXPECT_EQ(GetSettings()->GetGamePause(), 0) << "but not the game";
}

TEST_F(PlaceItemsTest, ThePuzzleStartsTheChainOnEightAndReturnsOnSix) {
  auto* puzzle = Make<PPlaceItemsPuzzle>();
  puzzle->SetStateIndex(PPlaceItemsGameplay::PLACEITEMS);
  // Counting starts here, so camera updates made while the state was entered do not matter.
  camera->frames = 0;
  Pad()->SetButton(PPlaceItemsPuzzle::kBackButton, 1);
  puzzle->FrameMove(0.1f);
  EXPECT_EQ(puzzle->GetStateIndex(), PPlaceItemsGameplay::PLACEITEMS) << "6 does nothing here";
  EXPECT_EQ(camera->frames, 1);
  // Moves the pad on by a frame, so the press just handled is no longer a new one.
  Pad()->Update(0.1f);

  Pad()->SetButton(PPlaceItemsPuzzle::kStartButton, 1);
  puzzle->FrameMove(0.1f);
  EXPECT_EQ(puzzle->GetStateIndex(), PPlaceItemsPuzzle::CHAINREACTION);
  EXPECT_EQ(camera->frames, 1) << "no camera update in the frame that starts the chain";
  Pad()->Update(0.1f);
  // Both buttons are released and the pad updated before the next press, so that setting the back
  // button again counts as a fresh press and not as one still held.
  Pad()->SetButton(PPlaceItemsPuzzle::kStartButton, 0);
  Pad()->SetButton(PPlaceItemsPuzzle::kBackButton, 0);
  Pad()->Update(0.1f);

  Pad()->SetButton(PPlaceItemsPuzzle::kBackButton, 1);
  puzzle->FrameMove(0.1f);
  EXPECT_EQ(puzzle->GetStateIndex(), PPlaceItemsGameplay::PLACEITEMS);
  EXPECT_EQ(camera->frames, 2) << "the frame that returns runs on";
}

TEST_F(PlaceItemsTest, TheCollectRadiusGrowsWhileTheButtonIsHeldAndDropsOnRelease) {
  auto* gameplay = Make<PPlaceItemsAction>();
  gameplay->SetStateIndex(PPlaceItemsGameplay::PLACEITEMS);
  Pad()->SetButton(PPlaceItemsAction::kCollectButton, 1);
  // Three seconds at 8.5 a second would make 25.5, but the radius stops at the default of 17. A
  // release sets it to 0 at once instead of shrinking it.
  gameplay->UpdatePlacing(1.0f);
  EXPECT_FLOAT_EQ(gameplay->GetCollectRadius(), 8.5f) << "half the default radius a second";
  gameplay->UpdatePlacing(1.0f);
  gameplay->UpdatePlacing(1.0f);
  EXPECT_FLOAT_EQ(gameplay->GetCollectRadius(), 17.0f);
  Pad()->SetButton(PPlaceItemsAction::kCollectButton, 0);
  gameplay->UpdatePlacing(0.1f);
  EXPECT_FLOAT_EQ(gameplay->GetCollectRadius(), 0.0f);
}

TEST_F(PlaceItemsTest, PiecesOutsideTheAreaAreTakenByThemselvesDropsAtOnce) {
  auto* gameplay = Make<PPlaceItemsAction>();
  gameplay->SetStateIndex(PPlaceItemsGameplay::PLACEITEMS);
  auto* source = PObjSwitch::CreateNamed("debrisSwitch");
  // This point and the next lie far outside the area, so neither piece depends on the cursor and
  // only its source decides how it is taken.
  PPxActor* stray = Debris(*gameplay, PVec3{500.0f, 0.0f, 500.0f}, source);
  Debris(*gameplay, PVec3{600.0f, 0.0f, 0.0f}, nullptr);  // a drop: no source
  gameplay->UpdateCollecting(17.0f, false, 0.5f);
  ASSERT_EQ(gameplay->GetDroppedActors().size(), 1u) << "the drop is taken at once";
  // The call above and these 18 make 19 steps of 0.5 s, or 9.5 s; the next one reaches 10 s. Half
  // a second is exact in binary, so the sum has no rounding error at the limit.
  for (int i = 0; i < 18; ++i) {
    gameplay->UpdateCollecting(17.0f, false, 0.5f);
  }
  EXPECT_EQ(gameplay->GetDroppedActors().size(), 1u) << "9.5 s: not yet";
  gameplay->UpdateCollecting(17.0f, false, 0.5f);
  EXPECT_TRUE(gameplay->GetDroppedActors().empty()) << "10 s after it was listed";
  // Only the debris is being pulled. The drop was taken without passing through this list.
  ASSERT_EQ(gameplay->GetPulledActors().GetCount(), 1);
  EXPECT_EQ(gameplay->GetPulledActors().GetAt(0), stray);
  EXPECT_EQ(stray->GetCollisionEnabled(), 0) << "pulled through the air";
  // The switch was never attached to a character or put in the owned list, so the test deletes it,
  // after the record that pointed to it has gone.
  delete source;
}

TEST_F(PlaceItemsTest, TenPiecesThatReachTheCursorGiveTenCoins) {
  auto* inventory = POstrelInventory::CreateNamed("inventory");
  owned.push_back(inventory);
  auto* gameplay = Make<PPlaceItemsAction>();
  gameplay->SetStateIndex(PPlaceItemsGameplay::PLACEITEMS);
  std::vector<PPxActor*> pieces;
  for (int i = 0; i < 10; ++i) {
    PPxActor* piece = Debris(*gameplay, PVec3{0.1f * float(i), 1.5f, 0.0f}, nullptr);
    // Puts the piece by hand into the condition of one being pulled, with collision off, so the
    // test can start at the moment of arrival.
    piece->SetCollisionEnabled(0);
    piece->SetGravityEnabled(0);
    pieces.push_back(piece);
    gameplay->GetPulledActors().Add(piece);
  }
  PPxActor* high = Debris(*gameplay, PVec3{0.0f, 150.0f, 0.0f}, nullptr);
  high->SetCollisionEnabled(0);
  gameplay->GetPulledActors().Add(high);
  // Debris() also listed each piece as dropped. Emptying that list leaves the pulled list as the
  // only source of coins; the actors themselves stay alive.
  gameplay->GetDroppedActors().clear();
  gameplay->FrameMovePhysics(1.0f / 60.0f);
  // One physics step settles all eleven pieces: the ten near the cursor give a coin each, the high
  // one gives none, and all of them leave the list.
  EXPECT_EQ(inventory->GetCoinCount(), 10);
  EXPECT_EQ(gameplay->GetPulledActors().GetCount(), 0);
  for (PPxActor* piece : pieces) {
    // A collected piece is hidden, not destroyed, and gets its collision back.
    EXPECT_EQ(piece->GetVisible(), 0);
    EXPECT_EQ(piece->GetCollisionEnabled(), 1);
  }
  EXPECT_EQ(high->GetCollisionEnabled(), 1) << "above the reach it falls back as a free body";
}

TEST_F(PlaceItemsTest, DebrisOfASwitchIsTrackedAndOffersTheCollectButton) {
  auto* gameplay = Make<PPlaceItemsAction>();
  gameplay->SetStateIndex(PPlaceItemsGameplay::PLACEITEMS);
  PCharacter* character = MakeCharacter("wall");
  auto* debris = PObjSwitch::CreateNamed("debrisSwitch");
  debris->CreateFrame();
  character->AddChild(debris);
  auto* whole = PObject::CreateNamed("whole");
  whole->CreateFrame();
  debris->AddChild(whole);
  auto* broken = PObject::CreateNamed("broken");
  broken->CreateFrame();
  debris->AddChild(broken);
  // The pieces are built here and not with Debris(), because their records have to come from the
  // gameplay's own handling of the event.
  for (const char* name : {"pieceA", "pieceB"}) {
    PPxActor* actor = PPxActor::CreateNamed(name);
    PPxShape* shape = PPxShape::CreateNamed("shape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    actor->SetShape(shape);
    actor->SetStatic(0);
    actor->CreateFrame();
    broken->AddChild(actor);
  }
  Init(*character);
  // Child 0 is the whole wall and child 1 the broken one, so this selects the branch that holds
  // the two actors.
  debris->SetWhich(1);
  // The event is handed over directly, with the switch as its sender. The gameplay finds the
  // pieces below the switch itself, giving one record for each of the two actors.
  gameplay->OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::eDebrisSwitched, debris, nullptr);
  EXPECT_EQ(gameplay->GetDroppedActors().size(), 2u);
  gameplay->UpdateCollecting(17.0f, false, 0.1f);
  // The gameplay registers itself as the option behind the button, so the HUD asks it for the text
  // and whether to offer it.
  EXPECT_EQ(huds.options[PPlaceItemsAction::kDebrisButton], gameplay);
  PString text;
  gameplay->GetContextText(PPlaceItemsAction::kDebrisButton, text);
  EXPECT_TRUE(gameplay->IsContextOffered(PPlaceItemsAction::kDebrisButton));
  EXPECT_FALSE(gameplay->IsContextOffered(PPlaceItemsAction::kPickupButton)) << "no item near";
  // Leaving the play outside the running gameplay forgets the pieces.
  campaign.running = false;
  gameplay->SetStateIndex(PPlaceItemsGameplay::INACTIVE);
  EXPECT_TRUE(gameplay->GetDroppedActors().empty());
  // The slot is emptied along with the list, so the HUD keeps no pointer to the gameplay once
  // there is nothing to collect.
  EXPECT_EQ(huds.options[PPlaceItemsAction::kDebrisButton], nullptr);
}

}  // namespace placeitemstest
