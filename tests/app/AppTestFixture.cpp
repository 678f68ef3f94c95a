/*
 * Keeps the application shell's tests independent of the real display, of waiting and of each
 * other. SetUp installs a display source that answers from a fixed table of monitors and a pacer
 * on a still clock, then resets the process-wide records; TearDown takes both out and resets the
 * records again, so a derived fixture must call both. The store and file helpers prepare input for
 * a test, and RecordingApp logs the calls it receives in order, for the test to compare
 * afterwards.
 */
#include "AppTestFixture.h"

#include <SDL.h>

#include <fstream>

#include "app/FramePacer.h"
#include "app/QuitDialog.h"
#include "app/QuitFlag.h"
#include "core/crash/CrashHandler.h"
#include "app/DisplaySettings.h"
#include "core/PRegistryKey.h"
#include "platform/os/OsGLWindow.h"
#include "platform/os/OsSingleInstance.h"
#include "platform/os/OsWindowMessages.h"
#include "render/device/CDisplayDialog.h"
#include "render/device/DisplayDevices.h"
#include "render/device/RenderShell.h"

namespace {

// Video and the GL library stay loaded for the whole run: unloading the driver would show its
// own allocations as leaks with no module left to suppress them by.
class VideoEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // SDL counts these loads, so a test that closes its window does not unload the driver. A
    // failure here is not reported, and the tests still run.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      SDL_GL_LoadLibrary(nullptr);
    }
  }
};

// Registration happens during static initialisation, before the tests start, and GoogleTest owns
// and deletes the object. The variable exists only for its initialiser.
[[maybe_unused]] ::testing::Environment* const g_appEnvironment =
    ::testing::AddGlobalTestEnvironment(new VideoEnvironment);

// The order of modes matters: a mode's position is its index, and the last one doubles as the
// monitor's current mode.
struct FakeMonitor {
  const char* name;
  std::vector<OsDisplayMode> modes;
};

OsDisplayMode Mode(int w, int h, int hz = 60) {
  OsDisplayMode m;
  m.width = w;
  m.height = h;
  m.bitsPerPixel = 32;
  m.refreshRate = hz;
  return m;
}

const std::vector<FakeMonitor>& Monitors() {
  static const std::vector<FakeMonitor> monitors = {
      {"Primary",
       {Mode(640, 480), Mode(800, 600), Mode(1024, 768), Mode(1280, 720), Mode(1920, 1080)}},
      {"Second", {Mode(1024, 768, 75), Mode(1280, 1024)}},
  };
  return monitors;
}

// False past the last monitor is what ends an enumeration. Numbers count from 0 but names from 1,
// so number 0 is DISPLAY1 and the primary.
bool EnumDevice(int number, OsDisplayDevice* out) {
  if (number < 0 || number >= int(Monitors().size())) {
    return false;
  }
  *out = OsDisplayDevice{};
  std::snprintf(out->name, sizeof out->name, "DISPLAY%d", number + 1);
  std::snprintf(out->string, sizeof out->string, "%s", Monitors()[size_t(number)].name);
  out->attachedToDesktop = true;
  out->primary = number == 0;
  return true;
}

bool EnumSettings(int device, int mode, OsDisplayMode* out) {
  if (device < 0 || device >= int(Monitors().size())) {
    return false;
  }
  const auto& modes = Monitors()[size_t(device)].modes;
  // Handled before the range check because it is a marker, not an index. The second monitor
  // reports 1280x1024 at x = 4000, clear of the first one's 1920 columns.
  if (mode == kOsCurrentMode) {
    *out = modes.back();
    out->x = device * 4000;
    return true;
  }
  if (mode < 0 || mode >= int(modes.size())) {
    return false;
  }
  *out = modes[size_t(mode)];
  return true;
}

// Accepts every mode but changes nothing, so EnumSettings goes on reporting the same current mode.
bool ChangeSettings(int, const OsDisplayMode&) { return true; }

}  // namespace

