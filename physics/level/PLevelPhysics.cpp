/*
 * Runs the physics of a level: it sets up the PhysX scene, steps it on worker threads and brings
 * the results back to the nodes. FrameMove finishes the previous step, handles its events and
 * queued changes in PostSimulate, prepares the next step and applies the poses the substeps
 * collected. While m_stepInFlight is set, actors, joints and collision groups are queued instead
 * of changed, and PostSimulate empties the queues. Foundation, physics object, dispatcher,
 * controller manager and scratch block are shared by the process and outlive a level; Teardown
 * releases what belongs to this one.
 */
#include "physics/level/PLevelPhysics.h"

#include "platform/px/PxJoint.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "core/PDataPaths.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PGameStateBase.h"
#include "gfx/PRessourceMaster.h"
#include "physics/level/PPxController.h"
#include "physics/level/PPxMaterialTables.h"
#include "platform/os/OsClock.h"
#include "platform/px/PxJoint.h"
#include "platform/os/OsProcessor.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PGroup.h"

PNODE_DESCRIPTION(PLevelPhysics) {
  using C = PLevelPhysics;
  // The pause flag lives in the settings, not in the node, so the attribute shows the same value
  // on each level's physics node.
  static int GetPause(C&) { return GetSettings()->GetPausePhysics(); }
  static void SetPause(C & self, int pause) { self.SetPause(pause); }
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&GetPause, &SetPause>("Pause").Listed(0),
      Attr::Float<&C::m_relaxDuration, &C::m_relaxDuration>("RelaxDuration").Listed(1),
      Attr::Float<&C::m_scale, &C::m_scale>("Scale").Listed(2),
      Attr::Float<&C::m_slowMotionFactor, &C::m_slowMotionFactor>("SlowMotionFactor").Listed(3),
      Attr::Float<&C::m_skinWidth, &C::m_skinWidth>("SkinWidth").Listed(4),
      Attr::Float<&C::m_defaultSleepLinVel, &C::m_defaultSleepLinVel>("DefaultSleepLinVel")
          .Listed(5),
      Attr::Float<&C::m_bounceThreshold, &C::m_bounceThreshold>("BounceThreshold").Listed(6),
      Attr::Float<&C::m_visualizationScale, &C::m_visualizationScale>("VisualizationScale")
          .Listed(7),
      Script::Action<&SetPause>("SetPause"),
      Script::Method<&GetPause>("GetPause"),
      Script::Method<&C::m_relaxDuration>("GetRelaxDuration"),
      Script::Action<&C::m_relaxDuration>("SetRelaxDuration"),
      Script::Method<&C::m_slowMotionFactor>("GetSlowMotionFactor"),
      Script::Action<&C::m_slowMotionFactor>("SetSlowMotionFactor"),
      Script::Method<&C::m_skinWidth>("GetSkinWidth"),
      Script::Action<&C::m_skinWidth>("SetSkinWidth"),
      Script::Method<&C::m_defaultSleepLinVel>("GetDefaultSleepLinVel"),
      Script::Action<&C::m_defaultSleepLinVel>("SetDefaultSleepLinVel"),
      Script::Method<&C::m_bounceThreshold>("GetBounceThreshold"),
      Script::Action<&C::m_bounceThreshold>("SetBounceThreshold"),
      Script::Method<&C::m_visualizationScale>("GetVisualizationScale"),
      Script::Action<&C::m_visualizationScale>("SetVisualizationScale"),
      Script::Method<&C::m_scale>("GetScale"),
      Script::Action<&C::m_scale>("SetScale"),
      Script::Action<&C::ScheduleReset>("ScheduleReset"),
      Script::Action<&C::ConnectToDebugger>("ConnectToDebugger"),
      Script::Action<+[](C&) {}>("PrintMem"),
      Script::Action<+[](C& c, int on) { c.EnableDebugData(on != 0); }>("EnableDebugData"),
      Script::Action<+[](C&) {}>("RenderDebugData"),
      Script::Action<+[](C& c, IPxObject& actor) { c.ScheduleResetPhysicsForActor(&actor); }>(
          "ScheduleResetPhysicsForActor"),
      Script::Action<+[](C& c, POCharRef& charRef) { c.ScheduleResetPhysicsForCharRef(&charRef); }>(
          "ScheduleResetPhysicsForCharRef"),
  };
  static constexpr PClassDescription kDescription{.typeName = "LevelPhysics", .rows = kRows};
};
PNODE_DEFINE(PLevelPhysics);

