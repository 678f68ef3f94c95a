#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/PackTestFiles.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

// A test whose temporary folder (and so its per-user log folder) is a fresh one of its own.
class LogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = testenv::FreshDir();
    env_ = std::make_unique<testenv::ScopedEnv>("TMPDIR", tmp_.c_str());
  }
  void TearDown() override { env_.reset(); }

  static std::string ReadFile(const std::string& path) { return packtest::ReadText(path); }
  static void WriteFile(const std::string& path, const std::string& text) {
    packtest::WriteText(path, text);
  }

  std::string tmp_;
  std::unique_ptr<testenv::ScopedEnv> env_;
};
