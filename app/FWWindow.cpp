/*
 * Runs the game's window from start-up to teardown. The constructor goes through instance lock,
 * argument file, settings, dialog, window and OnInit in that order; an end before the window
 * exists sets the quit flag and leaves an outcome for the caller. Afterwards the pump feeds
 * messages to the window procedure, which passes them to the application, while update and render
 * turns drive OnIdle and OnFrame. Size and activation changes that come during OnInit are held
 * back and delivered after it. File-level pointers lead the pump and the window procedure to the
 * current window, input hub and video handler.
 */
#include "app/FWWindow.h"

#include <cstdio>
#include <string>

#include "app/DisplaySettings.h"
#include "app/QuitDialog.h"
#include "app/QuitFlag.h"
#include "services/input/CDI.h"
#include "core/PSystem.h"
#include "engine/PEngineLog.h"
#include "engine/IAudioMaster.h"
#include "platform/input/FWInput.h"
#include "platform/input/FWTouch.h"
#include "platform/os/OsGLWindow.h"
#include "platform/os/OsMessagePump.h"
#include "platform/os/OsProcess.h"
#include "platform/os/OsSingleInstance.h"
#include "platform/os/OsWindowMessages.h"
#include "render/device/DisplayDevices.h"
#include "render/device/GLStateShadow.h"

namespace {

// Not owned: set by the constructor and cleared by the destructor of the same window.
FWWin32GLWindow* g_window = nullptr;
CDI* g_inputHub = nullptr;
FWVideoEventHandler g_videoHandler = nullptr;

constexpr uint32_t kSwitchLowResolution = 0x40000000u;

// The lock is named after the title when that is a plain name.
std::string InstanceName(const char* title) {
  std::string name = title != nullptr ? title : "";
  // Separators, "." and ".." have a meaning in paths, so a title such as "a/b" falls back to the
  // fixed name, as an empty one does.
  for (char c : name) {
    if (c == '/' || c == '\\') {
      return "Korvanta";
    }
  }
  if (name.empty() || name == "." || name == "..") {
    return "Korvanta";
  }
  return name;
}

// Brings messages from the kit's input layer into the same window procedure that the pump uses.
// The user pointer is the window registered in CreateGLWindow; DestroyWindow takes it back.
std::intptr_t KitMessage(void* user, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
  return static_cast<FWWin32GLWindow*>(user)->HandleMessage(message, wParam, lParam);
}

}  // namespace

// --- FWWindow ---

FWWindow::FWWindow(FWApplication* application) : m_application(application) {}

FWWindow::~FWWindow() = default;

// Both flags change only after OnInit has returned, so the window still counts as uninitialised
// while OnInit runs. A null application counts as a failed start.
void FWWindow::InitApplication(int argc, char** argv) {
  const bool ok = m_application != nullptr && m_application->OnInit(argc, argv);
  m_initialised = ok;
  m_running = ok;
}

void FWWindow::UpdateTurn() {
  if (m_initialised && m_running) {
    FWInputUpdate();
    // When OnIdle answers false this turn just ends; the next UpdateTurn does the shutdown, and
    // RenderTurn draws nothing in between.
    m_running = m_application->OnIdle();
    return;
  }
  Shutdown();
}

void FWWindow::RenderTurn() {
  if (!m_initialised || !m_running) {
    return;
  }
  OsGLMakeCurrent();
  m_application->OnFrame();
}

void FWWindow::Shutdown() {
  // The flags are cleared before the call, so a repeated or nested Shutdown does not call
  // OnShutdown twice. The application goes first, while its window and context still exist.
  if (m_initialised) {
    m_initialised = false;
    m_running = false;
    m_application->OnShutdown();
  }
  if (HasWindow()) {
    DestroyWindow();
  }
}

// --- FWWin32GLWindow ---

FWWin32GLWindow::FWWin32GLWindow(int argc, char** argv, FWDisplayMode* mode, FWStartupInfo* startup)
    : FWWindow(FWApplication::GetApplication()), m_mode(mode) {
  // A null list counts as empty, so ScanOptions never reads through it.
  m_commandLine.argc = argv != nullptr ? argc : 0;
  m_commandLine.argv = argv;
  // Set before Start, because messages can already be pumped while the start-up runs.
  g_window = this;
  OsSetMessagePump(&FWPumpMessages);
  FWStartupInfo none;
  Start(startup != nullptr ? startup : &none);
}

