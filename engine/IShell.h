#pragma once
#include "core/PInstalled.h"

void PumpMessages();  // the system's message queue (core)

class PNullShell;

// The application: process-wide values of its record and its window.
class IShell {
 public:
  using Null = PNullShell;  // the default while no provider is installed
  virtual ~IShell() = default;
  virtual float AspectRatio() = 0;        // the application's (window's) aspect ratio
  virtual bool LocalOrPackageMode() = 0;  // "-local" or "-package" given
  virtual bool DistributionMode() = 0;    // "-distro" given
  virtual const char* AppDataRoot() = 0;
  virtual bool FullScreen() = 0;
  // The window's left and top edges; false without a window to move.
  virtual bool GetWindowPosition(int* x, int* y) = 0;
  virtual void MoveWindow(int x, int y) = 0;  // keeps its size
  // Resizes the window so that its client area has that size (keeping its position and
  // adding the frame for its style) and shows it.
  virtual void SetWindowClientSize(int width, int height) = 0;
  virtual void SetCrashDialogUnattended() = 0;  // the crash dialog closes at once from now on
  virtual void PumpMessages() = 0;              // the application's window messages
  virtual int GetAppState() = 0;                // the application state
  virtual void SetAppState(int state) = 0;
  virtual void FocusWindow() = 0;        // keyboard focus to the application window
  virtual void ShowSplashScreens() = 0;  // the splash sequence, once at the game's start
  // Sets the application's quit flag: the turn loop ends after the current turn.
  virtual void RequestQuit() = 0;
};
inline IShell& Shell() { return PInstalled<IShell>::Get(); }
inline void InstallShell(IShell* shell) { PInstalled<IShell>::Install(shell); }

// The default IShell, in place while no provider is installed.
class PNullShell : public IShell {
 public:
  float AspectRatio() override { return 0.0f; }
  bool LocalOrPackageMode() override { return false; }
  bool DistributionMode() override { return false; }
  const char* AppDataRoot() override { return ""; }
  bool FullScreen() override { return false; }
  bool GetWindowPosition(int* x, int* y) override { return false; }
  void MoveWindow(int x, int y) override {}
  void SetWindowClientSize(int width, int height) override {}
  void SetCrashDialogUnattended() override {}
  void PumpMessages() override { ::PumpMessages(); }
  int GetAppState() override { return 0; }
  void SetAppState(int state) override {}
  void FocusWindow() override {}
  void ShowSplashScreens() override {}
  void RequestQuit() override {}
};