namespace {
// The turn loop paced by a clock that never moves: no test waits for the display's refresh.
int64_t StillClock() { return 0; }
void NoSleep(int64_t) {}
CFramePacer g_stillPacer(&StillClock, &NoSleep);
}  // namespace

void AppTest::SetUp() {
  SetTurnPacer(&g_stillPacer);
  // Static because SetDisplaySource is given its address, and the test body runs after this
  // function has returned.
  static const SDisplaySource source = [] {
    SDisplaySource s;
    s.enumDevice = &EnumDevice;
    s.enumSettings = &EnumSettings;
    s.changeSettings = &ChangeSettings;
    return s;
  }();
  SetDisplaySource(&source);
  g_DisplaySettings = DisplaySettings{};
  g_RenderApp = RenderAppSettings{};
  ResetQuitRequest();
  OsClearPostedMessages();
  OsTakeActivationRequest();
  SetQuitQuestion(nullptr);
  SetDisplayDialogPresenter(nullptr);
}

void AppTest::TearDown() {
  SetTurnPacer(nullptr);
  OsReleaseSingleInstance();
  SetDisplaySource(nullptr);
  SetDisplayDialogPresenter(nullptr);
  SetQuitQuestion(nullptr);
  OsClearPostedMessages();
  ResetQuitRequest();
  g_DisplaySettings = DisplaySettings{};
  g_RenderApp = RenderAppSettings{};
}

// A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
void AppTest::StoreNumber(const char* name, int value) {
  OsRegKey key = nullptr;
  ASSERT_EQ(OsRegCreateKey(OsRegRoot::CurrentUser, kDisplaySettingsKey, &key), OS_REG_SUCCESS);
  OsRegSetValue(key, name, OS_REG_DWORD, &value, 4);
  OsRegCloseKey(key);
}

void AppTest::StoreText(const char* name, const std::string& text) {
  OsRegKey key = nullptr;
  ASSERT_EQ(OsRegCreateKey(OsRegRoot::CurrentUser, kDisplaySettingsKey, &key), OS_REG_SUCCESS);
  // The size includes the terminating null: "ab" is stored as 3 bytes.
  OsRegSetValue(key, name, OS_REG_SZ, text.c_str(), uint32_t(text.size() + 1));
  OsRegCloseKey(key);
}

// A file that cannot be opened reads as an empty string, so a test cannot tell it from an empty
// file.
std::string AppTest::ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string AppTest::WriteFile(const std::string& name, const std::string& text) {
  const std::string path = dir_ + "/" + name;
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the path is returned. A failed write is not reported.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

bool RecordingApp::OnInit(int argc, char** argv) {
  calls.push_back("OnInit");
  // Sampled before the base class runs, so it shows what was installed by the time OnInit was
  // called.
  crashHandlerAtInit = IsCrashHandlerInstalled();
  for (int i = 0; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  FWGLApplication::OnInit(argc, argv);
  // The base class's own result is dropped, which lets a test choose whether start-up succeeds.
  return initResult;
}

bool RecordingApp::OnIdle() {
  calls.push_back("OnIdle");
  ++idles;
  // With idleTurns 2 the first call gives 1 < 2, true, and the second 2 < 2, false; with 0 the
  // first call already answers false.
  return idleTurns < 0 || idles < idleTurns;
}

void RecordingApp::OnFrame() {
  calls.push_back("OnFrame");
  // Counted before the hook, which therefore sees 1 on the first frame.
  ++frames;
  if (onFrame != nullptr) {
    onFrame(*this);
  }
}

void RecordingApp::OnResize(const FWDisplayMode& mode) {
  // Logged before the base class is called, so anything that call records comes after it.
  calls.push_back("OnResize(" + std::to_string(mode.width) + "x" + std::to_string(mode.height) +
                  ")");
  FWGLApplication::OnResize(mode);
}

// The caller closes the window with OsDestroyGLWindow; AppTest::TearDown does not.
bool OpenHiddenGLWindow(const char* title, int width, int height) {
  OsGLWindowDesc desc;
  desc.title = title;
  desc.width = width;
  desc.height = height;
  desc.hidden = true;
  return OsCreateGLWindow(desc);
}
