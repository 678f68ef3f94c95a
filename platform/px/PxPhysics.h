#pragma once
#include <mutex>
#include <vector>

#include "platform/px/PxFoundation.h"
#include "platform/px/PxTask.h"

// The physics SDK surface the physics subsystem calls: the physics object, scenes, rigid
// static and dynamic actors, shapes, shared materials, cooked meshes and scene queries.
// Pose, velocity and sleep reads of actors answer from the results of the last fetched
// step, so they are safe while a step runs; scene queries take the scene's step lock, so
// they never run while a step is being computed. Changes to actors are made only while no
// step is in flight (the callers queue them otherwise).

class btCollisionShape;
class btRigidBody;
class btCompoundShape;
class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;
class PxJoint;
class PxScene;
class PxRigidActor;
class PxRigidDynamic;
class PxSceneImpl;

// ---- geometry ----

struct PxGeometryType {
  enum Enum { eSPHERE, ePLANE, eCAPSULE, eBOX, eCONVEXMESH, eTRIANGLEMESH, eINVALID = -1 };
};

class PxGeometry {
 public:
  PxGeometryType::Enum getType() const { return m_type; }

 protected:
  explicit PxGeometry(PxGeometryType::Enum type) : m_type(type) {}
  PxGeometryType::Enum m_type;
};

class PxBoxGeometry : public PxGeometry {
 public:
  PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
  explicit PxBoxGeometry(const PxVec3& half)
      : PxGeometry(PxGeometryType::eBOX), halfExtents(half) {}
  PxBoxGeometry(float hx, float hy, float hz)
      : PxGeometry(PxGeometryType::eBOX), halfExtents(hx, hy, hz) {}
  bool isValid() const { return halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0; }
  PxVec3 halfExtents;
};

class PxSphereGeometry : public PxGeometry {
 public:
  PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
  explicit PxSphereGeometry(float r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
  bool isValid() const { return radius > 0; }
  float radius = 0.0f;
};

// A capsule along the shape's X axis.
class PxCapsuleGeometry : public PxGeometry {
 public:
  PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
  PxCapsuleGeometry(float r, float half)
      : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(half) {}
  bool isValid() const { return radius > 0 && halfHeight >= 0; }
  float radius = 0.0f;
  float halfHeight = 0.0f;
};

// The half space x <= 0 of the shape's frame (normal +X).
class PxPlaneGeometry : public PxGeometry {
 public:
  PxPlaneGeometry() : PxGeometry(PxGeometryType::ePLANE) {}
};

struct PxMeshScale {
  PxVec3 scale{1.0f, 1.0f, 1.0f};
  PxMeshScale() = default;
  explicit PxMeshScale(const PxVec3& s) : scale(s) {}
};

class PxConvexMesh;
class PxTriangleMesh;

class PxConvexMeshGeometry : public PxGeometry {
 public:
  PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
  explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale())
      : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh) {}
  PxMeshScale scale;
  PxConvexMesh* convexMesh = nullptr;
};

class PxTriangleMeshGeometry : public PxGeometry {
 public:
  PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
  explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale())
      : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), triangleMesh(mesh) {}
  PxMeshScale scale;
  PxTriangleMesh* triangleMesh = nullptr;
};

// ---- shared objects ----

// Base of objects that shapes share: a count of holders; release gives up the creator's.
class PxShared : public PxAllocated {
 public:
  virtual ~PxShared() = default;
  void acquireReference() { ++m_refs; }
  void release();
  PxU32 getReferenceCount() const { return m_refs; }

 private:
  PxU32 m_refs = 1;
};

// Friction and restitution shared by every shape that uses the material; a change reaches
// all of them at the next step. Pairs combine by the average of the two materials.
class PxMaterial : public PxShared {
 public:
  PxMaterial(float staticFriction, float dynamicFriction, float restitution);
  ~PxMaterial() override;
  void setStaticFriction(float v);
  void setDynamicFriction(float v);
  void setRestitution(float v);
  float getStaticFriction() const { return m_static; }
  float getDynamicFriction() const { return m_dynamic; }
  float getRestitution() const { return m_restitution; }
  void* userData = nullptr;

 private:
  float m_static;
  float m_dynamic;
  float m_restitution;
};

