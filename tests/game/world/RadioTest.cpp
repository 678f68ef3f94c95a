// Radio senders and receivers over a level with its physics scene: a broken sender broadcasts
// its frequency, the enabled receivers on it set off what their sphere meets (each char ref
// once) and go dead; a reset enables them again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameLevelFixture.h"
#include "engine/PEventTypes.h"
#include "game/world/PRadio.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxShape.h"
#include "physics/vehicles/PPxVehicle.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"

namespace radiotest {

class StillDriver : public IPxVehicleDriver {
 public:
  void UpdateVehicle(float) override {}
  PDNode* GetDriverNode() override { return nullptr; }
};

class RadioTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    physics = &Level("radioTest");
    GetCurrentLevel()->SetNodeState(PNode::kInitialized);
  }

  // A character at the position with a root object; its behaviours and entity come later.
  PCharacter* Thing(const char* name, PVec3 at) {
    PCharacter* character = MakeCharacter(name, at);
    auto* root = PObject::CreateNamed("root");
    root->CreateFrame();
    character->AddChild(root);
    return character;
  }

  // A dynamic 0.6 m box of the character, of that health, at the local position from its char
  // ref (the fixture's char refs do not carry their characters' actors along).
  PPxActor* Body(PCharacter* character, const char* name, float threshold,
                 PVec3 at = {0.0f, 0.5f, 0.0f}) {
    auto* actor = PPxActor::CreateNamed(name);
    auto* shape = PPxShape::CreateNamed((std::string(name) + "Shape").c_str());
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f});
    actor->SetShape(shape);
    actor->SetStatic(0);
    actor->m_touchForceThreshold = threshold;
    actor->CreateFrame();
    const PVec3 base = character->GetCharRef()->GetPosition();
    actor->SetPosition(PVec3{base.x + at.x, base.y + at.y, base.z + at.z});
    character->AddChild(actor);
    actor->CaptureInitialTransform();
    return actor;
  }

  // The character's debris switch below its root: "intact" shown, "debris" to break into.
  PDebrisSwitch* Switch(PCharacter* character) {
    auto* debris = PDebrisSwitch::CreateNamed("radioSwitch");
    debris->CreateFrame();
    for (const char* child : {"intact", "debris"}) {
      auto* object = PObject::CreateNamed(child);
      object->CreateFrame();
      debris->AddChild(object);
    }
    character->GetChildren()[0]->AddChild(debris);
    return debris;
  }

  void TearDown() override {
    GameLevelFixture::TearDown();
    ResetGlobalEventListeners();
  }

  PRadioSender* Sender(int frequency, PVec3 at) {
    PCharacter* radio = Thing("sender", at);
    senderSwitches.push_back(Switch(radio));
    auto* sender = PRadioSender::CreateNamed("radioSender");
    sender->SetFrequency(frequency);
    Finish(radio, {sender});
    return sender;
  }

  PRadioReceiver* Receiver(int frequency, PVec3 at) {
    PCharacter* radio = Thing("receiver", at);
    receiverSwitches.push_back(Switch(radio));
    auto* receiver = PRadioReceiver::CreateNamed("radioReceiver");
    receiver->SetFrequency(frequency);
    receiver->SetTriggerRadius(3.0f);
    Finish(radio, {receiver});
    return receiver;
  }

  // A barrel beside the position: its bodies of that health and its armed blast.
  PPxExplosion* Barrel(const char* name, PVec3 at, std::vector<float> healths) {
    PCharacter* barrel = Thing(name, at);
    float x = 0.0f;
    for (float health : healths) {
      Body(barrel, "barrelBody", health, PVec3{x, 0.5f, 0.0f});
      x += 0.7f;
    }
    auto* blast = PPxExplosion::CreateNamed("barrelExplosion");
    Finish(barrel, {blast});
    blast->SetStateIndex(PPxForceField::kInactive);
    return blast;
  }

  void ResetAndSettle() {
    physics->RequestReset();
    for (int i = 0; i < 200 && physics->IsRelaxing(); ++i) {
      Step();
    }
    physics->FinishStep();
  }

  PLevelPhysics* physics = nullptr;
  std::vector<PDebrisSwitch*> senderSwitches;
  std::vector<PDebrisSwitch*> receiverSwitches;
};

