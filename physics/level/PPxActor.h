#pragma once
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PNodeHandleArray.h"

class PCharacter;
class PLevelPhysics;
class PPxActorDamageParams;
class PPxJoint;
class PPxMaterialParams;
class PPxShape;
class PxMaterial;
class PxRigidActor;
class PxRigidBody;
class PxRigidDynamic;
class PxRigidStatic;
class PxShape;
struct PxTransform;

// The scene object that owns one rigid actor of the level's physics scene. It lives in a
// character, collects its collision shapes from its own PPxShape and those of its child
// objects, creates a static or dynamic actor for them, keeps the node's transform and the
// simulated pose in step both ways, applies its physical properties (mass, damping, gravity,
// sleep, kinematic mode, group, filter data, material) and turns contact forces into damage
// against its touch-force threshold, its health. Nothing touches the scene while a step is in
// flight: changes wait on the character's pending list.
class PPxActor : public IPxObject {
  PNODE_CLASS(PPxActor, IPxObject)

 public:
  // The physics actor node of a PhysX shape's actor (the actor's user data), as a scene query's
  // hit gives it; null when no physics actor node holds it (a character controller's).
  static PPxActor* FromPxShape(const PxShape* shape);

  ~PPxActor() override;
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  void InitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  void ResetPhysics() override;
  // After each step, for a visible actor on the character's post-physics list.
  void FrameMovePhysics(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void SetVisible(int visible) override;
  int GetStatic() override;
  // The children's bounds, then, for a visible, effectively kinematic, non-trigger actor,
  // each of its shapes' local boxes in its object's world frame.
  void CollectBounds(PBoundingBox* box) override;
  // A model frame's user-data array named like one of the actor's int, bool or float
  // attributes sets it from its first value (a value of another format is refused); the
  // next arrays are read as well.
  int ReadUserData(RpUserDataArray* array, const char* name) override;

  // IPxObject.
  void PushPoseToPhysics() override;
  void PullPoseFromPhysics() override;
  void StoreTransformPose() override { CaptureInitialTransform(); }
  void ApplyPendingPhysics() override { ApplyDeferredChanges(); }
  int GetTransformCharRef() override { return m_transformCharRef; }
  void SetTransformCharRef(int flag) override;
  void RefreshPhysics() override {
    UpdateHiddenState();
    ScheduleUpdate();
  }
  int GetHidden() override { return m_hidden; }
  const char* GetDamageTypeName() override;
  int GetPlayCollisionSound() override { return m_playCollisionSound; }
  int GetSurfaceType() override { return m_surfaceType; }
  void ApplyPhysicsPose(const PVec3& position, const PQuat& rotation) override;
  // Static, kinematic or dynamic: the body is placed at the node's world pose (a kinematic
  // one also targets it).
  void TeleportToNode() override;
  // An awake, non-kinematic, non-trigger dynamic body outside a vehicle hands its world
  // position to the debug master's point marker: 1; otherwise nothing, 0.
  int DrawDebug() override;

  // Builds the rigid actor (run from InitOnce).
  void CreateActor();
  void SetupMaterial();
  void CaptureInitialTransform();
  // The pose a physics reset puts a dynamic body back to.
  void SetResetPose(const PQuat& rotation, const PVec3& position) {
    m_initialQuaternion = rotation;
    m_initialPosition = position;
  }
  void ApplyDeferredChanges();
  // Properties dirty; applied now when the scene may be changed, else after the step.
  void ScheduleUpdate();
  void ScheduleMaterialUpdate();
  void QueueDeferred();
  void ApplyProperties();
  void ApplyShapeFilters(bool active);
  void SetShapesSimulation(bool on);
  void UpdateMass(float density, float mass);
  void UpdateMaterial();
  // 0 to 1; 1 while the level physics relaxes and for an actor without an initial threshold.
  float GetHealth();
  void SetSleep(int sleep);
  void ForceSleep(int sleep, float seconds);
  int GetSleep() const;
  int GetKinematic() override;
  void SetKinematic(int kinematic);
  void SetHidden(int hidden);
  // Stores the flag when it differs and schedules the update.
  void SetGravityEnabled(int enabled);
  int GetCollisionEnabled() const { return m_collisionEnabled; }
  // Stores the flag when it differs and schedules the update.
  void SetCollisionEnabled(int enabled) {
    const int value = enabled != 0 ? 1 : 0;
    if (m_collisionEnabled != value) {
      m_collisionEnabled = value;
      ScheduleUpdate();
    }
  }
  // An effectively visible, non-kinematic, non-static body stops: velocities zero (waking
  // it), accumulated force and torque cleared.
  void StopMotion();
  void SetGroup(int group, bool toShapes);
  void SetTouchForceThreshold(float value);
  void SetInitialTouchForceThreshold(float value);
  void SetCMassOffset(const PVec3& offset);
  void SetDamageType(const char* name);
  void AddForce(const PVec3& force, int mode);
  void AddTorque(const PVec3& torque, int mode);
  bool IsInScreenGroupOfCharacter();
  // The character the actor sits in, or null.
  PCharacter* GetCharacter() const;
  PPxShape* GetOwnShape() const;
  PLevelPhysics* GetLevelPhysics() const;
  // Visible, with the character's char ref visible and its parent group absent or visible.
  bool IsEffectivelyVisible();

  PxRigidActor* GetPxActor() const { return m_actor; }
  PxRigidDynamic* GetDynamicActor() const { return m_dynamic; }
  PxRigidStatic* GetStaticActor() const { return m_static; }
  PxMaterial* GetMaterial() const { return m_material; }
  const std::vector<PPxShape*>& GetShapes() const { return m_shapes; }
  int GetGroup() const { return m_group; }
  float GetTouchForceThreshold() const { return m_touchForceThreshold; }
  float GetInitialTouchForceThreshold() const { return m_initialTouchForceThreshold; }
  float GetMassTotal() const { return m_massTotal; }
  // Stores the total mass when it differs; the body takes it at its next update.
  void SetMassTotal(float mass) {
    if (m_massTotal != mass) {
      m_massTotal = mass;
      ScheduleUpdate();
    }
  }
  float GetInitialMass() const { return m_initialMass; }
  int GetTriggerShape() const { return m_triggerShape; }
  float GetSkinWidth() const { return m_skinWidth; }
  bool IsQueued() const { return m_queued; }
  // The vehicle whose body this actor is (set by the vehicle), and whether its drive exists:
  // a built vehicle's own shapes are no drivable surface.
  void SetVehicle(PDNode* vehicle) { m_vehicle = vehicle; }
  PDNode* GetVehicle() const { return m_vehicle; }
  void SetVehicleBuilt(bool built);
  // Contact events of this actor carry their contact points from now on (as for a route
  // event listener).
  void ReportContactPoints() {
    m_routeEventListener = true;
    ScheduleUpdate();
  }
  bool HasPropertiesDirty() const { return m_propertiesDirty; }
  float GetSphereRadius() const { return m_sphereRadius; }
  void SetSphereRadius(float radius) {
    m_sphereRadius = radius;
    m_radiusChanged = true;
  }
  // Joints: a joint adds itself when it attaches (the initial joint count, full structural
  // health, rises to the count) and removes itself when it lets go.
  void AddJoint(PPxJoint* joint);
  // The joint leaves the list; the actor may be woken and announces a changed health.
  void RemoveJoint(PPxJoint* joint);
  // Releases every joint (all) or every breakable one, last first; wakes a sleeping body.
  void DetachJoints(bool all);
  int GetJointCount() const;
  int GetInitialJointCount() const { return m_initialJointCount; }
  // Joint i below GetJointCount, or null when it went since.
  PPxJoint* GetJoint(int i) const;

  // Attributes.
  int m_surfaceType = 0;
  int m_transformCharRef = 0;
  int m_gravityEnabled = 1;
  int m_collisionEnabled = 1;
  int m_triggerShape = 0;
  int m_freezeAll = 0;
  int m_kinematic = 0;
  int m_triggerReactsToStatic = 0;
  int m_hidden = 0;
  float m_massTotal = -1.0f;
  float m_densityFactor = -1.0f;
  float m_linearDamping = 0.5f;
  float m_angularDamping = 0.5f;
  int m_group = 0;
  float m_restitution = 0.5f;
  float m_staticFriction = 0.5f;
  float m_dynamicFriction = 0.5f;
  float m_touchForceThreshold = 0.0f;
  float m_maxTouchForcePerContact = 0.0f;
  float m_skinWidth = 0.01f;
  float m_sleepEnergyThreshold = 0.005f;
  PVec3 m_cmassOffset{0.0f, 0.0f, 0.0f};
  int m_playCollisionSound = 1;
  float m_initialTouchForceThreshold = 0.0f;
  float m_initialMass = 0.0f;
  PQuat m_initialQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
  PVec3 m_initialPosition{0.0f, 0.0f, 0.0f};

 private:
  friend class PPxShape;
  void PrepareBody();
  void BindFollowObject();
  PxTransform GetPhysicsPose();
  void CaptureSphereRadius();
  bool NeedsPostPhysics() const;
  void UpdatePostPhysicsMembership();
  void UpdateHiddenState();
  void AddContactReportFlags(unsigned& word1, unsigned& word2);
  void MassParameters(float& density, float& mass) const;
  void DetachFromParent();
  bool Listens(int eventId) const;
  bool EditorFlag() const;

  PxRigidActor* m_actor = nullptr;
  PxRigidStatic* m_static = nullptr;
  PxRigidDynamic* m_dynamic = nullptr;
  PxMaterial* m_material = nullptr;
  PPxMaterialParams* m_materialParams = nullptr;
  PPxActorDamageParams* m_damageType = nullptr;
  PString m_damageTypeName;
  std::vector<PPxShape*> m_shapes;
  PObject* m_followObject = nullptr;
  float m_sphereRadius = 0.0f;
  float m_initialSphereRadius = 0.0f;
  bool m_radiusChanged = false;
  bool m_routeEventListener = false;
  bool m_propertiesDirty = false;
  bool m_materialDirty = false;
  bool m_queued = false;
  bool m_initialTransformGiven = false;
  int m_initialJointCount = 0;
  PNodeHandleArray<PPxJoint> m_joints;
  float m_forcedSleepTime = 0.0f;
  int m_forcedSleepValue = 0;
  PDNode* m_vehicle = nullptr;
  bool m_vehicleBuilt = false;
};
