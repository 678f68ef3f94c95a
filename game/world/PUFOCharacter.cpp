/*
 * Flies the UFO after the cursor or the item it controls, and keeps its health, cloaking,
 * destruction and the barrier display. FrameMove fades and moves the char ref before physics;
 * PostPhysicsUpdate then applies postponed teleports, ends the burning and fades the barrier.
 * Health is the physics actor's touch force threshold, and the event for exceeding it leads
 * through BURNING to EXPLODED, which fails the mission. In NORMAL, flight positions pass through
 * ConstrainCameraTarget, which finds the UFO through the global pointer to show the barrier at the
 * edge. Barrier behaviours sign up with the gameplay camera during initialisation.
 */
#include "game/world/PUFOCharacter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "core/PMath.h"
#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/world/GameplayView.h"
#include "game/world/IItemCampaign.h"
#include "game/world/PActionItem.h"
#include "game/world/PItemControllers.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCursor.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PShape.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

PNODE_DESCRIPTION(PUFOCharacter) {
  using T = PUFOCharacter;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_moveForceMagnitude, &T::m_moveForceMagnitude>("MoveForceMagnitude")
          .Listed(0),
      Attr::Float<&T::m_upForceMagnitude, &T::m_upForceMagnitude>("UpForceMagnitude").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "UFOCharacter",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PUFOCharacter);

PNODE_DESCRIPTION(PUFOBarrier) {
  using T = PUFOBarrier;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_barrierSwitch, &T::m_barrierSwitch>("BarrierSwitch").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "UFOBarrier",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PUFOBarrier);

namespace {

// The UFO constructed last. The destructor clears it only when it still points to the dying
// object, so destroying an older UFO leaves the newer one registered.
PUFOCharacter* g_ufo = nullptr;

// The constructor adds the states in this order, so it has to agree with the class's state
// constants.
constexpr const char* kStates[] = {"PUFOCharacter::INIT", "PUFOCharacter::NORMAL",
                                   "PUFOCharacter::CONTROLLING", "PUFOCharacter::BURNING",
                                   "PUFOCharacter::EXPLODED"};

template <class T>
T* CharacterNode(PCharacter* character, const char* name) {
  // Null for a missing character, an unknown name or a node of another class, which is why users
  // of these handles test them first.
  return character != nullptr ? dynamic_cast<T*>(character->GetDependencyNodeByName(name))
                              : nullptr;
}

void SetShapesCastShadows(PCharacter* character, int on) {
  if (character == nullptr) {
    return;
  }
  PNodeHandleArray<PShape>& shapes = character->GetShapes();
  for (int i = 0; i < shapes.GetCount(); ++i) {
    if (PShape* shape = shapes.Get(i)) {
      shape->SetCastsShadows(on);
    }
  }
}

}  // namespace

PUFOCharacter* GetUFOCharacter() { return g_ufo; }

PUFOCharacter::PUFOCharacter() {
  for (const char* name : kStates) {
    AddState(name);
  }
  g_ufo = this;
  // The level location drives it.
  SetDoFrameMove(false);
  // Starting values; UpdateFlight sets all three again before each smoothing step.
  m_flight.damping = 1e-6f;
  m_flight.rest = 1.0f;
  m_flight.stiffness = 0.03f;
}

PUFOCharacter::~PUFOCharacter() {
  if (g_ufo == this) {
    g_ufo = nullptr;
  }
}

PNode* PUFOCharacter::Clone(PNode* target) {
  // Only the behaviour's data goes with a copy, not the two force magnitudes.
  if (target == nullptr) {
    target = new PUFOCharacter;
    target->SetName(GetName());
  }
  return PStateMachine::Clone(target);
}

void PUFOCharacter::PreInitOnce(PDNode* group) {
  PStateMachine::PreInitOnce(group);
  auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity());
  PObject* node = entity != nullptr ? entity->GetCharRefNode() : nullptr;
  m_charRef = node != nullptr ? node->AsCharRef() : nullptr;
  // Taken before the UFO moves. It is the height of the actor's reset pose and the one
  // ResetPhysicsState returns to.
  m_initialHeight = m_charRef.Get() != nullptr ? m_charRef.Get()->GetWorldPositionValue().y : 0.0f;
  if (PLevelLocation* location = GetLevelLocation()) {
    location->AddStateMachine(this);
    // Remembered so that FinalCleanup leaves the same location that was joined here.
    m_location = location;
  }
}

