#pragma once
#include "core/PInstalled.h"

class PNullLoadingScreen;

// The loading screen as the engine's state machines drive it: its state and the time spent in
// it, and the two fades. The loading screen module provides it; the default never covers the
// screen, so no state machine sees a full screen.
class ILoadingScreen {
 public:
  using Null = PNullLoadingScreen;  // the default while no provider is installed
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
inline ILoadingScreen& EngineLoadingScreen() { return PInstalled<ILoadingScreen>::Get(); }

// The default ILoadingScreen, in place while no provider is installed.
class PNullLoadingScreen : public ILoadingScreen {
 public:
  int GetState() const override { return LOAD_NONE; }
  float GetTimeInState() const override { return 0.0f; }
  void FadeIn(const char*, const char*) override {}
  void FadeOut(const char*) override {}
};
