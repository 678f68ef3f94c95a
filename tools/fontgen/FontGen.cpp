// fontgen <ttf> <folder> <name> <size>: writes the bitmap font "<name>.fnt" and its page
// "<name>_0.png" into the folder, from the TrueType file at the pixel size.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/fontgen/ContentFonts.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: fontgen <ttf> <folder> <name> <size>\n");
    return 2;
  }
  SBitmapFontSpec spec;
  spec.ttf = argv[1];
  spec.name = argv[3];
  spec.size = std::atoi(argv[4]);
  std::string error;
  if (spec.size <= 0 || !WriteBitmapFont(spec, argv[2], &error)) {
    std::fprintf(stderr, "fontgen: %s\n", spec.size <= 0 ? "bad size" : error.c_str());
    return 1;
  }
  return 0;
}
