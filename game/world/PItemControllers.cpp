/*
 * Lets the player steer something in the level: a car or a swarm of them, a rolling ball, a crane,
 * loads carried by the UFO, or a magnet that lifts cars. PItemController sets the frame:
 * FindTarget picks a char ref, SelectTarget stores it, and entering CONTROLLING runs StartControl,
 * which claims the UFO, the leave button and a collision group. Going INACTIVE runs StopControl,
 * which gives them back. Subclasses extend both, and their place before or after the base call
 * matters because the base may clear the controlled char ref. FrameMove drives the camera,
 * FrameMovePhysics the forces.
 */
#include "game/world/PItemControllers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "core/PMath.h"
#include "core/PRandom.h"
#include "gfx/effects/PEffectServers.h"
#include "core/PQuat.h"
#include "core/PMatrix.h"
#include "engine/PConsolePrint.h"
#include "engine/PEventParameter.h"
#include "game/world/IItemCampaign.h"
#include "game/world/PActionItem.h"
#include "game/world/POstrelInventory.h"
#include "game/world/WorldQueries.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/vehicles/PPathDriver.h"
#include "platform/px/PxVehicle.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/world/GameplayView.h"
#include "game/world/IGameplayHUDs.h"
#include "game/world/NodeAs.h"
#include "game/world/PItem.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCursor.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PUFOCharacter.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "platform/px/PxPhysics.h"
#include "physics/level/PPxParams.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"

using gameworld::As;

PNODE_DESCRIPTION(PItemController) {
  using T = PItemController;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::m_isStartItem, &T::m_isStartItem>("IsStartItem").Listed(0),
      Attr::Float<&T::m_cameraRotationOffset, &T::SetCameraRotationOffset>("CameraRotationOffset")
          .Listed(1),
      Attr::Float<&T::m_autoZoomDist, &T::m_autoZoomDist>("AutoZoomDist").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ItemController",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PItemController);

namespace {

constexpr float kFullTurn = 6.2831855f;

// Null at whichever link is missing, or when the main actor is no PPxActor; callers test the
// result.
PPxActor* SteeredMainActor(POCharRef* charRef) {
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  return character != nullptr ? dynamic_cast<PPxActor*>(character->GetMainActor()) : nullptr;
}

PVec3 AtAxisOf(POCharRef* charRef) {
  PMatrix world = charRef->GetWorldMatrix();
  return world.GetAt();
}

// The unit vector of v on the XZ plane ((0, 0, 0) when it has no x or z part).
PVec3 FlatUnit(const PVec3& v) {
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  return length > 0.0f ? PVec3{v.x / length, 0.0f, v.z / length} : PVec3{0.0f, 0.0f, 0.0f};
}

// The first behaviour of the type with the char ref: its entity's, then its character's.
PDNode* BehaviourOfType(POCharRef* charRef, int typeId) {
  if (charRef == nullptr) {
    return nullptr;
  }
  if (auto* entity = dynamic_cast<PEntity*>(charRef->GetEntity())) {
    for (PBehaviour* behaviour : entity->GetInternalBehaviours()) {
      if (behaviour != nullptr && behaviour->IsOfType(typeId)) {
        return behaviour;
      }
    }
    for (PBehaviour* behaviour : entity->GetBehaviours()) {
      if (behaviour != nullptr && behaviour->IsOfType(typeId)) {
        return behaviour;
      }
    }
  }
  PCharacter* character = charRef->GetCharacter();
  return character != nullptr ? character->GetDependencyNodeByType(typeId) : nullptr;
}

POCharRef* ActorCharRef(PPxActor* actor) {
  PCharacter* character = actor != nullptr ? actor->GetCharacter() : nullptr;
  return character != nullptr ? character->GetCharRef() : nullptr;
}

// Null while the debug camera is active or another camera is current, so the orbit code leaves a
// camera that isn't the control camera alone.
PCamera* ControlCamera() {
  PCamera* camera = gameplay::CurrentEngineCamera();
  if (gameplay::DebugCameraActive() || camera == nullptr ||
      std::strcmp(camera->GetName(), PItemController::kControlCameraName) != 0) {
    return nullptr;
  }
  return camera;
}

PVec3 EyeOf(PCamera* camera) {
  PObject* owner = camera->GetOwnerObject();
  return owner != nullptr ? owner->GetWorldPositionValue() : PVec3{0.0f, 0.0f, 0.0f};
}

// v turned about the unit axis by the angle (Rodrigues).
PVec3 RotateAbout(const PVec3& v, const PVec3& axis, float angle) {
  // The axis must have unit length, or the length of v changes. For v (1, 0, 0), axis (0, 1, 0)
  // and a quarter turn, c is 0, s is 1 and dot is 0, so the result is the cross product (0, 0,
  // -1).
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  PVec3 cross{};
  Vec3Cross(cross, axis, v);
  const float dot = Vec3Dot(axis, v) * (1.0f - c);
  return PVec3{v.x * c + cross.x * s + axis.x * dot, v.y * c + cross.y * s + axis.y * dot,
               v.z * c + cross.z * s + axis.z * dot};
}

}  // namespace

// Subclasses append their states after these two. Tests of the form "state > INACTIVE" thus cover
// CONTROLLING and whatever states a subclass adds.
PItemController::PItemController() {
  AddState("PItemController::INACTIVE");
  AddState("PItemController::CONTROLLING");
  AddTransitions(INACTIVE, {CONTROLLING});
  AddTransitions(CONTROLLING, {INACTIVE});
  SetFrameMoveMode(kFrameMoveFirst2);
}

PItemController::~PItemController() = default;

PNode* PItemController::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

void PItemController::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  m_group = group;
  if (auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity())) {
    PObject* node = entity->GetCharRefNode();
    m_controlled = node != nullptr ? node->AsCharRef() : nullptr;
  }
  // The candidates are a snapshot of the level's char refs that carry a behaviour of the target
  // type. Type -1 skips the scan, because FindTarget then takes the entity's own char ref.
  m_candidates.clear();
  const int type = GetTargetType();
  PLevel* level = GetCurrentLevel();
  auto* characters =
      level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
  if (type != -1 && characters != nullptr) {
    PNodeKeyedList<POCharRef>& charRefs = characters->GetCharRefs();
    for (int i = 0; i < charRefs.GetCount(); ++i) {
      POCharRef* charRef = charRefs.Get(i);
      if (charRef != nullptr && BehaviourOfType(charRef, type) != nullptr) {
        m_candidates.emplace_back(charRef);
      }
    }
  }
  m_heading = PSmoothDampValue{1e-6f, 0.1f, 0.01f, 0};
  // This first entry has previous state -1, which OnStateChanged uses to skip StopControl: nothing
  // has been started yet.
  if (GetState() == nullptr) {
    SetStateIndex(INACTIVE);
  }
}

// Undoes the outside registrations directly, without a state change. The button and the UFO are
// released just when they still point to this controller, so another controller's claim survives.
void PItemController::FinalCleanup() {
  if (PPxActor* actor = m_groupActor.Get()) {
    actor->DeregisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  }
  if (GameplayHUDs().GetContextOption(kLeaveButton) == this) {
    GameplayHUDs().SetContextOption(kLeaveButton, nullptr);
  }
  if (PUFOCharacter* ufo = GetUFOCharacter(); ufo != nullptr && ufo->GetController() == this) {
    ufo->SetController(nullptr);
  }
  JoinPostPhysics(false);
  PStateMachine::FinalCleanup();
}

void PItemController::JoinPostPhysics(bool on) {
  gameworld::JoinGroupPostPhysics(this, m_group.Get(), on, m_inPostPhysics);
}

PPxActor* PItemController::ControlledActor() const { return SteeredMainActor(m_controlled.Get()); }

POCharRef* PItemController::GetControlledCharRef() const { return m_controlled.Get(); }

void PItemController::SetControlledCharRef(POCharRef* charRef) { m_controlled = charRef; }

// In radians: UpdateCameraOrbit adds it to the orbit yaw that goes into sine and cosine.
void PItemController::SetCameraRotationOffset(float offset) { m_cameraRotationOffset = offset; }

// Asks whether a start would find a usable target now, without storing it. The walkable test
// applies when the gameplay is a PPlaceItemsAction; otherwise AcceptsTarget decides alone.
bool PItemController::CanStartControl() {
  POCharRef* target = FindTarget();
  if (target == nullptr) {
    return false;
  }
  auto* action = dynamic_cast<PPlaceItemsAction*>(GetPlaceItemsGameplay());
  if (action != nullptr) {
    PCharacter* character = target->GetCharacter();
    auto* grabbed = character != nullptr
                        ? dynamic_cast<PObject*>(character->GetObjectByName(PItem::kGrabbedName))
                        : nullptr;
    // Without "itemGrabbed" the steered body's box: a char ref's own box also spans what its
    // character moves about the level (a car's crash trigger runs ahead of it on its lane).
    PPxActor* body = SteeredMainActor(target);
    PBoundingBox* box = grabbed != nullptr ? grabbed->GetWorldBoundingBox()
                        : body != nullptr  ? body->GetWorldBoundingBox()
                                           : target->GetWorldBoundingBox();
    const PBoundingBox& walkable = action->GetWalkableRectangle();
    // The whole box must lie inside the rectangle in x and z, and height is ignored. With walkable
    // x from 0 to 100, a box from 98 to 101 is refused, while one ending exactly at 100 passes. A
    // rectangle of radius 0 switches the test off.
    if (box != nullptr && walkable.GetRadius() > 0.0f) {
      const PVec3& lo = walkable.GetMin();
      const PVec3& hi = walkable.GetMax();
      if (box->GetMin().x < lo.x || box->GetMin().z < lo.z || box->GetMax().x > hi.x ||
          box->GetMax().z > hi.z) {
        return false;
      }
    }
  }
  // FindTarget has asked this for the listed candidates, but not for the entity's own char ref,
  // nor do the overrides in the subclasses ask it.
  return AcceptsTarget(target);
}

// Must run before the state changes to CONTROLLING, because StartControl reads the stored char
// ref. Stores null when nothing fits.
void PItemController::SelectTarget() { m_controlled = FindTarget(); }

POCharRef* PItemController::FindTarget() {
  if (GetTargetType() == -1) {
    auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity());
    PObject* node = entity != nullptr ? entity->GetCharRefNode() : nullptr;
    return node != nullptr ? node->AsCharRef() : nullptr;
  }
  PPlaceItemsGameplay* gameplay = GetPlaceItemsGameplay();
  const PVec3 cursor =
      gameplayview::CursorPosition(gameplay != nullptr ? gameplay->GetCursor() : nullptr);
  POCharRef* best = nullptr;
  // Distances are squared, so 1e8 limits the search to 10000 units from the cursor. With equal
  // distances the earlier candidate stays.
  float bestDistance = 1e8f;
  for (auto& handle : m_candidates) {
    POCharRef* charRef = handle.Get();
    if (charRef == nullptr || !AcceptsTarget(charRef)) {
      continue;
    }
    const PVec3 at = charRef->GetWorldPositionValue();
    const PVec3 d{at.x - cursor.x, at.y - cursor.y, at.z - cursor.z};
    const float distance = Vec3LengthSquared(d);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = charRef;
    }
  }
  return best;
}

