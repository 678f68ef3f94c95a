/*
 * Plays the start-up pictures as a loop of timed fades: a blank frame, then a logo, then the
 * loading picture. ShowSplashScreens ties the sequence to the real loading screen, while
 * PlaySplashSequence accepts any screen and fills in the system functions left null. Each turn
 * pumps messages, looks for a quit request, and then either changes the picture or moves the fade
 * and draws.
 */
#include "app/SplashSequence.h"

#include <cstdio>

#include "app/CGameApp.h"
#include "app/FWWindow.h"
#include "app/QuitFlag.h"
#include "services/input/CDI.h"
#include "core/PSystem.h"
#include "engine/PModuleLoadingScreen.h"
#include "platform/input/FWInput.h"

namespace {

double SystemNow() { return double(PSystem::GetTimeMicroseconds64()) / 1e6; }
void SystemSleep(unsigned ms) { PSystem::Sleep(ms); }

bool ReadKitKey() {
  FWInputUpdate();
  CDI* hub = FWGetInputHub();
  if (hub == nullptr) {
    return false;
  }
  hub->Update();
  return (hub->GetMergedPad().buttons & SPadState::kA) != 0 || hub->IsMouseLeftDown();
}

// The loading screen as the splash sequence's screen.
class CLoadingSplashScreen : public ISplashScreen {
 public:
  void Prepare() override {
    m_screen->SetupCamera();
    m_screen->SetPresents(1);
  }
  void LoadImage(const char* name) override { m_screen->LoadImage(name, 1); }
  void ReleaseImage() override { m_screen->ReleaseImage(1); }
  void Draw(float alpha) override {
    m_screen->SetAlpha(alpha);
    m_screen->Draw();
  }

 private:
  PModuleLoadingScreen* m_screen = GetLoadingScreen();
};

}  // namespace

void ShowSplashScreens() {
  // An automated run says when its start-up reaches the splash screens: from here on a quit
  // request is seen at the next pump.
  if (const CGameApp* app = GetGameApp(); app != nullptr && app->GetTurnLimit() > 0) {
    std::printf("automated run: splash screens\n");
    // Redirected output may be buffered; the flush makes the line visible to a reader at once.
    std::fflush(stdout);
  }
  CLoadingSplashScreen screen;
  PlaySplashSequence(screen, SSplashSystem{});
}

void PlaySplashSequence(ISplashScreen& screen, const SSplashSystem& given) {
  SSplashSystem system = given;
  if (system.now == nullptr) {
    system.now = &SystemNow;
  }
  if (system.sleep == nullptr) {
    system.sleep = &SystemSleep;
  }
  if (system.pumpMessages == nullptr) {
    system.pumpMessages = &PumpMessages;
  }
  if (system.readKey == nullptr) {
    system.readKey = &ReadKitKey;
  }
  if (system.quitRequested == nullptr) {
    system.quitRequested = &IsQuitRequested;
  }

  screen.Prepare();
  screen.LoadImage("blank");
  screen.Draw(1.0f);
  screen.ReleaseImage();
  system.sleep(10);

  int step = 0;
  float alpha = 0.0f;
  bool keyPressed = false;
  double last = system.now();
  double stepStart = 0.0;
  for (;;) {
    system.pumpMessages();
    if (system.quitRequested()) {
      return;
    }
    const double now = system.now();
    const float dt = float(now - last);
    const double elapsed = now - stepStart;
    const bool holdOver =
        elapsed >= kSplashHoldSeconds || (keyPressed && elapsed >= kSplashMinimumHoldSeconds);
    // step is 0 before the logo, 1 while it shows and 3 for the loading picture. The exact test
    // against 0 works because the fade-out below clamps alpha to precisely 0.
    if ((holdOver && alpha == 0.0f) || step == 0) {
      if (step != 0) {
        system.sleep(100);
      }
      if (step == 0) {
        screen.LoadImage("logoTesmaro");
      } else {
        screen.ReleaseImage();
        screen.LoadImage("loading");
        step = 2;
      }
      // The clock is read again after the pause and the load, so their time counts neither towards
      // the fade nor towards the hold.
      last = system.now();
      stepStart = last;
      ++step;
      // A key press shortens only the picture it was made on.
      keyPressed = false;
      continue;
    }
    if (!holdOver) {
      alpha += dt * kSplashFadePerSecond;
      if (alpha > 255.0f) {
        alpha = 255.0f;
      }
    } else {
      alpha -= dt * kSplashFadePerSecond;
      if (alpha < 0.0f) {
        alpha = 0.0f;
      }
      // The loading picture ends as soon as its hold is over, with no fade-out and no release, so
      // it stays loaded on return.
      if (step == 3) {
        break;
      }
    }
    screen.Draw(alpha);
    // The press is remembered, so a short tap before the minimum hold still takes effect once that
    // time is reached.
    if (system.readKey()) {
      keyPressed = true;
    }
    last = now;
  }
}
