// The city's street traffic as the game loads it: each lane's vehicle path on its curve and the
// cars on it, driven by their path drivers along their lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics/level/PLevelPhysics.h"
#include "physics/level/PLevelPhysicsServices.h"
#include "physics/level/PPxActor.h"
#include "physics/vehicles/PPathDriver.h"
#include "physics/vehicles/PPxVehicle.h"
#include "physics/vehicles/PPxWheel.h"
#include "physics/vehicles/PVehiclePath.h"
#include "game/campaign/GameTypesOnce.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "scene/world/PLevelContents.h"
#include "tests/support/ScopedPack.h"
#include "tools/TestCityLoad.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/TestCityWriter.h"
#include "physics/level/PhysicsLevelEntry.h"
#include "scene/chars/SceneCharsEntry.h"
#include "scene/world/SceneWorldEntry.h"

namespace {

// One car as found right after loading. The start is its body's world position before any frame
// has run, the base from which the distance driven is measured.
struct SCar {
  PPxVehicle* vehicle;
  PPathDriver* driver;
  citygen::SLane lane;
  PVec3 start;
};

class CityTrafficTest : public testenv::PackFolderTest {
 protected:
  static void SetUpTestSuite() { RegisterGameTypesOnce(); }
  void SetUp() override {
    m_root = m_dir + "/data/";
    ASSERT_TRUE(citygen::WriteTestCity(m_root));
    // As the game installs it: groups join the level physics' post-physics lists.
    StartEntry(PhysicsLevelEntry());
    StartEntry(SceneWorldEntry());
    StartEntry(SceneCharsEntry());
  }
  void TearDown() override {
    // The level goes first, while the entries it was loaded under are still started; these then
    // stop in the reverse of their starting order.
    m_loader.Unload();
    StopEntry(SceneCharsEntry());
    StopEntry(SceneWorldEntry());
    StopEntry(PhysicsLevelEntry());
  }
  PLevel* Load() {
    return m_loader.LoadLevel(m_root, citygen::kLevelName,
                              {citygen::kGroundLayer, citygen::kBuildingsLayer, citygen::kFlowLayer,
                               citygen::kTrafficLayer},
                              citygen::kSceneName, 1, 0);
  }
  // Advances the level by count fixed steps of 1/60 second, so 300 frames are five seconds of game
  // time whatever the machine's speed.
  void Frames(PLevel& level, int count) {
    PLevelPhysics* physics = GetLevelPhysicsOf(&level);
    for (int i = 0; i < count; ++i) {
      // A physics step begun in an earlier frame may still be running; it is waited for here so
      // that the next frame never starts on top of it.
      if (physics->IsStepInFlight()) {
        physics->GetStepper()->Wait(*physics->GetScene(), true);
      }
      level.FrameMove(1.0f / 60.0f);
    }
  }

