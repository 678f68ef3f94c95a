#pragma once
#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PCriticalSection.h"
#include "engine/PBehaviour.h"
#include "physics/PLevelPhysicsRay.h"
#include "physics/level/PPxCallbackHandler.h"
#include "physics/level/PPxCollisionGroups.h"
#include "physics/level/PPxForceBuffer.h"
#include "physics/PPxGlue.h"
#include "physics/level/PPxStepper.h"
#include "platform/px/PxController.h"
#include "platform/px/PxPhysics.h"
#include "platform/px/PxVehicle.h"

class IPxObject;
class PCharacter;
class PGroup;
class PLevel;
class PObject;
class PPxActorDamageParams;
class PPxMaterialHitParams;
class PPxMaterialParams;
class PxJoint;

// The level-physics operations the rest of the level reaches through the level's node.
class ILevelPhysics : public PBehaviour {
 public:
  // Main-thread work after a finished step of the stepped time.
  virtual void PostSimulate(float stepped) = 0;
  // Starts the frame's step (none when the carried time is below one substep).
  virtual void StartStep(float dt) = 0;
  // Creates the process-wide physics objects and the level's scene.
  virtual void Init() = 0;
  // Waits for the step in flight.
  virtual void FinishStep() = 0;
  virtual void RenderDebugData() = 0;
  // True exactly while no step is in flight.
  virtual bool CanModifyScene() = 0;
  // Stores the pause setting and throws ePauseChanged when it changes.
  virtual void SetPause(int pause) = 0;
  // The closest hit along the segment; false without a scene or a hit.
  virtual bool Raycast(const PVec3& start, const PVec3& end, PPhysicsRayHitData& hit,
                       const PxSceneQueryFilterData* filter) = 0;
  // The group's membership of the post-physics lists is re-evaluated at the next post-step.
  virtual void RegisterPostPhysicsNode(PGroup* group) = 0;
  virtual void UnregisterPostPhysicsNode(PGroup* group) = 0;
};

// The physics world of one loaded level: its scene, stepped in fixed substeps on the physics
// workers while the frame goes on; the group table, the material cache and the material,
// material-hit and damage tables; the event handler; the force buffer; the lists of moved
// actors, post-physics characters and groups; the scene lock. Each frame it finishes the step
// the previous frame started, applies its results on the main thread (events, poses,
// post-physics calls, queued changes) and starts the next. Nothing changes the scene while a
// step is in flight: changes are queued and applied after it. The foundation, the physics
// object, the dispatcher and the scratch block are process-wide, made by the first level.
class PLevelPhysics : public ILevelPhysics, public PPxStepperOwner {
  PNODE_CLASS(PLevelPhysics, PBehaviour)

 public:
  // The tables are loaded; with withScene (and EnablePhysics on) the scene is made too.
  explicit PLevelPhysics(bool withScene = true);
  ~PLevelPhysics() override;

  // ILevelPhysics.
  void PostSimulate(float stepped) override;
  // The debug pass: DrawDebug on every actor of the level's characters; how many marked.
  int DrawDebug();
  void StartStep(float dt) override;
  void Init() override;
  void FinishStep() override;
  void RenderDebugData() override {}
  bool CanModifyScene() override { return !m_stepInFlight; }
  void SetPause(int pause) override;
  bool Raycast(const PVec3& start, const PVec3& end, PPhysicsRayHitData& hit,
               const PxSceneQueryFilterData* filter) override;
  void RegisterPostPhysicsNode(PGroup* group) override;
  void UnregisterPostPhysicsNode(PGroup* group) override;

  // Node operations.
  void FinalCleanup() override;
  // Relax time := RelaxDuration; every material hit finds its effect server.
  void InitOnce(PDNode* group) override;
  // Runs a requested reset (reset state 1) of the whole level.
  void ResetPhysics() override;
  void FrameMove(float dt) override;

  // Stepper owner.
  void OnSubstep(float size) override;
  void LockScene() override { m_sceneLock.Lock(); }
  void UnlockScene() override { m_sceneLock.Unlock(); }
  void ApplyBufferedForces(int substep) override;
  bool IsCleanedUp() const override { return m_cleanedUp.load(); }

  // The level this node serves (its tables' effect servers, resets, characters).
  void SetLevel(PLevel* level) { m_level = level; }
  PLevel* GetLevel() const { return m_level; }
  PxScene* GetScene() const { return m_scene; }
  PPxStepper* GetStepper();
  PPxCallbackHandler& GetCallbackHandler() { return m_handler; }

  // Force buffer: queued between steps, applied at every substep of the next step.
  void AddForce(PxRigidBody* body, const PxVec3& force, PxForceMode::Enum mode);
  void AddTorque(PxRigidBody* body, const PxVec3& torque, PxForceMode::Enum mode);
  // The body's entries go; those a running step reads are blanked under the scene lock.
  void RemoveForces(PxRigidBody* body);
  PPxForceBuffer& GetForceBuffer() { return m_forces; }

