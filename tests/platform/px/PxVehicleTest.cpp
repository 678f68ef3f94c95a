#include "platform/px/PxVehicle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/px/PxTestCar.h"
#include "platform/px/PxTestWorld.h"

using pxtest::Physics;

namespace {

constexpr float kVehicleStep = 1.0f / 60.0f;
constexpr float kMass = pxtest::kCarMass;
using C = PxVehicleDrive4WControl;

// Flat drivable ground and test cars on it.
class PxVehicleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = pxtest::MakeScene();
    material = Physics().createMaterial(0.5f, 0.5f, 0.1f);
    PxRigidStatic* ground = pxtest::AddGround(*scene, *material);
    PxShape* shape = nullptr;
    ground->getShapes(&shape, 1);
    shape->setQueryFilterData(PxFilterData(1, 0, 0, PX_VEHICLE_DRIVABLE_SURFACE));
  }
  void TearDown() override {
    for (PxVehicleDrive4W* car : cars) {
      car->free();
    }
    if (pairs) {
      pairs->release();
    }
    pxtest::ReleaseScene(scene);
    material->release();
  }

  PxVehicleDrive4W* AddCar(const PxVec3& position, PxU32 tyreType = 0) {
    PxRigidDynamic* body = Physics().createRigidDynamic(PxTransform(position));
    PxShape* shape = body->createShape(PxBoxGeometry(0.9f, 0.3f, 2.0f), *material);
    shape->setQueryFilterData(PxFilterData(1 << 9, 0, 0, PX_VEHICLE_UNDRIVABLE_SURFACE));
    scene->addActor(*body);
    PxVehicleDrive4W* car = pxtest::BuildTestCar(body, tyreType);
    EXPECT_NE(car, nullptr);
    cars.push_back(car);
    return car;
  }

  // One substep: ray casts and vehicle update between steps, then the step and the snapshot.
  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      PxVehicleSuspensionRaycasts(*scene, PxU32(cars.size()), cars.data());
      PxVehicleUpdates(kVehicleStep, PxVec3(0, -9.81f, 0), pairs, PxU32(cars.size()), cars.data());
      pxtest::Step(*scene, kVehicleStep);
      PxVehicleSnapshotWheelStates(PxU32(cars.size()), cars.data());
    }
  }

  static void Drive(PxVehicleDrive4W& car, PxU32 gear, float accel) {
    car.setCurrentGear(gear);
    car.setTargetGear(gear);
    car.setAnalogInput(C::eANALOG_INPUT_ACCEL, accel);
  }

  PxScene* scene = nullptr;
  PxMaterial* material = nullptr;
  std::vector<PxVehicleDrive4W*> cars;
  PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = nullptr;
};

TEST_F(PxVehicleTest, RestsOnItsSuspensionWithEachSpringCarryingItsSprungMass) {
  PxVehicleDrive4W* car = AddCar(PxVec3(0, 0.9f, 0));
  EXPECT_FLOAT_EQ(car->getRigidDynamicActor()->getMass(), kMass);
  Step(180);
  EXPECT_FALSE(car->isInAir());
  EXPECT_NEAR(car->getRigidDynamicActor()->getGlobalPose().p.y, 0.75f, 0.03f);
  for (PxU32 i = 0; i < 4; ++i) {
    const PxWheelQueryResult& w = car->getWheelState(i);
    EXPECT_FALSE(w.isInAir);
    EXPECT_NEAR(w.suspJounce, 0.0f, 0.03f) << "wheel " << i;
    EXPECT_NEAR(w.suspSpringForce, kMass / 4 * 9.81f, kMass * 0.3f) << "wheel " << i;
  }
  EXPECT_NEAR(car->computeForwardSpeed(), 0.0f, 0.05f);
}

