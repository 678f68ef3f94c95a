#include <gtest/gtest.h>

#include "render/stream/PStream.h"
#include "render/paths/PMtargetValue.h"
#include "render/paths/PSteerHelper.h"
#include "render/paths/PVecArray.h"

namespace {

TEST(PMtargetValue, StepsAtItsRateAndReportsOnlyWhenAlreadyThere) {
  PMtargetValue v;
  v.SetTarget(1.0f);
  v.SetRate(-0.35f);
  EXPECT_FLOAT_EQ(v.GetRate(), 0.35f);
  const float expected[] = {0.35f, 0.7f, 1.0f};
  for (float e : expected) {
    EXPECT_EQ(v.Update(1.0f), 0);  // also on the step that reaches the target
    EXPECT_FLOAT_EQ(v.GetValue(), e);
  }
  EXPECT_EQ(v.Update(1.0f), 1);

  v.SetTarget(-0.5f);  // downwards, clamped at the target
  EXPECT_EQ(v.Update(10.0f), 0);
  EXPECT_FLOAT_EQ(v.GetValue(), -0.5f);
  v.SetValue(3.0f, 1);
  EXPECT_FLOAT_EQ(v.GetTarget(), 3.0f);
  v.SetValue(2.0f, 0);
  EXPECT_FLOAT_EQ(v.GetTarget(), 3.0f);
}

TEST(PSteerHelper, StaysInItsLimitsAndClampsTheVelocityAsItMoves) {
  PSteerHelper up;
  up.SetTarget(5.0f);
  up.Update(0.1f);  // velocity 0.5 clamped to 3 before the step; full speed (far from target)
  EXPECT_FLOAT_EQ(up.GetVelocity(), 3.0f);
  EXPECT_FLOAT_EQ(up.GetValue(), 0.3f);
  for (int i = 0; i < 100; ++i) {
    up.Update(0.1f);
    EXPECT_LE(up.GetValue(), 1.4f);
  }
  EXPECT_FLOAT_EQ(up.GetValue(), 1.4f);

  PSteerHelper down;
  down.SetTarget(-5.0f);
  down.Update(0.1f);  // velocity -0.5 used for the step, clamped to -3 only after it
  EXPECT_FLOAT_EQ(down.GetValue(), -0.05f);
  EXPECT_FLOAT_EQ(down.GetVelocity(), -3.0f);
  for (int i = 0; i < 100; ++i) {
    down.Update(0.1f);
    EXPECT_GE(down.GetValue(), -1.4f);
  }
  EXPECT_FLOAT_EQ(down.GetValue(), -1.4f);

  PSteerHelper near;  // slows within 1 of its target and stops on it
  near.SetTarget(0.5f);
  near.Update(0.1f);
  EXPECT_FLOAT_EQ(near.GetValue(), 0.15f);  // 3 x 0.1 x 0.5
  for (int i = 0; i < 200; ++i) {
    near.Update(0.1f);
  }
  EXPECT_NEAR(near.GetValue(), 0.5f, 1e-3f);
  EXPECT_LE(near.GetValue(), 0.5f);

  PSteerHelper turn;  // a velocity pointing away from the new target is dropped
  turn.SetTarget(1.0f);
  turn.Update(0.1f);
  turn.SetTarget(2.0f);
  EXPECT_EQ(turn.GetVelocity(), 3.0f);
  turn.SetTarget(-1.0f);
  EXPECT_EQ(turn.GetVelocity(), 0.0f);
}

TEST(PVecArray, GrowsRemovesAndStreams) {
  PVecArray a;
  EXPECT_EQ(a.GetCapacityBytes(), 0);
  PVec3& stored = a.Add(PVec3{1, 2, 3});
  EXPECT_EQ(stored.y, 2.0f);
  EXPECT_EQ(a.GetCapacity(), 21);
  EXPECT_EQ(a.GetCapacityBytes(), 21 * 12);
  a.Add(PVec3{4, 5, 6});
  a.Add(a[0]);  // an element of the array itself
  a.RemoveAt(0);
  ASSERT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a[0].x, 4.0f);
  EXPECT_EQ(a[1].z, 3.0f);
  EXPECT_EQ(a.Set(2, PVec3{}), 0);
  a.RemoveAt(-1);
  EXPECT_EQ(a.GetCount(), 2);

  PStream out;
  ASSERT_EQ(out.OpenWriteMemory(), 1);
  ASSERT_EQ(a.Write(&out), 1);
  EXPECT_EQ(int(out.GetWriteCount()), a.GetStreamSize());
  const RwMemoryBlock& block = out.GetMemory();
  PVecArray b;
  PStream in;
  ASSERT_EQ(in.OpenReadMemory(block.data, block.size), 1);
  ASSERT_EQ(b.Read(&in), 1);
  EXPECT_EQ(b.GetCount(), 2);
  EXPECT_EQ(b.GetCapacity(), 2);  // exactly the stored count
  EXPECT_EQ(b[1].z, 3.0f);
  in.Close();
  out.Close();

  a.Clear();
  EXPECT_EQ(a.GetCapacity(), 21);
  a.Reset(5);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 5);
}

TEST(PVecArray, RefusesACountBeyondTheBytes) {
  const int32_t record[] = {1000, 0, 0, 0};
  PStream in;
  ASSERT_EQ(in.OpenReadMemory(record, sizeof record), 1);
  PVecArray a;
  EXPECT_EQ(a.Read(&in), 0);
  EXPECT_EQ(a.GetCount(), 0);
  in.Close();
  const int32_t none[] = {-3};
  ASSERT_EQ(in.OpenReadMemory(none, sizeof none), 1);
  EXPECT_EQ(a.Read(&in), 1);
  EXPECT_EQ(a.GetCapacity(), 0);
  in.Close();
}

}  // namespace
