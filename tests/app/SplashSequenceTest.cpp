/*
 * Plays the splash sequence against a simulated clock and a screen that records instead of
 * drawing. FakeSystem supplies the time, sleep, message pump, quit and key callbacks; they work on
 * globals that Play sets before each run. Only pumps and sleeps move the time, so a run of several
 * seconds finishes at once and gives the same frames every time. The tests then read the recorded
 * events and the alpha of each frame over time.
 */
#include "app/SplashSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A clock that moves only by the frames pumped (10 ms each) and the sleeps.
double g_now = 0.0;
constexpr double kFrame = 0.01;

struct Frame {
  std::string picture;
  double t;  // since the picture's step began
  float alpha;
};

class RecordingScreen : public ISplashScreen {
 public:
  std::vector<std::string> events;
  std::vector<Frame> draws;
  std::string picture;
  double stepStart = 0.0;
  double lastDraw = 0.0;

  void Prepare() override { events.push_back("prepare"); }
  void LoadImage(const char* name) override {
    events.push_back(std::string("load ") + name);
    picture = name;
    // Draw times and the simulated key are measured from this load, not from the start of the
    // sequence.
    stepStart = g_now;
  }
  void ReleaseImage() override {
    // The name is logged before it is cleared, since the release call does not pass it.
    events.push_back("release " + picture);
    picture.clear();
  }
  void Draw(float alpha) override {
    draws.push_back({picture, g_now - stepStart, alpha});
    lastDraw = g_now;
  }

  std::vector<Frame> Of(const std::string& name) const {
    std::vector<Frame> out;
    for (const auto& d : draws) {
      if (d.picture == name) {
        out.push_back(d);
      }
    }
    return out;
  }
  // The first draw whose alpha is below the one before: the fade-out's start.
  static const Frame* FadeOutStart(const std::vector<Frame>& draws) {
    // Starts at 1 because each draw is compared with the one before; equal alphas do not count as
    // a fade. The result points into the vector passed in, so the caller must keep that vector
    // alive.
    for (size_t i = 1; i < draws.size(); ++i) {
      if (draws[i].alpha < draws[i - 1].alpha) {
        return &draws[i];
      }
    }
    return nullptr;
  }
};

RecordingScreen* g_screen = nullptr;
std::string g_keyPicture;
double g_keyAt = -1.0;
bool g_keyFired = false;
double g_quitAt = -1.0;  // since the sequence began; negative: never
double g_start = 0.0;

SSplashSystem FakeSystem() {
  SSplashSystem s;
  s.now = [] { return g_now; };
  s.sleep = [](unsigned ms) { g_now += ms / 1000.0; };
  s.pumpMessages = [] { g_now += kFrame; };
  s.quitRequested = [] { return g_quitAt >= 0.0 && g_now - g_start >= g_quitAt; };
  s.readKey = [] {
    // The key is reported once, while the chosen picture is loaded and at least g_keyAt seconds
    // after its load.
    if (g_keyFired || g_screen->picture != g_keyPicture) {
      return false;
    }
    if (g_now - g_screen->stepStart < g_keyAt) {
      return false;
    }
    g_keyFired = true;
    return true;
  };
  return s;
}

class SplashSequenceTest : public ::testing::Test {
 protected:
  RecordingScreen screen;
  // keyAt counts from the load of keyPicture, quitAt from the start of the sequence. g_screen must
  // be set before playing, because readKey dereferences it.
  void Play(const char* keyPicture = "", double keyAt = -1.0, double quitAt = -1.0) {
    g_now = 100.0;
    g_start = g_now;
    g_quitAt = quitAt;
    g_screen = &screen;
    g_keyPicture = keyPicture;
    g_keyAt = keyAt;
    g_keyFired = false;
    PlaySplashSequence(screen, FakeSystem());
  }
  static float Peak(const std::vector<Frame>& draws) {
    float peak = 0.0f;
    for (const auto& d : draws) {
      peak = std::max(peak, d.alpha);
    }
    return peak;
  }
};

