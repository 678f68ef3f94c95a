#pragma once

// The loading screen as the engine's state machines drive it: its state and the time spent in
// it, and the two fades. The loading screen module implements it and the engine master
// registers the one instance at start-up; without one, no state machine sees a full screen.
class ILoadingScreen {
 public:
  enum State { LOAD_FADE_IN = 0, LOAD_FADE_OUT = 1, LOAD_NONE = 2, LOAD_FULL = 3 };

  virtual ~ILoadingScreen() = default;
  virtual int GetState() const = 0;
  // Seconds since the state was entered.
  virtual float GetTimeInState() const = 0;
  // Starts covering the screen with the named picture (extra: a second picture, may be null).
  virtual void FadeIn(const char* name, const char* extra) = 0;
  // Starts uncovering it, towards the named picture.
  virtual void FadeOut(const char* name) = 0;
};

// The registered loading screen (null: none).
void RegisterLoadingScreen(ILoadingScreen* screen);
ILoadingScreen* GetRegisteredLoadingScreen();
