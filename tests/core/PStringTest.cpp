/*
 * Checks a string class that owns a zero-terminated buffer and keeps its length and capacity
 * beside it. Capacity counts the terminator, grows to exactly what is needed and does not fall
 * when the text gets shorter. Many in-place edits run from one table, each followed by
 * ExpectConsistent, which compares the stored length with the real one. Other cases cover
 * arguments that point into the string's own buffer, null texts, cut-off formatting, splitting and
 * Windows-1252 letters. Code that writes through GetData must call UpdateLength or SyncLength
 * afterwards, as the last case shows.
 */
#include "core/PString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Length must match the text and the buffer must hold it.
void ExpectConsistent(const PString& s) {
  // Stops before strlen could run on a null pointer. A failed ASSERT leaves only this helper, so
  // the calling case carries on.
  ASSERT_NE(s.GetData(), nullptr);
  EXPECT_EQ(s.GetLength(), static_cast<int>(strlen(s.GetData())));
  EXPECT_GE(s.GetCapacity(), s.GetLength() + 1);
}

// Even an empty string has a buffer, one byte for the terminator, so GetData can be used as a C
// string without a null check.
TEST(PString, DefaultOwnsOneByteBuffer) {
  PString s;
  ASSERT_NE(s.GetData(), nullptr);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.GetCapacity(), 1);
  EXPECT_STREQ(s.GetData(), "");
  EXPECT_TRUE(s.IsEmpty());
}

TEST(PString, GrowthIsExactAndNeverShrinks) {
  PString s("xy");
  EXPECT_EQ(s.GetCapacity(), 3);
  s += "abc";
  EXPECT_STREQ(s.GetData(), "xyabc");
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(s.GetCapacity(), 6);

  // Reserve takes a number of characters and adds the terminator itself, so 9 gives a capacity of
  // 10. Smaller and negative requests change nothing.
  s.Reserve(9);
  EXPECT_EQ(s.GetCapacity(), 10);
  EXPECT_EQ(s.GetLength(), 5);
  for (int i = 5; i < 10; ++i) {
    EXPECT_EQ(s.GetData()[i], '\0') << i;  // grown bytes are zeroed
  }
  s.Reserve(3);
  EXPECT_EQ(s.GetCapacity(), 10);
  s.Reserve(-5);
  EXPECT_EQ(s.GetCapacity(), 10);

  // Set with null or an empty text keeps the buffer.
  const char* buffer = s.GetData();
  s.Set(nullptr);
  EXPECT_EQ(s.GetData(), buffer);
  EXPECT_EQ(s.GetCapacity(), 10);
  EXPECT_EQ(s.GetLength(), 0);
  s.Set("abc");
  s.Set("");
  EXPECT_EQ(s.GetData(), buffer);
  EXPECT_STREQ(s.GetData(), "");
  EXPECT_EQ(PString(static_cast<const char*>(nullptr)).GetCapacity(), 1);
}

// A string that grows inside its heap block (its bytes may be those of a text freed before)
// grows to exactly the size asked for and shows only zeros past its text.
TEST(PString, GrowthInsideTheBlockIsExactAndZeroed) {
  for (int n = 1; n <= 40; ++n) {
    {
      // Freed at the end of this scope, so the heap may hand its block, still full of 'g', to the
      // next string. Bytes that growth forgot to clear would then show.
      PString before(std::string(40, 'g').c_str());
    }
    PString s("ab");
    s.Reserve(n);
    // "ab" already needs 3 bytes, so Reserve(1) leaves 3, while Reserve(9) gives 10.
    ASSERT_EQ(s.GetCapacity(), n < 2 ? 3 : n + 1) << n;
    ASSERT_STREQ(s.GetData(), "ab");
    for (int i = 2; i < s.GetCapacity(); ++i) {
      ASSERT_EQ(s.GetData()[i], '\0') << n << " " << i;
    }
    const std::string text(size_t(n), 't');
    PString t("ab");
    ASSERT_EQ(t.SetN(text.c_str(), n), n);
    // One and two characters fit the 3 bytes of "ab"; from three on the buffer grows to n + 1.
    ASSERT_EQ(t.GetCapacity(), n < 3 ? 3 : n + 1) << n;
    ASSERT_EQ(std::string(t.GetData()), text);
  }
}

