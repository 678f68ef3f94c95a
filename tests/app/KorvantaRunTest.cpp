// The game executable started as a player would start it, headless: the missing or damaged
// pack, an automated run of 100 turns, bad automated-run bounds, a termination request and a
// second instance while one runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/CGameApp.h"
#include "core/CResourcePackFormat.h"
#include "render/device/CPNGImage.h"
#include "core/PackTestFiles.h"
#include "support/GameRun.h"
#include "support/PlatformLeakSuppressions.h"
#include "support/TestEnv.h"
#include "support/XDialogWatch.h"
#include "support/XServer.h"

extern char** environ;

namespace {

// A started game: its process and the read ends of its output.
struct Game {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

class KorvantaRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string config = dir_ + "/config";
    // A small window and render targets, so that llvmpipe draws the turns quickly.
    packtest::WriteText(RegistryPath(), gamerun::RegistryText());
    gamerun::BoundProcessors();
    for (const auto& [name, value] : gamerun::Environment()) {
      env_[name] = value;
    }
    const std::string suppressions = dir_ + "/lsan.supp";
    packtest::WriteText(suppressions, PlatformLeakSuppressions());
    env_["HOME"] = dir_ + "/home";
    env_["XDG_CONFIG_HOME"] = config;
    env_["XDG_RUNTIME_DIR"] = dir_ + "/run";
    env_["TMPDIR"] = dir_;
    env_["LSAN_OPTIONS"] = "suppressions=" + suppressions;
    // The driver's libraries stay loaded, so that its leaks keep their names (the preloaded
    // library comes before the sanitizer's runtime).
    const std::string preload = env_["LD_PRELOAD"];
    env_["LD_PRELOAD"] = std::string(KORVANTA_KEEP_LOADED) + (preload.empty() ? "" : ":" + preload);
    const std::string asan = env_["ASAN_OPTIONS"];
    env_["ASAN_OPTIONS"] = asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    env_.erase(CGameApp::kTurnsVariable);
  }

  std::string RegistryPath() const { return dir_ + "/config/Tesmaro/Korvanta/registry.ini"; }

