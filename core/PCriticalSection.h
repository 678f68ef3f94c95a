#pragma once
#include "platform/os/OsCriticalSection.h"

// The engine's lock. Recursive: the holder may lock it again (and unlocks as often).
// Never deleted: the engine's locks live until the process ends.
class PCriticalSection {
 public:
  PCriticalSection();
  ~PCriticalSection() {}
  PCriticalSection(const PCriticalSection&) = delete;
  PCriticalSection& operator=(const PCriticalSection&) = delete;

  void Lock();
  void Unlock();

 private:
  OsCriticalSection m_section;
};