// Writing to one copy must not show in another, so each has its own buffer. The copy of "text"
// gets 4 + 1 = 5 bytes.
TEST(PString, CopiesOwnTheirBuffers) {
  PString a("text");
  PString b(a);
  PString c;
  c = a;
  EXPECT_NE(a.GetData(), b.GetData());
  EXPECT_NE(a.GetData(), c.GetData());
  b.SetAt(0, 'n');
  EXPECT_STREQ(a.GetData(), "text");
  EXPECT_STREQ(b.GetData(), "next");
  EXPECT_EQ(b.GetCapacity(), 5);
}

// Each argument points into the string being changed. An edit that frees, moves or overwrites the
// buffer before it has finished reading would give wrong text or read freed memory.
TEST(PString, SelfAndAliasedArguments) {
  PString s("abc");
  const PString& same = s;
  s = same;
  EXPECT_STREQ(s.GetData(), "abc");

  s.Append(s.GetData());  // grows while reading its own buffer
  EXPECT_STREQ(s.GetData(), "abcabc");
  // Offset 4 of "abcabc" is "bc", so only that tail is appended.
  s.Append(s.GetData() + 4);
  EXPECT_STREQ(s.GetData(), "abcabcbc");
  s.Set(s.GetData() + 3);
  EXPECT_STREQ(s.GetData(), "abcbc");
  // The inserted text is the whole string "abcbc", as it was before the gap at index 1 was opened:
  // "a" + "abcbc" + "bcbc".
  s.Insert(1, s.GetData());
  EXPECT_STREQ(s.GetData(), "aabcbcbcbc");
  s.Set("ab");
  s.Prepend(s);
  EXPECT_STREQ(s.GetData(), "abab");
  s.ReplaceAll(s.GetData() + 2, "x");  // the pattern "ab" lives in the text being edited
  EXPECT_STREQ(s.GetData(), "xx");
  // Starts at index 1 of "xx" and asks for 5 characters, but only one is left.
  s.SetMid(s.GetData(), 1, 5);
  EXPECT_STREQ(s.GetData(), "x");
  s.Format("%s-%s", s.GetData(), s.GetData());
  EXPECT_STREQ(s.GetData(), "x-x");
  s = "bab";
  s.Trim(s.GetData() + 2);  // the set "b" is read before the text moves
  EXPECT_STREQ(s.GetData(), "a");
  ExpectConsistent(s);
}

TEST(PString, NullTextsAreEmpty) {
  PString s("ab");
  s.Append(nullptr);
  s += "";
  EXPECT_STREQ(s.GetData(), "ab");
  EXPECT_EQ(s.SetN(nullptr, 4), 0);
  EXPECT_TRUE(s.IsEmpty());
  // Null compares like an empty text, so this holds only because SetN has just emptied the string.
  EXPECT_TRUE(s == nullptr);
  EXPECT_TRUE(s.StartsWith(nullptr));
}

TEST(PString, SetNAndAppendNReadOnlyTheirCount) {
  // Neither reads past n: the text need not be terminated.
  const char bytes[4] = {'w', 'x', 'y', 'z'};
  PString s;
  EXPECT_EQ(s.SetN(bytes, 3), 3);
  EXPECT_STREQ(s.GetData(), "wxy");
  EXPECT_EQ(s.AppendN(bytes, 2), 2);
  EXPECT_STREQ(s.GetData(), "wxywx");
  // The count is an upper limit: copying stops at the terminator after 2 characters, and that
  // number is returned. The capacity stays at the 6 bytes "wxywx" needed.
  EXPECT_EQ(s.SetN("ab", 10), 2);
  EXPECT_EQ(s.GetCapacity(), 6);
  EXPECT_EQ(s.SetN("ab", -1), 0);
}

using Edit = void (*)(PString&);
// One row of the edit table: a start text, an edit that changes it in place and the text expected
// afterwards. The edits are lambdas without captures, so they convert to plain function pointers,
// and a few also check the edit's return value themselves.
struct EditCase {
  const char* what;
  const char* input;
  Edit edit;
  const char* expected;
};