FWWin32GLWindow::~FWWin32GLWindow() {
  // Must be called here and not left to the base destructor: HasWindow and DestroyWindow are pure
  // virtual there.
  Shutdown();
  // A start that ended at the instance check has read nothing and must not overwrite the stored
  // settings.
  if (m_settingsLoaded) {
    SaveDisplaySettings();
  }
  // Released after the settings are written, so a following start that gets the lock reads the
  // finished values.
  if (m_instanceLocked) {
    OsReleaseSingleInstance();
  }
  if (g_window == this) {
    g_window = nullptr;
  }
}

FWWin32GLWindow* FWWin32GLWindow::GetWindow() { return g_window; }

void FWWin32GLWindow::Start(FWStartupInfo* startup) {
  // 1. Only one instance of the game runs.
  const std::string instance = InstanceName(startup->title);
  const OsInstanceState state = OsAcquireSingleInstance(instance.c_str());
  if (state == OsInstanceState::Running) {
    // Said on standard error: this start opens no window and no log.
    if (OsNotifyRunningInstance(instance.c_str())) {
      std::fprintf(stderr, "%s is already running: brought the running one to the front\n",
                   instance.c_str());
    } else {
      std::fprintf(stderr, "%s is already running (its window could not be brought to the front)\n",
                   instance.c_str());
    }
    RequestQuit();
    m_outcome = Outcome::AlreadyRunning;
    return;
  }
  // Only a lock that was really taken is released later. Without one the start goes on after a
  // warning.
  m_instanceLocked = state == OsInstanceState::First;
  if (state == OsInstanceState::NoLock) {
    PENGINE_WARNING("no instance lock for \"%s\": a second start is not detected",
                    instance.c_str());
  }

  // 2. The argument file beside the executable replaces the command line for OnInit.
  if (startup->argumentFile[0] != 0) {
    std::string folder =
        startup->argumentFolder[0] != 0 ? startup->argumentFolder : OsGetExecutableFolder();
    // With no folder known the file is not looked for, and the command line stays the list for
    // OnInit.
    if (!folder.empty()) {
      m_argumentFile.SplitFile((folder + "/" + startup->argumentFile).c_str());
    }
  }

  // 3. Display settings.
  LoadDisplaySettings();
  // From here on the destructor writes the settings back, also after a cancelled dialog or a
  // failed window.
  m_settingsLoaded = true;
  DisplaySettings& settings = GetDisplaySettings();

  // 4. Options the window layer reads from both lists, the argument file's first.
  if (m_argumentFile.IsLoaded()) {
    ScanOptions(m_argumentFile.List());
  }
  ScanOptions(m_commandLine);

  // 5. A zero view size gets the default.
  if (settings.width == 0 || settings.height == 0) {
    // One zero replaces both sizes, so 1920 x 0 becomes 1280 x 720, or 640 x 480 with the
    // low-resolution switch.
    const bool low = (settings.switches & kSwitchLowResolution) != 0;
    settings.width = low ? 640 : 1280;
    settings.height = low ? 480 : 720;
  }

  // 6. The configuration dialog, or the stored mode.
  DisplaySettings work = settings;
  // The dialog edits the copy, so cancelling it leaves the chosen display options in the record as
  // they were.
  if (settings.configure != 0) {
    if (g_RenderApp.appTitle[0] == 0) {
      std::snprintf(g_RenderApp.appTitle, sizeof g_RenderApp.appTitle, "%s", startup->title);
    }
    if (RunDisplayDialog(&work, work.switches) != 1) {
      // The question is answered: the next start does not ask again and then end.
      settings.configure = 0;
      RequestQuit();
      m_outcome = Outcome::Cancelled;
      return;
    }
    // An accepted dialog is not shown again at the next start unless an option asks for it.
    work.configure = 0;
  }
  // The record takes the copy after this call and before CreateGLWindow, which reads the record
  // and not the copy.
  ApplyDisplaySettings(&work);
  settings = work;

  // 7-9. The window and its context.
  if (!CreateGLWindow(startup->title)) {
    RequestQuit();
    m_outcome = Outcome::NoWindow;
    return;
  }
  m_outcome = Outcome::Created;

  // 10. The application's start-up, with the argument file's list when there was one.
  const SArgumentList& list = m_argumentFile.IsLoaded() ? m_argumentFile.List() : m_commandLine;
  // Marks the time in which OnSize and HandleMessage keep changes for later instead of dropping
  // them.
  m_inInit = true;
  InitApplication(list.argc, list.argv);
  m_inInit = false;
  // Kept apart from m_initialised, which Shutdown clears again.
  m_initSucceeded = m_initialised;
  // The outcome stays Created here although OnInit failed. The next UpdateTurn then calls
  // Shutdown, whose DestroyWindow posts the quit message, and the pump turns that into the quit
  // flag.
  if (!m_initialised) {
    return;
  }
  // One call is enough after several size changes, since OnSize has already stored the newest size
  // in the display mode.
  if (m_resizePending) {
    m_resizePending = false;
    m_application->OnResize(m_application->GetDisplayMode());
  }
  // -1 means that nothing arrived; 0 and 1 are the last deactivation or activation.
  if (m_activationPending >= 0) {
    m_application->OnActivate(m_activationPending == 1);
    m_activationPending = -1;
  }
}

