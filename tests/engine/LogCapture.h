/*
 * Gathers log text into one string that a test can search, by joining the log master's channels on
 * construction and leaving them on destruction, before the string goes.
 */
#pragma once
#include <string>

#include "core/PLogChannel.h"
#include "core/PLogMaster.h"

// Collects what the log master writes while it lives.
class LogCapture : public PLogChannel {
 public:
  LogCapture() { GetLogMaster()->AddChannel(this); }
  ~LogCapture() override { GetLogMaster()->RemoveChannel(this); }
  void Write(const char* text) override { m_text += text; }

  const std::string& Text() const { return m_text; }
  bool Contains(const char* part) const { return m_text.find(part) != std::string::npos; }
  void Clear() { m_text.clear(); }

 private:
  std::string m_text;
};
