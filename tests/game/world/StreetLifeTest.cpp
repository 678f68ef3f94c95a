// The street's traffic lights (junction, sets, lights over driver triggers), the parking garage,
// the empty-street notifier and the char-ref mover, over a level with its physics scene; the
// physics' trigger events are thrown as the callback handler throws them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameLevelFixture.h"
#include "anim/play/PAniPlayer.h"
#include "engine/IGameState.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "game/world/IGameplayHUDs.h"
#include "game/world/PStreetWatchers.h"
#include "game/world/PTrafficLights.h"
#include "gamemodule/PPxModelController.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "physics/vehicles/PDriverTrigger.h"
#include "physics/vehicles/PPxVehicle.h"
#include "scene/curves/PCurve.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"

namespace streettest {

// The ids of the mission events it hears, with their int parameters (-1 without).
class Heard : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    PIntEventParameter* value = parameter != nullptr ? parameter->AsIntParameter() : nullptr;
    events.push_back({eventId, value != nullptr ? value->GetValue() : -1});
    return 1;
  }
  int Count(int id) const {
    int n = 0;
    for (const auto& e : events) {
      n += e.first == id ? 1 : 0;
    }
    return n;
  }
  std::vector<std::pair<int, int>> events;
};

class CounterHUDs : public PNullGameplayHUDs {
 public:
  void SetMissionTargetCounter(const char* text) override { counter = text; }
  std::string counter;
};

class EditorState : public PNullGameState {
 public:
  bool PlayingCementLevel() override { return true; }
};

class StreetLifeTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    Level("streetTest");
    GetCurrentLevel()->SetNodeState(PNode::kInitialized);
    PInstalled<IGameplayHUDs>::Install(&huds);
  }
  void TearDown() override {
    PInstalled<IGameplayHUDs>::Install(nullptr);
    InstallGameState(nullptr);
    GameLevelFixture::TearDown();
    ResetGlobalEventListeners();
  }

  // A box actor of the character at the local position, a trigger when told.
  PPxActor* Box(PCharacter* character, const char* name, bool trigger, PVec3 at = {}) {
    auto* actor = PPxActor::CreateNamed(name);
    auto* shape = PPxShape::CreateNamed((std::string(name) + "Shape").c_str());
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    actor->SetShape(shape);
    actor->SetStatic(trigger ? 1 : 0);
    actor->m_triggerShape = trigger ? 1 : 0;
    actor->CreateFrame();
    const PVec3 base = character->GetCharRef()->GetPosition();
    actor->SetPosition(PVec3{base.x + at.x, base.y + at.y, base.z + at.z});
    character->AddChild(actor);
    actor->CaptureInitialTransform();
    return actor;
  }

  // A car: its body and its vehicle.
  PPxActor* Car(const char* name, PVec3 at) {
    PCharacter* car = MakeCharacter(name, at);
    PPxActor* body = Box(car, "carBody", false);
    Finish(car, {PPxVehicle::CreateNamed("carVehicle")});
    return body;
  }

  // The physics' trigger event of the pair, thrown by the trigger.
  void Trigger(int id, PPxActor* other, PPxActor* trigger) {
    PPxParams pair;
    pair.SetNodes(other, trigger);
    trigger->ThrowEventId(ePhysicsEvent::kGroupId, id, &handler, &pair);
  }

  // A light with its driver trigger and animation player (none when told).
  PTrafficLight* Light(const char* name, bool withTrigger = true, bool withPlayer = true) {
    PCharacter* pole = MakeCharacter(name, PVec3{float(charRefs.size()) * 10.0f, 0.0f, 0.0f});
    intact.push_back(Box(pole, PTrafficLight::kIntactActor, false));
    Box(pole, "trigger", true, PVec3{0.0f, 0.0f, 3.0f});
    auto* light = PTrafficLight::CreateNamed(name);
    std::vector<PBehaviour*> behaviours{light};
    if (withTrigger) {
      behaviours.push_back(PDriverTrigger::CreateNamed("lightTrigger"));
    }
    if (withPlayer) {
      behaviours.push_back(PAniPlayer::CreateNamed("aniPlayer"));
    }
    Finish(pole, behaviours);
    return light;
  }

  // The clip of the light's player has played out.
  static void EndClip(PTrafficLight* light) {
    light->GetAniPlayer()->SetPlay(false);
    light->FrameMove(0.01f);
  }

  PTrafficLightSet* Set(const char* name, const std::vector<PTrafficLight*>& lights,
                        PCharacter* in) {
    auto* set = PTrafficLightSet::CreateNamed(name);
    for (PTrafficLight* light : lights) {
      set->AddTarget(light);
    }
    in->AddChild(set);
    return set;
  }

  CounterHUDs huds;
  PDNode handler;
  std::vector<PPxActor*> intact;
};