void FWWin32GLWindow::ScanOptions(const SArgumentList& list) {
  DisplaySettings& settings = GetDisplaySettings();
  for (int i = 0; i < list.argc; ++i) {
    const char* argument = list.argv[i];
    // Null entries and plain words are passed over.
    if (argument == nullptr || argument[0] != '-') {
      continue;
    }
    if (MatchOption(argument, "-dipsw")) {
      ReadOptionHex(argument, "-dipsw", &settings.switches);
    } else if (MatchOption(argument, "-config")) {
      settings.configure = 1;
    } else if (MatchOption(argument, "-noconfig")) {
      settings.configure = 0;
    }
  }
}

bool FWWin32GLWindow::CreateGLWindow(const char* title) {
  const DisplaySettings& settings = GetDisplaySettings();
  OsGLWindowDesc desc;
  desc.title = title;
  desc.width = settings.width;
  desc.height = settings.height;
  desc.fullScreen = settings.fullScreen != 0;
  // A negative sample count asks for no antialiasing.
  desc.samples = settings.aaSamples > 0 ? settings.aaSamples : 0;
  desc.display = settings.device < 0 ? 0 : settings.device;
  if (!OsCreateGLWindow(desc)) {
    // Also on standard error: the log is not open yet.
    std::fprintf(stderr, "%s: cannot create the window: %s\n", title, OsGLLastError());
    PENGINE_ERROR("cannot create the window: %s", OsGLLastError());
    return false;
  }
  InvalidateGLState();  // a new context
  m_hasWindow = true;
  m_fullScreen = desc.fullScreen;
  // Without swap control the vertical sync setting has no effect.
  if (OsGLHasSwapControl()) {
    OsGLSetSwapInterval(settings.verticalSync != 0 ? 1 : 0);
  }
  // Missing input devices are no reason to stop: the window is kept and the start goes on.
  if (!FWInputInit()) {
    PENGINE_WARNING("the kit's input devices did not start");
  }
  FWInputSetWindowMessageHandler(&KitMessage, this);
  PSystem::SetApplicationWindow(OsGLWindowHandle());

  // Records what the system granted, which can differ from what was asked for.
  if (m_mode != nullptr) {
    OsGetGLWindowSize(&m_mode->width, &m_mode->height);
    m_mode->fullScreen = m_fullScreen ? 1 : 0;
    m_mode->samples = OsGLWindowSamples();
  }
  // When the caller's record is not the application's own, the application gets a copy. It needs
  // the size before OnInit, where FWGLApplication sets its viewport from it.
  if (m_application != nullptr && m_mode != &m_application->GetDisplayMode() && m_mode != nullptr) {
    m_application->GetDisplayMode() = *m_mode;
  }
  return true;
}

void FWWin32GLWindow::DestroyWindow() {
  if (!m_hasWindow) {
    return;
  }
  // Cleared first, so a nested call returns at once.
  m_hasWindow = false;
  // The handler goes before the input layer and the window, so no input message arrives for a
  // window that is being taken down.
  FWInputSetWindowMessageHandler(nullptr, nullptr);
  FWInputShutdown();
  PSystem::SetApplicationWindow(nullptr);
  OsDestroyGLWindow();
  // The remembered GL state belonged to the context that is now gone.
  InvalidateGLState();
  // Handled directly, without the queue; this is what posts the quit message.
  HandleMessage(OS_WM_DESTROY, 0, 0);
}

