#pragma once
// What the fuzz targets that read through the file functions share: an abort on a broken
// promise and an empty pack, so that the file functions open loose files.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"

inline void FuzzCheck(bool condition) {
  if (!condition) {
    std::abort();
  }
}

inline CResourcePack& FuzzLoosePack() {
  static CResourcePack* pack = [] {
    char dir[] = "/tmp/fuzz-pack-XXXXXX";
    FuzzCheck(::mkdtemp(dir) != nullptr);
    std::string path = std::string(dir) + "/Torva.rsc";
    FuzzCheck(CResourcePackWriter().Write(path));
    auto* p = new CResourcePack(path.c_str());
    FuzzCheck(p->IsOpen());
    ::unlink(path.c_str());
    ::rmdir(dir);
    return p;
  }();
  return *pack;
}
