/*
 * Creates the single memory master on first request and manages its string.
 */
#include "engine/PMemoryMaster.h"

#include "core/PString.h"

PMemoryMaster::PMemoryMaster() : m_text(new PString) {}

PMemoryMaster::~PMemoryMaster() { delete m_text; }

PMemoryMaster* GetMemoryMaster() {
  static PMemoryMaster master;
  return &master;
}