TEST_F(PxVehicleTest, GearsDecideTheDirectionAndNeutralDoesNotDrive) {
  struct Case {
    PxU32 gear;
    float sign;
  };
  const Case cases[] = {{PxVehicleGearsData::eFIRST, 1.0f},
                        {PxVehicleGearsData::eREVERSE, -1.0f},
                        {PxVehicleGearsData::eNEUTRAL, 0.0f}};
  for (const Case& c : cases) {
    PxVehicleDrive4W* car = AddCar(PxVec3(10.0f * float(cars.size()), 0.76f, 0));
    Step(30);
    Drive(*car, c.gear, 1.0f);
    Step(60);
    float speed = car->computeForwardSpeed();
    if (c.sign == 0.0f) {
      EXPECT_NEAR(speed, 0.0f, 0.1f) << "gear " << c.gear;
    } else {
      EXPECT_GT(speed * c.sign, 3.0f) << "gear " << c.gear;
    }
    EXPECT_EQ(car->getCurrentGear(), c.gear);
  }
}

TEST_F(PxVehicleTest, BrakesStopTheCarWithoutDrivingItBackwards) {
  PxVehicleDrive4W* car = AddCar(PxVec3(0, 0.76f, 0));
  Step(30);
  Drive(*car, PxVehicleGearsData::eFIRST, 1.0f);
  Step(90);
  ASSERT_GT(car->computeForwardSpeed(), 5.0f);
  car->setAnalogInput(C::eANALOG_INPUT_ACCEL, 0.0f);
  car->setAnalogInput(C::eANALOG_INPUT_BRAKE, 1.0f);
  float lowest = 1e9f;
  for (int i = 0; i < 240; ++i) {
    Step();
    lowest = std::min(lowest, car->computeForwardSpeed());
  }
  EXPECT_NEAR(car->computeForwardSpeed(), 0.0f, 0.1f);
  EXPECT_GT(lowest, -0.2f);
}

TEST_F(PxVehicleTest, SteeringRightTurnsTowardsPlusXWithTheInnerWheelSteeringMore) {
  PxVehicleDrive4W* car = AddCar(PxVec3(0, 0.76f, 0));
  Step(30);
  Drive(*car, PxVehicleGearsData::eFIRST, 0.3f);
  car->setAnalogInput(C::eANALOG_INPUT_STEER_RIGHT, 1.0f);
  Step(90);
  EXPECT_GT(car->getRigidDynamicActor()->getGlobalPose().p.x, 0.5f);
  const PxWheelQueryResult& left = car->getWheelState(0);
  const PxWheelQueryResult& right = car->getWheelState(1);
  EXPECT_GT(left.steerAngle, right.steerAngle);
  EXPECT_GT(right.steerAngle, 0.0f);
  EXPECT_EQ(car->getWheelState(2).steerAngle, 0.0f);
}

TEST_F(PxVehicleTest, TyreFrictionOfTheSurfaceLimitsTheAcceleration) {
  const PxMaterial* materials[] = {material};
  const PxU32 surfaces[] = {0};
  pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::create(8, 1, materials, surfaces, 1);
  ASSERT_NE(pairs, nullptr);
  pairs->setTypePairFriction(0, 0, 4.0f);
  pairs->setTypePairFriction(0, 7, 0.3f);
  PxVehicleDrive4W* grippy = AddCar(PxVec3(0, 0.76f, 0), 0);
  PxVehicleDrive4W* oily = AddCar(PxVec3(10, 0.76f, 0), 7);
  Step(30);
  Drive(*grippy, PxVehicleGearsData::eFIRST, 1.0f);
  Drive(*oily, PxVehicleGearsData::eFIRST, 1.0f);
  Step(30);
  EXPECT_GT(grippy->computeForwardSpeed(), 3.0f * oily->computeForwardSpeed());
  EXPECT_GT(oily->computeForwardSpeed(), 0.1f);
  EXPECT_FLOAT_EQ(grippy->getWheelState(0).tireFriction, 4.0f);
  EXPECT_FLOAT_EQ(oily->getWheelState(0).tireFriction, 0.3f);
}