namespace {

// 128 KiB and 2 MiB. PhysX wants the scratch block to be a multiple of 16 KiB, which holds for
// both (8 and 128 times); keep to that when changing them.
constexpr PxU32 kLowScratchSize = 0x20000;
constexpr PxU32 kScratchSize = 0x200000;
// Upper limit of dynamic actors looked at per step while relaxing; actors beyond it are not
// settled.
constexpr PxU32 kMaxSettled = 8192;

void* g_scratch = nullptr;
PxU32 g_scratchSize = 0;
PxDefaultCpuDispatcher* g_dispatcher = nullptr;
PxControllerManager* g_controllers = nullptr;

// The pointer must be null or have been stored as a PNode*, because the cast is unchecked; only
// after it can the type be tested.
IPxObject* PxObjectOfNode(void* userData) {
  if (userData == nullptr) {
    return nullptr;
  }
  auto* node = static_cast<PNode*>(userData);
  if (!node->IsOfType(PObject::s_typeId)) {
    return nullptr;
  }
  return static_cast<PObject*>(node)->AsPxObject();
}

bool HasTriggerShape(const PxRigidActor& actor) {
  for (PxU32 i = 0; i < actor.getNbShapes(); ++i) {
    PxShape* shape = nullptr;
    actor.getShapes(&shape, 1, i);
    if (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) {
      return true;
    }
  }
  return false;
}

// Only the first shape is read, so an actor whose shapes carry different groups is judged by that
// one. An actor without shapes counts as group 0.
PxU32 GroupOf(const PxRigidActor& actor) {
  if (actor.getNbShapes() == 0) {
    return 0;
  }
  PxShape* shape = nullptr;
  actor.getShapes(&shape, 1, 0);
  return shape->getSimulationFilterData().word0;
}

// The configuration list's nodes of class T; any other node is logged with the list's name
// and deleted.
template <class T>
void LoadList(const char* name, PBaseArray<T>& out) {
  const std::string binary = std::string(GetDataRootPath()) + "resources/" + name + ".prb";
  const std::string xml = std::string("../media/config/") + name + ".xml";
  PBaseArray<PNode> nodes;
  GetRessourceMaster()->LoadConfig(binary.c_str(), xml.c_str(), nodes, 0);
  for (int i = 0; i < nodes.GetCount(); ++i) {
    PNode* node = nodes.GetAt(i);
    if (node == nullptr) {
      continue;
    }
    if (!node->IsOfType(T::s_typeId)) {
      CLogFile::Printf(g_pLogFile, 1, "%s: node '%s' is a %s, not a %s; ignored", binary.c_str(),
                       node->GetName(), node->GetTypeName(), T::StaticTypeName());
      // The node is deleted here because it reaches no list that would own it; accepted nodes pass
      // to the caller's list.
      delete node;
      continue;
    }
    out.Add(static_cast<T*>(node));
  }
}

PCharacter* AsCharacter(PGroup* group) {
  return group != nullptr && group->IsOfType(PCharacter::s_typeId) ? static_cast<PCharacter*>(group)
                                                                   : nullptr;
}

PLevelCharacters* LevelCharactersOf(PLevel* level) {
  if (level == nullptr) {
    return nullptr;
  }
  PNode* node = level->GetLevelCharacters();
  return node != nullptr && node->IsOfType(PLevelCharacters::s_typeId)
             ? static_cast<PLevelCharacters*>(node)
             : nullptr;
}

}  // namespace

// Inside a character, the object, its char ref and the object holding that char ref must all be
// visible. A link that does not exist does not hide the object, so an object outside a character
// is judged by its own flag alone.
bool IsPxObjectShown(IPxObject& object) {
  if (object.GetVisible() == 0) {
    return false;
  }
  PDNode* group = object.GetParentGroup();
  if (group == nullptr || !group->IsOfType(PCharacter::s_typeId)) {
    return true;
  }
  POCharRef* charRef = static_cast<PCharacter*>(group)->GetCharRef();
  if (charRef == nullptr) {
    return true;
  }
  if (charRef->GetVisible() == 0) {
    return false;
  }
  PDNode* parent = charRef->GetParentGroup();
  return parent == nullptr || !parent->IsOfType(PObject::s_typeId) ||
         static_cast<PObject*>(parent)->GetVisible() != 0;
}

void* PLevelPhysics::GetScratchBlock() { return g_scratch; }
PxU32 PLevelPhysics::GetScratchSize() { return g_scratchSize; }

// The order matters: the controller manager and dispatcher go before the physics object, and the
// foundation last, as PhysX requires. Levels must have released their scenes before this runs. The
// scratch block is freed after everything that could step with it.
void PLevelPhysics::ReleaseProcessObjects() {
  if (g_controllers != nullptr) {
    g_controllers->release();
    g_controllers = nullptr;
  }
  if (g_dispatcher != nullptr) {
    g_dispatcher->release();
    g_dispatcher = nullptr;
  }
  if (PxPhysics* physics = PxGetPhysics()) {
    physics->release();
  }
  if (PxFoundation* foundation = PxGetFoundation()) {
    foundation->release();
  }
  if (g_scratch != nullptr) {
    PHeapManager::Free(g_scratch, PHEAP_PHYSX);
    g_scratch = nullptr;
    g_scratchSize = 0;
  }
}

PLevelPhysics::PLevelPhysics(bool withScene) : m_withScene(withScene) {
  // Set before Init, which hands the handler to the new scene as its event callback.
  m_handler.SetLevelPhysics(this);
  Init();
}

PLevelPhysics::~PLevelPhysics() {
  // Must be set before Teardown: OnSubstep returns early on it, and Teardown waits for the running
  // chain to end.
  m_cleanedUp.store(true);
  Teardown();
  delete m_stepper;
  m_stepper = nullptr;
  for (PPxMaterialParams* entry : m_materialList) {
    delete entry;
  }
  // The hit table refers to each entry under both surface orders, so the entries are deleted
  // through the list, where each loaded one stands once.
  for (PPxMaterialHitParams* entry : m_hitList) {
    delete entry;
  }
  for (PPxActorDamageParams* entry : m_damageEntries) {
    delete entry;
  }
}

