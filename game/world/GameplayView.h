#pragma once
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
