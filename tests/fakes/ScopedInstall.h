#pragma once
#include "core/PInstalled.h"

// Installs a fake neighbour for the scope it lives in and puts the default back when it ends
// (declare it after the fake, so that the fake outlives it).
template <class I>
class ScopedInstall {
 public:
  explicit ScopedInstall(I* fake) { PInstalled<I>::Install(fake); }
  ~ScopedInstall() { PInstalled<I>::Install(nullptr); }
  ScopedInstall(const ScopedInstall&) = delete;
  ScopedInstall& operator=(const ScopedInstall&) = delete;
};
