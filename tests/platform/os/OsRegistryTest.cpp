/*
 * Exercises a registry-like store kept in an ini file under the configuration folder. The fixture
 * points XDG_CONFIG_HOME at a folder of its own, and Open hands out the keys. Some tests set
 * values through a key and compare the text on disk; others write the text themselves and query it
 * through a key opened afterwards. Status codes, sizes and untouched buffers are checked along the
 * way.
 */
#include "platform/os/OsRegistry.h"

#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class OsRegistry : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, and both env_ and file_ use config_, so it
  // has to stay first.
  std::string config_ = testenv::FreshDir("config");
  testenv::ScopedEnv env_{"XDG_CONFIG_HOME", config_.c_str()};
  // The leading Software part of the key path does not show up on disk: Software\Tesmaro\Korvanta
  // becomes Tesmaro/Korvanta.
  std::string file_ = config_ + "/Tesmaro/Korvanta/registry.ini";

  OsRegKey Open(OsRegRoot root = OsRegRoot::LocalMachine,
                const char* path = "Software\\Tesmaro\\Korvanta") {
    OsRegKey key = nullptr;
    EXPECT_EQ(OsRegCreateKey(root, path, &key), OS_REG_SUCCESS);
    return key;
  }
};

TEST_F(OsRegistry, ValuesRoundTripThroughTheFile) {
  OsRegKey key = Open();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(std::string(OsRegKeyFile(key)), file_);
  uint32_t width = 1280;
  char path[260] = "/home/p\\q\nr\tst\x01\xE9";
  const unsigned char blob[3] = {0, 0xAB, 0x10};
  EXPECT_EQ(OsRegSetValue(key, "Width", OS_REG_DWORD, &width, 4), OS_REG_SUCCESS);
  EXPECT_EQ(OsRegSetValue(key, "OptionsPath", OS_REG_SZ, path, sizeof path), OS_REG_SUCCESS);
  EXPECT_EQ(OsRegSetValue(key, "Blob", OS_REG_BINARY, blob, 3), OS_REG_SUCCESS);
  EXPECT_EQ(OsRegSetValue(key, "Short", OS_REG_SZ, "ab", 3), OS_REG_SUCCESS);
  EXPECT_EQ(OsRegCloseKey(key), OS_REG_SUCCESS);

  // A string stored with more bytes than its text and terminator carries its size, as in sz,260,
  // while "ab" with 3 bytes is plain sz. Control byte 0x01 is escaped, but 0xE9 goes out as it is.
  EXPECT_EQ(ReadFile(file_),
            "[HKEY_LOCAL_MACHINE]\n"
            "Width=dword:1280\n"
            "OptionsPath=sz,260:/home/p\\\\q\\nr\\tst\\x01\xE9\n"
            "Blob=hex(3):00ab10\n"
            "Short=sz:ab\n");

  key = Open();
  uint32_t type = 0, got = 0, size = 4;
  EXPECT_EQ(OsRegQueryValue(key, "width", &type, &got, &size), OS_REG_SUCCESS);  // any letter case
  EXPECT_EQ(type, OS_REG_DWORD);
  EXPECT_EQ(got, 1280u);
  EXPECT_EQ(size, 4u);
  char text[300];
  // The filler shows where the copy ends: byte 259 is the last one written and byte 260 keeps its
  // mark.
  std::memset(text, '#', sizeof text);
  size = sizeof text;
  EXPECT_EQ(OsRegQueryValue(key, "OptionsPath", &type, text, &size), OS_REG_SUCCESS);
  EXPECT_EQ(type, OS_REG_SZ);
  EXPECT_EQ(size, 260u);  // the size it was written with
  EXPECT_STREQ(text, path);
  EXPECT_EQ(text[259], 0);
  EXPECT_EQ(text[260], '#');
  unsigned char bytes[8] = {};
  size = sizeof bytes;
  EXPECT_EQ(OsRegQueryValue(key, "Blob", &type, bytes, &size), OS_REG_SUCCESS);
  EXPECT_EQ(type, OS_REG_BINARY);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(bytes, blob, 3), 0);
  OsRegCloseKey(key);
}