void PUFOCharacter::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  POCharRef* charRef = m_charRef.Get();
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  m_actor = character != nullptr ? dynamic_cast<PPxActor*>(character->GetMainActor()) : nullptr;
  m_itemLocator = CharacterNode<PObject>(character, "itemConnectionLocator");
  m_scoreLocator = CharacterNode<PObject>(character, "debrisScoreFXLocator");
  m_burningFX = CharacterNode<PSpecialFXTrigger>(character, "burningFX");
  m_explodeFX = CharacterNode<PSpecialFXTrigger>(character, "explodeFX");
  m_aniPlayer = CharacterNode<PAniPlayer>(character, "aniPlayer");
  m_hooverPlayer = CharacterNode<PAniPlayer>(character, "aniPlayerHoover");
  m_cloakBox = CharacterNode<PObject>(character, "cloakTriggerBox");
  PLevel* level = GetCurrentLevel();
  PGroup* layer = level != nullptr ? level->GetLayerByName(POstrelCamera::kLayerName) : nullptr;
  PDNode* barrier = layer != nullptr ? layer->GetObjectByName(kBarrierRefName) : nullptr;
  m_barrier = dynamic_cast<POCharRef*>(barrier);
  // A missing barrier is reported but does not stop the setup; ShowBarrier then returns without
  // doing anything.
  if (m_barrier.Get() == nullptr) {
    PENGINE_ERROR("UFO '%s': no '%s' in the layer '%s'; no barrier shows", GetName(),
                  kBarrierRefName, POstrelCamera::kLayerName);
  }
  if (charRef == nullptr || m_actor.Get() == nullptr) {
    PENGINE_ERROR("UFO '%s': no char ref with a physics body; it does not fly", GetName());
  }
  if (PPxActor* actor = m_actor.Get()) {
    // The touch force event that sets the UFO burning arrives through this listener.
    actor->RegisterEventGroupListener(ePhysicsEvent::kGroupId, this);
    m_initialThreshold = actor->GetInitialTouchForceThreshold();
    // The reset pose is unrotated at x 0 and z 0, keeping just the height at which the UFO was
    // placed.
    actor->SetResetPose(PQuat{0.0f, 0.0f, 0.0f, 1.0f}, PVec3{0.0f, m_initialHeight, 0.0f});
  }
  if (POCharRef* shown = m_barrier.Get()) {
    shown->SetVisible(0);
    shown->SetInitialVisibility(0);
  }
  RegisterGlobalEventListener(eOstrelItemEvent::eItemUsed, this);
  m_listeningItems = true;
  SetActive(true);
  // INIT passes straight on to NORMAL, whose handler uses the actor and the hoover player, so the
  // handles must be found by now.
  SetStateIndex(INIT);
  SetShapesCastShadows(character, 0);
  // The box's enter and leave events keep m_cloakCount, which FrameMove reads to decide on
  // cloaking.
  if (PObject* box = m_cloakBox.Get()) {
    box->RegisterEventGroupListener(ePhysicsEvent::kGroupId, this);
  }
  // The handle doubles as a joined flag: a second initialisation does not add the UFO to a
  // post-physics list again.
  if (auto* parent = dynamic_cast<PGroup*>(GetParentGroup());
      parent != nullptr && m_postPhysicsGroup.Get() == nullptr) {
    parent->AddPostPhysicsNode(this);
    m_postPhysicsGroup = parent;
  }
}

