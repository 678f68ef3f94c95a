#include "game/world/PPlaceItemsGameplay.h"

#include "core/PQuat.h"
#include "engine/PNodeDescription.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCursor.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"

namespace {

PPlaceItemsGameplay* g_gameplay = nullptr;

}  // namespace

PNODE_PLAIN_DEFINE(PPlaceItemsGameplay, PStateMachine, "PlaceItemsGameplay");

PPlaceItemsGameplay* GetPlaceItemsGameplay() { return g_gameplay; }

PPlaceItemsGameplay::PPlaceItemsGameplay() { g_gameplay = this; }

PPlaceItemsGameplay::~PPlaceItemsGameplay() {
  if (g_gameplay == this) {
    g_gameplay = nullptr;
  }
}

void PPlaceItemsGameplay::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  PLevel* level = GetCurrentLevel();
  m_cursor =
      level != nullptr ? dynamic_cast<POstrelCursor*>(level->GetDNodeByName(kCursorName)) : nullptr;
  m_camera =
      level != nullptr ? dynamic_cast<POstrelCamera*>(level->GetDNodeByName(kCameraName)) : nullptr;
  // From now on the gameplay moves both, after its own state.
  for (PDNode* driven : {m_cursor.Get(), m_camera.Get()}) {
    if (driven != nullptr) {
      driven->SetDoFrameMove(false);
    }
  }
  SetActive(true);
}

void PPlaceItemsGameplay::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (POstrelCamera* camera = GetCamera()) {
    camera->FrameMove(dt);
  }
  if (POstrelCursor* cursor = GetCursor()) {
    cursor->FrameMove(dt);
  }
}

POstrelCursor* PPlaceItemsGameplay::GetCursor() const {
  return static_cast<POstrelCursor*>(m_cursor.Get());
}

POstrelCamera* PPlaceItemsGameplay::GetCamera() const {
  return static_cast<POstrelCamera*>(m_camera.Get());
}

PNODE_PLAIN_DEFINE(PPlaceItemsAction, PPlaceItemsGameplay, "PlaceItemsAction");

void PPlaceItemsAction::PostInitOnce(PDNode* group) {
  PPlaceItemsGameplay::PostInitOnce(group);
  SetupWalkability();
}

void PPlaceItemsAction::SetupWalkability() {
  m_boundaries.Clear();
  m_walkable = PBoundingBox();
  POstrelCamera* camera = GetOstrelCamera();
  if (camera == nullptr) {
    return;
  }
  POCharRef* found[4] = {};
  for (int i = 0; i < 4; ++i) {
    found[i] = camera->FindBarrierCharRef(kBoundaryNames[i]);
    if (found[i] == nullptr) {
      return;
    }
    m_boundaries.Add(found[i]);
  }
  const PVec3 up = found[0]->GetWorldPositionValue();
  const PVec3 right = found[1]->GetWorldPositionValue();
  const PVec3 down = found[2]->GetWorldPositionValue();
  const PVec3 left = found[3]->GetWorldPositionValue();
  m_walkable.Set(PVec3{left.x, -1000.0f, up.z}, PVec3{right.x, 1000.0f, down.z});
}

POCharRef* PPlaceItemsAction::FindCrossedBoundary(const PVec3& point) {
  for (int i = 0; i < m_boundaries.GetCount(); ++i) {
    POCharRef* boundary = m_boundaries.Get(i);
    if (boundary == nullptr) {
      continue;
    }
    PMatrix local;
    QuatToMatrix(boundary->GetRotation(), local);
    const PVec3 axis = local.GetUp();
    const PVec3 at = boundary->GetWorldPositionValue();
    const float side =
        axis.x * (point.x - at.x) + axis.y * (point.y - at.y) + axis.z * (point.z - at.z);
    if (side <= 0.0001f) {
      return boundary;
    }
  }
  return nullptr;
}

bool PPlaceItemsAction::GetTouchTarget(PVec3& out) const { return false; }

PNODE_PLAIN_DEFINE(PPlaceItemsPuzzle, PPlaceItemsGameplay, "PlaceItemsPuzzle");