  // Starts the game (the build's executable, or another path to it) in the folder, with args
  // after the light game run's options (options_).
  Game Start(const std::vector<std::string>& args, const std::string& folder,
             const std::string& executable = KORVANTA_EXE) {
    std::vector<std::string> words{executable};
    words.insert(words.end(), options_.begin(), options_.end());
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    for (const auto& [name, value] : env_) {
      entries.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : entries) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    int out[2], err[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    Game game;
    EXPECT_EQ(posix_spawn(&game.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    game.out = out[0];
    game.err = err[0];
    return game;
  }

  // Everything the descriptor still gives, until its writer ends.
  static std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, size_t(n));
    }
    return text;
  }
  // One line (without its line feed), or what came before the end.
  static std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') {
      line += c;
    }
    return line;
  }
  // The exit status; -1 when the game did not exit normally.
  static int Finish(Game& game, std::string* out = nullptr, std::string* err = nullptr,
                    double* cpuSeconds = nullptr) {
    std::string o = ReadAll(game.out), e = ReadAll(game.err);
    close(game.out);
    close(game.err);
    int status = 0;
    rusage usage{};
    EXPECT_EQ(wait4(game.pid, &status, 0, &usage), game.pid);
    if (cpuSeconds != nullptr) {
      *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    if (out != nullptr) {
      *out = o;
    }
    if (err != nullptr) {
      *err = e;
    }
    if (!WIFEXITED(status)) {
      ADD_FAILURE() << "the game ended by signal " << WTERMSIG(status) << "\n" << e;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The processor time the running game has used so far (every thread), in seconds.
  static double CpuSecondsSoFar(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the parenthesised name: state is the 3rd; utime and stime the 14th and 15th.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
      ADD_FAILURE() << "no stat for " << pid;
      return 0;
    }
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size() && fields.size() < 13) {
      const size_t end = text.find(' ', at);
      fields.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    if (fields.size() < 13) {
      ADD_FAILURE() << "short stat for " << pid;
      return 0;
    }
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
  }

  // Whether the game ends within the bound, without sleeping: the wait is on its process
  // descriptor.
  static bool EndsWithin(const Game& game, int milliseconds) {
    const int fd = int(syscall(SYS_pidfd_open, game.pid, 0));
    if (fd < 0) {
      ADD_FAILURE() << "pidfd_open: " << std::strerror(errno);
      return false;
    }
    pollfd ready{fd, POLLIN, 0};
    const int n = poll(&ready, 1, milliseconds);
    close(fd);
    return n == 1;
  }

  std::string LogText() const {
    return packtest::ReadText(dir_ + "/korvanta-" + std::to_string(getuid()) + "/" +
                              CGameApp::kLogName);
  }

  std::string dir_ = testenv::FreshDir();
  std::vector<std::string> options_ = gamerun::Options();
  std::map<std::string, std::string> env_ = [] {
    std::map<std::string, std::string> values;
    for (char** e = environ; *e != nullptr; ++e) {
      const char* equals = std::strchr(*e, '=');
      if (equals != nullptr) {
        values[std::string(*e, size_t(equals - *e))] = equals + 1;
      }
    }
    return values;
  }();
};

// A frame the game wrote (KORVANTA_LAST_FRAME), as RGBA rows top first; empty when the file
// is missing or no PNG.
struct SFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const {
    return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  }
};
SFrame ReadFrame(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  CPNGImage png;
  SFrame frame;
  if (png.ReadPNGMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == IMAGE_OK) {
    frame.width = png.GetWidth();
    frame.height = png.GetHeight();
    frame.rgba.assign(png.GetPixels(), png.GetPixels() + size_t(frame.width) * frame.height * 4);
  }
  return frame;
}

TEST_F(KorvantaRunTest, AMissingPackIsNamedAndTheGameFails) {
  const std::string empty = testenv::FreshDir("empty");
  Game game = Start({"-LOCAL"}, empty);  // capitals: still "-local", the working folder
  std::string err;
  EXPECT_NE(Finish(game, nullptr, &err), 0);
  EXPECT_NE(err.find("Cannot initialize file system, " + empty + "/Torva.rsc not found?"),
            std::string::npos)
      << err;
}

TEST_F(KorvantaRunTest, ADamagedPackIsRefusedWithItsReasonAndFullPath) {
  const std::string folder = testenv::FreshDir("damaged");
  const std::string pack = packtest::BuildPack(folder, {{"a.txt", "alpha"}, {"b.txt", "bravo"}});
  std::string bytes = packtest::ReadText(pack);
  reinterpret_cast<SPackEntry*>(bytes.data() + kPackHeaderSize + kPackEntrySize)->nameLength = 261;
  packtest::WriteText(pack, bytes);
  // "-package": the pack is opened from the working folder and still named by its full path.
  Game game = Start({"-package"}, folder);
  std::string err;
  EXPECT_NE(Finish(game, nullptr, &err), 0);
  EXPECT_NE(err.find("Resource pack " + pack +
                     " rejected: entry name longer than 260 characters (entry 1)\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Cannot initialize file system, " + pack + " not found?"), std::string::npos)
      << err;
}

