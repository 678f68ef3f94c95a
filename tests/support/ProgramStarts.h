#pragma once
#include <string>
#include <vector>

namespace testenv {
// The argument vector of the last program start handed to RecordProgramStart (a stand-in for
// OsStartProgram that starts nothing).
inline std::vector<std::string>& StartedProgram() {
  static std::vector<std::string> argv;
  return argv;
}
inline bool RecordProgramStart(const char* const* argv) {
  StartedProgram().clear();
  for (const char* const* a = argv; *a; ++a) {
    StartedProgram().emplace_back(*a);
  }
  return true;
}
}  // namespace testenv
