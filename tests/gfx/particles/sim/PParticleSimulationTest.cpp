/*
 * Drives the emitter core without a scene or a master. A test emitter brings its own particle pool
 * and a hand-filled view of its owner, and the tests step it with chosen time steps. The emit data
 * holds the particle count and life span, UpdateEmitRate derives the spawn rate from them, SetPlay
 * takes particles from the pool and fires a burst if Explode is set, and Update spawns, ages,
 * moves and colours. A test that depends on the rate therefore calls UpdateEmitRate after changing
 * the data and before playing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/particles/sim/PParticleEmitData.h"
#include "gfx/particles/sim/PParticleEmitterCore.h"

namespace {

// An initialised emitter on a pool of its own, its owner at the origin.
class TestEmitter : public PParticleEmitterCore {
 public:
  // The owner's view is filled in by hand because no scene supplies one: an identity matrix puts
  // the emitter at the origin. The default pool of 64 is enough for the small counts in most
  // tests.
  explicit TestEmitter(int poolSize = 64) {
    m_pool.Create(poolSize);
    SetPool(&m_pool);
    SetInitialised(1);
    m_view.hasOwner = true;
    MatrixIdentity(m_view.ownerMatrix);
  }
  // The pool goes with this part: its particles are given back first.
  ~TestEmitter() override { ReleaseParticles(); }
  // The three overrides return the public members below, so a test can switch the emitter's path
  // or its animation factors between two updates.
  bool IsPlainEmitter() override { return plain; }
  int GetAnimationCount() override { return animated ? 1 : 0; }
  bool ApplyAnimation(int, PParticle&, PParticleAnimationValues& out) override {
    out = animation;
    return true;
  }
  void OnParticlesChanged() override { ++changes; }
  PParticlePool& Pool() { return m_pool; }
  PParticleFrameView& View() { return m_view; }

  bool plain = true;
  bool animated = false;
  PParticleAnimationValues animation;
  int changes = 0;

 private:
  PParticlePool m_pool;
};

// An emitter keeps its dead particles in the list for reuse, so the list's size is not the number
// alive.
int Alive(const PParticleEmitterCore& e) {
  int n = 0;
  for (const PParticle* p : e.GetParticles()) {
    n += p->IsAlive();
  }
  return n;
}

// Catches infinities as well as NaN. Either would stay in the particle and spread through the
// following steps.
bool Finite(const PParticle& p) {
  const float values[] = {p.position.x, p.position.y, p.position.z, p.velocity.x,
                          p.velocity.y, p.velocity.z, p.colour[0],  p.colour[1],
                          p.colour[2],  p.colour[3],  p.age,        p.sizeFactor};
  for (float v : values) {
    if (!std::isfinite(v)) {
      return false;
    }
  }
  return true;
}

TEST(ParticleSimulation, SixteenASecondAtThirtySecondStepsSpawnsZeroOneZeroOne) {
  TestEmitter e;
  // 16 a second for 1/32 s is half a particle per step, and the remainder must be carried over to
  // the next. The values are exact in binary, so the pattern does not drift.
  e.GetEmitData().ParticleCount = 16;
  e.GetEmitData().LifeSpan = 1.0f;
  e.UpdateEmitRate();
  e.SetPlay(1);
  std::vector<int> spawned;
  int before = 0;
  for (int step = 0; step < 6; ++step) {
    e.Update(1.0f / 32.0f);
    const int now = Alive(e);
    spawned.push_back(now - before);
    before = now;
  }
  EXPECT_EQ(spawned, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST(ParticleSimulation, AnExplodeBurstSpawnsAllAtOnceAndEndsPlay) {
  TestEmitter e;
  e.GetEmitData().ParticleCount = 5;
  e.GetEmitData().Explode = 1;
  e.GetEmitData().LifeSpan = 0.1f;
  e.GetEmitData().LifeSpanRandom = 0.0f;
  e.UpdateEmitRate();
  e.SetPlay(1);
  EXPECT_EQ(Alive(e), 5);
  e.SetPlay(1);  // unchanged: nothing
  EXPECT_EQ(Alive(e), 5);
  // The cap of 20 steps keeps the test from hanging if play is not ended. A life of 0.1 s at 0.05
  // s a step needs far fewer.
  for (int step = 0; step < 20 && e.GetPlay() != 0; ++step) {
    e.Update(0.05f);
    EXPECT_LE(Alive(e), 5);
  }
  EXPECT_EQ(e.GetPlay(), 0);
  EXPECT_EQ(Alive(e), 0);
  // Off then on: a fresh burst.
  e.SetTriggerExplosion(1);
  EXPECT_EQ(e.GetPlay(), 1);
  EXPECT_EQ(Alive(e), 5);
  // The trigger acts when it rises, so it is lowered first. The count is 5 and not 10 because the
  // new burst reuses the same particles.
  e.SetTriggerExplosion(0);
  e.SetTriggerExplosion(1);
  EXPECT_EQ(Alive(e), 5);
}

TEST(ParticleSimulation, ParticleCountsAreHeldToOneEmittersMost) {
  // The full-size pool makes sure that the clamp is what limits the count, not a shortage of
  // particles.
  TestEmitter e(PParticlePool::kSize);
  e.SetPlay(1);
  // Writing to the data directly bypasses the limits, which DataHasChanged then applies.
  // SetParticleCount applies them itself, as the calls at the end show.
  e.GetEmitData().ParticleCount = 10000;
  e.DataHasChanged();
  EXPECT_EQ(e.GetEmitData().ParticleCount, 8192);
  EXPECT_EQ(e.GetParticleCountHeld(), 0);  // taken again by the next update
  e.Update(0.01f);
  EXPECT_EQ(e.GetParticleCountHeld(), 8192);
  e.GetEmitData().ParticleCount = 0;
  e.DataHasChanged();
  EXPECT_EQ(e.GetEmitData().ParticleCount, 1);
  e.SetParticleCount(20000);
  EXPECT_EQ(e.GetEmitData().ParticleCount, 8192);
  e.SetParticleCount(-3);
  EXPECT_EQ(e.GetEmitData().ParticleCount, 1);
}

TEST(ParticleSimulation, AnExhaustedPoolGivesFewerParticles) {
  TestEmitter e(6);
  e.GetEmitData().ParticleCount = 10;
  e.SetPlay(1);
  EXPECT_EQ(e.GetParticleCountHeld(), 6);
  // Declared after e and so destroyed before it, while the pool inside e still exists. With the
  // pool used up it gets no particles, which is not an error.
  PParticleEmitterCore other;
  other.SetPool(&e.Pool());
  other.SetInitialised(1);
  other.SetPlay(1);
  EXPECT_EQ(other.GetParticleCountHeld(), 0);
  e.ReleaseParticles();
  EXPECT_EQ(e.Pool().CountFree(), 6);
}

TEST(ParticleSimulation, ANewbornParticleOfThePlainEmitterWaitsOneStep) {
  for (bool plain : {true, false}) {
    TestEmitter e;
    e.plain = plain;
    e.GetEmitData().ParticleCount = 1;
    e.GetEmitData().LifeSpan = 1.0f;
    e.UpdateEmitRate();
    e.SetPlay(1);
    // One a second for one second spawns one particle. On the plain path its age stays 0 until the
    // next step; on the other path it already ages within the step that spawned it.
    e.Update(1.0f);  // one particle owed
    const PParticle& p = *e.GetParticles()[0];
    ASSERT_TRUE(p.IsAlive());
    if (plain) {
      EXPECT_EQ(p.age, 0.0f);
      EXPECT_EQ(p.position.x, 0.0f);
      EXPECT_EQ(p.position.y, 0.0f);
    } else {
      EXPECT_GT(p.age, 0.0f);
    }
  }
}

TEST(ParticleSimulation, StepsWithoutNaN) {
  struct Case {
    const char* name;
    float dt;
    float friction;
    float midA;
    float midB;
  };
  // The cases aim at divisors that can become zero and at factors out of range: the step length,
  // friction beyond the full stop at 1, and colour segments of no length at either end of life.
  const Case cases[] = {
      {"zero step", 0.0f, 0.1f, 0.6f, 0.8f},
      {"friction above 1", 0.02f, 1.5f, 0.6f, 0.8f},
      {"keys at 0", 0.02f, 0.1f, 0.0f, 0.0f},
      {"keys at 1", 0.02f, 0.1f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    TestEmitter e;
    e.SetColorAnimation(1);
    e.GetEmitData().ParticleCount = 8;
    e.GetEmitData().Friction = c.friction;
    e.GetEmitData().ColorMidATime = c.midA;
    e.GetEmitData().ColorMidBTime = c.midB;
    e.GetEmitData().Explode = 1;
    e.UpdateEmitRate();
    e.View().ownerMatrix.m[12] = 3.0f;  // the emitter moved since its last step
    e.SetPlay(1);
    for (int step = 0; step < 60; ++step) {
      // Even steps use the case's length and odd ones 0.02, so a zero step is followed by a normal
      // one and any bad value it left behind has time to spread.
      e.Update(step % 2 == 0 ? c.dt : 0.02f);
    }
    for (const PParticle* p : e.GetParticles()) {
      EXPECT_TRUE(Finite(*p)) << c.name;
    }
  }
}

TEST(ParticleSimulation, FrictionOneStopsAndStripePointsStay) {
  TestEmitter stopped;
  // Friction 1 must remove the whole velocity in one step, whatever its length. Gravity is off
  // because it would add speed again.
  stopped.GetEmitData().Friction = 1.0f;
  stopped.GetEmitData().Gravity = 0.0f;
  stopped.GetEmitData().Explode = 1;
  stopped.SetPlay(1);
  stopped.Update(0.1f);
  for (const PParticle* p : stopped.GetParticles()) {
    EXPECT_EQ(p->velocity.x, 0.0f);
    EXPECT_EQ(p->velocity.y, 0.0f);
  }
  TestEmitter stripe;
  stripe.SetParticleType(PParticleEmitterCore::kTypeStripe);
  stripe.GetEmitData().ParticleCount = 1;
  stripe.GetEmitData().LifeSpan = 1.0f;
  stripe.UpdateEmitRate();
  stripe.SetPlay(1);
  stripe.Update(1.0f);
  // Copied by value after birth, so it can be compared with the particle two steps later.
  const PVec3 at = stripe.GetParticles()[0]->position;
  stripe.Update(0.1f);
  stripe.Update(0.1f);
  EXPECT_EQ(stripe.GetParticles()[0]->position.y, at.y);
}

TEST(ParticleSimulation, EndSizeFactorZeroFallsLinearlyAndMaxPerStepHolds) {
  TestEmitter e;
  e.GetEmitData().ParticleCount = 1;
  e.GetEmitData().LifeSpan = 1.0f;
  e.GetEmitData().LifeSpanRandom = 0.0f;
  e.GetEmitData().Explode = 1;
  e.SetPlay(1);
  // With a life of exactly 1 s the size is 1 minus the age: 0.75 after one quarter and 0.5 after
  // two.
  e.Update(0.25f);
  EXPECT_NEAR(e.GetParticles()[0]->sizeFactor, 0.75f, 1e-5f);
  e.Update(0.25f);
  EXPECT_NEAR(e.GetParticles()[0]->sizeFactor, 0.5f, 1e-5f);

  TestEmitter limited;
  // Fifty a second over one second would owe 50 particles; the limit lets one through.
  limited.SetMaxPerStep(1);
  limited.GetEmitData().ParticleCount = 50;
  limited.UpdateEmitRate();
  limited.SetPlay(1);
  limited.Update(1.0f);
  EXPECT_EQ(Alive(limited), 1);
}

// The colour runs from key to key over the particle's life; a segment without length ends at
// once. Green keys 0, 1, 0, 1.
TEST(ParticleSimulation, ColourAnimationFollowsTheKeysOfTheAge) {
  struct Case {
    float midA, midB, age, green;
  };
  // For example, 0.5625 is a quarter of the way from 0.5 to 0.75, so green falls from 1 to 0.75.
  // In the last row both middle keys take no time and 0.25 is a quarter of the way from 0 to 1.
  const Case cases[] = {
      {0.5f, 0.75f, 0.125f, 0.25f},   // start to the first middle key
      {0.5f, 0.75f, 0.5625f, 0.75f},  // between the middle keys
      {0.5f, 0.75f, 0.9375f, 0.75f},  // the second middle key to the end
      {0.5f, 0.5f, 0.5f, 0.0f},       // middle keys together: the second one
      {0.0f, 0.0f, 0.25f, 0.25f},     // both at the start: straight to the end
  };
  for (const Case& c : cases) {
    TestEmitter e;
    e.SetColorAnimation(1);
    PParticleEmitData& data = e.GetEmitData();
    data.ParticleCount = 1;
    data.LifeSpan = 1.0f;
    data.LifeSpanRandom = 0.0f;
    data.Explode = 1;
    data.ColorStart[1] = 0.0f;
    data.ColorMidA[1] = 1.0f;
    data.ColorMidB[1] = 0.0f;
    data.ColorEnd[1] = 1.0f;
    data.ColorMidATime = c.midA;
    data.ColorMidBTime = c.midB;
    e.SetPlay(1);
    // The burst happened in SetPlay and a life lasts exactly 1 s, so a single step of this length
    // brings the particle to this age.
    e.Update(c.age);
    const PParticle& p = *e.GetParticles()[0];
    ASSERT_FLOAT_EQ(p.age, c.age);
    EXPECT_FLOAT_EQ(p.colour[1], c.green) << c.midA << " " << c.midB << " " << c.age;
  }
}

TEST(ParticleSimulation, AnAnimationColourAppliesOnceToTheStepsColour) {
  TestEmitter e;
  e.animated = true;
  e.animation.colour[0] = 1.0f;
  e.GetEmitData().ColorStart[0] = 0.5f;
  e.GetEmitData().Explode = 1;
  e.GetEmitData().ParticleCount = 1;
  e.SetPlay(1);
  // Repeated steps reveal a factor that is multiplied into its own earlier result. A factor of 1
  // must leave 0.5 unchanged.
  for (int step = 0; step < 3; ++step) {
    e.Update(0.01f);
    EXPECT_FLOAT_EQ(e.GetParticles()[0]->colour[0], 0.5f);
  }
  // 0.5 * 0.5 = 0.25, and the step after it must give 0.25 again, not 0.125: each step starts from
  // the emitter's colour.
  e.animation.colour[0] = 0.5f;
  e.Update(0.01f);
  EXPECT_FLOAT_EQ(e.GetParticles()[0]->colour[0], 0.25f);
  e.Update(0.01f);
  EXPECT_FLOAT_EQ(e.GetParticles()[0]->colour[0], 0.25f);
}

TEST(ParticleSimulation, RotationWithoutTurnsIsIdentityOrTheOwnersOrientation) {
  TestEmitter e;
  PMatrix m;
  e.ComputeParticleRotation(0.3f, m, nullptr);
  PMatrix identity;
  MatrixIdentity(identity);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(m.m[i], identity.m[i]);
  }
  MatrixRotationY(e.View().ownerMatrix, 0.7f);
  e.View().ownerMatrix.m[12] = 5.0f;
  e.GetEmitData().Axis = 4;
  // With this axis value the owner's three orientation rows are taken over and its translation is
  // not: m[12] is 0 although the owner stands at x = 5.
  e.ComputeParticleRotation(0.0f, m, nullptr);
  for (int i = 0; i < 12; ++i) {
    EXPECT_FLOAT_EQ(m.m[i], e.View().ownerMatrix.m[i]);
  }
  EXPECT_EQ(m.m[12], 0.0f);
  EXPECT_FALSE(e.UsesPerParticleRotation());
  e.GetEmitData().Axis = 5;
  EXPECT_TRUE(e.UsesPerParticleRotation());
}

TEST(ParticleSimulation, SharedEmitDataTellsItsEmittersOnlyOnceReady) {
  TestEmitter a;
  TestEmitter b;
  PParticleEmitData& data = a.GetEmitData();
  // Both emitters now read the data inside a. As b is destroyed first, it does not outlive the
  // data it points to.
  b.SetEmitData(&data);
  data.AddEmitter(&a);
  data.AddEmitter(&b);
  data.NotifyEmitters();
  EXPECT_EQ(a.changes + b.changes, 0);
  // Playing makes both emitters hold particles. Otherwise the held count of 0 further down would
  // prove nothing.
  a.SetPlay(1);
  b.SetPlay(1);
  data.SetReady();
  data.ParticleCount = 3;
  a.SetParticleCount(4);
  EXPECT_EQ(b.GetEmitData().ParticleCount, 4);
  EXPECT_EQ(b.GetParticleCountHeld(), 0);  // told, and gave its particles back
  PParticleEmitData other;
  // The copy takes the values and not the list of emitters, so changing it later does not notify a
  // or b.
  data.CopyTo(other);
  EXPECT_EQ(other.ParticleCount, 4);
  EXPECT_EQ(other.GetEmitterCount(), 0);
}

}  // namespace
