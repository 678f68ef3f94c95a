/*
 * Checks the worker threads that update particle emitters: how many start, how emitters are dealt
 * to the job queues, what stays on the main thread, and that threaded results match
 * single-threaded ones byte for byte. A frame is Wait, one ScheduleUpdate per emitter, then Kick.
 * Without workers ScheduleUpdate updates the emitter at once; with them it queues a job that runs
 * after Kick. Emitters and particles may be touched from the test only between Wait and Kick. The
 * worker state is global, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/particles/sim/PParticleEmitData.h"
#include "gfx/particles/sim/PParticleEmitterCore.h"
#include "gfx/particles/sim/PParticleWorkers.h"

namespace {

// An emitter on a pool of its own, initialised and playing, that counts its updates (each
// update writes only the emitter, so the count needs no lock).
class CountingEmitter : public PParticleEmitterCore {
 public:
  // The emitter borrows the pool, so tests declare the pool first and it is destroyed last. Random
  // numbers come from a generator of the emitter's own, which makes its particles independent of
  // the thread it runs on and of the order of the others.
  CountingEmitter(PParticlePool& pool, std::uint32_t seed, int count) {
    SetPool(&pool);
    SetInitialised(1);
    GetRandom().Seed(seed);
    GetEmitData().ParticleCount = count;
    GetEmitData().LifeSpan = 0.5f;
    UpdateEmitRate();
    m_view.hasOwner = true;
    MatrixIdentity(m_view.ownerMatrix);
  }
  void Update(float dt) override {
    ++updates;
    PParticleEmitterCore::Update(dt);
  }
  // Moves the owner a little each frame, as the main thread's capture would.
  void CaptureFrameView() override { m_view.ownerMatrix.m[12] += 0.25f; }
  int updates = 0;
};

class WorkersTest : public testing::Test {
 protected:
  // Clearing the starter brings back real thread creation for the next test, and the reset drops
  // workers, counts and queued jobs.
  void TearDown() override {
    PParticleWorkers::SetThreadStarter(nullptr);
    PParticleWorkers::Reset();
  }
};

// Every particle of the emitters, byte for byte.
template <class Emitter>
std::vector<unsigned char> Snapshot(const std::vector<std::unique_ptr<Emitter>>& emitters) {
  std::vector<unsigned char> bytes;
  for (const auto& e : emitters) {
    for (const PParticle* p : e->GetParticles()) {
      PParticle copy = *p;
      // The owner is an address and differs between runs, so it is blanked in a copy before the
      // bytes are taken. The rest is compared raw, so a difference in the last bit of a float
      // shows.
      copy.owner = nullptr;
      const auto* raw = reinterpret_cast<const unsigned char*>(&copy);
      bytes.insert(bytes.end(), raw, raw + sizeof copy);
    }
  }
  return bytes;
}

// A frame as the game runs it: wait, move every emitter (run or queue), kick.
void RunFrames(std::vector<std::unique_ptr<CountingEmitter>>& emitters, int frames) {
  for (int f = 0; f < frames; ++f) {
    // The jobs kicked in the previous round must be finished before the main thread touches the
    // emitters again.
    PParticleWorkers::Wait();
    for (auto& e : emitters) {
      e->ScheduleUpdate(1.0f / 30.0f);
    }
    PParticleWorkers::Kick();
  }
  // The last frame's jobs may still be running after the loop; this lets the caller read particles
  // and counters.
  PParticleWorkers::Wait();
}

// Zero workers means that everything runs on the calling thread. The reset on entry clears what an
// earlier run left, and the one at the end comes before the emitters and the pool are destroyed.
std::vector<unsigned char> Simulate(int workers, int frames) {
  PParticleWorkers::Reset();
  if (workers > 0) {
    PParticleWorkers::SetMultiThreaded(true, workers);
  }
  PParticlePool pool;
  pool.Create(PParticlePool::kSize);
  std::vector<std::unique_ptr<CountingEmitter>> emitters;
  for (int i = 0; i < 8; ++i) {
    // The seeds 1000 to 1007 are the same in every run, so two runs can differ only through the
    // number of workers.
    emitters.push_back(std::make_unique<CountingEmitter>(pool, 1000u + std::uint32_t(i), 200));
    emitters.back()->SetPlay(1);
  }
  RunFrames(emitters, frames);
  std::vector<unsigned char> bytes = Snapshot(emitters);
  PParticleWorkers::Reset();
  return bytes;
}

TEST_F(WorkersTest, CountIsClampedToTheSlotsAndKeptAfterAStop) {
  // Before the first start the count is -1, which tells "not set" from any real number of workers.
  EXPECT_EQ(PParticleWorkers::GetWorkerCount(), -1);
  // The return value is the number of threads that could not be made, so 0 means that all clamped
  // workers started.
  EXPECT_EQ(PParticleWorkers::SetMultiThreaded(true, 100), 0);
  EXPECT_EQ(PParticleWorkers::GetWorkerCount(), PParticleWorkers::kMaxWorkers);
  // A second start keeps the first workers.
  PParticleWorkers::SetMultiThreaded(true, 2);
  EXPECT_EQ(PParticleWorkers::GetWorkerCount(), PParticleWorkers::kMaxWorkers);
  // Stopping twice must do no harm, and the count survives although no worker runs any more.
  PParticleWorkers::SetMultiThreaded(false, 0);
  PParticleWorkers::SetMultiThreaded(false, 0);
  EXPECT_FALSE(PParticleWorkers::IsRunning());
  EXPECT_EQ(PParticleWorkers::GetWorkerCount(), PParticleWorkers::kMaxWorkers);
  // One core gives a count of 0: one worker.
  PParticleWorkers::SetMultiThreaded(true, 0);
  EXPECT_TRUE(PParticleWorkers::IsRunning());
  EXPECT_EQ(PParticleWorkers::GetWorkerCount(), 1);
}

TEST_F(WorkersTest, SevenEmittersOnThreeWorkersQueueThreeTwoTwo) {
  PParticleWorkers::SetMultiThreaded(true, 3);
  PParticlePool pool;
  pool.Create(64);
  std::vector<std::unique_ptr<CountingEmitter>> emitters;
  // Jobs are dealt in turn: emitters 0, 3 and 6 go to the first queue, 1 and 4 to the second, 2
  // and 5 to the third.
  for (int i = 0; i < 7; ++i) {
    emitters.push_back(std::make_unique<CountingEmitter>(pool, 1u, 4));
    emitters.back()->SetPlay(1);  // holds particles: it may go to a worker
    emitters.back()->ScheduleUpdate(0.01f);
  }
  EXPECT_EQ(PParticleWorkers::GetJobCount(0), 3);
  EXPECT_EQ(PParticleWorkers::GetJobCount(1), 2);
  EXPECT_EQ(PParticleWorkers::GetJobCount(2), 2);
  EXPECT_EQ(PParticleWorkers::GetQueuedJobCount(), 7);
  // Queueing alone runs nothing; the updates begin with Kick.
  for (auto& e : emitters) {
    EXPECT_EQ(e->updates, 0);
  }
  PParticleWorkers::Kick();
  PParticleWorkers::Wait();
  EXPECT_EQ(PParticleWorkers::GetQueuedJobCount(), 0);
  for (auto& e : emitters) {
    EXPECT_EQ(e->updates, 1);
  }
}

TEST_F(WorkersTest, EmittersWithoutParticlesOrOfObjectTypeUpdateOnTheMainThread) {
  PParticleWorkers::SetMultiThreaded(true, 2);
  PParticlePool pool;
  pool.Create(16);
  CountingEmitter empty(pool, 1u, 4);
  empty.ScheduleUpdate(0.01f);  // not playing: nothing to take, updated at once
  EXPECT_EQ(empty.updates, 1);
  CountingEmitter objects(pool, 1u, 4);
  // This one holds particles and could be queued, so its type alone is what keeps it on the main
  // thread.
  objects.SetPlay(1);
  objects.SetParticleType(PParticleEmitterCore::kTypeObject);
  objects.ScheduleUpdate(0.01f);
  EXPECT_EQ(objects.updates, 1);
  EXPECT_EQ(PParticleWorkers::GetQueuedJobCount(), 0);
}

TEST_F(WorkersTest, ThreadsThatCannotBeMadeAreReportedAndLeftOut) {
  // Every second thread fails.
  PParticleWorkers::SetThreadStarter(+[](std::thread& thread, void (*body)(int), int index) {
    // Calls 1 and 3 of the four fail, so two failures are reported and two workers remain. The
    // lambda captures nothing because the starter is a plain function pointer; the counter is
    // therefore static.
    static int calls = 0;
    if (calls++ % 2 == 1) {
      return false;
    }
    thread = std::thread(body, index);
    return true;
  });
  EXPECT_EQ(PParticleWorkers::SetMultiThreaded(true, 4), 2);
  EXPECT_EQ(PParticleWorkers::GetWorkerCount(), 2);
  PParticlePool pool;
  pool.Create(32);
  std::vector<std::unique_ptr<CountingEmitter>> emitters;
  for (int i = 0; i < 4; ++i) {
    emitters.push_back(std::make_unique<CountingEmitter>(pool, 1u, 4));
    emitters.back()->SetPlay(1);
  }
  // All four emitters must still be updated, so jobs have to go to the two running workers and not
  // to the slots that failed.
  RunFrames(emitters, 3);
  for (auto& e : emitters) {
    EXPECT_EQ(e->updates, 3);
  }
  // The two workers are dropped first. A start while workers run keeps them and would not call the
  // new starter.
  PParticleWorkers::Reset();
  // None at all: the workers stay off and everything runs on the main thread.
  PParticleWorkers::SetThreadStarter(+[](std::thread&, void (*)(int), int) { return false; });
  EXPECT_EQ(PParticleWorkers::SetMultiThreaded(true, 3), 3);
  EXPECT_FALSE(PParticleWorkers::IsRunning());
  emitters[0]->ScheduleUpdate(0.01f);
  // Three updates came from the frames above; the fourth ran at once on the main thread.
  EXPECT_EQ(emitters[0]->updates, 4);
}

TEST_F(WorkersTest, AStopLeavesNoStaleJobAndADeletedEmitterIsNeverRun) {
  PParticleWorkers::SetMultiThreaded(true, 2);
  PParticlePool pool;
  pool.Create(32);
  CountingEmitter kept(pool, 1u, 4);
  kept.SetPlay(1);
  kept.ScheduleUpdate(0.01f);
  // The job is queued but not yet kicked. Stopping discards it without running it, so after the
  // restart the kick finds nothing and the update count stays at 0.
  PParticleWorkers::SetMultiThreaded(false, 0);
  PParticleWorkers::SetMultiThreaded(true, 2);
  EXPECT_EQ(PParticleWorkers::GetQueuedJobCount(), 0);
  PParticleWorkers::Kick();
  PParticleWorkers::Wait();
  EXPECT_EQ(kept.updates, 0);

  auto gone = std::make_unique<CountingEmitter>(pool, 2u, 4);
  gone->SetPlay(1);
  gone->ScheduleUpdate(0.01f);
  gone.reset();  // its queued entry is cleared
  // The queue held a pointer to the deleted emitter. If its destructor had not cleared that entry,
  // this kick would let a worker call into freed memory.
  PParticleWorkers::Kick();
  PParticleWorkers::Wait();
  // The deleted emitter must have given its particles back, so the ones missing from the pool of
  // 32 are those still held by the other.
  EXPECT_EQ(pool.CountFree(), 32 - kept.GetParticleCountHeld());
}

// Many emitters over many frames on three workers: every emitter updates exactly once per
// frame, the shared counter sees every update, and the pool keeps its owners.
TEST_F(WorkersTest, StressEveryEmitterUpdatesOncePerFrame) {
  PParticleWorkers::SetMultiThreaded(true, 3);
  PParticlePool pool;
  pool.Create(PParticlePool::kSize);
  std::vector<std::unique_ptr<CountingEmitter>> emitters;
  for (int i = 0; i < 24; ++i) {
    emitters.push_back(std::make_unique<CountingEmitter>(pool, std::uint32_t(i), 100));
    emitters.back()->SetPlay(1);
  }
  // Taking the count also clears it, so the total read at the end covers the frames of this test
  // alone: 300 * 24 = 7200.
  PParticleWorkers::TakeUpdateCount();
  constexpr int kFrames = 300;
  for (int f = 0; f < kFrames; ++f) {
    PParticleWorkers::Wait();
    for (auto& e : emitters) {
      // Checked right after Wait and before scheduling, so a job that was lost, run twice or still
      // running shows in the frame where it happened.
      EXPECT_EQ(e->updates, f);
      e->ScheduleUpdate(1.0f / 60.0f);
    }
    PParticleWorkers::Kick();
  }
  PParticleWorkers::Wait();
  for (auto& e : emitters) {
    EXPECT_EQ(e->updates, kFrames);
  }
  EXPECT_EQ(PParticleWorkers::TakeUpdateCount(), std::uint32_t(kFrames * emitters.size()));
  // 24 emitters hold 100 particles each, so exactly 2400 must be out of the pool. Another number
  // would mean that particles leaked or were taken twice.
  EXPECT_EQ(pool.CountFree(), PParticlePool::kSize - 24 * 100);
}

TEST_F(WorkersTest, TheSameSeedGivesTheSameParticlesOnOneWorkerAndOnThree) {
  const std::vector<unsigned char> main = Simulate(0, 40);
  const std::vector<unsigned char> one = Simulate(1, 40);
  const std::vector<unsigned char> three = Simulate(3, 40);
  // Two empty snapshots would compare equal, so the test first makes sure that there are particles
  // to compare.
  ASSERT_FALSE(main.empty());
  EXPECT_TRUE(main == one);
  EXPECT_TRUE(one == three);
}

}  // namespace

namespace {

// A field shared by emitters: its force follows a frame counter and is changed only by the
// main thread's step preparation, once a frame; the workers only read it.
struct SharedField {
  // The two counters start apart, at 0 and -1, so that the first preparation finds the field out
  // of date.
  int frame = 0;
  int updatedFrame = -1;
  PVec3 force{0.0f, 0.0f, 0.0f};
  int updates = 0;
};

class FieldEmitter : public PParticleEmitterCore {
 public:
  FieldEmitter(PParticlePool& pool, SharedField& field, std::uint32_t seed) : m_field(field) {
    SetPool(&pool);
    SetInitialised(1);
    GetRandom().Seed(seed);
    GetEmitData().ParticleCount = 100;
    GetEmitData().LifeSpan = 0.5f;
    UpdateEmitRate();
    m_view.hasOwner = true;
    MatrixIdentity(m_view.ownerMatrix);
  }
  // Called on the main thread for each scheduled emitter. The first one in a frame updates the
  // field and the others find the frame number already noted, so the force is the same for all of
  // them.
  void PrepareStep(float dt) override {
    if (m_field.updatedFrame != m_field.frame) {
      m_field.updatedFrame = m_field.frame;
      m_field.force = PVec3{float(m_field.frame), 1.0f, 0.0f};
      ++m_field.updates;
    }
  }
  // This may run on several workers at once. It reads the shared force and writes only the
  // particle it was given, so it needs no lock.
  void ApplyField(PParticle& particle, float dt) override {
    particle.velocity.x += dt * m_field.force.x;
    particle.velocity.y += dt * m_field.force.y;
  }

 private:
  // A reference, so the field has to outlive the emitters; it is declared before them where they
  // are created.
  SharedField& m_field;
};

// Frames of six emitters sharing one field; every particle's bytes at the end.
std::vector<unsigned char> SimulateWithField(int workers, int frames, int* fieldUpdates) {
  PParticleWorkers::Reset();
  if (workers > 0) {
    PParticleWorkers::SetMultiThreaded(true, workers);
  }
  PParticlePool pool;
  pool.Create(PParticlePool::kSize);
  SharedField field;
  std::vector<std::unique_ptr<FieldEmitter>> emitters;
  for (int i = 0; i < 6; ++i) {
    emitters.push_back(std::make_unique<FieldEmitter>(pool, field, 50u + std::uint32_t(i)));
    emitters.back()->SetPlay(1);
  }
  for (int f = 0; f < frames; ++f) {
    PParticleWorkers::Wait();
    // The frame number moves on after Wait and before scheduling, while no worker can be reading
    // the field. As the force's x equals this number, a worker that saw another frame's force
    // would leave different bytes.
    ++field.frame;
    for (auto& e : emitters) {
      e->ScheduleUpdate(1.0f / 30.0f);
    }
    PParticleWorkers::Kick();
  }
  PParticleWorkers::Wait();
  std::vector<unsigned char> bytes = Snapshot(emitters);
  *fieldUpdates = field.updates;
  PParticleWorkers::Reset();
  return bytes;
}

TEST_F(WorkersTest, ASharedFieldIsPreparedOnTheMainThreadAndReadByTheWorkers) {
  int alone = 0;
  int threaded = 0;
  const std::vector<unsigned char> serial = SimulateWithField(0, 30, &alone);
  const std::vector<unsigned char> parallel = SimulateWithField(3, 30, &threaded);
  // Thirty and not 180: six emitters prepare in each of the 30 frames, but the field is updated
  // once per frame, with or without workers.
  EXPECT_EQ(alone, 30);
  EXPECT_EQ(threaded, 30);
  ASSERT_FALSE(serial.empty());
  EXPECT_EQ(serial, parallel);
}

}  // namespace