void PLevelPhysics::Init() {
  // Without physics or without a scene the tables are still loaded, so that lookups of surfaces
  // and damage keep working.
  if (!GetSettings()->GetEnablePhysics() || !m_withScene) {
    LoadMaterialTables();
    LoadDamageTable();
    return;
  }
  PxFoundation* foundation = PxGetFoundation();
  // PhysX allows one foundation per process, so the objects an earlier level created are reused.
  if (foundation == nullptr) {
    foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetPxAllocator(), GetPxErrorCallback());
  }
  PxPhysics* physics = PxGetPhysics();
  if (physics == nullptr && foundation != nullptr) {
    physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
  }
  if (physics == nullptr) {
    CLogFile::Printf(g_pLogFile, 1, "LevelPhysics: the physics object could not be created");
    LoadMaterialTables();
    LoadDamageTable();
    return;
  }
  if (PvdConnectionManager* pvd = physics->getPvdConnectionManager()) {
    pvd->addHandler(m_pvdHandler);
  }
  if (g_controllers == nullptr && foundation != nullptr) {
    g_controllers = PxCreateControllerManager(*foundation);
  }
  PxSceneDesc desc(physics->getTolerancesScale());
  desc.gravity = PxVec3(0.0f, -9.81f, 0.0f);
  // CollectMovedActors depends on this flag: without it PhysX reports no active transforms and the
  // nodes would not follow their bodies.
  desc.flags = PxSceneFlag::eENABLE_ACTIVETRANSFORMS;
  // Filled before the scene is created, because PhysX copies the filter data. Later changes to
  // m_groups reach the scene only through setFilterShaderData.
  m_groups.Init(GetSettings()->GetPlatformTarget());
  desc.filterShader = PPxFilterShader;
  desc.filterShaderData = &m_groups;
  desc.filterShaderDataSize = sizeof(m_groups);
  if (g_dispatcher == nullptr) {
    // Leaves one processor for the calling thread. With 8 logical processors there are 7 workers
    // with masks 0x2 to 0x80, while the caller is pinned to the first processor by mask 1. A
    // single processor still gets one worker.
    int workers = OsGetLogicalProcessorCount() - 1;
    if (workers < 1) {
      workers = 1;
    }
    std::vector<PxU32> masks(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) {
      // Worker index 31 would need a shift by 32, which is undefined for a 32-bit value, so from
      // there on the mask is 0.
      masks[static_cast<std::size_t>(i)] = i + 1 < 32 ? 1u << (i + 1) : 0u;
    }
    OsSetThreadAffinityMask(1);
    CLogFile::Printf(g_pLogFile, 3, "Initting %d physx threads", workers);
    g_dispatcher = PxDefaultCpuDispatcherCreate(PxU32(workers), masks.data());
  }
  desc.cpuDispatcher = g_dispatcher;
  if (!PlayingEditorLevel()) {
    desc.simulationEventCallback = &m_handler;
  }
  // This machine has no GPU physics: with PhysXUseHardware the scene stays on the CPU
  // dispatcher, as when the hardware cannot give a context.
  m_scene = physics->createScene(desc);
  // Loaded only now because GetMaterial needs the physics object to create materials.
  LoadMaterialTables();
  LoadDamageTable();
  m_tyreFrictionWanted = true;
  RebuildTyreFrictionTable();
  if (m_scene == nullptr) {
    return;
  }
  m_scene->setVisualizationParameter(PxVisualizationParameter::eSCALE, 0.0f);
  m_stepInFlight = false;
  GetStepper();
  const int memory = GetMemoryState();
  const PxU32 size =
      (memory & (PSettings::kMemoryStateLowMem | PSettings::kMemoryStateLowMemWarning)) != 0
          ? kLowScratchSize
          : kScratchSize;
  // The block survives level changes and is replaced only when the memory state calls for the
  // other size. If the allocation fails the size is recorded as 0, so the next Init tries again
  // and the stepper gets a null block of size 0.
  if (size != g_scratchSize) {
    if (g_scratch != nullptr) {
      PHeapManager::Free(g_scratch, PHEAP_PHYSX);
    }
    CLogFile::Printf(g_pLogFile, 3, "Initting physics scratch mem: %d (was %d)", int(size),
                     int(g_scratchSize));
    g_scratch = PHeapManager::AllocAligned(16, size, PHEAP_PHYSX);
    g_scratchSize = g_scratch != nullptr ? size : 0;
    if (g_scratch != nullptr) {
      std::memset(g_scratch, 0, size);
    }
  }
  m_stepper->SetScratch(g_scratch, g_scratchSize);
}

PPxStepper* PLevelPhysics::GetStepper() {
  // The stepper is chosen once, the debug stepper taking precedence over the fixed one. Changing
  // m_debugStep or m_fixedStep later has no effect while a stepper exists.
  if (m_stepper == nullptr) {
    if (m_debugStep) {
      m_stepper = new PPxDebugStepper(*this);
    } else if (m_fixedStep) {
      m_stepper = new PPxFixedStepper(*this, 1.0f / 60.0f, 2);
    } else {
      m_stepper = new PPxVariableStepper(*this, 1.0f / 60.0f, 1.0f / 30.0f, 2);
    }
  }
  return m_stepper;
}

void PLevelPhysics::Throw(int id) { ThrowEventId(ePhysicsEvent::kGroupId, id, this, nullptr); }

// ---- frame ----

void PLevelPhysics::FrameMove(float dt) {
  m_steppedTime = 0.0f;
  if (!GetSettings()->GetEnablePhysics()) {
    return;
  }
  // If the step is not finished, the frame goes on without new physics: m_steppedTime stays 0 and
  // the step is looked at again next frame.
  if (m_stepInFlight && m_scene != nullptr && !m_stepper->Wait(*m_scene, false)) {
    return;
  }
  const bool paused = GetSettings()->GetPausePhysics() != 0;
  if (m_scene != nullptr) {
    if (paused && !m_stepInFlight) {
      // While paused with nothing in flight, PostSimulate runs only for the sake of a reset, so
      // that a level can be reset during a pause.
      if (m_resetState == 1 || m_resetState == 2) {
        PostSimulate(dt);
      }
    } else {
      // A step already running when the pause begins is still finished and its results are used;
      // only the next one is not started.
      if (m_stepInFlight) {
        FinishStep();
        m_steppedTime = m_stepper->GetSimulatedTime();
        PostSimulate(m_steppedTime);
      }
      if (!paused) {
        StartStep(dt);
      }
      // Sits between starting the step and releasing its first substep. The substeps fill the same
      // m_movedActors and m_movedPoses on a worker, so they may not run while these lists are read
      // and cleared here.
      ApplyPendingActorUpdates();
      if (m_stepInFlight) {
        m_stepper->ReleaseFirstSubstep();
      }
    }
  } else if (!m_stepInFlight && (m_resetState == 1 || m_resetState == 2)) {
    PostSimulate(dt);
  }
  for (PPxMaterialHitParams* entry : m_hitList) {
    // Counts frame time, not simulated time, so these timers also advance while physics is paused.
    entry->m_effectTimer += dt;
  }
}