// A pack that opens but lacks what the start-up needs ends the game at once with a message
// naming the first missing file, not with a window of flat colours and status 0.
TEST_F(KorvantaRunTest, APackWithoutStartUpContentNamesWhatIsMissingAndTheGameFails) {
  struct Case {
    packtest::Files files;
    const char* missing;
  } cases[] = {
      {{{"Data/version.txt", "1"}}, "initgame.py"},
      {{{"Data/initgame.py", ""},
        {"Data/baseClasses.py", ""},
        {"Data/gameClasses.py", ""},
        {"Data/images/textures/logoTesmarolo.png", "x"},
        {"Data/images/textures/loadinghi.png", "x"}},
       "Shaders/Basic.cg"},
  };
  for (const Case& c : cases) {
    const std::string folder = testenv::FreshDir("bare");
    packtest::BuildPack(folder, c.files);
    env_[CGameApp::kTurnsVariable] = "5";
    Game game = Start({"-package"}, folder);
    std::string err;
    EXPECT_NE(Finish(game, nullptr, &err), 0) << c.missing;
    EXPECT_NE(err.find(std::string("Cannot start: the game's data folder \"") + "Data/\" has no " +
                       c.missing + "\n"),
              std::string::npos)
        << err;
  }
}

TEST_F(KorvantaRunTest, AnAutomatedRunBoundThatIsNoPositiveNumberIsRefused) {
  for (const char* value : {"0", "-5", "abc", "12x", " 7", "99999999999"}) {
    SCOPED_TRACE(value);
    env_[CGameApp::kTurnsVariable] = value;
    Game game = Start({"-package"}, KORVANTA_GAME_FOLDER);
    std::string out, err;
    EXPECT_EQ(Finish(game, &out, &err), CGameApp::kBadTurnsStatus);
    EXPECT_EQ(out, "");
    EXPECT_NE(
        err.find(std::string("KORVANTA_TURNS=\"") + value + "\" is not a positive number of turns"),
        std::string::npos)
        << err;
  }
}

TEST_F(KorvantaRunTest, ATerminationRequestEndsAFullScreenGameWithinASecond) {
  // The default display settings: full screen at the offscreen driver's display size.
  packtest::WriteText(RegistryPath(), "");
  env_[CGameApp::kTurnsVariable] = "1000000";
  // The bound is the game's; the sanitizer's leak report at exit is checked elsewhere.
  env_["ASAN_OPTIONS"] += ":detect_leaks=0";
  Game game = Start({"-package"}, KORVANTA_GAME_FOLDER);
  ASSERT_EQ(ReadLine(game.out), "automated run: 1000000 turns");
  // The start-up has reached the splash sequence, where the game pumps its messages: the
  // request is sent there, so that the processor time after it is the game's answer to it and
  // not the rest of a start-up that sees no messages.
  ASSERT_EQ(ReadLine(game.out), "automated run: splash screens");
  const double atRequest = CpuSecondsSoFar(game.pid);
  ASSERT_EQ(kill(game.pid, SIGTERM), 0);
  // A second of the game's own processor time; the sanitizer build's exit (freeing the heaps
  // under its allocator) is slower (under a second at load 25 on 8 processors). Processor
  // time, not wall time, so a loaded machine does not count against the game; the wall bound
  // only catches a hang. Before the frames were bounded it ran on for minutes.
#if defined(KORVANTA_ASAN)
  constexpr double kBoundSeconds = 5;
#else
  constexpr double kBoundSeconds = 1;
#endif
  EXPECT_TRUE(EndsWithin(game, 120000)) << "the game hangs after the termination request";
  if (!EndsWithin(game, 0)) {
    kill(game.pid, SIGKILL);
  }
  std::string err;
  double cpuSeconds = 0;
  const int status = Finish(game, nullptr, &err, &cpuSeconds);
  if (status >= 0) {
    EXPECT_EQ(status, 0) << err;
  }
  EXPECT_LT(cpuSeconds - atRequest, kBoundSeconds);
}

// The processes other than the X server that ended up this process's children and still run
// (not zombies): orphans of a game that ended, with this process their subreaper.
std::vector<pid_t> RunningOrphans(pid_t server) {
  std::vector<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
        parent == getpid() && state != 'Z' && pid_t(std::stoi(name)) != server) {
      out.push_back(pid_t(std::stoi(name)));
    }
  }
  return out;
}

