/*
 * Forwards each lock operation to the platform's critical section, initialized on construction.
 */
#include "core/PCriticalSection.h"

PCriticalSection::PCriticalSection() { OsInitializeCriticalSection(&m_section); }

void PCriticalSection::Lock() { OsEnterCriticalSection(&m_section); }

void PCriticalSection::Unlock() { OsLeaveCriticalSection(&m_section); }
