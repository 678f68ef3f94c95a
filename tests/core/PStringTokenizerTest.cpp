/*
 * Checks how text is split on a separator string and how the parts are then read or popped from
 * the end. A table fixes the rules for empty parts, empty text and an empty separator. The other
 * tests call one tokenizer repeatedly, so each expectation there depends on what the previous call
 * left behind.
 */
#include "core/PStringTokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SplitCase {
  const char* separator;
  const char* text;
  std::vector<const char*> parts;
};

TEST(PStringTokenizer, Splits) {
  const SplitCase cases[] = {
      {",", "1.5,2,3", {"1.5", "2", "3"}},
      {",", "a,,b", {"a", "", "b"}},
      {",", ",a,", {"", "a", ""}},
      {",", "", {""}},
      {",", "abc", {"abc"}},
      {"::", "a::b:::c", {"a", "b", ":c"}},  // separators do not overlap
      {"", "a,b", {"a,b"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' at '" << c.separator << "'");
    PStringTokenizer tokenizer(c.separator);
    ASSERT_EQ(tokenizer.Split(c.text), static_cast<int>(c.parts.size()));
    EXPECT_EQ(tokenizer.GetMaxParts(), static_cast<int>(c.parts.size()));
    for (size_t i = 0; i < c.parts.size(); ++i) {
      EXPECT_STREQ(tokenizer[static_cast<int>(i)], c.parts[i]);
    }
    // The index one past the last part gives null, not an empty string, so a caller can tell the
    // end of the list from an empty part such as the middle of "a,,b".
    EXPECT_EQ(tokenizer.GetPart(static_cast<int>(c.parts.size())), nullptr);
  }
}

TEST(PStringTokenizer, NullTextAndResplit) {
  PStringTokenizer tokenizer(",");
  EXPECT_EQ(tokenizer.Split("x,y"), 2);
  EXPECT_EQ(tokenizer.Split(nullptr), 0);  // releases the previous split
  EXPECT_EQ(tokenizer.GetCount(), 0);
  EXPECT_EQ(tokenizer.GetPart(0), nullptr);

  // The parts live in a copy: the caller's text may change afterwards.
  char text[] = "p,q";
  EXPECT_EQ(tokenizer.Split(text), 2);
  text[0] = 'z';
  EXPECT_STREQ(tokenizer[0], "p");
}

TEST(PStringTokenizer, PopLast) {
  PStringTokenizer tokenizer(",");
  tokenizer.Split("one,two,three");
  PString part;
  EXPECT_TRUE(tokenizer.PopLast(part));
  EXPECT_STREQ(part.GetData(), "three");
  EXPECT_EQ(tokenizer.GetCount(), 2);

  // Three bytes hold two characters and the terminator. The cut part is still removed whole: the
  // next pop gives "one", not the lost "o".
  char buffer[3];
  EXPECT_TRUE(tokenizer.PopLast(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "tw");  // cut to the buffer
  EXPECT_TRUE(tokenizer.PopLast(part));
  EXPECT_STREQ(part.GetData(), "one");

  // A failed pop also empties its output, so neither "one" nor "tw" is left over.
  EXPECT_FALSE(tokenizer.PopLast(part));
  EXPECT_TRUE(part.IsEmpty());
  EXPECT_FALSE(tokenizer.PopLast(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
}

}  // namespace
