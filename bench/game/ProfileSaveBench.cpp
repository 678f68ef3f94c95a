// Saving a profile (10 cities of 10 missions, 20 statistics, 5 custom item levels of 20
// placements) against writing the same bytes under the same temporary name, flushed and
// renamed, in the same run: the cost of the profile's text over the safe write itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/PEntry.h"
#include "core/PSafeFile.h"
#include "editor/EditorEntry.h"
#include "game/campaign/PCustomItemLevel.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/master/GameMasterEntry.h"
#include "registry/RegistryEntry.h"
#include "support/Ratio.h"

namespace {

// Built once and shared by both benchmarks, so the profile is filled and turned into text outside
// the timed loops.
struct Fixture {
  Fixture() {
    const SEntry* const entries[] = {&RegistryEntry(), &EditorEntry(), &GameMasterEntry()};
    RegisterEntryClasses(entries);
    // mkdtemp overwrites the six X's in place, so this must be a writable array; on failure it
    // returns null and /tmp itself is used.
    char pattern[] = "/tmp/bench_profile_XXXXXX";
    const char* made = mkdtemp(pattern);
    folder = std::string(made != nullptr ? made : "/tmp") + "/";
    manager.SetSaveFolder(folder.c_str());
    profile = static_cast<PKWProfile*>(PKWProfile::CreateNamed("BenchPlayer"));
    profile->SetProfileName("Bench Player");
    profile->SetSpacebucks(123456);
    for (int c = 0; c < 10; ++c) {
      auto* city = static_cast<PKWProfileCityData*>(
          PKWProfileCityData::CreateNamed(("city" + std::to_string(c)).c_str()));
      city->SetUnlocked(c % 2);
      for (int m = 0; m < 10; ++m) {
        auto* mission = static_cast<PKWProfileMissionData*>(PKWProfileMissionData::CreateNamed(
            ("mission" + std::to_string(c) + "_" + std::to_string(m)).c_str()));
        // Scores differ across the whole profile: mission 7 of city 3 gets 7003, and a failed
        // count of 7 % 3 = 1.
        mission->SetMissionScore(1000 * m + c);
        mission->SetMissionFailedCount(m % 3);
        city->GetMissionData().Add(mission);
      }
      profile->GetCityData().Add(city);
    }
    for (int s = 0; s < 20; ++s) {
      profile->SetStat(("Stat" + std::to_string(s)).c_str(), 1.5f * float(s));
    }
    for (int l = 0; l < 5; ++l) {
      auto* level = static_cast<PCustomItemLevel*>(
          PCustomItemLevel::CreateNamed(("Level " + std::to_string(l + 1)).c_str()));
      for (int p = 0; p < 20; ++p) {
        auto* placement =
            static_cast<PActionItemPlacementInfo*>(PActionItemPlacementInfo::CreateNamed(""));
        // Types cycle through 0 to 8, so the last placement, p = 19, gets type 1.
        placement->SetItemType(p % 9);
        placement->SetPosition({float(p) * 1.25f, 2.0f, -float(l)});
        // Unit length, as a rotation quaternion needs: 0.36 + 0.64 = 1.
        placement->SetRotation({0.0f, 0.6f, 0.0f, 0.8f});
        level->GetPlacementInfo().Add(placement);
      }
      profile->GetCustomItemLevels().Add(level);
    }
    // Must follow all the filling above, since the text is taken once and later changes to the
    // profile would not reach it.
    PKWProfileManager::ProfileToXml(*profile, PKWProfileManager::CodePage(), bytes);
    path = folder + "BenchPlayer.xml";
  }
  ~Fixture() { delete profile; }
  PKWProfileManager manager;
  PKWProfile* profile = nullptr;
  std::string folder;
  std::string bytes;
  std::string path;
};

// The first caller builds the fixture; both benchmarks call this before their loop, which keeps
// that cost unmeasured.
Fixture& Get() {
  static Fixture fixture;
  return fixture;
}

void BM_ProfileSave(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.manager.SaveProfile(f.profile));
  }
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMicrosecond);

// The same bytes by hand: a temporary name beside the file, written, flushed, renamed.
void BM_SafeWrite(benchmark::State& state) {
  Fixture& f = Get();
  const std::string temp = f.path + ".tmp" + std::to_string(getpid()) + "_0";
  for (auto _ : state) {
    // The rename below takes the temporary name away, so each successful pass creates a new file
    // here.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // A short write counts as failure, and a failed open skips the write.
    bool ok = fd >= 0 && ::write(fd, f.bytes.data(), f.bytes.size()) == ssize_t(f.bytes.size());
    // Flushed before the rename, so that the final name never points to data not yet on disk.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the condition so that it runs even when the write or flush failed; the
    // other order would leak the descriptor.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), f.path.c_str()) == 0;
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_SafeWrite)->Unit(benchmark::kMicrosecond);

KORVANTA_RATIO("profile_save_vs_write", "BM_ProfileSave", "BM_SafeWrite");

}  // namespace
