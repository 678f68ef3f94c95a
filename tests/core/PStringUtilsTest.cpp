/*
 * Pins down the C-string helpers: predicates, searches, number parsing, edits in place, copies
 * into a caller's buffer, splitting, and ctime text turned back into a time. The table of edits
 * runs through one loop that copies the input to a writable buffer, applies a lambda and compares
 * the result. The split test is a sequence instead, where each call works on the text the previous
 * one left in the same buffer.
 */
#include "core/PStringUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace {

TEST(StrHelpers, Predicates) {
  EXPECT_TRUE(StrIsEmpty(nullptr));
  EXPECT_TRUE(StrIsEmpty(""));
  EXPECT_TRUE(StrIsNotEmpty("a"));
  EXPECT_FALSE(StrIsNotEmpty(nullptr));
  EXPECT_TRUE(StrStartsWith("abc", ""));
  EXPECT_TRUE(StrStartsWith("abc", "ab"));
  EXPECT_FALSE(StrStartsWith("ab", "abc"));
  EXPECT_TRUE(StrEndsWith("abc", "bc"));
  EXPECT_FALSE(StrEndsWith("abc", "abc"));  // must be strictly longer
  EXPECT_FALSE(StrEndsWith("bc", "abc"));
  EXPECT_TRUE(StrContains("abc", "b"));
  EXPECT_FALSE(StrContains("", ""));
}

