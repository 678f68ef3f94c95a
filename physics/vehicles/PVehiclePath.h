#pragma once
#include <vector>

#include "core/PMatrix.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

class PCurve;
class PObject;
class PPxVehicle;

// A lane for AI traffic over a curve of the level (the group's child named CurveName). Path
// drivers follow its curve at its speed and width and register their vehicles on it. An open
// path with AutoRespawn recycles its traffic: a vehicle reaching the end fades out and comes
// back at the start, a destroyed one once its debris is gone; respawns are spaced so the
// vehicles spread along the path and wait until the start is clear.
class PVehiclePath : public PBehaviour {
  PNODE_CLASS(PVehiclePath, PBehaviour)

 public:
  static constexpr float kClosedDistance = 0.01f;
  static constexpr float kAtEndDistance = 5.0f;

  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  void InitOnce(PDNode* group) override;
  void ResetPhysics() override;
  // After each step: the respawn queue.
  void FrameMovePhysics(float dt) override;
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  void AddVehicle(PPxVehicle* vehicle);
  // 1 when removed; 0 when not listed or kept for respawning (the end of a recycling path).
  int RemoveVehicle(PPxVehicle* vehicle, int atEnd);
  bool IsAtEnd(PPxVehicle* vehicle);
  bool ContainsVehicle(PPxVehicle* vehicle) const;
  void QueueRespawn(PPxVehicle* vehicle);
  void Respawn(PPxVehicle* vehicle);
  bool IsRespawnAreaFree(PPxVehicle* vehicle);
  void UpdateRespawnDelay();

  // A path placed as editor markers: its curve runs through the entity's root object and the
  // corner points named after it (root name + "CurvePoint" + i), in order.
  void AddCornerPoint(int index, PObject* marker);
  void RebuildCurve();
  int GetCornerPointCount() const { return int(m_cornerPoints.size()); }
  // The index of the marker among the corner points, -1 when it is none of them.
  int FindCornerPoint(const PObject* marker) const;
  // The live path whose corner points hold the marker, or null (main thread only).
  static PVehiclePath* FindPathOfCornerPoint(const PObject* marker);
  PObject* GetCornerPoint(int index) const;

  PCurve* GetCurve() const { return m_curve; }
  PObject* GetCurveObject() const { return m_curveObject; }
  bool IsClosed() const { return m_closed; }
  bool Recycles() const { return !m_closed && m_autoRespawn != 0; }
  const PVec3& GetStart() const { return m_start; }
  const PVec3& GetEnd() const { return m_end; }
  const PMatrix& GetRespawnTransform() const { return m_respawn; }
  int GetVehicleCount() const;
  int GetQueuedCount() const { return int(m_queue.size()); }
  int GetFadingOutCount() const { return int(m_fadeOut.size()); }
  bool IsQueued(PPxVehicle* vehicle) const { return Holds(m_queue, vehicle); }
  float GetRespawnTimer() const { return m_respawnTimer; }

  // Attributes.
  float m_pathVelocity = 15.0f;
  float m_pathWidth = 0.5f;
  PString m_curveName;
  int m_autoRespawn = 1;
  int m_addCornerPoints = 0;
  float m_respawnDelay = 2.5f;

 private:
  using VehicleList = std::vector<PNodeHandle<PPxVehicle>>;
  static bool Holds(const VehicleList& list, PPxVehicle* vehicle);
  static void Drop(VehicleList& list, PPxVehicle* vehicle);
  void ComputeRespawnTransform();
  // Start, end, closed flag and respawn transform from the curve.
  void UpdateEnds();
  void ReleaseCornerPoints();
  // The list of vehicles that some path of this level recycles.
  VehicleList& LevelRecycled();

  VehicleList m_vehicles;
  PCurve* m_curve = nullptr;
  PObject* m_curveObject = nullptr;
  PMatrix m_respawn{};
  bool m_closed = false;
  PVec3 m_start{0.0f, 0.0f, 0.0f};
  PVec3 m_end{0.0f, 0.0f, 0.0f};
  VehicleList m_fadeOut;
  // The fade-away factor of each fading vehicle (its char ref shows it when it has one).
  std::vector<float> m_fadeOutFactor;
  VehicleList m_queue;
  std::vector<PNodeHandle<PObject>> m_fadeIn;
  float m_respawnTimer = 0.0f;
  VehicleList m_autoRespawnList;
  std::vector<PNodeHandle<PObject>> m_cornerPoints;
  // The paths that have had corner points, for FindPathOfCornerPoint.
  static std::vector<PNodeHandle<PVehiclePath>>& MarkerPaths();
  // The curve object the path made for its corner points (none for a named curve).
  PObject* m_ownCurveObject = nullptr;
};