// A termination request while a message box is open (the missing pack's, in a window of an X
// server) ends the game and what showed the box with it: no process is left holding the
// single-instance lock, and the next start runs.
TEST_F(KorvantaRunTest, ATerminationWhileAMessageBoxIsOpenLeavesNoProcessAndTheNextStartRuns) {
  testenv::XServer x;
  const std::string why = x.Start();
  if (!why.empty()) {
    GTEST_SKIP() << why;
  }
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  env_["DISPLAY"] = x.Display();
  env_["SDL_VIDEODRIVER"] = "x11";
  env_["ASAN_OPTIONS"] += ":detect_leaks=0";
  // The box on the screen: its dialog window mapped, seen by the server's events (not the
  // game's own window, which shows before it; the bound only catches a hang).
  testenv::XDialogWatch watch(x.Display());
  Game game = Start({"-local"}, testenv::FreshDir("empty"));
  const std::string seen = watch.Wait(game.pid, 120000);
  if (!seen.empty()) {
    kill(game.pid, SIGKILL);
    std::string err;
    Finish(game, nullptr, &err);
    FAIL() << seen << "\n" << err;
  }
  ASSERT_EQ(kill(game.pid, SIGTERM), 0);
  std::string err;
  EXPECT_NE(Finish(game, nullptr, &err), 0) << err;
  EXPECT_NE(err.find("ended by a termination signal while a dialog was open"), std::string::npos)
      << err;

  env_["SDL_VIDEODRIVER"] = "offscreen";
  env_[CGameApp::kTurnsVariable] = "1";
  Game next = Start({"-package"}, KORVANTA_GAME_FOLDER);
  std::string nextErr;
  EXPECT_EQ(Finish(next, nullptr, &nextErr), 0) << nextErr;
  EXPECT_EQ(nextErr.find("already running"), std::string::npos) << nextErr;
  const std::vector<pid_t> orphans = RunningOrphans(x.Pid());
  EXPECT_TRUE(orphans.empty()) << orphans.size() << " processes of the game outlived it";
  for (pid_t orphan : orphans) {
    kill(orphan, SIGKILL);
  }
  while (waitpid(-1, nullptr, WNOHANG) > 0) {}
}

