#include "platform/os/OsTextConvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Convert(const char* from, const char* to, const std::string& in, size_t room = 4096) {
  std::vector<char> out(room + 8, '#');
  long n = OsConvertText(from, to, in.data(), in.size(), out.data(), room);
  EXPECT_GE(n, 0) << from << " -> " << to;
  EXPECT_LE(n, static_cast<long>(room));
  for (size_t i = room; i < out.size(); ++i) {
    EXPECT_EQ(out[i], '#') << "wrote past the buffer";
  }
  return n < 0 ? std::string() : std::string(out.data(), static_cast<size_t>(n));
}

struct CodePageCase {
  const char* codePage;
  const char* utf8;     // text of the code page's characters
  std::string encoded;  // the same text in the code page
};

TEST(OsTextConvert, CodePagesRoundTripThroughUtf8) {
  const CodePageCase cases[] = {
      {"windows-1252", "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Eq\xE2\x80\x9C",
       "Caf\xE9 \x80 \x84q\x93"},
      {"windows-1250", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC",
       "Za\xBF\xF3\xB3\xE6 \x80"},
      {"windows-1251", "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xE2\x82\xAC \xE2\x84\x96",
       "\xD1\xFA\xE5\xF8\xFC \x88 \xB9"},
  };
  for (const CodePageCase& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(Convert("UTF-8", c.codePage, c.utf8), c.encoded);
    EXPECT_EQ(Convert(c.codePage, "UTF-8", c.encoded), c.utf8);
  }
  // Every byte of the code page survives the trip (unassigned bytes aside).
  for (const char* page : {"windows-1250", "windows-1251", "windows-1252"}) {
    SCOPED_TRACE(page);
    for (int b = 0x20; b < 0x100; ++b) {
      std::string one(1, static_cast<char>(b));
      std::string utf8 = Convert(page, "UTF-8", one);
      if (utf8.empty()) {
        continue;  // unassigned in this page (0x81 in windows-1252, ...)
      }
      EXPECT_LE(utf8.size(), 3u);
      EXPECT_EQ(Convert("UTF-8", page, utf8), one) << b;
    }
  }
}

TEST(OsTextConvert, Utf8AndUtf16RoundTrip) {
  const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A, e-acute, euro, U+1F600
  const std::string utf16("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10);
  EXPECT_EQ(Convert("UTF-8", "UTF-16LE", utf8), utf16);
  EXPECT_EQ(Convert("UTF-16LE", "UTF-8", utf16), utf8);
  // A surrogate pair is written whole or not at all.
  EXPECT_EQ(Convert("UTF-8", "UTF-16LE", utf8, 8), utf16.substr(0, 6));
}

TEST(OsTextConvert, IgnoreDropsWhatThePageLacks) {
  const std::string text =
      "a\xD0\x96"
      "b\xE4\xB8\x80"
      "c";  // a, Cyrillic Zhe, b, CJK one, c
  EXPECT_EQ(Convert("UTF-8", "windows-1252//IGNORE", text), "abc");
  EXPECT_EQ(Convert("UTF-8", "windows-1252//ignore", text), "abc");
  EXPECT_EQ(Convert("UTF-8", "windows-1251//IGNORE", text),
            "a\xC6"
            "bc");
  // Without the suffix the conversion stops at the first such character.
  EXPECT_EQ(Convert("UTF-8", "windows-1252", text), "a");
  // Invalid input stops a plain conversion where it occurs.
  EXPECT_EQ(Convert("UTF-8", "UTF-16LE",
                    std::string("ab\xFF"
                                "cd")),
            std::string("a\0b\0", 4));
}

TEST(OsTextConvert, IgnoreConvertsLongTextsWhole) {
  // Long enough to cross iconv's internal chunks, with something to drop in every chunk.
  std::string text, expected;
  for (int i = 0; i < 20000; ++i) {
    text += "x\xE4\xB8\x80y";
    expected += "xy";
  }
  EXPECT_EQ(Convert("UTF-8", "windows-1250//IGNORE", text, expected.size() + 1), expected);
}

TEST(OsTextConvert, FullBufferKeepsWhatFits) {
  EXPECT_EQ(Convert("UTF-8", "windows-1252", "abcdef", 3), "abc");
  EXPECT_EQ(Convert("UTF-8", "UTF-8", "\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC");
}

TEST(OsTextConvert, UnknownEncodingFails) {
  char out[8];
  EXPECT_EQ(OsConvertText("UTF-8", "no-such-page", "a", 1, out, sizeof out), -1);
  EXPECT_EQ(OsConvertText(nullptr, "UTF-8", "a", 1, out, sizeof out), -1);
  EXPECT_EQ(OsConvertText("UTF-8", "UTF-16LE", "a", 1, nullptr, 0), 0);
}

}  // namespace
