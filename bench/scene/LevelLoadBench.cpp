// Loading a generated level against reading all its files' bytes in the same run: 24 layers of
// 200 objects each, stored as node-record files (".pbl"), listed by the level info of a game
// state. The load is PMainGroup::LoadLevel, which reads every layer into its nodes; the
// baseline opens and reads each layer file whole with plain system calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"
#include "core/PDataPaths.h"
#include "render/stream/PStream.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PLevelInfo.h"
#include "registry/RegisterTypes.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"
#include "support/LevelInstalls.h"
#include "support/PackFolder.h"
#include "support/Ratio.h"

namespace {

constexpr int kLayers = 24;
constexpr int kObjects = 200;

// The generated level: its folder, its files and the game state that lists its layers.
struct Level {
  std::string root;
  std::vector<std::string> files;
  PGameStateBase* state = nullptr;
};

Level& TheLevel() {
  static Level* level = [] {
    RegisterAllTypes();
    benchsupport::InstallLevelServices();
    auto* made = new Level;
    // An empty pack, so that the file functions reach the loose files.
    made->root = benchsupport::MakePackFolder("level") + "/data/";
    std::filesystem::create_directories(made->root + "layers");
    SetDataRootPath(made->root.c_str());
    made->state = PGameStateBase::CreateNamed("gameState");
    auto* info = new PLevelInfo;
    info->SetName("bench");
    for (int l = 0; l < kLayers; ++l) {
      const std::string name = "block" + std::to_string(l);
      info->GetLayers().Add(name.c_str());
      PLayer layer;
      layer.SetName(name.c_str());
      for (int i = 0; i < kObjects; ++i) {
        auto* object = new PObject;
        object->SetName(("obj" + std::to_string(i)).c_str());
        object->SetPosition(PVec3{float(i), float(l), 0.5f * float(i)});
        layer.AddChild(object);
      }
      const std::string file = made->root + "layers/" + name + ".pbl";
      PStream stream;
      stream.OpenWrite(file.c_str());
      layer.WriteToStream(&stream);
      stream.Close();
      made->files.push_back(file);
    }
    made->state->AddLevelInfo(info);
    made->state->SetCurrentLevel(info);
    GetGlobalMainGroup()->SetGameState(made->state);
    return made;
  }();
  return *level;
}

void BM_LoadLevel(benchmark::State& state) {
  TheLevel();
  PMainGroup* group = GetGlobalMainGroup();
  for (auto _ : state) {
    group->LoadLevel("levels\\bench\\world");
    PLevel* level = group->GetLevel();
    if (level == nullptr || level->GetGroupCount() != kLayers + 1 ||
        level->GetGroup(kLayers)->GetObjectCount() != kObjects) {
      state.SkipWithError("level not loaded");
    }
    state.PauseTiming();  // unloading is not part of loading
    group->UnloadLevel();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);

void BM_ReadLevelFiles(benchmark::State& state) {
  const Level& level = TheLevel();
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::size_t total = 0;
    for (const std::string& file : level.files) {
      const int fd = open(file.c_str(), O_RDONLY);
      if (fd < 0) {
        state.SkipWithError("file not read");
        break;
      }
      ssize_t n = 0;
      while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
        total += std::size_t(n);
      }
      close(fd);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadLevelFiles)->Unit(benchmark::kMillisecond);

KORVANTA_RATIO("level_load_vs_read", "BM_LoadLevel", "BM_ReadLevelFiles");

}  // namespace