TEST_F(PxVehicleTest, InputsAreStagedAndWheelStatesAreReadFromTheSnapshot) {
  PxVehicleDrive4W* car = AddCar(PxVec3(0, 5.0f, 0));
  EXPECT_FALSE(car->isInAir()) << "a car at rest stands on its wheels";
  car->setAnalogInput(C::eANALOG_INPUT_ACCEL, 2.0f);
  EXPECT_FLOAT_EQ(car->getAnalogInput(C::eANALOG_INPUT_ACCEL), 1.0f) << "clamped to [0, 1]";
  PxVehicleSuspensionRaycasts(*scene, 1, &car);
  PxVehicleUpdates(kVehicleStep, PxVec3(0, -9.81f, 0), nullptr, 1, &car);
  EXPECT_FALSE(car->isInAir()) << "not before the snapshot";
  PxVehicleSnapshotWheelStates(1, &car);
  EXPECT_TRUE(car->isInAir());
  Step(120);
  EXPECT_FALSE(car->isInAir()) << "landed";

  // A target gear is reached after the switch time; the current gear set directly at once.
  car->setTargetGear(PxVehicleGearsData::eFIRST);
  Step(15);
  EXPECT_EQ(car->getCurrentGear(), PxU32(PxVehicleGearsData::eNEUTRAL));
  Step(20);
  EXPECT_EQ(car->getCurrentGear(), PxU32(PxVehicleGearsData::eFIRST));
  car->setCurrentGear(PxVehicleGearsData::eREVERSE);
  EXPECT_EQ(car->getCurrentGear(), PxU32(PxVehicleGearsData::eREVERSE));
  car->setCurrentGear(40);
  EXPECT_EQ(car->getCurrentGear(), PxU32(PxVehicleGearsData::eREVERSE)) << "no such gear";
}

TEST(PxVehicleDataTest, TorqueCurveFrictionPairsAndCounts) {
  PxVehicleEngineData engine;
  const float xs[] = {-1.0f, 0.0f, 0.165f, 0.33f, 0.665f, 1.0f, 2.0f};
  const float ys[] = {0.8f, 0.8f, 0.9f, 1.0f, 0.9f, 0.8f, 0.8f};
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(engine.mTorqueCurve.getYVal(xs[i]), ys[i], 1e-5f) << xs[i];
  }
  PxVehicleGearsData gears;
  EXPECT_EQ(gears.mNbRatios, 7u);
  EXPECT_FLOAT_EQ(gears.mRatios[PxVehicleGearsData::eREVERSE], -4.0f);
  EXPECT_FLOAT_EQ(gears.mRatios[PxVehicleGearsData::eFIFTH], 1.0f);

  pxtest::Errors().Clear();
  EXPECT_EQ(PxVehicleDrive4W::allocate(3), nullptr);
  EXPECT_EQ(PxVehicleWheelsSimData::allocate(0), nullptr);
  EXPECT_EQ(PxVehicleDrivableSurfaceToTireFrictionPairs::create(0, 1, nullptr, nullptr, 0),
            nullptr);
  EXPECT_EQ(pxtest::Errors().codes.size(), 3u);
  PxVehicleDrive4W* car = PxVehicleDrive4W::allocate(4);
  PxVehicleWheelsSimData* three = PxVehicleWheelsSimData::allocate(3);
  EXPECT_FALSE(car->setup(&Physics(), nullptr, *three, PxVehicleDriveSimData4W(), 0,
                          PxVehicleChassisData()));
  three->free();
  car->free();

  auto* pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::create(8, 1, nullptr, nullptr, 0);
  pairs->setTypePairFriction(0, 8, 9.0f);
  pairs->setTypePairFriction(1, 0, 9.0f);
  EXPECT_FLOAT_EQ(pairs->getTypePairFriction(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(pairs->getTypePairFriction(0, 8), 0.0f);
  EXPECT_EQ(pairs->getSurfaceType(nullptr), 0u);
  pairs->release();
}

}  // namespace
