// The game's characters over a level with its physics scene: health from contacts, the glue
// that only breaks after half a second, death, the ghost and the zombies' last one, skins;
// walkable boxes and pedestrians' boxes, moods and pace; the player characters' hits, jumps and
// hovering; the ghost's flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "GameLevelFixture.h"
#include "anim/play/PAniPlayer.h"
#include "core/PRandom.h"
#include "engine/IGameState.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "game/world/IItemCampaign.h"
#include "game/world/POstrelCharacters.h"
#include "gamemodule/PPxModelController.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

namespace characterstest {

using Model = POstrelModelCharacter;

// The points awarded, by subject.
class PointsCampaign : public PNullItemCampaign {
 public:
  // Sums the base points and leaves the subject aside, so a test with several victims would see
  // one total.
  void AddPoints(PDNode* subject, int basePoints) override { points += basePoints; }
  int points = 0;
};

// A game state that says a cement level is being played and the editor is not open. It takes
// effect through PInstalled, so it has to be installed before the figures that should see it are
// made; TearDown uninstalls it.
class CustomLevel : public IGameState {
 public:
  bool PlayingCementLevel() override { return true; }
  bool InLevelEditor() override { return false; }
};

// Counts eAllZombiesKilled.
class ZombieLog : public PDNode {
 public:
  // The listener registers itself as it is built and deregisters as it is destroyed, so a local
  // log hears just the events thrown during its own scope.
  ZombieLog() { RegisterGlobalEventListener(eOstrelMissionEvent::eAllZombiesKilled, this); }
  ~ZombieLog() override {
    DeregisterGlobalEventListener(eOstrelMissionEvent::eAllZombiesKilled, this);
  }
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    // Keeps the sender of each event, not a mere count, so that a test can check which zombie was
    // the last.
    heard.push_back(sender);
    return 0;
  }
  std::vector<PDNode*> heard;
};

