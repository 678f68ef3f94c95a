#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "core/CLogFile.h"

// The application log, installed for one scope in a file of its own; Text() reads what it holds.
class ScopedTestLog {
 public:
  explicit ScopedTestLog(const std::string& dir)
      : path_(dir + "/Torva.log"), log_(path_.c_str(), 2, true) {
    previous_ = g_pLogFile;
    g_pLogFile = &log_;
  }
  ~ScopedTestLog() { g_pLogFile = previous_; }
  ScopedTestLog(const ScopedTestLog&) = delete;
  ScopedTestLog& operator=(const ScopedTestLog&) = delete;

  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Holds(const std::string& line) const { return Text().find(line) != std::string::npos; }

 private:
  std::string path_;
  CLogFile log_;
  CLogFile* previous_;
};
