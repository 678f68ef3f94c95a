#pragma once
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "game/world/POstrelCursor.h"

class PCamera;
class PObject;

// Keeps a point visible from a camera: each step it sweeps a sphere from the current camera
// toward the point, and the tall char refs in between fade partly out, fading back once they
// no longer stand in the way. Its owner sets the point, the radius and the camera.
// Main thread only.
class PXRayHelper : public PBehaviour {
  PNODE_CLASS(PXRayHelper, PBehaviour)

 public:
  static constexpr float kLowestTop = 0.75f;

  PNode* Clone(PNode* target) override;
  // Joins the parent group's post-physics list.
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void FrameMovePhysics(float dt) override { PostPhysicsUpdate(dt); }
  // The fades step while a camera is set.
  void FrameMove(float dt) override;

  // The combiner kept; the occluders of the camera's sweep toward the point.
  void PostPhysicsUpdate(float dt);
  void UpdateOccluders(const PBaseArray<POCharRef>& keep, const PVec3& point);

  void SetPoint(const PVec3& point) { m_point = point; }
  const PVec3& GetPoint() const { return m_point; }
  void SetRadius(float radius) { m_radius = radius; }
  float GetRadius() const { return m_radius; }
  void SetCamera(PCamera* camera);
  PCamera* GetCamera() const;
  const POccluderFades& GetFades() const { return m_fades; }

 private:
  PVec3 m_point{0.0f, 0.0f, 0.0f};
  float m_radius = 3.0f;
  PNodeHandle<PCamera> m_camera;
  gameplay::CombinerLookup m_combiner;
  POccluderFades m_fades;
  PNodeHandle<PDNode> m_postPhysicsGroup;
};
