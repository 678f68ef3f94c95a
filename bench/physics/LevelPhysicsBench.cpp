// 1,000 boxes of a level's physics falling into a pile for 600 frames of 1/60 s: the level
// physics (scene, fixed substeps chained on its workers, contact events, simulated poses
// applied to the nodes) against bare Bullet stepping the same bodies with the same substeps.
// Process CPU time on both sides.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/PSettings.h"
#include "physics/level/PLevelPhysics.h"
#include "registry/RegisterTypes.h"
#include "scene/nodes/IPxNodes.h"
#include "physics/BulletPile.h"
#include "support/Ratio.h"

namespace {

using benchpile::kSide;  // 10 x 10 x 10 boxes
constexpr int kFrames = 600;
constexpr float kDt = 1.0f / 60.0f;

// A box's node: it takes the pose each step gives its actor.
class BoxNode : public IPxObject {
 public:
  void ApplyPhysicsPose(const PVec3& position, const PQuat& rotation) override {
    m_position = position;
    m_rotation = rotation;
  }
  PVec3 m_position{};
  PQuat m_rotation{};
};

using benchpile::Place;

void Prepare() {
  static bool done = [] {
    RegisterAllTypes();
    GetSettings()->SetEnablePhysics(1);
    return true;
  }();
  (void)done;
}

void BM_LevelPhysicsPile(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    PLevelPhysics physics;
    PxPhysics& sdk = *PxGetPhysics();
    PxScene& scene = *physics.GetScene();
    PxMaterial* material = physics.GetMaterial(0.5f, 0.5f, 0.5f);
    // Every shape takes part in hit effects: contacts are reported and dispatched.
    const PxFilterData groundWords(4, 0, 1, 0);
    const PxFilterData boxWords(1, 0, 1, 0);
    BoxNode groundNode;
    PxRigidStatic* ground = sdk.createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
    ground->createShape(PxBoxGeometry(20, 0.5f, 20), *material)
        ->setSimulationFilterData(groundWords);
    ground->userData = static_cast<PNode*>(&groundNode);
    scene.addActor(*ground);
    std::vector<BoxNode> nodes(kSide * kSide * kSide);
    std::vector<PxRigidDynamic*> boxes;
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
      PxRigidDynamic* box = sdk.createRigidDynamic(PxTransform(Place(i)));
      box->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material)
          ->setSimulationFilterData(boxWords);
      PxRigidBodyExt::updateMassAndInertia(*box, 20.0f);
      box->userData = static_cast<PNode*>(&nodes[std::size_t(i)]);
      scene.addActor(*box);
      boxes.push_back(box);
    }
    for (int frame = 0; frame < kFrames; ++frame) {
      // Every frame gets its step: the frame waits for the workers as a loaded frame would.
      if (physics.IsStepInFlight()) {
        physics.GetStepper()->Wait(scene, true);
      }
      physics.FrameMove(kDt);
    }
    physics.FrameMove(0.0f);
    benchmark::DoNotOptimize(nodes.back().m_position);
    physics.FinalCleanup();
    for (PxRigidDynamic* box : boxes) {
      box->release();
    }
    ground->release();
  }
}

void BM_BareBulletLevelPile(benchmark::State& state) {
  Prepare();
  btBoxShape slab(btVector3(20, 0.5f, 20));
  for (auto _ : state) {
    // The same substeps: one fixed 1/60 s substep a frame.
    benchpile::RunBareBulletPile(slab, btVector3(0, -0.5f, 0), kSide * kSide * kSide, kFrames, kDt);
  }
}

BENCHMARK(BM_LevelPhysicsPile)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(2);
BENCHMARK(BM_BareBulletLevelPile)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(2);
KORVANTA_RATIO("level_physics_vs_bullet", "BM_LevelPhysicsPile/iterations:2/process_time",
               "BM_BareBulletLevelPile/iterations:2/process_time");

}  // namespace