// Several rows mark a boundary. Abbreviating to 7 leaves four characters around the three dots,
// two on each side; at 8 the odd one goes to the end, giving "ab...hij". Repeat(0) empties the
// text, but a negative count leaves it alone. A negative position does nothing in Delete, yet
// SetAt(-1) means the last character. RemoveRepeats shortens runs only of characters in its set,
// so "bb" survives. ToUpper and ToLower change ASCII letters only, unlike MakeUpper and MakeLower.
const EditCase kEdits[] = {
    {"replace grows", "%d points", [](PString& s) { s.ReplaceAll("%d", "1500"); }, "1500 points"},
    {"replace never rescans", "aaa", [](PString& s) { s.ReplaceAll("a", "aa"); }, "aaaaaa"},
    {"replace shrinks", "a--b--c--", [](PString& s) { s.ReplaceAll("--", "-"); }, "a-b-c-"},
    {"replace removes", "a--b", [](PString& s) { s.ReplaceAll("-", nullptr); }, "ab"},
    {"replace empty pattern", "abc", [](PString& s) { s.ReplaceAll("", "x"); }, "abc"},
    {"replace PString", "a.b.c", [](PString& s) { s.ReplaceInPlace(PString("."), PString("::")); },
     "a::b::c"},
    {"delete middle", "abcdef", [](PString& s) { s.Delete(1, 2); }, "adef"},
    {"delete to end", "abcdef", [](PString& s) { s.Delete(4, 99); }, "abcd"},
    {"delete negative pos", "abcdef", [](PString& s) { s.Delete(-1, 2); }, "abcdef"},
    {"delete beyond end", "abcdef", [](PString& s) { s.Delete(7, 1); }, "abcdef"},
    {"insert front", "cd", [](PString& s) { s.Insert(0, "ab"); }, "abcd"},
    {"insert end", "ab", [](PString& s) { s.Insert(2, "cd"); }, "abcd"},
    {"insert outside", "ab", [](PString& s) { s.Insert(3, "x"); }, "ab"},
    {"insert char", "ac", [](PString& s) { s.InsertChar(1, 'b'); }, "abc"},
    {"append char", "ab", [](PString& s) { s.AppendChar('c'); }, "abc"},
    {"append terminator", "ab", [](PString& s) { s.AppendChar('\0'); }, "ab"},
    {"repeat", "ab", [](PString& s) { s.Repeat(3); }, "ababab"},
    {"repeat zero", "ab", [](PString& s) { s.Repeat(0); }, ""},
    {"repeat negative", "ab", [](PString& s) { s.Repeat(-1); }, "ab"},
    {"truncate", "abcdef", [](PString& s) { s.Truncate(2); }, "ab"},
    {"truncate longer", "ab", [](PString& s) { s.Truncate(5); }, "ab"},
    {"drop left", "abcdef", [](PString& s) { s.DropLeft(2); }, "cdef"},
    {"drop left all", "abc", [](PString& s) { s.DropLeft(3); }, ""},
    {"drop right", "abcdef", [](PString& s) { s.DropRight(2); }, "abcd"},
    {"drop right all", "abc", [](PString& s) { s.DropRight(9); }, ""},
    {"keep right", "abcdef", [](PString& s) { s.KeepRight(2); }, "ef"},
    {"keep right longer", "ab", [](PString& s) { s.KeepRight(5); }, "ab"},
    {"trim", "xyaxbyx", [](PString& s) { s.Trim("xy"); }, "axb"},
    {"trim left", "xyaxbyx", [](PString& s) { s.TrimLeft("xy"); }, "axbyx"},
    {"trim right", "xyaxbyx", [](PString& s) { s.TrimRight("xy"); }, "xyaxb"},
    {"trim all", "xyyx", [](PString& s) { s.Trim("xy"); }, ""},
    {"trim spaces", "  a b  ", [](PString& s) { s.TrimSpaces(); }, "a b"},
    {"remove repeats", "a   b", [](PString& s) { s.RemoveRepeats(" "); }, "a b"},
    {"remove repeats of one char", "aa  \t\tbb", [](PString& s) { s.RemoveRepeats(" \ta"); },
     "a \tbb"},
    {"pad front", "42", [](PString& s) { s.Pad(5, '0'); }, "00042"},
    {"pad behind", "42", [](PString& s) { s.Pad(-5, '.'); }, "42..."},
    {"pad shorter width", "12345", [](PString& s) { s.Pad(3, '0'); }, "12345"},
    {"group digits", "1234567.89", [](PString& s) { s.GroupDigits(','); }, "1,234,567.89"},
    {"group three digits", "123", [](PString& s) { s.GroupDigits(','); }, "123"},
    {"group six digits", "123456", [](PString& s) { s.GroupDigits('.'); }, "123.456"},
    {"group signed", "-1234", [](PString& s) { s.GroupDigits(','); }, "-1,234"},
    {"group signed short", "-123", [](PString& s) { s.GroupDigits(','); }, "-123"},
    {"abbreviate", "", [](PString& s) { s.Abbreviate("abcdefghij", 7); }, "ab...ij"},
    {"abbreviate even", "", [](PString& s) { s.Abbreviate("abcdefghij", 8); }, "ab...hij"},
    {"abbreviate fits", "", [](PString& s) { s.Abbreviate("abcdefghij", 10); }, "abcdefghij"},
    {"abbreviate tiny", "", [](PString& s) { s.Abbreviate("abcdefghij", 2); }, ".."},
    {"abbreviate zero", "", [](PString& s) { s.Abbreviate("abcdefghij", 0); }, ""},
    {"to upper ascii", "abc\xE4", [](PString& s) { s.ToUpper(); }, "ABC\xE4"},
    {"to lower ascii", "ABC\xC4", [](PString& s) { s.ToLower(); }, "abc\xC4"},
    {"swap case", "aBc1", [](PString& s) { s.SwapCase(); }, "AbC1"},
    {"reverse", "abcd", [](PString& s) { s.Reverse(); }, "dcba"},
    {"translate", "abcabc", [](PString& s) { s.Translate("ab", "xy"); }, "xycxyc"},
    {"translate first wins", "aa", [](PString& s) { s.Translate("aa", "xy"); }, "xx"},
    {"translate uneven", "abc", [](PString& s) { s.Translate("ab", "x"); }, "abc"},
    {"parent of folder", "a/b/c/", [](PString& s) { EXPECT_EQ(s.ToParentPath(), 0); }, "a/b/"},
    {"parent of file", "a\\b\\c", [](PString& s) { EXPECT_EQ(s.ToParentPath(), 0); }, "a\\b\\"},
    {"parent missing", "abc/", [](PString& s) { EXPECT_LT(s.ToParentPath(), 0); }, "abc/"},
    {"set at end", "abc", [](PString& s) { s.SetAt(-1, 'X'); }, "abX"},
    {"set at outside", "abc", [](PString& s) { s.SetAt(3, 'X'); }, "abc"},
    {"set at terminator", "abc", [](PString& s) { s.SetAt(1, '\0'); }, "a"},
    {"prepend", "def", [](PString& s) { s.Prepend(PString("abc")); }, "abcdef"},
    {"cut extension", "model.lod2.dfx",
     [](PString& s) { EXPECT_STREQ(s.CutExtension().GetData(), "dfx"); }, "model.lod2"},
    {"cut extension stops at folder", "dir.old/file",
     [](PString& s) { EXPECT_TRUE(s.CutExtension().IsEmpty()); }, "dir.old/file"},
    {"cut extension backslash", "a.b\\c",
     [](PString& s) { EXPECT_TRUE(s.CutExtension().IsEmpty()); }, "a.b\\c"},
};

