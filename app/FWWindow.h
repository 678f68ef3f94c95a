#pragma once
#include <cstdint>

#include "app/CommandLine.h"
#include "app/FWApplication.h"

class CDI;

// The framework kit's window layer: the one application window with its OpenGL context, the
// window procedure and the per-turn dispatch into the process's FWApplication. Main thread
// only.

// The window layer's two flags: initialised (the result of OnInit) and running (first the
// result of OnInit, then of each OnIdle).
class FWWindow {
 public:
  explicit FWWindow(FWApplication* application);
  virtual ~FWWindow();
  FWWindow(const FWWindow&) = delete;
  FWWindow& operator=(const FWWindow&) = delete;

  // While initialised and running: updates the kit's input devices, then OnIdle decides the
  // running flag. Otherwise: OnShutdown (only after a successful OnInit), then the context
  // and the window go, which posts the quit message.
  void UpdateTurn();
  // While initialised and running: makes the context current and calls OnFrame.
  void RenderTurn();
  // OnShutdown when OnInit succeeded, then the context and the window go.
  void Shutdown();

  bool IsInitialised() const { return m_initialised; }
  bool IsRunning() const { return m_running; }
  virtual bool HasWindow() const = 0;
  FWApplication* GetApplication() const { return m_application; }

  // The window procedure: handles one message, answers its result.
  virtual intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

 protected:
  // Destroys the context and the window (nothing when there is none).
  virtual void DestroyWindow() = 0;
  // Calls OnInit and sets both flags from its answer.
  void InitApplication(int argc, char** argv);

  FWApplication* m_application;
  bool m_initialised = false;
  bool m_running = false;
};

// The game's window: single instance, argument file, display settings, the display
// configuration dialog, the window and its context, then the application's OnInit.
class FWWin32GLWindow : public FWWindow {
 public:
  // How construction ended.
  enum class Outcome {
    Created,         // window and context exist; OnInit ran (see IsInitialised)
    AlreadyRunning,  // another instance runs: it was asked to come to the front
    Cancelled,       // the display configuration dialog was cancelled
    NoWindow,        // the window or its context could not be created
  };

  // Runs the start-up (the quit flag is set for every outcome but Created). argc/argv: the
  // command line's list; mode and startup: the application's records (mode receives what the
  // window got).
  FWWin32GLWindow(int argc, char** argv, FWDisplayMode* mode, FWStartupInfo* startup);
  // Shutdown, then the display settings are written back (when they were read) and the
  // instance lock is given up.
  ~FWWin32GLWindow() override;

  // The window of the process (the last one constructed and not yet deleted), or null.
  static FWWin32GLWindow* GetWindow();

  Outcome GetOutcome() const { return m_outcome; }
  // OnInit was called and answered true.
  bool InitSucceeded() const { return m_initSucceeded; }
  bool HasWindow() const override { return m_hasWindow; }

  // The command line's list and the argument file's (empty when there was no file).
  const SArgumentList& GetCommandLineArguments() const { return m_commandLine; }
  const CArgumentText& GetArgumentFile() const { return m_argumentFile; }

  intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

 protected:
  void DestroyWindow() override;

 private:
  void Start(FWStartupInfo* startup);
  void ScanOptions(const SArgumentList& list);
  bool CreateGLWindow(const char* title);
  void OnSize(uintptr_t kind, int width, int height);

  SArgumentList m_commandLine;
  CArgumentText m_argumentFile;
  FWDisplayMode* m_mode;
  Outcome m_outcome = Outcome::NoWindow;
  bool m_hasWindow = false;
  bool m_fullScreen = false;
  bool m_settingsLoaded = false;
  bool m_instanceLocked = false;
  bool m_initSucceeded = false;
  bool m_inInit = false;
  // Size and activation changes that arrived before OnInit finished, handed on after it.
  bool m_resizePending = false;
  int m_activationPending = -1;
};

// Empties the window message queue: the quit message sets the quit flag, every other message
// goes to the window procedure of the process's window. A later start's request to come to
// the front restores and raises the window. Installed as the system's message pump.
void FWPumpMessages();

// Where the window procedure sends the touch and gesture messages: the desktop input hub
// (null: nowhere). Set by the application when it creates the hub and cleared when it goes.
void FWSetInputHub(CDI* hub);
CDI* FWGetInputHub();

// The video players' graph event message and the application's handler of it.
constexpr uint32_t kFWMessageVideoEvent = 0x0500;
using FWVideoEventHandler = void (*)(uintptr_t wParam, intptr_t lParam);
void FWSetVideoEventHandler(FWVideoEventHandler handler);
