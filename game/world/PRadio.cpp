/*
 * Links breakable senders to receivers by a frequency number. When a sender's debris switch
 * breaks, it throws a global event carrying its frequency, and each enabled receiver with the same
 * number triggers whatever visible objects lie within its radius. A receiver then goes to
 * DISABLED, breaks its own switches and stops listening until a physics reset enables it again.
 * Both kinds find their switches and blink player in PostInitOnce and give up their registrations
 * in FinalCleanup.
 */
#include "game/world/PRadio.h"

#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "game/world/WorldQueries.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxForceField.h"
#include "physics/vehicles/PPxVehicle.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"

using namespace gameworld;

namespace {

constexpr const char* kBlinkPlayer = "blinkAniPlayer";
constexpr const char* kDebrisEntry = "debris";

// The character's debris switches, each listened to for its switch changes.
void ListenToSwitches(PCharacter* character, PDNode* listener,
                      PNodeHandleArray<PDebrisSwitch>& switches) {
  if (character == nullptr) {
    return;
  }
  PBaseArray<PDebrisSwitch> found;
  CollectDebrisSwitches(character->GetRootObject(), found);
  for (PDebrisSwitch* debris : found) {
    // A switch already in the list is not registered again, so a second call with the same list
    // adds no duplicate listener.
    if (!switches.Contains(debris)) {
      switches.Add(debris);
      debris->RegisterEventIdListener(eObjectEvent::eObjSwitchChanged, listener);
    }
  }
}

// Entries whose handle reads null are skipped. Clearing the list afterwards makes a repeated
// cleanup do nothing.
void StopListeningToSwitches(PDNode* listener, PNodeHandleArray<PDebrisSwitch>& switches) {
  for (int i = 0; i < switches.GetCount(); ++i) {
    if (PDebrisSwitch* debris = switches.Get(i)) {
      debris->DeregisterEventIdListener(eObjectEvent::eObjSwitchChanged, listener);
    }
  }
  switches.Clear();
}

PAniPlayer* BlinkPlayerOf(PCharacter* character) {
  return character != nullptr
             ? dynamic_cast<PAniPlayer*>(character->GetDependencyNodeByName(kBlinkPlayer))
             : nullptr;
}

// Does nothing without a player or for a frequency that has no clip.
void StartBlinking(PDNode* player, int frequency) {
  auto* blink = dynamic_cast<PAniPlayer*>(player);
  const char* clip = PRadioSender::BlinkClip(frequency);
  if (blink != nullptr && clip != nullptr) {
    blink->PlayLoopNoRewind(clip);
  }
}

// Whether the switch change says the switch broke.
bool IsDebrisChange(int eventId, PEventParameter* parameter) {
  if (eventId != eObjectEvent::eObjSwitchChanged || parameter == nullptr) {
    return false;
  }
  PStringEventParameter* text = parameter->AsStringParameter();
  // The event reports any switch change; the text names the entry switched to, and only an exact
  // "debris" counts as breaking.
  return text != nullptr && std::strcmp(text->GetText(), kDebrisEntry) == 0;
}

}  // namespace

// --- sender ---

PNODE_DESCRIPTION(PRadioSender) {
  using T = PRadioSender;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_frequency, &T::m_frequency>("Frequency").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RadioSender",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PRadioSender);

PNode* PRadioSender::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

// Maps 0 to blue, 1 to yellow and 2 to red, and anything else to null. Other frequencies merely do
// not blink: sender and receiver compare plain numbers, so a pair set to 7 still works.
const char* PRadioSender::BlinkClip(int frequency) {
  constexpr const char* kClips[] = {"blue", "yellow", "red"};
  return frequency >= 0 && frequency < 3 ? kClips[frequency] : nullptr;
}

// If the group is not a character, the sender gets neither switches nor a blink player, and the
// helpers accept that null.
void PRadioSender::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  auto* character = dynamic_cast<PCharacter*>(group);
  ListenToSwitches(character, this, m_switches);
  m_blinkPlayer = BlinkPlayerOf(character);
  StartBlinking(m_blinkPlayer.Get(), m_frequency);
}

