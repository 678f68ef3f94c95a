// Writes the level "testCity" and the layer every level loads under a data root.
//   levelgen <data root>
#include <cstdio>
#include <string>

#include "core/CResourcePack.h"
#include "game/campaign/OstrelTypes.h"
#include "render/rw/RwCore.h"
#include "tools/levelgen/TestCityWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: levelgen <data root>\n");
    return 2;
  }
  std::string root = argv[1];
  if (!root.empty() && root.back() != '/') {
    root += '/';
  }
  RegisterGameTypes();
  // No pack to read: the file functions write plain disk files while it stays closed.
  CResourcePack files("");
  RwTexDictionaryStart();
  const bool ok = citygen::WriteTestCity(root) && citygen::WriteCommonLayer(root) &&
                  citygen::WriteMissionLevel(root) && citygen::WriteTestLevel(root) &&
                  citygen::WriteMainLevel(root);
  RwTexDictionaryShutdown();
  return ok ? 0 : 1;
}
