#pragma once
#include <span>

#include "core/PInstalled.h"

// One provider a library owns, as its entry point installs it: the interface's name, whether
// the interface still answers with its do-nothing default, and the steps that install the
// provider and restore the default.
struct SProviderRow {
  const char* interfaceName;
  bool (*isDefault)();
  void (*install)();
  void (*remove)();
};

// A row that installs the object Provider() answers as I's provider.
template <class I, I& (*Provider)()>
constexpr SProviderRow ProviderRow(const char* interfaceName) {
  return {interfaceName, &PInstalled<I>::IsDefault, [] { PInstalled<I>::Install(&Provider()); },
          [] { PInstalled<I>::Install(nullptr); }};
}

// One interface a library calls up through whose provider no rank has yet: the start-up check
// names it while it is on its default.
struct SAwaitedRow {
  const char* interfaceName;
  bool (*isDefault)();
};

template <class I>
constexpr SAwaitedRow AwaitedRow(const char* interfaceName) {
  return {interfaceName, &PInstalled<I>::IsDefault};
}

// Registers nothing: the classes step of a library that describes no class.
inline void NoClasses() {}

// The entry point of one library (one file "<Library>Entry.cpp" in its folder): the classes it
// registers, in their specified order, the table of the providers it installs and the
// interfaces it calls up through that await a provider. Programs start the libraries they link
// by their entries, lowest rank first.
struct SEntry {
  const char* library;
  void (*registerClasses)();
  std::span<const SProviderRow> providers;
  std::span<const SAwaitedRow> awaited = {};
};

using SEntryList = std::span<const SEntry* const>;

// Registers the classes of each entry, in list order.
void RegisterEntryClasses(SEntryList entries);
// Installs every provider of each entry, in list and table order.
void StartEntries(SEntryList entries);
void StartEntry(const SEntry& entry);
// Restores the defaults in the reverse order.
void StopEntries(SEntryList entries);
void StopEntry(const SEntry& entry);
// Calls found(interfaceName) for each provider row and each awaited row whose interface is still
// on its default, and answers how many there were.
int ForEachDefaultInterface(SEntryList entries, void (*found)(const char* interfaceName));
