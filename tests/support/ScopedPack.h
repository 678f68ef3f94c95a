#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/CResourcePack.h"
#include "core/PackTestFiles.h"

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
}  // namespace testenv
