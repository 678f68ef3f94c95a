#pragma once
#include <cmath>
// Layer internals over Bullet: conversions and the scene's world. Not for callers.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/px/PxPhysics.h"

// Whether every part is a finite number: the calls refuse other values with a reported error,
// so that no NaN or infinity reaches a body.
inline bool PxFinite(float v) { return std::isfinite(v); }
inline bool PxFinite(const PxVec3& v) { return PxFinite(v.x) && PxFinite(v.y) && PxFinite(v.z); }
inline bool PxFinite(const PxTransform& t) {
  return PxFinite(t.p) && PxFinite(t.q.x) && PxFinite(t.q.y) && PxFinite(t.q.z) && PxFinite(t.q.w);
}

inline btVector3 ToBt(const PxVec3& v) { return {v.x, v.y, v.z}; }
inline PxVec3 ToPx(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const PxQuat& q) { return {q.x, q.y, q.z, q.w}; }
inline PxQuat ToPx(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(const PxTransform& t) { return btTransform(ToBt(t.q), ToBt(t.p)); }
inline PxTransform ToPx(const btTransform& t) {
  return PxTransform(ToPx(t.getOrigin()), ToPx(t.getRotation()));
}

// Fetches ahead what the passes around a step read of a body: its transform, its activation
// state and user pointer, its velocities and its inertia.
inline void PxPrefetchBody(const btRigidBody& body) {
  __builtin_prefetch(&body.getWorldTransform());
  __builtin_prefetch(&body.getWorldTransform().getOrigin());
  __builtin_prefetch(reinterpret_cast<const char*>(&body.getAnisotropicFriction()) + 64);
  __builtin_prefetch(&body.getLinearVelocity());
  __builtin_prefetch(&body.getAngularVelocity());
  __builtin_prefetch(&body.getInvInertiaDiagLocal());
}

// The Bullet shape of a query geometry (box, sphere or capsule; capsules along X), or null.
btConvexShape* PxMakeQueryShape(const PxGeometry& geometry);

// A pose that is the identity within float noise.
bool PxIsIdentity(const PxTransform& t);

// The scene's Bullet world: materials combined by average before each solve, sleep by the
// layer's energy rule at the end of each step.
// Materials, process-wide: every change to a material or to a shape's material counts, and
// so does every material whose static and dynamic friction differ.
PxU32 MaterialChanges();
int SlidingMaterials();
void CountMaterialChange();
// Filtering, process-wide: every change to what the filter shader or the contact reports read
// of a shape or actor (filter data, shape flags, contact offset, the shapes of an actor, the
// kinematic flag) or to a scene's filter data counts.
PxU32 FilterChanges();
void CountFilterChange();

// The scene's pair cache. The broadphase hands in every overlap it finds at each step, old or
// new: a pair it holds already passed the filter when it was made, and keeps until the
// broadphase drops it or its actor is filtered again (which takes the actor's pairs out).
// Taking a body out (its pairs cleaned, then removed) visits only that body's pairs, in the
// order and with the moves of Bullet's scan over all pairs, through an index of the pairs by
// proxy made at the first removal after the pairs changed; bodies taken out one after the
// other, as a level unloads, cost their pairs and not the whole cache each.
//
// Bodies heaped on one spot overlap each other all at once: every pair of them would hold a
// manifold and its solver rows, memory and time in the square of the bodies. A pair of two
// moving bodies is not made while both already hold kCrowdPairs pairs; every pair made had an
// end below that, so the pairs stay within kCrowdPairs per body. The broadphase offers a pair
// it refused again when one of its bodies leaves its fattened bounds.
class PxPairCache : public btHashedOverlappingPairCache {
 public:
  static constexpr int kCrowdPairs = 32;
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override;
  void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1,
                              btDispatcher* dispatcher) override;
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                             btDispatcher* dispatcher) override;
  // The pairs the proxy holds.
  int PairCount(const btBroadphaseProxy* proxy) const;
  // Whether the proxy belongs to a moving body (one whose pairs the crowd bound rations).
  static bool Moves(const btBroadphaseProxy* proxy);
  // The proxies that reached kCrowdPairs since the list was last emptied (the broadphase
  // empties it).
  std::vector<btBroadphaseProxy*>& Crossed() { return m_crossed; }
  // The pairs the broadphase offered so far: made, found or refused.
  std::uint64_t Offers() const { return m_offers; }

 private:
  void CountPair(const btBroadphaseProxy* p0, const btBroadphaseProxy* p1, int delta);
  // Builds the index when it is stale; false when the proxies' ids are too sparse for it.
  bool Index();
  // The places of the proxy's pairs, ascending.
  void PairsOf(const btBroadphaseProxy* proxy, std::vector<int>& out) const;
  // Takes the pair at the place out as Bullet does (the last pair moves into its place).
  void RemoveAt(int place, btDispatcher* dispatcher);
  void Link(int node, int uid);
  void Unlink(int node, int uid);
  int UidAt(int node) const;
  btBroadphasePairArray& Pairs() { return btHashedOverlappingPairCache::getOverlappingPairArray(); }
  const btBroadphasePairArray& Pairs() const {
    return btHashedOverlappingPairCache::getOverlappingPairArray();
  }

  // Node 2 k + e stands for end e of pair k, in a list per proxy id (-1 ends a list).
  bool m_indexed = false;
  std::vector<int> m_heads;
  std::vector<int> m_nodeNext;
  std::vector<int> m_nodePrev;
  std::vector<int> m_places;
  std::vector<int> m_pairCounts;  // by proxy id
  std::vector<btBroadphaseProxy*> m_crossed;
  std::uint64_t m_offers = 0;
};

