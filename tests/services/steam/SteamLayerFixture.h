#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "services/save/SaveFolder.h"
#include "services/steam/CSteamManager.h"
#include "core/CLogFile.h"
#include "fakes/SteamTextureFakes.h"
#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamTestSupport.h"
#include "support/ScopedEnv.h"

// The game's log (g_pLogFile at level 3 in a folder of its own) while it lives: what the Steam
// layer and the messages of the service it installs write.
class ScopedGameLog {
 public:
  ScopedGameLog();
  ~ScopedGameLog();
  ScopedGameLog(const ScopedGameLog&) = delete;
  ScopedGameLog& operator=(const ScopedGameLog&) = delete;
  std::string Text() const;

 private:
  std::string m_path;
  CLogFile* m_previous;
  CLogFile* m_log;
};

// The Steam layer started on the local service for one test: a home folder of its own (the
// documents folder is its "Documents"), user A, and a clock that only the waits' sleep and
// Advance move.
class SteamLayerTest : public ::testing::Test {
 protected:
  static uint32_t s_now;
  static int s_sleeps;
  static uint32_t Now() { return s_now; }
  static void Sleep(unsigned ms) {
    s_now += ms;
    ++s_sleeps;
  }

  void SetUp() override {
    home_ = testenv::FreshDir("home");
    const std::string bin =
        testenv::FreshDir("bin");  // no xdg-user-dir: documents = $HOME/Documents
    homeEnv_ = std::make_unique<testenv::ScopedEnv>("HOME", home_.c_str());
    pathEnv_ = std::make_unique<testenv::ScopedEnv>("PATH", bin.c_str());
    s_now = 1000;
    s_sleeps = 0;
    CSteamManager::SetTimeFunctions(Now, Sleep);
    SteamService_SetTimeSource(steamtest::FixedTime);
    fakes::InstallSteamTextures();
    settings_ = steamtest::Settings("", steamtest::kUserA);
  }
  void TearDown() override {
    g_SteamManager.Shutdown();
    SteamService_SetSettings(nullptr);
    SteamService_SetTimeSource(nullptr);
    SteamService_SetTraceHook(nullptr);
    CSteamManager::SetTimeFunctions(nullptr, nullptr);
    fakes::UninstallSteamTextures();
    g_SaveFolderPath[0] = 0;
  }

  // Starts the layer with settings_; expects it to run.
  void Start() {
    g_SteamManager.Shutdown();
    SteamService_SetSettings(&settings_);
    ASSERT_EQ(g_SteamManager.Init(steamtest::kAppId, 10000), 1);
  }
  void StartAs(uint64_t user, const char* persona = "Tester") {
    settings_.userId = user;
    settings_.personaName = persona;
    Start();
  }
  // Frames until the statistics have arrived.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      g_SteamManager.Update(0);
    }
  }
  void Advance(uint32_t ms) { s_now += ms; }
  // What the service holds for the signed-in user.
  static int32_t Stored(const char* name) {
    int32_t value = -1;
    EXPECT_TRUE(SteamUserStats()->GetStat(name, &value));
    return value;
  }
  static float StoredFloat(const char* name) {
    float value = -1;
    EXPECT_TRUE(SteamUserStats()->GetStat(name, &value));
    return value;
  }
  static bool Achieved(const char* name) {
    bool achieved = false;
    EXPECT_TRUE(SteamUserStats()->GetAchievement(name, &achieved));
    return achieved;
  }

  std::string Product() const { return home_ + "/Documents/Korvanta/"; }
  std::string UserSteamFolder(uint64_t user = steamtest::kUserA) const {
    return Product() + std::to_string(user) + "/steam/";
  }
  // Writes a service file before the layer starts.
  void Seed(const std::string& path, const std::string& text) {
    const std::string folder = path.substr(0, path.rfind('/'));
    for (size_t i = 1; i <= folder.size(); ++i) {
      if (i == folder.size() || folder[i] == '/') {
        ::mkdir(folder.substr(0, i).c_str(), 0700);
      }
    }
    steamtest::WriteFile(path, text);
  }

  std::string home_;
  std::unique_ptr<testenv::ScopedEnv> homeEnv_, pathEnv_;
  SteamServiceSettings settings_;
};