void PLevelPhysics::StartStep(float dt) {
  if (m_scene == nullptr) {
    return;
  }
  // Done before the step begins, so that the substeps find m_settled ready and only read it.
  CollectSettledActors();
  m_stepInFlight = GetStepper()->Advance(*m_scene, dt);
}

void PLevelPhysics::FinishStep() {
  if (!m_stepInFlight) {
    return;
  }
  m_stepper->Wait(*m_scene, true);
  // Cleared only after the wait: from here on AddActor, ReleaseActor and SetGroupsCollide act on
  // the scene directly.
  m_stepInFlight = false;
}

void PLevelPhysics::PostSimulate(float stepped) {
  if (!GetSettings()->GetEnablePhysics()) {
    return;
  }
  // All callers get here with no step in flight, which the scene changes below rely on.
  PublishVehicleStates();
  // While set, QueueJointRelease defers, so a listener that drops a joint does not free it while
  // remaining events may still refer to it.
  m_dispatching = true;
  m_handler.Dispatch();
  m_dispatching = false;
  // With 0.03 s left and steps of 1/60 s the rest is about 0.013, then about -0.003, and eRelaxEnd
  // is thrown once. After that the other branch counts the time since. A nonzero m_relaxHold stops
  // the countdown.
  if (m_relaxTimeLeft > 0.0f && m_relaxHold.load() == 0) {
    m_relaxTimeLeft -= stepped;
    if (m_relaxTimeLeft <= 0.0f) {
      m_timeSinceRelax = 0.0f;
      Throw(ePhysicsEvent::eRelaxEnd);
    }
  } else {
    m_timeSinceRelax += stepped;
  }
  for (IPxObject* actor : m_resetActors) {
    actor->ResetPhysics();
  }
  m_resetActors.Clear();
  ReleaseQueued();
  ReleaseJoints();
  // Does nothing unless a reset was requested. It follows the queue releases, so it no longer
  // meets actors or joints that were already given up.
  ResetPhysics();
  if (m_groupsDirty && m_scene != nullptr) {
    m_scene->setFilterShaderData(&m_groups, sizeof(m_groups));
    m_groupsDirty = false;
  }
  UpdatePendingNodes();
  // Walks backwards so that a character taking itself off the list during its call does not make
  // the loop skip another.
  for (int i = m_postPhysicsCharacters.GetCount() - 1; i >= 0; --i) {
    m_postPhysicsCharacters[i]->CallPostPhysicsActors(stepped);
  }
  for (PCharacter* character : m_queuedCharacters) {
    character->FlushQueuedActorUpdates();
  }
  m_queuedCharacters.Clear();
  PFloatEventParameter time(stepped);
  ThrowEventId(ePhysicsEvent::kGroupId, ePhysicsEvent::ePreFrameMovePhysics, this, &time);
  for (PGroup* group : m_postPhysicsGroups) {
    group->FrameMovePhysics(stepped);
  }
  // Set by ResetPhysics but thrown only here, after the post-physics callbacks, so that joints are
  // dealt with once the nodes have been moved.
  if (m_jointsResetNotice) {
    Throw(ePhysicsEvent::ePhysicsResetJoints);
    m_jointsResetNotice = false;
  }
  if (GetPhysicsDebugSwitch()) {
    DrawDebug();
  }
}

int PLevelPhysics::DrawDebug() {
  PLevelCharacters* list = m_level != nullptr ? LevelCharactersOf(m_level) : nullptr;
  if (list == nullptr) {
    return 0;
  }
  int marked = 0;
  for (PCharacter* character : list->GetCharacters()) {
    if (character == nullptr) {
      continue;
    }
    for (IPxObject* actor : character->GetActors()) {
      if (actor != nullptr) {
        marked += actor->DrawDebug();
      }
    }
  }
  return marked;
}

void PLevelPhysics::UpdatePendingNodes() {
  // RegisterPostPhysicsNode only notes the group; here its current state decides whether it joins
  // or leaves each list. A registration made while the lists are being walked therefore waits for
  // the next PostSimulate. A character is a group as well and passes through both parts.
  for (PGroup* group : m_pendingNodes) {
    if (PCharacter* character = AsCharacter(group)) {
      const bool post = character->HasPostPhysicsActors();
      const int at = m_postPhysicsCharacters.IndexOf(character);
      if (post && at < 0) {
        m_postPhysicsCharacters.Add(character);
      } else if (!post && at >= 0) {
        m_postPhysicsCharacters.Remove(character);
      }
      const bool queued = character->HasQueuedActorUpdates();
      const int q = m_queuedCharacters.IndexOf(character);
      if (queued && q < 0) {
        m_queuedCharacters.Add(character);
      } else if (!queued && q >= 0) {
        m_queuedCharacters.Remove(character);
      }
    }
    const bool hasNodes = group->HasPostPhysicsNodes();
    const int g = m_postPhysicsGroups.IndexOf(group);
    if (hasNodes && g < 0) {
      m_postPhysicsGroups.Add(group);
    } else if (!hasNodes && g >= 0) {
      m_postPhysicsGroups.Remove(group);
    }
  }
  m_pendingNodes.Clear();
}

void PLevelPhysics::ReleaseJoints() {
  std::vector<PxJoint*> joints;
  // Swapped out first, so a joint queued during the releases goes into the empty member list and
  // waits for the next call instead of changing the one being walked.
  joints.swap(m_jointReleases);
  for (PxJoint* joint : joints) {
    joint->release();
  }
}

