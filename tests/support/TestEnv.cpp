#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace testenv {

const std::string& TempDir() {
  static const std::string dir = [] {
    const char* env = std::getenv("KORVANTA_TEST_TMP");
    fs::path p = env && *env ? fs::path(env) : fs::temp_directory_path() / "korvanta-tests";
    std::error_code ec;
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
    if (c == '/') {
      c = '_';
    }
  }
  if (tag) {
    name += std::string(".") + tag;
  }
  fs::path p = fs::path(TempDir()) / name;
  std::error_code ec;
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