// The scene's broadphase: Bullet's two trees, and a third one for the crowd, the moving
// bodies that hold kCrowdPairs pairs or more. The pair cache makes no pair of two of them, so
// a crowd body that moves asks only the other two trees for its pairs, and a body below the
// bound asks the crowd last and stops there once it holds kCrowdPairs itself: a heap where
// every box overlaps every other is not walked whole for each box at each step. A moving body
// joins the crowd as soon as a walk that gave it its last pair ends; one that drops below the
// bound leaves the crowd as its bounds are next set (each step) and asks every tree then, so
// a pair the crowd skipped is offered at the latest on that body's next step. Without bodies
// that crowded it is Bullet's own broadphase.
class PxBroadphase : public btDbvtBroadphase {
 public:
  explicit PxBroadphase(PxPairCache* pairs) : btDbvtBroadphase(pairs), m_pairs(pairs) {}
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                 void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                 btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
               const btVector3& aabbMin, const btVector3& aabbMax) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void resetPool(btDispatcher* dispatcher) override;
  // The bodies in the crowd's tree.
  int CrowdCount() const { return m_crowd.m_leaves; }

 private:
  static constexpr int kCrowdStage = -1;
  bool Crowded(const btDbvtProxy* proxy) const;
  // Takes the proxy out of the crowd into the moving bodies' tree, as a body that jumped.
  void LeaveCrowd(btDbvtProxy* proxy);
  // Moves the moving proxies that reached the bound into the crowd's tree (never while a tree
  // is walked).
  void JoinCrossed();
  // The proxy's pairs with the leaves of the tree that overlap its leaf; with stopCrowded,
  // the walk ends once the proxy holds kCrowdPairs pairs.
  void Query(const btDbvt& tree, btDbvtProxy* proxy, bool stopCrowded);

  PxPairCache* m_pairs;
  btDbvt m_crowd;
  btAlignedObjectArray<const btDbvtNode*> m_stack;
  btAlignedObjectArray<const btDbvtNode*> m_rayStack;
};