// Keeps the UFO's present height and takes x and z from the controlled object, so the UFO follows
// it sideways without climbing or sinking.
PVec3 PItemController::GetUFOTargetPosition() {
  POCharRef* controlled = m_controlled.Get();
  PUFOCharacter* ufo = GetUFOCharacter();
  const PVec3 at = controlled != nullptr ? controlled->GetWorldPositionValue() : PVec3{};
  const float y = ufo != nullptr ? ufo->GetPosition().y : at.y;
  return PVec3{at.x, y, at.z};
}

void PItemController::Leave() { SetStateIndex(INACTIVE); }

// Needs the target chosen by SelectTarget; with none, the UFO and the button are still claimed but
// no collision group changes. The controller is set on the UFO before the UFO's own state changes.
void PItemController::StartControl() {
  PUFOCharacter* ufo = GetUFOCharacter();
  if (ufo != nullptr) {
    ufo->SetController(this);
  }
  BeginCameraOrbit();
  GameplayHUDs().SetContextOption(kLeaveButton, this);
  if (UsesUFO() && ufo != nullptr) {
    ufo->SetStateIndex(PUFOCharacter::CONTROLLING);
  }
  POCharRef* controlled = m_controlled.Get();
  // The actor is remembered in its own handle, so StopControl restores the group on the same actor
  // and removes the listener from it, whatever the controlled char ref is by then.
  if (PPxActor* actor = SteeredMainActor(controlled)) {
    m_savedGroup = actor->GetGroup();
    m_groupActor = actor;
    actor->SetGroup(kControlGroup, true);
    actor->RegisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  }
  // Starts the smoothed heading at the target's present one; otherwise the camera would swing
  // round from the heading of the last control.
  if (controlled != nullptr) {
    m_heading.Reset(YawFromDirection(AtAxisOf(controlled)) - kQuarterTurn);
  }
  JoinPostPhysics(true);
}

void PItemController::StopControl() {
  if (PUFOCharacter* ufo = GetUFOCharacter()) {
    if (UsesUFO()) {
      ufo->SetStateIndex(PUFOCharacter::NORMAL);
    }
    ufo->SetController(nullptr);
  }
  // A saved group of -1 means that no actor was taken over, which makes this step harmless after a
  // start without an actor.
  PPxActor* actor = m_groupActor.Get();
  if (actor != nullptr && m_savedGroup >= 0) {
    actor->SetGroup(m_savedGroup, true);
    actor->DeregisterEventIdListener(ePhysicsEvent::ePhysicsContactStarted, this);
  }
  m_savedGroup = -1;
  m_groupActor = nullptr;
  // A start item keeps its char ref for the next start. For others it is gone after this line, so
  // subclasses do what needs the char ref before they call this method.
  if (m_isStartItem == 0) {
    m_controlled = nullptr;
  }
  if (GameplayHUDs().GetContextOption(kLeaveButton) == this) {
    GameplayHUDs().SetContextOption(kLeaveButton, nullptr);
  }
  JoinPostPhysics(false);
}

void PItemController::OnStateChanged() {
  PStateMachine::OnStateChanged();
  const int state = GetStateIndex();
  // Previous state -1 is the initial entry from InitOnce, where there is nothing to stop.
  if (state == INACTIVE && GetPreviousStateIndex() != -1) {
    StopControl();
  } else if (state == CONTROLLING) {
    StartControl();
  }
}

void PItemController::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (GetSettings()->GetGamePause() == 0 && GetStateIndex() > INACTIVE) {
    UpdateCameraOrbit(dt);
  }
}

// Tells the cursor which char refs must not count as occluders: the controlled one, the one the
// camera follows and the cursor's combiner.
void PItemController::FrameMovePhysics(float dt) {
  POCharRef* controlled = m_controlled.Get();
  if (GetStateIndex() <= INACTIVE || controlled == nullptr) {
    return;
  }
  PVec3 point = controlled->GetWorldPositionValue();
  // Raises the point to the top of the box, so that the view to the object's upper end counts and
  // not that to its origin. An empty box leaves the origin.
  if (PBoundingBox* box = controlled->GetWorldBoundingBox();
      box != nullptr && box->GetRadius() > 0.0f && box->GetMax().y > point.y) {
    point.y = box->GetMax().y;
  }
  PPlaceItemsGameplay* gameplay = GetPlaceItemsGameplay();
  POstrelCursor* cursor = gameplay != nullptr ? gameplay->GetCursor() : nullptr;
  if (cursor == nullptr) {
    return;
  }
  PBaseArray<POCharRef> keep;
  keep.Add(controlled);
  POstrelCamera* camera = GetOstrelCamera();
  PPositionedCharacter* follow = camera != nullptr ? camera->GetFollowObject() : nullptr;
  if (POCharRef* followed = follow != nullptr ? follow->GetCharRef() : nullptr) {
    keep.Add(followed);
  }
  if (PObject* combiner = cursor->GetCombinerRef()) {
    if (POCharRef* charRef = combiner->AsCharRef()) {
      keep.Add(charRef);
    }
  }
  cursor->UpdateOccluders(keep, point);
}

