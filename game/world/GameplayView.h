#pragma once
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
// What the gameplay camera, the cursor and the UFO read of the running game: the active
// controller, the current engine camera and whether the level's debug camera runs.
namespace gameplay {

inline PController* ActiveController() {
  PControllerMaster* master = GetControllerMaster();
  return master != nullptr ? master->GetActiveController() : nullptr;
}

inline PCamera* CurrentEngineCamera() {
  PCameraMaster* cameras = GetCameraMaster();
  return cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
}

inline bool DebugCameraActive() {
  PLevel* level = GetCurrentLevel();
  PDNode* node = level != nullptr ? level->GetDNodeByName("DebugCamera") : nullptr;
  return node != nullptr && node->GetActive();
}

// Where the ray through the screen point (pixels) meets the plane y = 0; false when it does
// not point downward.
inline bool GroundUnderScreenPoint(const PCamera& camera, const PVec2& screen, PVec3& out) {
  PVec3 near{}, far{};
  camera.ScreenToWorld(screen, 10.0f, near);
  camera.ScreenToWorld(screen, 20.0f, far);
  const PVec3 d{far.x - near.x, far.y - near.y, far.z - near.z};
  if (d.y >= 0.0f) {
    return false;
  }
  const float t = -near.y / d.y;
  out = PVec3{near.x + d.x * t, 0.0f, near.z + d.z * t};
  return true;
}

inline constexpr const char* kCombinerRefName = "combinerRef";

// The level's combined geometry's char ref, kept once found. The level location's start combines the
// level's geometry, so until then a miss is looked up again; after it a miss is final.
class CombinerLookup {
 public:
  PObject* Get() {
    if (!m_done) {
      PLevel* level = GetCurrentLevel();
      PLevelLocation* location = GetLevelLocation();
      if (level != nullptr) {
        m_found = dynamic_cast<PObject*>(level->GetObjectByName(kCombinerRefName));
        m_done = m_found.Get() != nullptr || (location != nullptr && location->GetActive());
      }
    }
    return m_found.Get();
  }

 private:
  PNodeHandle<PObject> m_found;
  bool m_done = false;
};

}  // namespace gameplay

class PActionItem;
class PDNode;
class PDrop;
class PGroup;
class PItem;
class PLevelPhysics;
class POstrelCamera;
class POstrelCursor;
class POCharRef;
class PPxActor;

// What the place-items gameplay asks of the gameplay cursor, the gameplay camera, the UFO and
// the scene: one place for every such question, so the loop reads as the loop. Main thread.
namespace gameplayview {

// The cursor's ground point ((0, 0, 0) without a cursor), whether it shows, its half size.
PVec3 CursorPosition(POstrelCursor* cursor);
bool IsCursorVisible(POstrelCursor* cursor);
float CursorHalfSize(POstrelCursor* cursor);
// The orientation held items take: the camera's yaw about the vertical axis.
float CursorYaw(POstrelCursor* cursor, POstrelCamera* camera);
// Everything the cursor faded out fades back in; its picking again; its icon.
void FadeAllBackIn(POstrelCursor* cursor);
void UpdatePicking(POstrelCursor* cursor);
void SetIconState(POstrelCursor* cursor, bool valid, PItem* item);

// The camera's update at once (no time passes, forced).
void UpdateCameraNow(POstrelCamera* camera);
// The char ref of the first of the camera's barriers whose name begins with the prefix.
POCharRef* FindBarrierCharRef(POstrelCamera* camera, const char* prefix);
// The camera back at its start; the camera taking over the view of the current camera.
void ResetCamera(POstrelCamera* camera);
void TakeOverCurrentCamera(POstrelCamera* camera);
// A target building's glow marker at the transparency (0 opaque, 1 gone).
void SetBuildingHighlight(PDNode* building, float value);
// The current camera's look-at point.
PVec3 CameraTargetPoint();

// The UFO's item connection point and its body's position (false without a UFO).
bool UFOConnectionPoint(PVec3& out);
bool UFOBodyPosition(PVec3& out);

// The shapes of the layer's characters on "...fadeIn" materials that do not draw blended are
// hidden.
void HideFadeInShapes(PGroup* layer);
// The physics actor a drop lies with.
PPxActor* DropActor(PDrop* drop);
// The usable item of groups 5 and 11 nearest to the point in a capsule of radius r (half
// height 10 r) around it, under the scene lock; null when none.
PActionItem* NearestItemAround(PLevelPhysics* physics, const PVec3& at, float r);
// The first usable item a sphere of radius 3 meets from the touch point down to the ground.
PActionItem* SweepForItem(PLevelPhysics* physics);

// A text of the texts ("" when missing), and one filled with an argument at its "%s".
const char* TextOf(const char* key);
PString FormatText(const char* key, const char* argument);

}  // namespace gameplayview
