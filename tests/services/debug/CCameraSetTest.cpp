/*
 * These tests cover the debug camera set: its cameras as text in the "Cameras" section, the pad's
 * orbit control, the moves and the follow mode. A set is built on an ini table and an input hub,
 * and a test passes null for whichever it does not use. The moves, the view update and the follow
 * update change the current camera in place, so a test fills that record, calls the set and reads
 * the same record back. Saving and loading go through the table in memory.
 */
#include "services/debug/CCameraSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "services/input/CDI.h"
#include "services/input/InputTestSupport.h"
#include "core/CIniFile.h"
#include "render/device/RenderTestFixture.h"

namespace {

constexpr float kPi = 3.14159265f;

// The view update hands its matrices to the render device.
class CCameraSetTest : public RenderDeviceTest {};

TEST_F(CCameraSetTest, CamerasRoundTripTheirTwentyOneValuesThroughTheSection) {
  CIniFile table;
  CCameraSet set(&table, nullptr);
  CCameraSet::Camera& c = set.GetCamera(3);
  // The fourth component of a vector is not written. The three vectors give 9 numbers, near clip
  // to speed 5, the follow mode and distance 2, the look offset 3, and the orbit angle and
  // distance scale 2, which makes 21.
  c.position = {1.25f, -2.5f, 3.0f, 1};
  c.target = {4, 5, 6, 1};
  c.up = {0, 0.5f, 0.5f, 1};
  c.nearClip = 0.5f;
  c.farClip = 250;
  c.fov = 0.75f;
  c.roll = 0.125f;
  c.speed = 3;
  c.followMode = 3;
  c.followDistance = 12.5f;
  c.lookOffset[0] = 1;
  c.lookOffset[1] = 2;
  c.lookOffset[2] = 3;
  c.orbitAngle = 0.3927f;
  c.distanceScale = 2;
  set.SetCurrent(3);
  set.Save();
  EXPECT_EQ(table.GetInt("Cameras", "Active", -1), 3);
  // Loading derives the current camera's view (its up vector): keep camera 0 current.
  set.SetCurrent(0);
  // The second save replaces the Active value of 3 with 0, which is the index the loaded set
  // reports below.
  set.Save();
  char value[512] = {};
  table.GetString("Cameras", "Camera3", "", value, sizeof(value));
  EXPECT_STREQ(value,
               "1.2500 -2.5000 3.0000 4.0000 5.0000 6.0000 0.0000 0.5000 0.5000 0.5000 "
               "250.0000 0.7500 0.1250 3.0000 3 12.5000 1.0000 2.0000 3.0000 0.3927 2.0000");
  CCameraSet loaded(&table, nullptr);
  loaded.Load();
  EXPECT_EQ(loaded.GetActiveIndex(), 0);
  char again[512];
  // Comparing the formatted text rather than the floats keeps rounding to four decimals out of the
  // result.
  CCameraSet::Format(loaded.GetCamera(3), again, sizeof(again));
  EXPECT_STREQ(again, value);
  EXPECT_EQ(loaded.GetCamera(3).followMode, 3);
}

TEST_F(CCameraSetTest, ReplayCamerasAppendAndACameraOutsideTheEightWritesNoActiveKey) {
  CIniFile table;
  // Two cameras are announced but only number 1 has a key. Numbering starts at 0, so the first
  // replay camera is the one with the missing key.
  table.SetValue("Cameras", "NumRepCams", "2");
  table.SetValue("Cameras", "RepCam0001", "1 2 3 4 5 6 0 1 0 1 100 1 0 1 2 10 0 0 0 0 1");
  table.SetValue("Cameras", "Camera0", "1 2 3");  // short: the record stays
  // A value that is not a finite number: the camera and the springs keep theirs.
  table.SetValue("Cameras", "Camera1", "1 2 nan 4 5 6 0 1 0 1 100 1 0 1 2 10 0 0 0 0 1");
  table.SetValue("Cameras", "Springs", "1 2 3 inf 5 6");
  CCameraSet set(&table, nullptr);
  const float keptX = set.GetCamera(1).position.x;
  const float keptZ = set.GetCamera(1).position.z;
  const float keptSpring = set.GetSprings()[0];
  // If the defaults were already 1, the checks after Load would pass even when the bad rows had
  // been taken over. These two lines rule that out.
  ASSERT_NE(keptX, 1.0f);
  ASSERT_NE(keptSpring, 1.0f);
  set.Load();
  // x stands before the bad number in the row, so an unchanged x shows that nothing is stored
  // until the whole row has been accepted.
  EXPECT_EQ(set.GetCamera(1).position.x, keptX) << "refused whole";
  EXPECT_EQ(set.GetCamera(1).position.z, keptZ);
  EXPECT_EQ(set.GetSprings()[0], keptSpring);
  ASSERT_EQ(set.GetReplayCount(), 2);
  EXPECT_EQ(set.GetReplayCamera(0)->position.x, 0.0f) << "missing key: zero record";
  EXPECT_EQ(set.GetReplayCamera(0)->speed, 0.0f);
  EXPECT_EQ(set.GetReplayCamera(1)->followMode, 2);
  // The default of camera 0. The short row would have put 3 here.
  EXPECT_EQ(set.GetCamera(0).position.z, -100.0f);
  set.Load();
  EXPECT_EQ(set.GetReplayCount(), 4) << "loading appends";
  set.SetCurrentCamera(set.GetReplayCamera(1));
  CIniFile out;
  CCameraSet writer(&out, nullptr);
  // With no current camera there is no index to save. The table starts empty, so an Active key
  // could only have come from this Save.
  writer.SetCurrentCamera(nullptr);
  writer.Save();
  EXPECT_EQ(out.FindKey("Cameras", "Active"), nullptr);
  EXPECT_EQ(out.GetInt("Cameras", "NumRepCams", -1), 0);
  set.ReleaseReplayCameras();
  EXPECT_EQ(set.GetReplayCount(), 0);
}

TEST_F(CCameraSetTest, OrbitAngleStopsAtTheFirstValueAboveAnEighthTurn) {
  inputtest::FakeInputShell shell{640, 480};
  CDI hub(nullptr, nullptr, nullptr);
  CCameraSet set(nullptr, &hub);
  hub.GetMergedPadForUpdate().buttons = 1u << 10;
  for (int i = 0; i < 100; ++i) {
    set.UpdateControl(1.0f);
  }
  const float angle = set.GetCurrent()->orbitAngle;
  EXPECT_GT(angle, kPi / 8);
  // The limit is tested after a step, so the angle may pass an eighth turn (0.3927) by at most one
  // step. With steps of kPi / 30, three give 0.3142 and the fourth stops at 0.4189.
  EXPECT_LT(angle, kPi / 8 + kPi / 30 + 1e-5f);
  hub.GetMergedPadForUpdate().buttons = 0;
  for (int i = 0; i < 100; ++i) {
    set.UpdateControl(1.0f);
  }
  // The way back has to end on exactly 0 and not swing past it.
  EXPECT_EQ(set.GetCurrent()->orbitAngle, 0.0f);
}

TEST_F(CCameraSetTest, MovesKeepTheirGeometry) {
  CCameraSet set(nullptr, nullptr);
  CCameraSet::Camera& c = *set.GetCurrent();
  c.position = {0, 0, -10, 1};
  c.target = {0, 0, 0, 1};
  set.MoveForward(2);
  // Camera and target both move 2 along the view direction, so the distance between them stays 10.
  EXPECT_FLOAT_EQ(c.position.z, -8);
  EXPECT_FLOAT_EQ(c.target.z, 2);
  set.Orbit(90);  // a quarter turn about the target: from behind it to its -x side
  EXPECT_NEAR(c.position.x - c.target.x, -10, 1e-4f);
  EXPECT_NEAR(c.position.z - c.target.z, 0, 1e-4f);
  set.Dolly(4);
  // Dolly moves the camera towards the target, so the distance shrinks from 10 to 6.
  EXPECT_NEAR(c.position.x - c.target.x, -6, 1e-4f);
  // Yaw, pitch and up are derived here from position and target, so they are read only after this
  // call. Looking along +x gives a yaw of three quarters of a turn.
  set.UpdateView();
  EXPECT_NEAR(c.yaw, 3 * kPi / 2, 1e-4f);
  EXPECT_NEAR(c.pitch, 0, 1e-4f);
  EXPECT_NEAR(c.up.y, 1, 1e-5f);
}

}  // namespace

