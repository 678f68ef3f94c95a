/*
 * Checks dictionaries that keep their keys sorted and find them by binary search. FindIndex is the
 * base of it: it gives a key's position, or the place where the key would go, and the tests
 * compare that with hand-worked cases and with std::lower_bound. The order comes from the virtual
 * Compare, which a derived class may replace. PStringDictionary orders texts by hash and still has
 * to tell apart different texts that share one.
 */
#include "core/PDictionary.h"
#include "core/PStringDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(PDictionary, FindIndexGivesPositionOrInsertionPoint) {
  PDictionary<int, int> d;
  EXPECT_EQ(d.FindIndex(7), 0);
  int v = 0;
  for (int k : {30, 10, 20}) {
    d.Set(k, &v);
  }
  // The keys lie as 10, 20, 30. A present key gives its own index, as 20 gives 1; a missing one
  // gives the index of the next larger key, as 25 gives 2, and 35 gives the count, 3.
  struct Case {
    int key, index;
  } cases[] = {{20, 1}, {25, 2}, {5, 0}, {35, 3}, {10, 0}, {30, 2}, {15, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(d.FindIndex(c.key), c.index) << c.key;
  }
}

TEST(PDictionary, FindIndexMatchesLowerBoundOverManySizes) {
  // A fixed seed keeps the key sets the same from run to run, so a failure can be repeated.
  std::mt19937 rng(7);
  int v = 0;
  // Every small size, and larger ones whose search halves before it counts the last keys
  // (their window ends inside the keys, or at their end).
  std::vector<int> sizes;
  for (int size = 0; size < 40; ++size) {
    sizes.push_back(size);
  }
  for (int size : {63, 64, 65, 97, 150, 200}) {
    sizes.push_back(size);
  }
  for (int size : sizes) {
    PDictionary<int, int> d;
    std::vector<int> keys;
    while (int(keys.size()) < size) {
      // Keys run from -100 to 99, which is exactly 200 values, so the largest size uses them all
      // and the loop can still finish.
      int k = int(rng() % 200) - 100;
      // Setting a key twice replaces its value and adds no entry, so a repeat would leave the
      // dictionary shorter than keys.
      if (std::find(keys.begin(), keys.end(), k) != keys.end()) {
        continue;
      }
      keys.push_back(k);
      d.Set(k, &v);
    }
    std::sort(keys.begin(), keys.end());
    for (int i = 0; i < size; ++i) {
      ASSERT_EQ(d.GetKeyAt(i), keys[i]);
    }
    // Probes start below the smallest possible key and end above the largest, so insertion at 0
    // and at the count are both covered.
    for (int probe = -102; probe <= 102; ++probe) {
      int expected = int(std::lower_bound(keys.begin(), keys.end(), probe) - keys.begin());
      ASSERT_EQ(d.FindIndex(probe), expected) << "size " << size << " key " << probe;
    }
  }
}

// A derived order is searched through its own Compare, also through the base's interface.
template <class K>
class PDescendingDictionary : public PDictionary<K, int> {
 public:
  // Turns the usual signs round, so larger keys sort first.
  int Compare(const K& a, const K& b) const override { return a > b ? -1 : (a < b ? 1 : 0); }
};

TEST(PDictionary, DerivedCompareKeepsItsOrder) {
  PDescendingDictionary<int> descending;
  PDictionary<int, int>& d = descending;
  int v = 0;
  // Stored as 30, 20, 10: the missing 25 belongs at index 1, and 5 belongs after them all at 3.
  for (int k : {10, 30, 20}) {
    d.Set(k, &v);
  }
  EXPECT_EQ(d.GetKeyAt(0), 30);
  EXPECT_EQ(d.GetKeyAt(2), 10);
  EXPECT_EQ(d.FindIndex(25), 1);
  EXPECT_EQ(d.FindIndex(5), 3);
  EXPECT_EQ(d.IndexOf(10), 2);
  EXPECT_EQ(d.Get(15), nullptr);
}

TEST(PDictionary, SetGetRemove) {
  int a = 1, b = 2, c = 3;
  PDictionary<int, int> d;
  EXPECT_EQ(d.Set(-5, &a), 0);  // signed order
  EXPECT_EQ(d.Set(40, &b), 1);
  EXPECT_EQ(d.Set(-5, &c), 0);  // replaced in place
  EXPECT_EQ(d.GetCount(), 2);
  EXPECT_EQ(d.Get(-5), &c);
  EXPECT_EQ(d.Get(7), nullptr);
  EXPECT_EQ(d.Contains(40), 1);
  EXPECT_EQ(d.IndexOf(41), -1);
  EXPECT_EQ(d.Remove(41), 0);
  EXPECT_EQ(d.Remove(-5), 1);
  EXPECT_EQ(d.GetCount(), 1);
  EXPECT_EQ(d.GetKeyAt(0), 40);
  EXPECT_EQ(d.GetValueAt(0), &b);
}

TEST(PDictionary, PointerKeysOrderUnsigned) {
  PDictionary<const void*, int> d;
  int v = 0;
  // Read as a signed number this address would be -16 and sort before 16; only an unsigned
  // comparison puts it last. It is also set first, so insertion order cannot pass for sorting.
  auto* high = reinterpret_cast<const void*>(~uintptr_t(0) - 15);
  auto* low = reinterpret_cast<const void*>(uintptr_t(16));
  d.Set(high, &v);
  d.Set(low, &v);
  EXPECT_EQ(d.GetKeyAt(0), low);
  EXPECT_EQ(d.GetKeyAt(1), high);
}