// The fixture for all tests here: Figure builds a complete character, Run advances it, Box lays
// out ground for pedestrians. Run drives the model's own updates and does not itself step the
// physics scene, so tests set velocities and throw physics events by hand.
class CharactersTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    physics = &Level("charactersTest");
    GetCurrentLevel()->SetNodeState(PNode::kInitialized);
    PInstalled<IItemCampaign>::Install(&campaign);
    // The ghost's movement depends on the pause setting, so each test starts with it cleared.
    GetSettings()->SetGamePause(0);
    // A fixed seed repeats the random draws (skins, boxes, the ghost's speed) from run to run. The
    // checks still accept the whole range of a draw rather than one seeded result.
    SeedRandom(7);
  }
  void TearDown() override {
    // The installed pointers are cleared before the base fixture is torn down, so nothing that
    // runs later reaches a test's game state or the campaign through them.
    PInstalled<IGameState>::Install(nullptr);
    PInstalled<IItemCampaign>::Install(nullptr);
    GameLevelFixture::TearDown();
    ResetGlobalEventListeners();
  }

  // Builds a switch with one framed child for each entry, in the given order. That order is the
  // index GetWhich reports: in {"skinA", "skinB", "zombieSkin"} the zombie's skin is 2.
  static PObjSwitch* Switch(PDNode* parent, const char* name,
                            std::initializer_list<const char*> entries) {
    auto* sw = PObjSwitch::CreateNamed(name);
    sw->CreateFrame();
    for (const char* entry : entries) {
      auto* child = PObject::CreateNamed(entry);
      child->CreateFrame();
      sw->AddChild(child);
    }
    parent->AddChild(sw);
    return sw;
  }

  PPxActor* Actor(PCharacter* character, const char* name, PVec3 at, bool kinematic) {
    auto* actor = PPxActor::CreateNamed(name);
    auto* shape = PPxShape::CreateNamed((std::string(name) + "Shape").c_str());
    shape->SetKind(PPxShape::kBox);
    // The box is centred on the actor and 1.6 high, so an actor placed at y = 0.9 spans 0.1 to
    // 1.7.
    shape->GetBox().Set({-0.2f, -0.8f, -0.2f}, {0.2f, 0.8f, 0.2f});
    actor->SetShape(shape);
    actor->SetStatic(0);
    actor->m_kinematic = kinematic ? 1 : 0;
    actor->CreateFrame();
    actor->SetPosition(at);
    character->AddChild(actor);
    // Comes last because the transform it captures is the one set by SetPosition above.
    actor->CaptureInitialTransform();
    return actor;
  }

  // A street figure at the position: body, anchor, glue, switches, a walking controller (its
  // size object "figureSize") and the model character, initialised.
  template <class T = Model>
  T* Figure(const char* name, PVec3 at, const char* skin = "",
            std::initializer_list<const char*> skins = {"skinA", "skinB", "zombieSkin"},
            bool controller = true) {
    PCharacter* character = MakeCharacter(name, at);
    // The fixture's char refs do not carry their characters' objects along: the body stands
    // where the figure does.
    AddObject(*character, "figureBody", {at.x - 0.3f, at.y, at.z - 0.3f},
              {at.x + 0.3f, at.y + 1.8f, at.z + 0.3f});
    // The dynamic and the kinematic body start at the same place, since the glue joint holds the
    // one to the other.
    Actor(character, "dynamicActor", PVec3{at.x, 0.9f, at.z}, false);
    Actor(character, "kinematicActor", PVec3{at.x, 0.9f, at.z}, true);
    Switch(character, "skinSwitch", skins);
    Switch(character, "eyeSwitch", {"eyesOpen", "eyesSleepy"});
    Switch(character, "thoughtSwitch", {"happy", "annoyed", "angry", "dead", "dizzy"});
    std::vector<PBehaviour*> behaviours;
    // The behaviours are gathered in a fixed order: the glue, the walking controller if wanted,
    // then the model, which uses both of them.
    auto* glue = PPxFixedJoint::CreateNamed("glueBox");
    behaviours.push_back(glue);
    if (controller) {
      AddObject(*character, "figureSize", {-0.3f, 0.0f, -0.3f}, {0.3f, 1.8f, 0.3f});
      auto* walker = PPxModelController::CreateNamed("figureSize");
      // With gravity off a figure keeps its height without a floor, and the vertical velocity
      // comes from the test alone.
      walker->m_gravityEnabled = 0;
      behaviours.push_back(walker);
    }
    T* model = T::CreateNamed((std::string(name) + "Character").c_str());
    model->SetSkinName(skin);
    // if constexpr compiles the call for pedestrians only. The clip is read from the fixture at
    // this moment, so a test that wants another one must change walkClip before it makes the
    // figure.
    if constexpr (std::is_same_v<T, PPedestrian>) {
      model->SetWalkClipName(walkClip);
    }
    behaviours.push_back(model);
    Finish(character, behaviours, {model});
    return model;
  }

  // Seconds of frames and post-physics updates of the character.
  static void Run(Model* model, float seconds, float dt = phystest::kDt) {
    // The small slack absorbs the rounding of the summed steps: 0.4 s in steps of 0.1 is meant to
    // be four frames, and a sum just under 0.4 must not add a fifth. A duration that is no
    // multiple of dt is rounded up to whole frames.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
      model->FrameMove(dt);
      model->PostPhysicsUpdate(dt);
    }
  }

  // Sets the velocity outright instead of applying a force. An actor without a dynamic body is
  // left as it is.
  static void Push(PPxActor* actor, const PxVec3& velocity) {
    if (PxRigidDynamic* body = actor->GetDynamicActor()) {
      body->setLinearVelocity(velocity);
    }
  }

  // A walkable box of those world half extents about the centre, set up.
  PWalkableBox* Box(const char* name, PVec3 centre, float halfX, float halfZ, bool setUp = true) {
    auto* box = PWalkableBox::CreateNamed(name);
    box->CreateFrame();
    box->SetPosition(centre);
    // The inset is added here because the box takes it off again, so halfX and halfZ describe the
    // area that remains for walking. Negative values are allowed and give a box smaller than its
    // inset.
    const float ix = halfX + PWalkableBox::kInset;
    const float iz = halfZ + PWalkableBox::kInset;
    box->SetBox(PVec3{-ix, 0.0f, -iz}, PVec3{ix, 2.0f, iz});
    // Every box is listed for deletion, also one that is not set up yet.
    boxes.push_back(box);
    // Boxes find their links during PostInitOnce. A test of links passes false, creates all its
    // boxes first and then sets each one up.
    if (setUp) {
      box->PostInitOnce(nullptr);
    }
    return box;
  }

  PLevelPhysics* physics = nullptr;
  PointsCampaign campaign;
  // Read by Figure when it makes a pedestrian; changing it does not touch pedestrians made
  // earlier.
  const char* walkClip = "walk";
  std::vector<PWalkableBox*> boxes;
  // Deletes the boxes when the fixture is destroyed. Members go in reverse order of declaration,
  // so this must stay declared after the vector, which it still reads.
  struct Owned {
    ~Owned() {
      for (PWalkableBox* box : *list) {
        delete box;
      }
    }
    std::vector<PWalkableBox*>* list;
  } ownedBoxes{&boxes};
};

