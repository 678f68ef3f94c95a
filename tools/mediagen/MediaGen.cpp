// mediagen <clip.avi> <track.wma>: encodes the bundled video clip and music track.
#include <cstdio>
#include <string>

#include "tools/mediagen/ContentMedia.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mediagen <clip.avi> <track.wma>\n");
    return 2;
  }
  std::string error;
  if (!WriteContentClip(argv[1], &error)) {
    std::fprintf(stderr, "mediagen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!WriteContentTrack(argv[2], &error)) {
    std::fprintf(stderr, "mediagen: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
