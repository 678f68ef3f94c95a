/*
 * Drives traffic ways and their cars on a straight lane of length 54 through a fake level. The
 * manager turns elapsed time into traffic time and hands it to the visible ways; a way multiplies
 * it by its speed per length to get an advance in laps, and each car is placed at its phase plus
 * that advance. Ways reach the manager through the installed level, so the level must be set up
 * before a way is initialised. Cars are attached between the way's two init calls.
 */
#include "scene/curves/PTraffic.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CurveTestScene.h"
#include "engine/game/PScheduleTask.h"
#include "fakes/ScopedInstall.h"

namespace {

// Whatever layer name is asked for, the same group comes back, null unless a test sets it. The
// camera is always available, so the distance to it can steer how often a car moves.
class OneLevel : public PNullTrafficLevel {
 public:
  PLevelTraffic* GetLevelTraffic() override { return traffic; }
  PGroup* GetLayerGroup(const char* name) override { return layer; }
  bool GetCameraPosition(PVec3& out) override {
    out = camera;
    return true;
  }
  PLevelTraffic* traffic = nullptr;
  PGroup* layer = nullptr;
  PVec3 camera{0, 0, 0};
};

class PTrafficTest : public CurveSceneTest {
 protected:
  void SetUp() override {
    CurveSceneTest::SetUp();
    level.traffic = &traffic;
    PObject* holder = MakeObject(&layer, "lane", PVec3{0, 0, 0});
    // A length of 54 makes the default speed of 27 come out as exactly half a lap per unit of
    // traffic time.
    curve = HangCurve(holder, {PVec3{0, 0, 0}, PVec3{54, 0, 0}});
  }

  // A way on the lane with n cars, pre- and post-initialised.
  PTrafficWay* MakeWay(int n) {
    PTrafficWay* way = PTrafficWay::CreateNamed("way");
    way->SetTrafficCurveName("lane");
    layer.AddChild(way);
    way->PreInitOnce(&layer);
    for (int i = 0; i < n; ++i) {
      // The fixture keeps ownership of the cars; the way only gets them attached.
      cars.push_back(std::make_unique<PTrCarData>());
      cars.back()->AttachToWay(way);
    }
    way->PostInitOnce(&layer);
    return way;
  }

  std::vector<float> Phases(PTrafficWay* way) {
    std::vector<float> phases;
    for (int i = 0; i < way->GetCarCount(); ++i) {
      phases.push_back(way->GetCar(i)->GetPhase());
    }
    return phases;
  }

  TestLayer layer;
  PLevelTraffic traffic;
  OneLevel level;
  // Declared after level, so it is destroyed before the object it points to.
  ScopedInstall<ITrafficLevel> installed{&level};
  PCurve* curve = nullptr;
  std::vector<std::unique_ptr<PTrCarData>> cars;
};

TEST_F(PTrafficTest, WaysFindTheirCurveAndSpeedZeroMeans27) {
  PTrafficWay* way = MakeWay(0);
  EXPECT_EQ(way->GetCurve(), curve);
  EXPECT_EQ(way->GetScheduler(), traffic.GetScheduler());
  ASSERT_EQ(traffic.GetTrafficWayCount(), 1);
  EXPECT_FLOAT_EQ(way->GetSpeedPerLength(), 0.5f);
  way->SetTrafficSpeed(10.0f);
  way->UpdateSpeedPerLength();
  EXPECT_FLOAT_EQ(way->GetSpeedPerLength(), 10.0f / 54.0f);

  // A named layer is searched in place of the group; a missing curve leaves none.
  TestLayer other;
  // This layer holds no object named "lane", so the repeated PreInitOnce replaces the curve found
  // earlier with null.
  level.layer = &other;
  way->SetTrafficCurveLayerName("streets");
  way->PreInitOnce(&layer);
  EXPECT_EQ(way->GetCurve(), nullptr);
  way->FinalCleanup();
  EXPECT_EQ(traffic.GetTrafficWayCount(), 0);
}

TEST_F(PTrafficTest, SeedOneRepeatsTheLayout) {
  PTrafficWay* single = MakeWay(1);
  EXPECT_EQ(single->GetCar(0)->GetPhase(), 0.0f);

  PTrafficWay* first = MakeWay(4);
  const std::vector<float> phases = Phases(first);
  // The first way has already drawn its random numbers, yet the second gets equal phases, so the
  // layout doesn't depend on what was drawn before.
  PTrafficWay* second = MakeWay(4);
  EXPECT_EQ(Phases(second), phases);

  // One phase in each quarter of the lap, pushed forward by less than an eighth.
  std::vector<int> quarters(4, 0);
  for (float phase : phases) {
    // Truncation gives the quarter: a phase of 0.30 falls in quarter 1 with 0.05 left over, below
    // the limit of 0.125.
    const int k = int(phase * 4.0f);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 4);
    ++quarters[k];
    EXPECT_LT(phase - k * 0.25f, 0.125f);
  }
  EXPECT_EQ(quarters, std::vector<int>(4, 1));
  EXPECT_NE(first->GetCar(0)->GetTask(), nullptr);
}

