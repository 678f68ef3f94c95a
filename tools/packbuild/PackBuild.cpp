// packbuild <folder> <pack>: writes every file below folder into the resource pack, named
// by its path relative to the folder.
#include <cstdio>
#include <string>

#include "core/CResourcePackWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: packbuild <folder> <pack>\n");
    return 2;
  }
  CResourcePackWriter writer;
  std::string error;
  if (!writer.AddFolder(argv[1], &error) || !writer.Write(argv[2], &error)) {
    std::fprintf(stderr, "packbuild: %s\n", error.c_str());
    return 1;
  }
  std::printf("packbuild: %d files, %llu bytes of data in %s\n", writer.GetCount(),
              (unsigned long long)writer.GetDataSize(), argv[2]);
  return 0;
}
