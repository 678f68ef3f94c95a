/*
 * Passes commands down three levels as state changes: the junction's timer alternates between one
 * green set and an all-red pause, a set forwards its colour to its lights, and a light plays its
 * clip and switches its driver trigger. Nothing reports back up, so the junction does not wait for
 * clips and a set's green time includes the change to green. Each level fills its handles before
 * its first state change, because the state handlers use them. A physics reset starts the
 * junction, sets and lights again from red.
 */
#include "game/world/PTrafficLights.h"

#include "anim/play/PAniPlayer.h"
#include "engine/IGameState.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "game/world/WorldQueries.h"
#include "physics/level/PPxActor.h"
#include "physics/vehicles/PDriverTrigger.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"

using namespace gameworld;

namespace {

bool EditorLevel() { return GameState().PlayingCementLevel(); }

// The targets of the behaviour that are of the class, in target order.
template <class T>
void CollectTargets(PBehaviour& behaviour, PNodeHandleArray<T>& out) {
  // Emptied first, so collecting again does not list a target twice.
  out.Clear();
  for (PNode* target : behaviour.GetTargets()) {
    // The type test is what makes the static_cast valid. Skipped targets leave no gap, so an index
    // in the list can differ from the target's index.
    if (target != nullptr && target->IsOfType(T::s_typeId)) {
      out.Add(static_cast<T*>(target));
    }
  }
}

}  // namespace

// --- light ---

PNODE_DESCRIPTION(PTrafficLight) {
  static constexpr PClassDescription kDescription{.typeName = "TrafficLight", .scratchGets = true};
};
PNODE_DEFINE(PTrafficLight);

PTrafficLight::PTrafficLight() {
  // Added in the order of the State enum, whose values serve as state indices.
  AddState("PTrafficLight::RED");
  AddState("PTrafficLight::GREEN");
  AddState("PTrafficLight::REDTOGREEN");
  AddState("PTrafficLight::GREENTORED");
  AddState("PTrafficLight::DESTROYED");
}

PNode* PTrafficLight::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PDriverTrigger* PTrafficLight::GetDriverTrigger() const {
  return As<PDriverTrigger>(m_trigger.Get());
}

PAniPlayer* PTrafficLight::GetAniPlayer() const { return As<PAniPlayer>(m_player.Get()); }

void PTrafficLight::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  // Returning here leaves the trigger, player and actor handles unset and registers no listener.
  if (EditorLevel()) {
    SetActive(false);
    return;
  }
  POCharRef* charRef = OwnCharRef(this, group);
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : As<PCharacter>(group);
  PDriverTrigger* trigger =
      charRef != nullptr ? FirstBehaviourOf<PDriverTrigger>(charRef) : nullptr;
  // A trigger on the char ref wins; the entity's own behaviours are the fallback.
  if (trigger == nullptr) {
    if (auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity())) {
      trigger = FirstBehaviour<PDriverTrigger>(*entity);
    }
  }
  m_trigger = trigger;
  PAniPlayer* player = nullptr;
  if (character != nullptr) {
    player = As<PAniPlayer>(character->GetDependencyNodeByName("aniPlayer"));
    if (player == nullptr) {
      player = As<PAniPlayer>(character->GetAniPlayer());
    }
  }
  m_player = player;
  PPxActor* intact = character != nullptr
                         ? As<PPxActor>(character->GetDependencyNodeByName(kIntactActor))
                         : nullptr;
  if (intact == nullptr && character != nullptr) {
    intact = As<PPxActor>(character->GetChildByName(kIntactActor));
  }
  m_intact = intact;
  if (!IsWorking()) {
    // A light lacking both is reported as lacking the driver trigger.
    PENGINE_WARNING("traffic light '%s': no %s; it stays red", GetName(),
                    trigger == nullptr ? "driver trigger" : "animation player");
  }
  // Entering RED switches the trigger on but plays no clip, so ShowRed has to set the picture
  // separately.
  SetStateIndex(RED);
  ShowRed();
  // Registered even for a light that is not working, so such a light can still be destroyed.
  if (intact != nullptr) {
    intact->RegisterEventIdListener(ePhysicsEvent::eStartTouchForceThreshold, this);
  }
}

void PTrafficLight::FinalCleanup() {
  if (PDNode* intact = m_intact.Get()) {
    intact->DeregisterEventIdListener(ePhysicsEvent::eStartTouchForceThreshold, this);
  }
  m_intact = nullptr;
  PStateMachine::FinalCleanup();
}

void PTrafficLight::ShowRed() {
  if (PAniPlayer* player = GetAniPlayer()) {
    player->PlayOnceDefault(kGreenToRedClip);
    player->WindUp();
  }
}

void PTrafficLight::Play(const char* clip) {
  if (PAniPlayer* player = GetAniPlayer()) {
    player->PlayOnceDefault(clip);
  }
}

void PTrafficLight::OnStateChanged() {
  PStateMachine::OnStateChanged();
  const int state = GetStateIndex();
  PDriverTrigger* trigger = GetDriverTrigger();
  switch (state) {
    case RED:
      if (trigger != nullptr) {
        trigger->SetActive(true);
      }
      break;
    case GREEN:
    case DESTROYED:
      if (trigger != nullptr) {
        trigger->SetActive(false);
      }
      break;
    // The transitions leave the trigger alone. It therefore keeps stopping traffic until
    // "redToGreen" has ended, and starts again once "greenToRed" has ended.
    case REDTOGREEN:
      Play(kRedToGreenClip);
      break;
    case GREENTORED:
      Play(kGreenToRedClip);
      break;
    default:
      break;
  }
}