TEST(PString, Edits) {
  for (const EditCase& c : kEdits) {
    // Names the row in any failure message, as all rows share the same checks.
    SCOPED_TRACE(c.what);
    PString s(c.input);
    c.edit(s);
    EXPECT_STREQ(s.GetData(), c.expected);
    ExpectConsistent(s);
  }
}

TEST(PString, ReplaceGrowsOnceToTheFinalSize) {
  PString s("%d points");
  s.ReplaceAll("%d", "1500");
  // 9 characters less the 2 of "%d" plus the 4 of "1500" make 11, and the buffer gets exactly one
  // byte more.
  EXPECT_EQ(s.GetLength(), 11);
  EXPECT_EQ(s.GetCapacity(), 12);
  s.ReplaceAll("1500", "1");  // shrinking keeps the buffer
  EXPECT_EQ(s.GetCapacity(), 12);
  EXPECT_STREQ(s.GetData(), "1 points");
}

TEST(PString, Queries) {
  EXPECT_EQ(PString("").Hash(), 5381);
  // The hash starts at 5381 and takes h * 33 + c for each character: 177573 + 97 = 177670 for "a".
  EXPECT_EQ(PString("a").Hash(), 177670);
  EXPECT_EQ(PString("\xFF").Hash(), 5381 * 33 - 1);  // bytes count as signed
  // Recomputes the hash in unsigned arithmetic, where overflow wraps by definition, and converts
  // to int only at the end.
  EXPECT_EQ(PString("hello world, long enough to wrap").Hash(), [] {
    unsigned h = 5381;
    for (const char* p = "hello world, long enough to wrap"; *p; ++p) {
      h = h * 33 + *p;
    }
    return static_cast<int>(h);
  }());

  // Only the digits at the very end count, so "x-5" gives 5 without the minus. Text without such
  // digits gives -1, and a number too large for int stops at 2147483647.
  struct {
    const char* text;
    int number;
  } const numbers[] = {{"item007", 7},
                       {"box12", 12},
                       {"12", 12},
                       {"item", -1},
                       {"", -1},
                       {"x-5", 5},
                       {"a99999999999", 2147483647}};
  for (const auto& n : numbers) {
    EXPECT_EQ(PString(n.text).GetTrailingNumber(), n.number) << n.text;
  }

  PString abc("abc");
  EXPECT_TRUE(abc.StartsWith(""));
  EXPECT_TRUE(abc.StartsWith("ab"));
  EXPECT_FALSE(abc.StartsWith("abcd"));
  EXPECT_TRUE(abc.EndsWith("abc"));
  EXPECT_TRUE(abc.EndsWith("bc"));
  EXPECT_FALSE(abc.EndsWith("xabc"));
  EXPECT_TRUE(abc.Contains("bc"));
  EXPECT_FALSE(abc.Contains("cb"));
  // An empty string does not contain the empty text, although StartsWith accepts an empty prefix.
  EXPECT_FALSE(PString().Contains(""));
  EXPECT_TRUE(PString("0123").IsDigits());
  // An empty string passes because it has no character that is not a digit; callers that need a
  // number must check for emptiness too.
  EXPECT_TRUE(PString().IsDigits());
  EXPECT_FALSE(PString("01a").IsDigits());
  // Negative indices count from the end, so -1 is the last character. Positions outside the text,
  // such as 3 or -4, give the terminator instead of reading beyond the buffer.
  EXPECT_EQ(abc.GetAt(-1), 'c');
  EXPECT_EQ(abc.GetAt(3), '\0');
  EXPECT_EQ(abc.GetAt(-4), '\0');
}

