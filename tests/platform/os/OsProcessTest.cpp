/*
 * Checks that programs start from an argument vector and that only web addresses reach the opener,
 * with a recorder in place of real starts.
 */
#include "platform/os/OsProcess.h"

#include <gtest/gtest.h>

#include "support/ProgramStarts.h"

#include <string>
#include <vector>

namespace {

using testenv::RecordProgramStart;
// A reference, not a copy: clearing it empties the recorder's own list before the next case.
std::vector<std::string>& g_started = testenv::StartedProgram();

TEST(OsProcess, StartsProgramsByArgumentVector) {
  const char* ok[] = {"true", nullptr};
  EXPECT_TRUE(OsStartProgram(ok));
  const char* missing[] = {"/nonexistent/program", nullptr};
  EXPECT_FALSE(OsStartProgram(missing));
  const char* empty[] = {nullptr};
  EXPECT_FALSE(OsStartProgram(empty));
}

TEST(OsProcess, OpensOnlyWebAddresses) {
  // From here starts are recorded instead of run, until the null starter at the end takes the
  // recorder out.
  OsSetProgramStarter(RecordProgramStart);
  struct Case {
    const char* address;
    bool opened;
  } cases[] = {
      {"https://example.org/a?b=c&d", true},
      {"HTTP://example.org", true},
      {"http://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://a b", false},
      {"https://a\n--x", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    g_started.clear();
    EXPECT_EQ(OsOpenWebAddress(c.address), c.opened) << (c.address ? c.address : "null");
    if (c.opened) {
      EXPECT_EQ(g_started, (std::vector<std::string>{"xdg-open", c.address}));
    } else {
      // A refused address must start nothing at all, not even the opener with a changed argument.
      EXPECT_TRUE(g_started.empty());
    }
  }
  OsSetProgramStarter(nullptr);
}

}  // namespace