int PItemController::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // The barrier may be either partner of the contact, so both groups are looked at. The event
  // counts as handled even when neither actor is a barrier.
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::ePhysicsContactStarted) {
    auto* params = dynamic_cast<PPxParams*>(parameter);
    PPxActor* a = params != nullptr ? As<PPxActor>(params->GetNodeA()) : nullptr;
    PPxActor* b = params != nullptr ? As<PPxActor>(params->GetNodeB()) : nullptr;
    if (a != nullptr && b != nullptr) {
      PPxActor* barrier = a->GetGroup() == kBarrierGroup   ? a
                          : b->GetGroup() == kBarrierGroup ? b
                                                           : nullptr;
      PUFOCharacter* ufo = GetUFOCharacter();
      if (barrier != nullptr && ufo != nullptr) {
        ufo->ShowBarrier(ActorCharRef(barrier), params->GetContactPoint());
      }
    }
    return 1;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

// Prepares the orbit from the present view, so that UpdateCameraOrbit carries on from the angle
// the player already sees.
void PItemController::BeginCameraOrbit() {
  POCharRef* controlled = m_controlled.Get();
  if (gameplay::DebugCameraActive() || controlled == nullptr) {
    return;
  }
  POstrelCamera* gameplayCamera = GetOstrelCamera();
  if (m_autoZoomDist > 0.0f && gameplayCamera != nullptr) {
    // AutoZoomDist 0 stands for the maximum zoom and 1 for the minimum. With maximum 20 and
    // minimum 5, a value of 0.5 gives 12.5. A zoom target of 15 is lowered to 12.5, while one of
    // 10 stays.
    const float z = RemapClamped(m_autoZoomDist, 0.0f, 1.0f, gameplayCamera->GetCameraMaxZoom(),
                                 gameplayCamera->GetCameraMinZoom());
    if (gameplayCamera->GetZoom().target > z) {
      gameplayCamera->SetZoomTarget(z);
    }
  }
  PCamera* camera = gameplay::CurrentEngineCamera();
  if (camera == nullptr) {
    return;
  }
  const PVec3 eye = EyeOf(camera);
  PVec3 lookAt{};
  camera->GetLookAtPoint(lookAt);
  const float d = std::hypot(lookAt.x - eye.x, lookAt.z - eye.z);
  PMatrix world = controlled->GetWorldMatrix();
  const PVec3 h = FlatUnit(world.GetAt());
  const PVec3 v = FlatUnit(PVec3{lookAt.x - eye.x, 0.0f, lookAt.z - eye.z});
  // The clamp keeps a dot product that rounding pushed just past 1 from making acos return NaN.
  // acos gives no side, so the sign comes from the x part below: for an unrotated target, view (1,
  // 0, 0) gives +90 degrees and (-1, 0, 0) gives -90.
  m_orbitYaw = std::acos(std::clamp(Vec3Dot(h, v), -1.0f, 1.0f));
  const float* m = world.m;
  const float turnedX = v.x * m[0] + v.y * m[4] + v.z * m[8];
  if (turnedX < 0.0f) {
    m_orbitYaw = -m_orbitYaw;
  }
  // The pivot lies behind the target, as far as the eye is from its look-at point on the ground
  // plane. A target at (10, 0, 10) facing +z with distance 5 gets the pivot (10, 0, 5).
  const PVec3 at = world.GetPos();
  m_orbitPivot = PVec3{at.x - d * h.x, at.y, at.z - d * h.z};
}

// Puts a point on a circle round the target whose radius and height depend on the zoom. The
// direction from the pivot to the target serves as the reference for the heading, so the pivot
// must be kept up to date.
PVec3 PItemController::ComputeOrbitPoint(const PVec3& target, float heading, float offset) {
  const float reference =
      YawFromDirection(
          PVec3{target.x - m_orbitPivot.x, target.y - m_orbitPivot.y, target.z - m_orbitPivot.z}) -
      kQuarterTurn;
  const float theta = WrapNearest(heading, reference, 0.0f, kFullTurn) + offset;
  POstrelCamera* gameplayCamera = GetOstrelCamera();
  const float z = gameplayCamera != nullptr ? gameplayCamera->GetZoom().value : 0.0f;
  // The height factor runs from 0 at zoom 0 to 2 at maximum zoom. With maximum 20 and zoom 10 it
  // is 1, so the point lies 10 above the target and 16 away from it on the ground plane.
  const float k = gameplayCamera != nullptr
                      ? RemapClamped(z, 0.0f, gameplayCamera->GetCameraMaxZoom(), 0.0f, 2.0f)
                      : 0.0f;
  return PVec3{target.x + (z + 6.0f) * std::sin(theta), target.y + k * z,
               target.z + (z + 6.0f) * std::cos(theta)};
}

// Does nothing unless the control camera is current and an object is controlled. The camera looks
// at a point 2 units above the object's origin.
void PItemController::UpdateCameraOrbit(float dt) {
  POCharRef* controlled = m_controlled.Get();
  PCamera* camera = ControlCamera();
  if (camera == nullptr || controlled == nullptr) {
    return;
  }
  const PVec3 at = controlled->GetWorldPositionValue();
  const PVec3 target{at.x, at.y + 2.0f, at.z};
  camera->SetTargetPosition(target);
  POstrelCamera* gameplayCamera = GetOstrelCamera();
  if (gameplayCamera != nullptr) {
    gameplayCamera->HandleControlInput(dt);
  }
  PController* controller = gameplay::ActiveController();
  const float s = controller != nullptr ? controller->GetAxis(POstrelCamera::kAxisRotate) : 0.0f;
  const float sign =
      gameplayCamera != nullptr && gameplayCamera->GetCameraInvertX() != 0 ? 1.0f : -1.0f;
  const float speed = gameplayCamera != nullptr ? gameplayCamera->GetCameraRotateSpeed() : 0.0f;
  // The stick sets an angle and not a turning speed, so releasing it brings the yaw back to 0. The
  // yaw moves at constant speed, and the last step is cut to the rest: speed 2 and dt 0.1 allow
  // 0.2, but with 0.05 left the step is 0.05.
  const float e = s * kOrbitSwing * sign - m_orbitYaw;
  float step = (e > 0.0f ? 1.0f : e < 0.0f ? -1.0f : 0.0f) * dt * speed;
  if (std::fabs(e) < std::fabs(step)) {
    step = e;
  }
  m_orbitYaw += step;
  const float heading = YawFromDirection(AtAxisOf(controlled)) - kQuarterTurn;
  // Brings the heading near the smoothed value by a whole turn. At value 6.2, a new heading of 0.1
  // becomes about 6.38, so the camera moves on a little and doesn't turn back almost a full
  // circle.
  m_heading.target = WrapNearest(heading, m_heading.value, 0.0f, kFullTurn);
  m_heading.Update(dt);
  // The pivot takes the smoothed heading without the player's yaw and the camera takes it with yaw
  // and offset, so the stick doesn't shift the reference for the next frame.
  m_orbitPivot = ComputeOrbitPoint(target, m_heading.value, 0.0f);
  camera->SetPosition(
      ComputeOrbitPoint(target, m_heading.value, m_cameraRotationOffset + m_orbitYaw));
}

PString PItemController::GetContextIcon(int button) { return PString(""); }

void PItemController::GetContextText(int button, PString& text) {
  text = button == kLeaveButton ? gameplayview::TextOf(kLeaveText) : "";
}

// Stays true in the states subclasses add beyond CONTROLLING, so the player can leave from those
// too.
bool PItemController::IsContextEnabled(int button) {
  return button == kLeaveButton && GetStateIndex() > INACTIVE;
}

bool PItemController::IsContextOffered(int button) { return IsContextEnabled(button); }

void PItemController::ActivateContext(int button) {
  if (button == kLeaveButton) {
    Leave();
  }
}

PNODE_DESCRIPTION(PCharRefController) {
  using T = PCharRefController;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::m_moveable, &T::m_moveable>("Moveable").Listed(0),
      Attr::Float<&T::m_rotationStep, &T::m_rotationStep>("RotationStep").Listed(1),
      Attr::Bool<&T::m_discreteRotation, &T::m_discreteRotation>("DiscreteRotation").Listed(2),
      Attr::StringList<&T::m_allowedCharRefs, &T::m_allowedCharRefs>("AllowedCharRefs").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CharRefController",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCharRefController);

PNode* PCharRefController::Clone(PNode* target) {
  return PCloneFromRows<PItemController>(*this, target);
}

PNODE_DESCRIPTION(PRollingBallController) {
  using T = PRollingBallController;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_forceMagnitudeStart, &T::m_forceMagnitudeStart>("ForceMagnitudeStart")
          .Listed(0),
      Attr::Float<&T::m_forceMagnitudeEnd, &T::m_forceMagnitudeEnd>("ForceMagnitudeEnd").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RollingBallController",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PRollingBallController);

PNode* PRollingBallController::Clone(PNode* target) {
  return PCloneFromRows<PItemController>(*this, target);
}

void PRollingBallController::PostInitOnce(PDNode* group) {
  PItemController::PostInitOnce(group);
  m_roll.SetRate(kLeanRate);
  m_pitch.SetRate(kLeanRate);
}

// Answers the camera, which follows this controller after StartControl. On false, out is
// untouched.
bool PRollingBallController::GetPosition(PVec3& out) {
  POCharRef* charRef = GetControlledCharRef();
  if (charRef == nullptr) {
    return false;
  }
  out = charRef->GetWorldPositionValue();
  return true;
}

// Drops a growing ball below the UFO. The base call comes first; without a PDebrisBall on the
// entity the camera still follows, but PushBall has no actor and does nothing.
void PRollingBallController::StartControl() {
  PItemController::StartControl();
  auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity());
  PDebrisBall* ball = entity != nullptr ? gameworld::FirstBehaviour<PDebrisBall>(*entity) : nullptr;
  m_ball = ball;
  PPxActor* actor = ball != nullptr ? ball->GetMainActor() : nullptr;
  if (ball != nullptr) {
    PUFOCharacter* ufo = GetUFOCharacter();
    POCharRef* ballRef = ActorCharRef(actor);
    if (ufo != nullptr && ballRef != nullptr) {
      const PVec3 at = ufo->GetPosition();
      // The ball node is moved first and the pose then pushed to physics, so the body starts under
      // the UFO as well. Both happen before the ball enters INITGROWING.
      ballRef->SetWorldPosition(PVec3{at.x, at.y - kUnderUFO, at.z});
    }
    if (actor != nullptr) {
      actor->PushPoseToPhysics();
    }
    ball->SetStateIndex(PDebrisBall::INITGROWING);
    ball->RegisterEventIdListener(eOstrelMissionEvent::eDebrisBallMelted, this);
  }
  m_ballActor = actor;
  m_roll.SetValue(0.0f, 1);
  m_pitch.SetValue(0.0f, 1);
  if (POstrelCamera* camera = GetOstrelCamera()) {
    camera->SetFollowObject(this);
  }
}

void PRollingBallController::StopControl() {
  // The ball and its char ref are dealt with before the base call at the end, which may clear the
  // controlled char ref.
  if (PDebrisBall* ball = m_ball.Get()) {
    ball->SetActive(false);
    if (POCharRef* charRef = GetControlledCharRef()) {
      charRef->SetVisible(0);
    }
    ball->DeregisterEventIdListener(eOstrelMissionEvent::eDebrisBallMelted, this);
  }
  // UpdateCameraOrbit leaves a rolled up vector on the camera, so it is set upright again for
  // whoever uses the camera next.
  if (PCamera* camera = gameplay::CurrentEngineCamera()) {
    camera->SetUpVector(PVec3{0.0f, 1.0f, 0.0f});
  }
  if (POstrelCamera* camera = GetOstrelCamera();
      camera != nullptr && camera->GetFollowObject() == this) {
    camera->SetFollowObject(nullptr);
  }
  PItemController::StopControl();
}

int PRollingBallController::OnEvent(int groupId, int eventId, PDNode* sender,
                                    PEventParameter* parameter) {
  // A melted ball ends the control: Leave goes INACTIVE, which runs StopControl and with it
  // removes this listener.
  if (groupId == eOstrelMissionEvent::kGroupId &&
      eventId == eOstrelMissionEvent::eDebrisBallMelted) {
    if (POCharRef* charRef = GetControlledCharRef()) {
      charRef->SetVisible(0);
    }
    Leave();
    return 1;
  }
  return PItemController::OnEvent(groupId, eventId, sender, parameter);
}

// Keeps the UFO above an active ball, with the ball's current radius added so that it rises as the
// ball grows. In other ball states the UFO is told its own position and stays where it is.
PVec3 PRollingBallController::GetUFOTargetPosition() {
  PDebrisBall* ball = m_ball.Get();
  POCharRef* ballRef = ActorCharRef(m_ballActor.Get());
  if (ball != nullptr && ballRef != nullptr && ball->GetStateIndex() == PDebrisBall::ACTIVE) {
    const PVec3 at = ballRef->GetWorldPositionValue();
    return PVec3{at.x, at.y + ball->GetCurrentRadius() + kUnderUFO, at.z};
  }
  PUFOCharacter* ufo = GetUFOCharacter();
  return ufo != nullptr ? ufo->GetPosition() : PVec3{0.0f, 0.0f, 0.0f};
}

void PRollingBallController::FrameMovePhysics(float dt) {
  PItemController::FrameMovePhysics(dt);
  if (GetStateIndex() == CONTROLLING) {
    PushBall();
  }
}

// Scales the force with the ball's volume, as a solid ball's mass grows. From radius 1 to 2 the
// volume is 8 times as large, so a start magnitude of 10 becomes 80. A start radius of 0 gives no
// force.
PVec3 PRollingBallController::PushForce(const PVec3& direction, float radius, float radiusStart,
                                        float magnitudeStart) {
  const float startVolume = PDebrisBall::kSphereVolume * radiusStart * radiusStart * radiusStart;
  const float k = startVolume > 0.0f ? PDebrisBall::kSphereVolume * radius * radius * radius /
                                           startVolume * magnitudeStart
                                     : 0.0f;
  PVec3 force{direction.x * k, direction.y * k, direction.z * k};
  // The downward part is a share of the sideways force, measured while y still comes from the
  // direction, which PushBall passes flat.
  force.y = -kGroundPush * Vec3Length(force);
  return force;
}

void PRollingBallController::PushBall() {
  PPxActor* actor = m_ballActor.Get();
  // A kinematic body doesn't react to forces, so no push is tried while the ball is one.
  if (GetPlaceItemsGameplay() == nullptr || actor == nullptr || actor->GetKinematic() != 0) {
    return;
  }
  PController* controller = gameplay::ActiveController();
  const PVec3 input =
      controller != nullptr
          ? PVec3{std::clamp(controller->GetAxis(POstrelCamera::kAxisMoveX), -1.0f, 1.0f), 0.0f,
                  std::clamp(controller->GetAxis(POstrelCamera::kAxisMoveY), -1.0f, 1.0f)}
          : PVec3{0.0f, 0.0f, 0.0f};
  POstrelCamera* camera = GetOstrelCamera();
  const float yaw = camera != nullptr ? camera->GetRotation().value : 0.0f;
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  // Turns the stick into the camera's frame, so that pushing forward rolls the ball away from the
  // viewer. At a yaw of 90 degrees the input (0, 0, 1) becomes (1, 0, 0).
  const PVec3 direction{input.x * c + input.z * s, 0.0f, -input.x * s + input.z * c};
  // Without stick input there is no push at all, the downward part included.
  if (Vec3LengthSquared(direction) <= 0.0f) {
    return;
  }
  PDebrisBall* ball = m_ball.Get();
  if (ball == nullptr) {
    return;
  }
  actor->AddForce(
      PushForce(direction, ball->GetCurrentRadius(), ball->GetRadiusStart(), m_forceMagnitudeStart),
      0);
}

// Replaces the base orbit: the gameplay camera places itself first, then the control camera is
// leaned with the stick. With touch input there is no lean.
void PRollingBallController::UpdateCameraOrbit(float dt) {
  if (POstrelCamera* camera = GetOstrelCamera()) {
    camera->Update(dt, true);
  }
  PCamera* camera = ControlCamera();
  if (GetSettings()->GetUseTouchInput() != 0 || camera == nullptr) {
    return;
  }
  PController* controller = gameplay::ActiveController();
  const float x = controller != nullptr ? controller->GetAxis(POstrelCamera::kAxisMoveX) : 0.0f;
  const float y = controller != nullptr ? controller->GetAxis(POstrelCamera::kAxisMoveY) : 0.0f;
  // The target lean is opposite in sign to the stick: x 0.5 asks for -0.5 * kMaxRoll. Both leans
  // are smoothed, so a flick of the stick doesn't jerk the view.
  m_roll.SetTarget(-RemapClamped(x, -1.0f, 1.0f, -kMaxRoll, kMaxRoll));
  m_pitch.SetTarget(-RemapClamped(y, -1.0f, 1.0f, -kMaxPitch, kMaxPitch));
  m_roll.Update(dt);
  m_pitch.Update(dt);
  const PVec3* targetPoint = camera->GetTargetPosition();
  if (targetPoint == nullptr) {
    return;
  }
  const PVec3 target = *targetPoint;
  const PVec3 eye = EyeOf(camera);
  PVec3 d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
  const float dist = Vec3Length(d);
  if (dist <= 0.0f) {
    return;
  }
  Vec3Normalize(d, d);
  PVec3 up{};
  Vec3Normalize(up, camera->GetUpVector());
  PVec3 side{};
  Vec3Cross(side, d, up);
  // Flattening the side axis removes last frame's roll from it, so the roll doesn't add up over
  // frames. When nothing is left, as with a view straight down, there is no usable side and the
  // lean is skipped.
  side.y = 0.0f;
  if (Vec3LengthSquared(side) <= 0.0f) {
    return;
  }
  Vec3Normalize(side, side);
  PVec3 newUp{};
  // For d (0, 0, 1) and up (0, 1, 0) the side is (-1, 0, 0) and this product is (0, -1, 0); the
  // test below swaps the factors, which gives (0, 1, 0).
  Vec3Cross(newUp, d, side);
  if (newUp.y < 0.0f) {
    Vec3Cross(newUp, side, d);
  }
  camera->SetUpVector(RotateAbout(newUp, d, m_roll.GetValue()));
  // The eye swings about the target at unchanged distance, so pitching doesn't zoom.
  const PVec3 pitched = RotateAbout(d, side, m_pitch.GetValue());
  camera->SetPosition(
      PVec3{target.x - dist * pitched.x, target.y - dist * pitched.y, target.z - dist * pitched.z});
}

PNODE_DESCRIPTION(PCarMagnet) {
  using T = PCarMagnet;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_targetHeight, &T::m_targetHeight>("TargetHeight").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CarMagnet",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCarMagnet);

PNode* PCarMagnet::Clone(PNode* target) { return PCloneFromRows<PItemController>(*this, target); }

// ---- The car controller and the car swarm ----

PNODE_PLAIN_DEFINE(PCarController, PItemController, "CarController");
PNODE_PLAIN_DEFINE(PCarSwarm, PCarController, "CarSwarm");

namespace {

float g_carZoom = 7.0f;  // shared by every car controller: the zoom at the last stop

PPxVehicle* VehicleOf(POCharRef* charRef) {
  return As<PPxVehicle>(BehaviourOfType(charRef, PPxVehicle::s_typeId));
}

void SetStat(const char* name, float value) { ItemCampaign().SetStatFloat(name, value); }

void ConsoleLine(const char* format, double value) {
  char line[96];
  std::snprintf(line, sizeof line, format, value);
  PConsolePrint(line);
}

// Holds a car: no throttle, the brake on.
void HoldCar(PPxVehicle& vehicle) {
  vehicle.m_acceleration = 0.0f;
  vehicle.SetBrakePedal(1.0f);
}

// Every vehicle of the level's physics, in the physics' order.
void CollectLevelVehicles(std::vector<PPxVehicle*>& out) {
  // Goes from the PhysX vehicle to its body, from there through userData to the actor and to the
  // vehicle. userData must hold a PNode pointer or null, because the cast from void* can't check
  // it. Vehicles with a missing link are left out.
  out.clear();
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  for (int i = 0; physics != nullptr && i < physics->GetVehicleCount(); ++i) {
    PxVehicleDrive4W* drive = physics->GetVehicleAt(i);
    PxRigidDynamic* body = drive != nullptr ? drive->getRigidDynamicActor() : nullptr;
    auto* node = body != nullptr ? static_cast<PNode*>(body->userData) : nullptr;
    PPxActor* actor = node != nullptr && node->IsOfType(PPxActor::s_typeId)
                          ? static_cast<PPxActor*>(node)
                          : nullptr;
    if (auto* vehicle = actor != nullptr ? As<PPxVehicle>(actor->GetVehicle()) : nullptr) {
      out.push_back(vehicle);
    }
  }
}

}  // namespace

// A control runs CONTROLLING, WAIT_FOR_START, DRIVING, and may pass through CRASHED. CONTROLLING
// and CRASHED are left again within OnStateChanged.
PCarController::PCarController() {
  AddState("PCarController::WAIT_FOR_START");
  AddState("PCarController::DRIVING");
  AddState("PCarController::CRASHED");
  AddTransitions(CONTROLLING, {WAIT_FOR_START});
  AddTransitions(WAIT_FOR_START, {DRIVING, CONTROLLING, INACTIVE});
  AddTransitions(DRIVING, {CRASHED, CONTROLLING, INACTIVE});
  AddTransitions(CRASHED, {INACTIVE, CONTROLLING});
}

PCarController::~PCarController() = default;

float PCarController::GetSharedCarZoom() { return g_carZoom; }

PPxVehicle* PCarController::GetControlledCar(int i) const {
  return i >= 0 && i < int(m_cars.size()) ? m_cars[std::size_t(i)].vehicle.Get() : nullptr;
}

void PCarController::InitOnce(PDNode* group) {
  PItemController::InitOnce(group);
  // Initialising a car controller sets the shared zoom back to the camera's minimum, so a zoom
  // from an earlier stop is replaced.
  if (POstrelCamera* camera = GetOstrelCamera()) {
    g_carZoom = camera->GetCameraMinZoom();
  }
}

void PCarController::PostInitOnce(PDNode* group) {
  PItemController::PostInitOnce(group);
  PLevel* level = GetCurrentLevel();
  PGroup* layer = level != nullptr ? level->GetLayerByName("itemLayer") : nullptr;
  auto* beam = layer != nullptr ? As<PObject>(layer->GetObjectByName("trackBeamRef")) : nullptr;
  POCharRef* charRef = beam != nullptr ? beam->AsCharRef() : nullptr;
  m_trackBeam = charRef;
  // The beam stays hidden until WAIT_FOR_START. It is optional: later uses test the handle.
  if (charRef != nullptr) {
    charRef->SetVisible(0);
    PCharacter* character = charRef->GetCharacter();
    m_corona = character != nullptr ? As<PObject>(character->GetObjectByName("corona")) : nullptr;
  }
}

void PCarController::FinalCleanup() {
  // The cars refer to their driver, so this controller takes itself out of them before it goes.
  // Cars that have another driver by now are left alone.
  for (SControlledCar& car : m_cars) {
    if (PPxVehicle* vehicle = car.vehicle.Get();
        vehicle != nullptr && vehicle->GetDriver() == this) {
      vehicle->SetDriver(nullptr);
    }
  }
  m_cars.clear();
  if (POstrelCamera* camera = GetOstrelCamera();
      camera != nullptr && camera->GetFollowObject() == this) {
    camera->SetFollowObject(nullptr);
  }
  if (GameplayHUDs().GetContextOption(kSteerButton) == this) {
    GameplayHUDs().SetContextOption(kSteerButton, nullptr);
  }
  PItemController::FinalCleanup();
}

// After a physics reset the control is over; the change to INACTIVE runs StopControl.
void PCarController::ResetPhysics() {
  PItemController::ResetPhysics();
  if (GetStateIndex() > INACTIVE) {
    SetStateIndex(INACTIVE);
  }
}

int PCarController::GetTargetType() { return PPxVehicle::s_typeId; }

// A car qualifies while it is in its normal state and is marked as controllable.
bool PCarController::AcceptsTarget(POCharRef* charRef) {
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  PPxVehicle* vehicle = character != nullptr ? VehicleOf(charRef) : nullptr;
  return vehicle != nullptr && vehicle->GetStateIndex() == PPxVehicle::kNormal &&
         vehicle->m_canBeControlled != 0;
}

bool PCarController::GetPosition(PVec3& out) {
  POCharRef* charRef = GetControlledCharRef();
  if (charRef == nullptr) {
    return false;
  }
  out = charRef->GetWorldPositionValue();
  return true;
}

// Saves driver, throttle and brake so that Leave can hand the car back as it was. Must run before
// StartControl sets the throttle to 0, or 0 would be what is saved.
void PCarController::CollectControlledCars() {
  m_cars.clear();
  PPxVehicle* leader = VehicleOf(GetControlledCharRef());
  m_leader = leader;
  if (leader != nullptr) {
    m_cars.push_back({leader, leader->GetDriver(), leader->m_acceleration, leader->m_brakePedal});
  }
}

// Takes over the level's vehicles whatever their state; the chosen target is just the leader,
// whose values drive the statistics and the crash test.
void PCarSwarm::CollectControlledCars() {
  Cars().clear();
  std::vector<PPxVehicle*> vehicles;
  CollectLevelVehicles(vehicles);
  for (PPxVehicle* vehicle : vehicles) {
    Cars().push_back(
        {vehicle, vehicle->GetDriver(), vehicle->m_acceleration, vehicle->m_brakePedal});
  }
  SetLeader(VehicleOf(GetControlledCharRef()));
}

void PCarController::StartControl() {
  POstrelCamera* camera = GetOstrelCamera();
  // Read before the base call, which runs BeginCameraOrbit and may change the zoom target.
  // StopControl puts it back.
  m_savedZoomTarget = camera != nullptr ? camera->GetZoom().target : 0.0f;
  PItemController::StartControl();
  CollectControlledCars();
  for (SControlledCar& car : m_cars) {
    if (PPxVehicle* vehicle = car.vehicle.Get()) {
      vehicle->m_acceleration = 0.0f;
    }
  }
  // The spin count covers one whole control and isn't restarted per jump or oil patch.
  m_spinTotal = 0.0f;
  PPxVehicle* leader = m_leader.Get();
  m_lastHeading = leader != nullptr ? leader->GetForwardAxis() : PVec3{0.0f, 0.0f, 1.0f};
  m_bestSpin = 0;
  m_inAir = false;
}

void PCarController::StopControl() {
  // Flushes the statistics first, while the controlled char ref is still there: the distance of a
  // jump in progress is measured from it, and the base call may clear it.
  if (m_leader.Get() != nullptr) {
    UpdateStats(0.0f, true);
  }
  PItemController::StopControl();
  GameplayHUDs().SetGameStateText(nullptr);
  if (GameplayHUDs().GetContextOption(kSteerButton) == this) {
    GameplayHUDs().SetContextOption(kSteerButton, nullptr);
  }
  // A car still driven by this controller is left without a driver and at full throttle. After an
  // orderly Leave the drivers are already restored, so those cars fail the test and keep their
  // saved values.
  for (SControlledCar& car : m_cars) {
    PPxVehicle* vehicle = car.vehicle.Get();
    if (vehicle != nullptr && vehicle->GetDriver() == this) {
      vehicle->SetDriver(nullptr);
      vehicle->m_acceleration = 1.0f;
    }
  }
  m_cars.clear();
  POstrelCamera* camera = GetOstrelCamera();
  if (camera != nullptr) {
    if (camera->GetFollowObject() == this) {
      camera->SetFollowObject(nullptr);
    }
    // The zoom the player ended with is kept for the next car, and the zoom target from before the
    // control is restored.
    g_carZoom = camera->GetZoom().value;
    camera->SetZoomTarget(m_savedZoomTarget);
  }
}

void PCarController::ShowTrackBeam(bool on) {
  if (POCharRef* beam = m_trackBeam.Get()) {
    beam->SetVisible(on ? 1 : 0);
  }
}

void PCarController::OnStateChanged() {
  // Read before the base call, which runs StartControl or StopControl for the new state.
  const int previous = GetPreviousStateIndex();
  PItemController::OnStateChanged();
  const int state = GetStateIndex();
  if (previous == DRIVING) {
    ShowTrackBeam(false);
  }
  switch (state) {
    // The base call has already run StartControl, so the cars are collected when WAIT_FOR_START
    // makes this controller their driver.
    case CONTROLLING:
      SetStateIndex(WAIT_FOR_START);
      break;
    case WAIT_FOR_START:
      ShowTrackBeam(true);
      for (SControlledCar& car : m_cars) {
        if (PPxVehicle* vehicle = car.vehicle.Get()) {
          vehicle->SetDriver(this);
        }
      }
      // With touch input there is no button to wait for, so driving begins at once and neither the
      // prompt nor the brake is set.
      if (GetSettings()->GetUseTouchInput() != 0) {
        SetStateIndex(DRIVING);
        break;
      }
      GameplayHUDs().SetGameStateText(gameplayview::TextOf(kContinueText));
      for (SControlledCar& car : m_cars) {
        if (PPxVehicle* vehicle = car.vehicle.Get()) {
          HoldCar(*vehicle);
        }
      }
      break;
    case DRIVING: {
      GameplayHUDs().SetGameStateText(nullptr);
      GameplayHUDs().SetContextOption(kSteerButton, this);
      PPxVehicle* leader = m_leader.Get();
      // Tested before the loop below restores the controls: a throttle of 0 shows that the leader
      // was standing and is now set off.
      if (leader != nullptr && leader->m_acceleration == 0.0f) {
        leader->PlayWheelieEffect();
      }
      for (SControlledCar& car : m_cars) {
        if (PPxVehicle* vehicle = car.vehicle.Get()) {
          vehicle->RestoreInitialControls();
          vehicle->SetBrakePedal(0.0f);
        }
      }
      m_driveTime = 0.0f;
      m_driveTimer = 0.0f;
      m_oilSlideTimer = 0.0f;
      // -1 means "not on oil". ApplyStats turns it to 0 when a slide begins.
      m_oilSlideTime = -1.0f;
      break;
    }
    case CRASHED:
      SetStateIndex(INACTIVE);
      break;
    // Also covers leaving straight from WAIT_FOR_START, which the test for DRIVING above doesn't
    // catch.
    case INACTIVE:
      if (POCharRef* beam = m_trackBeam.Get(); beam != nullptr && beam->GetVisible() != 0) {
        beam->SetVisible(0);
      }
      break;
    default:
      break;
  }
}

void PCarController::FrameMove(float dt) {
  PItemController::FrameMove(dt);
  const int state = GetStateIndex();
  if (state != WAIT_FOR_START && state != DRIVING) {
    return;
  }
  PPxVehicle* leader = m_leader.Get();
  PPxActor* body = leader != nullptr ? leader->GetBody() : nullptr;
  // The beam has no parent that moves it, so it is put on the leader's body in each frame, and its
  // corona takes the body's rotation.
  if (POCharRef* beam = m_trackBeam.Get(); beam != nullptr && body != nullptr) {
    beam->SetWorldPosition(body->GetWorldPositionValue());
    if (PObject* corona = m_corona.Get()) {
      corona->SetQuaternion(body->GetQuaternion());
    }
  }
  PController* controller = gameplay::ActiveController();
  if (state == WAIT_FOR_START) {
    UpdateCameraOrbit(dt);
    if (controller != nullptr && controller->WasButtonPressed(kGoButton) != 0) {
      SetStateIndex(DRIVING);
    } else {
      // The throttle is set to 0 again in each waiting frame, so a car that got some in between
      // doesn't roll off.
      for (SControlledCar& car : m_cars) {
        if (PPxVehicle* vehicle = car.vehicle.Get()) {
          vehicle->m_acceleration = 0.0f;
        }
      }
    }
    return;
  }
  // The delay lets the wreck be seen before the control ends. The return matters, as StopControl
  // has emptied the car list by then.
  if (leader != nullptr && leader->GetStateIndex() == PPxVehicle::kDestroyed &&
      leader->GetStateTime() > kCrashDelay) {
    SetStateIndex(CRASHED);
    return;
  }
  if (GetSettings()->GetGamePause() != 0) {
    return;
  }
  // Counts the time physics has really stepped and not dt, so a frame without a step adds nothing
  // to the statistics.
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  if (leader != nullptr && physics != nullptr && physics->GetSteppedTime() > 0.0f) {
    UpdateStats(physics->GetSteppedTime(), false);
  }
  if (leader != nullptr) {
    UpdateSpin();
  }
}

void PCarController::UpdateStats(float dt, bool flush) {
  PPxVehicle* leader = m_leader.Get();
  if (leader == nullptr) {
    return;
  }
  SCarReading reading;
  // Driving means nearly full throttle, at least 0.9, with the brake fully off. A destroyed car
  // doesn't count as airborne, however it is thrown about.
  reading.driving = leader->m_humanVehicleAcc >= 0.9f && leader->m_brakePedal == 0.0f;
  reading.oily = leader->GetOilFactor() > 0.0f;
  reading.inAir = leader->IsInAir() && leader->GetStateIndex() != PPxVehicle::kDestroyed;
  ApplyStats(reading, dt, flush);
}

// Works from the reading alone and not from the vehicle. With flush, values that are still waiting
// for the next report step go out at once.
void PCarController::ApplyStats(const SCarReading& reading, float dt, bool flush) {
  if (reading.driving) {
    m_driveTime += dt;
  }
  UpdateDriveTimeStat(dt, flush);
  if (reading.oily) {
    // The first frame on oil just starts the count and adds nothing. Three frames of 0.1 with the
    // throttle down give 0, 0.1 and 0.2. Off the oil the time falls back to -1.
    if (m_oilSlideTime < 0.0f) {
      m_oilSlideTime = 0.0f;
    } else if (reading.driving) {
      m_oilSlideTime += dt;
      m_oilSlideTimer += dt;
    }
    if (m_oilSlideTimer > kReportStep || flush) {
      while (m_oilSlideTimer > kReportStep) {
        m_oilSlideTimer -= kReportStep;
      }
      SetStat("OilSlideTime", m_oilSlideTime);
      ConsoleLine("oily %f\n", m_oilSlideTime);
    }
  } else {
    m_oilSlideTime = -1.0f;
  }
  POCharRef* charRef = GetControlledCharRef();
  // Remembers where the car left the ground and reports on landing. A flush in mid-air reports the
  // distance so far.
  if (reading.inAir && !m_inAir) {
    if (charRef != nullptr) {
      m_takeOff = charRef->GetWorldPositionValue();
    }
  } else if (m_inAir && (flush || !reading.inAir)) {
    ReportAirDistance();
  }
  m_inAir = reading.inAir;
  if (reading.driving && m_driveTime > 0.0f) {
    PFloatEventParameter time(m_driveTime);
    ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eCarControlTime, this, &time);
  }
}

// The timer counts the passing time, while the drive time grows just while driving. Returns
// whether a report was made, which the swarm's version builds on.
bool PCarController::UpdateDriveTimeStat(float dt, bool flush) {
  m_driveTimer += dt;
  if (m_driveTimer > kReportStep) {
    // The loop takes out whole steps, so a long frame causes one report: a timer at 2.5 steps ends
    // at 0.5.
    while (m_driveTimer > kReportStep) {
      m_driveTimer -= kReportStep;
    }
    SetStat("DriveTime", m_driveTime);
    return true;
  }
  if (flush) {
    SetStat("DriveTime", m_driveTime);
    return true;
  }
  return false;
}

bool PCarSwarm::UpdateDriveTimeStat(float dt, bool flush) {
  if (!PCarController::UpdateDriveTimeStat(dt, flush)) {
    return false;
  }
  int normal = 0;
  // The squad time is reported when at least kSquadSize cars are in their normal state. Counting
  // stops at that car, so there is one report however many more there are.
  for (SControlledCar& car : Cars()) {
    PPxVehicle* vehicle = car.vehicle.Get();
    if (vehicle != nullptr && vehicle->GetStateIndex() == PPxVehicle::kNormal &&
        ++normal == kSquadSize) {
      ConsoleLine("Updating drivingSquadTime %f\n", GetDriveTime());
      SetStat("SquadLeaderTime", GetDriveTime());
      break;
    }
  }
  return true;
}

void PCarController::ReportAirDistance() {
  POCharRef* charRef = GetControlledCharRef();
  if (charRef == nullptr) {
    return;
  }
  const PVec3 at = charRef->GetWorldPositionValue();
  // Height is ignored and the distance is multiplied by 10: landing 3 and 4 units away in x and z
  // reports 50.
  const float distance = 10.0f * std::hypot(at.x - m_takeOff.x, at.z - m_takeOff.z);
  SetStat("AirDistance", distance);
  ConsoleLine("airDist %f\n", distance);
}

// Rounds the turn down to a step: 200 degrees gives 180, 450 gives 360, and from 1080 on it stays
// 1080. The direction of the turn doesn't matter.
int PCarController::SpinLevel(float radians) {
  const float degrees = std::fabs(radians) / 6.2831855f * 360.0f;
  if (degrees < 90.0f) {
    return 0;
  }
  if (degrees < 180.0f) {
    return 90;
  }
  if (degrees < 360.0f) {
    return 180;
  }
  if (degrees < 720.0f) {
    return 360;
  }
  return degrees < 1080.0f ? 720 : 1080;
}

void PCarController::UpdateSpin() {
  if (PPxVehicle* leader = m_leader.Get()) {
    AccumulateSpin(leader->GetForwardAxis(), leader->GetOilFactor() > 0.0f || leader->IsInAir());
  }
}

// Adds up the signed turn between frames, so turning back takes away from the total. From heading
// (0, 0, 1), a turn to (1, 0, 0) counts +90 degrees and one to (-1, 0, 0) counts -90.
void PCarController::AccumulateSpin(const PVec3& f, bool spinning) {
  if (spinning) {
    float angle = std::acos(std::clamp(Vec3Dot(m_lastHeading, f), -1.0f, 1.0f));
    if (m_lastHeading.x * f.z - m_lastHeading.z * f.x > 0.0f) {
      angle = -angle;
    }
    m_spinTotal += angle;
    const int level = SpinLevel(m_spinTotal);
    // A step is paid once per control. A spin that passes 90, 180 and 360 one after the other
    // hands out 90 + 180 + 360 = 630 points.
    if (level > m_bestSpin) {
      m_bestSpin = level;
      ItemCampaign().AddPoints(GetControlledCharRef(), level);
    }
  }
  // Updated outside a spin too, so that ordinary steering isn't counted when the next spin begins.
  m_lastHeading = f;
}

// Leaving while the leader has throttle goes through CRASHED, and the item is used up. From a
// standing or waiting car the item goes back to the inventory and the cars get their saved driver,
// throttle and brake.
void PCarController::Leave() {
  PPxVehicle* leader = m_leader.Get();
  if (GetStateIndex() == DRIVING && leader != nullptr && leader->m_acceleration != 0.0f) {
    SetStateIndex(CRASHED);
    return;
  }
  auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity());
  PActionItem* item = entity != nullptr ? gameworld::FirstBehaviour<PActionItem>(*entity) : nullptr;
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal();
      inventory != nullptr && item != nullptr) {
    inventory->AddItem(item, false, false, false);
  }
  for (SControlledCar& car : m_cars) {
    if (PPxVehicle* vehicle = car.vehicle.Get()) {
      vehicle->m_acceleration = car.acceleration;
      vehicle->SetBrakePedal(car.brakePedal);
      vehicle->SetDriver(car.driver);
    }
  }
  // Must come after the loop, because StopControl empties the car list and treats cars still
  // driven by this controller differently.
  SetStateIndex(INACTIVE);
}

