/*
 * Checks an array of strings whose count and allocated slots are separate: shrinking or clearing a
 * PStringArray only lowers the count, and the old texts stay in their slots until something
 * overwrites them. The cases follow from that to growth, lookup, splitting, sorting and dumping,
 * with Texts turning the visible part into plain strings for comparison. StringArray differs in
 * that its Clear also gives up the slots. The last case covers the reference count, which the
 * holders manage and array operations leave alone.
 */
#include "core/PStringArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Copies only the elements below the count, so texts left over in spare slots do not appear.
std::vector<std::string> Texts(const PStringArray& a) {
  std::vector<std::string> out;
  for (int i = 0; i < a.GetCount(); ++i) {
    out.push_back(a[i].c_str());
  }
  return out;
}

using Texts_ = std::vector<std::string>;

// When no slot is free, the new capacity is the new count plus 3: the first Add gives 1 + 3 = 4,
// the fifth 5 + 3 = 8 and the ninth 9 + 3 = 12.
TEST(PStringArray, GrowsToCountPlusThree) {
  PStringArray a;
  EXPECT_EQ(a.GetCapacity(), 0);
  a.Add("x");
  EXPECT_EQ(a.GetCapacity(), 4);
  for (int i = 0; i < 3; ++i) {
    a.Add("y");
  }
  EXPECT_EQ(a.GetCapacity(), 4);
  a.Add("z");
  EXPECT_EQ(a.GetCapacity(), 8);
  EXPECT_EQ(Texts(a), (Texts_{"x", "y", "y", "y", "z"}));

  a.Add(a[0].c_str());  // room left: no new block
  EXPECT_EQ(a.GetCapacity(), 8);
  // Fills the count up to the capacity, so the next Add has to replace the block while its
  // argument still points into it.
  a.SetSize(8);
  a.Add(a[4].c_str());  // the text lives in the block being replaced
  EXPECT_EQ(a.GetCapacity(), 12);
  EXPECT_EQ(a[5], "x");
  EXPECT_EQ(a[8], "z");
}

TEST(PStringArray, SetSizeKeepsOldTextsInReusedSlots) {
  PStringArray a;
  for (const char* t : {"a", "b", "c"}) {
    a.Add(t);
  }
  a.SetSize(1);
  a.SetSize(3);  // the slots still hold their texts
  EXPECT_EQ(Texts(a), (Texts_{"a", "b", "c"}));
  a.Clear();
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 4);
  a.Add("y");
  EXPECT_EQ(Texts(a), (Texts_{"y"}));
}

TEST(PStringArray, SetAtGrowsWithEmptyStrings) {
  PStringArray a;
  a.SetAt(3, "x");
  EXPECT_EQ(Texts(a), (Texts_{"", "", "", "x"}));
  // Writing index 3 makes the count 4, and the growth rule adds 3 spare slots.
  EXPECT_EQ(a.GetCapacity(), 7);

  PStringArray b;  // old texts between the count and index stay, later slots are emptied
  for (const char* t : {"a", "b", "c", "d", "e"}) {
    b.Add(t);
  }
  b.SetSize(1);
  b.SetAt(2, "X");
  EXPECT_EQ(Texts(b), (Texts_{"a", "b", "X"}));
  // Raising the count again uncovers slots 3 and 4, whose old texts "d" and "e" were emptied by
  // SetAt.
  b.SetSize(5);
  EXPECT_EQ(Texts(b), (Texts_{"a", "b", "X", "", ""}));

  b.SetAt(0, "A");
  b.Set(1, "B");
  EXPECT_EQ(Texts(b), (Texts_{"A", "B", "X", "", ""}));
}

TEST(PStringArray, FindAddUniqueRemove) {
  PStringArray a;
  // Returns the index of the text, whether it was just added or already present, so the third call
  // gives 0 again and adds nothing.
  EXPECT_EQ(a.AddUnique("Box"), 0);
  EXPECT_EQ(a.AddUnique("box"), 1);  // case-sensitive
  EXPECT_EQ(a.AddUnique("Box"), 0);
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a.Find("box"), 1);
  EXPECT_EQ(a.Find("bo"), -1);
  EXPECT_EQ(a.Find(nullptr), -1);
  EXPECT_TRUE(a.Contains("Box"));
  EXPECT_FALSE(a.Contains(nullptr));

  a.Add("crate");
  a.RemoveAt(0);
  EXPECT_EQ(Texts(a), (Texts_{"box", "crate"}));
  a.Swap(0, 1);
  EXPECT_EQ(Texts(a), (Texts_{"crate", "box"}));
}

TEST(PStringArray, SubstringSearches) {
  PStringArray a, matches;
  for (const char* t : {"carRed", "truck", "carBlue"}) {
    a.Add(t);
  }
  // The destination starts with an entry to show that CopyMatching replaces its content rather
  // than appending to it.
  matches.Add("stale");
  EXPECT_TRUE(a.ContainsSubstring("Blu"));
  EXPECT_FALSE(a.ContainsSubstring("bus"));
  a.CopyMatching(matches, "car");
  EXPECT_EQ(Texts(matches), (Texts_{"carRed", "carBlue"}));
  a.CopyMatching(matches, "bus");
  EXPECT_EQ(matches.GetCount(), 0);
}

