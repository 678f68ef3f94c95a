#pragma once

// The window message queue. The application shell installs the function that drains it
// (over SDL's event pump); until then there is no queue and pumping does nothing.
using OsMessagePumpFn = void (*)();

void OsSetMessagePump(OsMessagePumpFn pump);
OsMessagePumpFn OsGetMessagePump();

// Handles every message waiting for the calling thread, then returns.
void OsPumpMessages();