void PLevelPhysics::QueueJointRelease(PxJoint* joint, bool deferred) {
  if (joint == nullptr) {
    return;
  }
  // Releases at once only when no step runs, no events are being dispatched and the caller did not
  // ask to defer.
  if (!m_stepInFlight && !m_dispatching && !deferred) {
    joint->release();
    return;
  }
  m_jointReleases.push_back(joint);
}

void PLevelPhysics::ReleaseQueued() {
  // Adds first: an actor released during the same step is added, then released.
  if (m_scene != nullptr) {
    for (PxRigidActor* actor : m_actorAdds) {
      m_scene->addActor(*actor);
    }
  }
  // Cleared even without a scene: queued adds are then dropped.
  m_actorAdds.clear();
  for (PxRigidActor* actor : m_actorReleases) {
    actor->release();
  }
  m_actorReleases.clear();
}

// ---- substeps (worker, under the scene lock) ----

void PLevelPhysics::OnSubstep(float size) {
  if (IsCleanedUp()) {
    return;
  }
  UpdateVehicles(size);
  // Poses are recorded before SettleActors zeroes the velocities, so the movement of this substep
  // still reaches the nodes.
  CollectMovedActors();
  if (IsRelaxing()) {
    SettleActors();
  }
}

void PLevelPhysics::ApplyBufferedForces(int substep) {
  // The buffers are swapped once per frame, in the first substep, so forces added meanwhile wait
  // for the next step. Later substeps apply the same set again, because PhysX clears a body's
  // forces after each simulation.
  if (substep == 1) {
    m_forces.Swap();
  }
  m_forces.ApplyRead();
}

void PLevelPhysics::CollectMovedActors() {
  if (m_scene == nullptr || PlayingEditorLevel()) {
    return;
  }
  PxU32 count = 0;
  const PxActiveTransform* moved = m_scene->getActiveTransforms(count);
  // A step lists each actor once, and each actor has its own node: the first substep since the
  // poses were applied appends. Only a later substep of the frame looks its nodes up.
  const bool first = m_movedActors.empty();
  if (!first && m_movedIndex.empty()) {
    for (std::size_t i = 0; i < m_movedActors.size(); ++i) {
      m_movedIndex.emplace(m_movedActors[i], i);
    }
  }
  for (PxU32 i = 0; i < count; ++i) {
    const PxActiveTransform& t = moved[i];
    IPxObject* object = PxObjectOfNode(t.userData);
    // Kinematic bodies and triggers are left out, as are bodies without a physics node, so the
    // simulation does not write a pose back to them.
    if (object == nullptr || t.actor == nullptr || t.actor->IsKinematic() ||
        HasTriggerShape(*t.actor)) {
      continue;
    }
    if (!first) {
      // If substep 1 lists A and B and substep 2 lists B and C, B's pose at index 1 is overwritten
      // and C is appended at index 2. Each node thus gets one pose per frame, the latest.
      auto found = m_movedIndex.find(object);
      if (found != m_movedIndex.end()) {
        m_movedPoses[found->second] = t.actor2World;
        continue;
      }
      m_movedIndex.emplace(object, m_movedActors.size());
    }
    m_movedActors.push_back(object);
    m_movedPoses.push_back(t.actor2World);
  }
}

void PLevelPhysics::ApplyPendingActorUpdates() {
  if (PlayingEditorLevel()) {
    return;
  }
  // The two lists run in parallel: pose i belongs to actor i. Emptying them also tells
  // CollectMovedActors that the next substep is the first again.
  for (std::size_t i = 0; i < m_movedActors.size(); ++i) {
    const PxTransform& pose = m_movedPoses[i];
    m_movedActors[i]->ApplyPhysicsPose(PVec3{pose.p.x, pose.p.y, pose.p.z},
                                       PQuat{pose.q.x, pose.q.y, pose.q.z, pose.q.w});
  }
  m_movedActors.clear();
  m_movedPoses.clear();
  m_movedIndex.clear();
  Throw(ePhysicsEvent::ePostUpdateActiveTransforms);
}

void PLevelPhysics::CollectSettledActors() {
  m_settled.clear();
  if (m_scene == nullptr || !IsRelaxing() || PlayingEditorLevel()) {
    return;
  }
  // The buffer is static to avoid allocating on each step. It is shared by all instances, so this
  // method must not run on two threads at once.
  static std::vector<PxRigidActor*> actors;
  actors.resize(kMaxSettled);
  const PxU32 n =
      m_scene->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, actors.data(), kMaxSettled);
  for (PxU32 i = 0; i < n; ++i) {
    auto* dynamic = static_cast<PxRigidDynamic*>(actors[i]);
    IPxObject* object = PxObjectOfNode(dynamic->userData);
    if (object == nullptr) {
      continue;
    }
    const PxU32 group = GroupOf(*dynamic);
    // Actors in groups 17 and 18 keep moving during relaxation. Kinematic bodies are excluded
    // because PhysX does not accept velocities or sleep for them.
    if (group == 17 || group == 18 || dynamic->IsKinematic() || HasTriggerShape(*dynamic) ||
        !IsPxObjectShown(*object)) {
      continue;
    }
    m_settled.push_back(dynamic);
  }
}

void PLevelPhysics::SettleActors() {
  // Actors released during the step stay until it ends.
  for (PxRigidDynamic* dynamic : m_settled) {
    // The false argument keeps the call from waking a body that is about to be put to sleep.
    dynamic->setAngularVelocity(PxVec3(), false);
    dynamic->setLinearVelocity(PxVec3(), false);
    dynamic->putToSleep();
  }
}

// ---- the debug switch ----

namespace {
// Relaxed ordering is enough because no other data is handed over through this flag.
std::atomic<bool> g_physicsDebugSwitch{false};
}  // namespace

