#pragma once
#include "core/PString.h"
#include "core/PVector.h"
#include "platform/px/PxController.h"
#include "scene/nodes/IPxNodes.h"

class PLevelPhysics;
class PObject;

// The scene-query filter of every controller move: only shapes of groups 4, 6 and 22 stop a
// controller.
class PPxControllerFilterCallback : public PxSceneQueryFilterCallback {
 public:
  static constexpr PxU32 kBlockingGroups = 0x00400050u;
  PxSceneQueryHitType::Enum preFilter(const PxFilterData& filterData, PxShape* shape,
                                      PxU32& hitFlags) override;
  PxSceneQueryHitType::Enum postFilter(const PxFilterData& filterData,
                                       const PxSweepHit& hit) override;
};

// A character controller (capsule or box) on a character reference: sized by the character's
// object named like the node, it moves every step while DYNAMIC from a damped, clamped
// velocity with gravity by sweep and slide through the level's scene, without moving the
// character reference (game code reads GetObjectPosition). Shapes and controllers the moves
// meet are reported as eControllerHitShape and eControllerHitController.
class PPxController : public IPxStateMachine, public PxUserControllerHitReport {
  PNODE_CLASS(PPxController, IPxStateMachine)

 public:
  enum State { kInactive = 0, kDynamic = 1 };
  enum Shape { kCapsule = 0, kBox = 1 };

  PPxController();
  ~PPxController() override;
  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // Hides the size object again when Hidden.
  void ResetPhysics() override;
  // The movement of one step (the post-physics call).
  void FrameMovePhysics(float dt) override;
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;
  bool IsDynamic() const { return GetStateIndex() == kDynamic; }
  bool WasDynamic() const { return GetPreviousStateIndex() == kDynamic; }
  // Whether the controller moves in its steps now (here: DYNAMIC) and did in its previous
  // state; subclasses with further moving states answer for them.
  virtual int IsMoving() { return IsDynamic() ? 1 : 0; }
  virtual int WasMoving() { return WasDynamic() ? 1 : 0; }
  // Whether something drives the velocity this step (here: a non-zero input velocity); an
  // undriven controller snaps slow velocities to 0 and skips moves shorter than MinVelocity.
  virtual bool IsDriven() const;

  // Hit reports of the moves.
  void onShapeHit(const PxControllerShapeHit& hit) override;
  void onControllerHit(const PxControllersHit& hit) override;
  void onObstacleHit(const PxControllerObstacleHit&) override {}

  void SetStepOffset(float offset);
  void SetCollisionEnabled(bool enabled);
  bool GetCollisionEnabled() const { return m_collisionEnabled; }
  // Stored and applied to the controller's shapes at once.
  void SetCollisionGroup(int group);
  // Outside DYNAMIC a non-zero input switches to DYNAMIC.
  void SetInputVelocity(float x, float y, float z);
  // The controller's position with the vertical offset taken off Y.
  PVec3 GetObjectPosition() const;
  // The controller and its actor go to the position object's world pose; its position.
  PVec3 SyncToPositionObject();
  // Probes for touching shapes (run from FrameMove when probing is on).
  void ProbeContacts();
  // The level is going: the controller was released with the scene.
  void ForgetController() { m_controller = nullptr; }

  PxController* GetController() const { return m_controller; }
  PObject* GetSizeObject() const { return m_sizeObject; }
  // The object the controller stands for (the character's char ref), or null.
  PObject* GetPositionObject() const { return m_positionObject; }
  const PVec3& GetVelocity() const { return m_velocity; }
  void SetVelocity(const PVec3& velocity) { m_velocity = velocity; }
  // The velocity the controller takes when it begins to move (0 unless set).
  const PVec3& GetStartVelocity() const { return m_startVelocity; }
  void SetStartVelocity(const PVec3& velocity) { m_startVelocity = velocity; }
  const PVec3& GetInputVelocity() const { return m_inputVelocity; }
  const PVec3& GetRetreatVelocity() const { return m_retreatVelocity; }
  float GetVerticalOffset() const { return m_verticalOffset; }
  float GetHorizontalRadius() const { return m_horizontalRadius; }
  int GetCollisionGroup() const { return m_collisionGroup; }
  bool GetProbeContacts() const { return m_probeContacts; }
  void SetMovementMask(const PVec3& mask) { m_movementMask = mask; }
  // With it on, each step derives the velocity from the controller's last displacement.
  void SetMeasureVelocity(bool on) { m_measureVelocity = on; }
  bool GetMeasureVelocity() const { return m_measureVelocity; }
  // The next step derives no velocity from the last displacement.
  void ForgetPreviousPosition() { m_hasPrevious = false; }

  // Attributes.
  int m_shapeKind = kCapsule;
  float m_damping = 0.15f;
  float m_maxVelocity = 10.0f;
  float m_minVelocity = 0.1f;
  float m_stepOffset = 0.3f;
  float m_slopeLimit = 10.0f;
  int m_gravityEnabled = 1;
  float m_gravityMultiplier = 0.5f;
  int m_pushOnContact = 1;
  int m_hidden = 0;

 private:
  void CreateController();
  void ApplyCollisionFilter();
  void ThrowHit(int eventId, PDNode* other);
  PLevelPhysics* GetLevelPhysics() const;

  bool m_collisionDirty = false;
  PxController* m_controller = nullptr;
  PObject* m_sizeObject = nullptr;
  PObject* m_positionObject = nullptr;
  float m_verticalOffset = 0.0f;
  PVec3 m_velocity{0.0f, 0.0f, 0.0f};
  PVec3 m_inputVelocity{0.0f, 0.0f, 0.0f};
  PVec3 m_startVelocity{0.0f, 0.0f, 0.0f};
  bool m_collisionEnabled = true;
  PVec3 m_movementMask{1.0f, 1.0f, 1.0f};
  bool m_hasPrevious = true;
  bool m_measureVelocity = true;
  bool m_probeContacts = false;
  float m_horizontalRadius = 0.0f;
  int m_collisionGroup = 19;
  PVec3 m_previousPosition{0.0f, 0.0f, 0.0f};
  PVec3 m_retreatVelocity{0.0f, 0.0f, 0.0f};
  PPxControllerFilterCallback m_filter;
  PString m_actorName;
};
