#include "render/device/RenderHooks.h"

#include <cstdarg>
#include <cstdio>

RenderDeviceHooks g_RenderHooks;

void RenderLog(int level, const char* format, ...) {
  if (g_RenderHooks.log == nullptr || format == nullptr) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  g_RenderHooks.log(level, text);
}