// A convex hull read from a cooked stream; volume, centre and inertia of unit density.
class PxConvexMesh : public PxShared {
 public:
  ~PxConvexMesh() override;
  PxU32 getNbVertices() const { return static_cast<PxU32>(m_vertices.size()); }
  const PxVec3* getVertices() const { return m_vertices.data(); }
  // Mass of unit density, centre of mass and the inertia tensor about it (row major).
  void getMassInformation(float& mass, float inertia[9], PxVec3& centre) const;

 private:
  friend class PxPhysics;
  std::vector<PxVec3> m_vertices;  // hull points
  float m_volume = 0.0f;
  PxVec3 m_centre;
  float m_inertia[9] = {};
};

// A triangle mesh read from a cooked stream, for static and kinematic actors.
class PxTriangleMesh : public PxShared {
 public:
  ~PxTriangleMesh() override;
  PxU32 getNbVertices() const { return static_cast<PxU32>(m_vertices.size()); }
  PxU32 getNbTriangles() const { return static_cast<PxU32>(m_indices.size() / 3); }
  btBvhTriangleMeshShape* getBulletShape() const { return m_shape; }

 private:
  friend class PxPhysics;
  std::vector<PxVec3> m_vertices;
  std::vector<int> m_indices;
  btTriangleIndexVertexArray* m_array = nullptr;
  btBvhTriangleMeshShape* m_shape = nullptr;
};

// ---- shapes ----

struct PxShapeFlag {
  enum Enum {
    eSIMULATION_SHAPE = 1 << 0,
    eSCENE_QUERY_SHAPE = 1 << 1,
    eTRIGGER_SHAPE = 1 << 2,
    eVISUALIZATION = 1 << 3,
  };
};

// One collision volume of an actor.
class PxShape : public PxAllocated {
 public:
  PxRigidActor& getActor() const { return *m_actor; }
  // False for a shape that belongs to no actor (its getActor must not be called).
  bool hasActor() const { return m_actor != nullptr; }
  PxGeometryType::Enum getGeometryType() const { return m_type; }
  bool getBoxGeometry(PxBoxGeometry& out) const;
  bool getSphereGeometry(PxSphereGeometry& out) const;
  bool getCapsuleGeometry(PxCapsuleGeometry& out) const;
  bool getPlaneGeometry(PxPlaneGeometry& out) const;
  bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const;
  bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const;
  // Replaces the geometry by one of the same type; false (reported) otherwise.
  bool setGeometry(const PxGeometry& geometry);

  void setLocalPose(const PxTransform& pose);
  PxTransform getLocalPose() const { return m_localPose; }
  void setSimulationFilterData(const PxFilterData& data);
  PxFilterData getSimulationFilterData() const { return m_simFilter; }
  void setQueryFilterData(const PxFilterData& data) { m_queryFilter = data; }
  PxFilterData getQueryFilterData() const { return m_queryFilter; }
  void setFlag(PxShapeFlag::Enum flag, bool value);
  void setFlags(PxU32 flags);
  PxU32 getFlags() const { return m_flags; }
  void setContactOffset(float offset);
  float getContactOffset() const { return m_contactOffset; }
  void setRestOffset(float offset) { m_restOffset = offset; }
  float getRestOffset() const { return m_restOffset; }
  PxU32 getNbMaterials() const { return 1; }
  PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const;
  void setMaterials(PxMaterial* const* materials, PxU32 count);
  PxMaterial* getMaterial() const { return m_material; }
  // Detaches the shape from its actor and deletes it.
  void release();

  void* userData = nullptr;

  // Layer internals.
  btCollisionShape* GetBulletShape() const { return m_bt; }
  const PxTransform& GetChildPose() const { return m_childPose; }
  void SetChildPose(const PxTransform& pose) { m_childPose = pose; }
  // Mass of the given density, centre (shape frame) and inertia about it (shape frame);
  // false for shapes without volume.
  bool GetMassProperties(float density, float& mass, PxVec3& centre, float inertia[9]) const;

 private:
  friend class PxRigidActor;
  PxShape(PxRigidActor& actor, PxMaterial& material, const PxTransform& localPose);
  ~PxShape();
  bool Build(const PxGeometry& geometry);
  void FreeGeometry();

