/*
 * Checks the file helpers on real temporary folders and on tables of path strings. They cover
 * replacing whole files, making folders, time-based names, time conversion, path clean-up and the
 * lookup of loose files whatever their letter case. ResolveContentPath gets the most cases, since
 * it decides which names may leave their folder. The last test sets folder times by hand to show
 * when a remembered failed lookup is used again.
 */
#include "core/PFileUtils.h"
#include "core/PLoosePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/PRandom.h"
#include "core/PString.h"
#include "core/PackTestFiles.h"
#include "support/TestEnv.h"

using packtest::FileExists;
using packtest::ReadText;
using packtest::WriteText;

namespace {

TEST(FileUtils, WholeFileReplacesThroughATemporaryName) {
  const std::string dir = testenv::FreshDir();
  const std::string path = dir + "/profile.xml";
  // Longer than what replaces it, so leftover bytes would show in the next read.
  WriteText(path, "old contents that are longer");
  EXPECT_TRUE(WriteWholeFile(path.c_str(), "new", 3));
  EXPECT_EQ(ReadText(path), "new");
  // A null pointer is accepted with length 0 and gives an empty file, while a negative length is
  // refused.
  EXPECT_TRUE(WriteWholeFile(path.c_str(), nullptr, 0));
  EXPECT_EQ(ReadText(path), "");
  EXPECT_FALSE(WriteWholeFile((dir + "/missing/x.xml").c_str(), "a", 1));
  EXPECT_FALSE(WriteWholeFile(path.c_str(), "a", -1));
  // Nothing but the file itself is left in the folder.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Counts whatever is not the file itself, such as a temporary file left behind.
    entries += e.path().filename() == "profile.xml" ? 0 : 1;
  }
  EXPECT_EQ(entries, 0);
}