// A broadcast reaches only the enabled receivers of its frequency (the default -1 hears none);
// two on it both trigger, once: a second broadcast finds them dead.
TEST_F(RadioTest, ABrokenSenderTriggersEveryReceiverOfItsFrequencyOnce) {
  PRadioSender* sender = Sender(0, {40.0f, 0.0f, 0.0f});
  PRadioReceiver* unset = Receiver(-1, {0.0f, 0.0f, 20.0f});
  PRadioReceiver* other = Receiver(1, {20.0f, 0.0f, 20.0f});
  PRadioReceiver* first = Receiver(0, {0.0f, 0.0f, 0.0f});
  PRadioReceiver* second = Receiver(0, {20.0f, 0.0f, 0.0f});
  PPxExplosion* nearFirst = Barrel("nearFirst", {1.0f, 0.0f, 0.0f}, {0.0f});
  PPxExplosion* nearUnset = Barrel("nearUnset", {1.0f, 0.0f, 20.0f}, {0.0f});
  ResetAndSettle();
  for (PPxExplosion* blast : {nearFirst, nearUnset}) {
    blast->SetTrigger(0);
  }
  {
    auto* copy = static_cast<PRadioReceiver*>(first->Clone(nullptr));
    EXPECT_EQ(copy->GetFrequency(), 0);
    EXPECT_FLOAT_EQ(copy->GetTriggerRadius(), 3.0f) << "a copy keeps its reach";
    delete copy;
  }
  for (PRadioReceiver* receiver : {unset, other, first, second}) {
    EXPECT_EQ(receiver->GetStateIndex(), PRadioReceiver::ENABLED);
  }
  senderSwitches[0]->SetWhich(0);  // a change to the intact entry sends nothing
  EXPECT_EQ(first->GetStateIndex(), PRadioReceiver::ENABLED);
  senderSwitches[0]->SwitchToDebris();
  EXPECT_EQ(unset->GetStateIndex(), PRadioReceiver::ENABLED);
  EXPECT_EQ(other->GetStateIndex(), PRadioReceiver::ENABLED);
  EXPECT_EQ(first->GetStateIndex(), PRadioReceiver::DISABLED);
  EXPECT_EQ(second->GetStateIndex(), PRadioReceiver::DISABLED);
  EXPECT_TRUE(nearFirst->m_trigger != 0);
  EXPECT_FALSE(nearUnset->m_trigger != 0);
  EXPECT_EQ(receiverSwitches[2]->GetWhich(), receiverSwitches[2]->GetDebrisIndex())
      << "a dead receiver breaks";
  nearFirst->SetTrigger(0);
  senderSwitches[0]->SetWhich(0);
  senderSwitches[0]->SwitchToDebris();
  EXPECT_FALSE(nearFirst->m_trigger != 0) << "triggered once";
  (void)sender;
  // A reset tunes them in again.
  ResetAndSettle();
  EXPECT_EQ(first->GetStateIndex(), PRadioReceiver::ENABLED);
}

