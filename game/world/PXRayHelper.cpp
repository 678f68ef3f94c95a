/*
 * Two callbacks share the work: the post-physics update sweeps for occluders, and FrameMove then
 * advances the fades held in m_fades. Both skip that work while the camera handle is null, so
 * clearing the camera leaves fades in progress where they stand. Joining and leaving the
 * post-physics list is paired through m_postPhysicsGroup.
 */
#include "game/world/PXRayHelper.h"

#include "engine/PNodeDescription.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

PNODE_DESCRIPTION(PXRayHelper) {
  static constexpr PClassDescription kDescription{.typeName = "XRayHelper", .scratchGets = true};
};
PNODE_DEFINE(PXRayHelper);

PNode* PXRayHelper::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

void PXRayHelper::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  // The handle doubles as a joined flag, so a repeated InitOnce doesn't add the node twice.
  if (auto* parent = dynamic_cast<PGroup*>(GetParentGroup());
      parent != nullptr && m_postPhysicsGroup.Get() == nullptr) {
    parent->AddPostPhysicsNode(this);
    m_postPhysicsGroup = parent;
  }
}

void PXRayHelper::FinalCleanup() {
  // Leaves the group recorded at init, not whatever the parent is by now; a null handle fails the
  // cast and is skipped.
  if (auto* group = dynamic_cast<PGroup*>(m_postPhysicsGroup.Get())) {
    group->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup = nullptr;
  PBehaviour::FinalCleanup();
}

void PXRayHelper::PostPhysicsUpdate(float dt) {
  PBaseArray<POCharRef> keep;
  if (PObject* combiner = m_combiner.Get()) {
    if (POCharRef* charRef = combiner->AsCharRef()) {
      keep.Add(charRef);
    }
  }
  if (m_camera.Get() != nullptr) {
    UpdateOccluders(keep, m_point);
  }
}

void PXRayHelper::UpdateOccluders(const PBaseArray<POCharRef>& keep, const PVec3& point) {
  PCameraMaster* cameras = GetCameraMaster();
  PCamera* current = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
  PObject* eye = current != nullptr ? current->GetOwnerObject() : nullptr;
  POccluderFades::SSweep sweep;
  // Without a current camera the sweep has zero length, from the point to itself, and Update is
  // told there is no eye.
  sweep.from = eye != nullptr ? eye->GetWorldPositionValue() : point;
  sweep.point = point;
  sweep.radius = m_radius;
  sweep.lowestTop = kLowestTop;
  sweep.topGatesOccluders = false;
  // The sweep starts at the current camera even if another one was set; this is true only when the
  // two are the same.
  sweep.watchedCamera = current != nullptr && current == m_camera.Get();
  sweep.locked = false;
  m_fades.Update(sweep, eye != nullptr, keep);
}

void PXRayHelper::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  if (m_camera.Get() != nullptr) {
    m_fades.StepFades(dt);
  }
}

void PXRayHelper::SetCamera(PCamera* camera) { m_camera = camera; }

PCamera* PXRayHelper::GetCamera() const { return m_camera.Get(); }
