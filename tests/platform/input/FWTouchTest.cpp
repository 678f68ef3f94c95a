/*
 * Pushes SDL finger events and checks the Windows-style touch and gesture messages the kit makes
 * from them. FWInputUpdate turns the pending finger events into messages and sends them to a
 * window handler, which fetches the details through a handle. A window registered for touch gets
 * raw contact records, while an unregistered one gets gestures recognised from two fingers. The
 * entry points are looked up by name, as a program would do with the system library.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/input/FWInput.h"
#include "platform/input/FWTouch.h"
#include "platform/input/SdlInputFixture.h"

namespace {

// A copy of one message and its details. The copy is needed because a handle stops being usable
// once its message has been handled.
struct Received {
  std::uint32_t message;
  std::vector<FWTouchInput> records;
  FWGestureInfo gesture;
};

// Starts the kit, resolves the entry points and records the messages of each turn. The handler is
// static and gets the fixture back through its user pointer.
class FWTouchTest : public SdlInputTest {
 protected:
  void SetUp() override {
    SdlInputTest::SetUp();
    ASSERT_TRUE(FWInputInit());
    FWInputSetWindowMessageHandler(&Handler, this);
    getTouch_ = reinterpret_cast<FWGetTouchInputInfoFn>(FWTouchGetProcAddress("GetTouchInputInfo"));
    closeTouch_ =
        reinterpret_cast<FWCloseTouchInputHandleFn>(FWTouchGetProcAddress("CloseTouchInputHandle"));
    getGesture_ = reinterpret_cast<FWGetGestureInfoFn>(FWTouchGetProcAddress("GetGestureInfo"));
    ASSERT_NE(getTouch_, nullptr);
    ASSERT_NE(closeTouch_, nullptr);
    ASSERT_NE(getGesture_, nullptr);
  }
  void TearDown() override {
    FWInputSetWindowMessageHandler(nullptr, nullptr);
    FWInputShutdown();
    SdlInputTest::TearDown();
  }

  static std::intptr_t Handler(void* user, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    auto* self = static_cast<FWTouchTest*>(user);
    Received r{message, {}, {}};
    auto handle = static_cast<FWTouchHandle>(lParam);
    if (message == kFWMessageTouch) {
      // The low 16 bits of wParam carry the number of contact records, and the buffer must be
      // sized before they are fetched.
      r.records.resize(wParam & 0xFFFF);
      // The record size is passed along, as in the Windows call of the same name, and 1 means
      // success.
      EXPECT_EQ(self->getTouch_(handle, std::uint32_t(r.records.size()), r.records.data(),
                                int(sizeof(FWTouchInput))),
                1);
      if (self->closeHandles_) {
        EXPECT_EQ(self->closeTouch_(handle), 1);
      }
    } else if (message == kFWMessageGesture) {
      EXPECT_EQ(self->getGesture_(handle, &r.gesture), 1);
    }
    self->received_.push_back(r);
    return 0;
  }

  // Runs one turn and returns just the messages that turn sent, so a test can push events, call
  // this and check the result.
  std::vector<Received> Turn() {
    received_.clear();
    FWInputUpdate();
    return received_;
  }

  FWGetTouchInputInfoFn getTouch_ = nullptr;
  FWCloseTouchInputHandleFn closeTouch_ = nullptr;
  FWGetGestureInfoFn getGesture_ = nullptr;
  bool closeHandles_ = true;
  std::vector<Received> received_;
};

TEST_F(FWTouchTest, EntryPointsByName) {
  for (const char* name : {"SetGestureConfig", "GetGestureInfo", "CloseGestureInfoHandle",
                           "RegisterTouchWindow", "GetTouchInputInfo", "CloseTouchInputHandle"}) {
    EXPECT_NE(FWTouchGetProcAddress(name), nullptr) << name;
  }
  EXPECT_EQ(FWTouchGetProcAddress("GetPointerInfo"), nullptr);
  EXPECT_EQ(FWTouchGetProcAddress(nullptr), nullptr);
  EXPECT_EQ(FWTouchGetDigitizer(), 0);  // the offscreen system has no touch screen
  // A handle the kit did not give out is refused with 0, for touch and for gestures.
  EXPECT_EQ(getTouch_(12345, 1, nullptr, int(sizeof(FWTouchInput))), 0);
  FWGestureInfo info;
  EXPECT_EQ(getGesture_(12345, &info), 0);
}

TEST_F(FWTouchTest, RegisteredWindowGetsTouchRecords) {
  auto registerWindow =
      reinterpret_cast<FWRegisterTouchWindowFn>(FWTouchGetProcAddress("RegisterTouchWindow"));
  ASSERT_EQ(registerWindow(window_, 0), 1);
  EXPECT_TRUE(FWTouchIsWindowRegistered());

  // Three events pushed before one turn arrive as one message with three records, in the order
  // they were pushed.
  PushFinger(SDL_FINGERDOWN, 7, 100.0f, 50.0f);
  PushFinger(SDL_FINGERMOTION, 7, 120.5f, 60.0f);
  PushFinger(SDL_FINGERDOWN, 8, 300.0f, 200.0f);
  std::vector<Received> got = Turn();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].message, kFWMessageTouch);
  ASSERT_EQ(got[0].records.size(), 3u);
  const auto& r = got[0].records;
  EXPECT_EQ(r[0].flags, kFWTouchDown);
  // Positions are in hundredths of a pixel: 100.0 becomes 10000 and 120.5 becomes 12050.
  EXPECT_EQ(r[0].x, 10000);
  EXPECT_EQ(r[0].y, 5000);
  EXPECT_EQ(r[1].flags, kFWTouchMove);
  // A finger keeps its id while it is down, and a second finger gets a different one.
  EXPECT_EQ(r[1].id, r[0].id);
  EXPECT_EQ(r[1].x, 12050);
  EXPECT_EQ(r[2].flags, kFWTouchDown);
  EXPECT_NE(r[2].id, r[0].id);
  EXPECT_NE(r[0].id, 1u);  // 1 is the pointer stroke's

  // Held contacts keep reporting, once per turn, where they are.
  got = Turn();
  ASSERT_EQ(got.size(), 1u);
  // No events were pushed this time, so there is one record per held finger, not one per earlier
  // event.
  ASSERT_EQ(got[0].records.size(), 2u);
  EXPECT_EQ(got[0].records[0].flags, kFWTouchMove);
  EXPECT_EQ(got[0].records[0].x, 12050);
  EXPECT_EQ(got[0].records[1].x, 30000);

  PushFinger(SDL_FINGERUP, 7, 121.0f, 60.0f);
  PushFinger(SDL_FINGERUP, 8, 300.0f, 200.0f);
  // A release without a press adds no record, so the message below has two.
  PushFinger(SDL_FINGERUP, 99, 1.0f, 1.0f);  // never down
  got = Turn();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].records.size(), 2u);
  EXPECT_EQ(got[0].records[0].flags, kFWTouchUp);
  EXPECT_EQ(got[0].records[1].flags, kFWTouchUp);
  // With no finger down there is nothing to report, and no message is sent.
  EXPECT_TRUE(Turn().empty());
}

TEST_F(FWTouchTest, UnclosedHandleIsClosedByTheDefaultHandling) {
  auto registerWindow =
      reinterpret_cast<FWRegisterTouchWindowFn>(FWTouchGetProcAddress("RegisterTouchWindow"));
  registerWindow(window_, 0);
  closeHandles_ = false;
  FWTouchHandle leftOpen = 0;
  // This handler just notes the handle and returns 0 without closing it. By the time the update
  // returns the handle is closed, so both reading and closing it fail.
  FWInputSetWindowMessageHandler(
      [](void* user, std::uint32_t, std::uintptr_t, std::intptr_t lParam) -> std::intptr_t {
        *static_cast<FWTouchHandle*>(user) = static_cast<FWTouchHandle>(lParam);
        return 0;
      },
      &leftOpen);
  PushFinger(SDL_FINGERDOWN, 1, 10.0f, 10.0f);
  FWInputUpdate();
  ASSERT_NE(leftOpen, 0u);
  FWTouchInput record;
  EXPECT_EQ(getTouch_(leftOpen, 1, &record, int(sizeof(record))), 0);
  EXPECT_EQ(closeTouch_(leftOpen), 0);
}

// Points and arguments of the gestures of one turn, without the notification.
std::vector<FWGestureInfo> Gestures(const std::vector<Received>& got) {
  std::vector<FWGestureInfo> out;
  for (const Received& r : got) {
    if (r.message == kFWMessageGesture) {
      out.push_back(r.gesture);
    }
  }
  return out;
}

TEST_F(FWTouchTest, TwoFingersMakeOneGesturePerTouch) {
  // The window is not registered here, so the fingers lead to gestures. Until one of them moves
  // there is just the notification and the begin message.
  PushFinger(SDL_FINGERDOWN, 1, 100.0f, 100.0f);
  PushFinger(SDL_FINGERDOWN, 2, 300.0f, 100.0f);
  std::vector<Received> got = Turn();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, kFWMessageGestureNotify);
  EXPECT_EQ(got[1].gesture.id, kFWGestureBegin);

  // Spreading: a zoom, whatever follows.
  PushFinger(SDL_FINGERMOTION, 2, 400.0f, 100.0f);
  PushFinger(SDL_FINGERMOTION, 2, 100.0f, 400.0f);
  std::vector<FWGestureInfo> g = Gestures(Turn());
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].id, kFWGestureZoom);
  EXPECT_EQ(g[0].flags, kFWGestureFlagBegin);
  EXPECT_EQ(g[0].arguments, 200u);
  EXPECT_EQ(g[0].x, 200);
  EXPECT_EQ(g[1].id, kFWGestureZoom);
  EXPECT_EQ(g[1].flags, 0u);
  EXPECT_EQ(g[1].arguments, 300u);
  EXPECT_EQ(g[1].x, 250);
  EXPECT_EQ(g[1].y, 100);
  // The second move turns the pair by a quarter while the distance stays 300. The kind of gesture
  // is fixed once it has started, so this is still a zoom.
  EXPECT_EQ(g[2].id, kFWGestureZoom);
  EXPECT_EQ(g[2].arguments, 300u);
  // Lifting one of the two fingers ends the gesture, although finger 1 stays down.
  PushFinger(SDL_FINGERUP, 2, 100.0f, 400.0f);
  g = Gestures(Turn());
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].id, kFWGestureZoom);
  EXPECT_EQ(g[0].flags, kFWGestureFlagEnd);
  EXPECT_EQ(g[1].id, kFWGestureEnd);

  // Moving together: a pan. A turn is not reported until every gesture is asked for.
  PushFinger(SDL_FINGERDOWN, 3, 300.0f, 100.0f);
  PushFinger(SDL_FINGERMOTION, 1, 102.0f, 100.0f);
  PushFinger(SDL_FINGERMOTION, 3, 302.0f, 100.0f);
  PushFinger(SDL_FINGERMOTION, 1, 104.0f, 100.0f);
  PushFinger(SDL_FINGERMOTION, 3, 304.0f, 104.0f);
  g = Gestures(Turn());
  // The midpoint moves from x = 200 through 201 and 202 without effect. At 203 the pan starts,
  // giving its begin message and the one at 203, and the last move gives (204, 102).
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[1].id, kFWGesturePan);
  EXPECT_EQ(g[1].flags, kFWGestureFlagBegin);
  EXPECT_EQ(g[2].id, kFWGesturePan);
  EXPECT_EQ(g[2].x, 203);
  EXPECT_EQ(g[3].x, 204);
  EXPECT_EQ(g[3].y, 102);
  PushFinger(SDL_FINGERUP, 1, 104.0f, 100.0f);
  PushFinger(SDL_FINGERUP, 3, 304.0f, 104.0f);
  Turn();

  auto config = reinterpret_cast<FWSetGestureConfigFn>(FWTouchGetProcAddress("SetGestureConfig"));
  // Rotation is reported after every gesture has been asked for, which this setting does for the
  // window.
  FWGestureConfig all{0, kFWGestureConfigAll, 0};
  ASSERT_EQ(config(window_, 0, 1, &all, sizeof(all)), 1);
  // The size argument must match the structure, so 4 is refused.
  EXPECT_EQ(config(window_, 0, 1, &all, 4), 0);
  PushFinger(SDL_FINGERDOWN, 1, 100.0f, 100.0f);
  PushFinger(SDL_FINGERDOWN, 2, 300.0f, 100.0f);
  // The distance stays 200, which rules out a zoom. The midpoint does move, from (200, 100) to
  // (100, 200), but the turn takes precedence over a pan.
  PushFinger(SDL_FINGERMOTION, 2, 100.0f, 300.0f);  // a quarter turn around finger 1
  g = Gestures(Turn());
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[1].id, kFWGestureRotate);
  // The start carries angle 0, and the next message the angle turned since then.
  EXPECT_EQ(g[1].arguments, FWGestureRotateArgument(0.0));
  EXPECT_EQ(g[2].id, kFWGestureRotate);
  EXPECT_EQ(g[2].arguments, FWGestureRotateArgument(M_PI / 2));
  PushFinger(SDL_FINGERUP, 2, 100.0f, 300.0f);
  PushFinger(SDL_FINGERUP, 1, 100.0f, 100.0f);
  g = Gestures(Turn());
  // Both fingers lift in this turn, but the gesture ends once: one closing rotate message and one
  // end message.
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].flags, kFWGestureFlagEnd);
  EXPECT_TRUE(Turn().empty());
}

TEST_F(FWTouchTest, TwoFingerTap) {
  PushFinger(SDL_FINGERDOWN, 1, 100.0f, 100.0f);
  PushFinger(SDL_FINGERDOWN, 2, 140.0f, 100.0f);
  // The distance changes from 40 to 41 and the midpoint by half a pixel.
  PushFinger(SDL_FINGERMOTION, 2, 141.0f, 100.0f);  // too little to start a gesture
  PushFinger(SDL_FINGERUP, 1, 100.0f, 100.0f);
  PushFinger(SDL_FINGERUP, 2, 141.0f, 100.0f);
  std::vector<FWGestureInfo> g = Gestures(Turn());
  // Both fingers came and went without a zoom, pan or rotation starting, so a tap is reported. Its
  // begin and end arrive together, enclosed by the general begin and end messages.
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[0].id, kFWGestureBegin);
  EXPECT_EQ(g[1].id, kFWGestureTwoFingerTap);
  EXPECT_EQ(g[1].flags, kFWGestureFlagBegin);
  EXPECT_EQ(g[2].id, kFWGestureTwoFingerTap);
  EXPECT_EQ(g[2].flags, kFWGestureFlagEnd);
  EXPECT_EQ(g[3].id, kFWGestureEnd);
}

// Angles from -2 pi to 2 pi map linearly to 0 to 65535, as (angle + 2 pi) / (4 pi) * 65535.
// Anything beyond is clamped, so 10 radians, past 2 pi at about 6.28, gives 65535.
TEST(FWTouchRotate, ArgumentEncoding) {
  EXPECT_EQ(FWGestureRotateArgument(0.0), 32768u);  // 65535 / 2, rounded
  EXPECT_EQ(FWGestureRotateArgument(-2.0 * M_PI), 0u);
  EXPECT_EQ(FWGestureRotateArgument(2.0 * M_PI), 65535u);
  EXPECT_EQ(FWGestureRotateArgument(10.0), 65535u);
}

}  // namespace
