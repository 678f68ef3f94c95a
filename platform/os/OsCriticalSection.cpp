/*
 * Wraps a pthread mutex made recursive at initialisation, so each enter needs its own leave before
 * another thread gets in.
 */
#include "platform/os/OsCriticalSection.h"

void OsInitializeCriticalSection(OsCriticalSection* section) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attr);
  // The mutex does not depend on the attributes once it is initialised.
  pthread_mutexattr_destroy(&attr);
}

void OsEnterCriticalSection(OsCriticalSection* section) { pthread_mutex_lock(&section->mutex); }

void OsLeaveCriticalSection(OsCriticalSection* section) { pthread_mutex_unlock(&section->mutex); }

void OsDeleteCriticalSection(OsCriticalSection* section) { pthread_mutex_destroy(&section->mutex); }
