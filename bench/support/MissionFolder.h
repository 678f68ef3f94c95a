#pragma once
// The generated city and mission m1 written into a fresh pack folder as the game ships them:
// the data folder two below the pack folder (so that the lists' sources, "../media/config" of
// the folder that holds it, stay inside the pack folder), the named configuration lists copied
// from the bundled content and the save folder made. Needs KORVANTA_CONTENT_DIR.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "services/save/SaveFolder.h"
#include "support/PackFolder.h"
#include "tools/levelgen/TestCityWriter.h"

namespace benchsupport {

// The data folder (with a trailing '/'), or "" when the levels were not written.
inline std::string WriteMissionFolder(const char* tag, std::initializer_list<const char*> lists) {
  namespace fs = std::filesystem;
  const std::string folder = MakePackFolder(tag);
  const std::string root = folder + "/game/data/";
  if (!citygen::WriteTestCity(root) || !citygen::WriteMissionLevel(root)) {
    return "";
  }
  fs::create_directories(folder + "/media/config");
  for (const char* list : lists) {
    std::error_code error;
    fs::copy_file(std::string(KORVANTA_CONTENT_DIR) + "/media/config/" + list + ".xml",
                  folder + "/media/config/" + list + ".xml", fs::copy_options::overwrite_existing,
                  error);
  }
  const std::string saves = folder + "/saves/";
  fs::create_directories(saves);
  std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", saves.c_str());
  return root;
}

}  // namespace benchsupport
