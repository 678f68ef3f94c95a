#pragma once
#include <span>

#include "core/PInstalled.h"
#include "core/PLiveMethod.h"

// A method an interface's provider must answer itself (its work is built), by its name and
// whether the installed provider does (PIsLiveMethod).
struct SLiveMethod {
  const char* name;
  bool (*isLive)();
};

#define KORVANTA_LIVE(I, method)                      \
  SLiveMethod {                                       \
    #method, [] { return PIsLiveMethod(&I::method); } \
  }

// One provider a library owns, as its entry point installs it: the interface's name, whether
// the interface still answers with its do-nothing default, the steps that install the
// provider and restore the default, and the methods the provider must answer itself.
struct SProviderRow {
  const char* interfaceName;
  bool (*isDefault)();
  void (*install)();
  void (*remove)();
  std::span<const SLiveMethod> live = {};
};

// A row that installs the object Provider() answers as I's provider.
template <class I, I& (*Provider)()>
constexpr SProviderRow ProviderRow(const char* interfaceName,
                                   std::span<const SLiveMethod> live = {}) {
  return {interfaceName, &PInstalled<I>::IsDefault, [] { PInstalled<I>::Install(&Provider()); },
          [] { PInstalled<I>::Install(nullptr); }, live};
}

// One interface a library calls up through whose provider no rank's entry installs (not built
// yet, or installed by the program itself before the entries start): the start-up check names
// it while it is on its default, and checks the methods its provider must answer itself.
struct SAwaitedRow {
  const char* interfaceName;
  bool (*isDefault)();
  std::span<const SLiveMethod> live = {};
};

template <class I>
constexpr SAwaitedRow AwaitedRow(const char* interfaceName,
                                 std::span<const SLiveMethod> live = {}) {
  return {interfaceName, &PInstalled<I>::IsDefault, live};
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
// Calls found(interfaceName, methodName) for each live method of a row whose interface has its
// provider installed but whose provider leaves that method to the default, and answers how
// many there were.
int ForEachDefaultMethod(SEntryList entries,
                         void (*found)(const char* interfaceName, const char* methodName));