// What the sphere meets: an armed barrel's healthy bodies break (both bodies of one barrel from
// one activation, so it is not set off as well), a spent one goes off, a NORMAL car is let go, a
// damaged car and a plain thing keep what they have; what lies outside the radius is not met.
TEST_F(RadioTest, TheReceiverSetsOffWhatItsSphereMeets) {
  PRadioReceiver* receiver = Receiver(2, {0.0f, 0.0f, 0.0f});
  PPxExplosion* armed = Barrel("armed", {1.0f, 0.0f, 1.0f}, {100.0f, 100.0f});
  PPxExplosion* spent = Barrel("spent", {-1.5f, 0.0f, 0.0f}, {0.0f});
  PPxExplosion* far = Barrel("far", {6.0f, 0.0f, 0.0f}, {0.0f});
  StillDriver driver;
  std::vector<PPxVehicle*> cars;
  for (int state : {PPxVehicle::kNormal, PPxVehicle::kDamaged}) {
    PCharacter* car = Thing(state == PPxVehicle::kNormal ? "parked" : "wreck",
                            PVec3{0.0f, 0.0f, state == PPxVehicle::kNormal ? -1.5f : 1.5f});
    Body(car, "carBody", 100.0f);
    auto* vehicle = PPxVehicle::CreateNamed("carVehicle");
    Finish(car, {vehicle});
    cars.push_back(vehicle);
  }
  PCharacter* plain = Thing("plain", {1.5f, 0.0f, -1.0f});
  PPxActor* plainBody = Body(plain, "plainBody", 100.0f);
  Finish(plain, {});
  ResetAndSettle();
  for (PPxExplosion* blast : {armed, spent, far}) {
    blast->SetTrigger(0);
  }
  for (std::size_t i = 0; i < cars.size(); ++i) {
    cars[i]->SetStateIndex(i == 0 ? PPxVehicle::kNormal : PPxVehicle::kDamaged);
    cars[i]->SetDriver(&driver);
    cars[i]->SetBrakePedal(1.0f);
  }
  PIntEventParameter frequency(2);
  PDNode thrower;
  thrower.ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eRadioFreqTriggered,
                       &thrower, &frequency);
  EXPECT_EQ(receiver->GetStateIndex(), PRadioReceiver::DISABLED);
  PCharacter* armedBarrel = charRefs[1]->GetCharacter();
  int broken = 0;
  for (IPxObject* object : armedBarrel->GetActors()) {
    auto* actor = dynamic_cast<PPxActor*>(object);
    ASSERT_NE(actor, nullptr);
    EXPECT_FLOAT_EQ(actor->GetTouchForceThreshold(), 1e-6f);
    ++broken;
  }
  EXPECT_EQ(broken, 2);
  EXPECT_FALSE(armed->m_trigger != 0) << "activated once though two of its shapes were met";
  EXPECT_TRUE(spent->m_trigger != 0);
  EXPECT_FALSE(far->m_trigger != 0);
  EXPECT_EQ(cars[0]->GetDriver(), nullptr);
  EXPECT_EQ(cars[1]->GetDriver(), &driver);
  EXPECT_FLOAT_EQ(plainBody->GetTouchForceThreshold(), 100.0f);
  cars[1]->SetDriver(nullptr);
}

// Its own switch breaking kills a receiver without a broadcast; the blink colours follow the
// frequency.
TEST_F(RadioTest, AReceiverWhoseSwitchBreaksIsDead) {
  PRadioReceiver* receiver = Receiver(0, {0.0f, 0.0f, 0.0f});
  PPxExplosion* barrel = Barrel("barrel", {1.0f, 0.0f, 0.0f}, {0.0f});
  ResetAndSettle();
  barrel->SetTrigger(0);
  receiverSwitches[0]->SwitchToDebris();
  EXPECT_EQ(receiver->GetStateIndex(), PRadioReceiver::DISABLED);
  Sender(0, {30.0f, 0.0f, 0.0f});
  senderSwitches[0]->SwitchToDebris();
  EXPECT_FALSE(barrel->m_trigger != 0);
  const struct {
    int frequency;
    const char* clip;
  } clips[] = {{0, "blue"}, {1, "yellow"}, {2, "red"}, {3, nullptr}, {-1, nullptr}};
  for (const auto& c : clips) {
    const char* clip = PRadioSender::BlinkClip(c.frequency);
    EXPECT_STREQ(clip != nullptr ? clip : "", c.clip != nullptr ? c.clip : "") << c.frequency;
  }
}

}  // namespace radiotest
