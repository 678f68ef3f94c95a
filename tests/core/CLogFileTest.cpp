/*
 * Checks the log file class and the helpers that place it in a folder of the current user below a
 * temporary directory. Tests open a log on the path found in SetUp, write through the static calls
 * and compare the stored bytes with the text captured from stderr. The two outputs differ in their
 * line ends: the file gets CR LF, stderr a plain line feed. Capturing has to start before the
 * logging call and is ended by reading it back.
 */
#include "core/CLogFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/PLogOutput.h"
#include "core/PStringUtils.h"
#include "core/LogFolderFixture.h"

namespace {

class LogFile : public LogFolderTest {
 protected:
  // The base fixture runs first, since the expected path lies below tmp_. Asking for the path also
  // makes the folder, which later tests change or stat directly.
  void SetUp() override {
    LogFolderTest::SetUp();
    path_ = GetLogFilePath().c_str();
    ASSERT_FALSE(path_.empty());
  }
  // The file's text after its opening line.
  std::string Body() const {
    // The opening line holds the current time, so it is cut off to leave text that can be compared
    // exactly. Without a CR LF there is no complete first line and the result is empty.
    std::string text = ReadFile(path_);
    size_t end = text.find("\r\n");
    return end == std::string::npos ? std::string() : text.substr(end + 2);
  }
  std::string path_;
};

TEST_F(LogFile, LivesInOwnerOnlyFolderOfTheUser) {
  std::string folder = tmp_ + "/korvanta-" + std::to_string(getuid()) + "/";
  EXPECT_EQ(GetUserLogFolder().c_str(), folder);
  EXPECT_EQ(path_, folder + "Torva.log");
  EXPECT_EQ(GetMemoryLogPath().c_str(), folder + "memory.txt");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode carries beside the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  CLogFile log(path_.c_str(), 2, true);
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // Only the group and other bits are checked; the owner's bits may be anything.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(LogFile, FolderWithWiderAccessIsNarrowedAndALinkedFolderRefused) {
  std::string folder = tmp_ + "/korvanta-" + std::to_string(getuid());
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);  // made by SetUp
  EXPECT_FALSE(GetUserLogFolder().IsEmpty());
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Someone else's folder planted under the name as a link.
  ASSERT_EQ(rename(folder.c_str(), (tmp_ + "/elsewhere").c_str()), 0);
  // The link leads to the very folder that was accepted a moment ago, so its being a link is the
  // only reason left to refuse it.
  ASSERT_EQ(symlink((tmp_ + "/elsewhere").c_str(), folder.c_str()), 0);
  EXPECT_TRUE(GetUserLogFolder().IsEmpty());
  EXPECT_TRUE(GetLogFilePath().IsEmpty());
}

TEST_F(LogFile, OpeningAndClosingLines) {
  CLogFile log(path_.c_str(), 2, true);
  EXPECT_TRUE(log.IsOpen());
  EXPECT_EQ(log.GetLevel(), 2);
  std::string text = ReadFile(path_);
  const std::string started = "Log started on ";
  // The prefix has 15 characters and ctime's text 24 before its line feed, so the whole file is 15
  // + 24 + 2 = 41 bytes.
  ASSERT_EQ(text.compare(0, started.size(), started), 0);
  // ctime's text, its line feed stored as CR LF.
  ASSERT_EQ(text.size(), started.size() + 24 + 2);
  EXPECT_GT(ParseCTimeString(text.c_str() + started.size()), 0);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

  log.Close();
  std::string body = Body();
  const std::string stopped = "Log stopped on ";
  ASSERT_EQ(body.compare(0, stopped.size(), stopped), 0);
  EXPECT_GT(ParseCTimeString(body.c_str() + stopped.size()), 0);
  // The closing line's own CR LF, its line feed then stored as CR LF.
  EXPECT_EQ(body.substr(stopped.size() + 24), "\r\r\n");
  // IsOpen stays true after Close, so it cannot tell whether the closing line has been written.
  EXPECT_TRUE(log.IsOpen());
}

TEST_F(LogFile, LevelsIndentAndFilter) {
  // With a limit of 2, levels 0 to 2 are kept and higher ones dropped. Each level indents by two
  // spaces.
  CLogFile log(path_.c_str(), 2, true);
  struct Case {
    int level;
    const char* stored;  // null: dropped
  };
  const Case cases[] = {
      {0, "abc\r\n"}, {1, "  abc\r\n"}, {2, "    abc\r\n"}, {3, nullptr}, {4, nullptr}};
  for (const Case& c : cases) {
    // The body grows with every kept case, so each round compares against a fresh copy of it.
    std::string before = Body();
    testing::internal::CaptureStderr();
    CLogFile::Printf(&log, c.level, "%s", "abc");
    std::string debug = testing::internal::GetCapturedStderr();
    if (c.stored) {
      EXPECT_EQ(Body(), before + c.stored) << c.level;
      // Swaps the last two characters, CR LF, for one line feed: "  abc\r\n" becomes "  abc\n".
      EXPECT_EQ(debug, std::string(c.stored).replace(std::string(c.stored).size() - 2, 2, "\n"))
          << c.level;
    } else {
      EXPECT_EQ(Body(), before) << c.level;
      EXPECT_EQ(debug, "") << c.level;
    }
  }
}

