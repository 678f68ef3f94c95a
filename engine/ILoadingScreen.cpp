/*
 * Keeps one process-wide loading screen pointer, null until registered; nothing here deletes it.
 */
#include "engine/ILoadingScreen.h"

namespace {
ILoadingScreen* g_loadingScreen = nullptr;
}  // namespace

void RegisterLoadingScreen(ILoadingScreen* screen) { g_loadingScreen = screen; }

ILoadingScreen* GetRegisteredLoadingScreen() { return g_loadingScreen; }
