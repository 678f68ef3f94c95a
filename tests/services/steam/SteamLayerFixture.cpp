/*
 * Defines the fixture's clock state and swaps g_pLogFile for a log of the test's own.
 */
#include "services/steam/SteamLayerFixture.h"

uint32_t SteamLayerTest::s_now = 0;
int SteamLayerTest::s_sleeps = 0;

ScopedGameLog::ScopedGameLog()
    : m_path(testenv::FreshDir("log") + "/test.log"),
      m_previous(g_pLogFile),
      m_log(new CLogFile(m_path.c_str(), 3, true)) {
  g_pLogFile = m_log;
}

ScopedGameLog::~ScopedGameLog() {
  // Put back before the delete, so the global does not point at a freed log.
  g_pLogFile = m_previous;
  delete m_log;
}

std::string ScopedGameLog::Text() const { return steamtest::ReadFile(m_path); }
