// Writes the level "testCity" and the layer every level loads under a data root.
//   levelgen <data root>
#include <cstdio>
#include <string>

#include "core/CResourcePack.h"
#include "editor/EditorEntry.h"
#include "game/master/GameMasterEntry.h"
#include "registry/RegistryEntry.h"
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
  // Every module's classes, the editor's and the game's too, as the game registers them.
  const SEntry* const entries[] = {&RegistryEntry(), &EditorEntry(), &GameMasterEntry()};
  RegisterEntryClasses(entries);
  // No pack to read: the file functions write plain disk files while it stays closed.
  CResourcePack files("");
  RwTexDictionaryStart();
  const bool ok = citygen::WriteTestCity(root) && citygen::WriteCommonLayer(root) &&
                  citygen::WriteMissionLevel(root) && citygen::WriteTestLevel(root) &&
                  citygen::WriteMainLevel(root);
  RwTexDictionaryShutdown();
  return ok ? 0 : 1;
}