void PUFOCharacter::FinalCleanup() {
  // Undoes the registrations of PreInitOnce and InitOnce. The flag here and the handles set to
  // null below make a repeated call skip the item listener, the post-physics list and the
  // location.
  if (m_listeningItems) {
    DeregisterGlobalEventListener(eOstrelItemEvent::eItemUsed, this);
    m_listeningItems = false;
  }
  if (PPxActor* actor = m_actor.Get()) {
    actor->DeregisterEventGroupListener(ePhysicsEvent::kGroupId, this);
  }
  if (PObject* box = m_cloakBox.Get()) {
    box->DeregisterEventGroupListener(ePhysicsEvent::kGroupId, this);
  }
  if (auto* group = dynamic_cast<PGroup*>(m_postPhysicsGroup.Get())) {
    group->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup = nullptr;
  if (auto* location = dynamic_cast<PLevelLocation*>(m_location.Get())) {
    location->RemoveStateMachine(this);
  }
  m_location = nullptr;
  PStateMachine::FinalCleanup();
}

float PUFOCharacter::GetInitialThreshold() const {
  PPxActor* actor = m_actor.Get();
  return actor != nullptr ? actor->GetInitialTouchForceThreshold() : 0.0f;
}

void PUFOCharacter::SetKinematic(bool kinematic) {
  PPxActor* actor = m_actor.Get();
  // Switched only on a real change, since UpdateFlight asks for the kinematic mode on each NORMAL
  // frame.
  if (actor != nullptr && (actor->GetKinematic() != 0) != kinematic) {
    actor->SetKinematic(kinematic ? 1 : 0);
  }
}

void PUFOCharacter::OnStateChanged() {
  PPxActor* actor = m_actor.Get();
  PItemController* controller = m_controller.Get();
  // Leaving CONTROLLING gives back the health that was set aside on entry; a negative
  // m_savedHealth means nothing was set aside. This runs before the switch, so the new state
  // already sees the real threshold.
  if (GetPreviousStateIndex() == CONTROLLING && m_savedHealth >= 0.0f && actor != nullptr) {
    actor->SetTouchForceThreshold(m_savedHealth);
  }
  switch (GetStateIndex()) {
    case INIT:
      SetStateIndex(NORMAL);
      break;
    case CONTROLLING:
      SetKinematic(true);
      // For a protecting item the health moves to m_savedHealth and the threshold becomes 0, which
      // AddHealthFraction takes as the sign to change the saved value. A health of 600 is stored,
      // reads 0 while controlling and is 600 again afterwards.
      if (controller != nullptr && controller->ProtectsUFO() && actor != nullptr) {
        m_savedHealth = actor->GetTouchForceThreshold();
        actor->SetTouchForceThreshold(0.0f);
      } else {
        m_savedHealth = -1.0f;
      }
      if (PAniPlayer* smoke = m_aniPlayer.Get()) {
        smoke->PlayOnce("darkSmokeEmitt", 0.0f, 1.0f);
      }
      if (PAniPlayer* beam = m_hooverPlayer.Get()) {
        const bool hidden = controller != nullptr && controller->HidesUFOBeam();
        beam->PlayLoopNoRewind(hidden ? "hooverNOT" : "hoover");
      }
      break;
    case NORMAL:
      SetKinematic(true);
      if (PAniPlayer* beam = m_hooverPlayer.Get()) {
        beam->PlayLoopNoRewind("hoover");
      }
      break;
    case BURNING:
      // Both steps are needed for the fall: a kinematic body ignores gravity, and gravity is
      // otherwise off for the UFO.
      SetKinematic(false);
      if (actor != nullptr) {
        actor->SetGravityEnabled(1);
      }
      if (PSpecialFXTrigger* fx = m_burningFX.Get()) {
        fx->SetPlay(1);
      }
      break;
    // PostPhysicsUpdate leads here once the burning effect has finished.
    case EXPLODED:
      if (PSpecialFXTrigger* fx = m_explodeFX.Get()) {
        fx->SetPlay(1);
      }
      FailMission();
      break;
    default:
      break;
  }
}

void PUFOCharacter::FailMission() {
  PLevelLocation* location = GetLevelLocation();
  if (location == nullptr) {
    return;
  }
  // The text lives on the stack, so it is valid only during this direct call to the location.
  PStringEventParameter text(kFailedText);
  location->OnEvent(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eMissionFailed, this,
                    &text);
}

int PUFOCharacter::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // Only the UFO's own body counts. A protecting controller absorbs the hit: the event is reported
  // as handled but the state stays.
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::eStartTouchForceThreshold &&
      sender != nullptr && sender == m_actor.Get()) {
    PItemController* controller = m_controller.Get();
    if (controller == nullptr || !controller->ProtectsUFO()) {
      SetStateIndex(BURNING);
    }
    return 1;
  }
  if (groupId == ePhysicsEvent::kGroupId && (eventId == ePhysicsEvent::ePhysicsTriggerEntered ||
                                             eventId == ePhysicsEvent::ePhysicsTriggerLeft)) {
    auto* params = dynamic_cast<PPxParams*>(parameter);
    auto* entering = params != nullptr ? dynamic_cast<PPxActor*>(params->GetNodeA()) : nullptr;
    auto* box = params != nullptr ? dynamic_cast<PPxActor*>(params->GetNodeB()) : nullptr;
    // Actors of the ignored group are skipped on entering and on leaving alike, so the count stays
    // balanced.
    if (entering != nullptr && box != nullptr && entering->GetGroup() != kCloakIgnoredGroup) {
      if (eventId == ePhysicsEvent::ePhysicsTriggerEntered) {
        ++m_cloakCount;
      } else {
        // Held at 0 because ResetPhysicsState can clear the count while actors are still inside.
        // Their later leaving would otherwise give -1, and the next actor to enter would bring it
        // just to 0 and not cloak the UFO.
        m_cloakCount = std::max(m_cloakCount - 1, 0);
      }
    }
    return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
  }
  if (eventId == eOstrelItemEvent::eItemUsed) {
    if (PAniPlayer* smoke = m_aniPlayer.Get()) {
      smoke->PlayOnce("darkSmokeEmitt", 0.0f, 1.0f);
    }
    return 1;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

PVec3 PUFOCharacter::GetPosition() {
  // A postponed position counts as the current one, so a caller that has just set it reads back
  // the same value.
  if (m_hasPending) {
    return m_pending;
  }
  if (PPxActor* actor = m_actor.Get()) {
    return actor->GetWorldPositionValue();
  }
  POCharRef* charRef = m_charRef.Get();
  return charRef != nullptr ? charRef->GetWorldPositionValue() : PVec3{0.0f, 0.0f, 0.0f};
}

void PUFOCharacter::SetPosition(const PVec3& position) {
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  // While the physics scene cannot be changed the position is kept for PostPhysicsUpdate; a
  // further call before then replaces it.
  if (physics != nullptr && !physics->CanModifyScene()) {
    m_pending = position;
    m_hasPending = true;
    return;
  }
  PPxActor* actor = m_actor.Get();
  if (actor == nullptr) {
    return;
  }
  // The node moves first, because the teleport takes the body to where the node is.
  actor->SetWorldPosition(position);
  actor->TeleportToNode();
  actor->RefreshPhysics();
  // Without this a falling UFO would carry its speed on to the new place.
  if (PxRigidDynamic* body = actor->GetDynamicActor()) {
    body->setLinearVelocity(PxVec3(0.0f, 0.0f, 0.0f));
  }
}

void PUFOCharacter::AddHealthFraction(float fraction) {
  PPxActor* actor = m_actor.Get();
  if (actor == nullptr) {
    return;
  }
  const float initial = actor->GetInitialTouchForceThreshold();
  // The fraction is of full health, not of what is left, and a negative one takes health away.
  // With an initial threshold of 1000 and a fraction of 0.25, a health of 600 becomes 850 and one
  // of 900 stops at 1000.
  const float d = fraction * initial;
  if (actor->GetTouchForceThreshold() > 0.0f) {
    actor->SetTouchForceThreshold(std::clamp(actor->GetTouchForceThreshold() + d, 0.0f, initial));
  } else {
    // The threshold is 0 while a protecting item is controlled, so the change goes to the saved
    // health and takes effect when CONTROLLING ends.
    m_savedHealth = std::clamp(m_savedHealth + d, 0.0f, initial);
  }
}

void PUFOCharacter::SetController(PItemController* controller) {
  m_controller = controller;
  // Attached at once, so that the item starts at the UFO's locator. A null controller has no
  // anchor and moves nothing.
  AttachItem();
}

void PUFOCharacter::AttachItem() {
  PItemController* controller = m_controller.Get();
  PItemController* anchor = controller != nullptr ? controller->GetUFOAnchor() : nullptr;
  PObject* locator = m_itemLocator.Get();
  if (anchor == nullptr || locator == nullptr) {
    return;
  }
  // Read once, so that the item and its kinematic anchor are put at exactly the same point.
  const PVec3 at = locator->GetWorldPositionValue();
  if (POCharRef* controlled = anchor->GetControlledCharRef()) {
    controlled->SetWorldPosition(at);
  }
  if (PObject* kinematic = anchor->GetKinematicAnchor()) {
    kinematic->SetWorldPosition(at);
  }
}

void PUFOCharacter::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  POCharRef* charRef = m_charRef.Get();
  if (charRef == nullptr) {
    return;
  }
  PLevelLocation* location = GetLevelLocation();
  float f = charRef->GetFadeAwayFactor();
  // Cloaking needs all three: the location in action placement, the UFO in NORMAL and at least one
  // counted actor in the cloak box.
  if (location != nullptr && location->GetStateIndex() == POstrelCursor::kActionPlacementState &&
      GetStateIndex() == NORMAL && m_cloakCount > 0) {
    // Fades out in 0.9 / 4.5 = 0.2 seconds and comes back in 0.9 / 3 = 0.3. The limit of 0.9 stays
    // short of 1, the value at which PostPhysicsUpdate treats the barrier as gone.
    f = std::min(f + 4.5f * dt, 0.9f);
  } else {
    f = std::max(f - 3.0f * dt, 0.0f);
  }
  charRef->SetFadeAwayFactor(f);
  if (ItemCampaign().IsActionLocation()) {
    if (auto* announcer = dynamic_cast<POCharRef*>(ItemCampaign().GetAnnouncerCharRef())) {
      announcer->SetFadeAwayFactor(f);
    }
  }
  if (PObject* locator = m_scoreLocator.Get()) {
    // Subtracting the char ref's own height cancels it, so the score effect stays at
    // kScoreFXHeight however high the UFO flies.
    locator->SetPosition(PVec3{0.0f, kScoreFXHeight - charRef->GetPosition().y, 0.0f});
  }
  // Also a precondition of UpdateFlight, which uses the gameplay object and the char ref without
  // testing them.
  if (GetPlaceItemsGameplay() == nullptr || charRef->GetVisible() == 0) {
    return;
  }
  UpdateFlight(dt);
}

