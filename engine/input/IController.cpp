/*
 * Answers requests for the active controller through one installed function pointer, giving null
 * while none is installed.
 */
#include "engine/input/IController.h"

namespace {
IController* (*g_activeControllerSource)() = nullptr;
}  // namespace

IController* GetActiveController() {
  return g_activeControllerSource != nullptr ? g_activeControllerSource() : nullptr;
}

void SetActiveControllerSource(IController* (*source)()) { g_activeControllerSource = source; }