TEST(FileUtils, CreateDirectoryPathMakesFoldersButNotTheFileName) {
  const std::string dir = testenv::FreshDir();
  // Backslashes separate folders here too, and the part after the last one is taken as a file
  // name.
  const std::string path = dir + "\\x\\y\\z.txt";
  EXPECT_TRUE(CreateDirectoryPath(path.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/x/y"));
  EXPECT_FALSE(FileExists(dir + "/x/y/z.txt"));
  EXPECT_TRUE(CreateDirectoryPath(path.c_str()));  // nothing left to create
  // There is no folder part, so there is nothing to create and the call succeeds.
  EXPECT_TRUE(CreateDirectoryPath("plain.txt"));
  // A plain file now stands where a folder is needed, so the path below it cannot be made.
  WriteText(dir + "/file", "");
  EXPECT_FALSE(CreateDirectoryPath((dir + "/file/sub/z.txt").c_str()));
  // An existing folder of another letter case is used, not doubled.
  EXPECT_TRUE(CreateDirectoryPath((dir + "/X/Y/w/v.txt").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/x/y/w"));
  EXPECT_FALSE(FileExists(dir + "/X"));
}

TEST(FileUtils, TimeStampNames) {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so month 4 is May and prints as 05.
  t.tm_year = 2013 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 4;
  t.tm_hour = 3;
  t.tm_min = 2;
  t.tm_sec = 1;
  SeedRandom(7);
  char expected[40];
  // Drawn one by one in declarations because the order in which function arguments are evaluated
  // is not fixed. Seeding again with 7 then makes the name use the same four numbers.
  const int r0 = NextRandom(), r1 = NextRandom(), r2 = NextRandom(), r3 = NextRandom();
  std::snprintf(expected, sizeof expected, "20130504030201__%04x%04x%04x%04x", r0, r1, r2, r3);
  SeedRandom(7);
  char name[40];
  // A missing terminator would leave # characters in the text and fail the comparison.
  std::memset(name, '#', sizeof name);
  MakeTimeStampName(name, t);
  EXPECT_STREQ(name, expected);
  EXPECT_EQ(std::strlen(name), 32u);
  // The layout is 14 digits of time, two underscores, then 16 lower-case hex digits, 32 characters
  // in all.
  for (int i = 16; i < 32; ++i) {
    EXPECT_TRUE(std::isxdigit(name[i]) && !std::isupper(name[i])) << name;
  }
  MakeTimeStampName(name);  // now
  EXPECT_EQ(std::strlen(name), 32u);
  EXPECT_EQ(std::string(name + 14, 2), "__");
}

TEST(FileUtils, FileTimes) {
  EXPECT_EQ(FileTimeToUnixTime(116444736000000000ull), 0u);
  // File times run at 10000000 ticks a second. One day plus 9999999 ticks is just short of another
  // second, so the result rounds down to 86400.
  EXPECT_EQ(FileTimeToUnixTime(116444736000000000ull + 10000000ull * 86400 + 9999999), 86400u);
  // The second argument is in nanoseconds, and 100 of them make one tick.
  EXPECT_EQ(UnixTimeToFileTime(86400, 100), 116444736000000000ull + 10000000ull * 86400 + 1);
}

TEST(FileUtils, NormalisePath) {
  // Without resolve only the backslashes change. With it, ".." removes the part before it, so
  // a/b/../../c loses b, then a, and leaves c. A leading ".." with nothing to remove is dropped,
  // and "." parts stay.
  struct Case {
    const char* in;
    bool resolve;
    const char* out;
  } cases[] = {
      {"a\\b\\c.txt", false, "a/b/c.txt"},
      {"a/b/../c", false, "a/b/../c"},
      {"a/b/../c", true, "a/c"},
      {"a\\b\\..\\c", true, "a/c"},
      {"../x/y", true, "x/y"},
      {"./a/./b.txt", true, "./a/./b.txt"},
      {"/r/a/../b", true, "/r/b"},
      {"a/b/../../c", true, "c"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    PString s(c.in);
    NormalisePath(s, c.resolve);
    EXPECT_STREQ(s.c_str(), c.out) << c.in;
  }
}

TEST(FileUtils, ContentNamesResolveUnderTheRootOrAreRefused) {
  // The bound is the root when the folder lies under it, otherwise the folder itself. From
  // /d/Data/levels/a/characters/ three ".." reach /d/Data/ and are allowed, while a fourth would
  // leave the root and is refused. Outside content may use plain base names and nothing else, so
  // even a harmless "sub\\box" is refused there.
  struct Case {
    const char* folder;
    const char* name;
    const char* trusted;    // the path for trusted content, "" when refused
    const char* untrusted;  // the same for outside content
  } cases[] = {
      {"/d/Data/levels/a/characters/", "box.prc", "/d/Data/levels/a/characters/box.prc",
       "/d/Data/levels/a/characters/box.prc"},
      {"/d/Data/characters/", "sub\\box", "/d/Data/characters/sub/box", ""},
      {"/d/Data/levels\\a\\", "./x/../y", "/d/Data/levels/a/y", ""},
      {"/d/Data/levels/a/characters/", "../../../x", "/d/Data/x", ""},
      {"/d/Data/levels/a/characters/", "../../../../outside/evil", "", ""},
      {"/d/Data/levels/a/characters/", "..\\..\\..\\..\\outside\\evil", "", ""},
      {"/d/Data/characters/", "a/../../..", "", ""},
      {"/d/Data/characters/", "/etc/passwd", "", ""},
      {"/d/Data/characters/", "\\\\host\\x", "", ""},
      {"/d/Data/characters/", "c:x", "", ""},
      {"/d/Data/characters/", "..", "", ""},
      {"/d/Data/characters/", "", "", ""},
      {"/d/Data/characters/", "a..b", "/d/Data/characters/a..b", ""},
      {"/d/Data/levels/../../up/", "x", "", ""},             // a folder that climbs out is no bound
      {"/elsewhere/", "x", "/elsewhere/x", "/elsewhere/x"},  // its own bound
      {"/elsewhere/", "../x", "", ""},
      {"/elsewhere", "x/", "/elsewhere/x/", ""},  // a separator added after each
  };
  for (const Case& c : cases) {
    for (const bool trusted : {true, false}) {
      // Starts with old text because a refusal has to empty it, not just return false.
      PString path = "stale";
      const char* expected = trusted ? c.trusted : c.untrusted;
      EXPECT_EQ(ResolveContentPath("/d/Data/", c.folder, c.name, trusted, path),
                expected[0] != '\0')
          << c.folder << " " << c.name << " " << trusted;
      EXPECT_STREQ(path.c_str(), expected) << c.folder << " " << c.name << " " << trusted;
      // Into a buffer of the least size it takes, and one byte short of it.
      const std::size_t size = std::strlen(c.folder) + std::strlen(c.name) + 3;
      std::string out(size, 'x');
      // The buffer form returns the length of the path, or -1 for a refused name.
      EXPECT_EQ(ResolveContentPath("/d/Data/", c.folder, c.name, trusted, out.data(), size),
                expected[0] != '\0' ? int(std::strlen(expected)) : -1)
          << c.folder << " " << c.name << " " << trusted;
      EXPECT_STREQ(out.c_str(), expected) << c.folder << " " << c.name << " " << trusted;
      // The space needed follows from the inputs, not from the result. Folder and name of 28 and
      // 10 characters need 41 bytes even when "../../../x" shrinks the path to the 9 of /d/Data/x,
      // so 40 bytes give -2.
      if (expected[0] != '\0') {
        EXPECT_EQ(ResolveContentPath("/d/Data/", c.folder, c.name, trusted, out.data(), size - 1),
                  -2);
        EXPECT_STREQ(out.c_str(), "");
      }
    }
  }
  PString path;
  EXPECT_FALSE(ResolveContentPath("/d/Data/", "/d/Data/", nullptr, true, path));
  // A path longer than any stack buffer is made whole.
  const std::string deep = "/d/Data/" + std::string(5000, 'f') + "/";
  EXPECT_TRUE(ResolveContentPath("/d/Data/", deep.c_str(), "x/../y", true, path));
  EXPECT_EQ(std::string(path.c_str()), deep + "y");
  for (const char* plain : {"town", "a b", "x.pra"}) {
    EXPECT_TRUE(IsPlainBaseName(plain)) << plain;
  }
  // Separators, a colon, a double dot and control characters are refused, as are the empty name
  // and the single dot.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:", "a..b", "tab\t"}) {
    EXPECT_FALSE(IsPlainBaseName(bad)) << bad;
  }
}

TEST(FileUtils, LoosePathsMatchOtherLetterCase) {
  const std::string dir = testenv::FreshDir();
  WriteText(dir + "/Sub/File.txt", "x");
  std::filesystem::create_directories(dir + "/Folder");
  char out[4096];
  EXPECT_EQ(ResolveLoosePath((dir + "/SUB/file.TXT").c_str(), out, sizeof out), 1);
  EXPECT_EQ(std::string(out), dir + "/Sub/File.txt");
  // Returns 0 because part of the path does not exist. The existing folder takes its real
  // spelling, Sub, and the rest is kept as it was asked for.
  EXPECT_EQ(ResolveLoosePath((dir + "\\sub\\NEW\\a.txt").c_str(), out, sizeof out), 0);
  EXPECT_EQ(std::string(out), dir + "/Sub/NEW/a.txt");
  // Three characters and the terminator need four bytes.
  EXPECT_EQ(ResolveLoosePath("abc", out, 3), -1);

  int fd = OpenLooseFile((dir + "\\sub\\FILE.txt").c_str());
  EXPECT_GE(fd, 0);
  if (fd >= 0) {
    ::close(fd);
  }
  EXPECT_EQ(OpenLooseFile((dir + "/folder").c_str()), -1);  // folders are not files
  // One character longer than the real name, so a match on the beginning is not enough.
  EXPECT_EQ(OpenLooseFile((dir + "/sub/file.txt2").c_str()), -1);
  EXPECT_EQ(OpenLooseFile(""), -1);
}

// A folder where a lookup failed is remembered with its listing; a change to the folder
// shows in its modification time and makes the next lookup read it again.
TEST(FileUtils, RememberedMissesFollowFolderChanges) {
  const std::string folder = testenv::FreshDir() + "/data";
  std::filesystem::create_directories(folder);
  // A fixed time in the past. Later changes to the folder get the current time and so differ from
  // it, even when they follow at once.
  const timespec settled[2] = {{1000000000, 0}, {1000000000, 0}};
  auto settle = [&] { ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), settled, 0), 0); };
  auto opens = [](const std::string& path) {
    const int fd = OpenLooseFile(path.c_str());
    if (fd >= 0) {
      ::close(fd);
    }
    return fd >= 0;
  };
  settle();
  // Nothing named Sub exists in any letter case, so the miss is remembered together with the
  // folder's time.
  EXPECT_FALSE(opens(folder + "/Sub/x.txt"));
  // Creating SUB changes the folder's modification time, so the next lookup lists the folder
  // again.
  WriteText(folder + "/SUB/X.TXT", "x");
  EXPECT_TRUE(opens(folder + "/sub/x.txt"));
  EXPECT_TRUE(opens(folder + "/SUB/X.TXT"));

  settle();
  EXPECT_FALSE(opens(folder + "/Other/y.txt"));
  WriteText(folder + "/other/y.txt", "y");
  settle();  // the folder looks unchanged, so the remembered miss still answers
  EXPECT_FALSE(opens(folder + "/Other/y.txt"));
  // A null time means now. The file was there all along; the new time alone makes the lookup find
  // it.
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), nullptr, 0), 0);
  EXPECT_TRUE(opens(folder + "/Other/y.txt"));
}

}  // namespace