void PCarController::BeginCameraOrbit() {
  POstrelCamera* camera = GetOstrelCamera();
  // Without touch input the zoom last used with a car is picked up again, and the base orbit's
  // start angle isn't computed.
  if (GetSettings()->GetUseTouchInput() == 0) {
    if (camera != nullptr) {
      camera->SetZoomTarget(g_carZoom);
    }
    return;
  }
  // The car controller HUD's scheme switch stays off here: the camera follows the car.
  m_touchScheme = false;
  if (camera == nullptr) {
    return;
  }
  camera->TakeOverEngineCamera();
  const float z = RemapClamped(GetAutoZoomDist() * 0.5f, 0.0f, 1.0f, camera->GetCameraMaxZoom(),
                               camera->GetCameraMinZoom());
  // Here the zoom target is just raised, while the base lowers it. With maximum 20, minimum 5 and
  // AutoZoomDist 1, half of that gives 12.5: a target of 10 becomes 12.5, one of 15 stays.
  if (camera->GetZoom().target < z) {
    camera->SetZoomTarget(z);
  }
  camera->SetFollowObject(this);
}

// The gameplay camera updates first; the base orbit then sets the final position if the control
// camera is current.
void PCarController::UpdateCameraOrbit(float dt) {
  if (POstrelCamera* camera = GetOstrelCamera()) {
    camera->Update(dt, true);
  }
  PItemController::UpdateCameraOrbit(dt);
}