bool GetPhysicsDebugSwitch() { return g_physicsDebugSwitch.load(std::memory_order_relaxed); }
void SetPhysicsDebugSwitch(bool on) { g_physicsDebugSwitch.store(on, std::memory_order_relaxed); }

// ---- reset ----

void PLevelPhysics::RequestReset() {
  // With a step in flight the request stays at state 1 until PostSimulate carries it out;
  // otherwise the whole reset runs within this call, including the joint notice that PostSimulate
  // would throw.
  m_resetState = 1;
  if (m_stepInFlight) {
    return;
  }
  // The level-wide reset takes the place of single-actor resets still waiting.
  m_resetActors.Clear();
  ReleaseJoints();
  ResetPhysics();
  if (m_jointsResetNotice) {
    Throw(ePhysicsEvent::ePhysicsResetJoints);
    m_jointsResetNotice = false;
  }
}

void PLevelPhysics::ResetPhysics() {
  if (m_resetState != 1) {
    return;
  }
  m_relaxTimeLeft = m_relaxDuration;
  m_timeSinceRelax = 0.0f;
  // State 1 means requested, 2 running and 0 done. Leaving state 1 here keeps a nested call from a
  // listener or node from starting the same reset again.
  m_resetState = 2;
  m_jointsResetNotice = true;
  if (m_scene != nullptr) {
    // Events are switched off while bodies are moved back, so that the jumps are not reported as
    // contacts. The handler returns at the end, except in an editor level.
    m_scene->setSimulationEventCallback(nullptr);
  }
  // Drains the poses of the last step first. Left in the list, they would be applied by FrameMove
  // after the reset and move the nodes back to where they were.
  CollectMovedActors();
  ApplyPendingActorUpdates();
  // Thrown before layers and characters reset: debris switches answer it by showing their intact
  // child at once, so the reset below finds that one active.
  Throw(ePhysicsEvent::ePrePhysicsReset);
  if (m_level != nullptr) {
    PArray<PLayerRef>& refs = m_level->GetLayerRefs();
    for (int i = 0; i < refs.GetCount(); ++i) {
      if (PLayer* layer = refs[i] != nullptr ? refs[i]->GetLayer() : nullptr) {
        layer->ResetPhysics();
      }
    }
    if (PLevelCharacters* list = LevelCharactersOf(m_level)) {
      for (PCharacter* character : list->GetCharacters()) {
        if (character == nullptr) {
          continue;
        }
        character->ResetPhysics();
        POCharRef* charRef = character->GetCharRef();
        if (charRef != nullptr && !charRef->IsInScreenGroup()) {
          charRef->SetVisible(charRef->GetVisible());
        }
      }
    }
  }
  // Forces queued before the reset would otherwise push the restored bodies in the next step.
  m_forces.ClearWrite();
  m_handler.ResetPhysics();
  // Does nothing when no step is in flight, which is how both callers arrive.
  FinishStep();
  CollectMovedActors();
  ApplyPendingActorUpdates();
  Throw(ePhysicsEvent::ePhysicsReset);
  if (m_scene != nullptr && !PlayingEditorLevel()) {
    m_scene->setSimulationEventCallback(&m_handler);
  }
  m_resetState = 0;
}

void PLevelPhysics::ScheduleResetPhysicsForActor(IPxObject* actor) {
  if (actor != nullptr) {
    // There is no check for duplicates, so an actor scheduled twice is reset twice. The pointer
    // has to stay valid until the next PostSimulate or RequestReset.
    m_resetActors.Add(actor);
  }
}

void PLevelPhysics::ScheduleResetPhysicsForCharRef(PObject* charRef) {
  if (charRef == nullptr || !charRef->IsOfType(POCharRef::s_typeId)) {
    return;
  }
  PCharacter* character = static_cast<POCharRef*>(charRef)->GetCharacter();
  if (character == nullptr) {
    return;
  }
  for (IPxObject* actor : character->GetActors()) {
    if (actor != nullptr) {
      m_resetActors.Add(actor);
    }
  }
}

// ---- node life ----

void PLevelPhysics::InitOnce(PDNode* group) {
  ILevelPhysics::InitOnce(group);
  // A new level starts with a relaxation period, just as after a reset.
  m_relaxTimeLeft = m_relaxDuration;
  for (PPxMaterialHitParams* entry : m_hitList) {
    entry->FindEffectServer(m_level);
  }
}

void PLevelPhysics::Teardown() {
  // Runs from FinalCleanup and again from the destructor. The second pass finds the scene null and
  // the lists empty, so new steps here must tolerate being repeated.
  if (m_scene != nullptr && m_stepInFlight) {
    // The chain stops at its next substep (the node is cleaned up) and signals; the results
    // of a substep it started are fetched here, never beside a worker's fetch.
    m_stepper->ReleaseFirstSubstep();
    m_stepper->Wait(*m_scene, true);
    if (m_scene->checkResults(true)) {
      m_scene->fetchResults(true);
    }
    m_stepInFlight = false;
  }
  ReleaseQueued();
  ReleaseJoints();
  ReleaseVehicles();
  // Needs m_scene to recognise its own controllers, so it comes before the scene is released.
  PurgeControllers();
  for (PxMaterial* material : m_materials) {
    material->release();
  }
  m_materials.clear();
  for (PPxMaterialParams* entry : m_materialList) {
    // The entries outlive the materials released above, so they must drop their pointers.
    entry->ForgetMaterial();
  }
  if (m_scene != nullptr) {
    // Another level may have set its own scene since, so the shared pointer is cleared only if it
    // still names this one.
    if (GetMainGroupPhysicsScene() == m_scene) {
      SetMainGroupPhysicsScene(nullptr);
    }
    m_scene->release();
    m_scene = nullptr;
    if (PxPhysics* physics = PxGetPhysics()) {
      if (PvdConnectionManager* pvd = physics->getPvdConnectionManager()) {
        pvd->removeHandler(m_pvdHandler);
      }
    }
  }
  if (m_stepper != nullptr) {
    m_stepper->Cleanup();
  }
}