class PxWorld : public btDiscreteDynamicsWorld {
 public:
  PxWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
          btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {}

 protected:
  // A new contact point takes its friction and restitution when the narrow phase makes it;
  // this pass gives every point the friction of the step (static while it does not slide)
  // whenever that can differ from what the point holds: while a material tells sliding from
  // sticking, and at the first step after a material changed.
  void solveConstraints(btContactSolverInfo& info) override;
  void updateActivationState(btScalar timeStep) override;
  // Bullet's own constraint solve (islands sorted and solved in batches), each island's
  // constraints found by a binary search.
  void SolveIslands(btContactSolverInfo& info);

 public:
  // The last bodies added, put back in the given order (the order they were added in)
  // in the world's lists; nothing when they are not the last ones.
  void KeepOrder(const std::vector<btRigidBody*>& bodies);

 private:
  PxU32 m_materialChanges = ~0u;  // MaterialChanges() at the last pass
};

class PxSceneImpl : public PxScene {
 public:
  PxSceneImpl(PxPhysics& physics, const PxSceneDesc& desc);
  ~PxSceneImpl() override;

  void release() override { delete this; }
  void addActor(PxRigidActor& actor) override;
  void removeActor(PxRigidActor& actor) override;
  void simulate(float elapsed, BaseTask* completionTask, void* scratch, PxU32 scratchSize,
                bool controlSimulation) override;
  bool checkResults(bool block) override;
  bool fetchResults(bool block, PxU32* errorState) override;
  const PxActiveTransform* getActiveTransforms(PxU32& count) override;
  PxU32 getNbActors(PxU32 types) const override;
  PxU32 getActors(PxU32 types, PxRigidActor** buffer, PxU32 size, PxU32 start) const override;
  bool raycastSingle(const PxVec3& origin, const PxVec3& unitDir, float distance, PxU32 outputFlags,
                     PxRaycastHit& hit, const PxSceneQueryFilterData& filter,
                     PxSceneQueryFilterCallback* filterCall) override;
  PxI32 overlapMultiple(const PxGeometry& geometry, const PxTransform& pose, PxShape** buffer,
                        PxU32 size, const PxSceneQueryFilterData& filter,
                        PxSceneQueryFilterCallback* filterCall) override;
  bool sweepSingle(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir,
                   float distance, PxU32 outputFlags, PxSweepHit& hit,
                   const PxSceneQueryFilterData& filter,
                   PxSceneQueryFilterCallback* filterCall) override;
  PxI32 sweepMultiple(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir,
                      float distance, PxU32 outputFlags, PxSweepHit* hitBuffer, PxU32 size,
                      bool& blockingHit, const PxSceneQueryFilterData& filter,
                      PxSceneQueryFilterCallback* filterCall,
                      const PxSceneQueryCache* cache) override;
  void setGravity(const PxVec3& gravity) override;
  PxVec3 getGravity() const override { return m_gravity; }
  bool setVisualizationParameter(PxVisualizationParameter::Enum p, float value) override;
  float getVisualizationParameter(PxVisualizationParameter::Enum p) const override;
  void setFilterShaderData(const void* data, PxU32 size) override;
  void setSimulationEventCallback(PxSimulationEventCallback* callback) override {
    m_callback = callback;
  }
  PxSimulationEventCallback* getSimulationEventCallback() const override { return m_callback; }
  PxTaskManager* getTaskManager() override { return &m_taskManager; }
  PxU32 getFlags() const override { return m_flags; }
  void resetFiltering(PxRigidActor& actor) override;

