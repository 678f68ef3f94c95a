/*
 * Defines the application record, fills its option fields from the command line, and presents it
 * to the engine, input and replay layers through small adapters. Parsing, the check for unknown
 * options and the usage line all walk kOptions, so a new row there is read, accepted and listed at
 * once. SettleAppDataRoot reads the package and local flags and the working folder, so it has to
 * run after those are set. The adapters keep no copies: a call reads the globals at that moment or
 * forwards to the window and system functions.
 */
#include "app/SAppRecord.h"

#include <cstring>

#include "app/CommandLine.h"
#include "app/AppEntry.h"
#include "app/QuitFlag.h"
#include "app/SplashSequence.h"
#include "core/crash/CrashHandler.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "engine/replay/PLevelReplay.h"
#include "services/save/SaveFolder.h"
#include "services/input/SInputShellHooks.h"
#include "core/PSystem.h"
#include "engine/PEngineLog.h"
#include "engine/IShell.h"
#include "platform/os/OsGLWindow.h"

#ifndef KORVANTA_DEVELOPMENT_FOLDER
#define KORVANTA_DEVELOPMENT_FOLDER ""
#endif

SAppRecord g_AppRecord;

// Pointers are merely overwritten with null; what they pointed to is not released here, so that
// has to happen beforehand.
void ClearAppRecord() { g_AppRecord = SAppRecord{}; }

// Five calls lead from kAppStateStart to kAppStateRunning. Running, the overlay and the debug menu
// fall to the default and hold until something else sets the state.
int NextAppState(int state) {
  switch (state) {
    case kAppStateStart:
      return kAppStateWarmUp1;
    case kAppStateWarmUp1:
      return kAppStateWarmUp2;
    case kAppStateWarmUp2:
      return kAppStateWarmUp3;
    case kAppStateWarmUp3:
      return kAppStateWarmUp4;
    case kAppStateWarmUp4:
      return kAppStateRunning;
    default:
      return state;
  }
}

bool IsAppRenderState(int state) {
  return state == kAppStateRunning || state == kAppStateOverlay || state == kAppStateDebugMenu;
}

namespace {

// kSet writes 1, kClear writes 0, kDecimal reads the number behind the name, and kWord stores the
// row's own fixed word.
enum class OptionKind { kSet, kClear, kDecimal, kWord };

// One table row. The kind decides which member pointer is used: wordField for kWord, intField for
// the other kinds. ParseAppOptions goes through it unchecked, so a row must set the one that fits
// its kind.
struct AppOption {
  const char* name;
  OptionKind kind;
  int SAppRecord::*intField;
  uint32_t SAppRecord::*wordField;
  uint32_t word;    // the value of a kWord option
  int largest = 0;  // a kDecimal option's largest value (its smallest is 0, the default)
};

// Render-target and shadow-map sides beyond this are no size a device gives.
constexpr int kLargestSide = 16384;

// In the order they are tried.
constexpr AppOption kOptions[] = {
    {"-distro", OptionKind::kSet, &SAppRecord::distro, nullptr, 0},
    {"-local", OptionKind::kSet, &SAppRecord::local, nullptr, 0},
    {"-package", OptionKind::kSet, &SAppRecord::package, nullptr, 0},
    {"-clipcursor", OptionKind::kSet, &SAppRecord::clipCursor, nullptr, 0},
    {"-noclipcursor", OptionKind::kClear, &SAppRecord::clipCursor, nullptr, 0},
    {"-goidle", OptionKind::kSet, &SAppRecord::goIdle, nullptr, 0},
    {"-gominimized", OptionKind::kSet, &SAppRecord::goMinimized, nullptr, 0},
    {"-nogominimized", OptionKind::kClear, &SAppRecord::goMinimized, nullptr, 0},
    {"-limited", OptionKind::kSet, &SAppRecord::limited, nullptr, 0},
    {"-hdr", OptionKind::kSet, &SAppRecord::hdr, nullptr, 0},
    {"-ldr", OptionKind::kClear, &SAppRecord::hdr, nullptr, 0},
    {"-rx", OptionKind::kDecimal, &SAppRecord::rtWidth, nullptr, 0, kLargestSide},
    {"-ry", OptionKind::kDecimal, &SAppRecord::rtHeight, nullptr, 0, kLargestSide},
    {"-sx", OptionKind::kDecimal, &SAppRecord::shadowWidth, nullptr, 0, kLargestSide},
    {"-sy", OptionKind::kDecimal, &SAppRecord::shadowHeight, nullptr, 0, kLargestSide},
    {"-vp", OptionKind::kWord, nullptr, &SAppRecord::vertexPacking, kVertexPackingWord},
    {"-va", OptionKind::kDecimal, &SAppRecord::vertexAlign, nullptr, 0, 256},
    {"-strips", OptionKind::kSet, &SAppRecord::strips, nullptr, 0},
};

// The window's options (FWWindow reads them); a hex one takes "-dipsw<hex>".
constexpr struct {
  const char* name;
  bool hex;
} kWindowOptions[] = {{"-dipsw", true}, {"-config", false}, {"-noconfig", false}};

}  // namespace

