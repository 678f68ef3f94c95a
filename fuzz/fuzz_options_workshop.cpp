// The player's options file and the workshop's item records: the first byte chooses. Even: the
// rest is "options.xml" in the save folder, read into the stored options of a master with
// every option the game knows, applied, saved and read again. Odd: the rest is a details
// record (with its index and count), a download answer and a vote answer for the workshop
// manager, whose store is not running.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gamemodule/POptions.h"
#include "gamemodule/PSteamWorkshopManager.h"
#include "services/save/SaveFolder.h"

namespace {

std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/fuzz_options_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp") + "/";
  }();
  return folder;
}

constexpr const char* kOptionNames[] = {
    "Monitor",
    "Fullscreen",
    "Controls",
    "InverseCameraRotation",
    "Resolution",
    "AspectRatio",
    "WaitVSync",
    "AntiAliasing",
    "TextureQuality",
    "ModelQuality",
    "Shadows",
    "NormalMaps",
    "SpecMaps",
    "EnvMaps",
    "MusicVol",
    "SFXVol",
    "Rumble",
    "Shaders",
    "PhysicsMultithreading",
    "LastProfile",
};

void AddOptions(POptionsMaster& master) {
  auto* category = new POptionCategory;
  category->SetName("AudioVideo");
  for (const char* name : kOptionNames) {
    auto* def = new POptionDef;
    def->SetName(name);
    category->AddOptionDef(def);
  }
  master.AddCategory(category);
}

void Options(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "options.xml";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  POptionsMaster master;
  AddOptions(master);
  master.LoadOptionsFile();
  master.ApplyStoredOptions();
  master.SaveOptionsFile();
  POptionsMaster again;
  AddOptions(again);
  again.LoadOptionsFile();
}

void Workshop(const uint8_t* data, size_t size) {
  RemoteStorageGetPublishedFileDetailsResult_t details{};
  RemoteStorageGetPublishedItemVoteDetailsResult_t vote{};
  int32_t index = 0;
  int32_t count = 0;
  uint64_t handle = 0;
  const uint8_t* end = data + size;
  auto take = [&](void* out, size_t bytes) {
    const size_t n = size_t(end - data) < bytes ? size_t(end - data) : bytes;
    std::memcpy(out, data, n);
    data += n;
  };
  take(&index, sizeof index);
  take(&count, sizeof count);
  take(&handle, sizeof handle);
  take(&details, sizeof details);
  take(&vote, sizeof vote);
  PSteamWorkshopManager manager;
  manager.SetLocalFolder((Folder() + PSteamWorkshopManager::kFolderName).c_str());
  manager.OnFileDetails(index, count, "title", handle, &details);
  manager.OnFileDetails(0, 1, nullptr, handle, nullptr);
  manager.OnDownloadDone(int(handle & 1), handle);
  manager.OnDownloadDone(0, details.previewFile);
  PSteamWorkshopFile record;
  record.OnVoteDetails(&vote, false);
  manager.OnFileUnsubscribed(details.publishedFileId);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) {
    return 0;
  }
  std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", Folder().c_str());
  if ((data[0] & 1) == 0) {
    Options(data + 1, size - 1);
  } else {
    Workshop(data + 1, size - 1);
  }
  return 0;
}