// The two forces, 400 and 900, add up to 1300 against an initial health of 1000, so health has to
// stop at zero instead of going to -300. Empty health alone leaves the state at MODEL_ALIVE.
TEST_F(CharactersTest, ContactForcesLowerHealthToExactlyZeroWithoutKilling) {
  Model* model = Figure("walker", {0.0f, 0.0f, 0.0f});
  ASSERT_NE(model->GetPhysicsController(), nullptr);
  EXPECT_EQ(model->GetInitialHealth(), 1000.0f);
  PPxParams record;
  record.Clear();
  for (float force : {400.0f, 900.0f}) {
    record.SetForce(force);
    // The contact is thrown straight at the controller, which passes it to the model; no bodies
    // need to touch.
    model->GetPhysicsController()->ThrowEventId(ePhysicsEvent::kGroupId,
                                                ePhysicsEvent::ePhysicsContactStarted,
                                                model->GetPhysicsController(), &record);
  }
  EXPECT_EQ(model->GetHealth(), 0.0f);
  EXPECT_EQ(model->GetStateIndex(), Model::MODEL_ALIVE);
}

// The glue holds for the first half second in a state, however hard the knock; a broken glue
// kills; a body at rest spawns the ghost after half a second, one still moving after 10 s.
TEST_F(CharactersTest, GlueBreaksOnlyAfterHalfASecondAndTheDeadRestBeforeTheirGhost) {
  Model* model = Figure("walker", {0.0f, 0.0f, 0.0f});
  PPxJoint* glue = model->GetGlueJoint();
  ASSERT_NE(glue, nullptr);
  EXPECT_EQ(glue->GetPxActor0(), model->GetDynamicActor());
  EXPECT_EQ(glue->GetPxActor1(), model->GetKinematicActor());
  EXPECT_EQ(glue->m_breakableMaxForce, 4000.0f);
  EXPECT_EQ(model->GetDynamicActor()->GetGroup(), Model::kDynamicGroup);
  EXPECT_EQ(model->GetKinematicActor()->GetGroup(), Model::kKinematicGroup);
  // Checks just before and just after the half second: 0.45 s in the state, then 0.55 s.
  Run(model, 0.45f);
  EXPECT_EQ(glue->m_breakable, 0);
  Run(model, 0.1f);
  EXPECT_EQ(glue->m_breakable, 1);

  // Throws the break by hand, so the test does not depend on a force that exceeds the joint's
  // limit.
  glue->ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eJointBroken, glue, nullptr);
  ASSERT_EQ(model->GetStateIndex(), Model::MODEL_DEAD);
  // A speed of 3 keeps the body from counting as at rest, which leaves the 10 s limit as the way
  // out: still dead at 9.9 s, fading at 10.1 s.
  Push(model->GetDynamicActor(), PxVec3(3.0f, 0.0f, 0.0f));
  Run(model, 9.9f, 0.1f);
  EXPECT_EQ(model->GetStateIndex(), Model::MODEL_DEAD);
  Run(model, 0.2f, 0.1f);
  EXPECT_EQ(model->GetStateIndex(), Model::MODEL_FADE_OUT);
  Run(model, 0.4f, 0.1f);
  EXPECT_EQ(model->GetCharRef()->GetVisible(), 0);

  Model* resting = Figure("other", {5.0f, 0.0f, 0.0f});
  // This body has been given no velocity, so the short wait applies: dead at 0.45 s, fading at
  // 0.55 s.
  resting->SetStateIndex(Model::MODEL_DEAD);
  Run(resting, 0.45f, 0.05f);
  EXPECT_EQ(resting->GetStateIndex(), Model::MODEL_DEAD);
  Run(resting, 0.1f, 0.05f);
  EXPECT_EQ(resting->GetStateIndex(), Model::MODEL_FADE_OUT);
}

