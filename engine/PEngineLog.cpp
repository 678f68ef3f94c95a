/*
 * Formats printf-style error and warning messages through one shared helper and hands the finished
 * text, with the caller's file and line, to the log master.
 */
#include "engine/PEngineLog.h"

#include <cstdarg>
#include <cstdio>

#include "core/PLogMaster.h"

namespace {

void PrintV(int type, int level, const char* file, int line, const char* format, va_list args) {
  char text[1024];
  // Text beyond 1023 characters is cut; the terminator takes the last byte.
  std::vsnprintf(text, sizeof text, format, args);
  GetLogMaster()->Print(type, level, file, line, text);
}

}  // namespace

void PEngineLogError(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintV(PLogMaster::kError, 0, file, line, format, args);
  va_end(args);
}

void PEngineLogWarning(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Unlike errors, which pass level 0, warnings pass kPassLevel.
  PrintV(PLogMaster::kWarning, PLogMaster::kPassLevel, file, line, format, args);
  va_end(args);
}
