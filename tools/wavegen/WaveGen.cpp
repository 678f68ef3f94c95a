// wavegen <folder>: writes the bundled sounds as 16-bit PCM ".wav" files into folder.
#include <cstdio>
#include <string>

#include "tools/wavegen/ContentWaves.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wavegen <folder>\n");
    return 2;
  }
  std::string error;
  if (!WriteContentWaves(argv[1], &error)) {
    std::fprintf(stderr, "wavegen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