  // Group table.
  PxU32 GroupsCollide(int i, int j) const { return m_groups.GroupsCollide(i, j); }
  // The scene filters with the new table from the next step on.
  void SetGroupsCollide(int i, int j, bool enable);
  const PPxCollisionGroupTable& GetGroupTable() const { return m_groups; }
  PxVec3 GetGravity() const;

  // Materials and tables.
  // The cached SDK material of exactly these values, made and cached when missing; null
  // without a physics object.
  PxMaterial* GetMaterial(float staticFriction, float dynamicFriction, float restitution);
  int GetMaterialCacheSize() const { return int(m_materials.size()); }
  // The material list's entry; null outside the list.
  PPxMaterialParams* GetMaterialParams(int surfaceType) const;
  int GetMaterialCount() const { return m_materialList.GetCount(); }
  // The entry of the surface pair, or null.
  PPxMaterialHitParams* GetMaterialHitParams(int a, int b) const;
  const PBaseArray<PPxMaterialHitParams>& GetMaterialHits() const { return m_hitList; }
  // The damage parameters of exactly that name; null or "" is "Default"; null when missing.
  PPxActorDamageParams* GetDamageParams(const char* name) const;
  void LoadMaterialTables();
  void LoadDamageTable();

  // The controller the process's controller manager makes in this level's scene from the
  // description; null without a scene or for a description it refuses. Its actor is added
  // like any other (AddActor).
  PxController* CreateController(const PxControllerDesc& desc);
  // The process-wide controller manager (made with the first scene), or null.
  static PxControllerManager* GetControllerManager();

  // Adds the actor to the scene now, or after the step while one is in flight; nothing
  // without a scene.
  void AddActor(PxRigidActor& actor);
  // Releases the actor now, or after the step while one is in flight.
  void ReleaseActor(PxRigidActor* actor);
  // Releases the SDK joint now unless a step is in flight, the step's events are going out (a
  // joint that broke in the step may be released by another's listener before its own turn) or
  // deferred is set; else it goes to the joint release list, released after the step. Null does
  // nothing.
  void QueueJointRelease(PxJoint* joint, bool deferred);
  int GetJointReleaseCount() const { return int(m_jointReleases.size()); }
  // Set by a reset until the next post-step has thrown ePhysicsResetJoints.
  bool GetJointsResetNotice() const { return m_jointsResetNotice; }
  void RequestReset();
  void ScheduleReset() { m_resetState = 1; }
  int GetResetState() const { return m_resetState; }
  float GetSteppedTime() const { return m_steppedTime; }
  void ScheduleResetPhysicsForActor(IPxObject* actor);
  // The actors of the char ref's character are reset after the next step.
  void ScheduleResetPhysicsForCharRef(PObject* charRef);
  void QueueActorReset(PObject* charRef) { ScheduleResetPhysicsForCharRef(charRef); }
  void EnableDebugData(bool on);
  void ConnectToDebugger();
  void PrintMem() {}

  // Relaxing: contacts are not recorded and dynamic actors are settled at every substep.
  bool IsRelaxing() const { return m_relaxTimeLeft > 0.0f || m_relaxHold.load() != 0; }
  float GetRelaxTimeLeft() const { return m_relaxTimeLeft; }
  float GetTimeSinceRelax() const { return m_timeSinceRelax; }
  void SetRelaxHold(int hold) { m_relaxHold.store(hold); }
  int GetRelaxHold() const { return m_relaxHold.load(); }
  bool IsStepInFlight() const { return m_stepInFlight; }

  // The simulated poses of the step, collected per substep, applied after the step.
  void CollectMovedActors();
  void ApplyPendingActorUpdates();
  // While relaxing: the shown dynamic actors, chosen on the main thread before the step
  // (node visibility changes on that thread), then settled at each substep.
  void CollectSettledActors();
  void SettleActors();
  int GetMovedActorCount() const { return int(m_movedActors.size()); }
  // Actors listed for a reset at the next step.
  int GetResetActorCount() const { return m_resetActors.GetCount(); }

  // Vehicles: at most kMaxVehicles drives, updated at every substep (suspension ray casts,
  // then the drive update with the tyre friction table) and their wheel states published
  // after each step. The list changes under the scene lock.
  static constexpr int kMaxVehicles = 100;
  // Null does nothing; a listed drive or a full list is ignored.
  void AddVehicle(PxVehicleDrive4W* drive);
  void RemoveVehicle(PxVehicleDrive4W* drive);
  int GetVehicleCount() const { return m_vehicleCount; }
  // The drive at the index in the list's order (null outside it).
  PxVehicleDrive4W* GetVehicleAt(int index) const {
    return index >= 0 && index < m_vehicleCount ? m_vehicles[index] : nullptr;
  }
  // A parked vehicle's body may sleep once the level has stopped relaxing for 2 s.
  void SetVehicleParked(PxVehicleDrive4W* drive, bool parked);
  // Substep work (worker, under the scene lock).
  void UpdateVehicles(float size);
  // 8 tyre types on one surface type (every cached material); nothing while the cache is empty.
  void RebuildTyreFrictionTable();
  const PxVehicleDrivableSurfaceToTireFrictionPairs* GetTyreFrictionTable() const {
    return m_tyreFriction;
  }

