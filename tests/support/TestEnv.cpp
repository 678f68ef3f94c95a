/*
 * Gives tests one scratch root per process and empty subfolders below it. The root is chosen and
 * emptied on the first call and kept in a static, so later calls return the same path without
 * clearing it. Each subfolder request builds on that root and empties its own folder again.
 */
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace testenv {

const std::string& TempDir() {
  static const std::string dir = [] {
    const char* env = std::getenv("KORVANTA_TEST_TMP");
    std::error_code ec;
    fs::path p;
    if (env && *env) {
      p = env;
    } else {
      // One folder per test process, so that test programs run side by side never remove each
      // other's files; folders left by processes that are gone are removed here.
      const fs::path base = fs::temp_directory_path();
      const std::string prefix = "korvanta-tests-";
      for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) {
          continue;
        }
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
        // gone; a live process of another user fails with EPERM and keeps its folder. A suffix
        // that isn't a number parses as 0 and is skipped.
        if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
          fs::remove_all(entry.path(), ec);
        }
      }
      p = base / (prefix + std::to_string(getpid()));
    }
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p.string();
  }();
  return dir;
}

std::string FreshDir(const char* tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
  for (char& c : name) {
    // Parameterized tests have slashes in their names, which would otherwise nest folders.
    if (c == '/') {
      c = '_';
    }
  }
  if (tag) {
    name += std::string(".") + tag;
  }
  fs::path p = fs::path(TempDir()) / name;
  std::error_code ec;
  // A second call with the same tag in one test empties the folder the first call returned.
  fs::remove_all(p, ec);
  fs::create_directories(p);
  return p.string();
}

const std::string& DataDir() {
  static const std::string dir = [] {
    const char* env = std::getenv("KORVANTA_TEST_DATA");
    return std::string(env && *env ? env : "tests/data");
  }();
  return dir;
}

}  // namespace testenv
