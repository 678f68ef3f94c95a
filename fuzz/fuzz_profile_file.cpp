// A player's profile file is outside input: the bytes are a profile file in any declared code
// page. A profile read from them is written, and what is written must read again and, written
// once more, give the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/PEntry.h"
#include "editor/EditorEntry.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/master/GameMasterEntry.h"
#include "registry/RegistryEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    const SEntry* const entries[] = {&RegistryEntry(), &EditorEntry(), &GameMasterEntry()};
    RegisterEntryClasses(entries);
    return true;
  }();
  (void)registered;
  if (size > size_t(PKWProfileManager::kMaxFileBytes) + 16) {
    return 0;
  }
  PKWProfile* profile =
      PKWProfileManager::ProfileFromXml(reinterpret_cast<const char*>(data), size, "fuzz");
  if (profile == nullptr) {
    return 0;
  }
  // As the manager does, a profile whose name is no key is read under the key of its file.
  if (!PKWProfileManager::IsValidKey(profile->GetName())) {
    profile->SetName("fuzz");
  }
  std::string texts[3];
  for (int i = 0; i < 3 && profile != nullptr; ++i) {
    if (!PKWProfileManager::ProfileToXml(*profile, "windows-1252", texts[i])) {
      std::abort();
    }
    delete profile;
    profile = i < 2 ? PKWProfileManager::ProfileFromXml(texts[i].data(), texts[i].size(), "again")
                    : nullptr;
    if (i < 2 && profile == nullptr) {
      std::abort();  // what was written does not read
    }
  }
  if (texts[1] != texts[2]) {
    std::abort();
  }
  return 0;
}
