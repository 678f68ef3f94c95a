#include "platform/steam/SteamTestSupport.h"

#include "core/CLogFile.h"

namespace steamtest {

ScopedLog::ScopedLog() : m_path(testenv::FreshDir("log") + "/test.log"), m_previous(g_pLogFile) {
  CLogFile* log = new CLogFile(m_path.c_str(), 3, true);
  m_log = log;
  g_pLogFile = log;
}

ScopedLog::~ScopedLog() {
  g_pLogFile = static_cast<CLogFile*>(m_previous);
  delete static_cast<CLogFile*>(m_log);
}

std::string ScopedLog::Text() const { return ReadFile(m_path); }

}  // namespace steamtest