TEST(PString, Comparisons) {
  PString a("abc"), b("abc"), c("abd");
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE("abc" == a);
  EXPECT_TRUE(a != "ABC");
  EXPECT_TRUE(a.EqualsPString(b));
  EXPECT_FALSE(a.Equals("ab"));
  EXPECT_STREQ((a + c).GetData(), "abcabd");
  EXPECT_STREQ((a + "!").GetData(), "abc!");
  EXPECT_STREQ(("<" + a).GetData(), "<abc");
  // A joined string is sized exactly, 3 + 3 characters and the terminator.
  EXPECT_EQ((a + c).GetCapacity(), 7);
  EXPECT_EQ((PString() + "xy").GetCapacity(), 3);
  EXPECT_STREQ((static_cast<const char*>(nullptr) + a).GetData(), "abc");
  EXPECT_STREQ((a + static_cast<const char*>(nullptr)).GetData(), "abc");
}

TEST(PString, Numbers) {
  struct {
    double value;
    const char* text;
  } const doubles[] = {
      {2.5, "2.5"},   {3.0, "3"},   {-0.0, "-0"},       {0.12345678901, "0.123456789"},
      {100.0, "100"}, {0.5, "0.5"}, {-12.25, "-12.25"}, {1e300, nullptr}};
  PString s;
  for (const auto& d : doubles) {
    s.SetDouble(d.value);
    // The row for 1e300 has no expected text, as its full digits are not spelled out; only its
    // consistency and length are checked.
    if (d.text) {
      EXPECT_STREQ(s.GetData(), d.text) << d.value;
    }
    ExpectConsistent(s);
  }
  // Relies on 1e300 being the last row, since s still holds its text: a 1 and 300 further digits.
  EXPECT_EQ(s.GetLength(), 301);  // every digit of 1e300, none cut

  s.SetDoubleRounded(3.7);
  EXPECT_STREQ(s.GetData(), "4");
  // Written as a difference because 2147483648 does not fit in an int, so the smallest value
  // cannot be written as one negated literal.
  s.SetInt(-2147483647 - 1);
  EXPECT_STREQ(s.GetData(), "-2147483648");
  s.SetLong(123456L);
  EXPECT_STREQ(s.GetData(), "123456");
}