void PTrafficLight::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  const int state = GetStateIndex();
  if (state != REDTOGREEN && state != GREENTORED) {
    return;
  }
  PAniPlayer* player = GetAniPlayer();
  // Without a player there is no clip to wait for, so the transition ends on this frame.
  if (player == nullptr || !player->GetPlay()) {
    SetStateIndex(state == REDTOGREEN ? GREEN : RED);
  }
}

int PTrafficLight::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // The null test keeps an event without a sender from matching an unset m_intact.
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::eStartTouchForceThreshold &&
      sender != nullptr && sender == m_intact.Get()) {
    SetStateIndex(DESTROYED);
    return 1;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

void PTrafficLight::ResetPhysics() {
  PStateMachine::ResetPhysics();
  // Before initialisation or in an editor level there is no trigger or player to put back.
  if (!IsInitialized() || EditorLevel()) {
    return;
  }
  SetStateIndex(RED);
  ShowRed();
}

// --- set ---

PNODE_DESCRIPTION(PTrafficLightSet) {
  using T = PTrafficLightSet;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_greenTime, &T::m_greenTime>("GreenTime").Listed(0),
      Script::Method<&T::m_greenTime>("GetGreenTime"),
      Script::Action<&T::m_greenTime>("SetGreenTime"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "TrafficLightSet",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PTrafficLightSet);

PTrafficLightSet::PTrafficLightSet() {
  AddState("PTrafficLightSet::RED");
  AddState("PTrafficLightSet::GREEN");
}

PNode* PTrafficLightSet::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

void PTrafficLightSet::PostInitOnce(PDNode* group) {
  if (EditorLevel()) {
    return;
  }
  // Collected before the state change, so that the RED command finds the lights.
  CollectTargets(*this, m_lights);
  SetStateIndex(RED);
}

void PTrafficLightSet::OnStateChanged() {
  PStateMachine::OnStateChanged();
  const bool green = GetStateIndex() == GREEN;
  for (int i = 0; i < m_lights.GetCount(); ++i) {
    PTrafficLight* light = m_lights.Get(i);
    if (light == nullptr) {
      continue;
    }
    const int state = light->GetStateIndex();
    // Passing over destroyed lights keeps a command from bringing them back; they wait for the
    // physics reset.
    if (state == PTrafficLight::DESTROYED || !light->IsWorking()) {
      continue;
    }
    // A light in the opposite transition is turned round at once. On a GREEN command, lights in
    // RED and GREENTORED go to REDTOGREEN, while those in GREEN and REDTOGREEN carry on
    // undisturbed.
    if (green && state != PTrafficLight::GREEN && state != PTrafficLight::REDTOGREEN) {
      light->SetStateIndex(PTrafficLight::REDTOGREEN);
    } else if (!green && state != PTrafficLight::RED && state != PTrafficLight::GREENTORED) {
      light->SetStateIndex(PTrafficLight::GREENTORED);
    }
  }
}

void PTrafficLightSet::ResetPhysics() {
  PStateMachine::ResetPhysics();
  if (IsInitialized() && !EditorLevel()) {
    SetStateIndex(RED);
  }
}

// --- junction ---

PNODE_DESCRIPTION(PTrafficLightJunction) {
  using T = PTrafficLightJunction;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_deadTime, &T::m_deadTime>("DeadTime").Listed(0),
      Script::Method<&T::m_deadTime>("GetDeadTime"),
      Script::Action<&T::m_deadTime>("SetDeadTime"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "TrafficLightJunction",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PTrafficLightJunction);

PTrafficLightJunction::PTrafficLightJunction() {
  AddState("PTrafficLightJunction::GREEN");
  AddState("PTrafficLightJunction::DEAD");
}

PNode* PTrafficLightJunction::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

void PTrafficLightJunction::PostInitOnce(PDNode* group) {
  CollectTargets(*this, m_sets);
  // Without sets no state is commanded, and FrameMove returns early, which also keeps the modulo
  // there from dividing by zero.
  if (m_sets.GetCount() > 0) {
    SetStateIndex(DEAD);
  }
}

void PTrafficLightJunction::OnStateChanged() {
  PStateMachine::OnStateChanged();
  if (GetStateIndex() == GREEN) {
    if (PTrafficLightSet* set = m_sets.Get(m_current)) {
      set->SetStateIndex(PTrafficLightSet::GREEN);
    }
    return;
  }
  // DEAD commands all the sets and not just the current one, so the start and a reset also end up
  // all red.
  for (int i = 0; i < m_sets.GetCount(); ++i) {
    if (PTrafficLightSet* set = m_sets.Get(i)) {
      set->SetStateIndex(PTrafficLightSet::RED);
    }
  }
}

void PTrafficLightJunction::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  const int count = m_sets.GetCount();
  if (count == 0) {
    return;
  }
  if (GetStateIndex() == GREEN) {
    PTrafficLightSet* set = m_sets.Get(m_current);
    // A set that no longer exists ends its green at once, so the rotation does not stall on it.
    // With two sets, GreenTime 10 and DeadTime 5, set 1 is green from 5 to 15 seconds and set 0
    // from 20 to 30.
    if (set == nullptr || set->GetGreenTime() <= GetStateTime()) {
      SetStateIndex(DEAD);
    }
  } else if (GetStateIndex() == DEAD && m_deadTime <= GetStateTime()) {
    // Advanced before the state change, because OnStateChanged reads m_current. With three sets
    // the order is 1, 2, 0; with one set (0 + 1) % 1 stays 0.
    m_current = (m_current + 1) % count;
    SetStateIndex(GREEN);
  }
}

void PTrafficLightJunction::ResetPhysics() {
  PStateMachine::ResetPhysics();
  if (m_sets.GetCount() > 0) {
    SetStateIndex(DEAD);
  }
}