  // Internals.
  PxWorld& World() { return *m_world; }
  // The sweep of a convex Bullet shape from the pose along the unit direction, under the step
  // lock; actors for which skip answers true take no part.
  bool SweepConvex(const btConvexShape& shape, const PxTransform& pose, const PxVec3& unitDir,
                   float distance, const PxSceneQueryFilterData& filter,
                   PxSceneQueryFilterCallback* filterCall,
                   const std::function<bool(const PxRigidActor&)>& skip, PxSweepHit& hit);
  // A query shape a sweep's broadphase pass found, with its world transform.
  struct SweepCandidate {
    PxShape* shape;
    btTransform world;
  };
  // A hit of a sweep and whether it blocks.
  struct SweepFound {
    PxSweepHit hit;
    bool blocks;
  };
  // The hits of the sweep nearest first, up to and with the nearest blocking one, under the
  // step lock; a hit blocks always (single) or when the callback says so (multiple).
  void SweepAll(const btConvexShape& shape, const PxTransform& pose, const PxVec3& unitDir,
                float distance, const PxSceneQueryFilterData& filter,
                PxSceneQueryFilterCallback* filterCall,
                const std::function<bool(const PxRigidActor&)>& skip, const PxShape* cache,
                bool single, std::vector<SweepFound>& found);
  bool IsSimulating() const { return m_simulating; }
  // Whether Bullet should make contacts for the two bodies (the filter shader over shapes).
  bool PairPasses(const PxRigidActor& a, const PxRigidActor& b) const;
  // Adds or re-adds the body (after a change of shape or kind).
  void Reinsert(PxRigidActor& actor);
  float GetStepSize() const { return m_stepSize; }
  // Runs the step on the calling thread (the step task).
  void RunStep();
  // The world takes the pending actors, and the bodies' bounds are made as they stand after
  // the step (queries, under the step lock).
  void RefreshBounds();
  // Actors added since the last step or query enter the world in one batch. Added one by
  // one, as a level adds them, a row of bodies makes the broadphase tree a chain (every
  // insertion descends it whole); the batch goes in by median splits of the bodies'
  // centres, which keeps the tree balanced. The world's lists keep the order of addition.
  void TakePending();
  bool IsPending(const PxRigidActor& actor) const {
    const PxU32 slot = actor.GetPendingSlot();
    return slot < m_pending.size() && m_pending[slot] == &actor;
  }
  // The filter shader's verdict on one shape pair: false when suppressed or killed; flags
  // gets the pair flags it asked for.
  bool ShapePairFlags(const PxRigidActor& a, const PxShape& sa, const PxRigidActor& b,
                      const PxShape& sb, PxPairFlags& flags) const;
  // After each step (step task, under the step lock): the touches of the step compared with
  // those of the step before, as contact and trigger reports for the next fetch.
  void CollectReports();
  // Inside fetchResults: the collected reports handed to the event callback.
  void DeliverReports();
  // A shape or actor that goes is forgotten by the touch tracking (no report for it): its
  // pending reports at once, its touches at the start of the next collection, in one pass for
  // all the shapes that went since.
  void ForgetShape(const PxShape* shape);
  void ForgetActor(const PxRigidActor* actor);
  // Held while Bullet steps, while a query runs and while a joint changes.
  std::mutex& StepLock() { return m_stepLock; }
  // The static body that stands for the world in joints with one actor.
  btRigidBody& FixedBody();
  // After each step (step lock held): joints whose force or torque exceeds their limits
  // break, and are reported at the next fetch.
  void CheckJointBreaks();
  // Inside fetchResults: the broken joints handed to the event callback.
  void DeliverBreaks();
  // A joint that goes is dropped from the pending break reports (step lock held).
  void ForgetJoint(const PxJoint* joint);

 private:
  // A caller that waits for the step runs it itself while no worker has taken it up: the
  // worker's wake-up and the caller's are saved. A caller that came back for it sooner than
  // waking a worker pays gets its next step parked: no worker is woken for it.
  void RunQueuedStepHere();
  // Hands a parked step to the workers: the caller polls or queries, so it goes on with its
  // frame while the step runs.
  void HandOverParkedStep();
  void DispatchStep();