TEST(PString, Formatting) {
  PString s("n=");
  EXPECT_STREQ(s.AppendFormat("%d/%s", 5, "x"), "n=5/x");
  EXPECT_EQ(s.Format("%05d", 42), 5);
  EXPECT_STREQ(s.GetData(), "00042");

  std::string big(2000, 'z');
  // Text beyond 1023 characters is cut and the result is negative, so the return value is a length
  // only when it is not below zero.
  EXPECT_LT(s.Format("%s", big.c_str()), 0);
  EXPECT_EQ(s.GetLength(), 1023);
  s.Set("ab");
  s.AppendFormat("%s", big.c_str());
  // The limit applies to the newly formatted part alone; the 2 characters already there come on
  // top.
  EXPECT_EQ(s.GetLength(), 2 + 1023);

  // The limit counts characters without the terminator, so five fit exactly. Three more are cut
  // off and reported by a negative result.
  EXPECT_EQ(s.FormatN(5, "%s", "abcde"), 5);
  EXPECT_STREQ(s.GetData(), "abcde");
  EXPECT_LT(s.FormatN(5, "%s", "abcdefgh"), 0);
  EXPECT_STREQ(s.GetData(), "abcde");
  // A negative limit leaves an empty string rather than the previous text.
  EXPECT_LT(s.FormatN(-3, "%s", "abc"), 0);
  EXPECT_STREQ(s.GetData(), "");
}

TEST(PString, Extraction) {
  PString five("abcde");
  // The second argument is an end position, not a count, and an end beyond the length gives an
  // empty result instead of being shortened.
  EXPECT_TRUE(five.SubString(2, 99).IsEmpty());
  // A negative start is treated as 0, so the range is 0 up to but not including 2.
  EXPECT_STREQ(five.SubString(-3, 2).GetData(), "ab");
  EXPECT_STREQ(five.SubString(1, 5).GetData(), "bcde");
  EXPECT_TRUE(five.SubString(3, 2).IsEmpty());

  PString s;
  s.SetMid("abcdef", 2, 3);
  EXPECT_STREQ(s.GetData(), "cde");
  // Unlike SubString, SetMid takes a start and a count, and a count that runs past the end is
  // shortened to what is left.
  s.SetMid("abcdef", 4, 10);
  EXPECT_STREQ(s.GetData(), "ef");
  // A start at the end or before the beginning gives an empty string.
  s.SetMid("abcdef", 6, 1);
  EXPECT_STREQ(s.GetData(), "");
  s.SetMid("abcdef", -1, 1);
  EXPECT_STREQ(s.GetData(), "");
  s.SetLeft("abcdef", 2);
  EXPECT_STREQ(s.GetData(), "ab");
  s.SetLeft("abcdef", 20);
  EXPECT_STREQ(s.GetData(), "abcdef");
  s.SetRight("abcdef", 2);
  EXPECT_STREQ(s.GetData(), "ef");
  s.SetRight("abcdef", 20);
  EXPECT_STREQ(s.GetData(), "abcdef");

  PString path("data/models\\car.dfx");
  // Both kinds of slash separate folders, and the last one of either kind decides. The directory
  // keeps that slash, so directory and file name join up to the original path.
  EXPECT_STREQ(path.GetFileName().GetData(), "car.dfx");
  EXPECT_STREQ(path.GetDirectory().GetData(), "data/models\\");
  EXPECT_STREQ(PString("car").GetFileName().GetData(), "car");
  EXPECT_TRUE(PString("car").GetDirectory().IsEmpty());

  EXPECT_STREQ(PString("box12").WithoutTrailingNumber().GetData(), "box");
  // A text made of digits alone has nothing left once its number is removed.
  EXPECT_STREQ(PString("12").WithoutTrailingNumber().GetData(), "");
  EXPECT_STREQ(PString("box").WithoutTrailingNumber().GetData(), "box");
  EXPECT_STREQ(PString("my file 1").EncodeSpaces().GetData(), "my%20file%201");
}