PString PCarController::GetContextIcon(int button) { return PString(""); }

void PCarController::GetContextText(int button, PString& text) {
  if (button == kSteerButton) {
    text = gameplayview::TextOf(kSteerText);
    return;
  }
  PItemController::GetContextText(button, text);
}

bool PCarController::IsContextEnabled(int button) {
  return button == kSteerButton || PItemController::IsContextEnabled(button);
}

bool PCarController::IsContextOffered(int button) {
  return button == kSteerButton || PItemController::IsContextOffered(button);
}

// The steer button is shown as a hint, so pressing it does nothing here; other buttons go to the
// base.
void PCarController::ActivateContext(int button) {
  if (button != kSteerButton) {
    PItemController::ActivateContext(button);
  }
}

// ---- The UFO-carried items ----

PNODE_PLAIN_DEFINE(PUFOItemController, PItemController, "UFOItemController");
PNODE_PLAIN_DEFINE(PUFOBallController, PUFOItemController, "UFOBallController");
PNODE_PLAIN_DEFINE(PUFODebrisBallController, PUFOBallController, "UFODebrisBallController");
PNODE_PLAIN_DEFINE(PUFOMagnetController, PUFOBallController, "UFOMagnetController");

// The character of the item itself, not of the UFO. The const_cast is needed because
// GetBehaviourEntity isn't a const method.
PCharacter* PUFOItemController::ItemCharacter() const {
  auto* entity =
      dynamic_cast<PEntity*>(const_cast<PUFOItemController*>(this)->GetBehaviourEntity());
  PObject* node = entity != nullptr ? entity->GetCharRefNode() : nullptr;
  POCharRef* charRef = node != nullptr ? node->AsCharRef() : nullptr;
  return charRef != nullptr ? charRef->GetCharacter() : nullptr;
}

