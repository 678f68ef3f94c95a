// Buildings of a level collapsing: each a character of 20 box actors held by 40 breakable fixed
// joints (up the columns, across the floors, diagonal ties) and its building behaviour counting
// the breaks. Once the level has settled a blast inside every building throws its boxes out, the
// joints break and the buildings come down, for 600 frames of 1/60 s in all. Through the level
// physics (scene, substeps on its workers, break events to the joints and the buildings, poses
// applied to the nodes) against bare Bullet stepping the same bodies and the same joints with
// the same break rule; and 256 buildings against 16 through the level physics (bare Bullet at
// both sizes too, for its own growth). Process CPU time
// of the frames; "broken" counts the joints broken at the end.
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "game/master/GameMasterEntry.h"
#include "game/world/PStreetHelpers.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxShape.h"
#include "physics/level/PhysicsLevelEntry.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/PLevel.h"
#include "support/Ratio.h"

namespace {

constexpr int kFrames = 600;
constexpr int kKickFrame = 30;  // the level settles for its first 0.3 s
constexpr float kDt = 1.0f / 60.0f;
constexpr int kColumns = 2;  // 2 x 2 columns of 5 boxes
constexpr int kFloors = 5;
constexpr float kBoxHalf = 0.5f;
constexpr float kGap = 0.02f;  // between neighbouring columns
constexpr float kMass = 100.0f;
constexpr float kMaxForce = 50.0f;  // the joints break above 100 x this
constexpr float kSpacing = 6.0f;    // between buildings

// Where box (x, z, floor) of a building stands, relative to its foot.
PVec3 BoxAt(int x, int z, int floor) {
  const float step = 2.0f * kBoxHalf + kGap;
  return PVec3{float(x) * step, kBoxHalf + 2.0f * kBoxHalf * float(floor), float(z) * step};
}

// A joint of a building: where its marker sits (relative to the foot) and the two boxes it
// glues.
struct SJoint {
  PVec3 at;
  int a, b;
};

int BoxIndex(int x, int z, int floor) { return (floor * kColumns + z) * kColumns + x; }

// The blast inside a building at its third floor: the velocity change of box (x, z, floor),
// out from the building's axis and away from that floor.
PVec3 KickOf(int x, int z, int floor) {
  return PVec3{x == 0 ? -5.0f : 5.0f, 2.0f * float(floor - 2) + 2.0f, z == 0 ? -5.0f : 5.0f};
}

// 16 up the columns, 20 across the floors, 4 diagonal ties from a floor to the next.
std::vector<SJoint> BuildingJoints() {
  std::vector<SJoint> joints;
  for (int floor = 0; floor < kFloors; ++floor) {
    for (int z = 0; z < kColumns; ++z) {
      for (int x = 0; x < kColumns; ++x) {
        const PVec3 p = BoxAt(x, z, floor);
        if (floor + 1 < kFloors) {
          joints.push_back(
              {PVec3{p.x, p.y + kBoxHalf, p.z}, BoxIndex(x, z, floor), BoxIndex(x, z, floor + 1)});
        }
      }
    }
    const float step = 2.0f * kBoxHalf + kGap;
    for (int z = 0; z < kColumns; ++z) {
      const PVec3 p = BoxAt(0, z, floor);
      joints.push_back(
          {PVec3{p.x + step * 0.5f, p.y, p.z}, BoxIndex(0, z, floor), BoxIndex(1, z, floor)});
    }
    for (int x = 0; x < kColumns; ++x) {
      const PVec3 p = BoxAt(x, 0, floor);
      joints.push_back(
          {PVec3{p.x, p.y, p.z + step * 0.5f}, BoxIndex(x, 0, floor), BoxIndex(x, 1, floor)});
    }
    if (floor + 1 < kFloors) {
      const PVec3 c = BoxAt(0, 0, floor);
      joints.push_back({PVec3{c.x + step * 0.5f, c.y + kBoxHalf, c.z + step * 0.5f},
                        BoxIndex(0, 0, floor), BoxIndex(1, 1, floor + 1)});
    }
  }
  return joints;
}

PVec3 FootOf(int building, int count) {
  int side = 1;
  while (side * side < count) {
    ++side;
  }
  return PVec3{kSpacing * float(building % side), 0.0f, kSpacing * float(building / side)};
}

// Level contents that give the level its physics node; the main group's view of the level.
class Contents : public PNullLevelContents {
 public:
  PNode* CreateLevelPhysics(PLevel& level) override { return ::CreateLevelPhysics(level); }
};
class View : public IMainGroupView {
 public:
  PLevel* GetLevel() const override { return level; }
  PLevel* level = nullptr;
};

void Prepare() {
  static bool done = [] {
    RegisterAllTypes();
    GameMasterEntry().registerClasses();
    GetSettings()->SetEnablePhysics(1);
    GetSettings()->SetPausePhysics(0);
    return true;
  }();
  (void)done;
}

// The buildings of one level, made, reset (every joint built) and settled apart from the timing.
class BuildingLevel {
 public:
  explicit BuildingLevel(int count) {
    InstallLevelContents(&m_contents);
    InstallMainGroupView(&m_view);
    StartEntry(PhysicsLevelEntry());
    m_view.level = PLevel::Create("collapseBench");
    m_view.level->SetNodeState(PNode::kInitialized);
    physics = GetMainGroupLevelPhysics();
    PxPhysics& sdk = *PxGetPhysics();
    PxMaterial* material = physics->GetMaterial(0.5f, 0.5f, 0.5f);
    m_ground = sdk.createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
    m_ground->createShape(PxBoxGeometry(1000.0f, 0.5f, 1000.0f), *material);
    physics->GetScene()->addActor(*m_ground);
    const std::vector<SJoint> joints = BuildingJoints();
    for (int b = 0; b < count; ++b) {
      MakeBuilding(FootOf(b, count), joints);
    }
    physics->RequestReset();
  }
  ~BuildingLevel() {
    physics->FinishStep();
    for (POCharRef* charRef : m_charRefs) {
      charRef->FinalCleanup();
      delete charRef;
    }
    m_ground->release();
    m_view.level->FinalCleanup();
    delete m_view.level;
    StopEntry(PhysicsLevelEntry());
    InstallMainGroupView(nullptr);
    InstallLevelContents(nullptr);
  }