// A, B, C with the defaults: 5 s all red, then B green for its 10 s, red 5 s, C, red, A; a
// junction with one set alternates; one without sets takes no state.
TEST_F(StreetLifeTest, AJunctionGivesItsSetsGreenInTurnWithAnAllRedPause) {
  PCharacter* junctionChar = MakeCharacter("junction");
  auto* junction = PTrafficLightJunction::CreateNamed("junction");
  std::vector<PTrafficLightSet*> sets;
  for (const char* name : {"setA", "setB", "setC"}) {
    sets.push_back(Set(name, {}, junctionChar));
    junction->AddTarget(sets.back());
  }
  junctionChar->AddChild(junction);
  auto* lonely = PTrafficLightJunction::CreateNamed("lonely");
  junctionChar->AddChild(lonely);
  Init(*junctionChar);
  EXPECT_FLOAT_EQ(junction->GetDeadTime(), 5.0f);
  EXPECT_FLOAT_EQ(sets[0]->GetGreenTime(), 10.0f);
  EXPECT_EQ(lonely->GetStateIndex(), -1);
  ASSERT_EQ(junction->GetStateIndex(), PTrafficLightJunction::DEAD);
  // Steps of 1/8 s add up exactly.
  const auto run = [&](float seconds) {
    for (int i = 0; i < int(seconds * 8.0f + 0.5f); ++i) {
      junction->FrameMove(0.125f);
    }
  };
  const auto greens = [&] {
    std::string which;
    for (std::size_t i = 0; i < sets.size(); ++i) {
      which += sets[i]->GetStateIndex() == PTrafficLightSet::GREEN ? char('A' + i) : '-';
    }
    return which;
  };
  EXPECT_EQ(greens(), "---");
  run(4.875f);
  EXPECT_EQ(greens(), "---");
  run(0.125f);
  EXPECT_EQ(greens(), "-B-") << "the second set first";
  run(9.875f);
  EXPECT_EQ(greens(), "-B-");
  run(0.125f);
  EXPECT_EQ(greens(), "---");
  run(5.0f);
  EXPECT_EQ(greens(), "--C");
  run(15.0f);
  EXPECT_EQ(greens(), "A--");
  // A reset turns all red; the rotation goes on after the current set.
  junction->ResetPhysics();
  EXPECT_EQ(greens(), "---");
  run(5.0f);
  EXPECT_EQ(greens(), "-B-");

  PCharacter* crossroad = MakeCharacter("crossroad");
  auto* single = PTrafficLightJunction::CreateNamed("single");
  PTrafficLightSet* only = Set("only", {}, crossroad);
  only->SetGreenTime(2.0f);
  single->AddTarget(only);
  single->SetDeadTime(1.0f);
  crossroad->AddChild(single);
  Init(*crossroad);
  std::string seen;
  for (int i = 0; i < 48; ++i) {
    single->FrameMove(0.125f);
    const char now = only->GetStateIndex() == PTrafficLightSet::GREEN ? 'G' : 'r';
    if (seen.empty() || seen.back() != now) {
      seen += now;
    }
  }
  EXPECT_EQ(seen, "rGrGr");
}