  PxRigidActor* m_actor;
  PxMaterial* m_material;
  PxTransform m_localPose;
  PxTransform m_childPose;  // pose in the body's frame
  PxFilterData m_simFilter;
  PxFilterData m_queryFilter;
  PxU32 m_flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE |
                  PxShapeFlag::eVISUALIZATION;
  float m_contactOffset = 0.02f;
  float m_restOffset = 0.0f;
  PxGeometryType::Enum m_type = PxGeometryType::eINVALID;
  PxVec3 m_box;  // box half extents / sphere radius in x / capsule (r, half)
  PxMeshScale m_scale;
  PxConvexMesh* m_convex = nullptr;
  PxTriangleMesh* m_triangles = nullptr;
  btCollisionShape* m_bt = nullptr;
};

// ---- actors ----

struct PxActorType {
  enum Enum { eRIGID_STATIC, eRIGID_DYNAMIC };
};

struct PxActorTypeSelectionFlag {
  enum Enum { eRIGID_STATIC = 1 << 0, eRIGID_DYNAMIC = 1 << 1 };
};

struct PxActorFlag {
  enum Enum { eVISUALIZATION = 1 << 0, eDISABLE_GRAVITY = 1 << 1, eSEND_SLEEP_NOTIFIES = 1 << 2 };
};

struct PxForceMode {
  enum Enum { eFORCE = 0, eIMPULSE = 1, eVELOCITY_CHANGE = 2, eACCELERATION = 3 };
};

struct PxRigidDynamicFlag {
  enum Enum { eKINEMATIC = 1 << 0 };
};

// An actor with shapes and a pose: static or dynamic.
class PxRigidActor : public PxAllocated {
 public:
  virtual ~PxRigidActor();
  PxActorType::Enum getType() const { return m_actorType; }
  PxScene* getScene() const;
  // Removes the actor from its scene and deletes it with its shapes.
  void release();

  PxTransform getGlobalPose() const { return m_pose; }
  void setGlobalPose(const PxTransform& pose, bool autowake = true);
  // A new shape with the material and local pose; null (reported) for bad geometry.
  PxShape* createShape(const PxGeometry& geometry, PxMaterial& material,
                       const PxTransform& localPose = PxTransform());
  PxU32 getNbShapes() const { return static_cast<PxU32>(m_shapes.size()); }
  PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start = 0) const;
  void setActorFlag(PxActorFlag::Enum flag, bool value);
  PxU32 getActorFlags() const { return m_actorFlags; }
  void setName(const char* name) { m_name = name; }
  const char* getName() const { return m_name; }

  void* userData = nullptr;

  // Layer internals.
  btRigidBody* GetBody() const { return m_body; }
  // The shape at the index, which is below getNbShapes().
  PxShape* GetShape(PxU32 index) const { return m_shapes[index]; }
  // The material of the actor's only shape; null unless it has exactly one.
  PxMaterial* GetOnlyMaterial() const { return m_onlyMaterial; }
  void SyncOnlyMaterial() {
    m_onlyMaterial = m_shapes.size() == 1 ? m_shapes[0]->getMaterial() : nullptr;
  }
  // Fetch ahead what the passes around a step read of the actor's record, and of its body
  // (which reads the record's link to it).
  void PrefetchRecord() const;
  void PrefetchBody() const;
  PxSceneImpl* GetSceneImpl() const { return m_scene; }
  void SetSceneImpl(PxSceneImpl* scene) { m_scene = scene; }
  // Where the scene keeps the actor in its actor list and in its active transforms.
  PxU32 GetSceneSlot() const { return m_sceneSlot; }
  void SetSceneSlot(PxU32 slot) { m_sceneSlot = slot; }
  PxU32 GetActiveSlot() const { return m_activeSlot; }
  void SetActiveSlot(PxU32 slot) { m_activeSlot = slot; }
  PxU32 GetPendingSlot() const { return m_pendingSlot; }
  void SetPendingSlot(PxU32 slot) { m_pendingSlot = slot; }
  PxU32 GetDynamicSlot() const { return m_dynamicSlot; }
  void SetDynamicSlot(PxU32 slot) { m_dynamicSlot = slot; }
  bool IsKinematic() const { return m_kinematic; }
  PxTransform GetCMassPose() const { return m_cmass; }
  // Rebuilds the body's collision shape after a change of shapes or poses.
  void RebuildCollision();
  void RemoveShape(PxShape* shape);
  // The body's world transform as the actor's pose (results of a step).
  void PullPose();
  void SetTriggerResponse();
  // The joints attached to the actor (they add and remove themselves).
  void AddJointRef(PxJoint* joint) { m_joints.push_back(joint); }
  void RemoveJointRef(PxJoint* joint);
  const std::vector<PxJoint*>& GetJointRefs() const { return m_joints; }

 protected:
  PxRigidActor(PxActorType::Enum type, const PxTransform& pose);
  void PushBodyPose();

  PxActorType::Enum m_actorType;
  PxTransform m_pose;
  PxTransform m_cmass;  // centre-of-mass frame in the actor's frame
  std::vector<PxShape*> m_shapes;
  PxMaterial* m_onlyMaterial = nullptr;  // beside the shapes: read for every new contact point
  PxU32 m_actorFlags = PxActorFlag::eVISUALIZATION;
  const char* m_name = nullptr;
  bool m_kinematic = false;
  btRigidBody* m_body = nullptr;
  btCompoundShape* m_compound = nullptr;
  btCollisionShape* m_empty = nullptr;
  PxSceneImpl* m_scene = nullptr;
  PxU32 m_sceneSlot = ~0u;
  PxU32 m_activeSlot = ~0u;
  PxU32 m_pendingSlot = ~0u;
  PxU32 m_dynamicSlot = ~0u;
  std::vector<PxJoint*> m_joints;
};