  void Frame(int frame) {
    if (frame == kKickFrame) {
      for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        m_boxes[i]->AddForce(m_kicks[i], 2);
      }
    }
    if (physics->IsStepInFlight()) {
      physics->GetStepper()->Wait(*physics->GetScene(), true);
    }
    physics->FrameMove(kDt);
  }

  int Broken() const {
    int broken = 0;
    for (POstrelBuilding* building : m_buildings) {
      broken += building->GetBrokenJointCount();
    }
    return broken;
  }

  PLevelPhysics* physics = nullptr;

 private:
  void MakeBuilding(const PVec3& foot, const std::vector<SJoint>& joints) {
    POCharRef* charRef = POCharRef::CreateNamed("building");
    charRef->CreateFrame();
    m_charRefs.push_back(charRef);
    auto* character = new PCharacter;  // goes with its char ref
    character->AttachCharRef(charRef);
    auto* root = PObject::CreateNamed("root");
    root->CreateFrame();
    character->AddChild(root);
    for (int floor = 0; floor < kFloors; ++floor) {
      for (int z = 0; z < kColumns; ++z) {
        for (int x = 0; x < kColumns; ++x) {
          const PVec3 p = BoxAt(x, z, floor);
          auto* actor = PPxActor::CreateNamed("part");
          auto* shape = PPxShape::CreateNamed("partShape");
          shape->SetKind(PPxShape::kBox);
          shape->GetBox().Set({-kBoxHalf, -kBoxHalf, -kBoxHalf}, {kBoxHalf, kBoxHalf, kBoxHalf});
          actor->SetShape(shape);
          actor->SetStatic(0);
          actor->m_massTotal = kMass;
          actor->CreateFrame();
          actor->SetPosition(PVec3{foot.x + p.x, p.y, foot.z + p.z});
          character->AddChild(actor);
          actor->CaptureInitialTransform();
          m_boxes.push_back(actor);
          m_kicks.push_back(KickOf(x, z, floor));
        }
      }
    }
    for (std::size_t j = 0; j < joints.size(); ++j) {
      const std::string name = "glue" + std::to_string(j);
      auto* marker = PShape::CreateNamed("marker");
      marker->GetBox().Set({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
      marker->GetBox().UpdateSphere();
      auto* object = PObject::CreateNamed(name.c_str());
      object->SetShape(marker);
      object->CreateFrame();
      object->SetPosition(PVec3{foot.x + joints[j].at.x, joints[j].at.y, foot.z + joints[j].at.z});
      character->AddChild(object);
      auto* joint = PPxFixedJoint::CreateNamed(name.c_str());
      joint->SetBreakableMaxForce(kMaxForce);
      joint->SetBreakableMaxTorque(kMaxForce);
      character->AddChild(joint);
    }
    auto* building = POstrelBuilding::CreateNamed("building");
    building->SetCompleteDestructionThreshold(50.0f);
    character->AddChild(building);
    character->InitOnce(character);
    character->PostInitOnce(character);
    m_buildings.push_back(building);
  }

  Contents m_contents;
  View m_view;
  PxRigidStatic* m_ground = nullptr;
  std::vector<POCharRef*> m_charRefs;
  std::vector<PPxActor*> m_boxes;
  std::vector<PVec3> m_kicks;
  std::vector<POstrelBuilding*> m_buildings;
};

void BM_BuildingCollapse(benchmark::State& state) {
  Prepare();
  const int count = int(state.range(0));
  int broken = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto level = std::make_unique<BuildingLevel>(count);
    state.ResumeTiming();
    for (int frame = 0; frame < kFrames; ++frame) {
      level->Frame(frame);
    }
    level->physics->FinishStep();
    state.PauseTiming();
    broken = level->Broken();
    level.reset();
    state.ResumeTiming();
  }
  state.counters["broken"] = float(broken);
}

// The same bodies and joints on a bare Bullet world: fixed constraints with feedback, each
// switched off after a step once the force or the torque about its anchor that it applied to
// its first body exceeds the same limits; the same kick at the same frame.
void BM_BareBulletBuildingCollapse(benchmark::State& state) {
  Prepare();
  const int count = int(state.range(0));
  const std::vector<SJoint> joints = BuildingJoints();
  int broken = 0;
  for (auto _ : state) {
    state.PauseTiming();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    const float coefficient = 0.70710678f;
    btBoxShape slab(btVector3(1000.0f, 0.5f, 1000.0f));
    btRigidBody::btRigidBodyConstructionInfo groundInfo(0, nullptr, &slab);
    groundInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
    btRigidBody ground(groundInfo);
    ground.setFriction(coefficient);
    ground.setRestitution(coefficient);
    world.addRigidBody(&ground);
    btBoxShape cube(btVector3(kBoxHalf, kBoxHalf, kBoxHalf));
    btVector3 inertia;
    cube.calculateLocalInertia(kMass, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btFixedConstraint>> constraints;
    std::vector<btJointFeedback> feedback(std::size_t(count) * joints.size());
    std::vector<btVector3> anchorInA;
    std::vector<btVector3> kicks;
    for (int b = 0; b < count; ++b) {
      const PVec3 foot = FootOf(b, count);
      const std::size_t first = bodies.size();
      for (int floor = 0; floor < kFloors; ++floor) {
        for (int z = 0; z < kColumns; ++z) {
          for (int x = 0; x < kColumns; ++x) {
            const PVec3 p = BoxAt(x, z, floor);
            btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &cube, inertia);
            info.m_startWorldTransform.setOrigin(btVector3(foot.x + p.x, p.y, foot.z + p.z));
            info.m_friction = coefficient;
            info.m_restitution = coefficient;
            info.m_linearDamping = 0.5f;
            info.m_angularDamping = 0.5f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
            const PVec3 kick = KickOf(x, z, floor);
            kicks.emplace_back(kick.x, kick.y, kick.z);
          }
        }
      }
      for (const SJoint& j : joints) {
        btRigidBody* a = bodies[first + std::size_t(j.a)].get();
        btRigidBody* other = bodies[first + std::size_t(j.b)].get();
        const btVector3 anchor(foot.x + j.at.x, j.at.y, foot.z + j.at.z);
        btTransform frameA;
        frameA.setIdentity();
        frameA.setOrigin(a->getWorldTransform().inverse() * anchor);
        btTransform frameB;
        frameB.setIdentity();
        frameB.setOrigin(other->getWorldTransform().inverse() * anchor);
        constraints.push_back(std::make_unique<btFixedConstraint>(*a, *other, frameA, frameB));
        constraints.back()->enableFeedback(true);
        constraints.back()->setJointFeedback(&feedback[constraints.size() - 1]);
        anchorInA.push_back(frameA.getOrigin());
        world.addConstraint(constraints.back().get(), true);
      }
    }
    const float limit = 100.0f * kMaxForce;
    state.ResumeTiming();
    for (int frame = 0; frame < kFrames; ++frame) {
      if (frame == kKickFrame) {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
          bodies[i]->activate(true);
          bodies[i]->setLinearVelocity(bodies[i]->getLinearVelocity() + kicks[i]);
        }
      }
      world.stepSimulation(kDt, 1, kDt);
      for (std::size_t c = 0; c < constraints.size(); ++c) {
        btFixedConstraint& constraint = *constraints[c];
        if (!constraint.isEnabled()) {
          continue;
        }
        const btRigidBody& body = constraint.getRigidBodyA();
        const btVector3 force = feedback[c].m_appliedForceBodyA;
        const btVector3 arm =
            body.getWorldTransform() * anchorInA[c] - body.getCenterOfMassPosition();
        const btVector3 torque = feedback[c].m_appliedTorqueBodyA - arm.cross(force);
        if (force.length() > limit || torque.length() > limit) {
          constraint.setEnabled(false);
          constraint.getRigidBodyA().activate(true);
          constraint.getRigidBodyB().activate(true);
        }
      }
    }
    state.PauseTiming();
    broken = 0;
    for (auto& constraint : constraints) {
      broken += constraint->isEnabled() ? 0 : 1;
      world.removeConstraint(constraint.get());
    }
    for (auto& body : bodies) {
      world.removeRigidBody(body.get());
    }
    world.removeRigidBody(&ground);
    state.ResumeTiming();
  }
  state.counters["broken"] = float(broken);
}

BENCHMARK(BM_BuildingCollapse)
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);
BENCHMARK(BM_BareBulletBuildingCollapse)
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);
KORVANTA_RATIO("building_collapse_vs_bullet", "BM_BuildingCollapse/16/iterations:1/process_time",
               "BM_BareBulletBuildingCollapse/16/iterations:1/process_time");
KORVANTA_RATIO("building_collapse_large_vs_small",
               "BM_BuildingCollapse/256/iterations:1/process_time",
               "BM_BuildingCollapse/16/iterations:1/process_time");

}  // namespace
