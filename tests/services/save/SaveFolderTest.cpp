/*
 * Checks how the save folder and product folder paths are derived from the HOME variable and the
 * installed platform target, and that building the save folder path creates the directory. The
 * tests swap both inputs and compare the resulting text.
 */
#include "services/save/SaveFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

namespace {

// The settings' platform target, as a test sets it.
class TestTarget : public IPlatformTarget {
 public:
  // Returns the public field, so a test can change the target between calls without installing it
  // again.
  PlatformTargetInfo Target() override { return info; }
  PlatformTargetInfo info{0, false, ""};
};

TEST(SaveFolder, DocumentsKorvantaAndTheSubFolder) {
  const std::string home = testenv::FreshDir("home");
  const std::string bin = testenv::FreshDir("bin");
  testenv::ScopedEnv h("HOME", home.c_str());
  testenv::ScopedEnv p("PATH", bin.c_str());
  char buffer[kSaveFolderChars];
  BuildSaveFolderPath(buffer);  // Steam not running: no user level
  EXPECT_EQ(std::string(buffer), home + "/Documents/Korvanta/");
  struct stat st;
  EXPECT_EQ(::stat(buffer, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask 0077 covers the group and other permission bits, all of which must be off.
  EXPECT_EQ(st.st_mode & 0077, 0u);  // the user's own

  TestTarget target;
  // The flag decides whether the sub folder is used; with false further down, the path falls back
  // to the product level.
  target.info = {5, true, "_android"};
  InstallPlatformTarget(&target);
  BuildSaveFolderPath(buffer);
  EXPECT_EQ(std::string(buffer), home + "/Documents/Korvanta/_android/");
  EXPECT_EQ(::stat(buffer, &st), 0);
  target.info = {1, false, ""};
  BuildSaveFolderPath(buffer);
  EXPECT_EQ(std::string(buffer), home + "/Documents/Korvanta/");
  // The target is a local object, so it is uninstalled before the test ends and its pointer would
  // dangle.
  InstallPlatformTarget(nullptr);

  // Unlike the save folder path, this one has no trailing slash.
  BuildProductFolderPath(buffer);
  EXPECT_EQ(std::string(buffer), home + "/Documents/Korvanta");

  // No documents folder at all: under ".".
  testenv::ScopedEnv noHome("HOME", nullptr);
  BuildProductFolderPath(buffer);
  EXPECT_EQ(std::string(buffer), "./Korvanta");
}

}  // namespace