class PxRigidStatic : public PxRigidActor {
 public:
  explicit PxRigidStatic(const PxTransform& pose);
};

class PxRigidBody : public PxRigidActor {
 public:
  void setCMassLocalPose(const PxTransform& pose);
  PxTransform getCMassLocalPose() const { return m_cmass; }
  void setMass(float mass);
  float getMass() const { return m_mass; }
  void setMassSpaceInertiaTensor(const PxVec3& inertia);
  PxVec3 getMassSpaceInertiaTensor() const { return m_inertia; }
  PxVec3 getLinearVelocity() const { return m_linVel; }
  PxVec3 getAngularVelocity() const { return m_angVel; }
  void setLinearVelocity(const PxVec3& v, bool autowake = true);
  void setAngularVelocity(const PxVec3& v, bool autowake = true);
  // Applied at the centre of mass in the next step (forces last that step only).
  void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE,
                bool autowake = true);
  void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE,
                 bool autowake = true);
  void clearForce(PxForceMode::Enum mode = PxForceMode::eFORCE);
  void clearTorque(PxForceMode::Enum mode = PxForceMode::eFORCE);

 protected:
  explicit PxRigidBody(const PxTransform& pose);
  void ApplyMassToBody();
  friend class PxSceneImpl;

  float m_mass = 1.0f;
  PxVec3 m_inertia{1.0f, 1.0f, 1.0f};
  PxVec3 m_linVel;
  PxVec3 m_angVel;
  PxVec3 m_forceAcc;   // acceleration for the next step
  PxVec3 m_torqueAcc;  // angular acceleration for the next step
  PxVec3 m_velChange;
  PxVec3 m_angVelChange;
  bool m_velocityDirty = false;
};

class PxRigidDynamic : public PxRigidBody {
 public:
  static constexpr float kWakeCounterReset = 0.4f;

  explicit PxRigidDynamic(const PxTransform& pose);
  // The pose a kinematic actor reaches at the end of the next step.
  void setKinematicTarget(const PxTransform& target);
  bool getKinematicTarget(PxTransform& target) const;
  void setRigidDynamicFlag(PxRigidDynamicFlag::Enum flag, bool value);
  PxU32 getRigidDynamicFlags() const { return m_kinematic ? PxRigidDynamicFlag::eKINEMATIC : 0; }
  void setLinearDamping(float d);
  float getLinearDamping() const { return m_linDamping; }
  void setAngularDamping(float d);
  float getAngularDamping() const { return m_angDamping; }
  // Mass-normalised kinetic energy below which the actor may fall asleep.
  void setSleepThreshold(float t) { m_sleepThreshold = t; }
  float getSleepThreshold() const { return m_sleepThreshold; }
  bool isSleeping() const { return m_sleeping; }
  void wakeUp(float wakeCounterValue = kWakeCounterReset);
  void putToSleep();
  void setWakeCounter(float value) { wakeUp(value); }
  float getWakeCounter() const { return m_wakeCounter; }

