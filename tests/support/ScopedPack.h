#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/CResourcePack.h"
#include "core/PackTestFiles.h"
#include "support/TestEnv.h"

namespace testenv {
// An open, empty resource pack in dir for the life of the object, so that the file
// functions reach loose files (and create written ones) under their full paths.
class ScopedPack {
 public:
  explicit ScopedPack(const std::string& dir) : pack_(packtest::BuildPack(dir, {}).c_str()) {
    EXPECT_TRUE(pack_.IsOpen());
  }
  CResourcePack* Get() { return &pack_; }

 private:
  CResourcePack pack_;
};

// A test with a fresh folder of its own and an open pack in it.
class PackFolderTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return m_dir + "/" + name; }
  std::string m_dir = FreshDir();
  ScopedPack m_pack{m_dir};
};
}  // namespace testenv