// A set's lights follow it through their transitions; a light still turning red is sent back
// at once, one already turning green is left alone; a knocked-down light stops nothing and
// hears no command until a reset.
TEST_F(StreetLifeTest, ASetsLightsFollowItUnlessDestroyed) {
  PTrafficLight* first = Light("first");
  PTrafficLight* second = Light("second");
  PCharacter* holder = MakeCharacter("holder");
  PTrafficLightSet* set = Set("set", {first, second}, holder);
  Init(*holder);
  ASSERT_EQ(set->GetLightCount(), 2);
  for (PTrafficLight* light : {first, second}) {
    ASSERT_TRUE(light->IsWorking());
    EXPECT_EQ(light->GetStateIndex(), PTrafficLight::RED);
    EXPECT_TRUE(light->GetDriverTrigger()->GetActive()) << "red stops traffic";
    EXPECT_STREQ(light->GetAniPlayer()->GetClipName(), "");
  }
  set->SetStateIndex(PTrafficLightSet::GREEN);
  EXPECT_EQ(first->GetStateIndex(), PTrafficLight::REDTOGREEN);
  EXPECT_TRUE(first->GetDriverTrigger()->GetActive()) << "still red while it changes";
  EndClip(first);
  EXPECT_EQ(first->GetStateIndex(), PTrafficLight::GREEN);
  EXPECT_FALSE(first->GetDriverTrigger()->GetActive());
  set->SetStateIndex(PTrafficLightSet::RED);
  EXPECT_EQ(first->GetStateIndex(), PTrafficLight::GREENTORED);
  EXPECT_EQ(second->GetStateIndex(), PTrafficLight::GREENTORED);
  second->FrameMove(0.5f);
  set->SetStateIndex(PTrafficLightSet::GREEN);
  EXPECT_EQ(first->GetStateIndex(), PTrafficLight::REDTOGREEN) << "sent back mid-change";
  EXPECT_EQ(second->GetStateIndex(), PTrafficLight::REDTOGREEN);
  EXPECT_FLOAT_EQ(second->GetStateTime(), 0.0f);
  second->FrameMove(0.25f);
  set->SetStateIndex(PTrafficLightSet::RED);
  set->SetStateIndex(PTrafficLightSet::GREEN);
  EXPECT_EQ(second->GetStateIndex(), PTrafficLight::REDTOGREEN);

  // Knocked down mid-change: destroyed for good, whatever the set says.
  intact[1]->ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eStartTouchForceThreshold,
                          &handler, nullptr);
  EXPECT_EQ(second->GetStateIndex(), PTrafficLight::REDTOGREEN) << "another sender";
  intact[1]->ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::eStartTouchForceThreshold,
                          intact[1], nullptr);
  EXPECT_EQ(second->GetStateIndex(), PTrafficLight::DESTROYED);
  EXPECT_FALSE(second->GetDriverTrigger()->GetActive());
  set->SetStateIndex(PTrafficLightSet::RED);
  EXPECT_EQ(second->GetStateIndex(), PTrafficLight::DESTROYED);
  EXPECT_EQ(first->GetStateIndex(), PTrafficLight::GREENTORED);
  EndClip(first);
  EXPECT_EQ(first->GetStateIndex(), PTrafficLight::RED);
  // A reset brings it back red with the rest.
  second->ResetPhysics();
  EXPECT_EQ(second->GetStateIndex(), PTrafficLight::RED);
  EXPECT_TRUE(second->GetDriverTrigger()->GetActive());
}

// A light without its driver trigger or animation player stays red; the set passes it by. In
// a level of the level editor lights stay inactive and sets take no lights.
TEST_F(StreetLifeTest, ALightMissingItsPartsStaysRedAndEditorLevelsHaveNoLights) {
  PTrafficLight* bare = Light("bare", false, true);
  PTrafficLight* mute = Light("mute", true, false);
  PCharacter* holder = MakeCharacter("holder");
  PTrafficLightSet* set = Set("set", {bare, mute}, holder);
  Init(*holder);
  for (PTrafficLight* light : {bare, mute}) {
    EXPECT_FALSE(light->IsWorking());
    set->SetStateIndex(PTrafficLightSet::GREEN);
    light->FrameMove(1.0f);
    EXPECT_EQ(light->GetStateIndex(), PTrafficLight::RED) << light->GetName();
    set->SetStateIndex(PTrafficLightSet::RED);
  }
  EXPECT_TRUE(mute->GetDriverTrigger()->GetActive());

  EditorState editor;
  InstallGameState(&editor);
  PTrafficLight* custom = Light("custom");
  PCharacter* other = MakeCharacter("other");
  PTrafficLightSet* customSet = Set("customSet", {custom}, other);
  Init(*other);
  EXPECT_FALSE(custom->GetActive());
  EXPECT_EQ(custom->GetStateIndex(), -1);
  EXPECT_EQ(customSet->GetLightCount(), 0);
  EXPECT_EQ(customSet->GetStateIndex(), -1);
}

