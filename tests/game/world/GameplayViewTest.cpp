// The gameplay view of a mission over a level with its physics scene: the gameplay camera's
// zoom, move ramp, inversion, follow object, item control and vibration; the cursor's pick,
// hold, highlights and fades and the action cursor's rings; the UFO's health, barrier, flight
// height and end; the x-ray helper's sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "GameLevelFixture.h"
#include "PhysicsTestWorld.h"
#include "engine/PDNode.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "game/master/GameMasterEntry.h"
#include "game/world/IItemCampaign.h"
#include "game/world/PActionItem.h"
#include "game/world/PItemControllers.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCursor.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PPositionedCharacter.h"
#include "game/world/PUFOCharacter.h"
#include "game/world/PXRayHelper.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxTouchMagnet.h"
#include "physics/vehicles/PPathDriver.h"
#include "physics/vehicles/PPxVehicle.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

namespace viewtest {

// What the view asks of the campaign: whether a missile flies and an action location runs.
class FakeCampaign : public PNullItemCampaign {
 public:
  bool IsMissileActive() override { return missile; }
  bool IsActionLocation() override { return action; }
  // The subject is dropped and the base points are kept in call order, so a test can compare the
  // whole vector at once, as the spin test does with 90, 180, 360.
  void AddPoints(PDNode* subject, int basePoints) override { points.push_back(basePoints); }
  // Reports are kept as name and value pairs in the order they arrive. Tests count them by name,
  // and some read the newest one through back(), so the order is part of what is tested.
  void SetStatFloat(const char* name, float value) override { stats.emplace_back(name, value); }
  bool missile = false;
  bool action = false;
  std::vector<int> points;
  std::vector<std::pair<std::string, float>> stats;
};

// A level location with the states of an action mission (13 placement, 14 item control)
// that lets the camera move and records the events handed to it.
class FlowLocation : public PLevelLocation {
 public:
  // The loop makes indices 0 to 14, just enough for the two states the tests set by number. With
  // fewer states the item control index 14 would not exist.
  FlowLocation() {
    for (int i = 0; i < 15; ++i) {
      AddState(("state" + std::to_string(i)).c_str());
    }
  }
  bool CanControlCamera() override { return cameraControl; }
  // A mission failure is recorded and answered with 1 without reaching the base class, so the base
  // never acts on it here. A missing parameter, or one that is not a string, is recorded as an
  // empty text, so the number of failures stays right. Other events go on to PLevelLocation.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (eventId == eOstrelMissionEvent::eMissionFailed) {
      auto* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
      failures.push_back(text != nullptr ? text->GetText() : "");
      return 1;
    }
    return PLevelLocation::OnEvent(groupId, eventId, sender, parameter);
  }
  bool cameraControl = true;
  std::vector<std::string> failures;
};

// The highlight events a char ref receives.
class HighlightLog : public PDNode {
 public:
  // The event id alone decides what is counted; sender and group are ignored. One log can
  // therefore listen to several char refs and hold their combined totals. It returns 0 in each
  // case.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (eventId == POstrelCursor::eHighlightStart) {
      ++starts;
    } else if (eventId == POstrelCursor::eHighlightEnd) {
      ++ends;
    }
    return 0;
  }
  int starts = 0;
  int ends = 0;
};

// An item controller whose control keeps the UFO from damage.
class ShieldController : public PItemController {
 public:
  bool ProtectsUFO() override { return true; }
};

// A followed object at a point, whose camera offset raises the view by 3.
class Followed : public PPositionedCharacter {
 public:
  PVec3 GetCameraOffset() override { return PVec3{0.0f, 3.0f, -6.0f}; }
  bool GetPosition(PVec3& out) override {
    out = at;
    return true;
  }
  POCharRef* GetCharRef() override { return charRef; }
  PVec3 at{0.0f, 0.0f, 0.0f};
  // This stays null in the test that checks only the view. The fade test sets it, so that the
  // cursor can tell which char ref is being followed.
  POCharRef* charRef = nullptr;
};

// The fixture's level with a game state, as the main group shows them.
class StateView : public IMainGroupView {
 public:
  PLevel* GetLevel() const override { return level; }
  PGameStateBase* GetGameState() const override { return state; }
  PLevel* level = nullptr;
  PGameStateBase* state = nullptr;
};