  class StepTask : public LightCpuTask {
   public:
    explicit StepTask(PxSceneImpl& scene) : m_scene(scene) {}
    void run() override { m_scene.RunStep(); }
    const char* getName() const override { return "PxScene step"; }
    // The step task's last touch of the scene: the scene may go once this ran.
    void release() override {
      LightCpuTask::release();
      m_scene.m_stepExited.set();
    }

   private:
    PxSceneImpl& m_scene;
  };

  PxVec3 m_gravity;
  PxU32 m_flags;
  PxSimulationFilterShader m_shader;
  std::vector<PxU8> m_shaderData;
  PxSimulationEventCallback* m_callback;
  PxTaskManager m_taskManager;
  float m_bounceThreshold;
  float m_visualization[PxVisualizationParameter::eNUM_VALUES] = {};

  btDefaultCollisionConfiguration* m_config = nullptr;
  btCollisionDispatcher* m_dispatcher = nullptr;
  btHashedOverlappingPairCache* m_pairCache = nullptr;
  PxBroadphase* m_broadphase = nullptr;
  btSequentialImpulseConstraintSolver* m_solver = nullptr;
  btOverlapFilterCallback* m_filter = nullptr;
  PxWorld* m_world = nullptr;

  // A touching shape pair, keyed by the two shapes (lower address first).
  struct PairKey {
    const PxShape* lo;
    const PxShape* hi;
    bool operator==(const PairKey& o) const { return lo == o.lo && hi == o.hi; }
  };
  struct Touch {
    PairKey key;
    PxRigidActor* actors[2];
    PxShape* shapes[2];
    // The manifold and its bodies that saw the touch last, and what the step took from the
    // shapes, valid while FilterChanges() stays at stamp: the pair flags, the distance within
    // which a point touches, whether each actor has one shape, whether a shape is a trigger and
    // whether the manifold's first body is the second actor.
    const btPersistentManifold* manifold;
    const btCollisionObject* bodies[2];
    float reach;
    PxU32 flags;  // pair flags of the last step that saw the touch
    PxU32 step;   // the last step that saw it
    PxU32 stamp;
    bool single;
    bool trigger;
    bool swapped;
  };
  // The touching pairs, side by side in about the order their manifolds come, with an
  // open-addressing index by their shapes (linear probing, at most half full, built again
  // whenever touches leave or move). Manifolds mostly keep their order from step to step, so
  // the touch a manifold saw in the step before is mostly the one after the last found.
  class TouchTable {
   public:
    // The touch of the key and its place, or null.
    Touch* Find(const PairKey& key, std::size_t& at);
    Touch& Add(const Touch& touch);
    std::size_t Size() const { return m_touches.size(); }
    Touch& At(std::size_t index) { return m_touches[index]; }
    // Removes the touches that drop answers true for, keeping the order of the rest.
    template <typename Drop>
    void RemoveIf(Drop drop);
    // Keeps the touches at the places listed, in that order.
    void Reorder(const std::vector<PxU32>& order);

   private:
    std::size_t Home(const PairKey& key) const;
    // The slot that holds the key, or the empty slot where the key would go.
    std::size_t SlotOf(const PairKey& key) const;
    void Reindex();
    std::vector<Touch> m_touches;
    std::vector<Touch> m_spare;
    std::vector<PxU32> m_slots;  // touch index + 1; 0 empty
  };
  // A contact pair of the pending reports; its points by index into m_reportPoints.
  struct PendingPair {
    PxContactPairHeader header;
    PxContactPair pair;
    std::size_t firstPoint;
  };
  void AddContactReport(const Touch& touch, PxU16 events, const btPersistentManifold* manifold,
                        bool swapped);

  // Drops the touches of the shapes forgotten since the last collection.
  void DropForgottenTouches();

