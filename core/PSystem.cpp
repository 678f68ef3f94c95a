#include "core/PSystem.h"

#include "platform/os/OsMessageBox.h"

#include <cstring>

namespace {
// Fixed-size so that it is usable before and after every heap operation (the heaps report through it).
char g_title[256] = "Korvanta";
}  // namespace

void PSystem::SetApplicationTitle(const char* title) {
  if (!title) title = "";
  std::strncpy(g_title, title, sizeof g_title - 1);
  g_title[sizeof g_title - 1] = 0;
}

const char* PSystem::GetApplicationTitle() { return g_title; }

int PSystem::ShowMessage(const char* text) {
  OsMessageBox(OsBoxKind::Information, g_title, text);
  return 1;
}

int PSystem::ShowMessage(const char* text, unsigned) { return ShowMessage(text); }