TEST_F(KorvantaRunTest, RunsAHundredTurnsAndQuitsCleanly) {
  env_[CGameApp::kTurnsVariable] = "100";
  Game game = Start({"-package"}, KORVANTA_GAME_FOLDER);
  std::string out, err;
  EXPECT_EQ(Finish(game, &out, &err), 0) << err;
  EXPECT_NE(out.find("automated run: 100 turns"), std::string::npos) << out;
  const std::string log = LogText();
  EXPECT_EQ(log.rfind("Log started on ", 0), 0u) << log;
  EXPECT_NE(log.find("Log stopped on "), std::string::npos) << log;
  // The engine's channels write to the log: no error of the engine or of a script.
  EXPECT_NE(log.find("log console channel inited"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
}

// A script error at start-up is logged with its file and line, and the game goes on to its
// clean end: the executable, linked into a folder of its own, finds a broken "init.py" beside
// it.
TEST_F(KorvantaRunTest, AScriptErrorInInitPyIsLoggedWithItsFileAndLine) {
  const std::string folder = testenv::FreshDir("exe");
  const std::string executable = folder + "/korvanta";
  std::error_code error;
  std::filesystem::create_hard_link(KORVANTA_EXE, executable, error);
  if (error) {
    std::filesystem::copy_file(KORVANTA_EXE, executable, error);
    ASSERT_FALSE(error) << error.message();
  }
  packtest::WriteText(folder + "/init.py", "# start-up\nAddStartupScript('x'\n");
  env_[CGameApp::kTurnsVariable] = "20";
  Game game = Start({"-package"}, KORVANTA_GAME_FOLDER, executable);
  std::string err;
  EXPECT_EQ(Finish(game, nullptr, &err), 0) << err;
  const std::string log = LogText();
  EXPECT_NE(log.find("ERROR: PYTHON:   File \"" + folder + "/init.py\", line 2"), std::string::npos)
      << log;
  EXPECT_NE(log.find("ERROR: PYTHON: SyntaxError: '(' was never closed"), std::string::npos) << log;
  EXPECT_NE(log.find("Log stopped on "), std::string::npos) << log;
}

// The game enters the city after its loading screens: the last frame of an automated run
// shows the sky over the top rows, lit buildings and the park's grass, not a fogged or empty
// frame. The frames of the city shown whole are counted in the file a watching script reads:
// some of the run's turns, the rest went to the start and the loading screens.
TEST_F(KorvantaRunTest, TheLastFrameOfAnAutomatedRunShowsTheCity) {
  const std::string picture = dir_ + "/last.png";
  const std::string counted = dir_ + "/level-frames.txt";
  env_[CGameApp::kTurnsVariable] = "100";
  env_[CGameApp::kLastFrameVariable] = picture;
  env_[CGameApp::kLevelFramesVariable] = counted;
  Game game = Start({"-package"}, KORVANTA_GAME_FOLDER);
  std::string err;
  ASSERT_EQ(Finish(game, nullptr, &err), 0) << err;
  std::ifstream in(counted);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty()) << counted;
  EXPECT_EQ(text.back(), '\n');
  const int frames = std::atoi(text.c_str());
  EXPECT_GT(frames, 10) << text;
  EXPECT_LT(frames, 100) << text;
  EXPECT_FALSE(std::filesystem::exists(counted + ".new")) << "no half-written file is left";
  const SFrame frame = ReadFrame(picture);
  const int width = frame.width, height = frame.height;
  ASSERT_GT(width * height, 0) << picture;
  int sky = 0, dark = 0, grass = 0, wall = 0, top = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = frame.At(x, y);
      const int r = p[0], g = p[1], b = p[2];
      const bool blue = b > 150 && b > r + 10 && b >= g;
      if (y < height / 10) {
        ++top;
        sky += blue ? 1 : 0;
      }
      dark += r < 24 && g < 24 && b < 24 ? 1 : 0;
      grass += g > r + 20 && g > b + 20 ? 1 : 0;
      wall += !blue && r > 90 && std::abs(r - g) < 40 && std::abs(g - b) < 60 ? 1 : 0;
    }
  }
  const int all = width * height;
  EXPECT_GT(sky, top * 9 / 10) << picture;
  EXPECT_LT(dark, all / 20) << picture;
  EXPECT_GT(grass, all / 50) << picture;
  EXPECT_GT(wall, all / 5) << picture;
}

// The loading title stands in the bottom right corner whole: at the fifth turn it shows in
// white over the darkened city, and at 1280 x 720 its descenders end above the bottom edge,
// where they used to be cut.
TEST_F(KorvantaRunTest, TheLoadingTitleIsOnTheScreenWhole) {
  packtest::WriteText(RegistryPath(), gamerun::RegistryText(1280, 720));
  options_ = gamerun::Options(1280, 720);
  const std::string picture = dir_ + "/title.png";
  env_[CGameApp::kTurnsVariable] = "5";
  env_[CGameApp::kLastFrameVariable] = picture;
  Game game = Start({"-package"}, KORVANTA_GAME_FOLDER);
  std::string err;
  ASSERT_EQ(Finish(game, nullptr, &err), 0) << err;
  const SFrame frame = ReadFrame(picture);
  ASSERT_GT(frame.width * frame.height, 0) << picture;
  int white = 0, lowest = -1;
  for (int y = frame.height * 3 / 4; y < frame.height; ++y) {
    for (int x = frame.width / 2; x < frame.width; ++x) {
      const uint8_t* p = frame.At(x, y);
      if (p[0] > 170 && p[1] > 170 && p[2] > 170) {
        ++white;
        lowest = y;
      }
    }
  }
  ASSERT_EQ(frame.height, 720) << picture;
  EXPECT_GT(white, frame.width * frame.height / 1000) << picture;
  EXPECT_LT(lowest, frame.height - 2) << picture;
}