void FWWin32GLWindow::OnSize(uintptr_t kind, int width, int height) {
  if (m_application == nullptr) {
    return;
  }
  const bool minimized = kind == OS_SIZE_MINIMIZED;
  // Sound changes only when the minimised state does, so repeated size messages do not mute or
  // unmute twice. The comparison needs the old state, so SetMinimized comes after it.
  if (minimized != m_application->IsMinimized()) {
    if (minimized) {
      AudioMaster().SoundMute();
    }
    if (!minimized) {
      AudioMaster().SoundUnMute();
    }
  }
  m_application->SetMinimized(minimized);
  // A minimised window keeps its size: the application never sees 0 x 0.
  if (minimized || width <= 0 || height <= 0) {
    return;
  }
  FWDisplayMode mode = m_application->GetDisplayMode();
  mode.width = width;
  mode.height = height;
  mode.fullScreen = m_fullScreen ? 1 : 0;
  mode.samples = OsGLWindowSamples();
  // Stored even before OnInit, so the record holds the current size whether or not OnResize is
  // called below.
  m_application->GetDisplayMode() = mode;
  if (m_mode != nullptr) {
    *m_mode = mode;
  }
  if (m_initialised) {
    m_application->OnResize(mode);
  } else if (m_inInit) {
    m_resizePending = true;
  }
}

intptr_t FWWin32GLWindow::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case OS_WM_SIZE:
      OnSize(wParam, OsSizeParamWidth(lParam), OsSizeParamHeight(lParam));
      return 0;
    case OS_WM_ACTIVATE:
      // The click activation (2) is not passed on.
      if (wParam != 0 && wParam != 1) {
        return 0;
      }
      // Before and after the application's lifetime the change is dropped; during OnInit the last
      // one is kept for Start.
      if (m_initialised) {
        m_application->OnActivate(wParam == 1);
      } else if (m_inInit) {
        m_activationPending = int(wParam);
      }
      return 0;
    case OS_WM_CLOSE:
      // The window is never closed by itself.
      ShowQuitDialog();
      return 0;
    case OS_WM_GESTURENOTIFY:
      return g_inputHub != nullptr ? g_inputHub->OnGestureNotify(wParam, lParam) : 0;
    case OS_WM_GESTURE: {
      if (g_inputHub == nullptr) {
        return 0;
      }
      const intptr_t result = g_inputHub->OnGesture(wParam, lParam);
      // The hub's -1 is turned into 0 and does not leave the window procedure.
      return result == -1 ? 0 : result;
    }
    case OS_WM_TOUCH:
      return g_inputHub != nullptr ? g_inputHub->OnTouch(wParam, lParam) : 0;
    case kFWMessageVideoEvent:
      if (g_videoHandler != nullptr) {
        g_videoHandler(wParam, lParam);
      }
      return 0;
    case OS_WM_DESTROY:
      OsPostQuitMessage(0);
      return 0;
    case OS_WM_ERASEBKGND:
      // Reports the background as erased, so the system does not paint over the GL picture.
      return 1;
    case OS_WM_PAINT:
    case OS_WM_HSCROLL:
    case OS_WM_VSCROLL:
    default:
      return 0;
  }
}

// --- The message pump ---

void FWPumpMessages() {
  OsMessage message;
  while (OsPeekMessage(&message)) {
    if (message.message == OS_WM_QUIT) {
      RequestQuit();
      // The loop goes on after a quit message, so the messages queued behind it are still handled.
      // The quit flag is set even when no window exists.
      continue;
    }
    if (g_window != nullptr) {
      g_window->HandleMessage(message.message, message.wParam, message.lParam);
    }
  }
  // Looked at once per call, after the queue is empty and apart from it.
  if (OsTakeActivationRequest()) {
    OsRaiseGLWindow();
  }
}

// Only the pointer is kept: a hub must be unset before it is deleted, or the next touch message
// would reach a dead object.
void FWSetInputHub(CDI* hub) { g_inputHub = hub; }
CDI* FWGetInputHub() { return g_inputHub; }
void FWSetVideoEventHandler(FWVideoEventHandler handler) { g_videoHandler = handler; }
