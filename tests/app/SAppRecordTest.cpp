/*
 * Checks the application's start-up record and what is built on it: option parsing, the choice of
 * data root, path storage, the warm-up states and the shell. The option tests work on local
 * records passed through Parse. The shell tests instead write the globals g_AppRecord and
 * g_RenderApp and read them back through Shell() and the input hooks, which they use between
 * StartEntry and StopEntry.
 */
#include "app/SAppRecord.h"

#include "services/input/SInputShellHooks.h"
#include "engine/IShell.h"
#include "app/AppEntry.h"
#include "platform/os/OsGLWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns the start record as changed by the options. The words are taken by value, so argv points
// at writable strings that outlive the call. No program name is put in front: the first word is
// already an option, and the parser has to read it.
SAppRecord Parse(std::vector<std::string> words, SAppRecord start = {}) {
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  ParseAppOptions(start, static_cast<int>(argv.size()), argv.data());
  return start;
}

TEST(AppOptions, FlagsMatchWithoutCaseOverTheirOwnLength) {
  struct Case {
    const char* argument;
    // A pointer to member lets one table test a different field in each row.
    int SAppRecord::*field;
    // The field's value before parsing. Options that clear a field start from 1, as "-ldr" takes
    // hdr from 1 to 0, so an ignored option would show.
    int start;
    int expected;
  };
  const Case cases[] = {
      {"-distro", &SAppRecord::distro, 0, 1},
      {"-LOCAL", &SAppRecord::local, 0, 1},
      {"-localised", &SAppRecord::local, 0, 1},  // text after the name is ignored
      {"-Package", &SAppRecord::package, 0, 1},
      {"-clipcursor", &SAppRecord::clipCursor, 0, 1},
      {"-noclipcursor", &SAppRecord::clipCursor, 1, 0},
      {"-goidle", &SAppRecord::goIdle, 0, 1},
      {"-gominimized", &SAppRecord::goMinimized, 0, 1},
      {"-NOGOMINIMIZED", &SAppRecord::goMinimized, 1, 0},
      {"-limited", &SAppRecord::limited, 0, 1},
      {"-hdr", &SAppRecord::hdr, 0, 1},
      {"-ldr", &SAppRecord::hdr, 1, 0},
      {"-strips", &SAppRecord::strips, 0, 1},
      {"local", &SAppRecord::local, 0, 0},  // no leading '-': ignored
      {"-loca", &SAppRecord::local, 0, 0},  // shorter than the option
  };
  for (const Case& c : cases) {
    SAppRecord start{};
    start.*c.field = c.start;
    EXPECT_EQ(Parse({c.argument}, start).*c.field, c.expected) << c.argument;
  }
}

TEST(AppOptions, ValuesFollowTheNameDirectly) {
  SAppRecord r = Parse({"-rx1024", "-RY768", "-sx2048", "-sy512", "-va32", "-vp"});
  EXPECT_EQ(r.rtWidth, 1024);
  EXPECT_EQ(r.rtHeight, 768);
  EXPECT_EQ(r.shadowWidth, 2048);
  EXPECT_EQ(r.shadowHeight, 512);
  EXPECT_EQ(r.vertexAlign, 32);
  // "-vp" carries no number; the option alone selects the word packing.
  EXPECT_EQ(r.vertexPacking, kVertexPackingWord);
}

