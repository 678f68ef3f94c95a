// Updating 8,192 particles of 8 emitters for 1,000 frames through the particle master against
// a plain loop doing the same arithmetic (spawn, move, age, colour) over a flat array, both on
// the main thread; and the master again with its worker threads (the label names how many).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "gfx/particles/PParticleEmitter.h"
#include "gfx/particles/PParticleMaster.h"
#include "gfx/particles/PParticleServices.h"
#include "gfx/particles/sim/PParticleWorkers.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceState.h"
#include "scene/nodes/PObject.h"
#include "support/Ratio.h"

namespace {

// Times repeated runs of 1,000 particle frames on three paths: the master on the calling thread,
// the master with workers, and a hand-written loop. The two master runs share one scene that is
// built on first use and kept, so each run continues from the particles the last one left. The
// plain loop keeps its own array and spawn remainder across iterations in the same way. The
// closing ratio sets the single-threaded master against the plain loop.
constexpr int kEmitters = 8;
constexpr int kPerEmitter = 1024;
constexpr int kFrames = 1000;
constexpr float kStep = 1.0f / 60.0f;

// A master with its emitters, each on an object of its own, playing with colour animation.
struct Scene {
  PParticleMaster* master = nullptr;
  std::vector<PObject*> objects;
  std::vector<PParticleEmitter*> emitters;
};

Scene& TheScene() {
  // Built once by the static initialiser and never freed, so the pointers in it stay valid for
  // every later benchmark.
  static Scene* scene = [] {
    RegisterAllTypes();
    g_DeviceState.particles = 3;
    auto* made = new Scene;
    made->master = CreatePParticleMaster("benchParticles");
    made->master->Init();
    for (int i = 0; i < kEmitters; ++i) {
      auto* object = new PObject;
      object->CreateFrame();
      // Emitters stand 4 units apart along x, the same origins the plain loop gives its blocks.
      object->SetPosition(PVec3{float(i) * 4.0f, 0.0f, 0.0f});
      PParticleEmitter* emitter = CreatePParticleEmitter("benchEmitter");
      object->SetShape(emitter);
      emitter->GetEmitData().ParticleCount = kPerEmitter;
      emitter->SetColorAnimation(1);
      emitter->SetLifeSpan(1.0f);
      emitter->InitForObject(object);
      emitter->JoinMaster(made->master);
      emitter->SetPlay(1);
      made->objects.push_back(object);
      made->emitters.push_back(emitter);
    }
    return made;
  }();
  return *scene;
}

void MoveFrames(Scene& scene, bool threaded) {
  for (int f = 0; f < kFrames; ++f) {
    if (threaded) {
      // Work kicked in one frame is waited for here before the master moves again, so the two do
      // not overlap.
      PParticleWorkers::Wait();
    }
    scene.master->FrameMove(kStep);
    if (threaded) {
      PParticleWorkers::Kick();
    }
  }
  // Waits for the last frame's kick too, so its work falls inside the timed iteration.
  PParticleWorkers::Wait();
}

void BM_ParticlesThroughMaster(benchmark::State& state) {
  Scene& scene = TheScene();
  // Set explicitly because the worker setting outlives a benchmark; the threaded one switches it
  // off again when it ends.
  PParticleWorkers::SetMultiThreaded(false, 0);
  for (auto _ : state) {
    MoveFrames(scene, false);
  }
  benchmark::DoNotOptimize(scene.emitters[0]->GetParticles()[0]->position);
}
BENCHMARK(BM_ParticlesThroughMaster)->Unit(benchmark::kMillisecond);

void BM_ParticlesThroughMasterThreaded(benchmark::State& state) {
  Scene& scene = TheScene();
  const int workers = GetDefaultParticleWorkerCount();
  PParticleWorkers::SetMultiThreaded(true, workers);
  for (auto _ : state) {
    MoveFrames(scene, true);
  }
  PParticleWorkers::SetMultiThreaded(false, 0);
  char label[32];
  std::snprintf(label, sizeof label, "workers=%d", workers);
  state.SetLabel(label);
}
// Real time: the work happens on the workers.
BENCHMARK(BM_ParticlesThroughMasterThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain loop's particle.
struct Flat {
  float px = 0, py = 0, pz = 0, vx = 0, vy = 0, vz = 0, ix = 0, iy = 0, iz = 0;
  float colour[4] = {0, 0, 0, 0};
  // A negative life marks a free slot, so a fresh array starts with every particle dead.
  float life = -1.0f, span = 1.0f, age = 0.0f, sizeFactor = 1.0f;
};

void BM_ParticlesPlainLoop(benchmark::State& state) {
  std::vector<Flat> particles(kEmitters * kPerEmitter);
  const float start[4] = {1, 0, 0, 1}, midA[4] = {1, 1, 0, 1}, midB[4] = {0, 1, 1, 1},
              end[4] = {1, 1, 1, 1};
  std::uint32_t seed = 1;
  auto random = [&seed](float lo, float hi) {
    // The unsigned multiply wraps by design. The draw takes 10,000 steps from lo and stays below
    // hi, and the fixed seed repeats the same sequence in each process.
    seed = seed * 1103515245u + 12345u;
    return lo + float((seed >> 16) % 10000) * 0.0001f * (hi - lo);
  };
  float carry = 0.0f;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      // 1024 / 60 is about 17.07, so most frames spawn 17 per emitter and the carried fraction
      // makes it 18 about every fifteenth frame. One carry serves all emitters because their rates
      // are equal.
      const float owed = kStep * float(kPerEmitter) + carry;
      const int spawn = int(std::floor(owed));
      carry = owed - float(spawn);
      for (int e = 0; e < kEmitters; ++e) {
        int left = spawn;
        Flat* block = particles.data() + e * kPerEmitter;
        for (int i = 0; i < kPerEmitter; ++i) {
          Flat& p = block[i];
          if (p.life < 0.0f) {
            // Spawns that find no free slot in the block are dropped, not carried over.
            if (left-- <= 0) {
              continue;
            }
            p.span = p.life = 1.0f + 0.1f * random(-1, 1);
            p.px = float(e) * 4.0f, p.py = 0.0f, p.pz = 0.0f;
            const float speed = 2.0f + 0.2f * random(-1, 1);
            p.vx = random(-0.5f, 0.5f) * speed, p.vy = speed, p.vz = random(-0.5f, 0.5f) * speed;
            p.ix = p.iy = p.iz = 0.0f;
            // A new particle first moves and ages in the next frame.
            continue;
          }
          p.life -= kStep;
          p.age = 1.0f - p.life / p.span;
          p.sizeFactor = 1.0f - p.age;
          p.px += kStep * p.ix, p.py += kStep * p.iy, p.pz += kStep * p.iz;
          p.vy -= kStep * 6.0f;
          // Drag keeps 0.9 of the speed per 1/20 s, about 0.965 per step; it follows gravity, so
          // this step's pull is damped too.
          const float keep = std::pow(0.9f, kStep * 20.0f);
          p.vx *= keep, p.vy *= keep, p.vz *= keep;
          p.px += kStep * p.vx, p.py += kStep * p.vy, p.pz += kStep * p.vz;
          // Three colour spans split at ages 0.6 and 0.8: age 0.3 gives t = 0.5 between start and
          // midA, hence (1, 0.5, 0, 1).
          const float* a = p.age < 0.6f ? start : (p.age < 0.8f ? midA : midB);
          const float* b = p.age < 0.6f ? midA : (p.age < 0.8f ? midB : end);
          const float t = p.age < 0.6f   ? p.age / 0.6f
                          : p.age < 0.8f ? (p.age - 0.6f) / 0.2f
                                         : (p.age - 0.8f) / 0.2f;
          for (int c = 0; c < 4; ++c) {
            p.colour[c] = a[c] + (b[c] - a[c]) * t;
          }
        }
      }
    }
    benchmark::DoNotOptimize(particles.data());
  }
}
BENCHMARK(BM_ParticlesPlainLoop)->Unit(benchmark::kMillisecond);

// The strings must match the benchmark function names.
KORVANTA_RATIO("particles_vs_plain_loop", "BM_ParticlesThroughMaster", "BM_ParticlesPlainLoop");

}  // namespace