// Two zombies and one ordinary walker: the walker is not in the zombie list and does not hold the
// event back. The first ghost leaves the log empty, the second adds the single event, with that
// zombie as its sender.
TEST_F(CharactersTest, OnlyTheLastZombiesGhostTellsAllZombiesAreKilled) {
  ZombieLog log;
  Model* first = Figure("zombie1", {0.0f, 0.0f, 0.0f}, "zombieSkin");
  Model* second = Figure("zombie2", {4.0f, 0.0f, 0.0f}, "zombieSkin");
  Figure("walker", {8.0f, 0.0f, 0.0f}, "skinA");
  ASSERT_EQ(Model::GetZombieList().size(), 2u);
  for (Model* zombie : {first, second}) {
    zombie->SetStateIndex(Model::MODEL_DEAD);
    Run(zombie, 0.6f);
    EXPECT_EQ(zombie->GetStateIndex(), Model::MODEL_FADE_OUT);
    EXPECT_EQ(log.heard.size(), zombie == first ? 0u : 1u);
  }
  EXPECT_EQ(log.heard.back(), second);
}

// "pedestrianSkin" draws among the entries but the zombie's; with no other entry (or none)
// the draw ends at once and nothing is selected.
TEST_F(CharactersTest, PedestrianSkinNeverEndsOnTheZombieAndNeverLoops) {
  // Twelve draws, as one could miss the zombie's entry by luck. That entry comes first here, so a
  // GetWhich of 0 would mean it had been chosen.
  for (int i = 0; i < 12; ++i) {
    Model* model = Figure(("walker" + std::to_string(i)).c_str(), {2.0f * float(i), 0.0f, 0.0f},
                          "pedestrianSkin", {"zombieSkin", "skinA", "skinB"});
    EXPECT_STRNE(model->GetSkinName(), "zombieSkin");
    EXPECT_NE(model->GetSkinSwitch()->GetWhich(), 0);
  }
  EXPECT_TRUE(Model::GetZombieList().empty());
  Model* only = Figure("onlyZombie", {0.0f, 0.0f, 5.0f}, "pedestrianSkin", {"zombieSkin"});
  // With nothing to draw from, the skin name remains the one that was asked for.
  EXPECT_STREQ(only->GetSkinName(), "pedestrianSkin");
  Model* none = Figure("noSkins", {0.0f, 0.0f, 9.0f}, "pedestrianSkin", {});
  EXPECT_STREQ(none->GetSkinName(), "pedestrianSkin");
}

TEST_F(CharactersTest, InACustomLevelCharactersStandStillAndNoZombieEventComes) {
  CustomLevel custom;
  PInstalled<IGameState>::Install(&custom);
  ZombieLog log;
  // The box gives the pedestrian somewhere to walk, so the custom level is what keeps it standing.
  Box("area", {0.0f, 0.0f, 0.0f}, 10.0f, 10.0f);
  auto* pedestrian = Figure<PPedestrian>("walker", {0.0f, 0.0f, 0.0f});
  Model* zombie = Figure("zombie", {3.0f, 0.0f, 0.0f}, "zombieSkin");
  Run(pedestrian, 1.0f);
  EXPECT_FALSE(pedestrian->GetPhysicsController()->IsPathing());
  // Enters the ghost state directly. This is the last zombie, whose ghost would tell the event in
  // an ordinary level.
  zombie->SetStateIndex(Model::MODEL_SPAWN_GHOST);
  EXPECT_TRUE(log.heard.empty());
}