TEST_F(OsRegistry, QueryErrorsAndSizes) {
  OsRegKey key = Open();
  uint32_t value = 77, size = 4;
  EXPECT_EQ(OsRegQueryValue(key, "Missing", nullptr, &value, &size), OS_REG_FILE_NOT_FOUND);
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(OsRegSetValue(key, "Name", OS_REG_SZ, "longer text", 12), OS_REG_SUCCESS);
  char small[4] = {'k', 'e', 'e', 'p'};
  // A buffer that is too small gets nothing, not even the first letters, and size reports the 12
  // bytes needed: 11 characters and the terminator.
  size = sizeof small;
  EXPECT_EQ(OsRegQueryValue(key, "Name", nullptr, small, &size), OS_REG_MORE_DATA);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(std::memcmp(small, "keep", 4), 0);
  size = 0;
  // A null buffer asks for the size alone and succeeds, even though size comes in as 0.
  EXPECT_EQ(OsRegQueryValue(key, "Name", nullptr, nullptr, &size), OS_REG_SUCCESS);
  EXPECT_EQ(size, 12u);
  // Replacing keeps one entry.
  EXPECT_EQ(OsRegSetValue(key, "NAME", OS_REG_SZ, "x", 2), OS_REG_SUCCESS);
  EXPECT_EQ(ReadFile(file_), "[HKEY_LOCAL_MACHINE]\nNAME=sz:x\n");
  // Each of these names would break the line format: empty, holding the = separator, opening like
  // a section, or running over two lines.
  for (const char* bad : {"", "a=b", "[x", "line\nbreak"}) {
    EXPECT_EQ(OsRegSetValue(key, bad, OS_REG_SZ, "x", 2), OS_REG_INVALID_PARAMETER) << bad;
  }
  OsRegCloseKey(key);
}

TEST_F(OsRegistry, RootsAreSeparateSections) {
  OsRegKey machine = Open(OsRegRoot::LocalMachine);
  OsRegKey user = Open(OsRegRoot::CurrentUser);
  uint32_t one = 1, two = 2, got = 0, size = 4;
  // Both keys are open at once and write the same name, so neither write may show through or wipe
  // out the other.
  OsRegSetValue(machine, "V", OS_REG_DWORD, &one, 4);
  OsRegSetValue(user, "V", OS_REG_DWORD, &two, 4);
  EXPECT_EQ(OsRegQueryValue(machine, "V", nullptr, &got, &size), OS_REG_SUCCESS);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(OsRegQueryValue(user, "V", nullptr, &got, &size), OS_REG_SUCCESS);
  EXPECT_EQ(got, 2u);
  OsRegCloseKey(machine);
  OsRegCloseKey(user);
}

TEST_F(OsRegistry, KeyPathsArePlainNames) {
  OsRegKey key = nullptr;
  // A key path becomes a folder path, so empty parts, dot parts and forward slashes are refused; a
  // part of two dots would otherwise climb to the parent folder.
  for (const char* bad : {"", "Software\\..\\x", "a\\\\b", "a/b", "a\\", ".", "a\\.\\b"}) {
    EXPECT_EQ(OsRegCreateKey(OsRegRoot::LocalMachine, bad, &key), OS_REG_INVALID_PARAMETER) << bad;
    EXPECT_EQ(key, nullptr);
  }
  key = Open(OsRegRoot::CurrentUser, "Tools\\Sub");
  EXPECT_EQ(std::string(OsRegKeyFile(key)), config_ + "/Tools/Sub/registry.ini");
  OsRegCloseKey(key);
}

TEST_F(OsRegistry, BadLinesAreSkipped) {
  // Opening a key makes the folder, which has to exist before the stream below can create the
  // file.
  OsRegCloseKey(Open());
  // orphan stands before any section, B does not fit in 32 bits, C has more text than its size
  // allows, D has an odd number of hex digits, E uses an unknown escape and F an unknown type. A
  // shows that a carriage return before the line end is accepted.
  std::ofstream(file_) << "; comment\n"
                          "orphan=dword:1\n"
                          "[HKEY_LOCAL_MACHINE]\r\n"
                          "A=dword:5\r\n"
                          "B=dword:99999999999\n"
                          "C=sz,2:toolong\n"
                          "D=hex(3):abc\n"
                          "E=sz:bad\\q\n"
                          "F=what:1\n"
                          "G=sz,4:ok\n"
                          "[HKEY_CURRENT_USER]\n"
                          "[HKEY_LOCAL_MACHINE]\n"
                          "H=hex(4):01000000\n";
  OsRegKey key = Open();
  uint32_t v = 0, size = 4;
  EXPECT_EQ(OsRegQueryValue(key, "A", nullptr, &v, &size), OS_REG_SUCCESS);
  EXPECT_EQ(v, 5u);
  // H sits in a section that is opened a second time, and its bytes 01 00 00 00 read as 1, lowest
  // byte first.
  EXPECT_EQ(OsRegQueryValue(key, "H", nullptr, &v, &size), OS_REG_SUCCESS);
  EXPECT_EQ(v, 1u);
  for (const char* gone : {"orphan", "B", "C", "D", "E", "F"}) {
    size = 4;
    EXPECT_EQ(OsRegQueryValue(key, gone, nullptr, &v, &size), OS_REG_FILE_NOT_FOUND) << gone;
  }
  char text[4];
  size = 4;
  EXPECT_EQ(OsRegQueryValue(key, "G", nullptr, text, &size), OS_REG_SUCCESS);
  // The two letters fill half of the stated size of 4, and the rest reads as zeros.
  EXPECT_EQ(std::memcmp(text, "ok\0\0", 4), 0);
  OsRegCloseKey(key);
}

