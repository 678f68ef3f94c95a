// Writes the level "testCity" and the layer every level loads under a data root; the options
// size the city (each a whole number from 1, the bundled city's value by default).
//   levelgen <data root> [--blocks <n>] [--cars-per-lane <n>] [--walkers <n>]
//            [--buildings-per-block <n>]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/CResourcePack.h"
#include "editor/EditorEntry.h"
#include "game/master/GameMasterEntry.h"
#include "registry/RegistryEntry.h"
#include "render/rw/RwCore.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/TestCityWriter.h"
#include "tools/levelgen/UpdaterWriter.h"

namespace {

// A whole number from 1 to 1000.
bool ReadCount(const char* text, int& value) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 1 || n > 1000) {
    return false;
  }
  value = int(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  citygen::SCityScale scale;
  const struct {
    const char* option;
    int* value;
  } options[] = {{"--blocks", &scale.blocks},
                 {"--cars-per-lane", &scale.carsPerLane},
                 {"--walkers", &scale.walkers},
                 {"--buildings-per-block", &scale.buildingsPerBlock}};
  const char* rootArg = nullptr;
  for (int i = 1; i < argc; ++i) {
    bool matched = false;
    for (const auto& o : options) {
      if (std::strcmp(argv[i], o.option) == 0) {
        matched = true;
        if (i + 1 >= argc || !ReadCount(argv[i + 1], *o.value)) {
          std::fprintf(stderr, "levelgen: %s takes a whole number from 1 to 1000\n", o.option);
          return 2;
        }
        ++i;
      }
    }
    if (!matched && (rootArg != nullptr || argv[i][0] == '-')) {
      rootArg = nullptr;
      break;
    }
    if (!matched) {
      rootArg = argv[i];
    }
  }
  if (rootArg == nullptr) {
    std::fprintf(stderr,
                 "usage: levelgen <data root> [--blocks <n>] [--cars-per-lane <n>] "
                 "[--walkers <n>] [--buildings-per-block <n>]\n");
    return 2;
  }
  citygen::SetCityScale(scale);
  std::string root = rootArg;
  if (!root.empty() && root.back() != '/') {
    root += '/';
  }
  // Every module's classes, the editor's and the game's too, as the game registers them.
  const SEntry* const entries[] = {&RegistryEntry(), &EditorEntry(), &GameMasterEntry()};
  RegisterEntryClasses(entries);
  // No pack to read: the file functions write plain disk files while it stays closed.
  CResourcePack files("");
  RwTexDictionaryStart();
  const bool ok = citygen::WriteTestCity(root) && citygen::WriteCommonLayer(root) &&
                  citygen::WriteMissionLevel(root) && citygen::WriteTestLevel(root) &&
                  citygen::WriteMainLevel(root) && citygen::WriteCementLevelContent(root) &&
                  citygen::WriteUpdaterLevel(root);
  RwTexDictionaryShutdown();
  return ok ? 0 : 1;
}
