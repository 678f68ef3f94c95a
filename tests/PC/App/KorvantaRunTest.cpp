// The game executable started as a player would start it, headless: the missing pack, an
// automated run of 100 turns and a second instance while one runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "PC/App/CGameApp.h"
#include "core/PackTestFiles.h"
#include "support/PlatformLeakSuppressions.h"
#include "support/TestEnv.h"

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
    // A small window, so that llvmpipe draws the turns quickly.
    packtest::WriteText(
        config + "/Tesmaro/Korvanta/registry.ini",
        "[HKEY_CURRENT_USER]\nAppCfg.bFullScreen=dword:0\nAppCfg.dwViewXSize=dword:160\n"
        "AppCfg.dwViewYSize=dword:120\nAppCfg.dwAASamples=dword:0\n");
    const std::string suppressions = dir_ + "/lsan.supp";
    packtest::WriteText(suppressions, PlatformLeakSuppressions());
    env_["HOME"] = dir_ + "/home";
    env_["XDG_CONFIG_HOME"] = config;
    env_["XDG_RUNTIME_DIR"] = dir_ + "/run";
    env_["TMPDIR"] = dir_;
    env_["SDL_VIDEODRIVER"] = "offscreen";
    env_["LSAN_OPTIONS"] = "suppressions=" + suppressions;
    // The driver's libraries stay loaded, so that its leaks keep their names (the preloaded
    // library comes before the sanitizer's runtime).
    const std::string preload = env_["LD_PRELOAD"];
    env_["LD_PRELOAD"] = std::string(KORVANTA_KEEP_LOADED) + (preload.empty() ? "" : ":" + preload);
    const std::string asan = env_["ASAN_OPTIONS"];
    env_["ASAN_OPTIONS"] = asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    env_.erase(CGameApp::kTurnsVariable);
  }

  Game Start(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> words{KORVANTA_EXE};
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
  static int Finish(Game& game, std::string* out = nullptr, std::string* err = nullptr) {
    std::string o = ReadAll(game.out), e = ReadAll(game.err);
    close(game.out);
    close(game.err);
    int status = 0;
    EXPECT_EQ(waitpid(game.pid, &status, 0), game.pid);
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

  std::string LogText() const {
    return packtest::ReadText(dir_ + "/korvanta-" + std::to_string(getuid()) + "/" +
                              CGameApp::kLogName);
  }

  std::string dir_ = testenv::FreshDir();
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

TEST_F(KorvantaRunTest, AMissingPackIsNamedAndTheGameFails) {
  const std::string empty = testenv::FreshDir("empty");
  Game game = Start({"-LOCAL"}, empty);  // capitals: still "-local", the working folder
  std::string err;
  EXPECT_NE(Finish(game, nullptr, &err), 0);
  EXPECT_NE(err.find("Cannot initialize file system, " + empty + "/Torva.rsc not found?"),
            std::string::npos)
      << err;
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
}

TEST_F(KorvantaRunTest, ASecondInstanceEndsAtOnce) {
  env_[CGameApp::kTurnsVariable] = "1000000";
  Game first = Start({"-package"}, KORVANTA_GAME_FOLDER);
  // The announcement comes from the first OnInit, when the window and the lock exist.
  ASSERT_EQ(ReadLine(first.out), "automated run: 1000000 turns");

  Game second = Start({"-package"}, KORVANTA_GAME_FOLDER);
  std::string out;
  EXPECT_EQ(Finish(second, &out), 0);
  EXPECT_EQ(out, "");  // it never reached its start-up

  // A termination request is a quit message: the first one ends cleanly.
  ASSERT_EQ(kill(first.pid, SIGTERM), 0);
  std::string err;
  EXPECT_EQ(Finish(first, nullptr, &err), 0) << err;
  EXPECT_NE(LogText().find("Log stopped on "), std::string::npos);
}

}  // namespace
