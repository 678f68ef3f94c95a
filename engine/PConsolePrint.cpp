/*
 * Passes text to the print function installed last; null text is dropped as well.
 */
#include "engine/PConsolePrint.h"

namespace {
void (*g_print)(const char* text) = nullptr;
}

void SetConsolePrint(void (*print)(const char* text)) { g_print = print; }

void PConsolePrint(const char* text) {
  if (g_print != nullptr && text != nullptr) {
    g_print(text);
  }
}
