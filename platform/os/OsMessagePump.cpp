/*
 * Keeps one process-wide pump function and calls it on request, if set.
 */
#include "platform/os/OsMessagePump.h"

namespace {
OsMessagePumpFn g_pump = nullptr;
}

void OsSetMessagePump(OsMessagePumpFn pump) { g_pump = pump; }

OsMessagePumpFn OsGetMessagePump() { return g_pump; }

void OsPumpMessages() {
  if (g_pump) {
    g_pump();
  }
}
