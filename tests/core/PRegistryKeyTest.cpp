/*
 * Checks typed settings read from and written to a registry key kept as an ini file under
 * XDG_CONFIG_HOME. Each Table row ties a value name to a variable, its size and a default, and
 * Read and Write walk the rows. The fixture points the variable at a fresh folder, so tests do not
 * see each other's values.
 */
#include "core/PRegistryKey.h"

#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

const char* const kPath = "Software\\Tesmaro\\Korvanta";

struct Settings {
  uint32_t width = 0, height = 0, fullScreen = 0;
  char options[260] = {};
};

// Rows bound to one Settings record, with their defaults.
struct Table {
  // The rows point into s, so the Settings must outlive the table. The row with a null name marks
  // the end.
  explicit Table(Settings& s)
      : rows{{"Width", OS_REG_DWORD, &s.width, 4, 1280},
             {"Height", OS_REG_DWORD, &s.height, 4, 720},
             {"FullScreen", OS_REG_DWORD, &s.fullScreen, 4, 1},
             {"OptionsPath", OS_REG_SZ, s.options, sizeof s.options, 0},
             {nullptr, 0, nullptr, 0, 0}} {}
  PRegistryValue rows[5];
};

class RegistryKey : public ::testing::Test {
 protected:
  // Must stay declared before env_, whose initialiser uses it.
  std::string config_ = testenv::FreshDir("config");
  testenv::ScopedEnv env_{"XDG_CONFIG_HOME", config_.c_str()};
};

TEST_F(RegistryKey, AbsentValuesGiveDefaults) {
  Settings s;
  std::strcpy(s.options, "junk");
  Table t(s);
  PRegistryKey key(OsRegRoot::LocalMachine, kPath);
  ASSERT_TRUE(key.IsOpen());
  key.Read(t.rows);
  EXPECT_EQ(s.width, 1280u);
  EXPECT_EQ(s.height, 720u);
  EXPECT_EQ(s.fullScreen, 1u);
  EXPECT_STREQ(s.options, "");
  EXPECT_EQ(t.rows[3].size, 260);
}

TEST_F(RegistryKey, WriteThenReadRoundTrips) {
  {
    Settings s;
    s.width = 1920;
    s.height = 1080;
    s.fullScreen = 0;
    std::strcpy(s.options, "/home/p/.local/share/options.ini");
    Table t(s);
    PRegistryKey key(OsRegRoot::LocalMachine, kPath);
    key.Write(t.rows);
  }
  EXPECT_TRUE(std::ifstream(config_ + "/Tesmaro/Korvanta/registry.ini").good());
  Settings back;
  Table t(back);
  PRegistryKey key(OsRegRoot::LocalMachine, kPath);
  key.Read(t.rows);
  EXPECT_EQ(back.width, 1920u);
  EXPECT_EQ(back.height, 1080u);
  EXPECT_EQ(back.fullScreen, 0u);
  EXPECT_STREQ(back.options, "/home/p/.local/share/options.ini");
  EXPECT_EQ(t.rows[3].size, 260);  // the size it was written with
  key.Close();
  EXPECT_FALSE(key.IsOpen());
  key.Close();
}

TEST_F(RegistryKey, StoredValuesThatDoNotFit) {
  std::string folder = config_ + "/Tesmaro/Korvanta";
  // Opened before the file is written because ofstream does not create folders. Read still picks
  // up text stored after the opening.
  PRegistryKey key(OsRegRoot::LocalMachine, kPath);
  std::ofstream(folder + "/registry.ini") << "[HKEY_LOCAL_MACHINE]\n"
                                             "Width=hex(4):0001000000\n"  // 5 bytes: too large
                                             "Height=hex(4):05\n"         // 1 byte
                                             "OptionsPath=sz,260:"
                                          << std::string(259, 'x') << "\n";
  Settings s;
  // With no terminator left in the buffer, a length of 259 proves that Read stored one in the last
  // byte.
  std::memset(s.options, 'y', sizeof s.options);
  Table t(s);
  key.Read(t.rows);
  EXPECT_EQ(s.width, 1280u);                  // default kept
  EXPECT_EQ(t.rows[0].size, 4);               // and the variable's size, so Write stays inside it
  // 720 is 0x2D0; replacing its low byte with 05 gives 0x205, or 517.
  EXPECT_EQ(s.height, (720u & ~0xFFu) | 5u);  // the one byte over the default's low byte
  EXPECT_EQ(t.rows[1].size, 1);               // the size the registry reported
  EXPECT_EQ(std::strlen(s.options), 259u);

  // Text stored without a terminator is terminated within the variable.
  std::ofstream(folder + "/registry.ini") << "[HKEY_LOCAL_MACHINE]\nOptionsPath=sz,3:abc\n";
  std::memset(s.options, 'y', sizeof s.options);
  // Read takes size as the room available and leaves the stored size there, so it is reset before
  // the row is used again.
  t.rows[3].size = sizeof s.options;
  key.Read(t.rows);
  EXPECT_STREQ(s.options, "abc");
  EXPECT_EQ(t.rows[3].size, 3);
}

TEST_F(RegistryKey, UnopenableKeyDoesNothing) {
  // A plain file in place of the config folder means no key folder can be made beneath it.
  std::string file = config_ + "/notafolder";
  std::ofstream(file) << "x";
  testenv::ScopedEnv env("XDG_CONFIG_HOME", file.c_str());
  PRegistryKey key(OsRegRoot::LocalMachine, kPath);
  EXPECT_FALSE(key.IsOpen());
  Settings s;
  s.width = 99;
  Table t(s);
  key.Read(t.rows);
  // Not even the default of 1280 is applied when the key is not open.
  EXPECT_EQ(s.width, 99u);
  key.Write(t.rows);
}

}  // namespace