  // Layer internals. A change that wakes the actor: asleep or nearly so, it wakes up.
  void WakeForChange();
  // Run by the scene around a step.
  void BeforeStep(float dt);
  void AfterStep();
  // The sleep rule: called at the end of every step with the step size.
  void UpdateSleep(float dt);
  void ApplyDamping(float dt);
  bool WasAwakeAtStart() const { return m_awakeAtStart; }

 private:
  float m_linDamping = 0.0f;
  float m_angDamping = 0.05f;
  float m_dampingDt = 0.0f;
  float m_sleepThreshold = 0.005f;
  float m_wakeCounter = kWakeCounterReset;
  bool m_sleeping = false;
  bool m_bulletSleeping = false;
  bool m_awakeAtStart = false;
  bool m_hasTarget = false;
  PxTransform m_target;
};

// ---- extension functions ----

struct PxRigidBodyExt {
  // Mass, centre and inertia from the shapes at the density; massLocalPose, when given, is the
  // centre of mass. False (reported) when no shape has volume.
  static bool updateMassAndInertia(PxRigidBody& body, float density,
                                   const PxVec3* massLocalPose = nullptr);
  // The given mass with the inertia of the shapes' distribution.
  static bool setMassAndUpdateInertia(PxRigidBody& body, float mass,
                                      const PxVec3* massLocalPose = nullptr);
};

// ---- scene ----

using PxFilterObjectAttributes = PxU32;
using PxFilterFlags = PxU32;
using PxPairFlags = PxU32;

struct PxFilterObjectType {
  enum Enum { eRIGID_STATIC = 0, eRIGID_DYNAMIC = 1 };
};
struct PxFilterObjectFlag {
  enum Enum { eKINEMATIC = 1 << 4, eTRIGGER = 1 << 5 };
};
struct PxFilterFlag {
  enum Enum { eDEFAULT = 0, eKILL = 1 << 0, eSUPPRESS = 1 << 1, eCALLBACK = 1 << 2 };
};
struct PxPairFlag {
  enum Enum {
    eRESOLVE_CONTACTS = 1 << 0,
    eNOTIFY_TOUCH_FOUND = 1 << 2,
    eNOTIFY_TOUCH_PERSISTS = 1 << 3,
    eNOTIFY_TOUCH_LOST = 1 << 4,
    eNOTIFY_CONTACT_POINTS = 1 << 8,
  };
};

inline bool PxFilterObjectIsTrigger(PxFilterObjectAttributes a) {
  return (a & PxFilterObjectFlag::eTRIGGER) != 0;
}
inline PxFilterObjectType::Enum PxGetFilterObjectType(PxFilterObjectAttributes a) {
  return static_cast<PxFilterObjectType::Enum>(a & 0xF);
}

using PxSimulationFilterShader = PxFilterFlags (*)(
    PxFilterObjectAttributes attributes0, PxFilterData data0, PxFilterObjectAttributes attributes1,
    PxFilterData data1, PxPairFlags& pairFlags, const void* constantBlock, PxU32 constantBlockSize);

// Every pair collides; triggers report touch found and lost.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0,
                                              PxFilterData data0,
                                              PxFilterObjectAttributes attributes1,
                                              PxFilterData data1, PxPairFlags& pairFlags,
                                              const void* constantBlock, PxU32 constantBlockSize);

// ---- simulation reports ----

struct PxContactPairHeaderFlag {
  enum Enum { eDELETED_ACTOR_0 = 1 << 0, eDELETED_ACTOR_1 = 1 << 1 };
};

// The two actors of the shape pairs that follow it in one contact report.
struct PxContactPairHeader {
  PxRigidActor* actors[2] = {nullptr, nullptr};
  PxU16 flags = 0;
};

// One point of a contact: where, how deep (negative: penetrating), the normal from the second
// shape towards the first, and the impulse the solver applied there in the step.
struct PxContactPairPoint {
  PxVec3 position;
  float separation = 0.0f;
  PxVec3 normal;
  PxU32 internalFaceIndex0 = 0;
  PxVec3 impulse;
  PxU32 internalFaceIndex1 = 0;
};

struct PxContactPairFlag {
  enum Enum { eDELETED_SHAPE_0 = 1 << 0, eDELETED_SHAPE_1 = 1 << 1 };
};