void PUFOItemController::PostInitOnce(PDNode* group) {
  PItemController::PostInitOnce(group);
  PCharacter* character = ItemCharacter();
  m_anchor = character != nullptr ? As<PObject>(character->GetObjectByName(kAnchorName)) : nullptr;
}

// A UFO is enough: the walkable rectangle and AcceptsTarget play no part for something that hangs
// from it.
bool PUFOItemController::CanStartControl() { return GetUFOCharacter() != nullptr; }

// Takes the entity's own char ref, so the candidates that InitOnce lists for the UFO type go
// unused here.
POCharRef* PUFOItemController::FindTarget() {
  auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity());
  PObject* node = entity != nullptr ? entity->GetCharRefNode() : nullptr;
  return node != nullptr ? node->AsCharRef() : nullptr;
}

int PUFOItemController::GetTargetType() { return PUFOCharacter::s_typeId; }

void PUFOItemController::UpdateCameraOrbit(float dt) {
  if (POstrelCamera* camera = GetOstrelCamera()) {
    camera->Update(dt, true);
  }
}

// Hides the item before the state change, which may clear the controlled char ref. StopAsItem
// hides it as well, for when the state goes INACTIVE without Leave.
void PUFOItemController::Leave() {
  if (POCharRef* charRef = GetControlledCharRef()) {
    charRef->SetVisible(0);
  }
  PItemController::Leave();
}

void PUFOItemController::StopAsItem() {
  if (POCharRef* charRef = GetControlledCharRef()) {
    charRef->SetVisible(0);
  }
  PItemController::StopControl();
}

void PUFOItemController::StopControl() { StopAsItem(); }

// Puts the hanging parts into their rest pose and rebuilds the joints from there. Anything that
// moves the parts in a subclass has to come after this call.
void PUFOItemController::StartControl() {
  PItemController::StartControl();
  // A kinematic anchor is moved by its pose, so the weight of the load can't drag it away.
  if (auto* anchor = As<PPxActor>(m_anchor.Get())) {
    anchor->SetKinematic(1);
  }
  PCharacter* character = ItemCharacter();
  if (character == nullptr) {
    return;
  }
  // Collision is on just for the reset and the rebuilding of the joints. The list holds the actors
  // that were switched here, so those that had collision before keep it.
  PBaseArray<PPxActor> switched;
  PBaseArray<PPxActor> actors;
  gameworld::CollectActors(character, actors);
  for (PPxActor* actor : actors) {
    if (actor->GetCollisionEnabled() == 0) {
      actor->SetCollisionEnabled(1);
      switched.Add(actor);
    }
  }
  character->ResetPhysics();
  // Finishes a step that may be running, then runs one of zero length, so no time passes before
  // the joints are rebuilt.
  if (PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel())) {
    physics->FinishStep();
    physics->StartStep(0.0f);
    physics->FinishStep();
  }
  for (int i = 0; i < character->GetDependencyNodeCount(); ++i) {
    if (auto* joint = As<PPxJoint>(character->GetDependencyNode(i))) {
      joint->Rebuild();
    }
  }
  for (PPxActor* actor : switched) {
    actor->SetCollisionEnabled(0);
  }
}

// Joins the post-physics step already at init, before a control starts, which is why
// FrameMovePhysics tests the state itself.
void PUFOBallController::InitOnce(PDNode* group) {
  PUFOItemController::InitOnce(group);
  JoinPostPhysics(true);
}

void PUFOBallController::StartControl() {
  PUFOItemController::StartControl();
  PCharacter* character = ItemCharacter();
  m_ball = character != nullptr ? As<PPxActor>(character->GetObjectByName(kBallName)) : nullptr;
}

// Calms the ball in two places: near the UFO's height and near the end of the rope. Returns the
// new velocity and touches no body, so it can be tried with plain numbers.
PVec3 PUFOBallController::RopeVelocity(const PVec3& ball, const PVec3& velocity, const PVec3& ufo,
                                       float ropeLength) {
  PVec3 v = velocity;
  const float h = ufo.y - 2.0f;
  // Upward speed fades over the last 2 units below the UFO: 1 unit below it the speed is halved,
  // level with it none is left. Falling isn't slowed.
  if (ball.y > h && v.y > 0.0f) {
    v.y *= 1.0f - (ball.y - h) * 0.5f;
  }
  if (Vec3LengthSquared(v) > 0.0f) {
    const PVec3 d{ufo.x - ball.x, ufo.y - ball.y, ufo.z - ball.z};
    const float length = Vec3Length(d);
    // Acts in the last unit of rope, on the part of the velocity that points to the UFO. With rope
    // 10 and distance 9.25, k is 0.75, so a speed of 4 toward the UFO drops by 3 to 1.
    if (length > ropeLength - 1.0f && length < ropeLength) {
      const float k = ropeLength - length;
      const PVec3 n{d.x / length, d.y / length, d.z / length};
      const float p = Vec3Dot(n, v);
      if (p > 0.0f) {
        v = PVec3{v.x - n.x * p * k, v.y - n.y * p * k, v.z - n.z * p * k};
      }
    }
  }
  return v;
}