void PRadioSender::FinalCleanup() {
  StopListeningToSwitches(this, m_switches);
  PStateMachine::FinalCleanup();
}

// Consumes every switch change but transmits on breaking alone. With several switches it sends
// once for each one that breaks; a receiver set off by the first is DISABLED by then and ignores
// the rest.
int PRadioSender::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId != eObjectEvent::eObjSwitchChanged) {
    return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
  }
  if (IsDebrisChange(eventId, parameter)) {
    // The parameter lives on the stack, so a listener may read the value but must not keep the
    // pointer.
    PIntEventParameter frequency(m_frequency);
    ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eRadioFreqTriggered, this,
                 &frequency);
  }
  return 1;
}

// --- receiver ---

PNODE_DESCRIPTION(PRadioReceiver) {
  using T = PRadioReceiver;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_frequency, &T::m_frequency>("Frequency").Listed(0),
      Attr::Float<&T::m_triggerRadius, &T::m_triggerRadius>("TriggerRadius").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RadioReceiver",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PRadioReceiver);

PRadioReceiver::PRadioReceiver() {
  AddState("PRadioReceiver::ENABLED");
  AddState("PRadioReceiver::DISABLED");
}

// Covers a receiver destroyed without FinalCleanup, which would otherwise stay registered as a
// global listener.
PRadioReceiver::~PRadioReceiver() { Listen(false); }

// Both attributes go with a copy: a cloned receiver keeps the reach it was given.
PNode* PRadioReceiver::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

// The flag pairs each registration with one deregistration, so callers may ask for the same state
// repeatedly, as the destructor does after FinalCleanup.
void PRadioReceiver::Listen(bool on) {
  if (on && !m_listening) {
    RegisterGlobalEventListener(eOstrelMissionEvent::eRadioFreqTriggered, this);
  } else if (!on && m_listening) {
    DeregisterGlobalEventListener(eOstrelMissionEvent::eRadioFreqTriggered, this);
  }
  m_listening = on;
}

void PRadioReceiver::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  auto* character = dynamic_cast<PCharacter*>(group);
  ListenToSwitches(character, this, m_switches);
  m_blinkPlayer = BlinkPlayerOf(character);
  m_charRef = OwnCharRef(this, group);
  // The null check on m_physics keeps a second initialisation from registering for the reset
  // twice.
  if (PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
      physics != nullptr && m_physics.Get() == nullptr) {
    physics->RegisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
    m_physics = physics;
  }
  // Comes last because entering ENABLED starts the blinking and needs m_blinkPlayer to be set.
  SetStateIndex(ENABLED);
}

void PRadioReceiver::FinalCleanup() {
  Listen(false);
  StopListeningToSwitches(this, m_switches);
  // Uses the remembered physics, since the current level may have changed or gone since the
  // registration.
  if (PDNode* physics = m_physics.Get()) {
    physics->DeregisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
  }
  m_physics = nullptr;
  PStateMachine::FinalCleanup();
}

// ENABLED listens and blinks; DISABLED breaks the switches, stops the blinking and goes deaf to
// the radio event. The physics reset listener stays in both states, as it is the way back.
void PRadioReceiver::OnStateChanged() {
  PStateMachine::OnStateChanged();
  switch (GetStateIndex()) {
    case ENABLED:
      Listen(true);
      StartBlinking(m_blinkPlayer.Get(), m_frequency);
      break;
    case DISABLED:
      for (int i = 0; i < m_switches.GetCount(); ++i) {
        if (PDebrisSwitch* debris = m_switches.Get(i)) {
          // Breaking a switch can report back to this receiver. The state is already DISABLED
          // here, so OnEvent does not enter it a second time.
          debris->SwitchToDebris();
        }
      }
      if (auto* blink = dynamic_cast<PAniPlayer*>(m_blinkPlayer.Get())) {
        blink->SetPlay(false);
      }
      Listen(false);
      break;
    default:
      break;
  }
}

