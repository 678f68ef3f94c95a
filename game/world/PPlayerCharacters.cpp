/*
 * Steers a player character on foot or hovering and lets moving physics objects knock it aside.
 * FrameMove picks one of two modes each frame: ControlUpdate, which the walking and the hovering
 * class each implement, turns the stick into a target through the shared BeginStep and
 * ClampToWalkability, while HitUpdate pushes the character away from what struck it. The mode
 * hangs on m_hitter, which OnHit sets from the controller's hit event and HitUpdate clears once
 * m_hitTimer runs out. InitOnce comes first, as it looks up the bounds, tunes the physics
 * controller and registers for that event; FinalCleanup ends the registration.
 */
#include <algorithm>
#include <cmath>

#include "core/PQuat.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "game/world/GameplayView.h"
#include "game/world/IItemCampaign.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCharacters.h"
#include "gamemodule/PPxModelController.h"
#include "physics/PLevelPhysicsRay.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

namespace {

// The groups the ground rays of a player character see: not 5, 10, 11 and 13 (its
// controller), nor its own body and anchor (17, 18), which would lift it onto itself.
constexpr unsigned kGroundGroups = ~((1u << 5) | (1u << 10) | (1u << 11) | (1u << 13) |
                                     (1u << POstrelModelCharacter::kDynamicGroup) |
                                     (1u << POstrelModelCharacter::kKinematicGroup));

// Casts straight down from h0 above the point, so a surface more than h0 higher than the point is
// not taken for ground. On false, height is left untouched and the caller has to supply its own
// fallback.
bool GroundBelow(const PVec3& from, float h0, float& height) {
  PLevelPhysics* physics = GetCurrentLevelPhysics();
  if (physics == nullptr) {
    return false;
  }
  const PxSceneQueryFilterData filter(
      PxFilterData(kGroundGroups, 0, 0, 0),
      PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
  PPhysicsRayHitData hit;
  // The ray ends at the world height -1, not at a depth below the point: from y 3 with h0 2 it
  // runs from 5 down to -1. Ground lower than that counts as no hit.
  if (!physics->Raycast(PVec3{from.x, from.y + h0, from.z}, PVec3{from.x, -1.0f, from.z}, hit,
                        &filter)) {
    return false;
  }
  height = hit.position.y;
  return true;
}

}  // namespace

PNODE_DESCRIPTION(PPlayerCharacter) {
  using T = PPlayerCharacter;
  // Clone copies these two fields by hand, so an attribute added here has to be added there as
  // well.
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_hitDisableTime, &T::m_hitDisableTime>("HitDisableTime").Listed(0),
      Attr::Float<&T::m_hitVelocityMultipler, &T::m_hitVelocityMultipler>("HitVelocityMultipler")
          .Listed(1),
      Script::Method<&T::GetHitDisableTime>("GetHitDisableTime"),
      Script::Action<&T::SetHitDisableTime>("SetHitDisableTime"),
      Script::Method<&T::GetHitVelocityMultipler>("GetHitVelocityMultipler"),
      Script::Action<&T::SetHitVelocityMultipler>("SetHitVelocityMultipler"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PlayerCharacter",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PPlayerCharacter);

PPlayerCharacter::PPlayerCharacter() { AddState("PPlayerCharacter::WALKING"); }

// Fills the given target, or a new node when there is none, and returns null if that cannot be
// created. The hitter, the bounds and the event registration are not copied here; a copy gets its
// bounds and registration from its own InitOnce.
PNode* PPlayerCharacter::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  POstrelModelCharacter::Clone(target);
  if (auto* to = dynamic_cast<PPlayerCharacter*>(target)) {
    to->m_hitDisableTime = m_hitDisableTime;
    to->m_hitVelocityMultipler = m_hitVelocityMultipler;
  }
  return target;
}

PPxActor* PPlayerCharacter::GetHittingActor() const { return m_hitter.Get(); }

void PPlayerCharacter::SetWalkabilityBounds(PObject* bounds) { m_bounds = bounds; }

void PPlayerCharacter::InitOnce(PDNode* group) {
  POstrelModelCharacter::InitOnce(group);
  PNode* mission = ItemCampaign().GetCurrentMission();
  const char* layerName =
      mission != nullptr ? static_cast<const char*>(mission->GetAttribute("LayerName")) : nullptr;
  PLevel* level = GetCurrentLevel();
  PGroup* layer = level != nullptr && layerName != nullptr && layerName[0] != '\0'
                      ? level->GetLayerByName(layerName)
                      : nullptr;
  // A found layer replaces the bounds even when it has no object of that name, which leaves them
  // null and the character unclamped. Without a mission or a layer, bounds set earlier through
  // SetWalkabilityBounds stay.
  if (layer != nullptr) {
    m_bounds = dynamic_cast<PObject*>(layer->GetObjectByName(kBoundsName));
  }
  if (PPxModelController* controller = GetPhysicsController()) {
    controller->SetCollisionGroup(kControllerGroup);
    controller->SetPathingSpeed(kPathingSpeed);
    controller->SetArrivalDistance(kArrival);
    controller->m_maxVelocity = kMaxSpeed;
    controller->RegisterEventIdListener(ePhysicsEvent::eControllerHitShape, this);
    // Remembered so that OnEvent can tell this controller's hits from others and FinalCleanup
    // deregisters from the same node, even if GetPhysicsController should return another one by
    // then.
    m_hitController = controller;
  }
}

void PPlayerCharacter::FinalCleanup() {
  if (PDNode* controller = m_hitController.Get()) {
    controller->DeregisterEventIdListener(ePhysicsEvent::eControllerHitShape, this);
  }
  m_hitController = nullptr;
  POstrelModelCharacter::FinalCleanup();
}

// MODEL_ALIVE is only passed through: it is turned into WALKING at once, and the controller
// becomes dynamic when the change to WALKING is reported.
void PPlayerCharacter::OnStateChanged() {
  POstrelModelCharacter::OnStateChanged();
  if (GetStateIndex() == MODEL_ALIVE) {
    SetStateIndex(WALKING);
  } else if (GetStateIndex() == WALKING) {
    if (PPxModelController* controller = GetPhysicsController()) {
      controller->SetStateIndex(PPxController::kDynamic);
    }
  }
}

void PPlayerCharacter::FrameMove(float dt) {
  POstrelModelCharacter::FrameMove(dt);
  // In a custom level neither steering nor the hit push runs, and the hit timer stands still; the
  // base's frame move above has still been done.
  if (PlayingCustomLevel()) {
    return;
  }
  // While a hitter is set ControlUpdate is skipped, so the stick and the jump button have no
  // effect until HitUpdate lets go of it.
  if (m_hitter.Get() == nullptr) {
    ControlUpdate(dt);
  } else {
    HitUpdate(dt);
  }
}

// Starts the hit mode for a moving, non-static actor of group 0 and ignores everything else. A
// further hit during the hit mode replaces the hitter and restarts the timer.
void PPlayerCharacter::OnHit(PPxActor* actor) {
  if (actor == nullptr || actor->GetStatic() != 0 || actor->GetGroup() != 0) {
    return;
  }
  PxRigidDynamic* dynamic = actor->GetDynamicActor();
  if (dynamic == nullptr) {
    return;
  }
  const PxVec3 v = dynamic->getLinearVelocity();
  // Compares squared lengths, so the limit is a speed of 0.1. Objects at rest or barely creeping
  // can thus be touched without losing control.
  if (v.x * v.x + v.y * v.y + v.z * v.z <= 0.01f) {
    return;
  }
  m_hitter = actor;
  m_hitTimer = m_hitDisableTime;
  if (PPxModelController* controller = GetPhysicsController()) {
    // The character takes over the striking object's velocity, scaled: with a multiplier of 0.5,
    // an object moving at (4, 0, 2) gives it (2, 0, 1).
    controller->SetVelocity(PVec3{v.x * m_hitVelocityMultipler, v.y * m_hitVelocityMultipler,
                                  v.z * m_hitVelocityMultipler});
    controller->ForgetPreviousPosition();
  }
}

int PPlayerCharacter::OnEvent(int groupId, int eventId, PDNode* sender,
                              PEventParameter* parameter) {
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::eControllerHitShape &&
      sender != nullptr && sender == m_hitController.Get()) {
    PNode* node = parameter != nullptr ? parameter->GetNode() : nullptr;
    // The type check is what makes the static_cast below valid. An event without such a record is
    // still consumed, but causes no hit.
    if (node != nullptr && node->IsOfType(PPxParams::s_typeId)) {
      auto* record = static_cast<PPxParams*>(node);
      // The controller may be either node of the pair, so the struck object is whichever one is
      // not the sender.
      PDNode* other = record->GetNodeA() == sender ? record->GetNodeB() : record->GetNodeA();
      OnHit(dynamic_cast<PPxActor*>(other));
    }
    return 1;
  }
  return POstrelModelCharacter::OnEvent(groupId, eventId, sender, parameter);
}

// Pushes along the unit vector from the hitter to the character at kPushSpeed. If the two
// positions coincide, or the char ref is missing, the direction stays zero and so does the input
// velocity.
void PPlayerCharacter::HitUpdate(float dt) {
  PPxActor* hitter = m_hitter.Get();
  POCharRef* charRef = GetCharRef();
  PVec3 dir{0.0f, 0.0f, 0.0f};
  if (hitter != nullptr && charRef != nullptr) {
    const PVec3 from = hitter->GetWorldPositionValue();
    const PVec3 to = charRef->GetWorldPositionValue();
    dir = PVec3{to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    dir = length > 0.0f ? PVec3{dir.x / length, dir.y / length, dir.z / length} : dir;
  }
  m_hitTimer -= dt;
  // The direction was worked out before this point, so the frame that ends the hit still pushes
  // once. With a disable time of 0.5 and frames of 0.2 the timer reads 0.3, 0.1, -0.1: three
  // pushed frames, then control returns.
  if (m_hitTimer < 0.0f) {
    m_hitter = nullptr;
  }
  if (PPxModelController* controller = GetPhysicsController()) {
    controller->SetInputVelocity(kPushSpeed * dir.x, kPushSpeed * dir.y, kPushSpeed * dir.z);
  }
}

// Limits all three axes to the world box of the bounds object, so it also caps the height of a
// hovering target. With x from -10 to 10, a target at 12 becomes 10. Without bounds or box the
// point is left as it is.
void PPlayerCharacter::ClampToWalkability(PVec3& point) {
  PObject* bounds = m_bounds.Get();
  PBoundingBox* box = bounds != nullptr ? bounds->GetWorldBoundingBox() : nullptr;
  if (box == nullptr) {
    return;
  }
  point.x = std::clamp(point.x, box->GetMin().x, box->GetMax().x);
  point.y = std::clamp(point.y, box->GetMin().y, box->GetMax().y);
  point.z = std::clamp(point.z, box->GetMin().z, box->GetMax().z);
}

// Does the part both kinds of movement share: it turns the stick by the camera's yaw, so that
// pushing forward follows the view, and probes the ground under the current and the wanted
// position. An axis at full deflection puts the target one unit away; without an input controller
// the target equals the position.
PPlayerCharacter::SStep PPlayerCharacter::BeginStep(float h0, bool walkingAxes) {
  SStep step;
  float yaw = 0.0f;
  if (POstrelCamera* camera = GetOstrelCamera()) {
    yaw = camera->GetRotation().value;
  }
  PVec3 input{0.0f, 0.0f, 0.0f};
  if (PController* controller = gameplay::ActiveController()) {
    // The walking character reads the mapped movement axes (the left stick's, as the mapping
    // fills them from keys and pads), the hovering one the left stick's.
    (void)walkingAxes;
    input = PVec3{controller->GetAxis(PController::kLeftX), 0.0f,
                  controller->GetAxis(PController::kLeftY)};
  }
  PMatrix turn;
  MatrixRotationY(turn, yaw);
  PVec3 dir;
  Vec3TransformVector(dir, input, turn);
  PPxModelController* controller = GetPhysicsController();
  step.pos =
      controller != nullptr ? controller->GetObjectPosition() : PModelCharacter::GetPosition();
  // Heights below 0 are raised to 0 before the target and both probes are derived from them.
  step.pos.y = std::max(step.pos.y, 0.0f);
  step.target = PVec3{step.pos.x + dir.x, step.pos.y + dir.y, step.pos.z + dir.z};
  step.hit1 = GroundBelow(step.target, h0, step.g1);
  step.hit2 = GroundBelow(step.pos, h0, step.g2);
  // Missing ground at the target counts as height 0. A missing g2 is left to the callers, which
  // check hit2 and choose different fallbacks.
  if (!step.hit1) {
    step.g1 = 0.0f;
  }
  return step;
}

// ---- walking and hovering ----

PNODE_DESCRIPTION(PWalkingPlayerCharacter) {
  using T = PWalkingPlayerCharacter;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_jumpAcc, &T::m_jumpAcc>("JumpAcc").Listed(0),
      Script::Method<&T::GetJumpAcc>("GetJumpAcc"),
      Script::Action<&T::SetJumpAcc>("SetJumpAcc"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "WalkingPlayerCharacter",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PWalkingPlayerCharacter);

PNode* PWalkingPlayerCharacter::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PPlayerCharacter::Clone(target);
  if (auto* to = dynamic_cast<PWalkingPlayerCharacter*>(target)) {
    to->m_jumpAcc = m_jumpAcc;
  }
  return target;
}

// Moves by input velocity instead of pathing: the clamped horizontal step times the pathing speed,
// with jumping as the sole vertical input.
void PWalkingPlayerCharacter::ControlUpdate(float dt) {
  SStep step = BeginStep(kProbe, true);
  const float g2 = step.hit2 ? step.g2 : 0.0f;
  step.target.y = std::max(step.g1, g2);
  // Clamping the target before the velocity is taken stops the character at the edge. At x 10 with
  // a maximum of 10, a target of 10.8 becomes 10 and the x velocity 0, while z still moves freely.
  ClampToWalkability(step.target);
  PPxModelController* controller = GetPhysicsController();
  if (controller == nullptr) {
    return;
  }
  const float s = controller->GetPathingSpeed();
  PController* input = gameplay::ActiveController();
  // The test of dt guards the division below. Dividing by dt makes the jump input times the frame
  // time equal m_jumpAcc at any frame rate: 6 over a frame of 0.02 gives 300 for that one frame.
  const bool jump = input != nullptr && input->WasButtonPressed(kJumpButton) != 0 && dt > 0.0f;
  controller->SetInputVelocity((step.target.x - step.pos.x) * s, jump ? m_jumpAcc / dt : 0.0f,
                               (step.target.z - step.pos.z) * s);
}

PNODE_DESCRIPTION(PHoveringPlayerCharacter) {
  static constexpr PClassDescription kDescription{.typeName = "HoveringPlayerCharacter",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PHoveringPlayerCharacter);

PNode* PHoveringPlayerCharacter::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  return PPlayerCharacter::Clone(target);
}

// Hands the controller a new path target each frame, kHeight above the ground.
void PHoveringPlayerCharacter::ControlUpdate(float dt) {
  (void)dt;
  SStep step = BeginStep(kHeight, false);
  const float g2 = step.hit2 ? step.g2 : step.pos.y + kHeight;
  // The higher of the two grounds counts, so the character climbs before it reaches a ledge and
  // sinks only once it has left it. With 4 ahead, 0 below and a kHeight of 3 the target height is
  // 7, which the bounds may still lower.
  step.target.y = std::max(step.g1, g2) + kHeight;
  ClampToWalkability(step.target);
  if (PPxModelController* controller = GetPhysicsController()) {
    controller->StartPathing(step.target);
  }
}