void PUFOCharacter::UpdateFlight(float dt) {
  POCharRef* charRef = m_charRef.Get();
  PPxActor* actor = m_actor.Get();
  // The position before the move; TurnTowardMotion derives the velocity from it.
  const PVec3 p0 =
      actor != nullptr ? actor->GetWorldPositionValue() : charRef->GetWorldPositionValue();
  PPlaceItemsGameplay* gameplay = GetPlaceItemsGameplay();
  POstrelCursor* cursor = gameplay->GetCursor();
  // Without a cursor the UFO's own position is the target.
  const PVec3 ground = cursor != nullptr ? cursor->GetPosition() : p0;
  const int state = GetStateIndex();
  if (state == NORMAL) {
    SetKinematic(true);
    POstrelInventory* inventory = POstrelInventory::GetGlobal();
    auto* item =
        dynamic_cast<PActionItem*>(inventory != nullptr ? inventory->GetCurrentItem() : nullptr);
    // An item placed under the UFO needs it exactly above the cursor, so it moves there without
    // smoothing and keeps its present height.
    if (item != nullptr && item->GetPlaceUnderUFO() != 0) {
      const PVec3 target = ConstrainCameraTarget(PVec3{ground.x, p0.y, ground.z});
      charRef->SetWorldPosition(target);
      // The smoothing is set to the new place too, so that free flight later continues from here
      // and does not jump back to an old value.
      m_flight.value = target;
    } else {
      const bool touch = GetSettings()->GetUseTouchInput() != 0;
      float stiffness = 0.03f;
      PVec3 target = ground;
      // With touch input and no visible cursor, the target is the action's touch target, else the
      // point the camera looks at; if there is neither, the cursor position stays.
      if (touch && (cursor == nullptr || !cursor->IsVisible())) {
        auto* action = dynamic_cast<PPlaceItemsAction*>(gameplay);
        if (action == nullptr || !action->GetTouchTarget(target)) {
          if (PCamera* camera = gameplay::CurrentEngineCamera()) {
            camera->GetLookAtPoint(target);
          }
        }
      } else if (touch) {
        // A visible cursor under touch input is followed more stiffly, 0.2 against 0.03.
        stiffness = 0.2f;
      }
      // Set after the target is chosen, so the height of the ground or the look-at point does not
      // pull the UFO up or down.
      target.y = kFlightHeight;
      PController* controller = gameplay::ActiveController();
      // Holding the collect button raises the stiffness from 0.03 to 0.075, so the UFO catches up
      // sooner.
      if (!touch && controller != nullptr &&
          controller->IsButtonDown(POstrelActionCursor::kCollectButton) != 0) {
        stiffness *= 2.5f;
      }
      m_flight.target = target;
      m_flight.largestMove = 0.0f;
      m_flight.damping = 1e-6f;
      m_flight.stiffness = stiffness;
      m_flight.rest = 1.0f;
      m_flight.Update(dt);
      // The clamp applies to the char ref alone; m_flight.value keeps the smoothed position as it
      // is.
      charRef->SetWorldPosition(
          ConstrainCameraTarget(PVec3{m_flight.value.x, kFlightHeight, m_flight.value.z}));
    }
  } else if (state == CONTROLLING) {
    PItemController* controller = m_controller.Get();
    // The controller decides the place only while it has a char ref under control; until then the
    // UFO goes to the cursor position.
    const PVec3 target = controller != nullptr && controller->GetControlledCharRef() != nullptr
                             ? controller->GetUFOTargetPosition()
                             : ground;
    charRef->SetWorldPosition(target);
    m_flight.value = target;
  } else {
    // While BURNING or EXPLODED the body belongs to physics, so it is neither moved nor turned
    // here.
    return;
  }
  TurnTowardMotion(p0, dt);
}