TEST_F(OsRegistry, HandEditedFormsAreReadAndUnreadableLinesSurviveAWrite) {
  OsRegCloseKey(Open());
  // Holds what hand editing may leave: a byte order mark, blanks around names and numbers, and a
  // value with no type.
  const std::string original =
      "\xEF\xBB\xBF; my settings\n"
      "[HKEY_LOCAL_MACHINE]\n"
      "AppCfg.bFullScreen = dword:0\n"
      "  AppCfg.iWidth=dword: 1280 \n"
      "AppCfg.sName =sz:two  words  \n"
      "AppCfg.iHeight=720\n"
      "\n";
  std::ofstream(file_, std::ios::binary) << original;
  OsRegKey key = Open();
  uint32_t v = 7, size = 4;
  EXPECT_EQ(OsRegQueryValue(key, "AppCfg.bFullScreen", nullptr, &v, &size), OS_REG_SUCCESS);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(OsRegQueryValue(key, "AppCfg.iWidth", nullptr, &v, &size), OS_REG_SUCCESS);
  EXPECT_EQ(v, 1280u);
  char text[32] = {};
  size = sizeof text;
  EXPECT_EQ(OsRegQueryValue(key, "AppCfg.sName", nullptr, text, &size), OS_REG_SUCCESS);
  // Blanks after the colon belong to the string, so the doubled and trailing ones stay.
  EXPECT_STREQ(text, "two  words  ");
  EXPECT_EQ(OsRegQueryValue(key, "AppCfg.iHeight", nullptr, &v, &size), OS_REG_FILE_NOT_FOUND);

  // Writing a value keeps the comment and the unreadable line as the user wrote them.
  v = 1;
  ASSERT_EQ(OsRegSetValue(key, "AppCfg.bFullScreen", OS_REG_DWORD, &v, 4), OS_REG_SUCCESS);
  const std::string written = ReadFile(file_);
  EXPECT_NE(written.find("; my settings\n"), std::string::npos) << written;
  EXPECT_NE(written.find("AppCfg.iHeight=720\n"), std::string::npos) << written;
  EXPECT_NE(written.find("AppCfg.bFullScreen=dword:1\n"), std::string::npos) << written;
  // Lines that could be read are written afresh in the plain form, without the extra blanks.
  EXPECT_NE(written.find("AppCfg.iWidth=dword:1280\n"), std::string::npos) << written;
  size = 4;
  EXPECT_EQ(OsRegQueryValue(key, "AppCfg.iWidth", nullptr, &v, &size), OS_REG_SUCCESS);
  EXPECT_EQ(v, 1280u);
  OsRegCloseKey(key);
}

TEST_F(OsRegistry, LinkedFileIsNotFollowed) {
  OsRegCloseKey(Open());
  std::string target = config_ + "/elsewhere.ini";
  std::ofstream(target) << "[HKEY_LOCAL_MACHINE]\nA=dword:5\n";
  ASSERT_EQ(symlink(target.c_str(), file_.c_str()), 0);
  OsRegKey key = Open();
  uint32_t v = 0, size = 4;
  testing::internal::CaptureStderr();
  EXPECT_EQ(OsRegQueryValue(key, "A", nullptr, &v, &size), OS_REG_ACCESS_DENIED);
  EXPECT_EQ(OsRegSetValue(key, "A", OS_REG_DWORD, &v, 4), OS_REG_ACCESS_DENIED);
  EXPECT_EQ(OsRegQueryValue(key, "A", nullptr, &v, &size), OS_REG_ACCESS_DENIED);
  const std::string said = testing::internal::GetCapturedStderr();
  // Three calls fail but one message is expected; ELOOP is the error open gives for a link it was
  // told not to follow.
  EXPECT_EQ(said, "registry: cannot read " + file_ + ": " + std::strerror(ELOOP) + "\n")
      << "said once for every try";
  EXPECT_EQ(ReadFile(target), "[HKEY_LOCAL_MACHINE]\nA=dword:5\n");
  OsRegCloseKey(key);
}

TEST(OsRegistryFolder, FallsBackToHomeConfig) {
  std::string home = testenv::FreshDir("home");
  testenv::ScopedEnv h("HOME", home.c_str());
  // Unset, empty and relative values all count as no setting.
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    testenv::ScopedEnv x("XDG_CONFIG_HOME", xdg);
    OsRegKey key = nullptr;
    ASSERT_EQ(OsRegCreateKey(OsRegRoot::LocalMachine, "Software\\Tesmaro\\Korvanta", &key),
              OS_REG_SUCCESS);
    EXPECT_EQ(std::string(OsRegKeyFile(key)), home + "/.config/Tesmaro/Korvanta/registry.ini");
    OsRegCloseKey(key);
  }
}

}  // namespace
