// Writes the seeds of fuzz_scene_statements and fuzz_group_dictionary.
//   make_import_seeds <scene folder> <dictionary folder>
#include <fstream>
#include <string>

#include "FuzzImport.h"

namespace {

// A failed open leaves the stream in a failed state, so the write does nothing and the final test
// returns false. Binary mode keeps newline bytes unchanged.
bool Save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  // The && chain stops at the first failure, leaving later seeds unwritten.
  bool ok = Save(std::string(argv[1]) + "/scene.pra", SceneSeed()) &&
            Save(std::string(argv[1]) + "/animation.pra", AnimationSeed()) &&
            Save(std::string(argv[1]) + "/deep.pra", DeepSceneSeed(600)) &&
            Save(std::string(argv[2]) + "/layers.dic", DictionarySeed());
  return ok ? 0 : 1;
}