void PUFOCharacter::TurnTowardMotion(const PVec3& before, float dt) {
  POCharRef* charRef = m_charRef.Get();
  // A zero time step would divide by zero in the velocity below.
  if (charRef == nullptr || dt <= 0.0f) {
    return;
  }
  const PVec3 now = charRef->GetWorldPositionValue();
  const PVec3 v{(now.x - before.x) / dt, 0.0f, (now.z - before.z) / dt};
  const float speed = std::sqrt(v.x * v.x + v.z * v.z);
  // At 0.5 units per second or less the heading is kept, as so small a motion gives no steady
  // direction. The test also keeps the division by speed below from meeting zero.
  if (speed <= 0.5f) {
    return;
  }
  PMatrix turn;
  // The at axis points against the motion: flying along +x gives (-1, 0, 0).
  MatrixFromAtUp(turn, PVec3{-v.x / speed, 0.0f, -v.z / speed}, PVec3{0.0f, 1.0f, 0.0f});
  PQuat goal{};
  QuatFromMatrix(goal, turn);
  PQuat blended{};
  // Each call turns a tenth of the remaining way: 90 degrees off becomes 81, then 72.9.
  QuatSlerp(blended, charRef->GetQuaternion(), goal, 0.1f);
  charRef->SetQuaternion(blended);
}