// A pair of touching shapes: what happened to the touch in the step (events, PxPairFlag bits
// touch found / persists / lost) and, when the filter asked for contact points, its points.
struct PxContactPair {
  PxShape* shapes[2] = {nullptr, nullptr};
  PxU16 flags = 0;
  PxU16 events = 0;
  PxU32 contactCount = 0;
  const PxContactPairPoint* contacts = nullptr;

  // Copies up to bufferSize of the pair's points; the number copied.
  PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const;
};

// A trigger shape and the shape that entered, stayed in or left it (status: PxPairFlag touch
// found, persists or lost).
struct PxTriggerPair {
  PxShape* triggerShape = nullptr;
  PxShape* otherShape = nullptr;
  PxU32 status = 0;
};

// A broken constraint: the constraint and the object that owns it.
struct PxConstraintInfo {
  void* constraint = nullptr;
  void* externalReference = nullptr;
  PxU32 type = 0;
};

// Where the scene's reports go: called inside fetchResults, on the fetching thread, with the
// pairs of the fetched step whose pair flags ask for them. The arrays live for the call only.
// Every operation does nothing by default.
class PxSimulationEventCallback {
 public:
  virtual ~PxSimulationEventCallback() = default;
  virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) {}
  virtual void onWake(PxRigidActor** actors, PxU32 count) {}
  virtual void onSleep(PxRigidActor** actors, PxU32 count) {}
  virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs,
                         PxU32 nbPairs) {}
  virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) {}
};

struct PxSceneFlag {
  enum Enum { eENABLE_ACTIVETRANSFORMS = 1 << 1 };
};

struct PxTolerancesScale {
  float length = 1.0f;
  float mass = 1000.0f;
  float speed = 10.0f;
};

struct PxSceneDesc {
  explicit PxSceneDesc(const PxTolerancesScale& scale)
      : bounceThresholdVelocity(0.2f * scale.speed) {}
  bool isValid() const { return filterShader != nullptr && cpuDispatcher != nullptr; }

  PxVec3 gravity;
  PxU32 flags = 0;
  PxSimulationFilterShader filterShader = nullptr;
  const void* filterShaderData = nullptr;
  PxU32 filterShaderDataSize = 0;
  PxSimulationEventCallback* simulationEventCallback = nullptr;
  PxCpuDispatcher* cpuDispatcher = nullptr;
  void* gpuDispatcher = nullptr;  // no GPU here: ignored
  // Relative speed below which contacts do not bounce.
  float bounceThresholdVelocity;
};

struct PxSceneQueryFilterFlag {
  enum Enum { eSTATIC = 1 << 0, eDYNAMIC = 1 << 1, ePREFILTER = 1 << 2, ePOSTFILTER = 1 << 3 };
};

// Query filtering: the object kinds, and filter words matched against each shape's query
// words (all zero words pass every shape; else a shape passes when any word pair shares a bit).
struct PxSceneQueryFilterData {
  PxFilterData data;
  PxU32 flags = PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC;
  PxSceneQueryFilterData() = default;
  PxSceneQueryFilterData(const PxFilterData& d, PxU32 f) : data(d), flags(f) {}
};

struct PxSceneQueryFlag {
  enum Enum { eIMPACT = 1 << 0, eNORMAL = 1 << 1, eDISTANCE = 1 << 2 };
};

struct PxRaycastHit {
  PxShape* shape = nullptr;
  PxVec3 impact;
  PxVec3 normal;
  float distance = 0.0f;
  PxU32 flags = 0;
};

// The first shape a swept volume meets: where, the surface normal there (facing the sweep),
// and how far along the sweep direction the volume travelled before touching.
struct PxSweepHit {
  PxShape* shape = nullptr;
  PxVec3 impact;
  PxVec3 normal;
  float distance = 0.0f;
  PxU32 flags = 0;
};

struct PxSceneQueryHitType {
  enum Enum { eNONE = 0, eTOUCH = 1, eBLOCK = 2 };
};

// The shape a query tries before all others (the hit shape of the same query a frame before).
// It is only compared with the scene's own candidates, so a shape released since is harmless.
struct PxSceneQueryCache {
  PxShape* shape = nullptr;
  PxSceneQueryCache() = default;
  explicit PxSceneQueryCache(PxShape* s) : shape(s) {}
};

