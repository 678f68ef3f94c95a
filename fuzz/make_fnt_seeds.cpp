// make_fnt_seeds <ttf> <folder>: writes a bitmap-font description made by the font tool as the
// seed of the ".fnt" reader's fuzz target.
#include <cstdio>
#include <string>

#include "tools/fontgen/ContentFonts.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_fnt_seeds <ttf> <folder>\n");
    return 2;
  }
  SBitmapFontSpec spec;
  spec.ttf = argv[1];
  spec.name = "Seed";
  spec.size = 12;
  spec.pageSize = 256;
  std::string fnt, pixels, error;
  if (!MakeBitmapFont(spec, &fnt, &pixels, &error)) {
    std::fprintf(stderr, "make_fnt_seeds: %s\n", error.c_str());
    return 1;
  }
  const std::string path = std::string(argv[2]) + "/seed.fnt";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(fnt.data(), 1, fnt.size(), f) != fnt.size()) {
    std::fprintf(stderr, "make_fnt_seeds: cannot write %s\n", path.c_str());
    return 1;
  }
  std::fclose(f);
  return 0;
}