void PUFOCharacter::PostPhysicsUpdate(float dt) {
  if (m_hasPending) {
    // Cleared before SetPosition, which sets it again if the scene still cannot be changed;
    // clearing it afterwards would lose that request.
    m_hasPending = false;
    if (POCharRef* charRef = m_charRef.Get()) {
      charRef->ResetState();
    }
    SetPosition(m_pending);
  }
  if (GetStateIndex() == BURNING) {
    PSpecialFXTrigger* fx = m_burningFX.Get();
    // Without a burning effect there is nothing to wait for, so the explosion follows at once.
    if (fx == nullptr || fx->IsPlaying() == 0) {
      SetStateIndex(EXPLODED);
    }
  }
  POCharRef* barrier = m_barrier.Get();
  if (barrier != nullptr && barrier->GetVisible() != 0) {
    // At 0.5 per second the barrier takes two seconds to fade from 0 to 1, where it is hidden.
    const float f = barrier->GetFadeAwayFactor() + 0.5f * dt;
    if (f >= 1.0f) {
      barrier->SetVisible(0);
    } else {
      barrier->SetFadeAwayFactor(f);
    }
  }
}

void PUFOCharacter::ResetPhysicsState() {
  m_cloakCount = 0;
  POCharRef* charRef = m_charRef.Get();
  if (charRef != nullptr) {
    charRef->SetVisible(1);
  }
  // Going back to NORMAL from CONTROLLING also restores the saved health through OnStateChanged. A
  // UFO that has fallen gets its initial height back but keeps its x and z.
  if (GetStateIndex() != NORMAL) {
    SetStateIndex(NORMAL);
    if (charRef != nullptr) {
      PVec3 at = charRef->GetWorldPositionValue();
      if (at.y != m_initialHeight) {
        at.y = m_initialHeight;
        charRef->SetWorldPosition(at);
      }
    }
  }
  if (PPxActor* actor = m_actor.Get()) {
    // Takes back the gravity that BURNING switched on.
    actor->SetGravityEnabled(0);
  }
}