TEST_F(SplashSequenceTest, LogoThenLoadingPictureWithFadesAndHolds) {
  Play();
  EXPECT_EQ(screen.events,
            (std::vector<std::string>{"prepare", "load blank", "release blank", "load logoTesmaro",
                                      "release logoTesmaro", "load loading"}));
  ASSERT_FALSE(screen.draws.empty());
  EXPECT_EQ(screen.draws[0].picture, "blank");
  EXPECT_FLOAT_EQ(screen.draws[0].alpha, 1.0f);

  const auto logo = screen.Of("logoTesmaro");
  ASSERT_FALSE(logo.empty());
  // Fully in after one second, out from 3 s on, gone one second later.
  for (const auto& d : logo) {
    // The checks leave 10 ms free around the one-second mark, as the clock is a sum of rounded
    // 0.01 steps.
    if (d.t < 0.99) {
      EXPECT_LT(d.alpha, 255.0f) << d.t;
    }
    if (d.t > 1.01 && d.t < 3.0) {
      EXPECT_FLOAT_EQ(d.alpha, 255.0f) << d.t;
    }
  }
  const Frame* out = RecordingScreen::FadeOutStart(logo);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(out->t, 3.0, kFrame + 1e-9);
  EXPECT_FLOAT_EQ(logo.back().alpha, 0.0f);
  EXPECT_NEAR(logo.back().t, 4.0, 2 * kFrame);

  // 100 ms of dark, then the loading picture fades in and holds; it never fades out and
  // stays on screen at the end.
  const auto loading = screen.Of("loading");
  ASSERT_FALSE(loading.empty());
  EXPECT_FLOAT_EQ(Peak(loading), 255.0f);
  EXPECT_EQ(RecordingScreen::FadeOutStart(loading), nullptr);
  EXPECT_LT(loading.back().t, 3.0);
  // With 10 ms frames the last draw falls between 2.98 and 3.0 s.
  EXPECT_GT(loading.back().t, 3.0 - 2 * kFrame);
  EXPECT_EQ(screen.picture, "loading");
  // The first draw comes one frame after the load, so a pump precedes it.
  EXPECT_NEAR(loading.front().t, kFrame, 1e-9);
}

TEST_F(SplashSequenceTest, AnEarlyKeyEndsTheHoldAfterAQuarterSecond) {
  Play("logoTesmaro", 0.1);
  const auto logo = screen.Of("logoTesmaro");
  const Frame* out = RecordingScreen::FadeOutStart(logo);
  ASSERT_NE(out, nullptr);
  EXPECT_GE(out->t, kSplashMinimumHoldSeconds);
  EXPECT_LT(out->t, kSplashMinimumHoldSeconds + 2 * kFrame);
  // It fades out from the alpha the cut fade-in reached.
  EXPECT_NEAR(Peak(logo), 0.25f * 255.0f, 3.0f);
  // The fade-out runs at the full fade's rate, 255 per second: from a peak near 64 it takes about
  // a quarter second, not a whole one.
  EXPECT_NEAR(logo.back().t - out->t, Peak(logo) / 255.0f, 2 * kFrame);
}

TEST_F(SplashSequenceTest, ALateKeyStartsTheFadeOutAtOnce) {
  Play("logoTesmaro", 2.0);
  const auto logo = screen.Of("logoTesmaro");
  const Frame* out = RecordingScreen::FadeOutStart(logo);
  ASSERT_NE(out, nullptr);
  // At 2.0 s the minimum hold is long over, so the fade starts within two frames and not at the
  // usual 3.0 s.
  EXPECT_NEAR(out->t, 2.0, 2 * kFrame);
}

TEST_F(SplashSequenceTest, AKeyOnTheLoadingPictureEndsTheSequence) {
  Play("loading", 0.05);
  const auto loading = screen.Of("loading");
  ASSERT_FALSE(loading.empty());
  // Unlike the logo, this picture has no fade-out to wait for: its last draw lies within a frame
  // of the minimum hold.
  EXPECT_GE(loading.back().t, kSplashMinimumHoldSeconds - kFrame);
  EXPECT_LT(loading.back().t, kSplashMinimumHoldSeconds + kFrame);
  EXPECT_EQ(screen.picture, "loading");
}

TEST_F(SplashSequenceTest, AQuitRequestEndsTheSequenceAtTheNextPump) {
  for (double quitAt : {0.5, 2.0, 4.05, 5.0}) {
    SCOPED_TRACE(quitAt);
    // The fixture's screen is shared by the loop's runs, so the earlier draws and events are
    // dropped first.
    screen = RecordingScreen();
    Play("", -1.0, quitAt);
    ASSERT_FALSE(screen.draws.empty());
    // Nothing is drawn once the flag is up: the last draw comes before the pump that saw it.
    EXPECT_LT(screen.lastDraw - g_start, quitAt);
    // The slack is one frame plus the 100 ms dark pause, since a quit that falls due during a
    // sleep is noticed only after it.
    EXPECT_LT(g_now - g_start, quitAt + kFrame + 0.1 + 1e-9);
  }
}

}  // namespace