PxControllerManager* PLevelPhysics::GetControllerManager() { return g_controllers; }

PLevelPhysics* GetCurrentLevelPhysics() {
  // The current level's physics comes first; the main group's level is the fallback, and the
  // result can still be null.
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  return physics != nullptr ? physics : GetMainGroupLevelPhysics();
}

PGroup* GetParentPGroup(PDNode* node) {
  PDNode* parent = node != nullptr ? node->GetParentGroup() : nullptr;
  return parent != nullptr && parent->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(parent)
                                                                 : nullptr;
}

PxController* PLevelPhysics::CreateController(const PxControllerDesc& desc) {
  PxPhysics* physics = PxGetPhysics();
  if (m_scene == nullptr || physics == nullptr || g_controllers == nullptr) {
    return nullptr;
  }
  return g_controllers->createController(*physics, m_scene, desc);
}

void PLevelPhysics::PurgeControllers() {
  if (g_controllers == nullptr || m_scene == nullptr) {
    return;
  }
  // Counts down because releasing a controller takes it out of the manager's list. The test comes
  // before the decrement, so three controllers are visited as 2, 1, 0 and none at all ends the
  // loop at once.
  for (PxU32 i = g_controllers->getNbControllers(); i-- > 0;) {
    PxController* controller = g_controllers->getController(i);
    // The manager is shared by all levels, so controllers of other scenes are passed over.
    if (controller->getScene() != m_scene) {
      continue;
    }
    if (auto* node = static_cast<PNode*>(controller->userData);
        node != nullptr && node->IsOfType(PPxController::s_typeId)) {
      // The node drops its pointer before the controller is released, so it does not keep a
      // dangling one.
      static_cast<PPxController*>(node)->ForgetController();
    }
    controller->release();
  }
}

void PLevelPhysics::FinalCleanup() {
  m_cleanedUp.store(true);
  ILevelPhysics::FinalCleanup();
  // Listeners go before Teardown, so nodes that are being cleaned up themselves get no more events
  // from here.
  ClearEventListeners();
  Teardown();
}

// ---- queries and settings ----

void PLevelPhysics::SetPause(int pause) {
  // Setting the same value again throws no event.
  if (pause == GetSettings()->GetPausePhysics()) {
    return;
  }
  GetSettings()->SetPausePhysics(pause);
  Throw(ePhysicsEvent::ePauseChanged);
}

bool PLevelPhysics::Raycast(const PVec3& start, const PVec3& end, PPhysicsRayHitData& hit,
                            const PxSceneQueryFilterData* filter) {
  return RayCastSegment(m_scene, start, end, hit, filter);
}

void PLevelPhysics::RegisterPostPhysicsNode(PGroup* group) {
  if (group != nullptr && m_pendingNodes.IndexOf(group) < 0) {
    m_pendingNodes.Add(group);
  }
}

void PLevelPhysics::UnregisterPostPhysicsNode(PGroup* group) {
  // Removal is immediate, unlike registration: the group may be about to disappear, so none of the
  // lists may keep its pointer.
  if (PCharacter* character = AsCharacter(group)) {
    m_postPhysicsCharacters.Remove(character);
    m_queuedCharacters.Remove(character);
  }
  m_postPhysicsGroups.Remove(group);
  m_pendingNodes.Remove(group);
}

void PLevelPhysics::SetGroupsCollide(int i, int j, bool enable) {
  m_groups.SetGroupsCollide(i, j, enable);
  m_groupsDirty = true;
  // During a step only m_groups changes and m_groupsDirty stays set; PostSimulate then hands the
  // data to the scene.
  if (m_scene != nullptr && !m_stepInFlight) {
    m_scene->setFilterShaderData(&m_groups, sizeof(m_groups));
    m_groupsDirty = false;
  }
}

PxVec3 PLevelPhysics::GetGravity() const {
  return m_scene != nullptr ? m_scene->getGravity() : PxVec3(0.0f, -9.81f, 0.0f);
}

void PLevelPhysics::AddForce(PxRigidBody* body, const PxVec3& force, PxForceMode::Enum mode) {
  m_forces.AddForce(body, force, mode);
}

void PLevelPhysics::AddTorque(PxRigidBody* body, const PxVec3& torque, PxForceMode::Enum mode) {
  m_forces.AddTorque(body, torque, mode);
}

void PLevelPhysics::RemoveForces(PxRigidBody* body) {
  // The lock keeps a worker from applying the buffered forces while the body's entries are
  // removed. Call this before the body is released.
  LockScene();
  m_forces.RemoveBody(body);
  UnlockScene();
}

void PLevelPhysics::AddActor(PxRigidActor& actor) {
  if (m_scene == nullptr) {
    return;
  }
  if (m_stepInFlight) {
    m_actorAdds.push_back(&actor);
  } else {
    m_scene->addActor(actor);
  }
}

void PLevelPhysics::ReleaseActor(PxRigidActor* actor) {
  if (actor == nullptr) {
    return;
  }
  // An actor queued during a step may still wait in m_actorAdds once that step is finished. It is
  // taken out here, or ReleaseQueued would add a released actor. During a step the entry stays,
  // because ReleaseQueued adds first and then releases.
  if (!m_stepInFlight) {
    m_actorAdds.erase(std::remove(m_actorAdds.begin(), m_actorAdds.end(), actor),
                      m_actorAdds.end());
  }
  if (m_stepInFlight) {
    m_actorReleases.push_back(actor);
  } else {
    actor->release();
  }
}

