/*
 * Tests the touch master without a window or SDL: strokes are put down, moved and ended by hand
 * while a manual clock supplies the time. Tap and press states come from the timing of those calls
 * and of Update, which moves the states on and so has to run between steps as it would each frame.
 * Pinch, twist and centre come from the strokes no handler has claimed. Claimed strokes report
 * their moves and their end to their handler instead, unless touch input is locked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "services/input/InputTestSupport.h"
#include "services/input/PTouchMaster.h"

namespace {

// Gives the same answer to each claim and writes down what it is told, so a test can check both
// that a call arrived and that none did.
class Recorder : public ITouchHandler {
 public:
  explicit Recorder(bool claims) : claims_(claims) {}
  int ClaimStroke(PTouchStroke* stroke) override {
    offered.push_back(stroke->GetId());
    return claims_ ? 1 : 0;
  }
  void OnStrokeMoved(int id, float x, float, float, std::uint32_t) override {
    moved.push_back({id, x});
  }
  void OnStrokeEnded(int id) override { ended.push_back(id); }
  bool claims_;
  std::vector<int> offered, ended;
  std::vector<std::pair<int, float>> moved;
};

class PTouchMasterTest : public ::testing::Test {
 protected:
  void SetUp() override { master().Reset(); }
  // The lock count lives outside the master and Reset is not relied on to clear it. A test that
  // stops halfway through its locks would otherwise leave touch input locked for the tests after
  // it.
  void TearDown() override {
    master().Reset();
    while (IsTouchInputLocked()) {
      UnlockTouchInput();
    }
  }
  static PTouchMaster& master() { return *GetTouchMaster(); }

  // Down at the clock's time in milliseconds of the stroke's own count.
  void Down(int id, float x, float y) { master().AddStroke(new PTouchStroke(id, x, y, 0.0f, ms_)); }
  void Move(int id, float x, float y) { master().MoveStroke(id, x, y, 0.0f, ms_); }
  // Moves the engine clock and the strokes' own millisecond count by the same amount, since the
  // master uses both. Adding 0.5 rounds to the nearest millisecond, so 0.12 s becomes 120 even if
  // the product falls just short of it.
  void Wait(double seconds) {
    clock_.AdvanceSeconds(seconds);
    ms_ += static_cast<std::uint32_t>(seconds * 1000.0 + 0.5);
  }

  inputtest::ManualClock clock_;
  // Starts at a different value from the manual clock, which begins at one second, so a result can
  // only come out right through differences within one time base.
  std::uint32_t ms_ = 5000;
};

TEST_F(PTouchMasterTest, SingleTapTimeline) {
  Down(3, 10, 10);
  EXPECT_EQ(master().GetPressState(), PTouchMaster::kPressDown);
  EXPECT_EQ(master().GetPrimaryStrokeId(), 3);
  Wait(0.2);
  master().EndStroke(3);
  EXPECT_EQ(master().GetTapState(), PTouchMaster::kTapJustEnded);
  EXPECT_EQ(master().GetStrokeCount(), 0);

  std::vector<int> states;
  // The updates fall 0.12, 0.24, 0.36, 0.48 and 0.60 s after the release, so the fifth is the
  // first one past 0.5 s. State 4 lasts for that update alone. A single tap is settled this late
  // because a second tap could still turn it into a double.
  for (int frame = 0; frame < 8; ++frame) {
    Wait(0.12);
    master().Update();
    states.push_back(master().GetTapState());
  }
  // 1 after the first update, 3 from the second, 4 at the first update past 0.5 s, then 0.
  EXPECT_EQ(states, (std::vector<int>{1, 3, 3, 3, 4, 0, 0, 0}));
}

// Released at 0.1 s, down again at 0.3 s and released at 0.4 s. Unlike a single tap, the double is
// known at the second release and needs no further waiting; the next update clears it.
TEST_F(PTouchMasterTest, DoubleTap) {
  Down(1, 10, 10);
  Wait(0.1);
  master().EndStroke(1);
  master().Update();
  Wait(0.1);
  master().Update();
  Wait(0.1);
  Down(2, 10, 10);
  Wait(0.1);
  master().EndStroke(2);  // 0.3 s after the first release
  EXPECT_EQ(master().GetTapState(), PTouchMaster::kTapDouble);
  master().Update();
  EXPECT_EQ(master().GetTapState(), PTouchMaster::kTapIdle);
}

TEST_F(PTouchMasterTest, TapThenHold) {
  Down(1, 10, 10);
  Wait(0.1);
  master().EndStroke(1);
  // Two updates, with no time passing, take the state from the tap that just ended to waiting for
  // a second press, like the first two entries of the single tap's timeline.
  master().Update();
  master().Update();
  Down(2, 10, 10);
  Wait(0.6);
  master().Update();
  EXPECT_EQ(master().GetTapState(), PTouchMaster::kTapHold);
  master().EndStroke(2);  // held 0.6 s: the hold ends without a tap
  EXPECT_EQ(master().GetTapState(), PTouchMaster::kTapIdle);
  EXPECT_EQ(master().GetSlowRelease(), 0);
}

TEST_F(PTouchMasterTest, LongPressNeedsMovementReportsWithinTheSlop) {
  Down(1, 100, 100);
  std::vector<int> press;
  for (int frame = 0; frame < 20; ++frame) {
    Wait(0.1);
    Move(1, 100.0f + float(frame % 4), 100.0f);  // jitter within 4 pixels
    master().Update();
    press.push_back(master().GetPressState());
  }
  // Duration passes 1500 ms at the 16th update.
  EXPECT_EQ(press[13], PTouchMaster::kPressDown);
  // Entry i is taken at 100 x (i + 1) ms: entry 13 at 1400 and entry 15 at 1600. Entry 14 falls on
  // exactly 1500 and is left unchecked. The long press shows for one update and then becomes a
  // held one.
  EXPECT_EQ(press[15], PTouchMaster::kPressLong);
  EXPECT_EQ(press[16], PTouchMaster::kPressLongHeld);
  EXPECT_EQ(press[19], PTouchMaster::kPressLongHeld);
  master().EndStroke(1);
  // The long press has used up the touch, so letting go counts neither as a tap nor as a slow
  // release.
  EXPECT_EQ(master().GetTapState(), PTouchMaster::kTapIdle);
  EXPECT_EQ(master().GetSlowRelease(), 0);

  // Without any movement report the duration stays 0: never a long press.
  Down(2, 100, 100);
  for (int frame = 0; frame < 20; ++frame) {
    Wait(0.1);
    master().Update();
  }
  EXPECT_EQ(master().GetPressState(), PTouchMaster::kPressDown);
}

TEST_F(PTouchMasterTest, MovingHoldEndsAsSlowRelease) {
  Down(1, 100, 100);
  for (int frame = 0; frame < 20; ++frame) {
    Wait(0.1);
    // Drifts one pixel a frame and ends 19 pixels from where it went down, too far for a long
    // press although it lasts two seconds.
    Move(1, 100.0f + float(frame), 100.0f);
    master().Update();
  }
  EXPECT_EQ(master().GetPressState(), PTouchMaster::kPressNone);
  master().EndStroke(1);
  EXPECT_EQ(master().GetSlowRelease(), 1);
  EXPECT_EQ(master().GetTapState(), PTouchMaster::kTapIdle);
  master().Update();
  EXPECT_EQ(master().GetSlowRelease(), 0);
}

TEST_F(PTouchMasterTest, LockDropsStrokesAndMoves) {
  Recorder handler(true);
  master().AddHandler(&handler, false);
  Down(1, 0, 0);  // claimed by the handler
  // Locks are counted: two locks take two unlocks. An extra unlock must leave the count at 0,
  // since a negative count would swallow the next lock.
  LockTouchInput();
  LockTouchInput();
  Down(2, 0, 0);
  EXPECT_EQ(master().FindStroke(2), nullptr);
  EXPECT_EQ(handler.offered, (std::vector<int>{1}));
  Move(1, 5, 5);
  EXPECT_TRUE(handler.moved.empty());
  master().EndStroke(1);  // removed without telling the handler
  EXPECT_TRUE(handler.ended.empty());
  EXPECT_EQ(master().GetStrokeCount(), 0);
  UnlockTouchInput();
  EXPECT_TRUE(IsTouchInputLocked());
  UnlockTouchInput();
  UnlockTouchInput();  // not below 0
  EXPECT_FALSE(IsTouchInputLocked());
  // The handler stayed registered through the lock and is offered new strokes again.
  Down(3, 0, 0);
  EXPECT_EQ(handler.offered, (std::vector<int>{1, 3}));
}

TEST_F(PTouchMasterTest, HandlersInOfferOrder) {
  Recorder declines(false), late(true), front(true);
  master().AddHandler(&declines, false);
  master().AddHandler(&late, false);
  // The offer goes down the list until a handler accepts: the first declines, the second becomes
  // the owner.
  Down(1, 0, 0);
  EXPECT_EQ(master().FindStroke(1)->GetOwner(), &late);
  EXPECT_TRUE(master().IsStrokeClaimedByOther(1));
  // Passing true puts the handler at the head of the list, so it takes stroke 2 before the earlier
  // two are asked.
  master().AddHandler(&front, true);
  Down(2, 0, 0);
  EXPECT_EQ(master().FindStroke(2)->GetOwner(), &front);
  EXPECT_TRUE(front.offered == std::vector<int>{2});
  EXPECT_TRUE(master().HasHandler(&late));

  Move(2, 7, 0);
  master().EndStroke(2);
  EXPECT_EQ(front.moved, (std::vector<std::pair<int, float>>{{2, 7.0f}}));
  EXPECT_EQ(front.ended, (std::vector<int>{2}));
  master().MoveStroke(99, 1, 1, 0, 0);  // no such stroke
  master().EndStroke(99);

  // A handler that goes keeps no stroke: its strokes' moves and end reach nobody.
  master().RemoveHandler(&late);
  EXPECT_FALSE(master().HasHandler(&late));
  EXPECT_FALSE(master().IsStrokeClaimedByOther(1));
  Move(1, 3, 3);
  master().EndStroke(1);
  EXPECT_TRUE(late.moved.empty());
  EXPECT_TRUE(late.ended.empty());
  EXPECT_EQ(master().GetStrokeCount(), 0);
}

// Stroke 1 belongs to the handler, so strokes 2 and 3 form the pair although three fingers are
// down. They start 200 apart with their centre at (200, 100).
TEST_F(PTouchMasterTest, ThreeFingersOneClaimedTwoFingerValues) {
  struct ClaimFirst : ITouchHandler {
    int ClaimStroke(PTouchStroke* s) override { return s->GetId() == 1; }
  } claimer;
  master().AddHandler(&claimer, false);
  Down(1, 0, 0);
  Down(2, 100, 100);
  Down(3, 300, 100);
  EXPECT_EQ(master().GetOwnStrokeCount(), 2);
  EXPECT_EQ(master().HasTwoStrokes(), 1);
  EXPECT_EQ(master().GetPinchDelta(), 0.0f);  // no movement yet
  EXPECT_EQ(master().GetTwistAngle(), 0.0f);
  PVec3 centre = master().GetTwoFingerCenter();
  EXPECT_FLOAT_EQ(centre.x, 200.0f);
  EXPECT_FLOAT_EQ(centre.y, 100.0f);

  Move(2, 50, 100);  // apart by 250 now
  // Stroke 3 reports the same place again, so its last movement is 0. The distance grows from 200
  // to 250, a pinch of 50, and the common move is the mean of -50 and 0, that is -25.
  Move(3, 300, 100);
  EXPECT_FLOAT_EQ(master().GetPinchDelta(), 50.0f);
  PVec3 move = master().GetTwoFingerMove();
  EXPECT_FLOAT_EQ(move.x, -25.0f);

  Move(3, 50, 350);  // a quarter turn of stroke 3 around stroke 2
  // Repeating the point makes stroke 2's previous and last places equal. The line from stroke 2 to
  // stroke 3 then turns from (250, 0) to (0, 250), a quarter turn.
  Move(2, 50, 100);
  float twist = master().GetTwistAngle();
  EXPECT_NEAR(std::fabs(twist), 1.5707963f, 1e-5);
  EXPECT_LT(twist, 0.0f);  // (previous x last).z is positive here
}

// With both fingers on (15, 15) the line between them has no length and so no direction; dividing
// by that length would give NaN instead of 0.
TEST_F(PTouchMasterTest, FingersOnOneSpotHaveNoTwist) {
  Down(1, 10, 10);
  Down(2, 20, 20);
  Move(1, 15, 15);
  Move(2, 15, 15);
  EXPECT_EQ(master().GetTwistAngle(), 0.0f);
  EXPECT_FALSE(std::isnan(master().GetPinchDelta()));
}

TEST_F(PTouchMasterTest, CancelOwnStrokesAndQueries) {
  Recorder other(true);
  Down(1, 0, 0);
  Down(2, 0, 0);
  // Registered after strokes 1 and 2 went down, so those stay unclaimed and only stroke 3 goes to
  // the handler. Cancelling must leave stroke 3 alone.
  master().AddHandler(&other, false);
  Down(3, 0, 0);
  EXPECT_EQ(master().GetOwnStroke(1)->GetId(), 2);
  EXPECT_EQ(master().GetOwnStroke(2), nullptr);
  EXPECT_EQ(master().GetOwnStroke(-1), nullptr);
  master().CancelOwnStrokes();
  EXPECT_EQ(master().GetOwnStrokeCount(), 0);
  EXPECT_EQ(master().GetStrokeCount(), 1);
  EXPECT_NE(master().FindStroke(3), nullptr);
  master().SetTapState(PTouchMaster::kTapSingle);
  EXPECT_EQ(master().GetTapState(), PTouchMaster::kTapSingle);
}

// With one point there is no previous one, so movement and length must be 0. The points (1, 2),
// (4, 6) and (7, 10) then give a last movement of (3, 4) and a straight length from first to last
// of 10, from (6, 8).
TEST(PTouchStroke, Queries) {
  PTouchStroke stroke(4, 1, 2, 0, 100);
  EXPECT_FALSE(stroke.HasMoreThanOnePoint());
  EXPECT_FLOAT_EQ(Vec3Length(stroke.GetLastMovement()), 0.0f);
  EXPECT_FLOAT_EQ(stroke.GetStraightLength(), 0.0f);
  stroke.AddPoint(4, 6, 0);
  stroke.AddPoint(7, 10, 0);
  stroke.SetLastTime(50);  // wraps: unsigned difference
  EXPECT_EQ(stroke.GetDuration(), 50u - 100u);
  EXPECT_FLOAT_EQ(stroke.GetPreviousPoint().x, 4.0f);
  EXPECT_FLOAT_EQ(stroke.GetLastMovement().y, 4.0f);
  EXPECT_FLOAT_EQ(stroke.GetStraightLength(), 10.0f);
}

}  // namespace
