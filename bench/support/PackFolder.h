#pragma once
// A fresh folder under /tmp with an empty resource pack "Torva.rsc" open in it, so that the
// file functions reach loose files (and write new ones) under their full paths.
#include <cstdlib>
#include <string>

#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"

namespace benchsupport {

// The folder (without a trailing '/'); the pack lives as long as the program. Aborts when the
// folder or the pack cannot be made.
inline std::string MakePackFolder(const char* tag) {
  std::string pattern = std::string("/tmp/korvanta-bench-") + tag + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::abort();
  }
  const std::string packPath = pattern + "/Torva.rsc";
  CResourcePackWriter writer;
  std::string error;
  if (!writer.Write(packPath, &error)) {
    std::abort();
  }
  static CResourcePack* pack = nullptr;
  delete pack;
  pack = new CResourcePack(packPath.c_str());
  return pattern;
}

}  // namespace benchsupport
