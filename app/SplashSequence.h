#pragma once

// The splash sequence the game master plays once when it starts the engine: the logo fades in
// over a second, holds until 3 s after it began, fades out; after 100 ms of dark the loading
// picture fades in and holds until 3 s after it began, then the sequence returns with it on
// screen. A key (the pad's A button, the keyboard's S, the left mouse button) ends a hold at
// once, never earlier than 0.25 s into the step; a cut fade-in fades out from where it got.
// A quit request ends the sequence at the next message pump.

// The screen the sequence draws on (the loading screen).
class ISplashScreen {
 public:
  virtual ~ISplashScreen() = default;
  // Its camera set up and its frames presented.
  virtual void Prepare() = 0;
  // Makes the named picture current, with its resolution variant.
  virtual void LoadImage(const char* name) = 0;
  // Drops the current picture from the screen and its cache.
  virtual void ReleaseImage() = 0;
  // Draws the current picture with alpha 0 .. 255.
  virtual void Draw(float alpha) = 0;
};

// What the sequence reads of the system; a null entry uses the system's own.
struct SSplashSystem {
  double (*now)() = nullptr;  // seconds
  void (*sleep)(unsigned ms) = nullptr;
  void (*pumpMessages)() = nullptr;
  // Updates the input devices and answers whether a key counts as pressed.
  bool (*readKey)() = nullptr;
  // The quit flag: once it is set (a quit message was pumped), the sequence returns at once.
  bool (*quitRequested)() = nullptr;
};

constexpr double kSplashHoldSeconds = 3.0;
constexpr double kSplashMinimumHoldSeconds = 0.25;
constexpr float kSplashFadePerSecond = 255.0f;

void PlaySplashSequence(ISplashScreen& screen, const SSplashSystem& system);

// The sequence on the loading screen (its camera set up, presenting its own frames, pictures
// with their resolution variant) with the system's clock, message pump and input (the kit's
// devices and the input hub). Called once by the game master's start.
void ShowSplashScreens();