TEST(AppOptions, AMissingOrMalformedValueKeepsTheSetting) {
  SAppRecord start{};
  start.rtWidth = 640;
  start.rtHeight = 480;
  // In turn: no digits, letters, a number too large for an int, a negative one, and one past the
  // largest accepted size, 16384.
  for (const char* argument : {"-rx", "-rxwide", "-rx99999999999", "-rx-5", "-rx16385"}) {
    SAppRecord r = Parse({argument}, start);
    EXPECT_EQ(r.rtWidth, 640) << argument;
  }
  // The first matching option wins, later arguments still count, and the last value stands.
  SAppRecord r = Parse({"-rx", "game", "-ry100", "-ry200"}, start);
  EXPECT_EQ(r.rtWidth, 640);
  EXPECT_EQ(r.rtHeight, 200);
  // 99999999 fits in an int, so here it is the size limit that refuses the value and leaves 480.
  EXPECT_EQ(Parse({"-ry99999999"}, start).rtHeight, 480);
  SAppRecord big = Parse({"-rx16384", "-va257"}, start);
  // The limit itself is accepted, while an alignment of 257 is refused and leaves the start value.
  EXPECT_EQ(big.rtWidth, 16384);
  EXPECT_EQ(big.vertexAlign, start.vertexAlign);
}

TEST(AppOptions, UnknownAndMalformedOptionsAreNamed) {
  const struct {
    std::vector<const char*> arguments;
    // The first unknown option in argument order: with "-frobnicate" before "--help", only the
    // former is returned.
    const char* unknown;  // null: all known
  } cases[] = {
      {{"-package", "-dipsw80000000", "-rx640", "-NOCONFIG", "-localxyz", "file"}, nullptr},
      {{"-local", "-frobnicate", "--help"}, "-frobnicate"},
      {{"--help"}, "--help"},
      {{"-rxabc"}, "-rxabc"},
      {{"-dipswzz"}, "-dipswzz"},
  };
  for (const auto& c : cases) {
    // The casts only satisfy the char* signature. The words are string literals, so
    // FindUnknownOption must not write to them.
    std::vector<char*> argv{const_cast<char*>("korvanta")};
    for (const char* argument : c.arguments) {
      argv.push_back(const_cast<char*>(argument));
    }
    const char* found = FindUnknownOption(int(argv.size()), argv.data());
    // EXPECT_STREQ takes null on either side and treats it as equal only to null, so the all-known
    // row needs no separate check.
    EXPECT_STREQ(found, c.unknown) << c.arguments[0];
  }
  const std::string usage = AppOptionsUsage();
  for (const char* named : {"-local", "-package", "-rx<n>", "-dipsw<hex>", "-noconfig"}) {
    EXPECT_NE(usage.find(named), std::string::npos) << named;
  }
}

TEST(AppDataRoot, LocalWorkingFolderPackageEmptyElseDevelopment) {
  SAppRecord r{};
  std::strcpy(r.workingFolder, "/games/korvanta/");
  EXPECT_TRUE(SettleAppDataRoot(r));
  EXPECT_STREQ(r.dataRoot, GetAppDevelopmentFolder());
  r.local = 1;
  EXPECT_TRUE(SettleAppDataRoot(r));
  EXPECT_STREQ(r.dataRoot, "/games/korvanta/");
  // local is still 1 here, so this also shows that package takes precedence over it.
  r.package = 1;
  EXPECT_TRUE(SettleAppDataRoot(r));
  EXPECT_STREQ(r.dataRoot, "");
}

// A path fits whole, its added '/' included, or the field is emptied: never a cut path.
TEST(AppPaths, APathThatDoesNotFitIsRefusedWhole) {
  // The longest text a field can hold, since one of its kAppPathChars characters is the
  // terminating null.
  const std::string longest(kAppPathChars - 1, 'a');
  struct Case {
    std::string text;
    bool folder;
    bool fits;
    std::string stored;
  } cases[] = {
      {"/data", true, true, "/data/"},
      {"/data/", true, true, "/data/"},
      {"/data", false, true, "/data"},
      {"", true, true, ""},
      {longest, false, true, longest},
      {longest, true, false, ""},  // no room for the '/'
      {longest.substr(1), true, true, longest.substr(1) + "/"},
      {longest + "b", false, false, ""},
      {std::string(4095, 'c'), true, false, ""},
  };
  for (const Case& c : cases) {
    char field[kAppPathChars];
    // The old content tells a field that was emptied from one that was merely left alone when a
    // path is refused.
    std::strcpy(field, "old");
    EXPECT_EQ(SetAppPath(field, c.text.c_str(), c.folder), c.fits) << c.text.size();
    EXPECT_EQ(std::string(field), c.stored) << c.text.size();
  }
}