// A car under both triggers of a garage counts 1, then 2; it is not counted again in the same
// trigger until a reset; what is no car counts nothing.
TEST_F(StreetLifeTest, AGarageCountsEachCarOncePerTrigger) {
  PCharacter* garageChar = MakeCharacter("garage");
  PPxActor* left = Box(garageChar, "triggerLeft", true);
  PPxActor* right = Box(garageChar, "triggerRight", true);
  auto* garage = PParkingGarage::CreateNamed("garage");
  Finish(garageChar, {garage});
  ASSERT_EQ(garage->GetTriggerCount(), 2);
  Heard heard;
  garage->RegisterEventIdListener(eOstrelMissionEvent::eCarInParkingGarage, &heard);
  PPxActor* car = Car("car", {0.0f, 0.0f, 0.0f});
  PCharacter* crate = MakeCharacter("crate");
  PPxActor* crateBody = Box(crate, "crateBody", false);
  Init(*crate);
  Trigger(ePhysicsEvent::ePhysicsTriggerEntered, crateBody, left);
  Trigger(ePhysicsEvent::ePhysicsTriggerEntered, car, left);
  Trigger(ePhysicsEvent::ePhysicsTriggerEntered, car, right);
  Trigger(ePhysicsEvent::ePhysicsTriggerEntered, car, left);
  ASSERT_EQ(heard.events.size(), 2u);
  EXPECT_EQ(heard.events[0].second, 1);
  EXPECT_EQ(heard.events[1].second, 2);
  EXPECT_EQ(huds.counter, "2 in garage");
  garage->ResetPhysics();
  EXPECT_EQ(garage->GetTotal(), 0);
  EXPECT_EQ(huds.counter, "2 in garage") << "the text stays";
  Trigger(ePhysicsEvent::ePhysicsTriggerEntered, car, right);
  EXPECT_EQ(heard.events.back().second, 1);
}

// The notifier goes EMPTY 5 s after the last car left; a car within the wait restarts it; a
// car hidden inside no longer keeps the street busy.
TEST_F(StreetLifeTest, TheNotifierReportsAStreetThatStayedEmpty) {
  PCharacter* lot = MakeCharacter("lot");
  PPxActor* trigger = Box(lot, "triggerGeo", true);
  auto* notifier = PEmptyStreetNotifier::CreateNamed("emptyStreetNotifier");
  Heard heard;
  notifier->RegisterEventGroupListener(eOstrelMissionEvent::kGroupId, &heard);
  Finish(lot, {notifier});
  ASSERT_EQ(notifier->GetStateIndex(), PEmptyStreetNotifier::STREET_NOT_EMPTY);
  EXPECT_EQ(heard.Count(eOstrelMissionEvent::eStreetNotEmpty), 1);
  PPxActor* car = Car("car", {0.0f, 0.0f, 0.0f});
  const auto run = [&](float seconds) {
    for (int i = 0; i < int(seconds * 8.0f + 0.5f); ++i) {
      notifier->FrameMove(0.125f);
    }
  };
  Trigger(ePhysicsEvent::ePhysicsTriggerEntered, car, trigger);
  Trigger(ePhysicsEvent::ePhysicsTriggerStay, car, trigger);
  EXPECT_EQ(heard.Count(eOstrelMissionEvent::eStreetNotEmpty), 2) << "once per new car";
  run(10.0f);
  EXPECT_EQ(notifier->GetStateIndex(), PEmptyStreetNotifier::STREET_NOT_EMPTY);
  Trigger(ePhysicsEvent::ePhysicsTriggerLeft, car, trigger);
  EXPECT_EQ(heard.Count(eOstrelMissionEvent::eStreetEmptyWaiting), 1);
  run(4.0f);
  Trigger(ePhysicsEvent::ePhysicsTriggerEntered, car, trigger);
  run(0.125f);
  Trigger(ePhysicsEvent::ePhysicsTriggerLeft, car, trigger);
  run(4.875f);
  EXPECT_EQ(notifier->GetStateIndex(), PEmptyStreetNotifier::STREET_NOT_EMPTY) << "restarted";
  run(0.125f);
  EXPECT_EQ(notifier->GetStateIndex(), PEmptyStreetNotifier::STREET_EMPTY);
  EXPECT_EQ(heard.Count(eOstrelMissionEvent::eStreetEmpty), 1);
  // A car staying in the trigger makes it busy again; hidden, it no longer counts.
  Trigger(ePhysicsEvent::ePhysicsTriggerStay, car, trigger);
  EXPECT_EQ(notifier->GetStateIndex(), PEmptyStreetNotifier::STREET_NOT_EMPTY);
  car->GetCharacter()->GetCharRef()->SetVisible(0);
  run(5.0f);
  EXPECT_EQ(notifier->GetStateIndex(), PEmptyStreetNotifier::STREET_EMPTY);
  // A reset empties the lists and starts over.
  notifier->ResetPhysics();
  EXPECT_EQ(notifier->GetStateIndex(), PEmptyStreetNotifier::STREET_NOT_EMPTY);
  EXPECT_FLOAT_EQ(notifier->GetWaitTimer(), 5.0f);
}

