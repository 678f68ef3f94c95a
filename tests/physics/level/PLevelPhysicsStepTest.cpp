// The level physics' steps on the physics workers: substep counts, the frame protocol, relax,
// reset, queued forces, contact events from a real scene and clean-up during a step.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestWorld.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxStepper.h"
#include "platform/px/PxTestCar.h"

namespace {

using phystest::FakeActor;
// One fixed substep, about 0.0167 s. Many frame lengths below are multiples of it, so that whole
// substeps come due.
constexpr float kStep = 1.0f / 60.0f;

// An owner for steppers driven without a level.
class IdleOwner : public PPxStepperOwner {
 public:
  // The callbacks do nothing because the arithmetic of GetSubsteps needs no scene, lock or forces.
  // BufferOwner further down overrides the two it needs.
  void OnSubstep(float) override {}
  void LockScene() override {}
  void UnlockScene() override {}
  void ApplyBufferedForces(int) override {}
  // Constantly false, so a stepper that asks is never told to end its chain of substeps early.
  bool IsCleanedUp() const override { return false; }
};

TEST(PPxStepper, FixedSubstepsCarryTheRestAndStopAtTwo) {
  IdleOwner owner;
  PPxFixedStepper fixed(owner, kStep, 2);
  int count = -1;
  float size = 0.0f;
  // Three frames of 0.005 s add up to 0.015 s, less than a step of 0.0167 s. The fourth makes
  // 0.020 s, which pays for one substep and leaves about 0.0033 s to carry.
  const int expected[] = {0, 0, 0, 1};
  for (int frame = 0; frame < 4; ++frame) {
    fixed.GetSubsteps(0.005f, count, size);
    EXPECT_EQ(count, expected[frame]) << "frame " << frame + 1;
  }
  EXPECT_FLOAT_EQ(size, kStep);
  EXPECT_NEAR(fixed.GetCarried(), 0.020f - kStep, 1e-6f);
  // One second would be worth 60 substeps, but the limit of two holds. The large rest is then cut
  // to one step, so a following frame of zero length still runs one substep and leaves nothing.
  fixed.GetSubsteps(1.0f, count, size);
  EXPECT_EQ(count, 2);
  fixed.GetSubsteps(0.0f, count, size);
  EXPECT_EQ(count, 1) << "the next frame starts from at most one step of carried time";
  EXPECT_NEAR(fixed.GetCarried(), 0.0f, 1e-6f);

  PPxVariableStepper variable(owner, kStep, 1.0f / 30.0f, 2);
  // 0.1 s is worth three steps of the largest size, 1/30 s, and the limit cuts that to two.
  variable.GetSubsteps(0.1f, count, size);
  EXPECT_EQ(count, 2);
  EXPECT_FLOAT_EQ(size, 1.0f / 30.0f);
  // Reset drops the time left by the call before, so the next one starts from nothing: 0.15 s less
  // two steps of 1/30 s leaves about 0.083 s.
  variable.Reset();
  variable.GetSubsteps(0.15f, count, size);
  EXPECT_EQ(count, 2);
  EXPECT_GT(variable.GetCarried(), 1.0f / 30.0f);
  // Here the two steppers differ: the fixed one keeps one step of an oversized rest and runs it,
  // while this one throws the whole rest away.
  variable.GetSubsteps(0.0f, count, size);
  EXPECT_EQ(count, 0) << "carried time above the maximum step is dropped";
}

// Gives each test a level physics of its own with a real scene, an event log that listens to it,
// and a list of the actors the test added.
class PLevelPhysicsStepTest : public phystest::ListsFolder {
 protected:
  void SetUp() override {
    phystest::Prepare();
    // The lists are written first, so that they are in place when the level physics is made.
    WriteLists(phystest::DefaultMaterials(), phystest::DefaultHits(), phystest::DefaultDamage());
    physics = std::make_unique<PLevelPhysics>();
    ASSERT_NE(physics->GetScene(), nullptr);
    log.Watch(physics.get());
  }
  void TearDown() override {
    // FinalCleanup comes first: it ends a running step and releases the scene, which lets the
    // actors go without destroying them. Only then can they be released with no worker using them.
    // One test has already called it by then, so it must stand a second call.
    physics->FinalCleanup();
    for (PxRigidActor* actor : actors) {
      actor->release();
    }
    physics.reset();
    // The settings outlive the fixture, so a pause left by a test would hold up the next one.
    GetSettings()->SetPausePhysics(0);
    ListsFolder::TearDown();
  }
  // A frame whose step is already finished: the workers' pace never decides what a frame does.
  void Frame(float dt) {
    // Wait with true blocks until the workers are done. It does not close the step: FrameMove then
    // finds it finished, takes its results and may start the next one.
    if (physics->IsStepInFlight()) {
      physics->GetStepper()->Wait(*physics->GetScene(), true);
    }
    physics->FrameMove(dt);
  }
  // Every actor added here is kept for TearDown, which releases it. A test must therefore not
  // release what it gets back.
  PxRigidActor* Add(const PxVec3& at, const PxVec3& half, bool dynamic, PNode* node,
                    const PxFilterData& words) {
    actors.push_back(phystest::AddBox(*physics->GetScene(), at, half, dynamic, node, words));
    return actors.back();
  }
  std::unique_ptr<PLevelPhysics> physics;
  phystest::EventLog log;
  std::vector<PxRigidActor*> actors;
};

TEST_F(PLevelPhysicsStepTest, ShortFramesWaitForOneStepAndALongFrameRunsTwoSubsteps) {
  for (int frame = 1; frame <= 3; ++frame) {
    Frame(0.005f);
    EXPECT_FALSE(physics->IsStepInFlight()) << "frame " << frame;
  }
  // The fourth frame brings the carried time to 0.020 s, past one step of 0.0167 s.
  Frame(0.005f);
  EXPECT_TRUE(physics->IsStepInFlight());
  // The step is closed by hand, as a frame would do it, so its simulated time can be read before
  // another step starts.
  physics->FinishStep();
  physics->PostSimulate(physics->GetStepper()->GetSimulatedTime());
  EXPECT_FLOAT_EQ(physics->GetStepper()->GetSimulatedTime(), kStep);
  Frame(1.0f);
  ASSERT_TRUE(physics->IsStepInFlight());
  // A frame of zero length finishes the step that the long frame started. One second was cut to
  // two substeps, hence 2 x kStep.
  Frame(0.0f);
  EXPECT_FLOAT_EQ(physics->GetSteppedTime(), 2.0f * kStep);
  // Six frames have run but only two steps were finished, and the event follows the steps.
  EXPECT_EQ(log.Count(ePhysicsEvent::ePreFrameMovePhysics), 2);
}

TEST_F(PLevelPhysicsStepTest, RelaxLastsItsDurationOfSteppedTimeAndEndsOnce) {
  physics->InitOnce(nullptr);
  float stepped = 0.0f;
  for (int frame = 0; frame < 60; ++frame) {
    // The log is read before the frame and again after it, so the check below runs only in the
    // frame that brings the event. At that moment the summed time must be 0.3 s, or 18 steps, give
    // or take one step.
    const bool relaxed = log.Count(ePhysicsEvent::eRelaxEnd) > 0;
    Frame(kStep);
    stepped += physics->GetSteppedTime();
    if (!relaxed && log.Count(ePhysicsEvent::eRelaxEnd) > 0) {
      EXPECT_NEAR(stepped, 0.3f, kStep + 1e-4f);
    }
  }
  EXPECT_EQ(log.Count(ePhysicsEvent::eRelaxEnd), 1);
  EXPECT_FALSE(physics->IsRelaxing());
  // Sixty frames are about 1 s, so roughly 0.7 s remain after the relax.
  EXPECT_GT(physics->GetTimeSinceRelax(), 0.5f);
}

TEST_F(PLevelPhysicsStepTest, AResetScheduledWhilePausedRunsAtTheNextFrame) {
  // Two frames leave a step in flight, so the pause arrives while the workers have something to
  // finish.
  Frame(kStep);
  Frame(kStep);
  physics->SetPause(1);
  EXPECT_EQ(log.Count(ePhysicsEvent::ePauseChanged), 1);
  physics->SetPause(1);
  EXPECT_EQ(log.Count(ePhysicsEvent::ePauseChanged), 1) << "unchanged";
  Frame(kStep);  // the running step is still finished
  EXPECT_FALSE(physics->IsStepInFlight()) << "no new step while paused";
  // The log is emptied so that it holds only what the reset itself sends.
  log.heard.clear();
  physics->ScheduleReset();
  // Scheduling sends nothing by itself; the reset waits for the next FrameMove.
  EXPECT_TRUE(log.heard.empty());
  Frame(kStep);
  std::vector<int> ids;
  for (const auto& h : log.heard) {
    // These two events can come with a frame without any reset, so they are left out. What remains
    // is compared in order: before the reset, the reset, then the joints.
    if (h.id != ePhysicsEvent::ePostUpdateActiveTransforms &&
        h.id != ePhysicsEvent::ePreFrameMovePhysics) {
      ids.push_back(h.id);
    }
  }
  EXPECT_EQ(ids, (std::vector<int>{ePhysicsEvent::ePrePhysicsReset, ePhysicsEvent::ePhysicsReset,
                                   ePhysicsEvent::ePhysicsResetJoints}));
  EXPECT_EQ(physics->GetResetState(), 0);
  EXPECT_TRUE(physics->IsRelaxing()) << "a reset relaxes again";
}

TEST_F(PLevelPhysicsStepTest, AQueuedForceActsAtEverySubstepOfTheNextStepOnly) {
  FakeActor node;
  auto* body = static_cast<PxRigidDynamic*>(Add({0, 50, 0}, {0.5f, 0.5f, 0.5f}, true, &node, {}));
  // Without gravity the queued forces are the only thing that changes the body's velocity.
  body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
  physics->GetScene()->resetFiltering(*body);
  // A velocity change ignores mass, so each application adds exactly 1 to the x velocity. Applied
  // in both substeps of the next step, it gives 2.
  physics->AddForce(body, PxVec3(1, 0, 0), PxForceMode::eVELOCITY_CHANGE);
  Frame(2.0f * kStep);                                                      // two substeps start
  // Queued while the step runs, so it must go to the side the workers are not reading. Were it to
  // reach the running step, z would not be 0 below.
  physics->AddForce(body, PxVec3(0, 0, 1), PxForceMode::eVELOCITY_CHANGE);  // waits
  physics->FinishStep();
  EXPECT_NEAR(body->getLinearVelocity().x, 2.0f, 1e-3f);
  EXPECT_NEAR(body->getLinearVelocity().z, 0.0f, 1e-6f);
  // The next step is driven by hand: the old one is closed, one of a single substep is started,
  // its first substep is released, and FinishStep waits for the end. One substep adds the waiting
  // force once, so z becomes 1.
  physics->PostSimulate(physics->GetStepper()->GetSimulatedTime());
  physics->StartStep(kStep);
  physics->GetStepper()->ReleaseFirstSubstep();
  physics->FinishStep();
  EXPECT_NEAR(body->getLinearVelocity().z, 1.0f, 1e-3f);
  EXPECT_NEAR(body->getLinearVelocity().x, 2.0f, 1e-3f) << "applied in one step only";
  // Entries of a body that goes are blanked, not applied.
  physics->AddForce(body, PxVec3(5, 0, 0), PxForceMode::eVELOCITY_CHANGE);
  // Were the entry still applied, x would come out as 7 and not 2. A body must be taken out like
  // this before it goes, or the queue would still point at it.
  physics->RemoveForces(body);
  physics->StartStep(kStep);
  physics->GetStepper()->ReleaseFirstSubstep();
  physics->FinishStep();
  EXPECT_NEAR(body->getLinearVelocity().x, 2.0f, 1e-3f);
}

TEST_F(PLevelPhysicsStepTest, ALandingAfterRelaxSendsContactStartedToAThenBWithItsForce) {
  FakeActor ground;
  FakeActor crate;
  const PxFilterData groundWords(4, 0, 1, 0);
  // Group 17 is never settled while relaxing, so the crate falls through the relax.
  const PxFilterData crateWords(17, 0, 1, 0);
  // The ground's top face lies at y = 0. The crate's underside starts at 2.5, so at 9.81 m/s² it
  // would need about 0.7 s to land, well after the relax of 0.3 s.
  Add({0, -0.5f, 0}, {20, 0.5f, 20}, false, &ground, groundWords);
  Add({0, 3.0f, 0}, {0.5f, 0.5f, 0.5f}, true, &crate, crateWords);
  log.Watch(&ground);
  log.Watch(&crate);
  physics->InitOnce(nullptr);
  for (int frame = 0; frame < 120; ++frame) {
    Frame(kStep);
  }
  // Positions in the log stand for order in time, and only the first of each event is kept.
  int relaxAt = -1;
  int startedAt = -1;
  for (std::size_t i = 0; i < log.heard.size(); ++i) {
    if (log.heard[i].id == ePhysicsEvent::eRelaxEnd && relaxAt < 0) {
      relaxAt = int(i);
    }
    if (log.heard[i].id == ePhysicsEvent::ePhysicsContactStarted && startedAt < 0) {
      startedAt = int(i);
    }
  }
  ASSERT_GE(startedAt, 0);
  EXPECT_LT(relaxAt, startedAt) << "no contact before the relax ends";
  EXPECT_EQ(log.Count(ePhysicsEvent::ePhysicsContactStarted), 2) << "one landing, two receivers";
  // The contact event carries its PPxParams record as the node argument. Node A must hear it
  // first, with node B as the very next entry.
  auto* record = static_cast<PPxParams*>(log.heard[std::size_t(startedAt)].node);
  EXPECT_EQ(log.heard[std::size_t(startedAt)].receiver, record->GetNodeA());
  EXPECT_EQ(log.heard[std::size_t(startedAt) + 1].receiver, record->GetNodeB());
  EXPECT_GT(record->GetForce(), 1.0f) << "50 x the landing impulses";
  EXPECT_EQ(record->GetPointValid(), 1);
  EXPECT_GT(crate.poseUpdates, 0);
  // The crate rests on y = 0 with a half height of 0.5, so its centre settles at 0.5.
  EXPECT_NEAR(crate.pose.y, 0.5f, 0.05f) << "the node took the simulated pose";
  PPhysicsRayHitData hit;
  // The ray goes down beside the crate, which reaches only 0.5 from the origin. From y = 10 it
  // meets the ground's top at y = 0, a distance of 10.
  ASSERT_TRUE(physics->Raycast({3, 10, 3}, {3, -10, 3}, hit, nullptr));
  EXPECT_EQ(hit.node, &ground);
  EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
}

// An owner that keeps a force buffer of its own and counts the substeps.
class BufferOwner : public IdleOwner {
 public:
  void OnSubstep(float) override { ++substeps; }
  void ApplyBufferedForces(int substep) override {
    // Substeps count from 1. Swapping only at the first keeps one set of forces for the whole
    // step, so each substep applies the same ones and forces added meanwhile wait for the next
    // step.
    if (substep == 1) {
      forces.Swap();
    }
    forces.ApplyRead();
  }
  PPxForceBuffer forces;
  int substeps = 0;
};

TEST_F(PLevelPhysicsStepTest, TheDebugStepperRunsItsOwnStepAndSwapsTheForcesEveryStep) {
  BufferOwner owner;
  // This stepper works on the fixture's scene directly. FrameMove is not called here, so no other
  // step is running on that scene.
  PPxDebugStepper debug(owner);
  FakeActor node;
  auto* body = static_cast<PxRigidDynamic*>(Add({0, 50, 0}, {0.5f, 0.5f, 0.5f}, true, &node, {}));
  owner.forces.AddForce(body, PxVec3(1, 0, 0), PxForceMode::eVELOCITY_CHANGE);
  // The frame is only 0.001 s long, yet one substep of 0.04 s runs: the stepper ignores the length
  // it is given.
  ASSERT_TRUE(debug.Advance(*physics->GetScene(), 0.001f));
  EXPECT_TRUE(debug.Wait(*physics->GetScene(), true));
  EXPECT_EQ(owner.substeps, 1);
  EXPECT_FLOAT_EQ(debug.GetSimulatedTime(), 0.04f);
  EXPECT_NEAR(body->getLinearVelocity().x, 1.0f, 1e-3f);
  EXPECT_TRUE(owner.forces.WriteForces().empty());
  // The second step swaps in the empty side. If the used forces were still there, they would be
  // applied again and x would reach 2.
  ASSERT_TRUE(debug.Advance(*physics->GetScene(), 0.001f));
  EXPECT_TRUE(debug.Wait(*physics->GetScene(), true));
  EXPECT_TRUE(owner.forces.ReadForces().empty()) << "the last step's forces were swapped out";
  EXPECT_NEAR(body->getLinearVelocity().x, 1.0f, 1e-3f);
}

TEST_F(PLevelPhysicsStepTest, CleanUpDuringAStepEndsTheChainAndReleasesTheScene) {
  FakeActor crate;
  Add({0, 3.0f, 0}, {0.5f, 0.5f, 0.5f}, true, &crate, {});
  // Each frame finishes the step of the one before, so only the last step is still running at the
  // check.
  for (float dt : {kStep, 2.0f * kStep, 2.0f * kStep}) {
    Frame(dt);
  }
  ASSERT_TRUE(physics->IsStepInFlight());
  // No removal while the workers step: the scene's release takes its actors out once the step
  // has ended.
  physics->FinalCleanup();
  EXPECT_FALSE(physics->IsStepInFlight());
  EXPECT_EQ(physics->GetScene(), nullptr);
  // With no step in flight, Frame touches neither the stepper nor the scene, which is null now.
  // FrameMove has to cope with that by itself.
  Frame(kStep);  // nothing left to step
}

}  // namespace

