#pragma once
// A loading screen whose state and time the test sets; it records the fades it is asked for.
#include <string>
#include <vector>

#include "engine/ILoadingScreen.h"

class FakeLoadingScreen : public ILoadingScreen {
 public:
  // Installs itself; the destructor installs the previous one again.
  FakeLoadingScreen() : m_previous(&EngineLoadingScreen()) {
    PInstalled<ILoadingScreen>::Install(this);
  }
  ~FakeLoadingScreen() override { PInstalled<ILoadingScreen>::Install(m_previous); }

  int GetState() const override { return state; }
  float GetTimeInState() const override { return timeInState; }
  void FadeIn(const char* name, const char* extra) override {
    calls.push_back(std::string("in ") + (name != nullptr ? name : ""));
    if (state != LOAD_FADE_IN) {
      timeInState = 0.0f;
    }
    state = LOAD_FADE_IN;
  }
  void FadeOut(const char* name) override {
    calls.push_back(std::string("out ") + (name != nullptr ? name : ""));
    if (state != LOAD_FADE_OUT) {
      timeInState = 0.0f;
    }
    state = LOAD_FADE_OUT;
  }

  int state = LOAD_NONE;
  float timeInState = 0.0f;
  std::vector<std::string> calls;

 private:
  ILoadingScreen* m_previous;
};