TEST_F(CharactersTest, BoxCapacityFollowsTheInsetAreaAndLinksOverlap) {
  struct Case {
    float halfX, halfZ;
    int capacity;
  };
  // The walkable areas are 400, 0.04, a negative size and 20. Small or negative sizes still hold
  // one pedestrian.
  const Case cases[] = {{10.0f, 10.0f, 47}, {0.1f, 0.1f, 1}, {-0.5f, -0.5f, 1}, {5.0f, 1.0f, 2}};
  float x = 0.0f;
  for (const Case& c : cases) {
    // The boxes stand 50 apart and at z = 100, clear of each other and of the boxes tested for
    // links below.
    PWalkableBox* box = Box("box", {x, 0.0f, 100.0f}, c.halfX, c.halfZ);
    EXPECT_EQ(box->GetCapacity(), c.capacity) << c.halfX;
    x += 50.0f;
  }
  // As in a level: all loaded, then each set up.
  PWalkableBox* a = Box("a", {0.0f, 0.0f, 0.0f}, 5.0f, 1.0f, false);
  PWalkableBox* b = Box("b", {6.0f, 0.0f, 0.0f}, 2.0f, 2.0f, false);
  PWalkableBox* alone = Box("alone", {40.0f, 0.0f, 0.0f}, 2.0f, 2.0f, false);
  for (PWalkableBox* box : {a, b, alone}) {
    box->PostInitOnce(nullptr);
  }
  EXPECT_EQ(a->GetLinks(), std::vector<PWalkableBox*>{b});
  EXPECT_EQ(b->GetLinks(), std::vector<PWalkableBox*>{a});
  EXPECT_TRUE(alone->GetLinks().empty());
  delete b;
  // The test has deleted b itself, so it must leave the list or the fixture would delete it again.
  boxes.erase(std::find(boxes.begin(), boxes.end(), b));
  EXPECT_TRUE(a->GetLinks().empty());
}

