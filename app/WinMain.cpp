#include "app/WinMain.h"

#include <cstdio>

#include "app/CommandLine.h"
#include "app/FWApplication.h"
#include "app/FWWindow.h"
#include "app/FramePacer.h"
#include "app/QuitFlag.h"
#include "app/SAppRecord.h"
#include "core/crash/CrashHandler.h"
#include "platform/os/OsCursor.h"
#include "platform/os/OsGLWindow.h"
#include "platform/os/OsWindowState.h"
#include "render/device/RenderShell.h"

void* g_hInstance = nullptr;

namespace {
int g_exitStatus = 0;

// What the crash handler asks of the application: the window that owns the report box, and the
// cursor and screen saver as they were before the process ends.
class AppCrashShell : public ICrashShell {
 public:
  void* OwnerWindow() override { return OsGLWindowHandle(); }
  void RestoreDesktop() override {
    if (g_AppRecord.cursorClipped != 0) {
      OsReleaseCursor();
    }
    if (g_AppRecord.initialised != 0) {
      OsSetScreenSaverEnabled(g_AppRecord.screenSaver != 0);
    }
  }
};
AppCrashShell g_crashShell;

}  // namespace

int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand) {
  (void)previousInstance;
  (void)showCommand;
  SetCrashShell(&g_crashShell);
  InstallCrashHandler();
  g_hInstance = instance;
  g_exitStatus = 1;

  SArgumentList arguments = SplitCommandLine(commandLine);
  FWApplication* application = FWApplication::GetApplication();
  if (application == nullptr) {
    FreeArgumentList(arguments);
    RemoveCrashHandler();
    return 1;
  }

  auto* window = new FWWin32GLWindow(arguments.argc, arguments.argv, &application->GetDisplayMode(),
                                     &application->GetStartupInfo());
  switch (window->GetOutcome()) {
    case FWWin32GLWindow::Outcome::AlreadyRunning:
    case FWWin32GLWindow::Outcome::Cancelled:
      g_exitStatus = 0;
      break;
    case FWWin32GLWindow::Outcome::Created:
      g_exitStatus = window->InitSucceeded() ? 0 : 1;
      break;
    case FWWin32GLWindow::Outcome::NoWindow:
      break;
  }

  // The condition is tested after the render turn: the turn in which the quit message arrives
  // still updates and renders.
  while (!IsQuitRequested()) {
    FWPumpMessages();
    window->UpdateTurn();
    window->RenderTurn();
    // No faster than the display shows, and slowly while nothing can be seen.
    TurnPacer().Pace(CFramePacer::PeriodFor(g_DisplaySettings.refreshRate, OsIsGLWindowHidden()));
  }

  window->Shutdown();
  delete window;
  FreeArgumentList(arguments);
  RemoveCrashHandler();
  return 1;
}

int GetExitStatus() { return g_exitStatus; }

std::string JoinCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i] != nullptr ? argv[i] : "";
    if (!line.empty()) {
      line += ' ';
    }
    bool quote = argument[0] == 0;
    for (const char* c = argument; *c; ++c) {
      if (*c == ' ' || *c == '\t' || *c == '\n') {
        quote = true;
      }
    }
    if (quote) {
      line += '"';
    }
    line += argument;
    if (quote) {
      line += '"';
    }
  }
  return line;
}

int GameMain(int argc, char** argv) {
  if (const char* unknown = FindUnknownOption(argc, argv)) {
    std::fprintf(stderr, "korvanta: unknown option \"%s\"\nusage: korvanta [option ...]\n%s\n",
                 unknown, AppOptionsUsage().c_str());
    return 2;
  }
  std::string line = JoinCommandLine(argc, argv);
  WinMain(nullptr, nullptr, line.data(), 0);
  return GetExitStatus();
}