int PRadioReceiver::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // A receiver that is broken directly is disabled without Trigger, so nothing around it is set
  // off. Switch changes other than breaking go on to the base class.
  if (eventId == eObjectEvent::eObjSwitchChanged && IsDebrisChange(eventId, parameter)) {
    if (GetStateIndex() != DISABLED) {
      SetStateIndex(DISABLED);
    }
    return 1;
  }
  if (eventId == eOstrelMissionEvent::eRadioFreqTriggered) {
    PIntEventParameter* frequency = parameter != nullptr ? parameter->AsIntParameter() : nullptr;
    if (frequency != nullptr && frequency->GetValue() == m_frequency &&
        GetStateIndex() == ENABLED) {
      Trigger();
    }
    return 1;
  }
  if (eventId == ePhysicsEvent::ePhysicsReset) {
    SetStateIndex(ENABLED);
    return 0;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

// Gathers the visible char refs whose shapes touch a sphere of m_triggerRadius around the
// receiver's own char ref and activates them. Without a scene or a char ref nothing is found, but
// the receiver is still used up.
void PRadioReceiver::Trigger() {
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  auto* node = dynamic_cast<PObject*>(m_charRef.Get());
  PBaseArray<POCharRef> met;
  if (scene != nullptr && node != nullptr) {
    const PVec3 at = node->GetWorldPositionValue();
    PxShape* hits[kMaxShapes] = {};
    physics->LockScene();
    PxI32 count = scene->overlapMultiple(PxSphereGeometry(m_triggerRadius),
                                         PxTransform(PxVec3(at.x, at.y, at.z)), hits, kMaxShapes);
    physics->UnlockScene();
    // PhysX returns -1 when more shapes overlap than the buffer holds. The buffer is full in that
    // case, so its kMaxShapes entries are used and the surplus is ignored.
    if (count < 0 || count > kMaxShapes) {
      count = kMaxShapes;
    }
    for (PxI32 h = 0; h < count; ++h) {
      POCharRef* charRef = CharRefOfShape(hits[h]);
      // An object built from several shapes turns up once per shape; the lookup in met makes sure
      // it is activated a single time.
      if (charRef != nullptr && charRef->GetVisible() != 0 && met.IndexOf(charRef) < 0) {
        met.Add(charRef);
      }
    }
  }
  // Activation waits until the scene is unlocked and all hits are read, since it can change the
  // very objects that were queried.
  for (POCharRef* charRef : met) {
    Activate(charRef);
  }
  SetStateIndex(DISABLED);
}

// Picks one reaction per object, in a fixed order: diggers and cranes by name, then vehicles, then
// explosives. Objects that match none are left alone.
void PRadioReceiver::Activate(POCharRef* charRef) {
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  if (character == nullptr) {
    return;
  }
  const char* name = character->GetName();
  if (name != nullptr && (std::strcmp(name, "digger") == 0 || std::strcmp(name, "crane") == 0)) {
    if (auto* player = dynamic_cast<PAniPlayer*>(character->GetAniPlayer())) {
      player->SetPlay(true);
    }
    // Returns even if no animation player was found, so a digger or crane is never handled as a
    // vehicle or an explosive.
    return;
  }
  PPxVehicle* vehicle = FirstBehaviourOf<PPxVehicle>(charRef);
  PPxExplosion* blast = FirstBehaviourOf<PPxExplosion>(charRef);
  // Taking away the driver and releasing the brake leaves the vehicle free to roll. One that is
  // not in kNormal falls through to the explosive test.
  if (vehicle != nullptr && vehicle->GetStateIndex() == PPxVehicle::kNormal) {
    vehicle->SetDriver(nullptr);
    vehicle->SetBrakePedal(0.0f);
  } else if (blast != nullptr && blast->GetStateIndex() == PPxForceField::kInactive) {
    SetOffExplosive(character, *blast, true);
  }
}
