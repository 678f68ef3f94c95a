#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FWApplication.h"
#include "platform/os/OsDisplay.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

// The application shell's tests: per-test configuration and runtime folders (registry
// stand-in, instance lock), two fake monitors, and the shell's process-wide records reset.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Stores a number or a text in the display settings' registry key.
  void StoreNumber(const char* name, int value);
  void StoreText(const char* name, const std::string& text);
  // The registry stand-in's file.
  std::string RegistryFile() const { return config_ + "/Tesmaro/Korvanta/registry.ini"; }
  static std::string ReadText(const std::string& path);
  std::string WriteFile(const std::string& name, const std::string& text);

  std::string dir_ = testenv::FreshDir();
  std::string config_ = dir_ + "/config";
  std::string runtime_ = dir_ + "/run";
  testenv::ScopedEnv configEnv_{"XDG_CONFIG_HOME", config_.c_str()};
  testenv::ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.c_str()};
};

// Opens the hidden test window with its GL context (SDL's offscreen driver); false with the
// reason in OsGLLastError.
bool OpenHiddenGLWindow(const char* title, int width, int height);

// The fake monitors: 0 "Primary" (640x480 .. 1920x1080), 1 "Second" (1024x768, 1280x1024).
constexpr int kPrimaryModes = 5;

// An application that records the window layer's calls.
class RecordingApp : public FWGLApplication {
 public:
  bool initResult = true;
  bool crashHandlerAtInit = false;  // the crash handler was installed when OnInit ran
  int idleTurns = -1;               // OnIdle answers false once this many turns ran (-1: never)
  std::vector<std::string> calls;
  std::vector<std::string> arguments;
  int frames = 0;
  int idles = 0;
  void (*onFrame)(RecordingApp& app) = nullptr;

  bool OnInit(int argc, char** argv) override;
  void OnShutdown() override { calls.push_back("OnShutdown"); }
  bool OnIdle() override;
  void OnActivate(bool active) override {
    calls.push_back(active ? "OnActivate(1)" : "OnActivate(0)");
  }
  void OnFrame() override;
  void OnResize(const FWDisplayMode& mode) override;
};
