/*
 * Covers joining an argument vector into one command line, reading the process's own line, and the
 * form in which the working folder is returned.
 */
#include "platform/os/OsCommandLine.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

TEST(OsCommandLine, JoinQuotesArgumentsWithBlanks) {
  struct Case {
    std::vector<const char*> argv;
    const char* line;
  } cases[] = {
      {{"/opt/korvanta/korvanta"}, "/opt/korvanta/korvanta"},
      {{"/opt/My Games/korvanta", "-local"}, "\"/opt/My Games/korvanta\" -local"},
      {{"./korvanta", "-dipsw", "0x80000000", "/data/my levels/"},
       "./korvanta -dipsw 0x80000000 \"/data/my levels/\""},
      {{"korvanta", ""}, "korvanta \"\""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OsJoinCommandLine(c.argv.data(), int(c.argv.size())), c.line);
  }
}

TEST(OsCommandLine, ProcessLineStartsWithTheExecutable) {
  const std::string line = OsGetCommandLine();
  const std::string name = program_invocation_name;
  // A name with a blank comes back in quotes, so the compared prefix grows by two characters.
  const bool quoted = name.find(' ') != std::string::npos;
  EXPECT_EQ(line.substr(0, name.size() + (quoted ? 2 : 0)), quoted ? "\"" + name + "\"" : name);
}

TEST(OsCommandLine, WorkingFolderHasNoTrailingSeparator) {
  const std::string before = OsGetWorkingFolder();
  const std::string dir = testenv::FreshDir();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // The path is resolved first, since a symbolic link on the way would make the two spellings
  // differ.
  char real[4096];
  ASSERT_NE(realpath(dir.c_str(), real), nullptr);
  EXPECT_EQ(OsGetWorkingFolder(), real);
  // The working folder belongs to the whole process, so it is put back for later tests.
  ASSERT_EQ(chdir(before.c_str()), 0);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(OsGetWorkingFolder(), "/");
  ASSERT_EQ(chdir(before.c_str()), 0);
}

}  // namespace
