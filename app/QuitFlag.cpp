/*
 * Keeps a plain boolean that callers must poll; setting it notifies nobody.
 */
#include "app/QuitFlag.h"

namespace {
bool g_quit = false;
}

bool IsQuitRequested() { return g_quit; }
void RequestQuit() { g_quit = true; }
void ResetQuitRequest() { g_quit = false; }