void PLevelPhysics::EnableDebugData(bool on) {
  if (m_scene == nullptr) {
    return;
  }
  if (on) {
    m_scene->setVisualizationParameter(PxVisualizationParameter::eSCALE,
                                       m_scale != 0.0f ? m_visualizationScale / m_scale : 0.0f);
    m_scene->setVisualizationParameter(PxVisualizationParameter::Enum(13), 1.0f);
  } else {
    m_scene->setVisualizationParameter(PxVisualizationParameter::eSCALE, 0.0f);
  }
}

void PLevelPhysics::ConnectToDebugger() {
  if (PxPhysics* physics = PxGetPhysics()) {
    if (PvdConnectionManager* pvd = physics->getPvdConnectionManager()) {
      pvd->addHandler(m_pvdHandler);
    }
  }
}

// ---- materials and tables ----

PxMaterial* PLevelPhysics::GetMaterial(float staticFriction, float dynamicFriction,
                                       float restitution) {
  PxPhysics* physics = PxGetPhysics();
  if (physics == nullptr || IsCleanedUp()) {
    return nullptr;
  }
  for (PxMaterial* material : m_materials) {
    // The floats are compared exactly, so 0.5 and 0.5000001 make two materials. The list keeps
    // ownership and Teardown releases its materials; callers must not release them.
    if (material->getStaticFriction() == staticFriction &&
        material->getDynamicFriction() == dynamicFriction &&
        material->getRestitution() == restitution) {
      return material;
    }
  }
  PxMaterial* material = physics->createMaterial(staticFriction, dynamicFriction, restitution);
  if (material != nullptr) {
    m_materials.push_back(material);
    // A table asked for while the cache was still empty is made with the first material.
    if (m_tyreFriction != nullptr || m_tyreFrictionWanted) {
      RebuildTyreFrictionTable();
    }
  }
  return material;
}

PPxMaterialParams* PLevelPhysics::GetMaterialParams(int surfaceType) const {
  // The surface type is the position in the loaded list, so reordering the configuration changes
  // what a stored number refers to.
  if (surfaceType < 0 || surfaceType >= m_materialList.GetCount()) {
    return nullptr;
  }
  return m_materialList[surfaceType];
}

PPxMaterialHitParams* PLevelPhysics::GetMaterialHitParams(int a, int b) const {
  // Uses find rather than the index operator, so asking for an unknown pair does not insert empty
  // rows.
  auto row = m_hitTable.find(a);
  if (row == m_hitTable.end()) {
    return nullptr;
  }
  auto cell = row->second.find(b);
  return cell == row->second.end() ? nullptr : cell->second;
}

PPxActorDamageParams* PLevelPhysics::GetDamageParams(const char* name) const {
  // A null or empty name falls back to "Default", whereas an unknown name gives null.
  auto it = m_damageTable.find(name != nullptr && name[0] != '\0' ? name : "Default");
  return it == m_damageTable.end() ? nullptr : it->second;
}

void PLevelPhysics::LoadMaterialTables() {
  LoadList("pxMaterials", m_materialList);
  for (PPxMaterialParams* entry : m_materialList) {
    entry->CreateMaterial(*this);
  }
  // Follows the materials because the hits name their surfaces and indexOf looks those names up in
  // the material list.
  LoadList("pxMaterialHits", m_hitList);
  auto indexOf = [this](const PString& name) {
    for (int i = 0; i < m_materialList.GetCount(); ++i) {
      if (std::strcmp(m_materialList[i]->GetName(), name.c_str()) == 0) {
        return i;
      }
    }
    return -1;
  };
  for (PPxMaterialHitParams* entry : m_hitList) {
    const int i = indexOf(entry->m_surfaceType0);
    const int j = indexOf(entry->m_surfaceType1);
    // A surface the list lacks is never found.
    if (i < 0 || j < 0) {
      continue;
    }
    // Stored in both orders, so (2, 5) and (5, 2) find the same entry. A later entry for the same
    // pair replaces the earlier one in the table, while m_hitList still owns both.
    m_hitTable[i][j] = entry;
    m_hitTable[j][i] = entry;
  }
}

void PLevelPhysics::LoadDamageTable() {
  PBaseArray<PPxActorDamageParams> entries;
  LoadList("pxDamage", entries);
  for (PPxActorDamageParams* entry : entries) {
    m_damageEntries.push_back(entry);
    // With a repeated name the last entry wins the lookup; the earlier one stays in
    // m_damageEntries, through which the destructor deletes both.
    m_damageTable[entry->GetName()] = entry;
    entry->IndexTypes();
  }
}

// ---- the level's node ----

PLevelPhysics* GetLevelPhysicsOf(PLevel* level) {
  if (level == nullptr) {
    return nullptr;
  }
  PNode* node = level->GetLevelPhysics();
  return node != nullptr && node->IsOfType(PLevelPhysics::s_typeId)
             ? static_cast<PLevelPhysics*>(node)
             : nullptr;
}

PLevelPhysics* GetMainGroupLevelPhysics() {
  return GetLevelPhysicsOf(GetMainGroupView().GetLevel());
}

bool PlayingEditorLevel() {
  PGameStateBase* state = GetMainGroupView().GetGameState();
  return state != nullptr && state->GetPlayingCementLevel() != 0;
}

bool MainGroupLevelInitialized() {
  PLevel* level = GetMainGroupView().GetLevel();
  return level != nullptr && level->IsInitialized();
}

PLevelPhysics* CreateLevelPhysics(PLevel& level) {
  // The level named exactly "main" gets a physics node without a scene, which serves only the
  // tables.
  const bool main = std::strcmp(level.GetName(), "main") == 0;
  auto* physics = new PLevelPhysics(!main);
  physics->SetName("LevelPhysics");
  // The constructor has already run Init by now, so Init cannot rely on m_level; work that needs
  // the level belongs in InitOnce.
  physics->SetLevel(&level);
  if (physics->GetScene() != nullptr) {
    SetMainGroupPhysicsScene(physics->GetScene());
  }
  return physics;
}