// Each test gets a level, a game state, a level location, a pad and a player camera. Several of
// these are installed globally (campaign, main group view, current camera, input kind), so SetUp
// remembers what it replaces and TearDown puts it back or clears it. The helpers build characters,
// cursors and UFOs on top and note them in the lists that TearDown empties.
class GameplayViewTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    PInstalled<IItemCampaign>::Install(&campaign);
    physics = &Level("viewTest");
    level = GetCurrentLevel();
    state = PGameState::CreateNamed("GameState");
    // The fixture's own view has to be read before the replacement goes in, because afterwards
    // GetMainGroupView would answer with the replacement and TearDown could not restore the first
    // one.
    fixtureView = &GetMainGroupView();
    view.level = level;
    view.state = state;
    InstallMainGroupView(&view);
    // No call here installs the location: constructing it is expected to make it the current one,
    // and the first assertion below checks that. The second checks that index 13 was accepted,
    // since the cursor tests start from the placement state.
    location = new FlowLocation;
    location->SetStateIndex(POstrelCursor::kActionPlacementState);
    ASSERT_EQ(GetLevelLocation(), location);
    ASSERT_EQ(location->GetStateIndex(), POstrelCursor::kActionPlacementState);
    // The setting outlives the test, so its value is kept for TearDown before the pad mode
    // replaces it.
    m_inputKind = GetSettings()->GetInputControls();
    GetSettings()->SetInputControls(0);  // a pad: the cursor takes the camera's target
    GetSettings()->SetGamePause(0);
    controller = GetControllerMaster()->GetActiveController();
    ASSERT_NE(controller, nullptr);
    controller->Reset();
    // The player camera: its object and lens, current.
    eye = PObject::CreateNamed("playerCameraTransform");
    lens = CreatePCamera(POstrelCursor::kPlayerCameraName);
    // The lens hangs on its object as a shape, so moving the object moves the view. TearDown
    // cleans up and deletes the object and makes no separate delete of the lens.
    eye->SetShape(lens);
    eye->InitOnce(nullptr);
    GetCameraMaster()->SetCurrentCamera(lens, 1);
    camera = POstrelCamera::CreateNamed("GameplayCamera");
    camera->SetCameraObject(lens);
  }
  // The order matters: nodes the tests own go first, then the entities that refer to them, then
  // the camera, the location and the state, and the base fixture with the level last. Global
  // installations are undone before the members they point to disappear with the fixture.
  void TearDown() override {
    for (PDNode* node : owned) {
      node->FinalCleanup();
      delete node;
    }
    owned.clear();
    for (PEntity* entity : entities) {
      // Behaviours such as the UFO and the cursors were also in the owned list and are deleted by
      // now. Clearing the entity's list first keeps its cleanup from walking pointers to deleted
      // nodes.
      entity->GetBehaviours().Clear();
      entity->FinalCleanup();
      delete entity;
    }
    entities.clear();
    delete camera;
    // The camera master lets go of the lens before the object carrying it is deleted, so no
    // current camera is left over for the next test.
    GetCameraMaster()->SetCurrentCamera(nullptr, 1);
    eye->FinalCleanup();
    delete eye;
    delete location;
    delete state;
    // The view installed in SetUp is a member of this fixture, so the global pointer must leave it
    // before the fixture is destroyed. The same holds for the campaign a few lines below.
    InstallMainGroupView(fixtureView);
    controller->Reset();
    GetSettings()->SetInputControls(m_inputKind);
    PInstalled<IItemCampaign>::Install(nullptr);
    ResetGlobalEventListeners();  // the UFO's list of item uses
    LevelFixture::TearDown();
  }

  // A pickable character of a box body (static, in the group) from min to max.
  POCharRef* Building(const char* name, PVec3 min, PVec3 max, int group = 0) {
    // The actor's box is centred on its own origin, so the world bounds are split into a centre
    // and half sizes. For the tower from (-5, 0, -5) to (5, 12, 5) the centre is (0, 6, 0) and the
    // half size (5, 6, 5), which puts the roof back at 12.
    const PVec3 centre{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
    PCharacter* character = MakeCharacter(name);
    PPxActor* actor = PPxActor::CreateNamed((std::string(name) + "Body").c_str());
    PPxShape* shape = PPxShape::CreateNamed("shape");
    shape->SetKind(PPxShape::kBox);
    const PVec3 half{(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f};
    shape->GetBox().Set({-half.x, -half.y, -half.z}, half);
    actor->SetShape(shape);
    actor->SetStatic(1);
    actor->SetAttribute("Group", &group);
    actor->CreateFrame();
    actor->SetPosition(centre);
    character->AddChild(actor);
    // The mesh takes the world bounds unchanged, whereas the body's box was centred and then
    // moved. Both end up covering the same space, so what is drawn and what is hit agree.
    AddObject(*character, (std::string(name) + "Mesh").c_str(), min, max);
    Init(*character);
    actor->CaptureInitialTransform();
    // MakeCharacter adds its char ref at the end of the list, so the last one is this building's
    // as long as no other character is made in between.
    return charRefs.back();
  }

  // The cursor of an entity whose char ref is a small marker at the origin.
  template <class Cursor = POstrelCursor>
  Cursor* MakeCursor() {
    PCharacter* character = MakeCharacter("cursorMarker");
    AddObject(*character, "marker", PVec3{-0.5f, -0.5f, -0.5f}, PVec3{0.5f, 0.5f, 0.5f});
    auto* icons = PObjSwitch::CreateNamed(POstrelCursor::kIconSwitchName);
    icons->CreateFrame();
    character->AddChild(icons);
    // The order of the names fixes the switch indices: "regular" is 0, "invalid" 1 and
    // "PickupDebris" 2. The ring test compares GetWhich with 0 and 1, so a new icon belongs at the
    // end.
    for (const char* name : {"regular", "invalid", "PickupDebris"}) {
      auto* icon = PObject::CreateNamed(name);
      icon->CreateFrame();
      icons->AddChild(icon);
      // The pickup icon alone gets the two ring children, which the action cursor looks up by name
      // and scales.
      if (std::string(name) == "PickupDebris") {
        for (const char* ring : {"debrisRadius", "debrisRadius1"}) {
          auto* child = PObject::CreateNamed(ring);
          child->CreateFrame();
          icon->AddChild(child);
        }
      }
    }
    Init(*character);
    auto* entity = PEntity::CreateNamed("cursorEntity");
    entity->SetCharRef(charRefs.back());
    Cursor* cursor = Cursor::CreateNamed("GameplayCursor");
    entity->AddBehaviour(cursor);
    // Entity and behaviour are linked in both directions, and this must be done before the init
    // calls below, which may look for the entity and its char ref.
    cursor->SetEntity(entity);
    entities.push_back(entity);
    cursor->InitOnce(nullptr);
    cursor->PostInitOnce(nullptr);
    // The entity is already listed for cleanup but the cursor is not. Each test adds the cursor to
    // the owned list itself, normally as its last step.
    return cursor;
  }

  // The camera looking at the point from above it, a little aside.
  void LookAt(const PVec3& point, float height = 60.0f) {
    // The eye sits 20 toward +z from the point and at an absolute height, not one relative to the
    // point. LookAt((30, 0, 4)) puts it at (30, 60, 24), which gives a steep view with few things
    // in between.
    eye->SetPosition(PVec3{point.x, height, point.z + 20.0f});
    lens->SetTargetPosition(point);
  }

  // The level's common mission layer, made on first use; the level owns it.
  PLayer* MissionLayer() {
    // The layer is cached, so the barrier, the combined object and a registered cursor of one test
    // end up in the same layer. A lookup by layer name goes through the level's layer refs, which
    // is why the ref is bound, given the layer and added to the level.
    if (m_layer == nullptr) {
      m_layer = PLayer::Create(POstrelCamera::kLayerName);
      PLayerRef* ref = PLayerRef::Create(POstrelCamera::kLayerName);
      ref->Bind(level, POstrelCamera::kLayerName);
      ref->SetLayer(m_layer);
      level->GetLayerRefs().Add(ref);
    }
    return m_layer;
  }

  // The UFO of an entity whose char ref stands at the point, with a dynamic box body of the
  // touch-force threshold 100 and an item locator, and the barrier char ref of the common
  // mission layer.
  PUFOCharacter* MakeUFO(const PVec3& at, bool withBarrier = true) {
    // The barrier is in the mission layer before any of the UFO's init calls run, so the lookup by
    // name succeeds at whichever of them it happens. Passing false leaves it out, to test how the
    // UFO copes without one.
    if (withBarrier) {
      barrier = POCharRef::CreateNamed(PUFOCharacter::kBarrierRefName);
      barrier->CreateFrame();
      MissionLayer()->AddChild(barrier);
    }

    PCharacter* character = MakeCharacter("UFO", at);
    body = PPxActor::CreateNamed("UFOBody");
    PPxShape* shape = PPxShape::CreateNamed("shape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-2.0f, -0.5f, -2.0f}, {2.0f, 0.5f, 2.0f});
    body->SetShape(shape);
    body->CreateFrame();
    body->SetPosition(at);  // the body stands where the char ref does
    character->AddChild(body);
    AddObject(*character, "itemConnectionLocator", PVec3{-0.1f, -0.1f, -0.1f},
              PVec3{0.1f, 0.1f, 0.1f});
    Init(*character);
    // Both the initial and the current threshold are set, because the initial one serves as full
    // health and the current one as the health left. With 100 as the initial value, a health
    // fraction of 0.1 is worth 10.
    body->SetInitialTouchForceThreshold(100.0f);
    body->SetTouchForceThreshold(100.0f);
    auto* entity = PEntity::CreateNamed("UFOEntity");
    entity->SetCharRef(charRefs.back());
    auto* ufo = PUFOCharacter::CreateNamed("UFO");
    entity->AddBehaviour(ufo);
    ufo->SetEntity(entity);
    entities.push_back(entity);
    ufo->PreInitOnce(nullptr);
    ufo->InitOnce(nullptr);
    // The UFO is now in its entity's behaviour list and in the owned list. The owned list does the
    // deleting, and the entity's list is just cleared.
    owned.push_back(ufo);
    return ufo;
  }

  // The ball "wreckingBallActor" of a UFO item's character: a dynamic sphere in group 5 where
  // the character stands.
  PPxActor* BallActor(PCharacter& item) {
    PPxActor* ball = PPxActor::CreateNamed("wreckingBallActor");
    PPxShape* shape = PPxShape::CreateNamed("shape");
    shape->SetKind(PPxShape::kSphere);
    shape->GetBox().Set({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    ball->SetShape(shape);
    ball->SetStatic(0);
    ball->CreateFrame();
    ball->SetPosition(item.GetCharRef()->GetPosition());
    // Group 5 is the ball's own group. A controller swaps it for its control group while it runs
    // and has to put 5 back afterwards, which the magnet test checks.
    const int group = 5;
    ball->SetAttribute("Group", &group);
    item.AddChild(ball);
    return ball;
  }

  // The UFO item's controller in an entity of the name with the last char ref made.
  template <class Controller>
  Controller* UFOItem(const char* name) {
    auto* entity = PEntity::CreateNamed(name);
    // The entity takes the char ref made last, so the item's MakeCharacter must be the latest one
    // when this is called. A UFO made in between would put its own char ref here.
    entity->SetCharRef(charRefs.back());
    auto* item = Controller::CreateNamed((std::string(name) + "Controller").c_str());
    entity->AddBehaviour(item);
    item->SetEntity(entity);
    entities.push_back(entity);
    owned.push_back(item);
    item->InitOnce(nullptr);
    item->PostInitOnce(nullptr);
    return item;
  }

  // The physics event from the node, as the cloak box or the body sends it.
  static int Touch(PUFOCharacter& ufo, int eventId, PDNode* sender, PPxActor* a, PPxActor* b) {
    // For trigger events the first actor is the one that moves in or out and the second is the
    // trigger box. The result is what the UFO's handler returns: 1 when it takes the event and 0
    // when the event is not its own.
    PPxParams params;
    params.SetNodes(a, b);
    return ufo.OnEvent(ePhysicsEvent::kGroupId, eventId, sender, &params);
  }

  // One frame of the camera with the frame factor 1.
  void Frame(float dt) { camera->Update(dt, false); }

  FakeCampaign campaign;
  StateView view;
  IMainGroupView* fixtureView = nullptr;
  PLevelPhysics* physics = nullptr;
  PLevel* level = nullptr;
  PGameState* state = nullptr;
  FlowLocation* location = nullptr;
  PController* controller = nullptr;
  PObject* eye = nullptr;
  PCamera* lens = nullptr;
  POstrelCamera* camera = nullptr;
  // Null until MakeUFO runs with a barrier. The barrier test compares it with what the UFO has
  // found.
  POCharRef* barrier = nullptr;
  PPxActor* body = nullptr;
  // TearDown calls FinalCleanup on these and deletes them in the order they were added. A node
  // belongs here when nothing else deletes it, and it must not be added twice.
  std::vector<PDNode*> owned;
  std::vector<PEntity*> entities;

 private:
  int m_inputKind = 1;
  // Used as a cache by MissionLayer and not deleted in TearDown, because the layer belongs to the
  // level.
  PLayer* m_layer = nullptr;
};

// --- camera ---

TEST_F(GameplayViewTest, ZoomTargetsClampAndSmallRequestsChangeNothing) {
  // The range ends at 7 and 35: a request outside it lands on the nearer end, and 20 passes
  // unchanged. The order counts too, since the checks further down start from the target 20 that
  // the last row leaves.
  const struct {
    float request;
    float target;
  } cases[] = {{50.0f, 35.0f}, {3.0f, 7.0f}, {20.0f, 20.0f}};
  for (const auto& c : cases) {
    camera->SetZoomTarget(c.request);
    EXPECT_FLOAT_EQ(camera->GetZoom().target, c.target) << c.request;
  }
  EXPECT_FLOAT_EQ(camera->GetFocalLength().target, 30.0f) << "outside item control";
  EXPECT_TRUE(camera->IsZoomAnchorActive());

  // Within 0.1 of the target: no new target, no focal-length update, no new anchor.
  camera->GetFocalLength().target = 12.0f;
  // The focal length target was just set to 12, a value no normal update gives, so that any update
  // would show. The request of 20.08 is 0.08 from the target 20 and must leave all three values as
  // they were.
  const bool anchored = camera->IsZoomAnchorActive();
  camera->SetZoomTarget(20.08f);
  EXPECT_FLOAT_EQ(camera->GetZoom().target, 20.0f);
  EXPECT_FLOAT_EQ(camera->GetFocalLength().target, 12.0f);
  EXPECT_EQ(camera->IsZoomAnchorActive(), anchored);

  // In item control the focal length runs from 20 at the nearest zoom to 30 at the farthest.
  location->SetStateIndex(POstrelCamera::kControlItemState);
  // The nearest zoom is requested first and then the farthest, so each request differs from the
  // current target by far more than 0.1 and is not dropped as too small.
  camera->SetZoomTarget(7.0f);
  EXPECT_FLOAT_EQ(camera->GetFocalLength().target, 20.0f);
  camera->SetZoomTarget(35.0f);
  EXPECT_FLOAT_EQ(camera->GetFocalLength().target, 30.0f);
}

TEST_F(GameplayViewTest, TheMoveFactorRampsWithTheStickAndFallsWhenReleased) {
  camera->GetZoom().Reset(35.0f);  // zoom ratio 1
  camera->GetZoom().target = 35.0f;
  // Each call goes on from the factor the previous call left behind, so the runs form one sequence
  // and cannot be reordered. Button and stick are set once and held for all frames of the run, and
  // the factor is read after each frame of half a second.
  const auto run = [&](bool slow, float stick, int frames) {
    controller->SetButton(POstrelCamera::kSlowButton, slow ? 1 : 0);
    controller->SetAxis(POstrelCamera::kAxisMoveX, stick);
    std::vector<float> factors;
    for (int i = 0; i < frames; ++i) {
      Frame(0.5f);
      factors.push_back(camera->GetMoveFactor());
    }
    return factors;
  };
  // From 1: x (1 + 1) up to 2, then + 1 x 0.5 per frame up to 3.5; released: - 1 to 0.5.
  EXPECT_EQ(run(false, 1.0f, 5), (std::vector<float>{2.0f, 2.5f, 3.0f, 3.5f, 3.5f}));
  // The first run ended at 3.5, and each released frame takes off a full 1: 2.5, 1.5, 0.5. The
  // fourth frame stays at the floor of 0.5.
  EXPECT_EQ(run(false, 0.0f, 4), (std::vector<float>{2.5f, 1.5f, 0.5f, 0.5f}));
  // The slow button: doubling up to 1, then 0.5 x 0.5 per frame up to 1.75, never below 0.25.
  camera->SetMoveFactor(0.5f);
  EXPECT_EQ(run(true, 1.0f, 5), (std::vector<float>{1.0f, 1.25f, 1.5f, 1.75f, 1.75f}));
  // From 1.75 one released frame gives 0.75, and the next would give -0.25 but is held at 0.25.
  // That value is below the normal floor, so the next run, with the slow button up, has to lift it
  // back to 0.5.
  EXPECT_EQ(run(true, 0.0f, 2), (std::vector<float>{0.75f, 0.25f}));
  // A stick short of full length counts as released.
  EXPECT_EQ(run(false, 0.98f, 1), (std::vector<float>{0.5f}));
}

TEST_F(GameplayViewTest, TheZoomAxisFollowsTheInversionAndAMissileDrivesItOut) {
  const struct {
    int invertY;
    float axis;
    bool missile;
    float target;  // from 20, speed 20, keyboard input
  } cases[] = {
      {1, 0.1f, false, 22.0f},
      {0, 0.1f, false, 18.0f},
      {1, -0.5f, true, 35.0f},  // a missile flies: axis 1 whatever the player does
      {0, 0.0f, true, 7.0f},    // with inversion off that runs it in
  };
  // Input kind 1 stands in for the pad mode chosen in SetUp, and TearDown restores the saved
  // setting.
  GetSettings()->SetInputControls(1);
  for (const auto& c : cases) {
    // Each row starts again from 20, so the same axis of 0.1 can be seen going both ways: to 22
    // with inversion on and to 18 with it off. The missile rows move far enough to hit the ends of
    // the zoom range, 35 and 7.
    camera->GetZoom().Reset(20.0f);
    camera->SetCameraInvertY(c.invertY);
    campaign.missile = c.missile;
    controller->SetAxis(POstrelCamera::kAxisZoom, c.axis);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(camera->GetZoom().target, c.target) << c.invertY << " " << c.axis;
  }
}

TEST_F(GameplayViewTest, AFollowedObjectSitsUnderTheGroundPointAndRaisesTheView) {
  Followed object;
  camera->SetFollowObject(&object);
  camera->GetZoom().Reset(20.0f);
  // The second position comes one short frame after the first and must be reached exactly, which
  // shows that the ground point jumps to a followed object without any smoothing. The object's
  // height of 4 does not carry over: the ground point stays at 0.
  for (const PVec3& at : {PVec3{10.0f, 4.0f, -3.0f}, PVec3{12.5f, 4.0f, -1.0f}}) {
    object.at = at;
    controller->SetAxis(POstrelCamera::kAxisMoveX, 1.0f);  // ignored while following
    Frame(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(camera->GetGroundTarget().value.x, at.x);
    EXPECT_FLOAT_EQ(camera->GetGroundTarget().value.z, at.z);
    EXPECT_FLOAT_EQ(camera->GetGroundTarget().value.y, 0.0f);
  }
  // The look-at point is raised by the offset's y over the usual 2.5.
  ASSERT_NE(lens->GetTargetPosition(), nullptr);
  // The base height of 2.5 and the offset's 3 add up to 5.5. The object's own height of 4 is not
  // part of the sum.
  EXPECT_FLOAT_EQ(lens->GetTargetPosition()->y, 2.5f + 3.0f);
}

TEST_F(GameplayViewTest, InItemControlTheCameraTakesNoInputButStillSmooths) {
  location->SetStateIndex(POstrelCamera::kControlItemState);
  camera->GetZoom().Reset(10.0f);
  camera->GetZoom().target = 30.0f;
  controller->SetAxis(POstrelCamera::kAxisMoveX, 1.0f);
  controller->SetAxis(POstrelCamera::kAxisZoom, 1.0f);
  Frame(0.1f);
  // The ground target would have moved if the stick had been read. The zoom target of 30 set above
  // also has to survive a full zoom axis.
  EXPECT_FLOAT_EQ(camera->GetGroundTarget().target.x, 0.0f) << "no move";
  EXPECT_FLOAT_EQ(camera->GetZoom().target, 30.0f) << "no zoom input";
  EXPECT_GT(camera->GetZoom().value, 10.0f) << "the zoom follower still steps";
  // Forced, it takes the input.
  camera->Update(0.1f, true);
  // The second argument of Update overrides the item control state, so the same stick that was
  // ignored a frame earlier now moves the ground target.
  EXPECT_NE(camera->GetGroundTarget().target.x, 0.0f);
}

TEST_F(GameplayViewTest, VibrationIsFullUpToTenAndNoneFromAHundred) {
  LookAt(PVec3{0.0f, 0.0f, 0.0f});
  // Strength is a share of 255, so 0.8 gives 204. Between 10 and 100 both strength and duration
  // fall in a straight line: at 55 the share is (100 - 55) / 90 = 0.5, which gives 102 for half a
  // second.
  const struct {
    float distance;
    int strength;
    float seconds;
  } cases[] = {{0.0f, 204, 1.0f},
               {10.0f, 204, 1.0f},
               {55.0f, 102, 0.5f},
               {100.0f, 0, 0.0f},
               {300.0f, 0, 0.0f}};
  for (const auto& c : cases) {
    controller->Reset();
    // The source is 50 above the camera's ground point in each row. The row at distance 0 still
    // gets full strength, so height plays no part and the distance is measured along the ground.
    camera->VibrateByDistance(PVec3{c.distance, 50.0f, 0.0f}, 0.8f, 1.0f);
    EXPECT_EQ(controller->GetVibrationStrength(), c.strength) << c.distance;
    // The first update stops a hundredth of a second before the end and the second goes a
    // hundredth past it, which pins the duration to within that margin.
    controller->UpdateVibration(c.seconds - 0.01f);
    EXPECT_EQ(controller->GetVibrationStrength(), c.strength) << c.distance << " still on";
    controller->UpdateVibration(0.02f);
    EXPECT_EQ(controller->GetVibrationStrength(), 0) << c.distance << " over";
  }
}

// --- cursor ---

TEST_F(GameplayViewTest, TheCursorStandsOnWhatLiesUnderItOrOnTheGround) {
  POCharRef* roof = Building("tower", PVec3{-5.0f, 0.0f, -5.0f}, PVec3{5.0f, 12.0f, 5.0f});
  auto* cursor = MakeCursor();
  Step();
  LookAt(PVec3{0.0f, 0.0f, 0.0f});
  cursor->UpdatePicking();
  EXPECT_FLOAT_EQ(cursor->GetPosition().y, 12.0f) << "on the roof";
  EXPECT_EQ(cursor->GetPicked(), roof);
  // The point lies well outside the tower's footprint of 5 to each side, so the pick finds no
  // building. The cursor then takes the ground point and drops the char ref picked before.
  LookAt(PVec3{30.0f, 0.0f, 4.0f});
  cursor->UpdatePicking();
  EXPECT_FLOAT_EQ(cursor->GetPosition().x, 30.0f);
  EXPECT_FLOAT_EQ(cursor->GetPosition().y, 0.0f) << "nothing under it";
  EXPECT_FLOAT_EQ(cursor->GetPosition().z, 4.0f);
  EXPECT_EQ(cursor->GetPicked(), nullptr);
  owned.push_back(cursor);
}

TEST_F(GameplayViewTest, AHeldCursorIsOffKeepsItsFractionAndTakesTheCameraTarget) {
  GetSettings()->SetInputControls(1);  // pointer mode, until the hold
  auto* cursor = MakeCursor();
  EXPECT_EQ(cursor->IsEnabled(), 1);
  // The two numbers are copied out before the hold, because GetPointerFraction gives access to the
  // cursor's own values and a later read would compare them with themselves.
  const float fraction[2] = {cursor->GetPointerFraction()[0], cursor->GetPointerFraction()[1]};
  LookAt(PVec3{7.0f, 0.0f, -2.0f});
  // The pointer is moved before the held update. In pointer mode that would change the fraction,
  // so an unchanged fraction shows that the hold cuts the pointer off.
  controller->SetPointerPosition(3.0f, 4.0f);
  cursor->HoldAndUpdatePicking();
  EXPECT_EQ(cursor->IsEnabled(), 0);
  EXPECT_FLOAT_EQ(cursor->GetPointerFraction()[0], fraction[0]);
  EXPECT_FLOAT_EQ(cursor->GetPointerFraction()[1], fraction[1]);
  EXPECT_FLOAT_EQ(cursor->GetPosition().x, 7.0f);
  EXPECT_FLOAT_EQ(cursor->GetPosition().z, -2.0f);
  cursor->ClearHold();
  EXPECT_EQ(cursor->IsEnabled(), 1);
  // Every other switch turns it off too: another level location state, the pause flag.
  location->SetStateIndex(POstrelCamera::kControlItemState);
  EXPECT_EQ(cursor->IsEnabled(), 0);
  // The placement state is restored before the pause flag is tried, so that each switch is shown
  // to turn the cursor off by itself.
  location->SetStateIndex(POstrelCursor::kActionPlacementState);
  GetSettings()->SetGamePause(1);
  EXPECT_EQ(cursor->IsEnabled(), 0);
  // TearDown does not touch the pause flag, so the test takes it back itself.
  GetSettings()->SetGamePause(0);
  owned.push_back(cursor);
}

TEST_F(GameplayViewTest, HighlightsStartAndEndOnceEach) {
  POCharRef* kiosk =
      Building("kiosk", PVec3{-1.0f, 0.0f, -1.0f}, PVec3{1.0f, 2.0f, 1.0f}, /*group=*/13);
  POCharRef* hidden =
      Building("hiddenKiosk", PVec3{-1.0f, 0.0f, 2.0f}, PVec3{1.0f, 2.0f, 4.0f}, 13);
  hidden->SetCharRefUserFlags(0);  // not pickable
  HighlightLog log;
  // Both buildings report to the same log. The totals of one start and one end therefore also show
  // that the building without flags contributes nothing.
  kiosk->RegisterEventGroupListener(POstrelCursor::kHighlightGroup, &log);
  hidden->RegisterEventGroupListener(POstrelCursor::kHighlightGroup, &log);
  auto* cursor = MakeCursor();
  Step();
  camera->GetZoom().Reset(20.0f);
  camera->Update(0.0f, true);  // the eye some 25 above the ground
  const PVec3 points[] = {{0.0f, 0.0f, 0.0f},
                          {0.2f, 0.0f, 0.0f},
                          {0.0f, 0.0f, 3.0f},
                          {20.0f, 0.0f, 0.0f},
                          {20.0f, 0.0f, 0.0f}};
  // The first two points lie on the kiosk and give a single start. The third lies on the building
  // that cannot be picked, so the kiosk's highlight ends there. The last two lie on open ground
  // and add nothing.
  for (const PVec3& p : points) {
    LookAt(p);
    cursor->UpdatePicking();
  }
  EXPECT_EQ(log.starts, 1);
  EXPECT_EQ(log.ends, 1);
  // The log is a local variable, so both char refs have to forget it before the test returns.
  kiosk->DeregisterEventGroupListener(POstrelCursor::kHighlightGroup, &log);
  hidden->DeregisterEventGroupListener(POstrelCursor::kHighlightGroup, &log);
  owned.push_back(cursor);
}

TEST_F(GameplayViewTest, OccludersFadeToEightTenthsInAQuarterSecondAndBack) {
  // The camera above (0, 40, 40) looks at a cursor point at the origin over a wall.
  POCharRef* wall = Building("wall", PVec3{-6.0f, 0.0f, 18.0f}, PVec3{6.0f, 30.0f, 20.0f});
  POCharRef* low = Building("low", PVec3{-6.0f, 0.0f, 27.0f}, PVec3{6.0f, 1.8f, 28.0f});
  POCharRef* near = Building("near", PVec3{-6.0f, 0.0f, 2.0f}, PVec3{6.0f, 30.0f, 3.0f});
  auto* cursor = MakeCursor();
  Step();
  // Eye and point are both at height 2, so the line between them runs level along z from 40 to 0.
  // The tall wall stands across it at 18 to 20, while the low one reaches 1.8.
  eye->SetPosition(PVec3{0.0f, 2.0f, 40.0f});
  PBaseArray<POCharRef> keep;
  const auto fadeFor = [&](float seconds) {
    // The small tolerance keeps rounding in the summed time from adding a step. A quarter second
    // is then exactly five steps of 0.05, and 0.2 is four.
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) {
      // The occluders are collected before the fades advance, so each step fades according to the
      // list of that same step.
      cursor->UpdateOccluders(keep, PVec3{0.0f, 2.0f, 0.0f});
      cursor->UpdateFades(0.05f);
    }
  };
  fadeFor(0.25f);
  EXPECT_NEAR(wall->GetFadeAwayFactor(), 0.8f, 1e-4f);
  EXPECT_FLOAT_EQ(low->GetFadeAwayFactor(), 0.0f) << "no taller than 2";
  EXPECT_FLOAT_EQ(near->GetFadeAwayFactor(), 0.0f) << "within 10 of the point";
  // Kept, it stops occluding and fades back in a quarter second.
  keep.Add(wall);
  fadeFor(0.2f);
  // Four of the five steps back have run, so some of the fade must be left. Reaching 0 this early
  // would mean that it returns faster than it came.
  EXPECT_GT(wall->GetFadeAwayFactor(), 0.0f);
  fadeFor(0.05f);
  EXPECT_NEAR(wall->GetFadeAwayFactor(), 0.0f, 1e-4f);
  // Seen by a camera of another name, nothing starts to fade.
  keep.Clear();
  lens->SetName("otherCamera");
  fadeFor(0.25f);
  EXPECT_FLOAT_EQ(wall->GetFadeAwayFactor(), 0.0f);
  // Being collected and being faded are separate things: the wall is still on the occluder list,
  // and it is the name of the current camera that stops the fade from starting.
  EXPECT_GE(cursor->GetFades().GetOccluders().IndexOf(wall), 0) << "it still occludes";
  owned.push_back(cursor);
}

TEST_F(GameplayViewTest, TheFollowedAndCombinedObjectsNeverFade) {
  // Three tall walls between the camera above (0, 2, 40) and the point at the origin.
  POCharRef* wall = Building("wall", PVec3{-6.0f, 0.0f, 12.0f}, PVec3{6.0f, 30.0f, 12.5f});
  POCharRef* combined =
      Building(POstrelCursor::kCombinerName, PVec3{-6.0f, 0.0f, 14.0f}, PVec3{6.0f, 30.0f, 14.5f});
  // The combined object is looked up by name in the common mission layer, so it has to be put
  // there for the keep list to find it.
  MissionLayer()->AddChild(combined);
  POCharRef* steered = Building("steered", PVec3{-6.0f, 0.0f, 16.0f}, PVec3{6.0f, 30.0f, 16.5f});
  Followed object;
  object.charRef = steered;
  camera->SetFollowObject(&object);
  auto* cursor = MakeCursor();
  Step();
  eye->SetPosition(PVec3{0.0f, 2.0f, 40.0f});
  for (int i = 0; i < 5; ++i) {
    // The keep list is built anew in each of the five steps and handed to the occluder search. The
    // plain wall gets the same five steps and fades fully, which shows that the other two were
    // spared by the list and not by where they stand.
    PBaseArray<POCharRef> keep;
    cursor->KeepList(nullptr, keep);
    cursor->UpdateOccluders(keep, PVec3{0.0f, 2.0f, 0.0f});
    cursor->UpdateFades(0.05f);
  }
  EXPECT_NEAR(wall->GetFadeAwayFactor(), 0.8f, 1e-4f);
  EXPECT_FLOAT_EQ(combined->GetFadeAwayFactor(), 0.0f);
  EXPECT_FLOAT_EQ(steered->GetFadeAwayFactor(), 0.0f);
  // A kept object is left out while the occluders are collected, so it is missing from the list
  // itself and not merely held at a fade of 0.
  EXPECT_LT(cursor->GetFades().GetOccluders().IndexOf(combined), 0);
  // The followed object is a local variable, so the camera must let go of it before the test
  // returns.
  camera->SetFollowObject(nullptr);
  owned.push_back(cursor);
}

TEST_F(GameplayViewTest, TheDebrisRingsNeverShrinkBelowAHundredth) {
  auto* cursor = MakeCursor<POstrelActionCursor>();
  controller->SetButton(POstrelActionCursor::kCollectButton, 1);
  // With the collect button held the pickup icon is chosen even though no item is given. The rings
  // then come out at the smallest scale, 0.01, and not at 0.
  cursor->SetIconState(true, nullptr);
  auto* icons = cursor->GetIconSwitch();
  ASSERT_NE(icons, nullptr);
  auto* pickup = static_cast<PObject*>(icons->GetChildByName("PickupDebris"));
  ASSERT_NE(pickup, nullptr);
  EXPECT_EQ(icons->GetWhich(), icons->GetChildObjects().IndexOf(pickup));
  for (const char* ring : {"debrisRadius", "debrisRadius1"}) {
    auto* object = static_cast<PObject*>(pickup->GetChildByName(ring));
    ASSERT_NE(object, nullptr) << ring;
    EXPECT_FLOAT_EQ(object->GetScale().x, 0.01f) << ring;
  }
  // Released, with no item: the plain icon.
  controller->SetButton(POstrelActionCursor::kCollectButton, 0);
  cursor->SetIconState(true, nullptr);
  // Index 0 is "regular" and 1 is "invalid", by the order in which MakeCursor adds the icons.
  EXPECT_EQ(icons->GetWhich(), 0);
  cursor->SetIconState(false, nullptr);
  EXPECT_EQ(icons->GetWhich(), 1);
  owned.push_back(cursor);
}

// --- UFO ---

TEST_F(GameplayViewTest, AProtectedControlKeepsTheHealthAsideAndGivesItBack) {
  PUFOCharacter* ufo = MakeUFO(PVec3{0.0f, 28.0f, 0.0f});
  ASSERT_EQ(ufo->GetMainActor(), body);
  EXPECT_EQ(ufo->GetStateIndex(), PUFOCharacter::NORMAL) << "INIT goes on at once";
  // A health below the initial 100 makes the moves traceable: 60 is set aside, a tenth of the
  // initial health brings it to 70, and a full refill stops at 100 and not at 170.
  body->SetTouchForceThreshold(60.0f);
  ShieldController shield;
  // The controller is set before the state changes, so that entering the controlled state can ask
  // it whether it protects the UFO.
  ufo->SetController(&shield);
  ufo->SetStateIndex(PUFOCharacter::CONTROLLING);
  EXPECT_FLOAT_EQ(body->GetTouchForceThreshold(), 0.0f) << "no damage while protected";
  EXPECT_FLOAT_EQ(ufo->GetSavedHealth(), 60.0f);
  // The event is still answered with 1 as the UFO's own, but it has no effect: the threshold of 0
  // set aside for protection would otherwise look like an exhausted body.
  EXPECT_EQ(Touch(*ufo, ePhysicsEvent::eStartTouchForceThreshold, body, body, nullptr), 1);
  EXPECT_EQ(ufo->GetStateIndex(), PUFOCharacter::CONTROLLING) << "a protected UFO never burns";
  ufo->AddHealthFraction(0.1f);  // a coin
  EXPECT_FLOAT_EQ(ufo->GetSavedHealth(), 70.0f);
  EXPECT_FLOAT_EQ(body->GetTouchForceThreshold(), 0.0f);
  ufo->AddHealthFraction(1.0f);
  EXPECT_FLOAT_EQ(ufo->GetSavedHealth(), 100.0f) << "no more than the initial health";
  ufo->SetStateIndex(PUFOCharacter::NORMAL);
  // Leaving the controlled state returns the saved health, including what was gained meanwhile, so
  // the body gets 100 and not the 60 it had at the start.
  EXPECT_FLOAT_EQ(body->GetTouchForceThreshold(), 100.0f);
  // Unprotected, the health changes on the body itself, within [0, initial].
  ufo->SetController(nullptr);
  // A quarter of the initial 100 is taken from the body's 100 and leaves 75. The next call asks
  // for 200 less and stops at 0.
  ufo->AddHealthFraction(-0.25f);
  EXPECT_FLOAT_EQ(body->GetTouchForceThreshold(), 75.0f);
  ufo->AddHealthFraction(-2.0f);
  EXPECT_FLOAT_EQ(body->GetTouchForceThreshold(), 0.0f);
}

TEST_F(GameplayViewTest, AnExhaustedBodyBurnsExplodesAndFailsTheMission) {
  PUFOCharacter* ufo = MakeUFO(PVec3{0.0f, 28.0f, 0.0f});
  auto* other = PPxActor::CreateNamed("other");
  owned.push_back(other);
  EXPECT_EQ(Touch(*ufo, ePhysicsEvent::eStartTouchForceThreshold, other, other, nullptr), 0);
  EXPECT_EQ(ufo->GetStateIndex(), PUFOCharacter::NORMAL) << "only the UFO's own body counts";
  EXPECT_EQ(Touch(*ufo, ePhysicsEvent::eStartTouchForceThreshold, body, body, nullptr), 1);
  EXPECT_EQ(ufo->GetStateIndex(), PUFOCharacter::BURNING);
  EXPECT_EQ(body->GetKinematic(), 0) << "it falls";
  // Burning alone does not fail the mission. The failure is sent once the burning is over and the
  // UFO has exploded, and then exactly once.
  EXPECT_TRUE(location->failures.empty());
  ufo->PostPhysicsUpdate(1.0f / 60.0f);  // no burning effect plays: it is over at once
  EXPECT_EQ(ufo->GetStateIndex(), PUFOCharacter::EXPLODED);
  ASSERT_EQ(location->failures.size(), 1u);
  EXPECT_EQ(location->failures[0], PUFOCharacter::kFailedText);
  // A physics reset flies it again, at its first height.
  ufo->GetCharRef()->SetWorldPosition(PVec3{4.0f, 3.0f, 5.0f});
  ufo->ResetPhysicsState();
  EXPECT_EQ(ufo->GetStateIndex(), PUFOCharacter::NORMAL);
  // The reset restores the height of 28 from the start but leaves x at 4, so the UFO rises where
  // it is and does not return to its starting place.
  EXPECT_FLOAT_EQ(ufo->GetCharRef()->GetWorldPositionValue().y, 28.0f);
  EXPECT_FLOAT_EQ(ufo->GetCharRef()->GetWorldPositionValue().x, 4.0f);
}

TEST_F(GameplayViewTest, TheCloakCountsWhatSitsInItsBoxAndNeverGoesBelowZero) {
  PUFOCharacter* ufo = MakeUFO(PVec3{0.0f, 28.0f, 0.0f});
  auto* box = PPxActor::CreateNamed("cloakTriggerBox");
  auto* crate = PPxActor::CreateNamed("crate");
  auto* ghost = PPxActor::CreateNamed("ghost");
  int ignored = PUFOCharacter::kCloakIgnoredGroup;
  ghost->SetAttribute("Group", &ignored);
  owned.insert(owned.end(), {box, crate, ghost});
  // Two leave events come before any enter event. If the count went to -2, the crate entering
  // below would not bring it to 1.
  Touch(*ufo, ePhysicsEvent::ePhysicsTriggerLeft, box, crate, box);
  Touch(*ufo, ePhysicsEvent::ePhysicsTriggerLeft, box, crate, box);
  EXPECT_EQ(ufo->GetCloakCount(), 0);
  Touch(*ufo, ePhysicsEvent::ePhysicsTriggerEntered, box, crate, box);
  Touch(*ufo, ePhysicsEvent::ePhysicsTriggerEntered, box, ghost, box);
  Touch(*ufo, ePhysicsEvent::ePhysicsTriggerEntered, box, crate, nullptr);
  EXPECT_EQ(ufo->GetCloakCount(), 1) << "group 14 and a box that is no actor do not count";
  // In placement it fades to 0.9 at 4.5 a second; out of it back at 3 a second.
  for (int i = 0; i < 5; ++i) {
    // Five frames of 0.05 at 4.5 a second would come to 1.125, so the fade is stopped by its limit
    // of 0.9 and not by the time running out.
    ufo->FrameMove(0.05f);
  }
  EXPECT_NEAR(ufo->GetCharRef()->GetFadeAwayFactor(), 0.9f, 1e-5f);
  location->SetStateIndex(POstrelCamera::kControlItemState);
  // The crate is still counted, yet the fade goes back because the location has left placement:
  // 0.9 less 3 x 0.1 is 0.6.
  ufo->FrameMove(0.1f);
  EXPECT_NEAR(ufo->GetCharRef()->GetFadeAwayFactor(), 0.6f, 1e-5f);
  ufo->ResetPhysicsState();
  EXPECT_EQ(ufo->GetCloakCount(), 0);
}

TEST_F(GameplayViewTest, ANormalUFOFliesAtItsHeightUnlessAnItemHangsUnderIt) {
  PUFOCharacter* ufo = MakeUFO(PVec3{0.0f, 20.0f, 0.0f});
  auto* cursor = MakeCursor();
  // The cursor must be registered in the mission layer before the gameplay behaviour is
  // initialised, since that is where it is found. The assertion below stops the test if it is not.
  MissionLayer()->RegisterBehaviour(cursor);
  auto* gameplay = PPlaceItemsGameplay::CreateNamed("placeItemsGameplay");
  owned.push_back(gameplay);
  gameplay->InitOnce(nullptr);
  ASSERT_EQ(gameplay->GetCursor(), cursor);
  auto* inventory = POstrelInventory::CreateNamed("inventory");
  owned.push_back(inventory);
  auto* hanging = PActionItem::CreateNamed("hangingItem");
  owned.push_back(hanging);
  hanging->SetPlaceUnderUFO(1);
  inventory->SetCurrentItem(hanging);
  Step();
  LookAt(PVec3{10.0f, 0.0f, 5.0f});
  cursor->UpdatePicking();
  ufo->FrameMove(0.1f);
  // With an item that is placed under the UFO a single frame is enough to stand exactly over the
  // cursor, and the height stays at 20. Without one the height jumps to the flight height while
  // the sideways move is spread over several frames.
  const PVec3 under = ufo->GetCharRef()->GetWorldPositionValue();
  EXPECT_FLOAT_EQ(under.x, 10.0f) << "straight over the cursor";
  EXPECT_FLOAT_EQ(under.y, 20.0f) << "at its current height";
  EXPECT_FLOAT_EQ(under.z, 5.0f);
  inventory->SetCurrentItem(nullptr);
  LookAt(PVec3{-10.0f, 0.0f, 5.0f});
  cursor->UpdatePicking();
  ufo->FrameMove(0.1f);
  const PVec3 flying = ufo->GetCharRef()->GetWorldPositionValue();
  EXPECT_FLOAT_EQ(flying.y, PUFOCharacter::kFlightHeight);
  EXPECT_GT(flying.x, -10.0f) << "it glides after the cursor";
  EXPECT_LT(flying.x, 10.0f);
  owned.push_back(cursor);
}

TEST_F(GameplayViewTest, TheBarrierStandsNoLowerThanFifteenAndFadesOut) {
  PUFOCharacter* ufo = MakeUFO(PVec3{0.0f, 8.0f, 0.0f});
  ASSERT_EQ(ufo->GetBarrierRef(), barrier);
  EXPECT_EQ(barrier->GetVisible(), 0) << "hidden until touched";
  POCharRef* wall = Building("wall", PVec3{20.0f, 0.0f, -50.0f}, PVec3{21.0f, 30.0f, 50.0f});
  eye->SetPosition(PVec3{0.0f, 5.0f, 0.0f});
  ufo->ShowBarrier(wall, PVec3{20.0f, 0.0f, 3.0f});
  EXPECT_EQ(barrier->GetVisible(), 1);
  EXPECT_FLOAT_EQ(barrier->GetWorldPositionValue().x, 20.0f);
  EXPECT_FLOAT_EQ(barrier->GetWorldPositionValue().y, 15.0f) << "camera 5 and UFO 8 are lower";
  EXPECT_FLOAT_EQ(barrier->GetWorldPositionValue().z, 3.0f);
  // Mostly visible, it stays where it is.
  ufo->ShowBarrier(wall, PVec3{20.0f, 0.0f, -9.0f});
  // The first call left the barrier fully visible, so the second call's z of -9 is ignored.
  EXPECT_FLOAT_EQ(barrier->GetWorldPositionValue().z, 3.0f);
  // The fade grows by 0.5 a second: 1.7 seconds give 0.85, just past the 0.8 at which a new touch
  // may move the barrier. That touch also starts the fade again from 0, so a further 2 seconds are
  // needed to reach 1.
  ufo->PostPhysicsUpdate(1.7f);
  EXPECT_NEAR(barrier->GetFadeAwayFactor(), 0.85f, 1e-5f);
  ufo->ShowBarrier(wall, PVec3{20.0f, 0.0f, -9.0f});
  EXPECT_FLOAT_EQ(barrier->GetWorldPositionValue().z, -9.0f) << "faded past 0.8 it moves";
  EXPECT_FLOAT_EQ(barrier->GetFadeAwayFactor(), 0.0f);
  ufo->PostPhysicsUpdate(2.0f);
  EXPECT_EQ(barrier->GetVisible(), 0) << "hidden on reaching 1";
}

// How often the text stands in the log.
int Occurrences(const LogCapture& log, const std::string& text) {
  int n = 0;
  // The search goes on behind the end of each hit, so overlapping hits are not counted twice.
  for (size_t at = log.Text().find(text); at != std::string::npos;
       at = log.Text().find(text, at + text.size())) {
    ++n;
  }
  return n;
}

TEST_F(GameplayViewTest, MissingCameraObjectAndBarrierAreLoggedOnceAndSkipped) {
  // The capture has to exist before the UFO is made, because the message about the missing barrier
  // may already be written while the UFO is initialised.
  LogCapture log;
  PUFOCharacter* ufo = MakeUFO(PVec3{0.0f, 28.0f, 0.0f}, /*withBarrier=*/false);
  EXPECT_EQ(ufo->GetBarrierRef(), nullptr);
  POCharRef* wall = Building("wall", PVec3{20.0f, 0.0f, -5.0f}, PVec3{21.0f, 30.0f, 5.0f});
  ufo->ShowBarrier(wall, PVec3{20.0f, 0.0f, 0.0f});
  ufo->PostPhysicsUpdate(0.5f);
  ufo->FrameMove(0.5f);
  // Three different calls came across the missing barrier by now, and together they may leave no
  // more than one line in the log.
  EXPECT_EQ(Occurrences(log, "no 'UFOBarrierRef'"), 1) << log.Text();

  // A gameplay camera whose layer holds no camera object stays still.
  auto* bare = POstrelCamera::CreateNamed("bareCamera");
  owned.push_back(bare);
  // Unlike the fixture's camera this one is not given a lens and has to look for it. The three
  // updates, the reset and the vibration that follow must each cope with finding none.
  bare->InitOnce(nullptr);
  EXPECT_EQ(bare->GetCameraObject(), nullptr);
  for (int i = 0; i < 3; ++i) {
    controller->SetAxis(POstrelCamera::kAxisMoveX, 1.0f);
    bare->Update(1.0f / 30.0f, false);
  }
  bare->Reset();
  bare->VibrateByDistance(PVec3{0.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
  EXPECT_EQ(Occurrences(log, "no camera 'playerCameraTransform'"), 1) << log.Text();
}

// --- x-ray helper ---

TEST_F(GameplayViewTest, TheXRayHelperFadesOnlyTallOccludersForItsOwnCamera) {
  POCharRef* wall = Building("wall", PVec3{-6.0f, 0.0f, 18.0f}, PVec3{6.0f, 30.0f, 20.0f});
  POCharRef* kerb = Building("kerb", PVec3{-6.0f, 0.0f, 27.0f}, PVec3{6.0f, 0.75f, 28.0f});
  Step();
  // Eye and point are both at height 0.5, so the level line between them runs through the kerb as
  // well, whose top is at 0.75. The kerb is therefore collected as an occluder and is spared
  // because it is low, not because it was missed.
  eye->SetPosition(PVec3{0.0f, 0.5f, 40.0f});
  auto* xray = PXRayHelper::CreateNamed("actionCamXray");
  owned.push_back(xray);
  xray->SetPoint(PVec3{0.0f, 0.5f, 0.0f});
  xray->SetRadius(0.2f);
  const auto run = [&](float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) {
      // The occluders are gathered after the physics and the fades move on in the frame that
      // follows, so the two calls are made in that order for each step.
      xray->PostPhysicsUpdate(0.05f);
      xray->FrameMove(0.05f);
    }
  };
  run(0.25f);
  EXPECT_FLOAT_EQ(wall->GetFadeAwayFactor(), 0.0f) << "no camera set: nothing happens";
  EXPECT_EQ(xray->GetFades().GetOccluders().GetCount(), 0);
  xray->SetCamera(lens);
  run(0.25f);
  EXPECT_NEAR(wall->GetFadeAwayFactor(), 0.8f, 1e-4f);
  EXPECT_GE(xray->GetFades().GetOccluders().IndexOf(kerb), 0);
  EXPECT_FLOAT_EQ(kerb->GetFadeAwayFactor(), 0.0f) << "a top at 0.75 never fades";
  // A point at the camera runs no query: the wall fades back.
  xray->SetPoint(PVec3{0.0f, 0.5f, 40.0f});
  run(0.25f);
  EXPECT_EQ(xray->GetFades().GetOccluders().GetCount(), 0);
  EXPECT_NEAR(wall->GetFadeAwayFactor(), 0.0f, 1e-4f);
  // Another current camera: collected, not faded.
  xray->SetPoint(PVec3{0.0f, 0.5f, 0.0f});
  PCamera* other = CreatePCamera("other");
  owned.push_back(other);
  // The camera master still has the fixture's lens as its current camera. The helper now holds a
  // different one, so it goes on collecting but must not fade.
  xray->SetCamera(other);
  run(0.25f);
  EXPECT_GE(xray->GetFades().GetOccluders().IndexOf(wall), 0);
  EXPECT_FLOAT_EQ(wall->GetFadeAwayFactor(), 0.0f);
}

// --- Item controllers ---

TEST_F(GameplayViewTest, ControlMovesTheBodyIntoItsGroupAndHandsTheUFOBack) {
  PUFOCharacter* ufo = MakeUFO(PVec3{0.0f, 28.0f, 0.0f});
  POCharRef* crate = Building("crate", PVec3{-1.0f, 0.0f, -1.0f}, PVec3{1.0f, 2.0f, 1.0f}, 5);
  PPxActor* crateBody = dynamic_cast<PPxActor*>(crate->GetCharacter()->GetMainActor());
  ASSERT_NE(crateBody, nullptr);
  // This local name hides the fixture's pad of the same name until the end of the test.
  auto* controller = PItemController::CreateNamed("controller");
  owned.push_back(controller);
  controller->InitOnce(crate->GetCharacter());
  controller->SetControlledCharRef(crate);
  EXPECT_FALSE(controller->IsControlling());

  controller->BeginControl();
  EXPECT_TRUE(controller->IsControlling());
  // The body's own group 5 is swapped for the control group and remembered in the controller.
  // After leaving, -1 says that nothing is remembered.
  EXPECT_EQ(crateBody->GetGroup(), PItemController::kControlGroup);
  EXPECT_EQ(controller->GetSavedGroup(), 5);
  EXPECT_EQ(ufo->GetController(), controller);
  EXPECT_EQ(ufo->GetStateIndex(), PUFOCharacter::CONTROLLING);
  EXPECT_TRUE(controller->IsContextOffered(PItemController::kLeaveButton));
  EXPECT_FALSE(controller->IsContextOffered(0)) << "only the leave button";

  controller->ActivateContext(PItemController::kLeaveButton);  // leave
  EXPECT_FALSE(controller->IsControlling());
  EXPECT_EQ(crateBody->GetGroup(), 5);
  EXPECT_EQ(controller->GetSavedGroup(), -1);
  EXPECT_EQ(ufo->GetController(), nullptr);
  EXPECT_EQ(ufo->GetStateIndex(), PUFOCharacter::NORMAL);
  EXPECT_EQ(controller->GetControlledCharRef(), nullptr) << "not a start item: found anew";

  // A start item keeps its char ref across stops and steers it again.
  controller->SetIsStartItem(1);
  controller->SetControlledCharRef(crate);
  controller->BeginControl();
  controller->Leave();
  EXPECT_EQ(controller->GetControlledCharRef(), crate);
  // Starting again after a stop must save and swap the group anew. The check for 5 after the
  // second stop would fail if the control group had been saved as the body's own.
  controller->BeginControl();
  EXPECT_EQ(crateBody->GetGroup(), PItemController::kControlGroup);
  controller->Leave();
  EXPECT_EQ(crateBody->GetGroup(), 5);

  // Without a char ref only the UFO's steps run.
  controller->SetControlledCharRef(nullptr);
  controller->BeginControl();
  EXPECT_EQ(ufo->GetController(), controller);
  // There is no body whose group could be swapped, so nothing is saved, while the UFO still gets
  // its controller and loses it again on leaving.
  EXPECT_EQ(controller->GetSavedGroup(), -1);
  controller->Leave();
  EXPECT_EQ(ufo->GetController(), nullptr);
}

TEST_F(GameplayViewTest, TheOrbitSwingsToItsLimitAndLeavesOtherCamerasAlone) {
  POCharRef* crate = Building("crate", PVec3{-1.0f, 0.0f, -1.0f}, PVec3{1.0f, 2.0f, 1.0f}, 5);
  LookAt(PVec3{0.0f, 0.0f, 0.0f});
  // The local controller hides the pad here too, which is why the axis is set through the
  // controller master further down.
  auto* controller = PItemController::CreateNamed("controller");
  owned.push_back(controller);
  controller->InitOnce(crate->GetCharacter());
  controller->SetControlledCharRef(crate);
  controller->BeginControl();
  const float start = controller->GetOrbitYaw();
  controller->UpdateCameraOrbit(0.0f);
  EXPECT_FLOAT_EQ(controller->GetOrbitYaw(), start) << "no time, no turn";

  // A held rotate axis: at the rotate speed to the swing limit, never beyond (sign -1 while
  // the camera's x is not inverted).
  GetControllerMaster()->GetActiveController()->SetAxis(POstrelCamera::kAxisRotate, 1.0f);
  const float limit = -PItemController::kOrbitSwing;
  float last = controller->GetOrbitYaw();
  // The starting yaw may lie on either side of the limit. Noting the side once lets the loop check
  // for overshoot in the direction the orbit really turns.
  const bool above = last > limit;
  for (int i = 0; i < 40; ++i) {
    controller->UpdateCameraOrbit(0.1f);
    const float yaw = controller->GetOrbitYaw();
    // One step may turn by no more than the rotate speed times the step's 0.1 seconds. The 40
    // steps give the orbit four seconds to arrive, after which it must stand exactly on the limit.
    EXPECT_LE(std::fabs(yaw - last), 0.1f * camera->GetCameraRotateSpeed() + 1e-5f) << i;
    EXPECT_TRUE(above ? yaw >= limit : yaw <= limit) << "no overshoot at " << i;
    last = yaw;
  }
  EXPECT_FLOAT_EQ(controller->GetOrbitYaw(), limit);
  EXPECT_FLOAT_EQ(lens->GetTargetPosition()->y, 2.0f) << "the object's point raised by 2";

  // Another engine camera current: the orbit, its target and the heading stand still.
  PCamera* other = CreatePCamera("otherCamera");
  auto* otherEye = PObject::CreateNamed("otherEye");
  otherEye->SetShape(other);
  otherEye->InitOnce(nullptr);
  other->SetTargetPosition(PVec3{5.0f, 6.0f, 7.0f});
  GetCameraMaster()->SetCurrentCamera(other, 1);
  GetControllerMaster()->GetActiveController()->SetAxis(POstrelCamera::kAxisRotate, -1.0f);
  const float heading = controller->GetHeadingFollower().value;
  controller->UpdateCameraOrbit(0.5f);
  EXPECT_FLOAT_EQ(controller->GetOrbitYaw(), limit);
  EXPECT_FLOAT_EQ(controller->GetHeadingFollower().value, heading);
  EXPECT_FLOAT_EQ(other->GetTargetPosition()->x, 5.0f) << "its target untouched";
  EXPECT_TRUE(controller->IsContextEnabled(PItemController::kLeaveButton)) << "leave still works";
  // The lens is made current again before the other camera's object is deleted, and so that
  // leaving happens under the camera the controller works with.
  GetCameraMaster()->SetCurrentCamera(lens, 1);
  controller->Leave();
  otherEye->FinalCleanup();
  delete otherEye;
}

TEST_F(GameplayViewTest, AutoZoomMovesInOnlyFromFartherOut) {
  POCharRef* crate = Building("crate", PVec3{-1.0f, 0.0f, -1.0f}, PVec3{1.0f, 2.0f, 1.0f}, 5);
  // The range 7 to 35: 0.5 is its middle, 21.
  const struct {
    float autoZoom;
    float before;
    float after;
  } cases[] = {{0.5f, 30.0f, 21.0f},
               {0.5f, 10.0f, 10.0f},
               {0.0f, 30.0f, 30.0f},
               {-1.0f, 30.0f, 30.0f},
               {1.0f, 30.0f, 7.0f}};
  for (const auto& c : cases) {
    auto* controller = PItemController::CreateNamed("controller");
    owned.push_back(controller);
    controller->InitOnce(crate->GetCharacter());
    controller->SetControlledCharRef(crate);
    controller->SetAutoZoomDist(c.autoZoom);
    camera->SetZoomTarget(c.before);
    controller->BeginControl();
    EXPECT_FLOAT_EQ(camera->GetZoom().target, c.after) << c.autoZoom << " from " << c.before;
    // Leaving ends this row's control, so the next row's controller starts from a free UFO and a
    // free crate.
    controller->Leave();
  }
}

TEST_F(GameplayViewTest, ASpinAwardsEachLevelOnceAndSpinningBackNothing) {
  const struct {
    float degrees;
    int level;
  } levels[] = {{89.0f, 0},    {90.0f, 90},   {-200.0f, 180}, {400.0f, 360},
                {719.0f, 360}, {720.0f, 720}, {1079.0f, 720}, {2000.0f, 1080}};
  // The sign is ignored and the highest level reached is returned: 89 gives 0, -200 gives 180, 719
  // still gives 360, and 2000 stops at the top level of 1080.
  for (const auto& l : levels) {
    EXPECT_EQ(PCarController::SpinLevel(l.degrees * 0.017453292f), l.level) << l.degrees;
  }
  auto* car = PCarController::CreateNamed("car");
  owned.push_back(car);
  // 400 degrees in steps of 10 while airborne, then 200 back.
  auto heading = [](float degrees) {
    const float r = degrees * 0.017453292f;
    return PVec3{std::sin(r), 0.0f, std::cos(r)};
  };
  // A heading cannot show full turns, since 400 degrees looks the same as 40. The spin is
  // therefore summed from small differences between calls, and steps of 10 leave no doubt about
  // the direction.
  for (int i = 1; i <= 40; ++i) {
    car->AccumulateSpin(heading(10.0f * float(i)), true);
  }
  EXPECT_EQ(campaign.points, (std::vector<int>{90, 180, 360}));
  EXPECT_NEAR(std::fabs(car->GetSpinTotal()), 400.0f * 0.017453292f, 1e-3f);
  // Twenty steps back take the total from 400 to 200. That passes the 360 mark again, and a level
  // already awarded must not be awarded a second time.
  for (int i = 39; i >= 20; --i) {
    car->AccumulateSpin(heading(10.0f * float(i)), true);
  }
  EXPECT_EQ(campaign.points.size(), 3u) << "spinning back awards nothing";
  // On the ground the heading is followed without counting.
  const float total = car->GetSpinTotal();
  // The heading jumps to 90 degrees, but on the ground this is just the new starting point for the
  // next difference and the total stays as it was.
  car->AccumulateSpin(heading(90.0f), false);
  EXPECT_FLOAT_EQ(car->GetSpinTotal(), total);
}

TEST_F(GameplayViewTest, DriveTimeOilSlidesAndAirDistanceAreReportedAsTheyHappen) {
  POCharRef* crate = Building("crate", PVec3{-1.0f, 0.0f, -1.0f}, PVec3{1.0f, 2.0f, 1.0f}, 5);
  auto* car = PCarController::CreateNamed("car");
  owned.push_back(car);
  car->SetControlledCharRef(crate);
  auto count = [&](const char* name) {
    return std::count_if(campaign.stats.begin(), campaign.stats.end(),
                         [&](const auto& stat) { return stat.first == name; });
  };
  using R = PCarController::SCarReading;
  // Drive time counts only driving frames; reported once per 0.25 s of frame time.
  for (int i = 0; i < 10; ++i) {
    // The first flag marks a driving frame and is set in every second one, so five frames of 0.07
    // give 0.35 seconds. The report timer runs in all ten: it passes 0.25 at 0.28 and, counting
    // anew from there, at 0.56.
    car->ApplyStats(R{i % 2 == 0, false, false}, 0.07f, false);
  }
  EXPECT_NEAR(car->GetDriveTime(), 0.35f, 1e-5f);
  EXPECT_EQ(count("DriveTime"), 2) << "at 0.28 and 0.56 s";
  // The last argument forces a report even though no time has passed, so that the remainder since
  // the last regular report is not lost.
  car->ApplyStats(R{}, 0.0f, true);
  EXPECT_EQ(count("DriveTime"), 3) << "and once on the flush";
  EXPECT_NEAR(campaign.stats.back().second, 0.35f, 1e-5f);

  // The first oily frame sets 0 and does not count; drying sets -1.
  car->ApplyStats(R{true, true, false}, 0.1f, false);
  EXPECT_FLOAT_EQ(car->GetOilSlideTime(), 0.0f);
  car->ApplyStats(R{true, true, false}, 0.1f, false);
  EXPECT_FLOAT_EQ(car->GetOilSlideTime(), 0.1f);
  car->ApplyStats(R{true, false, false}, 0.1f, false);
  // The value -1 means that no slide is running. It differs from 0, which marks the first frame of
  // a slide.
  EXPECT_FLOAT_EQ(car->GetOilSlideTime(), -1.0f);

  // A jump straight up reports 0; one that lands 3 units away 30.
  campaign.stats.clear();
  car->ApplyStats(R{true, false, true}, 0.1f, false);
  car->ApplyStats(R{true, false, false}, 0.1f, false);
  ASSERT_EQ(count("AirDistance"), 1);
  car->ApplyStats(R{true, false, true}, 0.1f, false);
  // The crate moves 3 sideways and 5 up while the car is in the air. The result of 30 is ten times
  // the 3, so the change in height is not part of the distance.
  crate->SetWorldPosition(PVec3{3.0f, 5.0f, 0.0f});
  car->ApplyStats(R{true, false, false}, 0.1f, false);
  std::vector<float> air;
  for (const auto& [name, value] : campaign.stats) {
    // Other reports can arrive in between, so the air distances are picked out by name.
    if (name == "AirDistance") {
      air.push_back(value);
    }
  }
  ASSERT_EQ(air.size(), 2u);
  EXPECT_FLOAT_EQ(air[0], 0.0f);
  EXPECT_NEAR(air[1], 30.0f, 1e-3f);
}

TEST_F(GameplayViewTest, TheMagnetHoldsItsBandAndSinksTumblingAboveIt) {
  // Target 10, band 0.25 (2.5 %).
  const struct {
    float y;
    float vy;
    float aimed;
    bool tumble;
  } cases[] = {{9.9f, 0.5f, 2.0f, false},  {9.9f, -0.5f, -2.0f, false},
               {10.2f, 0.0f, 2.0f, false}, {5.0f, -3.0f, 2.0f, false},
               {11.0f, 1.0f, -2.0f, true}, {10.3f, -1.0f, -2.0f, true}};
  for (const auto& c : cases) {
    // The flag starts as the opposite of what is expected, so the row passes only if the function
    // really writes it.
    bool tumble = !c.tumble;
    // Between 9.75 and 10.25 the magnet keeps its present direction at speed 2, and standing still
    // counts as upward, as at 10.2. Below the band it rises even when it is falling, and above it
    // sinks even when it is rising.
    EXPECT_FLOAT_EQ(PCarMagnet::AimedSpeed(c.y, c.vy, 10.0f, 0.25f, tumble), c.aimed) << c.y;
    EXPECT_EQ(tumble, c.tumble) << c.y;
  }
}

TEST_F(GameplayViewTest, TheBallsPushGrowsWithItsVolumeAndPressesIntoTheGround) {
  // The volume grows with the cube of the radius: (4 / 2) cubed is 8. With a full stick the push
  // is 240000 along x, and 0.15 of it, 36000, presses downward.
  const PVec3 f = PRollingBallController::PushForce(PVec3{1.0f, 0.0f, 0.0f}, 4.0f, 2.0f, 30000.0f);
  EXPECT_FLOAT_EQ(f.x, 8.0f * 30000.0f) << "radius 4 from 2: eight times the volume";
  EXPECT_FLOAT_EQ(f.y, -0.15f * 8.0f * 30000.0f);
  EXPECT_FLOAT_EQ(f.z, 0.0f);
  const PVec3 none = PRollingBallController::PushForce(PVec3{}, 4.0f, 2.0f, 30000.0f);
  EXPECT_FLOAT_EQ(none.y, 0.0f) << "a centred stick pushes nothing, not even down";
}

TEST_F(GameplayViewTest, TheRopeDampsTheLastMetreAndTheUFOsHeight) {
  const PVec3 ufo{0.0f, 20.0f, 0.0f};
  const float rope = 5.0f;
  // At L - 0.25 below the UFO, moving up toward it at 4: a quarter of it goes; the upward fade
  // does not reach so low.
  PVec3 v = PUFOBallController::RopeVelocity(PVec3{0.0f, 15.25f, 0.0f}, PVec3{0.0f, 4.0f, 0.0f},
                                             ufo, rope);
  EXPECT_NEAR(v.y, 3.0f, 1e-5f);
  // Moving away, closer than L - 1 or beyond L: untouched.
  for (const auto& [y, vy] : {std::pair{15.25f, -4.0f}, {16.5f, 4.0f}, {14.5f, 4.0f}}) {
    // The ball hangs 4.75, 3.5 and 5.5 below the UFO. The rope acts between 4 and 5, so only the
    // first row is within its reach, and there the ball is moving away.
    v = PUFOBallController::RopeVelocity(PVec3{0.0f, y, 0.0f}, PVec3{0.0f, vy, 0.0f}, ufo, rope);
    EXPECT_FLOAT_EQ(v.y, vy) << y;
  }
  // Sideways, a metre under the UFO (inside the rope's reach): the upward speed halves.
  v = PUFOBallController::RopeVelocity(PVec3{3.0f, 19.0f, 0.0f}, PVec3{0.0f, 2.0f, 0.0f}, ufo,
                                       rope);
  // The distance to the UFO is the root of 9 + 1, about 3.16, which is less than 4, so the rope
  // does nothing. What halves the speed of 2 is the height alone, one unit under the UFO.
  EXPECT_FLOAT_EQ(v.y, 1.0f);
}

TEST_F(GameplayViewTest, ADiscreteCharRefTurnsAStepPerPhysicsStep) {
  POCharRef* crate = Building("crate", PVec3{-1.0f, 0.0f, -1.0f}, PVec3{1.0f, 2.0f, 1.0f}, 5);
  auto* turner = PCharRefController::CreateNamed("turner");
  owned.push_back(turner);
  turner->GetAllowedCharRefs().Add("crate");
  EXPECT_TRUE(turner->AcceptsTarget(crate));
  turner->SetControlledCharRef(crate);
  turner->SetDiscreteRotation(1);
  controller->SetAxis(PCharRefController::kStickX, 1.0f);
  auto heading = [&] {
    PMatrix world = crate->GetWorldMatrix();
    return std::atan2(world.GetAt().x, world.GetAt().z);
  };
  float last = heading();
  for (float dt : {0.01f, 0.1f}) {
    turner->TurnByStick(dt);
    const float now = heading();
    // The two step times differ by a factor of ten and the turn is an eighth of a circle both
    // times, so the time has no influence. The remainder brings the difference into half a turn,
    // so crossing from +180 to -180 degrees does no harm.
    EXPECT_NEAR(std::fabs(std::remainder(now - last, 6.2831855f)), 0.7853982f, 1e-4f) << dt;
    last = now;
  }
  // Without it, radians per second.
  turner->SetDiscreteRotation(0);
  turner->SetRotationStep(0.5f);
  // At 0.5 radians a second, half a second turns the crate by 0.25.
  turner->TurnByStick(0.5f);
  EXPECT_NEAR(std::fabs(std::remainder(heading() - last, 6.2831855f)), 0.25f, 1e-4f);
}

// The engine starter takes only a car whose path driver is blocked; cars of a "body" box
// (static, group 5) with a vehicle and, for one, a path driver.
TEST_F(GameplayViewTest, TheEngineStarterSendsOnlyABlockedCarOffAndKeepsItsGroup) {
  auto car = [&](const char* name, bool pathDriver) {
    PCharacter* character = MakeCharacter(name);
    PPxActor* actor = PPxActor::CreateNamed("body");
    PPxShape* shape = PPxShape::CreateNamed("shape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-1.0f, -0.5f, -2.0f}, {1.0f, 0.5f, 2.0f});
    actor->SetShape(shape);
    actor->SetStatic(1);
    const int group = 5;
    actor->SetAttribute("Group", &group);
    actor->CreateFrame();
    character->AddChild(actor);
    // The vehicle and, where wanted, the driver are added before the character is initialised, as
    // that is when the vehicle gets its driver. The assertion on GetDriver below relies on it.
    character->AddChild(PPxVehicle::CreateNamed("vehicle"));
    if (pathDriver) {
      character->AddChild(PPathDriver::CreateNamed("driver"));
    }
    Init(*character);
    return charRefs.back();
  };
  POCharRef* stuck = car("stuckCar", true);
  POCharRef* parked = car("parkedCar", false);
  auto* driver = dynamic_cast<PPathDriver*>(stuck->GetCharacter()->GetChildByName("driver"));
  auto* vehicle = dynamic_cast<PPxVehicle*>(stuck->GetCharacter()->GetChildByName("vehicle"));
  ASSERT_NE(driver, nullptr);
  ASSERT_NE(vehicle, nullptr);
  ASSERT_EQ(vehicle->GetDriver(), driver);
  auto* starter = PEngineStarter::CreateNamed("starter");
  owned.push_back(starter);
  starter->InitOnce(stuck->GetCharacter());
  EXPECT_EQ(starter->GetTargetType(), PPxVehicle::s_typeId);
  EXPECT_FALSE(starter->AcceptsTarget(parked)) << "no path driver";
  // The same car is first refused in one state and then accepted in another, so the driver's state
  // is what decides and not the car.
  driver->SetStateIndex(PPathDriver::kParking);
  EXPECT_FALSE(starter->AcceptsTarget(stuck)) << "not blocked";
  driver->SetStateIndex(PPathDriver::kBlocked);
  ASSERT_EQ(driver->GetStateIndex(), PPathDriver::kBlocked);
  EXPECT_TRUE(starter->AcceptsTarget(stuck));

  // Used: full acceleration, control over at once, the body's group untouched.
  PUFOCharacter* ufo = MakeUFO(PVec3{0.0f, 28.0f, 0.0f});
  // The acceleration is zeroed first, so the 1 found afterwards can only come from the starter.
  vehicle->m_acceleration = 0.0f;
  starter->SetControlledCharRef(stuck);
  starter->BeginControl();
  EXPECT_FLOAT_EQ(vehicle->m_acceleration, 1.0f);
  EXPECT_FALSE(starter->IsControlling());
  // This local body is the car's and hides the fixture's member, which belongs to the UFO.
  auto* body = dynamic_cast<PPxActor*>(stuck->GetCharacter()->GetChildByName("body"));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetGroup(), 5);
  EXPECT_EQ(starter->GetSavedGroup(), -1);
  EXPECT_EQ(ufo->GetController(), nullptr) << "the UFO never served it";
}

// The crane: the trolley "chainAnchor" out on the boom at (10, 20, 0), the "magnet" 2 below it
// on a distance joint, and its touch magnet on while it is controlled.
TEST_F(GameplayViewTest, TheCranesTrolleyStaysOnTheBoomAndItsChainStopsAtZero) {
  PCharacter* character = MakeCharacter("crane");
  auto actor = [&](const char* name, PVec3 at) {
    PPxActor* a = PPxActor::CreateNamed(name);
    PPxShape* shape = PPxShape::CreateNamed("shape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-0.4f, -0.4f, -0.4f}, {0.4f, 0.4f, 0.4f});
    a->SetShape(shape);
    a->SetStatic(0);
    a->CreateFrame();
    a->SetPosition(at);
    character->AddChild(a);
    return a;
  };
  PPxActor* anchor = actor("chainAnchor", PVec3{10.0f, 20.0f, 0.0f});
  PPxActor* hook = actor("magnet", PVec3{10.0f, 18.0f, 0.0f});
  AddObject(*character, "chain", PVec3{9.9f, 18.2f, -0.1f}, PVec3{10.1f, 19.8f, 0.1f});
  auto* chain = PPxDistanceJoint::CreateNamed("chain");
  // The chain starts very short so that the zero limit is reached within two steps: 0.15, then
  // 0.05, then 0 where a further 0.1 would give -0.05.
  chain->m_length = 0.15f;
  character->AddChild(chain);
  auto* touch = PPxTouchMagnet::CreateNamed("pxTouchMagnet");
  // The touch magnet finds its actor by name, so this text has to match the name given to the hook
  // above.
  touch->m_magnetActorName = "magnet";
  character->AddChild(touch);
  Init(*character);
  anchor->CaptureInitialTransform();
  hook->CaptureInitialTransform();
  physics->RequestReset();
  ASSERT_NE(chain->GetPxJoint(), nullptr);

  auto* crane = PCraneController::CreateNamed("craneController");
  owned.push_back(crane);
  crane->InitOnce(character);
  crane->SetControlledCharRef(charRefs.back());
  crane->BeginControl();
  ASSERT_TRUE(crane->IsControlling());
  EXPECT_EQ(crane->GetChainJointCount(), 1);
  EXPECT_EQ(touch->m_magnetOn, 1);

  // The stick moves the trolley 2 units a second along the boom, between 3 and 10 out.
  const struct {
    float x;
    float dt;
    float stick;
    float after;
  } moves[] = {{10.0f, 0.5f, 1.0f, 10.0f}, {10.0f, 0.5f, -1.0f, 9.0f}, {4.0f, 1.0f, -1.0f, 3.0f},
               {3.0f, 0.5f, 1.0f, 4.0f},   {-5.0f, 0.1f, 0.0f, -5.0f}, {20.0f, 0.1f, 0.0f, 10.0f}};
  for (const auto& m : moves) {
    const PVec3 p = crane->TrolleyPosition(PVec3{m.x, 20.0f, 0.0f}, m.dt, m.stick);
    EXPECT_FLOAT_EQ(p.x, m.after) << m.x << " " << m.stick;
    EXPECT_FLOAT_EQ(p.y, 20.0f) << "the boom's height";
    EXPECT_FLOAT_EQ(p.z, 0.0f);
  }

  // Button 12 shortens the chain a unit a second, down to 0 and no further; 10 lengthens it.
  controller->SetButton(PCraneController::kShorterButton, 1);
  for (float expected : {0.05f, 0.0f, 0.0f}) {
    crane->FrameMovePhysics(0.1f);
    EXPECT_NEAR(chain->m_length, expected, 1e-6f);
  }
  controller->SetButton(PCraneController::kShorterButton, 0);
  controller->SetButton(PCraneController::kLongerButton, 1);
  crane->FrameMovePhysics(0.25f);
  // The chain was at 0, so a quarter second at one unit a second gives 0.25. Any length owed from
  // below zero would show up here as a smaller value.
  EXPECT_NEAR(chain->m_length, 0.25f, 1e-6f);
  controller->SetButton(PCraneController::kLongerButton, 0);

  crane->Leave();
  EXPECT_EQ(touch->m_magnetOn, 0) << "off after the stop";

  // Without its "magnet" the crane gives up at once.
  PCharacter* bare = MakeCharacter("bareCrane");
  // This crane has its anchor as a plain object, and nothing in it is called "magnet".
  // BeginControl does run, but it ends the control again before it returns.
  AddObject(*bare, "chainAnchor", PVec3{-0.1f, -0.1f, -0.1f}, PVec3{0.1f, 0.1f, 0.1f});
  Init(*bare);
  crane->SetControlledCharRef(charRefs.back());
  crane->BeginControl();
  EXPECT_FALSE(crane->IsControlling());
}

// The UFO's magnet: a ball "wreckingBallActor" with a touch magnet, hung under the UFO.
TEST_F(GameplayViewTest, TheUFOMagnetSwitchesByItsButtonAndItsGroupsCollideAgainAfter) {
  PUFOCharacter* ufo = MakeUFO(PVec3{0.0f, 28.0f, 0.0f});
  PCharacter* item = MakeCharacter("ufoMagnetRef", PVec3{0.0f, 25.0f, 0.0f});
  PPxActor* ball = BallActor(*item);
  auto* touch = PPxTouchMagnet::CreateNamed("pxTouchMagnet");
  touch->m_magnetActorName = "wreckingBallActor";
  item->AddChild(touch);
  Init(*item);
  auto* magnet = UFOItem<PUFOMagnetController>("UFOMagnet");
  // UFOItem has just added the item's entity at the end of the list. The entity is kept to check
  // later that its char ref is hidden.
  PEntity* entity = entities.back();

  ASSERT_TRUE(magnet->CanStartControl());
  // The target is chosen before the control begins, because this item finds its char ref through
  // SelectTarget and the test does not set one.
  magnet->SelectTarget();
  magnet->BeginControl();
  ASSERT_TRUE(magnet->IsControlling());
  EXPECT_EQ(magnet->GetMagnet(), touch);
  EXPECT_EQ(magnet->GetBallActor(), ball);
  EXPECT_EQ(touch->m_magnetisedGroup, PUFOMagnetController::kAttractedGroup);
  EXPECT_NE(touch->m_maxMagnetisedObjects, -1) << "no picking up through what it holds";
  EXPECT_EQ(physics->GroupsCollide(14, 7), 0u);
  EXPECT_EQ(ufo->GetController(), magnet);
  // This differs from the plain item controller, which puts the UFO into its controlled state.
  // Here the UFO keeps following the cursor with the item hanging under it.
  EXPECT_EQ(ufo->GetStateIndex(), PUFOCharacter::NORMAL) << "the UFO flies on";
  EXPECT_EQ(ball->GetGroup(), PItemController::kControlGroup);
  EXPECT_TRUE(magnet->IsContextOffered(PUFOMagnetController::kMagnetButton));
  EXPECT_EQ(std::string(magnet->GetContextIcon(PUFOMagnetController::kMagnetButton).c_str()),
            "UFOItem");

  // The context option does nothing; button 80 switches the magnet once per press, not while
  // it is held.
  magnet->ActivateContext(PUFOMagnetController::kMagnetButton);
  EXPECT_EQ(touch->m_magnetOn, 0);
  auto press = [&](int frames) {
    controller->SetButton(PUFOMagnetController::kSwitchButton, 1);
    for (int i = 0; i < frames; ++i) {
      magnet->FrameMove(0.02f);
      // Consuming the button after each frame turns a fresh press into a held one, so a press over
      // three frames switches the magnet once. The consume after the release makes the next press
      // count as new.
      controller->ConsumeButton(PUFOMagnetController::kSwitchButton);
    }
    controller->SetButton(PUFOMagnetController::kSwitchButton, 0);
    controller->ConsumeButton(PUFOMagnetController::kSwitchButton);
  };
  press(3);
  EXPECT_EQ(touch->m_magnetOn, 1);
  press(1);
  EXPECT_EQ(touch->m_magnetOn, 0);
  press(1);
  // The magnet has to be on at this point, otherwise the check that leaving switches it off would
  // show nothing.
  ASSERT_EQ(touch->m_magnetOn, 1);

  magnet->ActivateContext(PItemController::kLeaveButton);  // the leave option
  EXPECT_FALSE(magnet->IsControlling());
  EXPECT_EQ(touch->m_magnetOn, 0);
  EXPECT_NE(physics->GroupsCollide(14, 7), 0u) << "14 and 7 collide again";
  EXPECT_EQ(ball->GetGroup(), 5);
  EXPECT_EQ(ufo->GetController(), nullptr);
  EXPECT_EQ(entity->GetCharRefNode()->GetVisible(), 0) << "the item hidden";
  EXPECT_FALSE(magnet->IsContextOffered(PUFOMagnetController::kMagnetButton));
  press(1);
  EXPECT_EQ(touch->m_magnetOn, 0) << "button 80 only while controlling";
}

// The UFO's debris ball: its option switches eating while it is controlled.
TEST_F(GameplayViewTest, TheUFODebrisBallSwitchesEatingByItsOptionWhileControlled) {
  PUFOCharacter* ufo = MakeUFO(PVec3{0.0f, 28.0f, 0.0f});
  PCharacter* item = MakeCharacter("ufoDebrisRef", PVec3{0.0f, 25.0f, 0.0f});
  PPxActor* ball = BallActor(*item);
  auto* debris = PDebrisBall::CreateNamed("debrisBall");
  item->AddChild(debris);
  Init(*item);
  auto* eater = UFOItem<PUFODebrisBallController>("UFODebrisEater");
  eater->SelectTarget();
  eater->BeginControl();
  ASSERT_TRUE(eater->IsControlling());
  EXPECT_EQ(eater->GetDebrisBall(), debris);
  EXPECT_EQ(debris->GetMainActor(), ball);
  EXPECT_EQ(ufo->GetController(), eater);
  const int button = PUFODebrisBallController::kEatButton;
  EXPECT_TRUE(eater->IsContextOffered(button));
  // The starting value is read and not assumed, so the test checks that each use of the option
  // reverses it, whatever it was.
  const bool before = debris->GetActive();
  eater->ActivateContext(button);
  EXPECT_EQ(debris->GetActive(), !before);
  eater->ActivateContext(button);
  EXPECT_EQ(debris->GetActive(), before);

  eater->Leave();
  EXPECT_EQ(ufo->GetController(), nullptr) << "the base's stop ran";
  EXPECT_EQ(eater->GetSavedGroup(), -1);
  EXPECT_FALSE(eater->IsContextOffered(button));
  eater->ActivateContext(button);
  EXPECT_EQ(debris->GetActive(), before) << "no switch while not controlled";
}

// A swarm over the cars the test gives it.
class TestSwarm : public PCarSwarm {
 public:
  // The list of cars is reached through the base class, so a test can fill it directly without
  // cars having to be found in the level.
  void Add(PPxVehicle* vehicle) { Cars().push_back(SControlledCar{vehicle}); }
};

TEST_F(GameplayViewTest, TheSwarmReportsItsSquadTimeOnlyWhileThreeCarsAreNormal) {
  PCharacter* character = MakeCharacter("cars");
  std::vector<PPxVehicle*> cars;
  for (const char* name : {"car0", "car1", "car2", "car3"}) {
    cars.push_back(PPxVehicle::CreateNamed(name));
    character->AddChild(cars.back());
  }
  Init(*character);
  auto* swarm = new TestSwarm;
  owned.push_back(swarm);
  for (PPxVehicle* car : cars) {
    swarm->Add(car);
  }
  auto squads = [&] {
    return std::count_if(campaign.stats.begin(), campaign.stats.end(),
                         [](const auto& stat) { return stat.first == "SquadLeaderTime"; });
  };
  using R = PCarController::SCarReading;
  // Each row: the cars' states, then whether the report of the next 0.3 s carries the time.
  const struct {
    int states[4];
    bool reported;
  } rows[] = {
      {{PPxVehicle::kNormal, PPxVehicle::kNormal, PPxVehicle::kDamaged, PPxVehicle::kDamaged},
       false},
      {{PPxVehicle::kNormal, PPxVehicle::kDamaged, PPxVehicle::kNormal, PPxVehicle::kNormal}, true},
      {{PPxVehicle::kDamaged, PPxVehicle::kNormal, PPxVehicle::kNormal, PPxVehicle::kDamaged},
       false},
  };
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < cars.size(); ++i) {
      cars[i]->SetStateIndex(row.states[i]);
    }
    const auto before = squads();
    // The step of 0.3 seconds is longer than the report interval of 0.25, so each row brings
    // exactly one round of reports. The rows have two, three and two normal cars, and just the
    // middle one may carry the squad time.
    swarm->ApplyStats(R{true, false, false}, 0.3f, false);
    EXPECT_EQ(squads() - before, row.reported ? 1 : 0) << row.states[0] << row.states[1];
  }
  ASSERT_FALSE(campaign.stats.empty());
  // The three rows add up to 0.9 seconds, so the drive time also grows in the rows where no squad
  // time is reported.
  EXPECT_NEAR(campaign.stats.back().second, 0.9f, 1e-5f) << "the drive time of the leader";
}

TEST_F(GameplayViewTest, TheRollingBallsStopStandsTheCameraUpright) {
  POCharRef* crate = Building("crate", PVec3{-1.0f, 0.0f, -1.0f}, PVec3{1.0f, 2.0f, 1.0f}, 5);
  auto* roller = PRollingBallController::CreateNamed("roller");
  owned.push_back(roller);
  roller->InitOnce(crate->GetCharacter());
  roller->SetControlledCharRef(crate);
  roller->BeginControl();
  ASSERT_TRUE(roller->IsControlling());
  // The camera is tilted by hand first. Without that, an upright vector after leaving could simply
  // be the one it had before.
  lens->SetUpVector(PVec3{0.3f, 0.9f, 0.1f});
  roller->Leave();
  EXPECT_EQ(lens->GetUpVector().x, 0.0f);
  EXPECT_EQ(lens->GetUpVector().y, 1.0f);
  EXPECT_EQ(lens->GetUpVector().z, 0.0f);
  EXPECT_EQ(roller->GetSavedGroup(), -1) << "the base's stop ran";
}

}  // namespace viewtest
