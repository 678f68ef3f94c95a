/*
 * Steers the view of a mission level: pad axes, pointer drags and touches become targets for
 * damped followers, and the engine camera is placed from the followers' values. FrameMove goes
 * through CanUpdate to Update, where HandleInput sets targets and PlaceCamera puts the eye on an
 * orbit round the ground point; the followers take their regular step after that, so it shows in
 * the next placing. The move axes, the touch pan, a followed object and the zoom anchor share the
 * ground point, so their order in HandleInput matters. InitOnce binds the camera object, and Reset
 * seeds the followers from the current view.
 */
#include "game/world/POstrelCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/PMath.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/world/GameplayView.h"
#include "game/world/IItemCampaign.h"
#include "game/world/POstrelCursor.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PPositionedCharacter.h"
#include "game/world/PUFOCharacter.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PTouchMaster.h"
#include "services/input/PTouchStroke.h"

PNODE_DESCRIPTION(POstrelCamera) {
  using T = POstrelCamera;
  // The attribute rows write the fields directly, while the script setters of the two inversions
  // go through 0 or 1 first. A CameraInvertX loaded before InitOnce does not last, since InitOnce
  // replaces it with the player's setting.
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_cameraMoveSpeed, &T::m_cameraMoveSpeed>("CameraMoveSpeed").Listed(0),
      Attr::Float<&T::m_cameraRotateSpeed, &T::m_cameraRotateSpeed>("CameraRotateSpeed").Listed(1),
      Attr::Float<&T::m_cameraZoomSpeed, &T::m_cameraZoomSpeed>("CameraZoomSpeed").Listed(2),
      Attr::Float<&T::m_cameraMaxZoom, &T::m_cameraMaxZoom>("CameraMaxZoom").Listed(3),
      Attr::Float<&T::m_cameraMinZoom, &T::m_cameraMinZoom>("CameraMinZoom").Listed(4),
      Attr::Bool<&T::m_cameraInvertX, &T::m_cameraInvertX>("CameraInvertX").Listed(5),
      Attr::Bool<&T::m_cameraInvertY, &T::m_cameraInvertY>("CameraInvertY").Listed(6),
      Script::Method<&T::GetCameraMoveSpeed>("GetCameraMoveSpeed"),
      Script::Action<&T::SetCameraMoveSpeed>("SetCameraMoveSpeed"),
      Script::Method<&T::GetCameraRotateSpeed>("GetCameraRotateSpeed"),
      Script::Action<&T::SetCameraRotateSpeed>("SetCameraRotateSpeed"),
      Script::Method<&T::GetCameraZoomSpeed>("GetCameraZoomSpeed"),
      Script::Action<&T::SetCameraZoomSpeed>("SetCameraZoomSpeed"),
      Script::Method<&T::GetCameraMaxZoom>("GetCameraMaxZoom"),
      Script::Action<&T::SetCameraMaxZoom>("SetCameraMaxZoom"),
      Script::Method<&T::GetCameraMinZoom>("GetCameraMinZoom"),
      Script::Action<&T::SetCameraMinZoom>("SetCameraMinZoom"),
      Script::Method<&T::GetCameraInvertX>("GetCameraInvertX"),
      Script::Action<&T::SetCameraInvertX>("SetCameraInvertX"),
      Script::Method<&T::GetCameraInvertY>("GetCameraInvertY"),
      Script::Action<&T::SetCameraInvertY>("SetCameraInvertY"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelCamera",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(POstrelCamera);

namespace {

// Points at the camera constructed last and owns nothing.
POstrelCamera* g_camera = nullptr;

// The point turned about the vertical axis by the yaw: right (cos, 0, -sin), at (sin, 0, cos).
PVec3 TurnedByYaw(const PVec3& v, float yaw) {
  // With a yaw of pi/2, (0, 0, 1) becomes (1, 0, 0).
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  return PVec3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

}  // namespace

POstrelCamera* GetOstrelCamera() { return g_camera; }

POstrelCamera::POstrelCamera() { g_camera = this; }

POstrelCamera::~POstrelCamera() {
  // Goes through the location InitOnce registered with, as the current level location may be
  // another one by now.
  if (PDNode* location = m_listened.Get()) {
    location->DeregisterEventIdListener(eStateMachineEvent::eStateChanged, this);
  }
  // A camera constructed later has taken the pointer over; clearing it unchecked would hide that
  // one.
  if (g_camera == this) {
    g_camera = nullptr;
  }
}

PNode* POstrelCamera::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

void POstrelCamera::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  m_cameraObject = nullptr;
  PLevel* level = GetCurrentLevel();
  // Each lookup hands null on to the next, so a missing level, layer or object ends in the one
  // error below.
  PGroup* layer = level != nullptr ? level->GetLayerByName(kLayerName) : nullptr;
  PDNode* node = layer != nullptr ? layer->GetObjectByName(kCameraObjectName) : nullptr;
  auto* object = dynamic_cast<PObject*>(node);
  if (object != nullptr) {
    m_cameraObject = dynamic_cast<PCamera*>(object->GetShape());
  }
  if (m_cameraObject.Get() == nullptr) {
    PENGINE_ERROR("gameplay camera '%s': no camera '%s' in the layer '%s'; the camera stays still",
                  GetName(), kCameraObjectName, kLayerName);
  }
  SetActive(true);
  m_follow = nullptr;
  auto* action = dynamic_cast<PPlaceItemsAction*>(GetPlaceItemsGameplay());
  // Borrowed, not copied: the action's rectangle has to live as long as this pointer is used. Null
  // switches ClampToWalkable off.
  m_walkable = action != nullptr ? &action->GetWalkableRectangle() : nullptr;
  m_cameraInvertX = GetSettings()->GetCameraInvertX() != 0 ? 1 : 0;
  if (PLevelLocation* location = GetLevelLocation()) {
    location->RegisterEventIdListener(eStateMachineEvent::eStateChanged, this);
    m_listened = location;
  }
}

void POstrelCamera::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (CanUpdate()) {
    Update(dt, false);
  }
}

int POstrelCamera::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == eStateMachineEvent::eStateChanged && sender != nullptr &&
      sender == GetLevelLocation() && ItemCampaign().IsActionLocation() &&
      GetLevelLocation()->CanControlCamera()) {
    // The focal range depends on the item control state, so it is worked out again when the state
    // changes.
    UpdateFocalLengthTarget();
    if (PCamera* camera = m_cameraObject.Get()) {
      PVec3 lookAt{};
      camera->GetLookAtPoint(lookAt);
      // Only the follower's value jumps to the look-at point; its target stays, and the next steps
      // start from the new value.
      m_groundTarget.value.x = lookAt.x;
      m_groundTarget.value.z = lookAt.z;
    }
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

bool POstrelCamera::CanUpdate() {
  if (gameplay::DebugCameraActive()) {
    return false;
  }
  PLevelLocation* location = GetLevelLocation();
  // Without a level location nothing holds the camera back.
  if (location != nullptr && !location->CanControlCamera()) {
    return false;
  }
  // The inventory has no radial menu here: nothing else keeps the camera still.
  return true;
}

bool POstrelCamera::InItemControl() const {
  PLevelLocation* location = GetLevelLocation();
  return location != nullptr && location->GetStateIndex() == kControlItemState;
}

POstrelCursor* POstrelCamera::GetCursor() const {
  // The gameplay's own cursor comes first; the search by name serves levels without that gameplay
  // or before it has a cursor.
  if (PPlaceItemsGameplay* gameplay = GetPlaceItemsGameplay()) {
    if (POstrelCursor* cursor = gameplay->GetCursor()) {
      return cursor;
    }
  }
  PLevel* level = GetCurrentLevel();
  PDNode* node =
      level != nullptr ? level->GetDNodeByName(PPlaceItemsGameplay::kCursorName) : nullptr;
  return dynamic_cast<POstrelCursor*>(node);
}

PCamera* POstrelCamera::GetCameraObject() const { return m_cameraObject.Get(); }

void POstrelCamera::SetCameraObject(PCamera* camera) { m_cameraObject = camera; }

PVec3 POstrelCamera::GetTargetPosition() const {
  PCamera* camera = m_cameraObject.Get();
  const PVec3* target = camera != nullptr ? camera->GetTargetPosition() : nullptr;
  return target != nullptr ? *target : m_groundTarget.value;
}

void POstrelCamera::Update(float dt, bool force) {
  // Force overrides item control but not the pause. PlaceCamera runs inside HandleInput, so the
  // eye stands still in this branch while the followers below go on. Clearing the pan keeps an old
  // swipe from sliding on once input returns.
  if (GetSettings()->GetGamePause() != 0 || (InItemControl() && !force)) {
    m_panInertia.value = PVec3{0.0f, 0.0f, 0.0f};
    m_panActive = false;
  } else {
    HandleInput(dt, force);
  }
  PCamera* camera = m_cameraObject.Get();
  // Reset seeds a focal length of 0 when there is no camera object; that value must not reach a
  // camera bound later.
  if (camera != nullptr && m_focalLength.value != 0.0f) {
    camera->SetFocalLength(m_focalLength.value);
  }
  m_zoom.Update(dt);
  m_rotation.Update(dt);
  StepGroundTarget();
  m_focalLength.Update(dt);
}

void POstrelCamera::HandleControlInput(float dt) {
  PController* controller = gameplay::ActiveController();
  if (controller != nullptr) {
    HandleDragInput(controller);
  }
  // Passes true for allowed, so a held cursor does not block the zoom here. Only targets change;
  // placing the camera is left to HandleInput.
  HandleZoomInput(controller, true, dt, false);
}

// One Update can step the ground point up to three times: from the touch pan, from the zoom anchor
// and at its end.
void POstrelCamera::StepGroundTarget() { m_groundTarget.Update(0.0f); }

void POstrelCamera::HandleInput(float dt, bool force) {
  PController* controller = gameplay::ActiveController();
  POstrelCursor* cursor = GetCursor();
  // While the cursor is held the axes read 0 and drags and touch pans are skipped; a followed
  // object and an active missile still act.
  const bool allowed = cursor == nullptr || !cursor->IsHeld();
  auto axis = [&](int index) {
    return allowed && controller != nullptr ? controller->GetAxis(index) : 0.0f;
  };
  if (allowed && controller != nullptr) {
    HandleDragInput(controller);
  }
  HandleZoomInput(controller, allowed, dt, force);
  // Zoom 28 of 35 gives 0.8, so the ground point gathers speed faster the farther out the camera
  // is. The maximum must not be 0.
  const float zoomRatio = m_zoom.value / m_cameraMaxZoom;
  const float rotate = axis(kAxisRotate);
  if (rotate != 0.0f || force) {
    const float s = GetSettings()->GetCameraInvertX() != 0 ? -1.0f : 1.0f;
    SetRotationTarget(m_rotation.target - m_cameraRotateSpeed * rotate * dt * s);
  }
  PVec3 followed{};
  // Value and target are set together, so the camera sticks to the object without lag. If the
  // object gives no position, the axes steer instead.
  if (m_follow != nullptr && m_follow->GetPosition(followed)) {
    followed.y = 0.0f;
    m_groundTarget.value = followed;
    m_groundTarget.target = followed;
  } else {
    const float moveX = axis(kAxisMoveX);
    const float moveY = axis(kAxisMoveY);
    if (GetSettings()->GetUseTouchInput() != 0 && allowed) {
      // Comes before the axes: their move is added to the target the pan leaves, and
      // ConstrainCameraTarget then limits the sum.
      HandleTouchPan(dt);
    }
    const bool slow = controller != nullptr && controller->IsButtonDown(kSlowButton) != 0;
    const float rate = slow ? 0.5f : 1.0f;
    const float cap = slow ? 1.0f : 2.0f;
    const float low = slow ? 0.25f : 0.5f;
    const float high = slow ? 1.75f : 3.5f;
    // Only a nearly full push speeds up. At ratio 0.8 a factor of 1 goes to 1.8, then to the cap
    // of 2, and from there grows by 0.8 a second up to 3.5.
    if (std::sqrt(moveX * moveX + moveY * moveY) > 0.99f) {
      if (m_moveFactor < cap) {
        m_moveFactor = std::min(m_moveFactor * (1.0f + zoomRatio), cap);
      } else {
        m_moveFactor += zoomRatio * dt * rate;
      }
    } else {
      // A weaker push takes off 1 per call, so 3.5 falls to 2.5, 1.5 and then the floor of 0.5.
      m_moveFactor -= 1.0f;
    }
    m_moveFactor = std::clamp(m_moveFactor, low, high);
    const float step = m_cameraMoveSpeed * dt * m_moveFactor;
    // Turned by the damped yaw, so the axes follow the view on screen: a positive moveY moves the
    // point towards the eye's side.
    const PVec3 move = TurnedByYaw(PVec3{step * moveX, 0.0f, step * moveY}, m_rotation.value);
    const PVec3& t = m_groundTarget.target;
    m_groundTarget.target = ConstrainCameraTarget(PVec3{t.x + move.x, t.y, t.z + move.z});
  }
  m_anchorElapsed += dt;
  // Must precede the anchor check, which picks the ground under the cursor through the view just
  // placed.
  PlaceCamera(dt);
  if (GetSettings()->GetUseTouchInput() != 0 && m_anchorActive && cursor != nullptr &&
      cursor->IsVisible() && cursor->IsInitialized()) {
    FollowZoomAnchor(dt);
  } else {
    m_anchorActive = false;
  }
}

void POstrelCamera::HandleDragInput(PController* controller) {
  float x = 0.0f, y = 0.0f;
  controller->GetPointerPositionNormalized(&x, &y);
  // The press stores the pointer and both targets; the drag is then measured from there and not
  // from frame to frame, so rounding cannot add up.
  if (controller->WasButtonPressed(kDragButton) != 0) {
    m_dragStart[0] = x;
    m_dragStart[1] = y;
    m_dragRotation = m_rotation.target;
    m_dragZoom = m_zoom.target;
  }
  if (controller->IsButtonDown(kDragButton) != 0) {
    // Moving x from 0.5 to 0.4 turns the target by 0.45 radians; moving y from 0.5 to 0.6 adds 4.5
    // to the zoom.
    SetRotationTarget(m_dragRotation + 4.5f * (m_dragStart[0] - x));
    SetZoomTarget(m_dragZoom - 45.0f * (m_dragStart[1] - y));
  }
}

void POstrelCamera::HandleZoomInput(PController* controller, bool allowed, float dt, bool force) {
  float axis = allowed && controller != nullptr ? controller->GetAxis(kAxisZoom) : 0.0f;
  // An active missile replaces the axis even when input is not allowed. With m_cameraInvertY at 1
  // this drives the zoom outwards until it meets the maximum.
  if (ItemCampaign().IsMissileActive()) {
    axis = 1.0f;
  }
  if (axis == 0.0f && !force) {
    return;
  }
  float delta = m_cameraZoomSpeed * axis * (m_cameraInvertY != 0 ? 1.0f : -1.0f);
  // A pad axis is scaled by time: speed 20 at full push and dt 0.02 gives 20 * 25 * 0.02 = 10.
  // Otherwise the axis counts once per call.
  if (GetSettings()->GetUseGamePad() != 0) {
    delta *= 25.0f * dt;
  }
  SetZoomTarget(m_zoom.target + delta);
}

void POstrelCamera::SetZoomTarget(float zoom) {
  zoom = std::clamp(zoom, m_cameraMinZoom, m_cameraMaxZoom);
  // Compared with the target, not the value. A slow drag still gets through, because it measures
  // from its start and its change grows past 0.1.
  if (std::fabs(zoom - m_zoom.target) <= 0.1f) {
    return;
  }
  m_zoom.target = zoom;
  if (m_zoom.limit != 0) {
    // Three hundredths of the gap, with its sign: from 15 to 35 gives 0.6, from 35 to 15 gives
    // -0.6.
    m_zoom.minimumSpeed = (m_zoom.target - m_zoom.value) * 0.03f;
  }
  UpdateFocalLengthTarget();
  // Further zoom steps keep the first anchor, so a long zoom holds on to the ground point that was
  // under the cursor when it began.
  if (!m_anchorActive) {
    m_anchorActive = true;
    m_anchorElapsed = 0.0f;
    if (POstrelCursor* cursor = GetCursor()) {
      m_anchorGround = cursor->GetPosition();
      const PVec2 screen = cursor->GetScreenPosition();
      m_anchorScreen[0] = screen.x;
      m_anchorScreen[1] = screen.y;
    }
  }
}

void POstrelCamera::SetRotationTarget(float yaw) {
  // The yaw is not wrapped to one turn, so turning past a full circle carries on in the same
  // direction.
  m_rotation.target = yaw;
  if (m_rotation.limit != 0) {
    m_rotation.minimumSpeed = (m_rotation.target - m_rotation.value) * 0.03f;
  }
}

void POstrelCamera::UpdateFocalLengthTarget() {
  // In item control the focal length runs from 20 at the nearest zoom to 30 at the farthest, so
  // zoom 21 in the range 7 to 35 gives 25. Otherwise both ends are 30 and the zoom changes
  // nothing.
  const float nearest = InItemControl() ? 20.0f : 30.0f;
  const float zoom = std::clamp(m_zoom.target, m_cameraMinZoom, m_cameraMaxZoom);
  m_focalLength.target = RemapClamped(zoom, m_cameraMinZoom, m_cameraMaxZoom, nearest, 30.0f);
  if (m_focalLength.limit != 0) {
    m_focalLength.minimumSpeed = (m_focalLength.target - m_focalLength.value) * 0.03f;
  }
}

void POstrelCamera::PlaceCamera(float dt) {
  const PVec3& ground = m_groundTarget.value;
  PVec3 lookAt{ground.x, ground.y + kLookAtHeight, ground.z};
  const float zoom = m_zoom.value;
  // Height grows faster than distance, so zooming out also steepens the view: zoom 7 puts the eye
  // 4.48 up and 12 out, zoom 35 puts it 70 up and 40 out.
  const float h = RemapClamped(zoom, 0.0f, m_cameraMaxZoom, 0.3f, 2.0f);
  const float d = zoom + 5.0f;
  const float yaw = m_rotation.value;
  PVec3 eye{ground.x + d * std::sin(yaw), ground.y + h * zoom, ground.z + d * std::cos(yaw)};
  m_eyeChange = PVec3{eye.x - m_eye.x, 0.0f, eye.z - m_eye.z};
  if (m_follow != nullptr) {
    const float raise = m_follow->GetCameraOffset().y;
    eye.y += raise;
    lookAt.y += raise;
  }
  m_eye = eye;
  if (PCamera* camera = m_cameraObject.Get()) {
    camera->SetPosition(eye);
    camera->SetTargetPosition(lookAt);
  }
  if (GetSettings()->GetUseTouchInput() != 0 && m_panActive && dt > 0.0f) {
    // The eye's speed becomes the inertia that carries on after the finger lifts. Its z part is
    // stored in y, where HandleTouchPan reads it. The test for dt above 0 keeps Reset's zero step
    // from dividing by zero.
    m_panInertia.value = PVec3{m_eyeChange.x / dt, m_eyeChange.z / dt, 0.0f};
  }
}

void POstrelCamera::ClampToWalkable(PVec3& point) const {
  if (m_walkable == nullptr) {
    return;
  }
  const PVec3& lo = m_walkable->GetMin();
  const PVec3& hi = m_walkable->GetMax();
  // The corners are sorted first, because std::clamp needs its lower bound to be no greater than
  // its upper one.
  point.x = std::clamp(point.x, std::min(lo.x, hi.x), std::max(lo.x, hi.x));
  point.z = std::clamp(point.z, std::min(lo.z, hi.z), std::max(lo.z, hi.z));
}

void POstrelCamera::FollowZoomAnchor(float dt) {
  POstrelCursor* cursor = GetCursor();
  if (cursor == nullptr) {
    m_anchorActive = false;
    return;
  }
  // The camera has moved since the last pick, so the cursor's ground point must be found anew
  // before it is compared.
  cursor->UpdatePicking();
  const PVec2 screen = cursor->GetScreenPosition();
  const float sx = screen.x - m_anchorScreen[0];
  const float sy = screen.y - m_anchorScreen[1];
  // A cursor that has moved more than 10 on the screen is aiming elsewhere, so the anchor is given
  // up.
  if (std::sqrt(sx * sx + sy * sy) > 10.0f) {
    m_anchorActive = false;
    return;
  }
  const PVec3& now = cursor->GetPosition();
  const float dx = m_anchorGround.x - now.x;
  const float dz = m_anchorGround.z - now.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  const float zd = m_zoom.value - m_zoom.target;
  // When zooming in, an error above 5 would drag the view too far.
  if (length > 5.0f && zd > 0.0f) {
    m_anchorActive = false;
    return;
  }
  // Shifts the target by the error: with the anchor at x 10 and the cursor now over x 12, it moves
  // by -2.
  PVec3 target{m_groundTarget.target.x + dx, m_groundTarget.target.y, m_groundTarget.target.z + dz};
  // Ends once the zoom has settled, 0.1 has passed and the error is small; the last correction
  // below is still made.
  if (std::fabs(zd) <= 0.1f && m_anchorElapsed > 0.1f && length < 0.1f) {
    m_anchorActive = false;
  }
  ClampToWalkable(target);
  m_groundTarget.target = target;
  StepGroundTarget();
  PlaceCamera(dt);
}

void POstrelCamera::HandleTouchPan(float dt) {
  PTouchMaster* touches = GetTouchMaster();
  const int strokes = touches != nullptr ? touches->GetOwnStrokeCount() : 0;
  if (strokes > 0 && touches->HasTwoStrokes() == 0) {
    PTouchStroke* stroke = touches->GetOwnStroke(0);
    PCamera* camera = gameplay::CurrentEngineCamera();
    if (stroke == nullptr || camera == nullptr || stroke->GetPoints().GetCount() == 0) {
      return;
    }
    const auto& last = stroke->GetPoints()[stroke->GetPoints().GetCount() - 1];
    PVec3 ground{};
    if (!gameplay::GroundUnderScreenPoint(*camera, PVec2{last.x, last.y}, ground)) {
      return;
    }
    if (!m_panActive) {
      m_panStart = ground;
      m_panActive = true;
    }
    PVec3 delta{m_panStart.x - ground.x, 0.0f, m_panStart.z - ground.z};
    const float length = std::sqrt(delta.x * delta.x + delta.z * delta.z);
    // Keeps the direction and limits the length: (12, 16) is 20 long and becomes (6, 8).
    if (length > 10.0f) {
      delta.x *= 10.0f / length;
      delta.z *= 10.0f / length;
    }
    // Starts from the value, not the target: the ground under the finger was measured through the
    // current view, and adding to the target would count earlier shifts twice.
    const PVec3& current = m_groundTarget.value;
    PVec3 target{current.x + delta.x, current.y, current.z + delta.z};
    ClampToWalkable(target);
    m_groundTarget.target = target;
    StepGroundTarget();
    return;
  }
  if (strokes > 0) {
    // A second finger ends the pan without inertia, so another gesture does not make the ground
    // slide.
    m_panActive = false;
    m_panInertia.value = PVec3{0.0f, 0.0f, 0.0f};
    return;
  }
  m_panActive = false;
  // No finger is down: the stored speed fades to 0 and pushes the target until a step is 0.01 or
  // less.
  m_panInertia.target = PVec3{0.0f, 0.0f, 0.0f};
  m_panInertia.Update(dt);
  const float moveX = m_panInertia.value.x * dt;
  const float moveZ = m_panInertia.value.y * dt;
  if (std::fabs(moveX) > 0.01f) {
    m_groundTarget.target.x += moveX;
  }
  if (std::fabs(moveZ) > 0.01f) {
    m_groundTarget.target.z += moveZ;
  }
}

void POstrelCamera::TakeOverCurrentCamera() {
  PCamera* current = gameplay::CurrentEngineCamera();
  PObject* object = current != nullptr ? current->GetOwnerObject() : nullptr;
  if (object == nullptr) {
    return;
  }
  const PVec3 eye = object->GetWorldPositionValue();
  PVec3 lookAt{};
  current->GetLookAtPoint(lookAt);
  // Without a target position the look-at point is just a point on the line of sight, so the line
  // is extended to height 0. Eye (0, 10, 0) and look-at (3, 5, 0) give t = 2 and the point (6, 0,
  // 0). A level line never gets there and is left as it is.
  if (lookAt.y != 0.0f && current->GetTargetPosition() == nullptr) {
    const float dy = lookAt.y - eye.y;
    if (dy != 0.0f) {
      const float t = -eye.y / dy;
      lookAt = PVec3{eye.x + (lookAt.x - eye.x) * t, 0.0f, eye.z + (lookAt.z - eye.z) * t};
    }
  }
  const PVec3 direction{lookAt.x - eye.x, lookAt.y - eye.y, lookAt.z - eye.z};
  m_rotation.Reset(YawFromDirection(direction) - 1.5707964f);
  m_groundTarget.damping = 1e-6f;
  m_groundTarget.stiffness = 0.5f;
  m_groundTarget.rest = 0.01f;
  m_groundTarget.largestMove = 10.0f;
  m_groundTarget.Reset(PVec3{lookAt.x, 0.0f, lookAt.z});
}

void POstrelCamera::Reset() {
  // Has to run before SetIsCurrent, or it would read this camera's own view instead of the one
  // being replaced.
  TakeOverCurrentCamera();
  PCamera* camera = m_cameraObject.Get();
  if (camera != nullptr) {
    camera->SetIsCurrent(1);
  }
  m_zoom = PSmoothDampValue(1e-6f, 0.1f, 0.01f, 0);
  // Starts at four fifths of the range: 29.4 between 7 and 35.
  m_zoom.Reset(RemapClamped(0.8f, 0.0f, 1.0f, m_cameraMinZoom, m_cameraMaxZoom));
  m_panInertia = PSmoothDampVector(1e-6f, 0.045f, 0.01f);
  m_panInertia.Reset(PVec3{0.0f, 0.0f, 0.0f});
  m_focalLength.Reset(camera != nullptr ? camera->GetFocalLength() : 0.0f);
  // Places the camera at once with no time passing, in item control too.
  Update(0.0f, true);
}

void POstrelCamera::VibrateByDistance(const PVec3& position, float strength, float duration) {
  PController* controller = gameplay::ActiveController();
  if (controller == nullptr) {
    return;
  }
  const PVec3 target = GetTargetPosition();
  const float dx = position.x - target.x;
  const float dz = position.z - target.z;
  // Distance 55 lies halfway and gives 0.5, which weakens the strength and shortens the duration
  // alike.
  const float f = RemapClamped(std::sqrt(dx * dx + dz * dz), 10.0f, 100.0f, 1.0f, 0.0f);
  // Only the low eight bits are kept, so f * strength has to stay within 0 to 1: 0.5 gives 127.
  const int byte = int(f * strength * 255.0f) & 0xff;
  controller->Vibrate(0, byte, f * duration);
}

void POstrelCamera::AddBarrier(PUFOBarrier* barrier) {
  if (barrier != nullptr && !m_barriers.Contains(barrier)) {
    m_barriers.Add(barrier);
  }
}

POCharRef* POstrelCamera::FindBarrierCharRef(const char* prefix) {
  if (prefix == nullptr) {
    return nullptr;
  }
  // With an empty prefix the comparison covers no characters, so the first barrier that has a char
  // ref matches.
  const std::size_t length = std::strlen(prefix);
  for (int i = 0; i < m_barriers.GetCount(); ++i) {
    PUFOBarrier* barrier = m_barriers.Get(i);
    POCharRef* charRef = barrier != nullptr ? barrier->GetCharRef() : nullptr;
    if (charRef != nullptr && std::strncmp(charRef->GetName(), prefix, length) == 0) {
      return charRef;
    }
  }
  return nullptr;
}