// A query's own say on each candidate shape: before the exact test (pre-filter) and on the hit
// it gave (post-filter); eNONE drops the candidate. Used when the filter flags ask for it.
class PxSceneQueryFilterCallback {
 public:
  virtual ~PxSceneQueryFilterCallback() = default;
  virtual PxSceneQueryHitType::Enum preFilter(const PxFilterData& filterData, PxShape* shape,
                                              PxU32& hitFlags) = 0;
  virtual PxSceneQueryHitType::Enum postFilter(const PxFilterData& filterData,
                                               const PxSweepHit& hit) = 0;
};

struct PxActiveTransform {
  PxRigidActor* actor = nullptr;
  void* userData = nullptr;
  PxTransform actor2World;
};

struct PxVisualizationParameter {
  enum Enum { eSCALE = 0, eNUM_VALUES = 32 };
};

// One level's simulation.
class PxScene : public PxAllocated {
 public:
  virtual ~PxScene() = default;
  virtual void release() = 0;
  virtual void addActor(PxRigidActor& actor) = 0;
  virtual void removeActor(PxRigidActor& actor) = 0;
  // Starts a step of elapsed seconds on the dispatcher. The completion task gains a
  // reference that the step gives back when it is computed.
  virtual void simulate(float elapsed, BaseTask* completionTask = nullptr, void* scratch = nullptr,
                        PxU32 scratchSize = 0, bool controlSimulation = true) = 0;
  virtual bool checkResults(bool block = false) = 0;
  // Makes the results of the step visible; false when there is none or (not blocking) it is
  // not computed yet.
  virtual bool fetchResults(bool block = false, PxU32* errorState = nullptr) = 0;
  // Actors the last fetched step moved, with their poses.
  virtual const PxActiveTransform* getActiveTransforms(PxU32& count) = 0;
  virtual PxU32 getNbActors(PxU32 types) const = 0;
  virtual PxU32 getActors(PxU32 types, PxRigidActor** buffer, PxU32 size,
                          PxU32 start = 0) const = 0;
  // The closest shape the ray meets within the distance. With the filter flags' ePREFILTER and
  // a callback, a candidate the pre-filter answers eNONE is passed through; with ePOSTFILTER a
  // hit the post-filter answers eNONE is dropped and the next nearest taken.
  virtual bool raycastSingle(const PxVec3& origin, const PxVec3& unitDir, float distance,
                             PxU32 outputFlags, PxRaycastHit& hit,
                             const PxSceneQueryFilterData& filter = PxSceneQueryFilterData(),
                             PxSceneQueryFilterCallback* filterCall = nullptr) = 0;
  // The shapes overlapping the geometry (box, sphere or capsule) at the pose; -1 when more
  // than size shapes overlap (the buffer then holds the first size). With ePREFILTER and a
  // callback, a shape the pre-filter answers eNONE does not count.
  virtual PxI32 overlapMultiple(const PxGeometry& geometry, const PxTransform& pose,
                                PxShape** buffer, PxU32 size,
                                const PxSceneQueryFilterData& filter = PxSceneQueryFilterData(),
                                PxSceneQueryFilterCallback* filterCall = nullptr) = 0;
  // The closest shape the geometry (box, sphere or capsule) meets when moved from the pose
  // along the unit direction for the distance, its normal facing back along the sweep; false
  // without a hit. A surface the volume only grazes or moves away from is not a hit.
  virtual bool sweepSingle(const PxGeometry& geometry, const PxTransform& pose,
                           const PxVec3& unitDir, float distance, PxU32 outputFlags,
                           PxSweepHit& hit,
                           const PxSceneQueryFilterData& filter = PxSceneQueryFilterData(),
                           PxSceneQueryFilterCallback* filterCall = nullptr) = 0;
  // Every shape the geometry (box, sphere or capsule) meets on the same sweep, nearest first:
  // the touching hits up to the nearest blocking one, which ends the list and sets blockingHit.
  // A hit blocks when the filter callback's pre- or post-filter answers eBLOCK; without a
  // callback every hit touches. The count of hits; -1 when more than size were found (the
  // buffer then holds the size nearest, full). The cache's shape, when it is a candidate of
  // the sweep, is tested first; a blocking hit there spares the exact tests of the shapes
  // beyond it.
  virtual PxI32 sweepMultiple(const PxGeometry& geometry, const PxTransform& pose,
                              const PxVec3& unitDir, float distance, PxU32 outputFlags,
                              PxSweepHit* hitBuffer, PxU32 size, bool& blockingHit,
                              const PxSceneQueryFilterData& filter = PxSceneQueryFilterData(),
                              PxSceneQueryFilterCallback* filterCall = nullptr,
                              const PxSceneQueryCache* cache = nullptr) = 0;
  virtual void setGravity(const PxVec3& gravity) = 0;
  virtual PxVec3 getGravity() const = 0;
  virtual bool setVisualizationParameter(PxVisualizationParameter::Enum p, float value) = 0;
  virtual float getVisualizationParameter(PxVisualizationParameter::Enum p) const = 0;
  // Replaces the filter shader's constant block (copied); refused while a step runs. Pairs
  // already found keep their verdict until their actors are filtered again.
  virtual void setFilterShaderData(const void* data, PxU32 size) = 0;
  virtual void setSimulationEventCallback(PxSimulationEventCallback* callback) = 0;
  virtual PxSimulationEventCallback* getSimulationEventCallback() const = 0;
  virtual PxTaskManager* getTaskManager() = 0;
  virtual PxU32 getFlags() const = 0;
  // Pairs of the actor are filtered again at the next step.
  virtual void resetFiltering(PxRigidActor& actor) = 0;
};

