/*
 * Checks how a command line is cut into arguments, how single options are matched and read, and
 * how a file can supply the arguments instead. Splitting works in place: the arguments point into
 * the caller's text, so that text must be writable and outlive the list, which FreeArgumentList
 * then gives back. The option readers return false when they find no usable value and leave the
 * caller's variable as it was.
 */
#include "app/CommandLine.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const char* text) {
  // The split writes into its input, so it works on a copy, and the arguments are copied out
  // before the list and that copy go away.
  std::string copy = text;
  SArgumentList list = SplitCommandLine(copy.data());
  std::vector<std::string> out;
  for (int i = 0; i < list.argc; ++i) {
    out.emplace_back(list.argv[i]);
  }
  // Like main's argv, the array has one slot past the last argument, holding null.
  EXPECT_EQ(list.argv[list.argc], nullptr);
  FreeArgumentList(list);
  return out;
}

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsQuotesEmptyArgumentsAndSeparators) {
  struct Case {
    const char* text;
    Args expected;
  } cases[] = {
      {"", {}},
      {"   \t\n ", {}},
      {"-local", {"-local"}},
      {"-a \"C:\\Program Files\\Korvanta\" -b", {"-a", "C:\\Program Files\\Korvanta", "-b"}},
      {"word\"two words\"", {"word", "two words"}},
      {"word\"\"", {"word", ""}},
      {"\"\" x", {"", "x"}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"unterminated quote", {"unterminated quote"}},
      {"a\"b\"c", {"a", "b", "c"}},
      {"  lead  and   trail  ", {"lead", "and", "trail"}},
      // Tabs and line feeds separate like blanks (an argument file holds one per line).
      {"-a\t-b\t-c", {"-a", "-b", "-c"}},
      {"-local\n-rx1024\n-dipsw40000000\n", {"-local", "-rx1024", "-dipsw40000000"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Split(c.text), c.expected) << "text: " << c.text;
  }
}

TEST(CommandLine, SplitWritesTerminatorsIntoTheText) {
  char text[] = "ab \"c d\" e";
  SArgumentList list = SplitCommandLine(text);
  ASSERT_EQ(list.argc, 3);
  // The blank at 2 ends "ab"; "c d" starts at 4, past its opening quote, and the closing quote at
  // 7 becomes its terminator.
  EXPECT_EQ(list.argv[0], text);
  EXPECT_EQ(list.argv[1], text + 4);
  EXPECT_EQ(text[2], 0);
  EXPECT_EQ(text[7], 0);
  FreeArgumentList(list);
  EXPECT_EQ(SplitCommandLine(nullptr).argc, 0);
}

TEST(CommandLine, OptionsMatchByTheirOwnLengthInAnyCase) {
  // Only the option's own length is compared, so whatever follows still matches and is left for
  // the readers to take as the value.
  EXPECT_TRUE(MatchOption("-LOCAL", "-local"));
  EXPECT_TRUE(MatchOption("-localXYZ", "-local"));
  EXPECT_FALSE(MatchOption("-loca", "-local"));
  EXPECT_FALSE(MatchOption("-noconfig", "-config"));

  int value = 7;
  EXPECT_FALSE(ReadOptionInt("-rx", "-rx", &value));
  EXPECT_FALSE(ReadOptionInt("-rxabc", "-rx", &value));
  // Too large for an int: refused, not clamped.
  EXPECT_FALSE(ReadOptionInt("-rx99999999999", "-rx", &value));
  EXPECT_EQ(value, 7);
  // Reading stops at the first character that is no digit, so "px" is dropped.
  EXPECT_TRUE(ReadOptionInt("-RX1024px", "-rx", &value));
  EXPECT_EQ(value, 1024);
  EXPECT_TRUE(ReadOptionInt("-rx-3", "-rx", &value));
  EXPECT_EQ(value, -3);

  uint32_t word = 5;
  EXPECT_FALSE(ReadOptionHex("-dipsw", "-dipsw", &word));
  EXPECT_FALSE(ReadOptionHex("-dipswzz", "-dipsw", &word));
  // Nine hex digits need 33 bits, one more than the word has.
  EXPECT_FALSE(ReadOptionHex("-dipsw100000000", "-dipsw", &word));
  EXPECT_EQ(word, 5u);
  EXPECT_TRUE(ReadOptionHex("-dipsw80000000", "-dipsw", &word));
  EXPECT_EQ(word, 0x80000000u);
  EXPECT_TRUE(ReadOptionHex("-DIPSW0x40000001", "-dipsw", &word));
  EXPECT_EQ(word, 0x40000001u);
  // A minus sign is accepted and wraps in 32 bits, so -1 sets every bit.
  EXPECT_TRUE(ReadOptionHex("-dipsw-1", "-dipsw", &word));
  EXPECT_EQ(word, 0xFFFFFFFFu);
}

TEST(CommandLine, ArgumentFileIsReadWholeAndBounded) {
  const std::string dir = testenv::FreshDir();
  const std::string path = dir + "/fwArgs.txt";
  std::ofstream(path) << "-local \"-rx 800\"\n-dipsw1\n";
  CArgumentText file;
  ASSERT_TRUE(file.SplitFile(path.c_str()));
  // Two lines give three arguments, as the quotes keep the blank in "-rx 800".
  ASSERT_EQ(file.Count(), 3);
  EXPECT_STREQ(file.Arguments()[1], "-rx 800");
  EXPECT_STREQ(file.Arguments()[2], "-dipsw1");

  EXPECT_FALSE(file.SplitFile((dir + "/missing.txt").c_str()));
  EXPECT_FALSE(file.IsLoaded());
  EXPECT_FALSE(file.SplitFile(dir.c_str()));  // a folder

  std::ofstream(path, std::ios::trunc)
      << std::string(size_t(CArgumentText::kMaxFileBytes) + 1, 'x');
  // One byte over the limit refuses the whole file instead of cutting it, and the arguments of
  // earlier reads are gone.
  EXPECT_FALSE(file.SplitFile(path.c_str()));
  EXPECT_EQ(file.Count(), 0);

  // Bytes that are not text are no options: the command line stays.
  std::ofstream(path, std::ios::trunc | std::ios::binary) << std::string("-local\0\x01\xff", 9);
  EXPECT_FALSE(file.SplitFile(path.c_str()));
  EXPECT_FALSE(file.IsLoaded());
  // An empty file still stands for the command line, with nothing in it.
  std::ofstream(path, std::ios::trunc) << " \n";
  EXPECT_TRUE(file.SplitFile(path.c_str()));
  EXPECT_EQ(file.Count(), 0);
}

}  // namespace