  TouchTable m_touches;
  std::vector<PxU32> m_seenOrder;  // the touches a collection saw, in the order it saw them
  std::vector<const PxShape*> m_forgotten;  // shapes whose touches are still to be dropped
  PxU32 m_reportStep = 0;
  std::vector<PendingPair> m_reportPairs;
  std::vector<PxContactPairPoint> m_reportPoints;
  std::vector<PxContactPair> m_deliverPairs;
  std::vector<PxTriggerPair> m_reportTriggers;
  std::vector<PxJoint*> m_breakCheck;
  std::vector<PxConstraintInfo> m_reportBreaks;
  std::vector<PxConstraintInfo> m_deliverBreaks;
  // Scratch of the sweeps (under the step lock).
  std::vector<SweepCandidate> m_sweepCandidates;
  std::vector<SweepFound> m_sweepFound;
  btRigidBody* m_fixedBody = nullptr;

  // Actors in insertion order. Each actor knows its slot, so a removal empties the slot in
  // constant time; iteration passes over the empty slots, and the list closes them, keeping
  // the order, once they are as many as the actors.
  template <PxU32 (PxRigidActor::*GetSlot)() const, void (PxRigidActor::*SetSlot)(PxU32)>
  class SlotList {
   public:
    class Iterator {
     public:
      Iterator(PxRigidActor* const* at, PxRigidActor* const* end) : m_at(at), m_end(end) { Skip(); }
      PxRigidActor* operator*() const { return *m_at; }
      Iterator& operator++() {
        ++m_at;
        Skip();
        return *this;
      }
      bool operator!=(const Iterator& o) const { return m_at != o.m_at; }
      // The slot so many ahead (null when empty or past the end).
      PxRigidActor* Ahead(std::size_t slots) const {
        return slots < std::size_t(m_end - m_at) ? m_at[slots] : nullptr;
      }

     private:
      void Skip() {
        while (m_at != m_end && *m_at == nullptr) {
          ++m_at;
        }
      }
      PxRigidActor* const* m_at;
      PxRigidActor* const* m_end;
    };
    Iterator begin() const { return {m_slots.data(), m_slots.data() + m_slots.size()}; }
    Iterator end() const {
      return {m_slots.data() + m_slots.size(), m_slots.data() + m_slots.size()};
    }
    bool empty() const { return m_slots.size() == m_gaps; }
    PxRigidActor* back() const { return m_slots.back(); }  // the last slot is never empty
    void push_back(PxRigidActor* actor);
    void Remove(PxRigidActor* actor);

   private:
    void CloseGaps();
    std::vector<PxRigidActor*> m_slots;
    std::size_t m_gaps = 0;
  };

  using ActorList = SlotList<&PxRigidActor::GetSceneSlot, &PxRigidActor::SetSceneSlot>;
  ActorList m_actors;
  // The dynamic ones of m_actors, in their order.
  SlotList<&PxRigidActor::GetDynamicSlot, &PxRigidActor::SetDynamicSlot> m_dynamics;
  std::vector<PxRigidActor*> m_pending;  // null where an actor left before the world took it
  // Dense when handed out; a removed actor's transform is blanked and the gaps close at the
  // next getActiveTransforms.
  std::vector<PxActiveTransform> m_active;
  std::size_t m_activeGaps = 0;
  std::mutex m_stepLock;  // held while Bullet steps and while a query runs
  Sync m_stepDone;
  Sync m_stepExited;  // set while no step task runs
  bool m_aabbsStale = false;
  StepTask m_stepTask{*this};
  BaseTask* m_completion = nullptr;
  std::atomic<bool> m_simulating{false};
  std::atomic<bool> m_parked{false};          // the step waits for its caller; no task is in flight
  std::atomic<bool> m_stepDispatched{false};  // handed to the dispatcher, not yet waited for
  std::atomic<bool> m_wakeWorkers{true};      // the next step goes to the workers at once
  PxU64 m_simulatedAt = 0;                    // the task manager's clock at the last simulate
  float m_stepSize = 1.0f / 60.0f;
};