// The first run writes the player's options file with every bundled option, and the display
// options reach the display record that the window layer saves for the next start.
TEST_F(KorvantaRunTest, TheFirstRunWritesThePlayersOptionsAndKeepsTheirDisplayValues) {
  env_[CGameApp::kTurnsVariable] = "1";
  Game game = Start({"-package"}, KORVANTA_GAME_FOLDER);
  std::string err;
  ASSERT_EQ(Finish(game, nullptr, &err), 0) << err;
  std::string options;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ + "/home")) {
    if (entry.path().filename() == "options.xml") {
      options = packtest::ReadText(entry.path().string());
    }
  }
  for (const char* element :
       {"<Fullscreen>off</Fullscreen>", "<AntiAliasing />", "<WaitVSync>on</WaitVSync>",
        "<ModelQuality>high</ModelQuality>", "<Shadows>med</Shadows>", "<Resolution",
        "<Monitor>1</Monitor>", "<LastProfile />"}) {
    EXPECT_NE(options.find(element), std::string::npos) << element << "\n" << options;
  }
  const std::string registry = packtest::ReadText(RegistryPath());
  EXPECT_NE(registry.find("AppCfg.bWaitVSync=dword:1"), std::string::npos) << registry;
  EXPECT_NE(registry.find("AppCfg.bFullScreen=dword:0"), std::string::npos) << registry;
}

// A headless start of a mission selects a profile: the save folder then holds the list and the
// default profile's file, both read by a plain XML parser.
TEST_F(KorvantaRunTest, AHeadlessMissionStartLeavesTheProfileListAndTheDefaultProfile) {
  env_[CGameApp::kTurnsVariable] = "1";
  env_["KORVANTA_START_MISSION"] = "m1";
  Game game = Start({"-package"}, KORVANTA_GAME_FOLDER);
  std::string err;
  ASSERT_EQ(Finish(game, nullptr, &err), 0) << err;
  std::string list;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ + "/home")) {
    if (entry.path().filename() == "profiles.xml") {
      list = entry.path().string();
    }
  }
  ASSERT_FALSE(list.empty()) << "no profiles.xml";
  const std::string script = dir_ + "/profiles.py";
  packtest::WriteText(script, R"(import os, sys, xml.etree.ElementTree as E
folder = os.path.dirname(sys.argv[1])
keys = (E.parse(sys.argv[1]).getroot().text or '').split(',')
root = E.parse(os.path.join(folder, keys[0] + '.xml')).getroot()
print(len(keys), root.tag == keys[0], root[0].get('type'), root[0].get('name') == keys[0])
)");
  FILE* pipe = popen(("/usr/bin/python3 " + script + " " + list + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  EXPECT_EQ(pclose(pipe), 0) << out;
  EXPECT_EQ(out, "1 True KWProfile True\n");
  const std::string log = LogText();
  EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
}

// The game installs every interface whose provider is built; the start-up log names the
// others, and only those.
TEST_F(KorvantaRunTest, AtStartUpOnlyInterfacesOfSubsystemsNotBuiltAreOnTheirDefaults) {
  env_[CGameApp::kTurnsVariable] = "1";
  Game game = Start({"-package"}, KORVANTA_GAME_FOLDER);
  std::string err;
  ASSERT_EQ(Finish(game, nullptr, &err), 0) << err;
  const std::string log = LogText();
  std::set<std::string> defaults;
  const std::string mark = "interface ", tail = " left on its default";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t end = log.find_first_of("\r\n", at);
    const std::string line = log.substr(at, end - at);
    ASSERT_GE(line.size(), mark.size() + tail.size()) << line;
    ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    defaults.insert(line.substr(mark.size(), line.size() - mark.size() - tail.size()));
  }
  EXPECT_TRUE(defaults.empty()) << log;
}