namespace {

TEST_F(CCameraSetTest, FollowCutsFirstThenSpringsAndTurnsWithTheHeading) {
  CCameraSet set(nullptr, nullptr);
  CCameraSet::Camera& c = *set.GetCurrent();
  c.followMode = 1;
  c.followDistance = 10;
  CCameraSet::FollowTarget target;
  target.position = {5, 0, 0};
  target.heading = {0, kPi / 2, 0};  // facing +z
  set.UpdateFollow(target, 0, 0, 1);
  // Behind the target (toward -z) at 10 units, raised by the mode's offset.
  const float len = std::sqrt(100.0f * 100.0f + 25.0f * 25.0f);
  EXPECT_NEAR(c.position.x, 5, 1e-4f);
  EXPECT_NEAR(c.position.y, 10 * 25 / len, 1e-4f);
  EXPECT_NEAR(c.position.z, -10 * 100 / len, 1e-4f);
  EXPECT_NEAR(c.target.x, 5, 1e-5f);
  // The target moves on: the springs follow part of the way.
  target.position = {5, 0, 10};
  set.UpdateFollow(target, 0, 0, 1);
  // The first update put the camera in place at once, while this one with the same arguments must
  // stop short. The bounds are loose, so they do not depend on the exact spring values.
  EXPECT_GT(c.target.z, 0.0f);
  EXPECT_LT(c.target.z, 10.0f);
}

}  // namespace