const char* FindUnknownOption(int argc, char** argv) {
  // Starts at 1, since entry 0 is conventionally the program's own name.
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv != nullptr ? argv[i] : nullptr;
    if (argument == nullptr || argument[0] != '-') {
      continue;
    }
    bool known = false;
    for (const AppOption& option : kOptions) {
      if (MatchOption(argument, option.name)) {
        int value = 0;
        // A matching name is enough except for a decimal option, which needs a readable number as
        // well. The range is not tested here: "-rx20000" counts as known, although ParseAppOptions
        // ignores it for exceeding 16384.
        known = option.kind != OptionKind::kDecimal || ReadOptionInt(argument, option.name, &value);
        break;
      }
    }
    for (const auto& option : kWindowOptions) {
      if (!known && MatchOption(argument, option.name)) {
        uint32_t word = 0;
        known = !option.hex || ReadOptionHex(argument, option.name, &word);
      }
    }
    if (!known) {
      // This is the caller's own argv entry, not a copy, so it lives as long as argv does.
      return argument;
    }
  }
  return nullptr;
}

std::string AppOptionsUsage() {
  std::string line = "options:";
  for (const AppOption& option : kOptions) {
    line += std::string(" ") + option.name + (option.kind == OptionKind::kDecimal ? "<n>" : "");
  }
  for (const auto& option : kWindowOptions) {
    line += std::string(" ") + option.name + (option.hex ? "<hex>" : "");
  }
  return line;
}

// Each match writes its field straight away, so the later of two opposing arguments wins: "-hdr
// -ldr" leaves hdr at 0. Fields no argument names keep what the record held before.
void ParseAppOptions(SAppRecord& record, int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv != nullptr ? argv[i] : nullptr;
    if (argument == nullptr || argument[0] != '-') {
      continue;
    }
    // A match covers only the length of the option's name, which is how "-rx1024" finds "-rx". A
    // row whose name is the beginning of another's must therefore stand after it, or it would
    // catch the longer option's arguments.
    for (const AppOption& option : kOptions) {
      if (!MatchOption(argument, option.name)) {
        continue;
      }
      switch (option.kind) {
        case OptionKind::kSet:
          record.*option.intField = 1;
          break;
        case OptionKind::kClear:
          record.*option.intField = 0;
          break;
        case OptionKind::kWord:
          record.*option.wordField = option.word;
          break;
        case OptionKind::kDecimal: {
          int value = 0;
          if (!ReadOptionInt(argument, option.name, &value)) {
            break;  // no number: the value stays
          }
          // A number out of range is dropped, not clamped: "-va256" is stored, while "-va300" logs
          // a warning and leaves vertexAlign as it was.
          if (value < 0 || value > option.largest) {
            PENGINE_WARNING("option %s: %d is outside 0..%d; ignored", option.name, value,
                            option.largest);
            break;
          }
          record.*option.intField = value;
          break;
        }
      }
      // The breaks inside the switch leave only the switch; this one ends the table walk, so one
      // argument never acts on two rows.
      break;
    }
  }
}

const char* GetAppDevelopmentFolder() { return KORVANTA_DEVELOPMENT_FOLDER; }