TEST(PStringArray, SplitSkipsEmptyPieces) {
  struct Case {
    const char* text;
    char sep;
    Texts_ parts;
  } cases[] = {
      {",a,,b,", ',', {"a", "b"}},      {"one", ',', {"one"}}, {"", ',', {}}, {",,,", ',', {}},
      {"x y  z", ' ', {"x", "y", "z"}},
  };
  PStringArray a;
  for (const Case& c : cases) {
    // The array is shared by all cases; the extra entry makes sure Split discards what was there,
    // even when the text yields no pieces.
    a.Add("old");
    a.Split(c.text, c.sep);
    EXPECT_EQ(Texts(a), c.parts) << c.text;
  }
  a.Split(nullptr, ',');
  EXPECT_EQ(a.GetCount(), 0);
}

TEST(PStringArray, SortsBySignedBytes) {
  PStringArray a;
  for (const char* t : {"b", "a", "B", "ab"}) {
    a.Add(t);
  }
  a.Sort();
  EXPECT_EQ(Texts(a), (Texts_{"B", "a", "ab", "b"}));

  PStringArray high;  // bytes above 127 order first; a string before its extensions
  // As a signed byte 0xE9 is -23, so it sorts before "A" (65), while the empty text still comes
  // first.
  for (const char* t : {"a", "\xE9t\xE9", "a\xE9", "", "A"}) {
    high.Add(t);
  }
  high.Sort();
  EXPECT_EQ(Texts(high), (Texts_{"", "\xE9t\xE9", "A", "a", "a\xE9"}));
}

TEST(PStringArray, SortMatchesReferenceOrder) {
  std::mt19937 rng(3);
  auto signedLess = [](const std::string& x, const std::string& y) {
    // The cast to signed char keeps the reference order the same on platforms where plain char is
    // unsigned.
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<signed char>(p) < static_cast<signed char>(q);
    });
  };
  for (int n : {2, 3, 17, 200}) {
    PStringArray a;
    std::vector<std::string> ref;
    for (int i = 0; i < n; ++i) {
      std::string s;
      // Texts have 0 to 3 characters from an alphabet of four, which allows 1 + 4 + 16 + 64 = 85
      // different ones. With 200 entries duplicates are therefore certain.
      for (int k = int(rng() % 4); k > 0; --k) {
        s += "aZ\x80~"[rng() % 4];
      }
      a.Add(s.c_str());
      ref.push_back(s);
    }
    std::sort(ref.begin(), ref.end(), signedLess);
    a.Sort();
    EXPECT_EQ(Texts(a), ref) << n;
    a.Sort();  // already sorted input
    EXPECT_EQ(Texts(a), ref) << n;
  }

  PStringArray big;  // a long reversed run
  char name[16];
  for (int i = 3000; i > 0; --i) {
    // Padding to six digits makes text order equal to number order, so the first and last names
    // are known.
    std::snprintf(name, sizeof name, "n%06d", i);
    big.Add(name);
  }
  big.Sort();
  EXPECT_EQ(big[0], "n000001");
  EXPECT_EQ(big[2999], "n003000");
}

TEST(PStringArray, StreamSizeAndDump) {
  PStringArray a;
  EXPECT_EQ(a.GetStreamSize(), 4);
  a.Add("ab");
  a.Add("c");
  // The size fits 4 bytes for the array plus 4 and the characters for each text: 4 + (4 + 2) + (4
  // + 1) = 15.
  EXPECT_EQ(a.GetStreamSize(), 15);

  PString text("> ");
  // The dump is appended to the text already there, with indices padded to three digits.
  a.DumpInto(text);
  EXPECT_STREQ(text.c_str(), "> string array size: 2\n000: ab\n001: c\n");
}

TEST(StringArray, ClearFreesTheSlots) {
  StringArray a;
  a.Add("x");
  a.Add("y");
  a.Clear();
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  a.Split("p,q", ',');  // Split clears through the virtual Clear
  EXPECT_EQ(Texts(a), (Texts_{"p", "q"}));
  EXPECT_EQ(a.GetCapacity(), 4);
}

TEST(PStringArray, ReferenceCountIsLeftToHolders) {
  // Must live on the heap because the last Release deletes it. The count starts at 0, so the first
  // AddRef makes it 1.
  auto* a = new PStringArray;
  a->AddRef();
  a->Add("kept");
  a->SetAt(4, "x");
  a->Clear();
  EXPECT_EQ(a->GetRefCount(), 1);  // array operations never touch it
  a->AddRef();
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(a->Release(), 0);  // the last release deletes it (checked by the leak checker)
}

}  // namespace
