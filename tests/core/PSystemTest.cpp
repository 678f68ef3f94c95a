/*
 * Covers language, date format and code page selection, text conversion, message boxes with their
 * hooks, the progress display, the user name and the lock. Much of this state belongs to the
 * process, so the language fixture clears the Steam language and the code page around each test,
 * and the box fixture installs its hooks before a test and removes them after it. Locale variables
 * are overridden by scoped objects. Several conversions are tried with just enough room and with
 * one byte less, which fixes the size rules.
 */
#include "core/PSystem.h"

#include "core/PCriticalSection.h"
#include "core/PString.h"
#include "platform/os/OsMessagePump.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Language state is process-wide: every test starts from the user's language alone.
class PSystemLanguage : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // An empty code page is chosen afresh by the next call that needs one. Without this, a page such
  // as "no-such-page" set by one test would carry over into the next.
  static void Reset() {
    PSystem::SetSteamLanguage(nullptr, nullptr);
    PSystem::SetCodePage("");
  }
  testenv::ScopedEnv lcAll_{"LC_ALL", "en_US.UTF-8"};

  // True when text has the shape of mask, where '9' stands for any digit.
  static bool Shaped(const char* text, const char* mask) {
    // A text shorter than the mask fails at its terminator, which matches neither a digit nor a
    // mask character, so nothing beyond it is read. A longer text fails at the final check.
    for (; *mask; ++text, ++mask) {
      if (*mask == '9' ? (*text < '0' || *text > '9') : *text != *mask) {
        return false;
      }
    }
    return *text == 0;
  }
  static std::string Date(int day, int month, int year) {
    char buffer[32];
    PSystem::FormatDate(buffer, sizeof buffer, day, month, year);
    return buffer;
  }
};

TEST_F(PSystemLanguage, DateAndCodePageFollowTheUsersLanguage) {
  const struct {
    const char* locale;
    const char* code;
    const char* date;
    const char* codePage;
  } cases[] = {
      {"en_GB", "en", "05/03/2013", "windows-1252"}, {"de_DE", "de", "05.03.2013", "windows-1252"},
      {"fr_FR", "fr", "05/03/2013", "windows-1252"}, {"es_ES", "es", "05/03/2013", "windows-1252"},
      {"it_IT", "it", "05/03/2013", "windows-1252"}, {"pl_PL", "pl", "2013/03/05", "windows-1250"},
      {"ru_RU", "ru", "2013/03/05", "windows-1251"}, {"ja_JP", "en", "05/03/2013", "windows-1252"},
  };
  for (const auto& c : cases) {
    testenv::ScopedEnv lang("LC_ALL", c.locale);
    PSystem::SetCodePage("");
    EXPECT_STREQ(PSystem::GetUserLanguage().c_str(), c.code) << c.locale;
    EXPECT_STREQ(PSystem::GetCodePage(), c.codePage) << c.locale;
    // Clearing the page again makes the date call come first this time; the page must come out the
    // same in either order.
    PSystem::SetCodePage("");
    EXPECT_EQ(Date(5, 3, 2013), c.date) << c.locale;
    EXPECT_STREQ(PSystem::GetCodePage(), c.codePage) << c.locale;
  }
}

TEST_F(PSystemLanguage, SteamLanguageWins) {
  testenv::ScopedEnv lang("LC_ALL", "de_DE");
  // LC_ALL still says German here, so Russian results can only come from the Steam values.
  PSystem::SetSteamLanguage("ru", "windows-1251");
  EXPECT_STREQ(PSystem::GetCodePage(), "windows-1251");
  EXPECT_STREQ(PSystem::GetUserLanguage().c_str(), "ru");
  EXPECT_EQ(Date(5, 3, 2013), "2013/03/05");
  // The code page goes with the Steam language, so its texts convert.
  EXPECT_STREQ(PSystem::GetCodePage(), "windows-1251");
  // Without the Steam language LC_ALL decides again, and the page moves from windows-1251 to
  // windows-1252 with no SetCodePage call.
  PSystem::SetSteamLanguage(nullptr, nullptr);
  EXPECT_STREQ(PSystem::GetUserLanguage().c_str(), "de");
  EXPECT_EQ(Date(5, 3, 2013), "05.03.2013");
  EXPECT_STREQ(PSystem::GetCodePage(), "windows-1252");
}