// A walk that ends 0.9 from the curve's end throws eCharRefMoveFinished, one 1.5 away does not;
// both end INACTIVE. A mover without its curve stays INACTIVE.
TEST_F(StreetLifeTest, TheMoverReportsAWalkThatEndedAtTheCurvesEnd) {
  for (const float off : {0.9f, 1.5f}) {
    PCharacter* walker = MakeCharacter(off < 1.0f ? "near" : "far");
    auto* curveObject = PObject::CreateNamed("moverCurve");
    curveObject->CreateFrame();
    PCurve* curve = PCurve::Create("moverCurveShape");
    curve->AddPoint(PVec3{-5.0f, 0.0f, 0.0f});
    curve->AddPoint(PVec3{off, 0.0f, 0.0f});
    curveObject->SetShape(curve);
    walker->AddChild(curveObject);
    auto* controller = PPxModelController::CreateNamed("walkerController");
    auto* mover = PCharRefMover::CreateNamed("mover");
    mover->SetCurve("moverCurve");
    Heard heard;
    mover->RegisterEventIdListener(eOstrelMissionEvent::eCharRefMoveFinished, &heard);
    Finish(walker, {controller, mover});
    ASSERT_EQ(mover->GetController(), controller);
    ASSERT_EQ(mover->GetStateIndex(), PCharRefMover::INACTIVE);
    mover->StartMover();
    ASSERT_EQ(mover->GetStateIndex(), PCharRefMover::MOVING);
    EXPECT_FLOAT_EQ(mover->GetDestination().x, off);
    EXPECT_TRUE(controller->IsPathing());
    mover->StartMover();
    mover->FrameMove(0.1f);
    EXPECT_EQ(mover->GetStateIndex(), PCharRefMover::MOVING) << "still walking";
    // The walk ends where the controller stands, at the origin.
    controller->SetStateIndex(0);
    mover->FrameMove(0.1f);
    EXPECT_EQ(mover->GetStateIndex(), PCharRefMover::INACTIVE);
    EXPECT_EQ(heard.events.size(), off < 1.0f ? 1u : 0u) << off;
  }
  PCharacter* lost = MakeCharacter("lost");
  auto* mover = PCharRefMover::CreateNamed("lostMover");
  mover->SetCurve("nowhere");
  Finish(lost, {PPxModelController::CreateNamed("lostController"), mover});
  mover->StartMover();
  EXPECT_EQ(mover->GetStateIndex(), PCharRefMover::INACTIVE);
}

}  // namespace streettest
