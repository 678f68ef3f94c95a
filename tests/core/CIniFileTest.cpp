#include "core/CIniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/CResourcePack.h"
#include "core/PackTestFiles.h"
#include "support/TestEnv.h"

namespace {

void LoadString(CIniFile& ini, const std::string& text) { ini.LoadText(text.data(), text.size()); }

// What Save writes.
std::string Saved(const CIniFile& ini) {
  std::string path = testenv::FreshDir("saved") + "/table.ini";
  EXPECT_TRUE(ini.Save(path.c_str()));
  return packtest::ReadText(path);
}

std::string Get(CIniFile& ini, const char* section, const char* key, const char* def = "-") {
  char buffer[CIniFile::kTextChars];
  ini.GetString(section, key, def, buffer, sizeof buffer);
  return buffer;
}

TEST(CIniFile, ReadsLinesSectionsAndLineEnds) {
  CIniFile ini;
  std::string longLine = "k=" + std::string(1100, 'v');
  std::string text =
      "\r\n; comment\r[Engine]\n\nSpeed=3\r\n\r\n[Controls]\r\r" + longLine + "\nJump=57";
  EXPECT_EQ(ini.LoadText(text.data(), text.size()), 1);
  EXPECT_EQ(ini.GetLineCount(), 6);
  EXPECT_EQ(ini.GetSectionCount(), 2);
  EXPECT_STREQ(ini.FindSection("engine"), "[Engine]");
  EXPECT_EQ(ini.FindSection("Missing"), nullptr);
  EXPECT_EQ(ini.GetInt("Engine", "Speed", 0), 3);
  EXPECT_EQ(ini.GetInt("Controls", "Jump", 0), 57);
  EXPECT_EQ(Get(ini, "Controls", "k").size(), 1021u);  // 1023 characters, less "k="
  // Lines before the first header belong to no section; "; comment" is kept.
  EXPECT_EQ(Saved(ini), "; comment\r\n\r\n[Engine]\r\nSpeed=3\r\n\r\n[Controls]\r\n" +
                            longLine.substr(0, 1023) + "\r\nJump=57\r\n");

  // Loading appends.
  LoadString(ini, "[Extra]\nx=1\n");
  EXPECT_EQ(ini.GetSectionCount(), 3);
  EXPECT_EQ(ini.GetInt("Extra", "x", 0), 1);

  ini.Clear();
  EXPECT_EQ(ini.GetLineCount(), 0);
  EXPECT_EQ(ini.FindSection("Engine"), nullptr);
}

TEST(CIniFile, KeyLookups) {
  CIniFile ini;
  LoadString(ini,
             "[Keys]\n; Speed=9\nSpeedMax=1\nspeed=2\nSpeed=4\n3_Jump=1\n12_Speed=5\nJump_2=6\n"
             "no equals sign\n[Other]\nJump=7\n");
  // The key must be followed by '='; letter case is ignored; the first match wins.
  EXPECT_STREQ(ini.FindKey("Keys", "Speed"), "speed=2");
  EXPECT_STREQ(ini.FindKey("KEYS", "speedmax"), "SpeedMax=1");
  EXPECT_EQ(ini.FindKey("Keys", "Spee"), nullptr);
  EXPECT_EQ(ini.FindKey("Keys", "jump"), nullptr);  // 3_Jump=1 does not begin with it
  EXPECT_EQ(ini.FindKey("Keys", "Nothing"), nullptr);
  EXPECT_EQ(ini.FindKey("Missing", "Speed"), nullptr);
  // A numeric prefix is skipped by the prefix-ignoring lookup; the whole name must match.
  EXPECT_STREQ(ini.FindKeyIgnoringPrefix("Keys", "jump"), "3_Jump=1");
  EXPECT_STREQ(ini.FindKeyIgnoringPrefix("Keys", "Jump_2"), "Jump_2=6");
  EXPECT_STREQ(ini.FindKeyIgnoringPrefix("Keys", "speed"), "speed=2");
  EXPECT_EQ(ini.FindKeyIgnoringPrefix("Keys", "Spee"), nullptr);
  EXPECT_EQ(ini.FindKeyIgnoringPrefix("Keys", "no equals sign"), nullptr);
  // A section ends at the next header.
  EXPECT_STREQ(ini.FindKeyIgnoringPrefix("Other", "Jump"), "Jump=7");
  char value[8];
  EXPECT_EQ(ini.GetStringIgnoringPrefix("Keys", "Jump", "d", value, sizeof value), 1);
  EXPECT_STREQ(value, "1");
}

TEST(CIniFile, PrefixNamesAreCutAt255) {
  CIniFile ini;
  std::string name(300, 'n');
  LoadString(ini, "[S]\n1_" + name + "=v\n");
  EXPECT_EQ(ini.FindKeyIgnoringPrefix("S", name.c_str()), nullptr);
  EXPECT_NE(ini.FindKeyIgnoringPrefix("S", name.substr(0, 253).c_str()), nullptr);
}

TEST(CIniFile, StringsAndNumbers) {
  CIniFile ini;
  LoadString(ini, "[S]\nText=a|b\nLong=abcdef\nEmpty=\nNum=42x\nBad=x42\nNeg=-7\n");
  EXPECT_EQ(Get(ini, "S", "Text"), "a\nb");
  EXPECT_EQ(Get(ini, "S", "Empty"), "");
  EXPECT_EQ(Get(ini, "S", "Missing", "def|ault"), "def|ault");  // the default is copied as it is
  char small[4];
  EXPECT_EQ(ini.GetString("S", "Long", "", small, 4), 3);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(ini.GetString("S", "Missing", "xyzzy", small, 4), 3);
  EXPECT_STREQ(small, "xyz");
  EXPECT_EQ(ini.GetString("S", "Long", "", small, 0), 0);
  EXPECT_EQ(ini.GetString("S", "Missing", nullptr, small, 4), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(ini.GetInt("S", "Num", 1), 42);
  EXPECT_EQ(ini.GetInt("S", "Bad", 1), 1);
  EXPECT_EQ(ini.GetInt("S", "Neg", 1), -7);
  EXPECT_EQ(ini.GetInt("S", "Missing", 5), 5);
}

TEST(CIniFile, LinesAndEntriesByIndex) {
  CIniFile ini;
  LoadString(ini, "[A]\nFirst=1|2\n; note\nLongerKey=v\n[B]\nb=2\n");
  EXPECT_STREQ(ini.GetLineByIndex("A", 0), "First=1|2");
  EXPECT_STREQ(ini.GetLineByIndex("A", 2), "LongerKey=v");
  EXPECT_EQ(ini.GetLineByIndex("A", 3), nullptr);  // [B] is past A's end
  EXPECT_EQ(ini.GetLineByIndex("A", -1), nullptr);
  EXPECT_STREQ(ini.GetLineByIndex("B", 0), "b=2");

  char key[6], value[8];
  EXPECT_EQ(ini.GetEntryByIndex("A", 0, key, sizeof key, "d", value, sizeof value), 3);
  EXPECT_STREQ(key, "First");
  EXPECT_STREQ(value, "1\n2");
  // A key longer than its buffer is cut and still terminated.
  ini.GetEntryByIndex("A", 2, key, sizeof key, "d", value, sizeof value);
  EXPECT_STREQ(key, "Longe");
  EXPECT_STREQ(value, "v");
  // A line without '=': the whole line is its key, its value empty.
  ini.GetEntryByIndex("A", 1, key, sizeof key, "d", value, sizeof value);
  EXPECT_STREQ(key, "; not");
  EXPECT_STREQ(value, "");
  // No such line: no key, the default value.
  std::memset(key, 'x', sizeof key);
  EXPECT_EQ(ini.GetEntryByIndex("A", 3, key, sizeof key, "dflt", value, sizeof value), 4);
  EXPECT_EQ(std::string(key, sizeof key), std::string(sizeof key, '\0'));
  EXPECT_STREQ(value, "dflt");
}

TEST(CIniFile, SetValuePlacesLines) {
  CIniFile ini;
  LoadString(ini, "[Engine]\nA=1\n[Cameras]\nC=3\n");
  ini.SetValue("Engine", "a", "2");        // existing: replaced, with the caller's key text
  ini.SetValue("Engine", "B", "5");        // new: directly after the header
  ini.SetInt("Controls", "Jump", -57);     // new section: at the end
  ini.SetValue("Controls", "Fire", "29");  // after the new header
  EXPECT_EQ(Saved(ini),
            "[Engine]\r\nB=5\r\na=2\r\n\r\n[Cameras]\r\nC=3\r\n\r\n[Controls]\r\nFire=29\r\nJump=-"
            "57\r\n");
  EXPECT_EQ(ini.GetSectionCount(), 3);
  EXPECT_EQ(ini.GetInt("Controls", "Jump", 0), -57);

  ini.SetValue("Engine", "B", nullptr);   // value null: the key goes
  ini.SetValue("Cameras", nullptr, "x");  // key null: the section goes
  ini.SetValue(nullptr, "K", "V");        // no section: nothing
  EXPECT_EQ(Saved(ini), "[Engine]\r\na=2\r\n\r\n[Controls]\r\nFire=29\r\nJump=-57\r\n");
  EXPECT_EQ(ini.GetSectionCount(), 2);
}

TEST(CIniFile, AppendValueGoesToTheEndOfItsSection) {
  CIniFile ini;
  LoadString(ini, "[Shaders]\nA=1\nB=2\n[Other]\nO=1\n");
  ini.AppendValue("Shaders", "C", "3");  // not the last section: still inside it
  ini.AppendValue("Other", "P", "2");
  ini.AppendValue("Shaders", "a", "9");  // existing: replaced in place
  ini.AppendValue("New", "N", "1");
  EXPECT_EQ(Saved(ini),
            "[Shaders]\r\na=9\r\nB=2\r\nC=3\r\n\r\n[Other]\r\nO=1\r\nP=2\r\n\r\n[New]\r\nN=1\r\n");
}

TEST(CIniFile, DeletingSectionsAndKeys) {
  CIniFile ini;
  LoadString(ini, "[A]\na=1\n[B]\nb=1\nb2=2\n[C]\nc=1\n");
  EXPECT_EQ(ini.GetInt("B", "b", 0), 1);  // B becomes the current section
  ini.DeleteSection("B");
  EXPECT_EQ(ini.FindSection("B"), nullptr);
  EXPECT_EQ(ini.GetInt("C", "c", 0), 1);
  EXPECT_EQ(ini.GetInt("A", "a", 0), 1);
  ini.DeleteKey("A", "a");
  ini.DeleteKey("A", "missing");
  ini.DeleteKey("Missing", "a");
  ini.DeleteSection("Missing");
  EXPECT_EQ(Saved(ini), "[A]\r\n\r\n[C]\r\nc=1\r\n");
}

TEST(CIniFile, SectionsFoundInAnyOrder) {
  CIniFile ini;
  std::string text;
  for (int i = 0; i < 6; ++i) {
    text += "[S" + std::to_string(i) + "]\nv=" + std::to_string(i) + "\n";
  }
  text += "[S2]\nv=99\n";  // a second section of the same name is never found
  LoadString(ini, text);
  for (int i : {0, 1, 2, 3, 4, 5, 3, 3, 0, 5, 4, 2}) {
    std::string name = "s" + std::to_string(i);
    EXPECT_EQ(ini.GetInt(name.c_str(), "V", -1), i) << name;
  }
}

TEST(CIniFile, RepeatedSectionNameAlwaysMeansTheFirst) {
  for (const char* repeat :
       {"[a]", "[A]x]"}) {  // the same name, or a header a lookup of a also matches
    CIniFile ini;
    LoadString(ini, std::string("[A]\nv=1\n[B]\nv=2\n") + repeat + "\nv=3\n");
    EXPECT_EQ(ini.GetInt("B", "v", 0), 2);
    EXPECT_EQ(ini.GetInt("A", "v", 0), 1) << repeat;  // the section after B is not taken
    ini.SetValue("B", "w", "0");
    ini.SetValue("A", "k", "1");
    EXPECT_STREQ(ini.GetLineByIndex("A", 0), "k=1");
  }
  // The same through a section added later.
  CIniFile ini;
  LoadString(ini, "[A]\nv=1\n[B]\nv=2\n");
  ini.SetValue("a]x", "v", "3");
  EXPECT_EQ(ini.GetInt("B", "v", 0), 2);
  EXPECT_EQ(ini.GetInt("A", "v", 0), 1);
}

TEST(CIniFile, SavesWithAnEmptyLineBeforeLaterSections) {
  CIniFile ini;
  LoadString(ini, "[Controls]\nJump=57\n[Cameras]\n3_Jump=1\n");
  EXPECT_EQ(Saved(ini), "[Controls]\r\nJump=57\r\n\r\n[Cameras]\r\n3_Jump=1\r\n");
  EXPECT_EQ(Saved(CIniFile()), "");
}

TEST(CIniFile, SaveRoundTrip) {
  const std::string text =
      "; Korvanta settings\r\n\r\n[Engine]\r\nWidth=1280\r\n3_Jump=1|2\r\nnot a key\r\n\r\n"
      "[Controls]\r\nFire=29\r\n\r\n[Fonts]\r\nTable=aAbB\r\n";
  CIniFile first;
  LoadString(first, text);
  std::string saved = Saved(first);
  EXPECT_EQ(saved, text);
  CIniFile second;
  LoadString(second, saved);
  EXPECT_EQ(Saved(second), saved);
  EXPECT_EQ(Get(second, "Engine", "3_Jump"), "1\n2");
}

TEST(CIniFile, LineBreaksInValuesStayInTheirLine) {
  CIniFile ini;
  ini.SetValue("Player", "Name", "a\nb\r\n[Injected]\rc");
  EXPECT_EQ(Get(ini, "Player", "Name"), "a\nb\n[Injected]\nc");
  CIniFile reread;
  LoadString(reread, Saved(ini));
  EXPECT_EQ(reread.GetSectionCount(), 1);
  EXPECT_EQ(reread.FindSection("Injected"), nullptr);
  EXPECT_EQ(Get(reread, "Player", "Name"), "a\nb\n[Injected]\nc");
}

TEST(CIniFile, SaveReplacesTheFileAndReportsFailure) {
  std::string dir = testenv::FreshDir();
  CIniFile ini;
  LoadString(ini, "[S]\nk=v\n");
  EXPECT_FALSE(ini.Save((dir + "/missing/folder/x.ini").c_str()));

  // A link at the name is replaced, its target untouched.
  std::string target = dir + "/victim.txt", path = dir + "/x.ini";
  std::ofstream(target) << "precious";
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  EXPECT_TRUE(ini.Save(path.c_str()));
  EXPECT_EQ(packtest::ReadText(target), "precious");
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(packtest::ReadText(path), "[S]\r\nk=v\r\n");
}

TEST(CIniFile, LoadsThroughThePack) {
  std::string dir = testenv::FreshDir();
  std::string packPath = packtest::BuildPack(
      dir, {{"config/engine.ini", "[Engine]\r\nWidth=1280\r\n"}, {"empty.ini", ""}});
  packtest::WriteText(dir + "/loose/keys.ini", "[Controls]\nJump=57\n");
  {
    CIniFile ini("config/engine.ini");  // no pack: nothing opens
    EXPECT_EQ(ini.GetLineCount(), 0);
  }
  CResourcePack pack(packPath.c_str());
  ASSERT_TRUE(pack.IsOpen());
  ASSERT_TRUE(pack.SetDataFolder((dir + "/loose").c_str()));

  CIniFile ini("config\\ENGINE.ini");
  EXPECT_EQ(ini.GetInt("Engine", "Width", 0), 1280);
  EXPECT_TRUE(ini.Load("Data/keys.ini"));  // a loose file, appended
  EXPECT_EQ(ini.GetInt("Controls", "Jump", 0), 57);
  EXPECT_EQ(ini.GetSectionCount(), 2);
  EXPECT_FALSE(ini.Load("missing.ini"));
  EXPECT_EQ(ini.GetLineCount(), 4);
  EXPECT_TRUE(ini.Load("empty.ini"));
  EXPECT_EQ(ini.GetLineCount(), 4);
}

TEST(CIniFile, CharacterMaps) {
  CIniFile ini;
  LoadString(ini, "[Font]\nTable=aAbBaXc\nTable2=xyzw\n");
  char text[] = "abcab";
  ini.MapCharacters(text);  // no map yet: unchanged
  EXPECT_STREQ(text, "abcab");

  EXPECT_EQ(ini.LoadCharacterMap("Font"), 3);  // "c" has no partner
  ini.MapCharacters(text);
  EXPECT_STREQ(text, "ABcAB");  // the first pair for 'a' wins

  EXPECT_EQ(ini.LoadCharacterMap2("Font"), 2);
  char two[] = "xzyw";
  ini.MapCharacters2(two);
  EXPECT_STREQ(two, "ywyw");
  ini.UnmapCharacters2(two);
  EXPECT_STREQ(two, "xzxz");

  char mapped[8];
  ini.GetStringMapped("Font", "Missing", "bad", mapped, sizeof mapped);
  EXPECT_STREQ(mapped, "BAd");

  EXPECT_EQ(ini.LoadCharacterMap("Missing"), 0);  // the old map is gone
  char again[] = "ab";
  ini.MapCharacters(again);
  EXPECT_STREQ(again, "ab");
}

}  // namespace