void PUFOBallController::FrameMovePhysics(float dt) {
  if (GetStateIndex() <= INACTIVE) {
    return;
  }
  PItemController::FrameMovePhysics(dt);
  PPxActor* ball = m_ball.Get();
  PUFOCharacter* ufo = GetUFOCharacter();
  PxRigidDynamic* body = ball != nullptr ? ball->GetDynamicActor() : nullptr;
  POCharRef* ufoRef = ufo != nullptr ? ufo->GetCharRef() : nullptr;
  if (body == nullptr || ufoRef == nullptr) {
    return;
  }
  const PVec3 u = ufoRef->GetWorldPositionValue();
  PxTransform pose = body->getGlobalPose();
  const PVec3 at{pose.p.x, pose.p.y, pose.p.z};
  // A ball that got above the UFO is set back to its height; x and z stay.
  if (at.y > u.y) {
    pose.p.y = u.y;
    body->setGlobalPose(pose);
  }
  const PxVec3 lin = body->getLinearVelocity();
  // The rope length is the ball's initial distance below its origin, taken without sign.
  const float rope = std::fabs(ball->m_initialPosition.y);
  const PVec3 v = RopeVelocity(at, PVec3{lin.x, lin.y, lin.z}, u, rope);
  body->setLinearVelocity(PxVec3(v.x, v.y, v.z), true);
}

void PUFODebrisBallController::StartControl() {
  PUFOBallController::StartControl();
  PCharacter* character = ItemCharacter();
  // The character's dependency nodes are searched first, then the entity's behaviours.
  PDebrisBall* debris =
      character != nullptr
          ? As<PDebrisBall>(character->GetDependencyNodeByType(PDebrisBall::s_typeId))
          : nullptr;
  if (debris == nullptr) {
    if (auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity())) {
      debris = gameworld::FirstBehaviour<PDebrisBall>(*entity);
    }
  }
  m_debris = debris;
  if (debris != nullptr) {
    // The hanging ball becomes the main actor before the reset, so that the reset works on it. The
    // base call above has already looked the ball up.
    if (PPxActor* ball = GetBallActor()) {
      debris->SetMainActor(ball);
    }
    debris->ResetPhysics();
  }
  GameplayHUDs().SetContextOption(kEatButton, this);
}

void PUFODebrisBallController::StopControl() {
  if (GameplayHUDs().GetContextOption(kEatButton) == this) {
    GameplayHUDs().SetContextOption(kEatButton, nullptr);
  }
  PUFOBallController::StopControl();
}

PString PUFODebrisBallController::GetContextIcon(int button) {
  return PString(button == kEatButton ? "UFOItem" : "");
}

void PUFODebrisBallController::GetContextText(int button, PString& text) {
  if (button != kEatButton) {
    PItemController::GetContextText(button, text);
    return;
  }
  PDebrisBall* debris = m_debris.Get();
  // The text names what a press will do, so an active ball shows the "off" text.
  text = gameplayview::TextOf(debris != nullptr && debris->GetActive()
                                  ? "/global/debrisBall/eatingOff"
                                  : "/global/debrisBall/eatingOn");
}

bool PUFODebrisBallController::IsContextEnabled(int button) {
  return button == kEatButton ? IsControlling() : PItemController::IsContextEnabled(button);
}

bool PUFODebrisBallController::IsContextOffered(int button) { return IsContextEnabled(button); }

void PUFODebrisBallController::ActivateContext(int button) {
  if (button != kEatButton) {
    PItemController::ActivateContext(button);
    return;
  }
  if (PDebrisBall* debris = m_debris.Get(); debris != nullptr && IsControlling()) {
    debris->SetActive(!debris->GetActive());
  }
}

// Sets the magnet up but doesn't switch it on; FrameMove does that when the player presses the
// button.
void PUFOMagnetController::StartControl() {
  PUFOBallController::StartControl();
  PCharacter* character = ItemCharacter();
  PPxTouchMagnet* magnet =
      character != nullptr
          ? As<PPxTouchMagnet>(character->GetDependencyNodeByType(PPxTouchMagnet::s_typeId))
          : nullptr;
  m_magnet = magnet;
  if (magnet != nullptr) {
    magnet->m_magnetisedGroup = kAttractedGroup;
    magnet->m_maxMagnetisedObjects = kContactChaining;
  }
  GameplayHUDs().SetContextOption(kMagnetButton, this);
  SetHeldGroupCollision(false);
}

// This is a rule between two groups for the level's whole physics and not for this magnet alone,
// so StopControl must turn it back on.
void PUFOMagnetController::SetHeldGroupCollision(bool on) {
  if (PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel())) {
    physics->SetGroupsCollide(kIgnoredGroup, PPxTouchMagnet::kMagnetisedActorGroup, on);
  }
}

void PUFOMagnetController::StopControl() {
  // The magnet is switched off before the groups collide again and before the base call hides the
  // item.
  if (PPxTouchMagnet* magnet = m_magnet.Get()) {
    magnet->SetMagnetOn(0);
  }
  if (GameplayHUDs().GetContextOption(kMagnetButton) == this) {
    GameplayHUDs().SetContextOption(kMagnetButton, nullptr);
  }
  SetHeldGroupCollision(true);
  PUFOBallController::StopControl();
}

void PUFOMagnetController::FrameMove(float dt) {
  PUFOBallController::FrameMove(dt);
  PController* controller = gameplay::ActiveController();
  PPxTouchMagnet* magnet = m_magnet.Get();
  if (GetStateIndex() == CONTROLLING && magnet != nullptr && controller != nullptr &&
      controller->WasButtonPressed(kSwitchButton) != 0) {
    magnet->SetMagnetOn(magnet->m_magnetOn != 0 ? 0 : 1);
  }
}

PString PUFOMagnetController::GetContextIcon(int button) {
  return PString(button == kMagnetButton ? "UFOItem" : "");
}

void PUFOMagnetController::GetContextText(int button, PString& text) {
  if (button != kMagnetButton) {
    PItemController::GetContextText(button, text);
    return;
  }
  PPxTouchMagnet* magnet = m_magnet.Get();
  text = gameplayview::TextOf(magnet != nullptr && magnet->m_magnetOn != 0
                                  ? "/global/magnet/magnetOff"
                                  : "/global/magnet/magnetOn");
}

bool PUFOMagnetController::IsContextEnabled(int button) {
  return button == kMagnetButton ? IsControlling() : PItemController::IsContextEnabled(button);
}

bool PUFOMagnetController::IsContextOffered(int button) { return IsContextEnabled(button); }

// The context button just shows the hint; the switching happens in FrameMove, from the
// controller's own button.
void PUFOMagnetController::ActivateContext(int button) {
  if (button != kMagnetButton) {
    PItemController::ActivateContext(button);
  }
}

// ---- The char-ref controller, the crane and the engine starter ----

PNODE_PLAIN_DEFINE(PEngineStarter, PItemController, "EngineStarter");
PNODE_PLAIN_DEFINE(PCraneController, PCharRefController, "CraneController");

int PEngineStarter::GetTargetType() { return PPxVehicle::s_typeId; }

// Accepts a car whose driver is a path driver in its blocked state; a car without a driver is
// refused.
bool PEngineStarter::AcceptsTarget(POCharRef* charRef) {
  PPxVehicle* vehicle = VehicleOf(charRef);
  IPxVehicleDriver* driver = vehicle != nullptr ? vehicle->GetDriver() : nullptr;
  auto* path = driver != nullptr ? As<PPathDriver>(driver->GetDriverNode()) : nullptr;
  return path != nullptr && path->GetStateIndex() == PPathDriver::kBlocked;
}

void PEngineStarter::OnStateChanged() {
  if (GetStateIndex() == CONTROLLING) {
    // The start is an instant: no change event, no script hook, no start protocol.
    if (PPxVehicle* vehicle = VehicleOf(GetControlledCharRef())) {
      vehicle->m_acceleration = 1.0f;
    }
    // Runs OnStateChanged once more, this time down to the base, whose StopControl copes with a
    // start that took no actor: the saved group is still -1.
    SetStateIndex(INACTIVE);
    return;
  }
  PItemController::OnStateChanged();
}

// The order of the allowed names is their priority: the first one the cursor has highlighted wins,
// even if another is nearer.
POCharRef* PCharRefController::FindTarget() {
  PPlaceItemsGameplay* gameplay = GetPlaceItemsGameplay();
  POstrelCursor* cursor = gameplay != nullptr ? gameplay->GetCursor() : nullptr;
  for (int i = 0; cursor != nullptr && i < m_allowedCharRefs.GetCount(); ++i) {
    if (POCharRef* found = cursor->FindHighlightedByName(m_allowedCharRefs.GetAt(i).c_str())) {
      return found;
    }
  }
  return nullptr;
}

bool PCharRefController::AcceptsTarget(POCharRef* charRef) {
  for (int i = 0; charRef != nullptr && i < m_allowedCharRefs.GetCount(); ++i) {
    if (std::strcmp(m_allowedCharRefs.GetAt(i).c_str(), charRef->GetName()) == 0) {
      return true;
    }
  }
  return false;
}

// Does nothing without an "aniPlayer" behaviour. Needs the controlled char ref, so it has to run
// before the base StopControl.
void PCharRefController::PauseAnimation(bool pause) {
  POCharRef* charRef = GetControlledCharRef();
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  if (auto* player = character != nullptr
                         ? As<PAniPlayer>(character->GetBehaviourByName("aniPlayer"))
                         : nullptr) {
    player->SetPause(pause);
  }
}

void PCharRefController::StartControl() {
  JoinPostPhysics(true);
  PauseAnimation(true);
  PItemController::StartControl();
}

// The animation is resumed before the base call, which may clear the char ref that PauseAnimation
// goes through.
void PCharRefController::StopControl() {
  JoinPostPhysics(false);
  PauseAnimation(false);
  PItemController::StopControl();
}

void PCharRefController::FrameMovePhysics(float dt) {
  PItemController::FrameMovePhysics(dt);
  if (GetStateIndex() == CONTROLLING) {
    TurnByStick(dt);
  }
}

void PCharRefController::TurnByStick(float dt) {
  PController* controller = gameplay::ActiveController();
  const float s = controller != nullptr ? controller->GetAxis(kStickX) : 0.0f;
  // Discrete turning reads the step as degrees per call, so 90 at full stick gives 1.57 radians
  // each time. Otherwise it is radians per second: a step of 2 with dt 0.02 gives 0.04.
  const float angle =
      m_discreteRotation != 0 ? s * m_rotationStep * 0.017453292f : s * m_rotationStep * dt;
  if (angle != 0.0f) {
    TurnBy(angle);
  }
}

void PCharRefController::TurnBy(float angle) {
  POCharRef* charRef = GetControlledCharRef();
  if (charRef == nullptr) {
    return;
  }
  // Replaces the rotation as a whole by one about the y axis, so a tilt the char ref had is lost.
  const float h = HeadingFromDirection(AtAxisOf(charRef));
  PMatrix turn;
  MatrixRotationY(turn, angle - h);
  PQuat q{};
  QuatFromMatrix(q, turn);
  charRef->SetQuaternion(q);
}

PPxDistanceJoint* PCraneController::GetChainJoint(int i) const {
  return i >= 0 && i < int(m_chain.size()) ? m_chain[std::size_t(i)].Get() : nullptr;
}