  std::string m_root;
  CityLoader m_loader;
};

// Distance along the lane from its start, and distance off its line, on the ground plane.
void Along(const citygen::SLane& lane, const PVec3& p, float& along, float& off) {
  // Projects the point on the lane's direction: the dot product over the length gives the distance
  // along, the cross product over the length the distance off. For a lane from (0, 0) to (160, 0)
  // and a point at (30, 2), along is 30 * 160 / 160 = 30 and off is 2 * 160 / 160 = 2. Along is
  // negative before the start and exceeds the length past the end; off has no sign. The lane's
  // ends must differ, as the length divides.
  const float dx = lane.end.x - lane.start.x;
  const float dz = lane.end.z - lane.start.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  const float rx = p.x - lane.start.x;
  const float rz = p.z - lane.start.z;
  along = (rx * dx + rz * dz) / length;
  off = std::fabs(rx * dz - rz * dx) / length;
}

TEST_F(CityTrafficTest, TheCarsDriveAlongTheirLanesOnTheirPaths) {
  PLevel* level = Load();
  ASSERT_NE(level, nullptr);
  PGroup* traffic = level->GetLayerByName(citygen::kTrafficLayer);
  ASSERT_NE(traffic, nullptr);
  const std::vector<citygen::SLane> lanes = citygen::GetLanes();
  std::vector<PVehiclePath*> paths;
  // The paths are kept in the order of the lanes, which the index arithmetic on the cars below
  // relies on.
  for (const citygen::SLane& lane : lanes) {
    auto* path = dynamic_cast<PVehiclePath*>(traffic->GetChildByName((lane.name + "Path").c_str()));
    ASSERT_NE(path, nullptr) << lane.name;
    ASSERT_NE(path->GetCurve(), nullptr) << lane.name;
    EXPECT_FALSE(path->IsClosed());
    EXPECT_NEAR(path->GetStart().x, lane.start.x, 1e-3f);
    EXPECT_NEAR(path->GetEnd().z, lane.end.z, 1e-3f);
    paths.push_back(path);
  }
  std::vector<SCar> cars;
  // Cars are added lane by lane, so car i belongs to lane i / kCarsPerLane: with two cars per
  // lane, cars 0 and 1 are on path 0, cars 2 and 3 on path 1.
  for (int lane = 0; lane < int(lanes.size()); ++lane) {
    for (int car = 0; car < citygen::kCarsPerLane; ++car) {
      const std::string name = citygen::GetCarRefName(lane, car);
      auto* ref = dynamic_cast<POCharRef*>(level->GetMainGroup()->GetObjectByName(name.c_str()));
      ASSERT_NE(ref, nullptr) << name;
      ASSERT_NE(ref->GetCharacter(), nullptr) << name;
      auto* vehicle =
          dynamic_cast<PPxVehicle*>(ref->GetCharacter()->GetChildOfType(PPxVehicle::s_typeId, 0));
      ASSERT_NE(vehicle, nullptr) << name;
      ASSERT_NE(vehicle->GetDrive(), nullptr) << name << ": the car is built";
      EXPECT_EQ(vehicle->GetStateIndex(), PPxVehicle::kNormal) << name;
      ASSERT_NE(vehicle->GetDriver(), nullptr) << name;
      auto* driver = dynamic_cast<PPathDriver*>(vehicle->GetDriver()->GetDriverNode());
      ASSERT_NE(driver, nullptr) << name;
      EXPECT_EQ(driver->GetStateIndex(), PPathDriver::kDriving) << name;
      cars.push_back({vehicle, driver, lanes[std::size_t(lane)],
                      vehicle->GetBody()->GetWorldMatrix().GetPos()});
    }
  }
  Frames(*level, 300);
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const SCar& car = cars[i];
    const std::string name = car.lane.name + " car " + std::to_string(i);
    EXPECT_EQ(car.driver->GetPath(), paths[i / citygen::kCarsPerLane]) << name;
    EXPECT_TRUE(paths[i / citygen::kCarsPerLane]->ContainsVehicle(car.vehicle)) << name;
    EXPECT_EQ(car.driver->GetStateIndex(), PPathDriver::kDriving) << name;
    float along0 = 0.0f;
    float off0 = 0.0f;
    Along(car.lane, car.start, along0, off0);
    float along = 0.0f;
    float off = 0.0f;
    const PVec3 at = car.vehicle->GetBody()->GetWorldMatrix().GetPos();
    Along(car.lane, at, along, off);
    // Progress is measured from each car's own start, since the cars of a lane share one line.
    // More than 25 units in the five seconds run above means an average speed above 5.
    EXPECT_GT(along - along0, 25.0f) << name << " moved on along its lane";
    EXPECT_LT(off, 1.0f) << name << " kept to its lane";
    EXPECT_NEAR(at.y, citygen::kCarHeight, 0.3f) << name << " on its wheels";
    EXPECT_NEAR(car.vehicle->GetSpeed(), citygen::kLaneVelocity, 2.0f)
        << name << " at the lane's pace";
  }
  // Two recycling cars on each 160 m lane at the lane's speed.
  for (PVehiclePath* path : paths) {
    EXPECT_EQ(path->GetVehicleCount(), citygen::kCarsPerLane);
    // Lane length over the number of cars and their speed is the time between evenly spaced cars,
    // and the delay is a tenth longer. At a speed of 8, for example, it would be 1.1 * 160 / (2 *
    // 8) = 11 seconds.
    EXPECT_NEAR(path->m_respawnDelay, 1.1f * 160.0f / (2.0f * citygen::kLaneVelocity), 1e-3f);
  }

  // The lead car of the first lane reaches the end, fades out and comes back at the start,
  // where its driver takes it along the lane again.
  const SCar& lead = cars[1];
  bool faded = false;
  bool respawned = false;
  float back = 0.0f;
  // At most 20 seconds of game time, taken frame by frame so that a short fade is still noticed;
  // the loop ends on the first frame that counts as a respawn.
  for (int frame = 0; frame < 20 * 60 && !respawned; ++frame) {
    Frames(*level, 1);
    // Stays set once any car on the path has been seen fading, because the fade may be over by the
    // time the car is back at the start.
    faded = faded || paths[0]->GetFadingOutCount() > 0;
    float along = 0.0f;
    float off = 0.0f;
    Along(lead.lane, lead.vehicle->GetBody()->GetWorldMatrix().GetPos(), along, off);
    // Being near the start counts only after a fade, and only once the vehicle has a driver again.
    respawned = faded && along < 10.0f && lead.vehicle->GetDriver() != nullptr;
    back = along;
  }
  EXPECT_TRUE(faded);
  ASSERT_TRUE(respawned);
  // The vehicle and driver are still the objects found at load, so these checks also rely on the
  // car being reused rather than replaced.
  EXPECT_EQ(lead.vehicle->GetStateIndex(), PPxVehicle::kNormal);
  EXPECT_EQ(lead.driver->GetPath(), paths[0]);
  Frames(*level, 120);
  float along = 0.0f;
  float off = 0.0f;
  Along(lead.lane, lead.vehicle->GetBody()->GetWorldMatrix().GetPos(), along, off);
  // The loop accepts anything below 10, but this holds the position on the respawn frame to under
  // 2. Two more seconds of driving must then add over 5 to it.
  EXPECT_LT(back, 2.0f) << "at the start";
  EXPECT_GT(along, back + 5.0f) << "driving again";
  EXPECT_LT(off, 1.0f);
}

}  // namespace