TEST_F(PTrafficTest, AdvancePlacesCarsByTheFractionOfALap) {
  PTrafficWay* way = MakeWay(1);
  PTrCarData* car = way->GetCar(0);
  TestCharRef* ref = MakeObject<TestCharRef>(&layer, "car", PVec3{0, 0, 0});
  car->Attach(ref);
  EXPECT_EQ(ref->GetVisible(), 1);

  // Whole laps drop out: 2.25 laps leave 0.25, and 0.25 x 54 = 13.5.
  car->Move(2.25f);
  ExpectVec(ref->GetPosition(), 13.5f, 0, 0);

  // The way moves its cars by speed per length x traffic time.
  way->FrameMove(1.0f);  // 0.5 of a lap
  ExpectVec(ref->GetPosition(), 27.0f, 0, 0);
  EXPECT_FLOAT_EQ(way->GetCurrentAdvance(), 0.5f);
  // The argument is the total traffic time, not a step: 1.5 x 0.5 gives 0.75 of a lap, and the
  // former 0.5 becomes the previous advance.
  way->FrameMove(1.5f);
  EXPECT_FLOAT_EQ(way->GetPreviousAdvance(), 0.5f);
  EXPECT_FLOAT_EQ(way->GetCurrentAdvance(), 0.75f);

  // A far car moves every fifth frame: while its task is not due it keeps its place.
  level.camera = PVec3{1000, 0, 0};
  car->UpdateLevel();
  EXPECT_EQ(car->GetTask()->GetSlot(), 2);
  traffic.GetScheduler()->Update();
  int moved = 0;
  // Every frame asks for a different advance, from 0.1 to 0.5, so a car that is due must change
  // its x. The count therefore equals the number of frames in which the task was due.
  for (int frame = 0; frame < 5; ++frame) {
    traffic.GetScheduler()->Update();
    const PVec3 before = ref->GetPosition();
    car->Move(0.1f * float(frame + 1));
    moved += before.x != ref->GetPosition().x ? 1 : 0;
  }
  EXPECT_EQ(moved, 1);

  car->Detach();
  EXPECT_EQ(ref->GetVisible(), 0);
  EXPECT_EQ(car->GetCharRef(), nullptr);
  // Moving a car without a char ref must do nothing. The object is deleted only after Detach, when
  // the car no longer points to it.
  car->Move(0.5f);
  delete ref;
}

TEST_F(PTrafficTest, ManagerSpeedTimeAndUpdate) {
  traffic.SetTrafficSpeed(2.0f);
  EXPECT_EQ(traffic.GetTrafficSpeed(), 2.0f);
  // The smooth setter changes only the speed to aim for; the current speed stays at 2 until
  // updates bring it closer.
  traffic.SetTrafficSpeedSmooth(3.0f);
  EXPECT_EQ(traffic.GetTrafficSpeed(), 2.0f);
  EXPECT_EQ(traffic.GetTrafficSpeedSmooth(), 3.0f);

  traffic.Reset();
  EXPECT_EQ(traffic.GetTrafficSpeed(), 1.0f);
  EXPECT_FLOAT_EQ(traffic.GetSpeedRate(), 0.35f);
  EXPECT_EQ(traffic.GetTrafficTime(), 0.0f);

  PTrafficWay* way = MakeWay(1);
  TestCharRef* ref = MakeObject<TestCharRef>(&layer, "car", PVec3{0, 0, 0});
  way->GetCar(0)->Attach(ref);
  // Traffic time runs on even though the way is hidden. That it reaches exactly 1 also shows that
  // Reset cleared the earlier aim of 3, which would have raised the speed.
  traffic.Update(1.0f);  // hidden ways do not move
  EXPECT_FLOAT_EQ(traffic.GetTrafficTime(), 1.0f);
  ExpectVec(ref->GetPosition(), 0, 0, 0);

  way->SetVisible(1);
  traffic.SetTrafficSpeedSmooth(2.0f);
  // The speed rises by rate x time, 1 + 0.35 x 0.5 = 1.175, before it is used: 1 + 1.175 x 0.5 =
  // 1.5875. At half a lap per unit the car stands at about 42.86.
  traffic.Update(0.5f);  // speed 1.175, time 1.5875, advance 0.79375 of a lap
  EXPECT_FLOAT_EQ(traffic.GetTrafficTime(), 1.0f + 1.175f * 0.5f);
  EXPECT_NEAR(ref->GetPosition().x, 54.0f * 0.5f * traffic.GetTrafficTime(), 1e-3f);

  traffic.FinalCleanup();
  EXPECT_EQ(way->GetVisible(), 0);
  way->GetCar(0)->Detach();
  delete ref;
}

TEST_F(PTrafficTest, WayWithoutManagerOrCurve) {
  // Must come before MakeWay, because the way looks up its manager while it is initialised.
  // Without one it gets no scheduler, but FrameMove must still work.
  level.traffic = nullptr;
  PTrafficWay* way = MakeWay(2);
  EXPECT_EQ(way->GetScheduler(), nullptr);
  EXPECT_EQ(traffic.GetTrafficWayCount(), 0);
  way->FrameMove(3.0f);
  // The way has two cars; an index past them gives null.
  EXPECT_EQ(way->GetCarCharRef(5), nullptr);
  POATrafficLine line;
  line.SetChangeDirection(1);
  EXPECT_EQ(line.GetChangeDirection(), 1);
}

}  // namespace