// Overlapping candidates only; a free one preferred, a full one taken when all are full; no
// overlap, no box; the box counts its pedestrians, a pedestrian that goes leaves it.
TEST_F(CharactersTest, PedestriansChooseOverlappingBoxesPreferringRoom) {
  PWalkableBox* full = Box("full", {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
  PWalkableBox* roomy = Box("roomy", {1.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
  PWalkableBox* far = Box("far", {30.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
  auto* first = Figure<PPedestrian>("first", {0.5f, 0.0f, 0.0f});
  // The figure may have drawn either box as it was set up. Moving it here fills this one, which
  // holds a single pedestrian, and leaves the other free.
  first->SetWalkableBox(full);
  ASSERT_FALSE(full->HasRoom());
  auto* second = Figure<PPedestrian>("second", {0.5f, 0.0f, 0.0f});
  EXPECT_EQ(second->GetWalkableBox(), roomy) << "the free one of the overlapping";
  second->SetWalkableBox(nullptr);
  const std::vector<PWalkableBox*> all = {full, roomy, far};
  // Repeated because the choice is a random draw; a free box has to win each time.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(second->ChooseWalkableBox(all), roomy);
  }
  // Now both overlapping boxes are full, so either is a right answer.
  second->SetWalkableBox(roomy);
  EXPECT_FALSE(roomy->HasRoom());
  PWalkableBox* chosen = second->ChooseWalkableBox(all);
  EXPECT_TRUE(chosen == full || chosen == roomy);
  EXPECT_EQ(second->ChooseWalkableBox({far}), nullptr);
  auto* stray = Figure<PPedestrian>("stray", {60.0f, 0.0f, 0.0f});
  EXPECT_EQ(stray->GetWalkableBox(), nullptr);
  EXPECT_FALSE(stray->GetPhysicsController()->IsPathing());
  // Still one after all the choices above: choosing a box does not enter it, SetWalkableBox does.
  EXPECT_EQ(roomy->GetPedestrianCount(), 1);
  second->SetWalkableBox(nullptr);
  EXPECT_EQ(roomy->GetPedestrianCount(), 0);
  // The second argument is one more candidate. Second has left roomy, so it is free again, while
  // full is still taken and far does not overlap.
  EXPECT_EQ(second->ChooseWalkableBox({full, far}, roomy), roomy) << "the box after the list";
}

// A pedestrian walks inside its box; blocked it is annoyed after half a second and angry
// after two, calm again after two more; a zombie paths at its slow pace.
TEST_F(CharactersTest, BlockedPedestriansGetAnnoyedThenAngryAndZombiesShamble) {
  PWalkableBox* box = Box("area", {0.0f, 0.0f, 0.0f}, 4.0f, 4.0f);
  auto* pedestrian = Figure<PPedestrian>("walker", {0.0f, 0.0f, 0.0f});
  PPxModelController* controller = pedestrian->GetPhysicsController();
  ASSERT_EQ(pedestrian->GetWalkableBox(), box);
  ASSERT_EQ(pedestrian->GetStateIndex(), PPedestrian::WALKING);
  EXPECT_EQ(controller->GetPathingSpeed(), PPxModelController::kWalkSpeed);
  pedestrian->FrameMove(phystest::kDt);
  ASSERT_TRUE(controller->IsPathing());
  EXPECT_TRUE(box->GetBounds().ContainsXZ(controller->GetTarget()));
  // Holds the controller at zero velocity before each frame, so the pedestrian has a target but
  // makes no headway, as if something stood in its way.
  const auto blocked = [&](float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) {
      controller->SetVelocity(PVec3{0.0f, 0.0f, 0.0f});
      pedestrian->FrameMove(0.05f);
    }
  };
  blocked(0.45f);
  EXPECT_STREQ(pedestrian->GetThought(), "happy");
  blocked(0.1f);
  EXPECT_STREQ(pedestrian->GetThought(), "annoyed");
  // A single frame at a speed of 0.05 counts as moving and restarts the blocked time. Without the
  // restart the 0.55 s so far and the next 1.95 s would add up to 2.5 s, past the two at which it
  // gets angry.
  controller->SetVelocity(PVec3{0.05f, 0.0f, 0.0f});
  pedestrian->FrameMove(0.05f);
  EXPECT_STREQ(pedestrian->GetThought(), "happy");
  blocked(1.95f);
  EXPECT_EQ(pedestrian->GetStateIndex(), PPedestrian::WALKING);
  blocked(0.1f);
  EXPECT_EQ(pedestrian->GetStateIndex(), PPedestrian::ANGRY);
  EXPECT_STREQ(pedestrian->GetThought(), "angry");
  Run(pedestrian, 2.1f, 0.1f);
  EXPECT_EQ(pedestrian->GetStateIndex(), PPedestrian::WALKING);

  pedestrian->Stun();
  EXPECT_STREQ(pedestrian->GetThought(), "dizzy");
  Run(pedestrian, 5.1f, 0.1f);
  EXPECT_EQ(pedestrian->GetStateIndex(), PPedestrian::WALKING);

  // Must come before Figure, which hands the clip to the new pedestrian.
  walkClip = "zombieWalk";
  auto* zombie = Figure<PPedestrian>("zombie", {1.0f, 0.0f, 1.0f}, "zombieSkin");
  EXPECT_EQ(zombie->GetPhysicsController()->GetPathingSpeed(), PPedestrian::kZombieSpeed);
}

TEST_F(CharactersTest, DeadPedestriansPayTheirScoreAndTheirThoughtPulses) {
  Box("area", {0.0f, 0.0f, 0.0f}, 4.0f, 4.0f);
  auto* pedestrian = Figure<PPedestrian>("walker", {0.0f, 0.0f, 0.0f});
  pedestrian->SetDeathScore(500);
  // The score is paid on entering the state; no frame has to run first.
  pedestrian->SetStateIndex(Model::MODEL_DEAD);
  EXPECT_EQ(campaign.points, 500);
  const std::string thought = pedestrian->GetThought();
  // The thought of the dead is drawn, so any of the three is accepted.
  EXPECT_TRUE(thought == "dead" || thought == "angry" || thought == "annoyed") << thought;
  // The start values lie outside the pulse's range, so the first sample replaces both.
  float low = 2.0f, high = 0.0f;
  // 0.6 s of frames, enough for the scale to come near both ends of its range from 0.9 to 1.1.
  for (int i = 0; i < 30; ++i) {
    pedestrian->FrameMove(0.02f);
    const float s = pedestrian->GetThoughtSwitch()->GetScale().x;
    low = std::min(low, s);
    high = std::max(high, s);
  }
  EXPECT_GE(low, 0.9f - 1e-5f);
  EXPECT_LE(high, 1.1f + 1e-5f);
  EXPECT_LT(low, 0.95f);
  EXPECT_GT(high, 1.05f);
}

// Hits: a slow, static or foreign-group actor changes nothing; a moving one takes the controls
// for HitDisableTime (two frames at 60 per second) and pushes the character away.
TEST_F(CharactersTest, PlayerCharactersArePushedOnlyByMovingBodies) {
  auto* player = Figure<PWalkingPlayerCharacter>("player", {0.0f, 0.0f, 0.0f});
  ASSERT_EQ(player->GetStateIndex(), PPlayerCharacter::WALKING);
  EXPECT_EQ(player->GetPhysicsController()->GetCollisionGroup(),
            PPlayerCharacter::kControllerGroup);
  PCharacter* crateCharacter = MakeCharacter("crate", {2.0f, 0.0f, 0.0f});
  PPxActor* crate = Actor(crateCharacter, "crateBody", {2.0f, 1.0f, 0.0f}, false);
  Init(*crateCharacter);
  // Three hits differ in one thing at a time: first too slow at 0.05, then fast enough at 3 but in
  // group 4, then equally fast in group 0, which is the one that counts.
  Push(crate, PxVec3(0.05f, 0.0f, 0.0f));
  player->OnHit(crate);
  EXPECT_EQ(player->GetHittingActor(), nullptr);
  Push(crate, PxVec3(-3.0f, 0.0f, 0.0f));
  crate->SetGroup(4, true);
  player->OnHit(crate);
  EXPECT_EQ(player->GetHittingActor(), nullptr);
  crate->SetGroup(0, true);
  player->OnHit(crate);
  ASSERT_EQ(player->GetHittingActor(), crate);
  // The crate moves at -3 and the character is sent off at -6, the same way and twice as fast.
  EXPECT_FLOAT_EQ(player->GetPhysicsController()->GetVelocity().x, -6.0f);
  player->HitUpdate(phystest::kDt);
  EXPECT_EQ(player->GetHittingActor(), crate);
  EXPECT_LT(player->GetPhysicsController()->GetInputVelocity().x, 0.0f);
  player->HitUpdate(phystest::kDt);
  EXPECT_EQ(player->GetHittingActor(), nullptr);
}

TEST_F(CharactersTest, AJumpStartsOnlyOnThePressAndHoveringKeepsAboveTheHigherGround) {
  PController* pad = GetControllerMaster()->GetActiveController();
  ASSERT_NE(pad, nullptr);
  // The active controller is shared, so input left by earlier use is cleared first.
  pad->Reset();
  auto* walker = Figure<PWalkingPlayerCharacter>("player", {0.0f, 0.0f, 0.0f});
  pad->SetButton(PWalkingPlayerCharacter::kJumpButton, 1);
  walker->ControlUpdate(phystest::kDt);
  // The jump is an input velocity divided by the frame time, so one frame at this speed covers 50
  // units whatever the frame's length.
  EXPECT_FLOAT_EQ(walker->GetPhysicsController()->GetInputVelocity().y, 50.0f / phystest::kDt);
  // The update turns the new press into a held button, so setting it to 1 again is no second press
  // and the upward input is zero.
  pad->Update(phystest::kDt);
  pad->SetButton(PWalkingPlayerCharacter::kJumpButton, 1);  // held
  walker->ControlUpdate(phystest::kDt);
  EXPECT_EQ(walker->GetPhysicsController()->GetInputVelocity().y, 0.0f);
  pad->SetButton(PWalkingPlayerCharacter::kJumpButton, 0);
  pad->Update(phystest::kDt);

  // The ground's top is at 0.5 + 0.5 = 1 and the step's at 1.5 + 1.5 = 3. The step begins at x =
  // 20.7, just right of the figure at 20, so steering right must aim for the height above 3, not
  // above 1.
  PxRigidActor* ground = AddStaticBox(PxVec3(20.0f, 0.5f, 0.0f), PxVec3(3.0f, 0.5f, 3.0f), 0);
  PxRigidActor* step = AddStaticBox(PxVec3(21.0f, 1.5f, 0.0f), PxVec3(0.3f, 1.5f, 3.0f), 0);
  auto* hover = Figure<PHoveringPlayerCharacter>("hover", {20.0f, 1.0f, 0.0f});
  pad->SetAxis(PController::kLeftX, 1.0f);
  hover->ControlUpdate(phystest::kDt);
  PPxModelController* controller = hover->GetPhysicsController();
  ASSERT_TRUE(controller->IsPathing());
  EXPECT_NEAR(controller->GetTarget().y, 3.0f + PHoveringPlayerCharacter::kHeight, 1e-3f);
  pad->SetAxis(PController::kLeftX, 0.0f);

  auto* bounds = PObject::CreateNamed("walkabilityBounds");
  bounds->CreateFrame();
  bounds->SetLocalBoxFrozen(1);
  bounds->GetLocalBoundingBox()->Set({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f});
  hover->SetWalkabilityBounds(bounds);
  PVec3 point{5.0f, 9.0f, -4.0f};
  hover->ClampToWalkability(point);
  // The bounds run from (-1, 0, -1) to (1, 2, 1). The point (5, 9, -4) lies outside on every axis,
  // and each is clamped by itself to the nearest side.
  EXPECT_EQ(point.x, 1.0f);
  EXPECT_EQ(point.y, 2.0f);
  EXPECT_EQ(point.z, -1.0f);
  // The bounds were never added to a character, so the test deletes them itself.
  delete bounds;
  ground->release();
  step->release();
}

// The ghost fades in to its target, floats up for FullFloatTime, fades out and goes; the
// dead one's skin over the drawn one; the pause holds it.
TEST_F(CharactersTest, TheGhostFadesInFloatsUpFadesOutAndHoldsWhilePaused) {
  PCharacter* character = MakeCharacter("ghostRef", {0.0f, 0.0f, 0.0f});
  auto* root = PObject::CreateNamed("ghostRoot");
  root->CreateFrame();
  character->AddChild(root);
  Switch(character, "skinSwitch", {"skinA", "skinB", "zombieSkin"});
  Switch(character, "angelWingSwitch", {"noWings", "angelWings"});
  Switch(character, "thoughtSwitch", {"none"});
  auto* ghost = PCharacterGhost::CreateNamed("ghost");
  // Both players have to be in the character before Init, so that the ghost can find them there.
  for (const char* player : {"aniPlayer", "wingAniPlayer"}) {
    character->AddChild(PAniPlayer::CreateNamed(player));
  }
  character->AddChild(ghost);
  Init(*character);
  POCharRef* ref = ghost->GetGhostCharRef();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->GetScale().x, PCharacterGhost::kScale);
  EXPECT_FALSE(ghost->GetActive());

  ghost->Spawn("zombieSkin");
  EXPECT_EQ(ghost->GetStateIndex(), PCharacterGhost::FADE_IN);
  auto* skins = dynamic_cast<PObjSwitch*>(character->GetObjectByName("skinSwitch"));
  EXPECT_EQ(skins->GetWhich(), 2);
  EXPECT_GE(ghost->GetFloatSpeed(), 0.8f);
  EXPECT_LE(ghost->GetFloatSpeed(), 1.2f);
  // A fade-away factor of 1 is wholly faded. While paused, a frame changes neither the fade nor
  // the height.
  GetSettings()->SetGamePause(1);
  ghost->FrameMove(0.1f);
  EXPECT_EQ(ref->GetFadeAwayFactor(), 1.0f);
  EXPECT_EQ(ref->GetPosition().y, 0.0f);
  GetSettings()->SetGamePause(0);
  // Fading from 1 to the target of 0.5 is over within six frames of 0.1 s.
  for (int i = 0; i < 6; ++i) {
    ghost->FrameMove(0.1f);
  }
  EXPECT_EQ(ghost->GetStateIndex(), PCharacterGhost::FLOAT_UP);
  EXPECT_FLOAT_EQ(ref->GetFadeAwayFactor(), 0.5f);
  // The limit of 60 frames ends the loop even if the ghost never goes; the checks after it then
  // fail.
  for (int i = 0; i < 60 && ghost->GetActive(); ++i) {
    ghost->FrameMove(0.1f);
  }
  EXPECT_FALSE(ghost->GetActive());
  EXPECT_EQ(ghost->GetStateIndex(), PCharacterGhost::DISABLED);
  EXPECT_EQ(ref->GetVisible(), 0);
  EXPECT_GT(ref->GetPosition().y, 4.5f);

  // The same ghost is spawned again after its end. With a target of 0 it has twice as far to fade,
  // from 1 to 0, hence eleven frames here instead of six.
  ghost->SetTargetFade(0.0f);
  ghost->Spawn("");
  for (int i = 0; i < 11; ++i) {
    ghost->FrameMove(0.1f);
  }
  EXPECT_EQ(ghost->GetStateIndex(), PCharacterGhost::FLOAT_UP);
  EXPECT_EQ(ref->GetFadeAwayFactor(), 0.0f);
}

}  // namespace characterstest
