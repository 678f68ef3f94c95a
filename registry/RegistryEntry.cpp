/*
 * Hands out one constant entry that starts the registry through RegisterAllTypes.
 */
#include "registry/RegistryEntry.h"

#include "registry/RegisterTypes.h"

namespace {
const SEntry kEntry{"registry", &RegisterAllTypes, {}};
}  // namespace

const SEntry& RegistryEntry() { return kEntry; }
