#pragma once
#include "core/PInstalled.h"

// Installs a fake neighbour for the scope it lives in and puts back the provider it replaced
// (the default when there was none) when it ends. Declare it after the fake, so that the fake
// outlives it.
template <class I>
class ScopedInstall {
 public:
  explicit ScopedInstall(I* fake)
      : m_previous(PInstalled<I>::IsDefault() ? nullptr : &PInstalled<I>::Get()) {
    PInstalled<I>::Install(fake);
  }
  ~ScopedInstall() { PInstalled<I>::Install(m_previous); }
  ScopedInstall(const ScopedInstall&) = delete;
  ScopedInstall& operator=(const ScopedInstall&) = delete;

 private:
  I* m_previous;
};