TEST_F(KorvantaRunTest, NoDisplayEndsAtOnceWithAMessage) {
  env_.erase("SDL_VIDEODRIVER");
  env_.erase("WAYLAND_DISPLAY");
  for (const char* display : {"", ":987"}) {
    SCOPED_TRACE(display);
    if (display[0] == 0) {
      env_.erase("DISPLAY");
    } else {
      env_["DISPLAY"] = display;
    }
    Game game = Start({"-package"}, KORVANTA_GAME_FOLDER);
    // A hang bound only: without the check it ran on with no window until killed.
    EXPECT_TRUE(EndsWithin(game, 60000)) << "the game runs on without a display";
    if (!EndsWithin(game, 0)) {
      kill(game.pid, SIGKILL);
    }
    std::string out, err;
    EXPECT_EQ(Finish(game, &out, &err), 1) << err;
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
  }
}

// Every start mode finds the bundled data: the pack with "-package", the loose "Data/" beside
// it with "-local" (the working folder) and with no mode option (the build's game folder).
// Each mode reads the bundled data and shows what "-package" shows: its last frame matches
// the package mode's but for the smoke's random particles.
TEST_F(KorvantaRunTest, EveryStartModeFindsTheBundledData) {
  env_[CGameApp::kTurnsVariable] = "30";
  SFrame first;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-package"}, {"-local"}, {}}) {
    SCOPED_TRACE(args.empty() ? "no option" : args[0]);
    const std::string picture = dir_ + "/mode" + std::to_string(first.width) + ".png";
    env_[CGameApp::kLastFrameVariable] = picture;
    Game game = Start(args, KORVANTA_GAME_FOLDER);
    std::string out, err;
    EXPECT_EQ(Finish(game, &out, &err), 0) << err;
    EXPECT_EQ(err.find("no description"), std::string::npos) << err;
    const std::string log = LogText();
    EXPECT_EQ(log.find("no description"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot"), std::string::npos) << log;
    SFrame frame = ReadFrame(picture);
    ASSERT_GT(frame.width * frame.height, 0) << picture;
    if (first.width == 0) {
      first = std::move(frame);
      continue;
    }
    ASSERT_EQ(frame.width, first.width);
    ASSERT_EQ(frame.height, first.height);
    int differ = 0;
    for (size_t i = 0; i < frame.rgba.size(); i += 4) {
      bool same = true;
      for (size_t c = 0; c < 3; ++c) {
        same = same && std::abs(int(frame.rgba[i + c]) - int(first.rgba[i + c])) <= 24;
      }
      differ += same ? 0 : 1;
    }
    EXPECT_LT(differ, frame.width * frame.height / 50) << picture;
  }
}

TEST_F(KorvantaRunTest, ASecondInstanceEndsAtOnce) {
  env_[CGameApp::kTurnsVariable] = "1000000";
  Game first = Start({"-package"}, KORVANTA_GAME_FOLDER);
  // The announcement comes from the first OnInit, when the window and the lock exist.
  ASSERT_EQ(ReadLine(first.out), "automated run: 1000000 turns");

  Game second = Start({"-package"}, KORVANTA_GAME_FOLDER);
  std::string out, secondErr;
  EXPECT_EQ(Finish(second, &out, &secondErr), 0);
  EXPECT_EQ(out, "");  // it never reached its start-up
  EXPECT_NE(secondErr.find("Korvanta is already running: brought the running one to the front\n"),
            std::string::npos)
      << secondErr;

  // A termination request is a quit message: the first one ends cleanly.
  ASSERT_EQ(kill(first.pid, SIGTERM), 0);
  std::string err;
  EXPECT_EQ(Finish(first, nullptr, &err), 0) << err;
  EXPECT_NE(LogText().find("Log stopped on "), std::string::npos);
}

}  // namespace
