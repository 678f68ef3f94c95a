#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/PInstalled.h"

// Whether the installed provider of I answers the virtual method of I with an implementation
// of its own rather than the do-nothing default's (false while the default is installed): the
// start-up check's test that a provider left no method empty that has work to do. The slot of
// the method is compared in the two objects' virtual tables; a pointer to a virtual member
// holds one plus the slot's byte offset (the platform's C++ ABI). A method that is not virtual
// answers true.
template <class I, class F>
bool PIsLiveMethod(F I::*method) {
  static_assert(std::is_function_v<F>, "a member function of the interface");
  struct Representation {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  } representation;
  static_assert(sizeof representation == sizeof method, "the ABI's member pointer");
  std::memcpy(&representation, &method, sizeof representation);
  if ((representation.pointer & 1u) == 0) {
    return true;
  }
  const std::size_t slot = (representation.pointer - 1) / sizeof(void*);
  const auto table = [](const I& object) {
    void* const* entries = nullptr;
    std::memcpy(&entries, static_cast<const void*>(&object), sizeof entries);
    return entries;
  };
  return table(PInstalled<I>::Get())[slot] != table(PInstalled<I>::GetDefault())[slot];
}