  // Attributes (data only but RelaxDuration and VisualizationScale).
  float m_relaxDuration = 0.3f;
  float m_slowMotionFactor = 1.0f;
  float m_skinWidth = 0.01f;
  float m_defaultSleepLinVel = 0.15f;
  float m_bounceThreshold = -2.0f;
  float m_visualizationScale = 0.5f;
  float m_scale = 1.0f;

  // The process-wide scratch block (shared by every level) and its size.
  static void* GetScratchBlock();
  static PxU32 GetScratchSize();
  // Releases what the first scene of the process made for every level: the worker
  // dispatcher, then the physics object and its foundation, then the scratch block. For the
  // end of the program, after the last level is gone; a later level makes them anew.
  static void ReleaseProcessObjects();

 private:
  void InitScene();
  void ReleaseQueued();
  void ReleaseJoints();
  // Releases the controllers of this level's scene, telling their nodes.
  void PurgeControllers();
  void UpdatePendingNodes();
  void Throw(int id);
  // The step in flight finished safely at clean-up, the scene and its objects released.
  void Teardown();
  std::unordered_map<IPxObject*, std::size_t> m_movedIndex;

  PLevel* m_level = nullptr;
  bool m_withScene;
  PBaseArray<IPxObject> m_resetActors;
  std::vector<PxMaterial*> m_materials;
  PxScene* m_scene = nullptr;
  bool m_stepInFlight = false;
  bool m_dispatching = false;
  int m_resetState = 0;
  bool m_jointsResetNotice = false;
  float m_relaxTimeLeft = 0.0f;
  float m_timeSinceRelax = 0.0f;
  std::atomic<int> m_relaxHold{0};
  PBaseArray<PPxMaterialParams> m_materialList;
  PBaseArray<PPxMaterialHitParams> m_hitList;
  std::unordered_map<int, std::unordered_map<int, PPxMaterialHitParams*>> m_hitTable;
  std::unordered_map<std::string, PPxActorDamageParams*> m_damageTable;
  std::vector<PPxActorDamageParams*> m_damageEntries;  // every entry loaded, owned
  bool m_groupsDirty = false;
  std::vector<PxRigidActor*> m_actorReleases;
  std::vector<PxRigidDynamic*> m_settled;
  std::vector<PxRigidActor*> m_actorAdds;
  std::vector<PxJoint*> m_jointReleases;
  PPxCollisionGroupTable m_groups;
  bool m_fixedStep = true;
  bool m_debugStep = false;
  PPxCallbackHandler m_handler;
  std::vector<IPxObject*> m_movedActors;
  std::vector<PxTransform> m_movedPoses;
  PPxStepper* m_stepper = nullptr;
  PPxForceBuffer m_forces;
  PBaseArray<PCharacter> m_postPhysicsCharacters;
  PBaseArray<PCharacter> m_queuedCharacters;
  PBaseArray<PGroup> m_postPhysicsGroups;
  PBaseArray<PGroup> m_pendingNodes;
  PCriticalSection m_sceneLock;
  float m_steppedTime = 0.0f;
  PPxPvdConnectionHandler m_pvdHandler;
  std::atomic<bool> m_cleanedUp{false};
  PxVehicleDrive4W* m_vehicles[kMaxVehicles] = {};
  std::atomic<bool> m_vehicleParked[kMaxVehicles] = {};
  int m_vehicleCount = 0;
  std::vector<PxVehicleDrive4W*> m_vehicleUpdates;
  PxVehicleDrivableSurfaceToTireFrictionPairs* m_tyreFriction = nullptr;
  bool m_tyreFrictionWanted = false;
  void PublishVehicleStates();
  void ReleaseVehicles();
};

// The physics debug switch (the debug menu toggles it): while on, every actor of the level's
// characters marks itself after each step (IPxObject::DrawDebug).
bool GetPhysicsDebugSwitch();
void SetPhysicsDebugSwitch(bool on);

// The object visible, its character's char ref visible, and that char ref's parent group, when
// it has one, visible.
bool IsPxObjectShown(IPxObject& object);
// The level physics of the level loading now (the current level), else the main group's.
PLevelPhysics* GetCurrentLevelPhysics();
// The node's parent group when it is a PGroup, else null.
PGroup* GetParentPGroup(PDNode* node);
// The level physics of the main group's current level, or null.
PLevelPhysics* GetMainGroupLevelPhysics();
// The level physics of the level being loaded (the current level), else the main group's.
PLevelPhysics* GetCurrentLevelPhysics();
// Whether the current game state plays a level-editor level.
bool PlayingEditorLevel();
// Whether the main group's current level exists and is initialised.
bool MainGroupLevelInitialized();
// The level physics node of a level (none for a level without one).
PLevelPhysics* GetLevelPhysicsOf(PLevel* level);
// What the level creates as its child "LevelPhysics": a level physics named so (no scene for
// the level named "main").
PLevelPhysics* CreateLevelPhysics(PLevel& level);