// Vehicles are driven at every substep on the workers while the main thread writes inputs.
TEST_F(PLevelPhysicsStepTest, ListedVehiclesDriveAtEverySubstepAndParkedOnesSleep) {
  FakeActor ground;
  FakeActor bodyNode;
  PxShape* shape = nullptr;
  // The box reaches from y = -2 to 0. Its only shape is fetched to mark it as drivable in the
  // fourth query word, which the wheels' suspension queries go by.
  Add({0, -1, 0}, {200, 1, 200}, false, &ground, {})->getShapes(&shape, 1);
  shape->setQueryFilterData(PxFilterData(1, 0, 0, PX_VEHICLE_DRIVABLE_SURFACE));
  auto* body =
      static_cast<PxRigidDynamic*>(Add({0, 0.8f, 0}, {0.9f, 0.3f, 2.0f}, true, &bodyNode, {}));
  body->getShapes(&shape, 1);
  // The car's own box is marked undrivable, so that its wheels do not take it for ground.
  shape->setQueryFilterData(PxFilterData(1 << 9, 0, 0, PX_VEHICLE_UNDRIVABLE_SURFACE));
  PxVehicleDrive4W* car = pxtest::BuildTestCar(body);
  ASSERT_NE(car, nullptr);
  // Null and a drive already listed are both ignored, so three calls leave one vehicle.
  physics->AddVehicle(nullptr);
  physics->AddVehicle(car);
  physics->AddVehicle(car);
  EXPECT_EQ(physics->GetVehicleCount(), 1);
  ASSERT_NE(physics->GetTyreFrictionTable(), nullptr) << "made with the first cached material";
  EXPECT_FLOAT_EQ(physics->GetTyreFrictionTable()->getTypePairFriction(0, 5), 1.8f);

  physics->InitOnce(nullptr);
  // One second lets the relax end and the car settle on its wheels before it is driven.
  for (int frame = 0; frame < 60; ++frame) {
    Frame(kStep);
  }
  EXPECT_FALSE(car->isInAir());
  // Current and target gear are both set, so no gear change is pending and the throttle acts at
  // once.
  car->setCurrentGear(PxVehicleGearsData::eFIRST);
  car->setTargetGear(PxVehicleGearsData::eFIRST);
  for (int frame = 0; frame < 60; ++frame) {
    Frame(kStep);  // the next step runs on while the input is written
    car->setAnalogInput(PxVehicleDrive4WControl::eANALOG_INPUT_ACCEL, 1.0f);
  }
  // Speed and pose are read only after the step has ended, since the workers write them until
  // then.
  physics->FinishStep();
  EXPECT_GT(car->computeForwardSpeed(), 5.0f);
  EXPECT_GT(body->getGlobalPose().p.z, 3.0f);

  car->setAnalogInput(PxVehicleDrive4WControl::eANALOG_INPUT_ACCEL, 0.0f);
  car->setAnalogInput(PxVehicleDrive4WControl::eANALOG_INPUT_BRAKE, 1.0f);
  physics->SetVehicleParked(car, true);
  // 2.5 s give the brake time to stop a car doing more than 5 m/s.
  for (int frame = 0; frame < 150; ++frame) {
    Frame(kStep);
  }
  physics->FinishStep();
  EXPECT_TRUE(body->isSleeping()) << "parked, 2 s after relaxing";

  // The list keeps a plain pointer, so the car is taken out before it is freed; otherwise the next
  // step would drive freed memory.
  physics->RemoveVehicle(car);
  EXPECT_EQ(physics->GetVehicleCount(), 0);
  car->free();
}

TEST_F(PLevelPhysicsStepTest, TheVehicleListHoldsAHundredDrives) {
  std::vector<PxVehicleDrive4W*> drives;
  for (int i = 0; i < PLevelPhysics::kMaxVehicles + 1; ++i) {
    // The drives are allocated for four wheels but never set up, so no frame may run while they
    // are listed.
    drives.push_back(PxVehicleDrive4W::allocate(4));
    physics->AddVehicle(drives.back());
  }
  // The drive added last found the list full and was refused.
  EXPECT_EQ(physics->GetVehicleCount(), PLevelPhysics::kMaxVehicles);
  // Removing one makes room, and the drive refused before now gets in.
  physics->RemoveVehicle(drives.front());
  physics->AddVehicle(drives.back());
  EXPECT_EQ(physics->GetVehicleCount(), PLevelPhysics::kMaxVehicles);
  for (PxVehicleDrive4W* drive : drives) {
    // The first drive has already left the list, so removing it again must change nothing.
    physics->RemoveVehicle(drive);
    drive->free();
  }
  EXPECT_EQ(physics->GetVehicleCount(), 0);
}
