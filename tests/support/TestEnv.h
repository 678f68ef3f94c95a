#pragma once
#include <string>

namespace testenv {
// A fresh, empty folder for this test executable's files (under the build tree).
const std::string& TempDir();
// A new empty subfolder of TempDir() named after the running test.
std::string FreshDir(const char* tag = nullptr);
// The checked-in test data folder (tests/data).
const std::string& DataDir();
}  // namespace testenv
