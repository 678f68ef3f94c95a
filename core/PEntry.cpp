/*
 * Walks the tables that describe each library: registers classes, installs and removes providers,
 * and reports what is still on its default. Starting goes forward and stopping goes backward
 * through both entries and rows, so a provider is removed before those installed ahead of it. The
 * two checks change no table and hand each finding to the caller's callback.
 */
#include "core/PEntry.h"

void RegisterEntryClasses(SEntryList entries) {
  for (const SEntry* entry : entries) {
    entry->registerClasses();
  }
}

void StartEntry(const SEntry& entry) {
  for (const SProviderRow& row : entry.providers) {
    row.install();
  }
}

void StopEntry(const SEntry& entry) {
  for (auto row = entry.providers.rbegin(); row != entry.providers.rend(); ++row) {
    row->remove();
  }
}

void StartEntries(SEntryList entries) {
  for (const SEntry* entry : entries) {
    StartEntry(*entry);
  }
}

void StopEntries(SEntryList entries) {
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    StopEntry(**entry);
  }
}

int ForEachDefaultInterface(SEntryList entries, void (*found)(const char* interfaceName)) {
  int defaults = 0;
  for (const SEntry* entry : entries) {
    for (const SProviderRow& row : entry->providers) {
      if (row.isDefault()) {
        found(row.interfaceName);
        ++defaults;
      }
    }
    // Starting and stopping leave awaited rows alone; they matter only to the checks.
    for (const SAwaitedRow& row : entry->awaited) {
      if (row.isDefault()) {
        found(row.interfaceName);
        ++defaults;
      }
    }
  }
  return defaults;
}

namespace {
int CheckLive(const char* interfaceName, bool (*isDefault)(), std::span<const SLiveMethod> live,
              void (*found)(const char* interfaceName, const char* methodName)) {
  // An interface still on its default is skipped, since ForEachDefaultInterface names it once as a
  // whole; listing its methods too would repeat that finding.
  if (isDefault()) {
    return 0;
  }
  int dead = 0;
  for (const SLiveMethod& method : live) {
    if (!method.isLive()) {
      found(interfaceName, method.name);
      ++dead;
    }
  }
  return dead;
}
}  // namespace

int ForEachDefaultMethod(SEntryList entries,
                         void (*found)(const char* interfaceName, const char* methodName)) {
  int dead = 0;
  for (const SEntry* entry : entries) {
    for (const SProviderRow& row : entry->providers) {
      dead += CheckLive(row.interfaceName, row.isDefault, row.live, found);
    }
    for (const SAwaitedRow& row : entry->awaited) {
      dead += CheckLive(row.interfaceName, row.isDefault, row.live, found);
    }
  }
  return dead;
}