TEST(StrHelpers, FindAndCount) {
  // The calls run while the table is built, so the loop can name a failing row only by its index,
  // counted from 0. Matches do not overlap: "aa" is found in "aaaa" at 0 and 2, giving 2.
  // StrCountFormatSpecs answers 1 or 0 for whether the number fits: the first text has %d, %s and
  // %f, and its %% does not count as a fourth.
  struct {
    int got, expected;
  } const cases[] = {
      {StrFindChar("abcabc", 'b', 0), 1},
      {StrFindChar("abcabc", 'b', 2), 4},
      {StrFindChar("abc", 'b', 3), -1},
      {StrFindChar("abc", 'b', -1), -1},
      {StrFindChar("abc", '\0', 0), -1},
      {StrFindLastChar("abcabc", 'a'), 3},
      {StrFindLastChar("abc", 'x'), -1},
      {StrFind("abcabc", "bc", 0), 1},
      {StrFind("abcabc", "bc", 2), 4},
      {StrFind("abc", "bc", 5), -1},
      {StrFind("", "", 0), -1},
      {StrFindLast("abcabc", "bc"), 4},
      {StrFindLast("abcabc", "ab"), 3},
      {StrFindLast("abcab", "abc"), 0},
      {StrFindLast("ab", "abc"), -1},
      {StrCountChars("a,b;c", ",;"), 2},
      {StrCountChars(nullptr, ","), 0},
      {StrCountSubstr("aaaa", "aa"), 2},
      {StrCountSubstr(nullptr, "a"), 0},
      {StrCountSubstr("abc", ""), 0},
      {StrCountFormatSpecs("%d of %s at %f%%", 3), 1},
      {StrCountFormatSpecs("%c%c", 1), 0},
      {StrCountFormatSpecs("none", 0), 1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
  }
}

TEST(StrHelpers, NumberTexts) {
  EXPECT_TRUE(StrIsInteger("  123 "));
  EXPECT_FALSE(StrIsInteger("-123"));
  EXPECT_FALSE(StrIsInteger("1 2"));
  EXPECT_FALSE(StrIsInteger("   "));
  EXPECT_TRUE(StrIsDecimal(" 1.5"));
  // A decimal needs exactly one point, so none in "15" and two in "1.5.2" both fail.
  EXPECT_FALSE(StrIsDecimal("15"));
  EXPECT_FALSE(StrIsDecimal("1.5.2"));

  // Every character takes up a hex place, even a bad one: in "12x" the x fills the lowest place
  // with zero, giving 0x120. Nine digits exceed 32 bits, so the leading 1 of "123456789" drops
  // out.
  struct {
    const char* text;
    int value;
  } const hex[] = {{"1F", 31},
                   {" ff ", 255},
                   {"DeadBeef", static_cast<int>(0xDEADBEEFu)},
                   {"", 0},
                   {"1x2", 0x100},  // a non-digit clears what lies right of it
                   {"12x", 0x120},
                   {"123456789", 0x23456789}};
  for (const auto& h : hex) {
    EXPECT_EQ(StrParseHex(h.text), h.value) << h.text;
  }

  // Only the first 255 characters count: the digit at 256 is never read.
  char longText[300];
  // Index 254 holds the 255th character, so its '1' is the lowest digit and the zeros before it
  // add nothing. Reading further would move the 1 up to a higher place.
  memset(longText, '0', sizeof longText);
  longText[254] = '1';
  longText[255] = 'Z';
  longText[299] = '\0';
  EXPECT_EQ(StrParseHex(longText), 1);
}

using BufferEdit = void (*)(char*);
// One edit on one text; what is the label printed when the row fails. The edit is a plain function
// pointer, so its lambda cannot capture and spells out its arguments itself.
struct BufferCase {
  const char* what;
  const char* input;
  BufferEdit edit;
  const char* expected;
};

// Some rows fix a rule. Replaced text is not scanned again, so "a" to "aa" stops at six letters. A
// negative pad width fills behind the text. A negative index counts from the end, so -3 in "abc"
// is the first letter. Bytes above 0x7F keep their case. In "a/../../b" the first ".." cancels "a"
// and the second has nothing to cancel, so it stays.
const BufferCase kBufferEdits[] = {
    {"delete", "abcdef", [](char* s) { StrDelete(s, 1, 2); }, "adef"},
    {"delete to end", "abcdef", [](char* s) { StrDelete(s, 3, 3); }, "abc"},
    {"delete outside", "abc", [](char* s) { StrDelete(s, 4, 1); }, "abc"},
    {"insert", "ad", [](char* s) { StrInsert(s, 1, "bc"); }, "abcd"},
    {"insert outside", "ad", [](char* s) { StrInsert(s, -1, "bc"); }, "ad"},
    {"insert char", "ac", [](char* s) { StrInsertChar(s, 1, 'b'); }, "abc"},
    {"append char", "ab", [](char* s) { StrAppendChar(s, 'c'); }, "abc"},
    {"replace", "%d of %d", [](char* s) { StrReplaceAll(s, "%d", "10"); }, "10 of 10"},
    {"replace shrink", "<<a<<", [](char* s) { StrReplaceAll(s, "<<", "<"); }, "<a<"},
    {"replace into itself", "aaa", [](char* s) { StrReplaceAll(s, "a", "aa"); }, "aaaaaa"},
    {"repeat", "ab", [](char* s) { StrRepeat(s, 3); }, "ababab"},
    {"truncate", "abc", [](char* s) { StrTruncate(s, 1); }, "a"},
    {"keep right", "abc", [](char* s) { StrKeepRight(s, 1); }, "c"},
    {"drop left", "abc", [](char* s) { StrDropLeft(s, 1); }, "bc"},
    {"drop right", "abc", [](char* s) { StrDropRight(s, 1); }, "ab"},
    {"trim", "..a.", [](char* s) { StrTrim(s, "."); }, "a"},
    {"trim left", "..a.", [](char* s) { StrTrimLeft(s, "."); }, "a."},
    {"trim right", "..a.", [](char* s) { StrTrimRight(s, "."); }, "..a"},
    {"trim spaces", "  ", [](char* s) { StrTrimSpaces(s); }, ""},
    {"pad", "7", [](char* s) { StrPad(s, 3, '0'); }, "007"},
    {"pad behind", "7", [](char* s) { StrPad(s, -3, '_'); }, "7__"},
    {"group digits", "1234567", [](char* s) { StrGroupDigits(s, '\''); }, "1'234'567"},
    {"translate", "a-b", [](char* s) { StrTranslate(s, "-", "+"); }, "a+b"},
    {"remove repeats", "a..b", [](char* s) { StrRemoveRepeats(s, "."); }, "a.b"},
    {"reverse", "abc", [](char* s) { StrReverse(s); }, "cba"},
    {"swap case", "aB", [](char* s) { StrSwapCase(s); }, "Ab"},
    {"to upper", "ab\xE4", [](char* s) { StrToUpper(s); }, "AB\xE4"},
    {"to lower", "AB\xC4", [](char* s) { StrToLower(s); }, "ab\xC4"},
    {"set at", "abc", [](char* s) { StrSetAt(s, -3, 'X'); }, "Xbc"},
    {"set at outside", "abc", [](char* s) { StrSetAt(s, -4, 'X'); }, "abc"},
    {"abbreviate in place", "abcdefghij", [](char* s) { StrAbbreviate(nullptr, s, 7); }, "ab...ij"},
    {"normalize", "a/./b/../c", [](char* s) { StrNormalizePath(s, s); }, "a/c"},
    {"normalize chain", "a/b/c/../../d/./e/", [](char* s) { StrNormalizePath(s, s); }, "a/d/e/"},
    {"normalize keeps leading", "../x/./y", [](char* s) { StrNormalizePath(s, s); }, "../x/y"},
    {"normalize root", "/./a/..", [](char* s) { StrNormalizePath(s, s); }, "/a/.."},
    {"normalize dots above", "a/../../b", [](char* s) { StrNormalizePath(s, s); }, "../b"},
};

TEST(StrHelpers, InPlaceEdits) {
  for (const BufferCase& c : kBufferEdits) {
    SCOPED_TRACE(c.what);
    // The edits are not told the buffer size, so a new row must fit its input and its result, with
    // the terminator, in 64 bytes.
    char buffer[64];
    strcpy(buffer, c.input);
    c.edit(buffer);
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(StrHelpers, CopiesOut) {
  char out[64];
  EXPECT_STREQ(StrMid(out, "abcdef", 1, 3), "bcd");
  // A count past the end is cut: from index 4 only two characters remain, so asking for 9 gives
  // "ef".
  EXPECT_STREQ(StrMid(out, "abcdef", 4, 9), "ef");
  EXPECT_STREQ(StrMid(out, "abcdef", 6, 1), "");
  EXPECT_STREQ(StrLeft(out, "abc", 2), "ab");
  EXPECT_STREQ(StrLeft(out, "abc", 9), "abc");
  EXPECT_STREQ(StrRight(out, "abc", 2), "bc");
  EXPECT_STREQ(StrRight(out, "abc", 4), "");  // more than the length gives nothing
  EXPECT_STREQ(StrAbbreviate("abcdefghij", out, 7), "ab...ij");
  EXPECT_STREQ(StrAbbreviate("abc", out, 7), "abc");

  // Only the last dot of the last path element splits off an extension, so "dir.x/file" has none.
  // The directory keeps its slash, so directory plus file name gives the path again in every row.
  struct {
    const char* path;
    const char *extension, *base, *file, *directory;
  } const paths[] = {
      {"data/car.lod.dfx", "dfx", "car.lod", "car.lod.dfx", "data/"},
      {"data/.hidden", "", "", ".hidden", "data/"},
      {".rc", "", "", ".rc", ""},
      {"dir.x/file", "", "file", "file", "dir.x/"},
      {"dir/", "", "", "", "dir/"},
      {"a\\b.c", "c", "a\\b", "a\\b.c", ""},  // only '/' separates
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.path);
    EXPECT_STREQ(StrGetExtension(p.path, out), p.extension);
    EXPECT_STREQ(StrGetBaseName(p.path, out), p.base);
    EXPECT_STREQ(StrGetFileName(p.path, out), p.file);
    EXPECT_STREQ(StrGetDirectory(p.path, out), p.directory);
  }
  EXPECT_EQ(StrGetAt("abc", -1), 'c');
  EXPECT_EQ(StrGetAt("abc", 3), '\0');
}

TEST(StrHelpers, Splits) {
  char s[32], part[32];
  // The separator is dropped at each cut: s goes from "a=b=c" to "b=c", "b" and then "", and
  // splitting that empty text returns null. StrSplitFirst returns the rest, StrSplitLast the part
  // it took off.
  strcpy(s, "a=b=c");
  EXPECT_EQ(StrSplitFirst(s, "=", part), s);
  EXPECT_STREQ(part, "a");
  EXPECT_STREQ(s, "b=c");
  EXPECT_EQ(StrSplitLast(s, "=", part), part);
  EXPECT_STREQ(part, "c");
  EXPECT_STREQ(s, "b");
  EXPECT_EQ(StrSplitLast(s, "=", part), part);  // no separator: all of it
  EXPECT_STREQ(part, "b");
  EXPECT_STREQ(s, "");
  EXPECT_EQ(StrSplitLast(s, "=", part), nullptr);
  strcpy(s, ":x");
  StrSplitFirst(s, ":", part);
  EXPECT_STREQ(part, "");
  EXPECT_STREQ(s, "x");
}

TEST(DateText, RoundTripsThroughCTime) {
  const int64_t times[] = {0, 86400 * 365, 1700000000, 2000000000};
  for (int64_t t : times) {
    const char* text = CTimeText(t);
    // Text that is too short parses to 0, which would pass unnoticed for the time 0, so the length
    // is checked first.
    ASSERT_GE(strlen(text), 24u);
    EXPECT_EQ(ParseCTimeString(text), t) << text;
  }
  // Lower case reads the same; fewer than 24 characters give 0.
  EXPECT_EQ(ParseCTimeString("tue nov 14 22:13:20 2023"),
            ParseCTimeString("Tue Nov 14 22:13:20 2023"));
  EXPECT_EQ(ParseCTimeString("Tue Nov 14 22:13:20 202"), 0);
  EXPECT_EQ(ParseCTimeString(nullptr), 0);

  // An unknown month reads as January.
  struct tm jan = {};
  // tm_year counts from 1900 and tm_mon stays 0, which is January. With tm_isdst at -1 mktime
  // works out daylight saving itself.
  jan.tm_year = 2023 - 1900;
  jan.tm_mday = 14;
  jan.tm_hour = 22;
  jan.tm_min = 13;
  jan.tm_sec = 20;
  jan.tm_isdst = -1;
  EXPECT_EQ(ParseCTimeString("Tue Xyz 14 22:13:20 2023"), static_cast<int64_t>(mktime(&jan)));
}

}  // namespace