TEST(AppState, WarmUpSequenceThenRunning) {
  std::vector<int> seen;
  int state = kAppStateStart;
  // Each state is fed back in. Seven turns cover the four warm-up states 6, 13, 15 and 14, then 16
  // three times, which shows that 16 is where the sequence stays.
  for (int turn = 0; turn < 7; ++turn) {
    state = NextAppState(state);
    seen.push_back(state);
  }
  EXPECT_EQ(seen, (std::vector<int>{6, 13, 15, 14, 16, 16, 16}));
  // States outside the warm-up sequence map to themselves, so a turn does not move them.
  for (int other : {0, 1, 35, 36, 99}) {
    EXPECT_EQ(NextAppState(other), other);
  }
  for (int s : {0, 2, 6, 13, 15, 14}) {
    EXPECT_FALSE(IsAppRenderState(s)) << s;
  }
  for (int s : {16, 35, 36}) {
    EXPECT_TRUE(IsAppRenderState(s)) << s;
  }
}

TEST(AppShell, TheShellsReadTheRecord) {
  // The record is global; clearing it first keeps values from other tests out of the two false
  // checks below.
  ClearAppRecord();
  StartEntry(AppEntry());
  EXPECT_FALSE(Shell().LocalOrPackageMode());
  EXPECT_FALSE(Shell().DistributionMode());
  g_AppRecord.package = 1;
  g_AppRecord.distro = 1;
  std::strcpy(g_AppRecord.dataRoot, "/data/");
  g_RenderApp.aspect = 1.5f;
  g_RenderApp.windowWidth = 320;
  g_RenderApp.windowHeight = 200;
  // The global record will point at this local clock, so the record is cleared before the test
  // returns.
  ApplicationClock clock;
  clock.ticks = 42;
  g_AppRecord.clock = &clock;
  Shell().SetAppState(kAppStateStart);

  EXPECT_TRUE(Shell().LocalOrPackageMode());
  EXPECT_TRUE(Shell().DistributionMode());
  EXPECT_STREQ(Shell().AppDataRoot(), "/data/");
  EXPECT_FLOAT_EQ(Shell().AspectRatio(), 1.5f);
  EXPECT_EQ(g_AppRecord.state, kAppStateStart);
  EXPECT_EQ(Shell().GetAppState(), kAppStateStart);
  int width = 0, height = 0;
  GetInputViewSize(&width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(GetInputClockTicks(), 42);

  ClearAppRecord();
  g_RenderApp = RenderAppSettings{};
  StopEntry(AppEntry());
}

// The engine's window settings reach the window through the shell: read and move its position,
// size its client area; without a window nothing is read.
TEST(AppShell, TheShellMovesAndSizesTheWindow) {
  StartEntry(AppEntry());
  int x = -1, y = -1;
  EXPECT_FALSE(Shell().GetWindowPosition(&x, &y));
  Shell().MoveWindow(10, 10);  // nothing to move
  OsGLWindowDesc desc;
  desc.width = 64;
  desc.height = 48;
  // Hidden, so the test run shows no window on the desktop.
  desc.hidden = true;
  ASSERT_TRUE(OsCreateGLWindow(desc)) << OsGLLastError();
  Shell().MoveWindow(30, 40);
  ASSERT_TRUE(Shell().GetWindowPosition(&x, &y));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  Shell().SetWindowClientSize(80, 60);
  Shell().SetWindowClientSize(0, 60);  // refused: no empty client area
  int width = 0, height = 0;
  OsGetGLWindowSize(&width, &height);
  EXPECT_EQ(width, 80);
  EXPECT_EQ(height, 60);
  OsDestroyGLWindow();
  StopEntry(AppEntry());
}

}  // namespace
