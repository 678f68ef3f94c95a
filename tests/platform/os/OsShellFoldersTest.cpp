/*
 * Checks where the documents, temporary and configuration folders are found and how folders are
 * made. The lookups are steered through environment variables, with a shell script playing the
 * xdg-user-dir tool.
 */
#include "platform/os/OsShellFolders.h"

#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

// A PATH holding only a stand-in "xdg-user-dir" that runs the given shell line.
std::string ToolFolder(const char* body) {
  // A null body leaves the folder empty, which stands for a system without the tool.
  std::string bin = testenv::FreshDir("bin");
  if (body) {
    std::string tool = bin + "/xdg-user-dir";
    std::ofstream(tool) << "#!/bin/sh\n" << body << "\n";
    chmod(tool.c_str(), 0755);
  }
  return bin;
}

TEST(OsShellFolders, DocumentsFromTheUserDirTool) {
  const std::string home = testenv::FreshDir("home");
  testenv::ScopedEnv h("HOME", home.c_str());
  // The tool's answer counts if it exits with success and prints an absolute path other than home,
  // less any trailing slash; otherwise Documents under home is expected.
  struct Case {
    const char* tool;  // null: no tool on PATH
    std::string expected;
  } cases[] = {
      {"[ \"$1\" = DOCUMENTS ] && echo /data/Docs/", "/data/Docs"},
      {"echo \"$HOME\"", home + "/Documents"},  // not configured: the tool answers home
      {"echo relative", home + "/Documents"},
      {"echo /data/Docs; exit 1", home + "/Documents"},  // failed
      {nullptr, home + "/Documents"},
  };
  for (const Case& c : cases) {
    std::string bin = ToolFolder(c.tool);
    testenv::ScopedEnv path("PATH", bin.c_str());
    EXPECT_EQ(OsGetDocumentsFolder(), c.expected) << (c.tool ? c.tool : "no tool");
  }
}

TEST(OsShellFolders, TempAndConfigFolders) {
  {
    testenv::ScopedEnv t("TMPDIR", "/var/scratch/");
    EXPECT_EQ(OsGetTempFolder(), "/var/scratch");
  }
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "rel"}) {
    testenv::ScopedEnv t("TMPDIR", unusable);
    EXPECT_EQ(OsGetTempFolder(), "/tmp");
  }
  testenv::ScopedEnv h("HOME", "/home/someone");
  {
    testenv::ScopedEnv x("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(OsGetConfigFolder(), "/cfg");
  }
  testenv::ScopedEnv x("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(OsGetConfigFolder(), "/home/someone/.config");
  // With neither variable set there is no base to build on, so the result is empty text.
  testenv::ScopedEnv noHome("HOME", nullptr);
  EXPECT_EQ(OsGetConfigFolder(), "");
}

TEST(OsShellFolders, CreateFoldersMakesParents) {
  std::string root = testenv::FreshDir();
  EXPECT_TRUE(OsCreateFolders(root + "/a/b/c"));
  // The second call finds the whole path in place and still succeeds; a plain file at the end or
  // in the middle makes it fail.
  EXPECT_TRUE(OsCreateFolders(root + "/a/b/c"));
  std::ofstream(root + "/file") << "x";
  EXPECT_FALSE(OsCreateFolders(root + "/file"));
  EXPECT_FALSE(OsCreateFolders(root + "/file/sub"));
}

}  // namespace