TEST(PString, Splits) {
  PString s("key=value=more"), part;
  // The first argument is a set of characters, and whichever comes first splits the text. The part
  // before it goes to the second argument, the rest stays in the string and the separator is
  // dropped.
  EXPECT_TRUE(s.SplitFirst("=:", part));
  EXPECT_STREQ(part.GetData(), "key");
  EXPECT_STREQ(s.GetData(), "value=more");
  // Works from the other end: the part after the last separator is handed out and the front stays.
  EXPECT_TRUE(s.SplitLast("=", part));
  EXPECT_STREQ(part.GetData(), "more");
  EXPECT_STREQ(s.GetData(), "value");

  // A leading separator gives an empty head and is consumed.
  s = ",a";
  EXPECT_TRUE(s.SplitFirst(",", part));
  EXPECT_STREQ(part.GetData(), "");
  EXPECT_STREQ(s.GetData(), "a");

  // Without a separator the whole text is handed over.
  EXPECT_FALSE(s.SplitFirst(",", part));
  EXPECT_STREQ(part.GetData(), "a");
  EXPECT_TRUE(s.IsEmpty());
  s = "xyz";
  EXPECT_FALSE(s.SplitLast(",", part));
  EXPECT_STREQ(part.GetData(), "xyz");
  EXPECT_TRUE(s.IsEmpty());
  ExpectConsistent(s);
}

TEST(PString, Windows1252Case) {
  // These calls cover the accented letters that ToLower and ToUpper leave alone. The sharp s has
  // no partner in this code page and stays as it is.
  PString s("\xC4\xD6\xDC\xDF");  // Ae Oe Ue sharp s
  s.MakeLower();
  EXPECT_STREQ(s.GetData(), "\xE4\xF6\xFC\xDF");
  s.MakeUpper();
  EXPECT_STREQ(s.GetData(), "\xC4\xD6\xDC\xDF");

  // Every letter pair of the code page, both ways.
  const unsigned char pairs[][2] = {{'A', 'a'},   {'Z', 'z'},   {0x8A, 0x9A}, {0x8C, 0x9C},
                                    {0x8E, 0x9E}, {0x9F, 0xFF}, {0xC0, 0xE0}, {0xC6, 0xE6},
                                    {0xD6, 0xF6}, {0xD8, 0xF8}, {0xDD, 0xFD}, {0xDE, 0xFE}};
  // The distance between the two cases is not constant: 0xC0 and 0xE0 are 32 apart, 0x8A and 0x9A
  // only 16, and 0x9F and 0xFF are 96 apart. Adding or removing one fixed bit would not do.
  for (const auto& p : pairs) {
    char upper[2] = {static_cast<char>(p[0]), 0}, lower[2] = {static_cast<char>(p[1]), 0};
    PString u(upper), l(lower);
    u.MakeLower();
    l.MakeUpper();
    // Where char is signed, bytes above 127 are negative, so they are cast before being compared
    // with the unsigned table.
    EXPECT_EQ(static_cast<unsigned char>(u.GetAt(0)), p[1]) << int(p[0]);
    EXPECT_EQ(static_cast<unsigned char>(l.GetAt(0)), p[0]) << int(p[1]);
  }
  // Signs and letters without a partner stay: multiplication, division, sharp s, micro, digits.
  PString same(
      "\xD7\xF7\xDF\xB5\xAA"
      "09 ");
  // The literal above is in two pieces because a hex escape takes in all hex digits that follow;
  // "\xAA09" would be read as a single escape.
  PString copy(same);
  copy.MakeLower();
  EXPECT_TRUE(copy == same);
  copy.MakeUpper();
  EXPECT_TRUE(copy == same);
}

}  // namespace

namespace {

TEST(PString, LengthAfterDirectWrites) {
  PString s;
  s.Reserve(7);
  strcpy(s.GetData(), "abc");
  // Writing through GetData bypasses the string, whose length is still 0 until it is counted again
  // here.
  s.UpdateLength();
  EXPECT_EQ(s.GetLength(), 3);
  memset(s.GetData(), 'x', static_cast<size_t>(s.GetCapacity()));  // no terminator left
  // All 8 bytes now hold 'x', so searching for a terminator would run past the buffer. SyncLength
  // stays within the capacity and ends the text in the last byte, which leaves 7 characters.
  s.SyncLength();
  EXPECT_EQ(s.GetLength(), 7);
  EXPECT_STREQ(s.GetData(), "xxxxxxx");
  EXPECT_EQ(s.GetCapacity(), 8);
}

}  // namespace