TEST_F(LogFile, NotesGoToTheFileAlone) {
  CLogFile log(path_.c_str(), 1, true);
  const std::string before = Body();
  testing::internal::CaptureStderr();
  CLogFile::Note(&log, 1, "quality %s", "high");
  CLogFile::Note(&log, 2, "dropped");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Body(), before + "  quality high\r\n");
}

TEST_F(LogFile, LongMessageIsCutAt1008) {
  CLogFile log(path_.c_str(), 2, true);
  // The cut counts the message alone. The four spaces of level 2 come on top, so the stored line
  // has 4 + 1008 + 2 = 1014 bytes.
  std::string message(2000, 'x');
  testing::internal::CaptureStderr();
  CLogFile::Printf(&log, 2, "%s", message.c_str());
  std::string debug = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Body(), "    " + std::string(1008, 'x') + "\r\n");
  EXPECT_EQ(debug, "    " + std::string(1008, 'x') + "\n");
}

TEST_F(LogFile, SecondRunReplacesTheFirst) {
  {
    CLogFile first(path_.c_str(), 2, true);
    CLogFile::Printf(&first, 0, "first run");
    first.Close();
  }
  CLogFile second(path_.c_str(), 2, true);
  std::string text = ReadFile(path_);
  // Searching backwards from position 0 can match only at the very start, so this means "begins
  // with".
  EXPECT_EQ(text.rfind("Log started on ", 0), 0u);
  EXPECT_EQ(text.find("first run"), std::string::npos);
  EXPECT_EQ(text.find("Log stopped"), std::string::npos);

  // Without deleting, a new log appends.
  CLogFile::Printf(&second, 0, "kept");
  // Opened while second is still open and not closed, so no closing line stands between "kept" and
  // the new opening line.
  CLogFile third(path_.c_str(), 2, false);
  text = ReadFile(path_);
  EXPECT_NE(text.find("kept\r\nLog started on "), std::string::npos);
}

TEST_F(LogFile, LinkPlantedAtThePathIsNotFollowed) {
  std::string target = tmp_ + "/victim.txt";
  WriteFile(target, "precious");
  std::string folder = GetUserLogFolder().c_str();
  ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);

  {  // Appending refuses the link.
    CLogFile log(path_.c_str(), 2, false);
    testing::internal::CaptureStderr();
    CLogFile::Printf(&log, 0, "secret");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "secret\n");  // the debugger output still has it
    log.Close();
  }
  EXPECT_EQ(ReadFile(target), "precious");

  {  // Deleting the old file removes the link itself, never its target.
    CLogFile log(path_.c_str(), 2, true);
    CLogFile::Printf(&log, 0, "line");
  }
  EXPECT_EQ(ReadFile(target), "precious");
  struct stat st {};
  // lstat looks at the name itself; stat would follow a link and report a regular file either way.
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The CR LF in front is the end of the opening line, so the message must start a line of its
  // own.
  EXPECT_NE(ReadFile(path_).find("\r\nline\r\n"), std::string::npos);
}

TEST_F(LogFile, UnwritableFileStillReachesTheDebuggerOutput) {
  std::string missing = tmp_ + "/no/such/folder/Torva.log";
  CLogFile log(missing.c_str(), 2, true);
  testing::internal::CaptureStderr();
  CLogFile::Printf(&log, 1, "n=%d", 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  n=7\n");
  // The log must not create the missing folders on its way.
  EXPECT_NE(access(missing.c_str(), F_OK), 0);

  // No log at all: nothing anywhere.
  testing::internal::CaptureStderr();
  CLogFile::Printf(nullptr, 0, "lost");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogFile, HighLevelsKeepTheWholeLine) {
  // A log that writes every level: the indentation gives way before the message does.
  CLogFile log(path_.c_str(), 100, true);
  std::string message(1008, 'm');
  CLogFile::Printf(&log, 100, "%s", message.c_str());
  std::string body = Body();
  // Level 100 would ask for 200 spaces, but only 14 remain: 14 + 1008 = 1022, plus CR LF.
  ASSERT_EQ(body.size(), 1022u + 2u);
  EXPECT_EQ(body.substr(body.size() - 1010), message + "\r\n");
}

}  // namespace