TEST_F(PSystemLanguage, DatesAreCutToTheBuffer) {
  // Six bytes hold five characters and the terminator. The result is the length written, 5, not
  // the 10 of the full date.
  char small[6];
  EXPECT_EQ(PSystem::FormatDate(small, sizeof small, 5, 3, 2013), 5);
  EXPECT_STREQ(small, "05/03");
  EXPECT_EQ(PSystem::FormatDate(nullptr, 10, 5, 3, 2013), 0);
  char date[16], time[16];
  EXPECT_EQ(PSystem::GetDateTimeStrings(date, sizeof date, time, sizeof time), 1);
  EXPECT_TRUE(Shaped(date, "99/99/9999")) << date;
  EXPECT_TRUE(Shaped(time, "99:99:99")) << time;
  // Both buffers are required: one null gives 0 even when the other is usable.
  EXPECT_EQ(PSystem::GetDateTimeStrings(nullptr, 0, time, sizeof time), 0);
  EXPECT_EQ(PSystem::GetDateTimeStrings(date, sizeof date, nullptr, 0), 0);
}

TEST_F(PSystemLanguage, CodePageConversions) {
  char out[64];
  // An empty code page becomes windows-1252.
  EXPECT_EQ(CodePageToUtf8("\x80", out, 4), 3);
  EXPECT_STREQ(PSystem::GetCodePage(), "windows-1252");
  EXPECT_STREQ(out, "\xE2\x82\xAC");
  // Three bytes per character must fit, with the terminator.
  std::memset(out, '#', sizeof out);
  // Two characters need 2 * 3 + 1 = 7 bytes. With 6 the call refuses before writing, so the '#'
  // fill survives.
  EXPECT_EQ(CodePageToUtf8("\x80\x80", out, 6), 0);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(CodePageToUtf8("\x80\x80", out, 7), 6);
  EXPECT_STREQ(out, "\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(CodePageToUtf8("Caf\xE9", out, sizeof out), 5);
  EXPECT_STREQ(out, "Caf\xC3\xA9");

  // Characters the code page lacks are dropped.
  EXPECT_EQ(Utf8ToCodePage("a\xD0\x96"
                           "b\xE2\x82\xAC",
                           out, sizeof out),
            3);
  EXPECT_STREQ(out, "ab\x80");
  PSystem::SetCodePage("windows-1251");
  // The literal is broken in two because a hex escape takes in every hex digit after it, and 'b'
  // is one. U+0416 becomes byte 0xC6 in windows-1251, while U+00E9 is not in that page and
  // disappears.
  EXPECT_EQ(Utf8ToCodePage("a\xD0\x96"
                           "b\xC3\xA9",
                           out, sizeof out),
            3);
  EXPECT_STREQ(out,
               "a\xC6"
               "b");
  EXPECT_EQ(CodePageToUtf8("\xC6", out, sizeof out), 2);
  EXPECT_STREQ(out, "\xD0\x96");
  PSystem::SetCodePage("windows-1250");
  // The input is U+017C, U+00F3, U+0142 and U+0416. Windows-1250 has the first three, hence 3
  // bytes.
  EXPECT_EQ(Utf8ToCodePage("\xC5\xBC\xC3\xB3\xC5\x82\xD0\x96", out, sizeof out), 3);
  EXPECT_STREQ(out, "\xBF\xF3\xB3");
  // Room for strlen + 1 is required.
  EXPECT_EQ(Utf8ToCodePage("abc", out, 3), 0);
  EXPECT_EQ(Utf8ToCodePage("abc", out, 4), 3);
  EXPECT_EQ(Utf8ToCodePage(nullptr, out, 4), 0);
  EXPECT_EQ(CodePageToUtf8("a", nullptr, 4), 0);
  // A code page iconv does not know converts nothing.
  PSystem::SetCodePage("no-such-page");
  EXPECT_EQ(Utf8ToCodePage("abc", out, sizeof out), 0);
  EXPECT_EQ(out[0], 0);
}

TEST(PSystemText, Utf16Conversions) {
  char16_t wide[8];
  // The nonzero fill lets the loop below prove that the whole buffer is cleared, not just its
  // first unit. Sizes are given in bytes, 16 for these eight units, while results count units.
  std::memset(wide, 0x55, sizeof wide);
  EXPECT_EQ(Utf8ToUtf16("", wide, sizeof wide), 0);
  for (char16_t c : wide) {
    EXPECT_EQ(c, 0);
  }
  // U+1F600 lies above U+FFFF and needs a surrogate pair, so three characters make 1 + 1 + 2 = 4
  // units.
  EXPECT_EQ(Utf8ToUtf16("A\xE2\x82\xAC\xF0\x9F\x98\x80", wide, sizeof wide), 4);
  EXPECT_EQ(std::u16string(wide), u"A\u20AC\U0001F600");
  // A full buffer keeps its last unit for the terminator.
  EXPECT_EQ(Utf8ToUtf16("abcdefghij", wide, sizeof wide), 7);
  EXPECT_EQ(wide[7], 0);
  EXPECT_EQ(Utf8ToUtf16(nullptr, wide, sizeof wide), 0);
  EXPECT_EQ(Utf8ToUtf16("a", nullptr, 8), 0);

  char narrow[8];
  EXPECT_EQ(Utf16ToUtf8(u"\u00E9\u20AC", narrow, sizeof narrow), 5);
  EXPECT_STREQ(narrow, "\xC3\xA9\xE2\x82\xAC");
  // Each euro sign takes three bytes. Two and the terminator fit in 8, and the third is left out
  // whole rather than cut in the middle.
  EXPECT_EQ(Utf16ToUtf8(u"\u20AC\u20AC\u20AC", narrow, sizeof narrow),
            6);  // the third does not fit
  EXPECT_STREQ(narrow, "\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(Utf16ToUtf8(nullptr, narrow, sizeof narrow), 0);

  char any[16];
  EXPECT_EQ(PSystem::ConvertText("\xE9t\xE9", 3, "windows-1252", any, sizeof any, "UTF-16LE"), 6);
  // Comparing eight bytes, two more than the returned 6, also checks for a terminator as wide as a
  // UTF-16 unit.
  EXPECT_EQ(std::memcmp(any, "\xE9\0t\0\xE9\0\0\0", 8), 0);
  EXPECT_EQ(PSystem::ConvertText("abc", 3, "UTF-8", any, sizeof any, "no-such-encoding"), 0);

  EXPECT_EQ(PSystem::WideLength(u"abc"), 3);
  EXPECT_EQ(PSystem::WideLength(nullptr), 0);
  char low[4];
  EXPECT_EQ(PSystem::WideToNarrow(u"\u0141b\u00E9de", low, sizeof low), 3);
  EXPECT_STREQ(low, "Ab\xE9");  // low bytes: U+0141 gives 0x41
  EXPECT_EQ(PSystem::WideToNarrow(u"x", low, 0), 0);
  EXPECT_EQ(PSystem::WideToNarrow(nullptr, low, sizeof low), 0);
  EXPECT_STREQ(low, "");
}

// --- Boxes, hooks and the progress display (no display: the boxes go to stderr) ---

int g_restores = 0, g_resets = 0, g_pumps = 0;
// PSystem is given a pointer to this variable, so a box call can save the value and put it back.
int g_minimise = 1;
std::string g_progressText;

class PSystemBoxes : public ::testing::Test {
 protected:
  testenv::ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  void SetUp() override {
    g_restores = g_resets = g_pumps = 0;
    g_minimise = 1;
    PSystem::SetWindowRestoreHook([] { ++g_restores; });
    // Zeroing the setting during the box call separates a restored value from an untouched one:
    // g_minimise must read 1 again afterwards.
    PSystem::SetFrameStatisticsResetHook([] {
      ++g_resets;
      g_minimise = 0;  // something changed the setting while the box was up
    });
    PSystem::SetMinimiseOnDeactivationSetting(&g_minimise);
  }
  void TearDown() override {
    PSystem::SetWindowRestoreHook(nullptr);
    PSystem::SetFrameStatisticsResetHook(nullptr);
    PSystem::SetMinimiseOnDeactivationSetting(nullptr);
    PSystem::SetProgressFrameHook(nullptr);
    OsSetMessagePump(nullptr);
  }
};

TEST_F(PSystemBoxes, ErrorAndQuestionRestoreTheWindow) {
  testing::internal::CaptureStderr();
  // A plain message does not call the restore hook, unlike the error and the question below.
  EXPECT_EQ(PSystem::ShowMessage("note", 7u), 1);
  EXPECT_EQ(g_restores, 0);
  PSystem::ShowError("broken");
  EXPECT_EQ(g_restores, 1);
  EXPECT_EQ(g_resets, 1);
  EXPECT_EQ(g_minimise, 1);
  EXPECT_EQ(PSystem::AskYesNo("quit?"), 0);  // no display: No
  EXPECT_EQ(g_restores, 2);
  EXPECT_EQ(g_resets, 2);
  EXPECT_EQ(g_minimise, 1);
  std::string err = testing::internal::GetCapturedStderr();
  const std::string title = PSystem::GetApplicationTitle();
  EXPECT_NE(err.find("[information] " + title + ": note"), std::string::npos) << err;
  EXPECT_NE(err.find("[error] " + title + ": broken"), std::string::npos) << err;
  EXPECT_NE(err.find("[question] " + title + ": quit?"), std::string::npos) << err;
}

TEST_F(PSystemBoxes, ProgressDrawsAndPumps) {
  PSystem::SetProgressFrameHook([](const char* text) { g_progressText = text; });
  OsSetMessagePump([] { ++g_pumps; });
  PSystem::BeginProgress("ignored");
  // One update formats the text, passes it to the frame hook and pumps once. PumpMessages runs the
  // same pump, which brings the count to 2.
  EXPECT_EQ(PSystem::UpdateProgress("Creating shaders (%d/%d)...", 10, 120), 1);
  EXPECT_EQ(g_progressText, "Creating shaders (10/120)...");
  EXPECT_EQ(g_pumps, 1);
  PumpMessages();
  EXPECT_EQ(g_pumps, 2);
  PSystem::EndProgress();
}

TEST(PSystemMachine, UserNameAndProcessors) {
  char name[PSystem::kUserNameBytes];
  EXPECT_EQ(PSystem::GetUserName(name), 0);
  EXPECT_STREQ(name, "Player");
  // A name of 300 characters must come back cut to the buffer, with its last byte kept for the
  // terminator.
  PSystem::SetUserName(std::string(300, 'n').c_str());
  PSystem::GetUserName(name);
  EXPECT_EQ(std::strlen(name), sizeof name - 1);
  char small[3];
  PSystem::GetUserName(small, sizeof small);
  EXPECT_STREQ(small, "nn");
  // The name outlives this test, so the default is put back for the "Player" check to hold when
  // the test is repeated.
  PSystem::SetUserName("Player");
  EXPECT_GE(PSystem::GetProcessorCount(), 1);

  PCriticalSection lock;
  lock.Lock();
  // The same thread may take the lock twice, and each Lock is paired with its own Unlock. A lock
  // that is not recursive would not get past this line properly.
  lock.Lock();
  lock.Unlock();
  lock.Unlock();
}

}  // namespace
