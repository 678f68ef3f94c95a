/*
 * Creates nodes from class names, trying a small table of remembered ids before asking the factory
 * to search. Both paths end in the factory's CreateNode.
 */
#include "engine/PNodeClassNames.h"

#include <cstring>

#include "core/PString.h"
#include "engine/PNodeFactory.h"

namespace {

constexpr int kRemembered = 8;

struct Remembered {
  PString name;
  int id = 0;
};

// Never torn down, like the registry it mirrors.
Remembered* Entries() {
  static Remembered* entries = new Remembered[kRemembered];
  return entries;
}
int s_next = 0;

}  // namespace

PNode* CreateNodeByClassName(const char* className) {
  if (className == nullptr) {
    return nullptr;
  }
  PNodeFactory* factory = GetNodeFactory();
  Remembered* entries = Entries();
  for (int i = 0; i < kRemembered; ++i) {
    Remembered& entry = entries[i];
    // Id 0 marks a free slot.
    if (entry.id == 0 || !entry.name.Equals(className)) {
      continue;
    }
    // Still that name's id (the registry may have been refilled since).
    if (entry.id <= factory->GetTypeCount() &&
        std::strcmp(factory->GetTypeNameById(entry.id), className) == 0) {
      return factory->CreateNode(entry.id);
    }
    // The id no longer belongs to this name: free the slot and let the search below find the
    // current one.
    entry.id = 0;
  }
  int id = factory->FindTypeId(className);
  if (id == 0) {
    return nullptr;
  }
  Remembered& entry = entries[s_next];
  // Slots are refilled in turn, 7 wrapping to 0, so the ninth name stored replaces the first.
  s_next = (s_next + 1) % kRemembered;
  entry.name = className;
  entry.id = id;
  return factory->CreateNode(id);
}