// ---- visual debugger (no connection is ever opened by this layer) ----

class PvdConnection {};

class PvdConnectionHandler {
 public:
  virtual ~PvdConnectionHandler() = default;
  virtual void onPvdSendClassDescriptions(PvdConnection& connection) = 0;
  virtual void onPvdConnected(PvdConnection& connection) = 0;
  virtual void onPvdDisconnected(PvdConnection& connection) = 0;
};

class PvdConnectionManager {
 public:
  void addHandler(PvdConnectionHandler& handler);
  void removeHandler(PvdConnectionHandler& handler);
  // Tells every handler, in the order added, that the connection ended.
  void notifyDisconnected();
  PxU32 getNbHandlers() const { return static_cast<PxU32>(m_handlers.size()); }

 private:
  std::vector<PvdConnectionHandler*> m_handlers;
  PvdConnection m_connection;
};

struct PxVisualDebuggerFlags {
  enum Enum { eTRANSMIT_CONTACTS = 1 << 0, eTRANSMIT_CONSTRAINTS = 1 << 1 };
};

class PxVisualDebugger {
 public:
  void setVisualizeConstraints(bool value) { m_constraints = value; }
  bool getVisualizeConstraints() const { return m_constraints; }
  void setVisualDebuggerFlag(PxU32 flag, bool value) {
    m_flags = value ? (m_flags | flag) : (m_flags & ~flag);
  }
  PxU32 getVisualDebuggerFlags() const { return m_flags; }

 private:
  bool m_constraints = true;
  PxU32 m_flags = PxVisualDebuggerFlags::eTRANSMIT_CONTACTS;
};

// ---- physics object ----

class PxPhysics : public PxAllocated {
 public:
  PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale);
  ~PxPhysics();
  void release();
  // A scene from the description; null (reported) when it is not valid.
  PxScene* createScene(const PxSceneDesc& desc);
  PxRigidStatic* createRigidStatic(const PxTransform& pose);
  PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
  PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution);
  // Meshes from cooked streams (read to their end); a bad stream is reported and gives null.
  PxConvexMesh* createConvexMesh(PxInputStream& stream);
  PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
  const PxTolerancesScale& getTolerancesScale() const { return m_scale; }
  PxFoundation& getFoundation() { return *m_foundation; }
  PxVisualDebugger* getVisualDebugger() { return &m_debugger; }
  PvdConnectionManager* getPvdConnectionManager() { return &m_pvd; }

 private:
  PxFoundation* m_foundation;
  PxTolerancesScale m_scale;
  PxVisualDebugger m_debugger;
  PvdConnectionManager m_pvd;
};

// The one physics object of the process: null (reported) without a foundation, with a wrong
// version, or when one exists.
PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation,
                               const PxTolerancesScale& scale,
                               bool trackOutstandingAllocations = false,
                               void* profileZoneManager = nullptr);
PxPhysics* PxGetPhysics();
