/*
 * Lets the renderer reach the application around it for settings, debug text, input and game state
 * without depending on its classes. Callers go through RenderShell(), which yields whatever
 * InstallRenderShell set last, or a null shell whose answers amount to nothing found, nothing
 * active and no input. Unlike the font manager's accessor, this one does not end a quad run.
 */
#pragma once
#include <cstdint>

#include "core/PInstalled.h"

class PNullRenderShell;

// The application shell.
class IRenderShell {
 public:
  using Null = PNullRenderShell;  // the default while no provider is installed
  virtual ~IRenderShell() = default;
  virtual int SettingsGetInt(const char* section, const char* key, int defaultValue) = 0;
  // Non-zero when found; the buffer is left alone when not.
  virtual int SettingsGetString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, int length) = 0;
  virtual void SettingsSetValue(const char* section, const char* key, const char* value) = 0;
  virtual const char* LoadingText() = 0;         // "IDS_LOADING" of the text table
  virtual void DebugText(const char* text) = 0;  // the framework's debug text output
  virtual bool DebugMenuActive() = 0;
  virtual void DrawDebugMenu(float scale, float x, float y, float depth, int colour, int flag) = 0;
  virtual uint32_t InputKeyWord() = 0;
  virtual void ControllerMotion(float acceleration[3], float* gyro) = 0;
  virtual void TouchState(int* count, float values[4]) = 0;
  virtual const char* GameStateText() = 0;
};
inline IRenderShell& RenderShell() { return PInstalled<IRenderShell>::Get(); }
inline void InstallRenderShell(IRenderShell* shell) { PInstalled<IRenderShell>::Install(shell); }

// The default IRenderShell, in place while no provider is installed.
class PNullRenderShell : public IRenderShell {
 public:
  // Hands back the caller's default, so settings read before a shell is installed take their
  // built-in values.
  int SettingsGetInt(const char* section, const char* key, int defaultValue) override {
    return defaultValue;
  }
  // Answers not found and ignores defaultValue; the buffer stays as the caller left it.
  int SettingsGetString(const char* section, const char* key, const char* defaultValue,
                        char* buffer, int length) override {
    return 0;
  }
  void SettingsSetValue(const char* section, const char* key, const char* value) override {}
  // Null rather than an empty string, so callers must test it before use.
  const char* LoadingText() override { return nullptr; }
  void DebugText(const char* text) override {}
  bool DebugMenuActive() override { return false; }
  void DrawDebugMenu(float scale, float x, float y, float depth, int colour, int flag) override {}
  uint32_t InputKeyWord() override { return 0; }
  void ControllerMotion(float acceleration[3], float* gyro) override {}
  // Leaves count and values unwritten.
  void TouchState(int* count, float values[4]) override {}
  const char* GameStateText() override { return nullptr; }
};