// A different two-character text with the same djb2 hash ("ab" gives "bA"):
// h(xy) = 5381 * 33^2 + 33x + y, so raising x by 1 and lowering y by 33 keeps it.
std::string Collide(const std::string& s) {
  // Needs at least two characters, the second with a code above 33. For example "pz" becomes "qY":
  // the first character adds 33 to the hash and the second takes 33 away.
  std::string t = s;
  t[0] = char(t[0] + 1);
  t[1] = char(t[1] - 33);
  return t;
}

TEST(PStringDictionary, OrdersByHash) {
  using Dict = PStringDictionary<int>;
  EXPECT_EQ(Dict::HashText(""), 5381u);
  // The hash starts at 5381 and multiplies by 33 before adding a character: 5381 * 33 + 97 =
  // 177670.
  EXPECT_EQ(Dict::HashText("a"), 177670u);
  EXPECT_EQ(Dict::HashText("b"), 177671u);
  // Bytes count as signed: 0xE9 adds -23, not 233.
  EXPECT_EQ(Dict::HashText("\xE9"), 5381u * 33 - 23);

  int v = 0;
  Dict d;
  d.Set("b", &v);
  d.Set("a", &v);
  d.Set("aa", &v);  // hash 5863207, after both
  EXPECT_STREQ(d.GetKeyAt(0), "a");
  EXPECT_STREQ(d.GetKeyAt(1), "b");
  EXPECT_STREQ(d.GetKeyAt(2), "aa");
}

TEST(PStringDictionary, KeepsCollidingTextsApart) {
  std::string first = "pz", second = Collide(first);
  ASSERT_NE(first, second);
  ASSERT_EQ(PStringDictionary<int>::HashText(first.c_str()),
            PStringDictionary<int>::HashText(second.c_str()));

  int one = 1, two = 2, three = 3;
  PStringDictionary<int> d;
  d.Set(first.c_str(), &one);
  d.Set("other", &three);
  // The hash matches an entry but the text does not, so a search that stopped at the hash would
  // wrongly return one.
  EXPECT_EQ(d.Get(second.c_str()), nullptr);
  d.Set(second.c_str(), &two);
  EXPECT_EQ(d.GetCount(), 3);
  EXPECT_EQ(d.Get(first.c_str()), &one);
  EXPECT_EQ(d.Get(second.c_str()), &two);

  std::string lookup = second;  // found by text, not by pointer
  EXPECT_EQ(d.Get(lookup.c_str()), &two);
  EXPECT_EQ(d.Remove(first.c_str()), 1);
  EXPECT_EQ(d.Get(second.c_str()), &two);
  EXPECT_EQ(d.Get(first.c_str()), nullptr);
}

TEST(PStringDictionary, StoresTheCallersKeyPointer) {
  // The dictionary keeps this pointer and not a copy of the text, so a key has to live as long as
  // its entry.
  static const char key[] = "Mission";
  int v = 0;
  PStringDictionary<int> d;
  d.Set(key, &v);
  EXPECT_EQ(d.GetKeyAt(0), key);
  d.Set(nullptr, &v);  // a null key reads as ""
  EXPECT_EQ(d.Get(""), &v);
  EXPECT_EQ(d.GetCount(), 2);
}

TEST(PStringDictionary, StaysInOrderThroughInsertsAndRemovals) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    // 7919 shares no factor with 1000, so the 300 numbers are all different and come in scrambled
    // order: 0, 919, 838 and so on.
    names.push_back("Node" + std::to_string(i * 7919 % 1000));
  }
  std::vector<int> values(names.size());
  PStringDictionary<int> d;
  // The vector is filled before the first Set because the dictionary points into its strings, and
  // further growth could move them.
  for (size_t i = 0; i < names.size(); ++i) {
    d.Set(names[i].c_str(), &values[i]);
  }
  // Takes out 100 of the 300 names. names[2] is not among them and goes next by index, which
  // leaves 199.
  for (size_t i = 0; i < names.size(); i += 3) {
    ASSERT_EQ(d.Remove(names[i].c_str()), 1);
  }
  d.RemoveAt(d.IndexOf(names[2].c_str()));
  // Strictly less, so an equal neighbour fails as well as a wrong order.
  for (int i = 1; i < d.GetCount(); ++i) {
    ASSERT_LT(d.Compare(d.GetKeyAt(i - 1), d.GetKeyAt(i)), 0) << i;
  }
  for (int i = 0; i < d.GetCount(); ++i) {
    // The copy has another address, so the lookup has to succeed by text.
    std::string copy = d.GetKeyAt(i);
    ASSERT_EQ(d.IndexOf(copy.c_str()), i);
    ASSERT_EQ(d.FindIndex(copy.c_str()), i);
  }
  EXPECT_EQ(d.GetCount(), 199);
  EXPECT_EQ(d.Contains(names[0].c_str()), 0);
  EXPECT_EQ(d.Contains(names[2].c_str()), 0);
  EXPECT_EQ(d.Get(names[1].c_str()), &values[1]);
}

}  // namespace