void PUFOCharacter::ShowBarrier(POCharRef* touched, const PVec3& contact) {
  POCharRef* barrier = m_barrier.Get();
  if (barrier == nullptr) {
    return;
  }
  // A barrier still clearly visible is left alone, so pressing against the edge does not restart
  // it on each frame. At 0.5 per second it passes 0.8 after 1.6 seconds and may then be shown
  // afresh.
  if (barrier->GetVisible() != 0 && barrier->GetFadeAwayFactor() <= 0.8f) {
    return;
  }
  if (touched != nullptr) {
    // Supplies the orientation of the touched boundary; the position in the matrix is replaced
    // below.
    barrier->SetLocalMatrix(touched->GetWorldMatrix());
  }
  float height = kLowestBarrier;
  PCamera* camera = gameplay::CurrentEngineCamera();
  PObject* eye = camera != nullptr ? camera->GetOwnerObject() : nullptr;
  POCharRef* charRef = m_charRef.Get();
  if (eye != nullptr && charRef != nullptr) {
    // The lower of the camera and the UFO, but not below kLowestBarrier, which also serves when
    // either is missing. With the camera at 30 and the UFO at 20 the result is 20, if the limit
    // lies lower.
    height = std::max(std::min(eye->GetWorldPositionValue().y, charRef->GetWorldPositionValue().y),
                      kLowestBarrier);
  }
  barrier->SetWorldPosition(PVec3{contact.x, height, contact.z});
  barrier->SetVisible(1);
  barrier->SetFadeAwayFactor(0.0f);
}

PVec3 ConstrainCameraTarget(const PVec3& point) {
  auto* action = dynamic_cast<PPlaceItemsAction*>(GetPlaceItemsGameplay());
  if (action == nullptr) {
    return point;
  }
  // Asked with the unclamped point, since the clamped one no longer lies beyond the edge.
  POCharRef* crossed = action->FindCrossedBoundary(point);
  const PBoundingBox& box = action->GetWalkableRectangle();
  const PVec3& lo = box.GetMin();
  const PVec3& hi = box.GetMax();
  PVec3 clamped = point;
  // The corners are put in order first, because std::clamp requires its lower bound not to exceed
  // the upper. With corners at x 40 and -40, a point at 55 becomes 40. The height is passed
  // through unchanged.
  clamped.x = std::clamp(point.x, std::min(lo.x, hi.x), std::max(lo.x, hi.x));
  clamped.z = std::clamp(point.z, std::min(lo.z, hi.z), std::max(lo.z, hi.z));
  if (crossed != nullptr) {
    if (PUFOCharacter* ufo = GetUFOCharacter()) {
      ufo->ShowBarrier(crossed, clamped);
    }
  }
  return clamped;
}

// ---- barriers ----

PNode* PUFOBarrier::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

POCharRef* PUFOBarrier::GetCharRef() {
  auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity());
  PObject* node = entity != nullptr ? entity->GetCharRefNode() : nullptr;
  return node != nullptr ? node->AsCharRef() : nullptr;
}

void PUFOBarrier::PreInitOnce(PDNode* group) {
  PBehaviour::PreInitOnce(group);
  // In a level-editor level the dummy keeps its visibility and the barrier is not listed.
  if (ItemCampaign().IsPlayingCementLevel()) {
    return;
  }
  POCharRef* charRef = GetCharRef();
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  if (auto* dummy = CharacterNode<PObject>(character, kDummyName)) {
    dummy->SetVisible(0);
  }
  // The camera must already exist at this point; a barrier that comes before it is reported and
  // stays unlisted.
  if (POstrelCamera* camera = GetOstrelCamera()) {
    camera->AddBarrier(this);
  } else {
    PENGINE_ERROR("UFO barrier '%s': no gameplay camera to list it", GetName());
  }
}

// This and the accessors below resolve node handles, so callers must expect null before
// initialisation or when the node was not found.
POCharRef* PUFOCharacter::GetCharRef() const { return m_charRef.Get(); }

PPxActor* PUFOCharacter::GetMainActor() const { return m_actor.Get(); }

PObject* PUFOCharacter::GetItemConnectionLocator() const { return m_itemLocator.Get(); }

POCharRef* PUFOCharacter::GetBarrierRef() const { return m_barrier.Get(); }

PItemController* PUFOCharacter::GetController() const { return m_controller.Get(); }