bool SetAppPath(char (&field)[kAppPathChars], const char* text, bool folder) {
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  const bool slash = folder && n > 0 && text[n - 1] != '/';
  // The terminator needs a place too. With 260 characters in the field, a text of 259 fits as it
  // is, but only 258 fit when a '/' has to be added.
  if (n + (slash ? 1 : 0) >= sizeof field) {
    field[0] = '\0';
    return false;
  }
  // Null text arrives here with n at 0 and must not be handed to memmove. memmove, unlike memcpy,
  // also allows text to lie inside field, as when a field is given its own content back to gain
  // the slash.
  if (n > 0) {
    std::memmove(field, text, n);
  }
  if (slash) {
    field[n] = '/';
  }
  field[n + (slash ? 1 : 0)] = '\0';
  return true;
}

bool SettleAppDataRoot(SAppRecord& record) {
  // Tested first, so "-package" wins when "-local" is given as well.
  if (record.package) {
    record.dataRoot[0] = '\0';
    return true;
  }
  // The final false means no '/' is appended, so the chosen folder must already end in one.
  return SetAppPath(record.dataRoot,
                    record.local ? record.workingFolder : GetAppDevelopmentFolder(), false);
}

namespace {

// What the replay asks of the application: the save folder and the active controller's buttons.
class AppReplayShell : public IReplayShell {
 public:
  const char* GetSaveFolder() override { return g_SaveFolderPath; }
  bool IsButtonDown(int index) override {
    // Looked up on every call, because the active controller can change or be absent; with none,
    // the button reads as not down.
    PController* controller = GetControllerMaster()->GetActiveController();
    return controller != nullptr && controller->IsButtonDown(index) != 0;
  }
  bool WasButtonPressed(int index) override {
    PController* controller = GetControllerMaster()->GetActiveController();
    return controller != nullptr && controller->WasButtonPressed(index) != 0;
  }
};
AppReplayShell g_replayShell;

// The application record and window as the engine and the input layer read them.
class AppShell : public PNullShell {
 public:
  float AspectRatio() override { return g_RenderApp.aspect; }
  bool LocalOrPackageMode() override { return g_AppRecord.local != 0 || g_AppRecord.package != 0; }
  bool DistributionMode() override { return g_AppRecord.distro != 0; }
  const char* AppDataRoot() override { return g_AppRecord.dataRoot; }
  bool FullScreen() override { return g_RenderApp.fullScreen != 0; }
  bool GetWindowPosition(int* x, int* y) override { return OsGetGLWindowPosition(x, y); }
  void MoveWindow(int x, int y) override { OsMoveGLWindow(x, y); }
  void SetWindowClientSize(int width, int height) override {
    OsSetGLWindowClientSize(width, height);
  }
  // The leading :: here and in the methods below picks the global function. Without it the name
  // would find this member, which would call itself without end.
  void SetCrashDialogUnattended() override { ::SetCrashDialogUnattended(); }
  void PumpMessages() override { ::PumpMessages(); }
  int GetAppState() override { return g_AppRecord.state; }
  void SetAppState(int state) override { g_AppRecord.state = state; }
  void FocusWindow() override { OsRaiseGLWindow(); }
  void ShowSplashScreens() override { ::ShowSplashScreens(); }
  void RequestQuit() override { ::RequestQuit(); }
};

class AppInputShell : public IInputShell {
 public:
  void GetViewSize(int* width, int* height) override {
    *width = g_RenderApp.windowWidth;
    *height = g_RenderApp.windowHeight;
  }
  int GetClockTicks() override {
    // Until the record has a clock, the input layer sees tick 0.
    return g_AppRecord.clock != nullptr ? g_AppRecord.clock->ticks : 0;
  }
};
}  // namespace

void ConnectReplayShell() { SetReplayShell(&g_replayShell); }

// The shell is built on the first call and every later call returns the same object, so callers
// may keep the reference.
IShell& AppShellProvider() {
  static AppShell shell;
  return shell;
}

IInputShell& AppInputShellProvider() {
  static AppInputShell shell;
  return shell;
}
