#pragma once
#include <pthread.h>

// A recursive lock: the thread that holds it may enter it again.
struct OsCriticalSection {
  pthread_mutex_t mutex;
};

void OsInitializeCriticalSection(OsCriticalSection* section);
void OsEnterCriticalSection(OsCriticalSection* section);
void OsLeaveCriticalSection(OsCriticalSection* section);
void OsDeleteCriticalSection(OsCriticalSection* section);
