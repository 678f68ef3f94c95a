// picturegen <folder>: draws the pictures of the loading screen and the splash sequence into
// the folder as PNG files.
#include <cstdio>
#include <string>

#include "tools/picturegen/ContentPictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picturegen <folder>\n");
    return 2;
  }
  std::string error;
  if (!WriteContentPictures(argv[1], &error)) {
    std::fprintf(stderr, "picturegen: %s\n", error.c_str());
    return 1;
  }
  std::printf("picturegen: %d pictures in %s\n", int(ContentPictures().size()), argv[1]);
  return 0;
}
