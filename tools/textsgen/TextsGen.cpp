// textsgen <source> <xml>: writes the localised texts of one language from their source (one
// key path, a tab and its text a line) as the texts document the resource master loads.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/CResourcePack.h"
#include "engine/PXMLDocument.h"
#include "tools/textsgen/TextsSource.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: textsgen <source> <xml>\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "textsgen: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string source{std::istreambuf_iterator<char>(file), {}};
  PXMLDocument document;
  std::string error;
  if (!BuildTextsDocument(source, document, error)) {
    std::fprintf(stderr, "textsgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // No pack: the document is written as a disk file.
  CResourcePack files(nullptr);
  if (!document.Save(argv[2], "UTF-8")) {
    std::fprintf(stderr, "textsgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
