/*
 * Captures the service's messages in one file-wide string, because the log function is a
 * captureless lambda without an object; ScopedLog lifetimes must not overlap.
 */
#include "platform/steam/SteamTestSupport.h"

#include "platform/steam/SteamService.h"

namespace steamtest {

namespace {
std::string g_logText;
}  // namespace

ScopedLog::ScopedLog() {
  g_logText.clear();
  SteamService_SetLog([](const char* message) { g_logText.append(message).append("\n"); });
}

ScopedLog::~ScopedLog() {
  SteamService_SetLog(nullptr);
  g_logText.clear();
}

std::string ScopedLog::Text() const { return g_logText; }

}  // namespace steamtest