void PCraneController::StartControl() {
  PCharRefController::StartControl();
  POCharRef* charRef = GetControlledCharRef();
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  m_magnet = character != nullptr ? As<PPxActor>(character->GetObjectByName("magnet")) : nullptr;
  m_anchor =
      character != nullptr ? As<PPxActor>(character->GetObjectByName("chainAnchor")) : nullptr;
  PPxActor* anchor = m_anchor.Get();
  // A crane without magnet or anchor can't be steered: going INACTIVE runs StopControl, which
  // undoes what the base call set up. Past this test the character can't be null, since both parts
  // came from it.
  if (m_magnet.Get() == nullptr || anchor == nullptr) {
    SetStateIndex(INACTIVE);
    return;
  }
  // The anchor's initial position is the outer end of the trolley's way, 3 units from the axis the
  // inner one, and it moves 2 units per second. Outer (0, 4, 8) gives inner (0, 0, 3) and step (0,
  // 0, 2).
  m_outer = anchor->m_initialPosition;
  const PVec3 u = FlatUnit(m_outer);
  m_inner = PVec3{3.0f * u.x, 0.0f, 3.0f * u.z};
  m_step = PVec3{2.0f * u.x, 0.0f, 2.0f * u.z};
  m_chain.clear();
  CollectChainJoints(m_magnet.Get());
  m_touchMagnet = As<PPxTouchMagnet>(character->GetBehaviourByName("pxTouchMagnet"));
  if (PPxTouchMagnet* magnet = m_touchMagnet.Get()) {
    magnet->SetMagnetOn(1);
  }
}

// Follows the distance joints from actor to actor. A joint is stored before the search goes on,
// and stored joints are skipped; without that, two linked actors would send the search back and
// forth without end.
void PCraneController::CollectChainJoints(PPxActor* actor) {
  for (int i = 0; actor != nullptr && i < actor->GetJointCount(); ++i) {
    auto* joint = As<PPxDistanceJoint>(actor->GetJoint(i));
    if (joint == nullptr || std::any_of(m_chain.begin(), m_chain.end(),
                                        [&](const auto& h) { return h.Get() == joint; })) {
      continue;
    }
    m_chain.emplace_back(joint);
    for (PPxActor* other : {joint->GetPxActor0(), joint->GetPxActor1()}) {
      if (other != nullptr && other != actor) {
        CollectChainJoints(other);
      }
    }
  }
}

// Moves the trolley and clamps each component by its size, so it works for negative directions
// too. With outer z 8, inner z 3 and a move of 1, z 7.5 going out ends at 8 and z 3.2 coming in
// ends at 3.
PVec3 PCraneController::TrolleyPosition(const PVec3& from, float dt, float stick) const {
  PVec3 p{from.x + m_step.x * dt * stick, from.y + m_step.y * dt * stick,
          from.z + m_step.z * dt * stick};
  auto clamp = [](float v, float outer, float inner) {
    if (std::fabs(v) > std::fabs(outer)) {
      return outer;
    }
    return std::fabs(v) < std::fabs(inner) ? inner : v;
  };
  return PVec3{clamp(p.x, m_outer.x, m_inner.x), clamp(p.y, m_outer.y, m_inner.y),
               clamp(p.z, m_outer.z, m_inner.z)};
}

void PCraneController::FrameMovePhysics(float dt) {
  PCharRefController::FrameMovePhysics(dt);
  PPxActor* anchor = m_anchor.Get();
  if (GetStateIndex() != CONTROLLING || anchor == nullptr) {
    return;
  }
  PController* controller = gameplay::ActiveController();
  float dl = 0.0f;
  // When both buttons are down, the longer one wins. The change goes to each joint, so a chain of
  // three joints grows by 3 units per second, and no joint gets shorter than 0.
  if (controller != nullptr && controller->IsButtonDown(kLongerButton) != 0) {
    dl = dt;
  } else if (controller != nullptr && controller->IsButtonDown(kShorterButton) != 0) {
    dl = -dt;
  }
  for (auto& handle : m_chain) {
    if (PPxDistanceJoint* joint = handle.Get()) {
      joint->SetLength(std::max(joint->m_length + dl, 0.0f));
    }
  }
  const float stick = controller != nullptr ? controller->GetAxis(kStickY) : 0.0f;
  anchor->SetPosition(TrolleyPosition(anchor->GetPosition(), dt, stick));
  // Hands the new position to the body; the chain hangs from that body and not from the node.
  anchor->PushPoseToPhysics();
}

// Repeats the steps of PCharRefController::StopControl instead of calling it, so a change there
// has to be made here too. The magnet lets go before the rest is undone.
void PCraneController::StopControl() {
  m_magnet = nullptr;
  if (PPxTouchMagnet* magnet = m_touchMagnet.Get()) {
    magnet->SetMagnetOn(0);
  }
  m_touchMagnet = nullptr;
  JoinPostPhysics(false);
  PauseAnimation(false);
  PItemController::StopControl();
}

// ---- The car magnet ----

void PCarMagnet::PostInitOnce(PDNode* group) {
  PItemController::PostInitOnce(group);
  // The band follows from the target height once, here; a later change of the height doesn't move
  // it.
  m_band = m_targetHeight * kBand;
  PLevel* level = GetCurrentLevel();
  m_startFX =
      level != nullptr ? As<PSpecialFXCharServer>(level->GetDNodeByName(kStartFXName)) : nullptr;
}

// Lists the level's cars anew at each physics reset, whatever their state; IsPullable sorts them
// out at use.
void PCarMagnet::ResetPhysics() {
  PItemController::ResetPhysics();
  std::vector<PPxVehicle*> vehicles;
  CollectLevelVehicles(vehicles);
  m_cars.clear();
  for (PPxVehicle* vehicle : vehicles) {
    m_cars.emplace_back(vehicle);
  }
}

bool PCarMagnet::IsPullable(PPxVehicle& car) {
  // Effectively visible: the body, its char ref and the char ref's parent group.
  PPxActor* body = car.GetBody();
  return body != nullptr && body->IsEffectivelyVisible() &&
         car.GetStateIndex() != PPxVehicle::kDestroyed;
}

// Needs no target under the cursor: one car that can be pulled is enough.
bool PCarMagnet::CanStartControl() {
  if (m_cars.empty()) {
    ResetPhysics();  // the level's cars, before its first physics reset
  }
  return std::any_of(m_cars.begin(), m_cars.end(), [](const PNodeHandle<PPxVehicle>& car) {
    return car.Get() != nullptr && IsPullable(*car.Get());
  });
}

void PCarMagnet::StartControl() {
  PItemController::StartControl();
  if (m_cars.empty()) {
    ResetPhysics();
  }
  m_pointsAtStart = ItemCampaign().GetPointsTotal();
  // Gravity goes off for the listed cars, including those that can't be pulled at the moment.
  // StopControl turns it on again for the same list.
  for (auto& handle : m_cars) {
    PPxVehicle* car = handle.Get();
    if (PPxActor* body = car != nullptr ? car->GetBody() : nullptr) {
      body->SetGravityEnabled(0);
    }
  }
  if (PSpecialFXCharServer* fx = m_startFX.Get()) {
    PPlaceItemsGameplay* gameplay = GetPlaceItemsGameplay();
    fx->PlayEffectVecRandomRotation(
        gameplayview::CursorPosition(gameplay != nullptr ? gameplay->GetCursor() : nullptr));
  }
}

void PCarMagnet::StopControl() {
  PItemController::StopControl();
  // The points gained during the control count as its damage: 1200 at the start and 1750 at the
  // end report 550.
  const int damage = ItemCampaign().GetPointsTotal() - m_pointsAtStart;
  char line[64];
  std::snprintf(line, sizeof line, "MagnetismDamage %d\n", damage);
  PConsolePrint(line);
  ItemCampaign().SetStatInt("MagnetismDamage", damage);
  for (auto& handle : m_cars) {
    PPxVehicle* car = handle.Get();
    if (PPxActor* body = car != nullptr ? car->GetBody() : nullptr) {
      body->SetGravityEnabled(1);
    }
  }
}

// Below the band a car rises, above it the car sinks and tumbles, and inside it keeps its
// direction, so it bobs up and down. With target 10 and band 2, y 5 rises, y 13 sinks tumbling,
// and y 9 with a downward speed goes on sinking.
float PCarMagnet::AimedSpeed(float y, float vy, float target, float band, bool& tumble) {
  tumble = false;
  if (std::fabs(y - target) < band) {
    return vy < 0.0f ? -kLiftSpeed : kLiftSpeed;
  }
  if (y < target) {
    return kLiftSpeed;
  }
  tumble = true;
  return -kLiftSpeed;
}

void PCarMagnet::PullCar(PPxVehicle& car) {
  PPxActor* body = car.GetBody();
  if (body == nullptr || !IsPullable(car)) {
    return;
  }
  // Catches a car whose gravity came back on during the control.
  if (body->m_gravityEnabled != 0) {
    body->SetGravityEnabled(0);
  }
  const float y = body->GetWorldPositionValue().y;
  const float vy = car.GetLinearVelocity().y;
  bool tumble = false;
  const float a = AimedSpeed(y, vy, m_targetHeight, m_band, tumble);
  // The push is the gap between the wanted and the present vertical speed, so it fades as the car
  // reaches that speed: at half of it, half the push is left.
  body->AddForce(PVec3{0.0f, a - vy, 0.0f}, 3);
  if (tumble) {
    body->AddTorque(
        PVec3{RandomFloat(0.0f, 1.0f), RandomFloat(0.0f, 1.0f), RandomFloat(0.0f, 1.0f)}, 3);
  }
}

void PCarMagnet::FrameMove(float dt) {
  PItemController::FrameMove(dt);
  if (GetStateIndex() != CONTROLLING || GetSettings()->GetGamePause() != 0) {
    return;
  }
  for (auto& handle : m_cars) {
    if (PPxVehicle* car = handle.Get()) {
      PullCar(*car);
    }
  }
  // One random car plays its signal effect at intervals between 0.5 and 4 seconds. The timer
  // stands still while the game is paused.
  if (m_signalTimer <= 0.0f) {
    m_signalTimer = RandomFloat(0.5f, 4.0f);
    if (!m_cars.empty()) {
      // The min keeps the index in the list even if the random number equals the upper bound.
      const int pick = std::min(RandomInt(0, int(m_cars.size())), int(m_cars.size()) - 1);
      if (PPxVehicle* car = m_cars[std::size_t(pick)].Get()) {
        car->PlayCarSignalEffect();
      }
    }
  } else {
    m_signalTimer -= dt;
  }
}

// Uses the gameplay camera's own update in place of the base orbit, as the magnet acts on many
// cars and not on one to circle round.
void PCarMagnet::UpdateCameraOrbit(float dt) {
  if (POstrelCamera* camera = GetOstrelCamera()) {
    camera->Update(dt, true);
  }
}
