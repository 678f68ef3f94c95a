// configpack <xml> <prb>: reads a configuration list's XML source with the engine's node reader
// and writes its packed twin, the node-record file that the engine's list loader reads.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <tinyxml.h>

#include "core/CResourcePack.h"
#include "core/PArray.h"
#include "engine/PConfigList.h"
#include "engine/PXMLDocument.h"
#include "editor/EditorEntry.h"
#include "game/master/GameMasterEntry.h"
#include "registry/RegistryEntry.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: configpack <xml> <prb>\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "configpack: cannot read %s\n", argv[1]);
    return 1;
  }
  // Every module's classes, the editor's and the game's too, as the game registers them.
  const SEntry* const entries[] = {&RegistryEntry(), &EditorEntry(), &GameMasterEntry()};
  RegisterEntryClasses(entries);
  // No pack: the list is written as a disk file.
  CResourcePack files(nullptr);

  PXMLDocument document;
  if (!document.Parse(text.c_str(), int(text.size()))) {
    std::fprintf(stderr, "configpack: %s is not an XML node file\n", argv[1]);
    return 1;
  }
  int elements = 0;
  for (TiXmlElement* e = document.GetRootElement()->FirstChildElement(); e != nullptr;
       e = e->NextSiblingElement()) {
    ++elements;
  }
  PArray<PNode> nodes;
  document.ReadNodeList(nodes);
  const int count = nodes.GetCount();
  if (count != elements) {
    std::fprintf(stderr, "configpack: %s: %d of %d nodes could not be created\n", argv[1],
                 elements - count, elements);
    nodes.DeleteAll();
    return 1;
  }
  const bool written = WriteConfigListBinary(argv[2], nodes);
  nodes.DeleteAll();
  if (!written) {
    std::fprintf(stderr, "configpack: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("configpack: %d nodes in %s\n", count, argv[2]);
  return 0;
}
