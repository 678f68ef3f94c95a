/*
 * Checks which collision groups meet, first in the group table and then in the filter shader that
 * receives the table as its constant data. Expected() restates the rules as short lists and
 * exceptions, independently of how the table stores them, and is compared with the table for each
 * ordered pair of the 32 groups. The shader test then adds the filter words and trigger flags,
 * which decide some pairs before or instead of the table.
 */
#include "physics/level/PPxCollisionGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace {

// The pairs that do not collide outside the mobile platforms, besides those of groups 8, 21,
// 12, 13, 14, 15 and 16, which collide only with the groups listed in Only.
const std::set<std::pair<int, int>> kApart = {{4, 27},  {5, 27},  {6, 6},   {9, 19},  {10, 26},
                                              {11, 26}, {17, 18}, {17, 19}, {18, 19}, {19, 23},
                                              {22, 27}, {24, 27}, {25, 25}, {8, 27},  {15, 27}};
// An empty set means that the group collides with nothing, while {-1} means that it has no list of
// its own. As -1 is no group, Expected() can test for it without mixing it up with a real entry.
const std::set<int> Only(int group) {
  switch (group) {
    case 8:
    case 21:
      return {};
    case 12:
    case 14:
      return {4, 15};
    case 13:
      return {4, 5, 6};
    case 15:
      return {12, 14, 23};
    case 16:
      return {4};
    default:
      return {-1};
  }
}

bool Expected(int i, int j, bool mobile) {
  for (int g : {8, 21, 12, 13, 14, 15, 16}) {
    if (i == g || j == g) {
      // For a pair of one group with itself this gives the group again, so 12-12 is looked up as
      // 12 in {4, 15} and is apart.
      int other = i == g ? j : i;
      std::set<int> with = Only(g);
      // The other group may restrict the pair too.
      if (!with.count(other)) {
        return false;
      }
      // Both sides have to agree. For 12-15, 15 is in the list of 12 and 12 is in the list of 15,
      // so they collide; for 16-4, group 4 has no list and accepts.
      std::set<int> back = Only(other);
      return back.count(-1) || back.count(g);
    }
  }
  if (mobile && ((i == 6 && j == 22) || (i == 22 && j == 6))) {
    return false;
  }
  // The pairs are stored with the smaller group first, so 19-9 has to be looked up as 9-19.
  return !kApart.count({std::min(i, j), std::max(i, j)});
}

TEST(PPxCollisionGroups, TableMatchesTheFixedRulesOnEveryPlatform) {
  for (int platform : {0, 4, 5}) {
    PPxCollisionGroupTable table;
    table.Init(platform);
    const bool mobile = platform != 0;
    // Both i-j and j-i are visited, so a table that is not symmetric fails here too.
    for (int i = 0; i < 32; ++i) {
      for (int j = 0; j < 32; ++j) {
        ASSERT_EQ(table.GroupsCollide(i, j) != 0, Expected(i, j, mobile))
            << "groups " << i << "-" << j << " on platform " << platform;
      }
    }
  }
}

TEST(PPxCollisionGroups, SetChangesOnePairBothWaysAndGroupsOutOfRangeAreRefused) {
  PPxCollisionGroupTable table;
  table.Init(0);
  // A group paired with itself is a single entry; 3-4 is read afterwards to show that its
  // neighbour in the same row was left alone.
  table.SetGroupsCollide(3, 3, false);
  EXPECT_EQ(table.GroupsCollide(3, 3), 0u);
  EXPECT_NE(table.GroupsCollide(3, 4), 0u);
  table.SetGroupsCollide(2, 9, false);
  EXPECT_EQ(table.GroupsCollide(9, 2), 0u);
  table.SetGroupsCollide(2, 9, true);
  EXPECT_NE(table.GroupsCollide(9, 2), 0u);
  // Data groups outside 0..31 never shift past the word or index past the table.
  const PPxCollisionGroupTable before = table;
  table.SetGroupsCollide(40, 1, false);
  table.SetGroupsCollide(-1, 1, false);
  // Comparing all bytes also catches a refused call that changed some other pair.
  EXPECT_EQ(std::memcmp(&before, &table, sizeof(table)), 0);
  // Reading is refused as well, and the answer for a group out of range is that it does not
  // collide.
  EXPECT_EQ(table.GroupsCollide(32, 0), 0u);
  EXPECT_EQ(table.GroupsCollide(0, -3), 0u);
}

constexpr PxFilterObjectAttributes kStatic = PxFilterObjectType::eRIGID_STATIC;
constexpr PxFilterObjectAttributes kDynamic = PxFilterObjectType::eRIGID_DYNAMIC;
// This is a flag rather than an object type, so the cases combine it with kStatic or kDynamic.
constexpr PxFilterObjectAttributes kTrigger = PxFilterObjectFlag::eTRIGGER;

TEST(PPxFilterShader, DecidesPairsByTriggerWordsAndTheGroupTable) {
  PPxCollisionGroupTable table;
  table.Init(0);
  struct Case {
    const char* what;
    PxFilterObjectAttributes a0;
    PxFilterData d0;
    PxFilterObjectAttributes a1;
    PxFilterData d1;
    PxFilterFlags result;
    PxPairFlags flags;
  };
  const PxU32 found = PxPairFlag::eNOTIFY_TOUCH_FOUND;
  const PxU32 points = PxPairFlag::eNOTIFY_CONTACT_POINTS;
  const PxU32 lost = PxPairFlag::eNOTIFY_TOUCH_LOST;
  const PxU32 resolve = PxPairFlag::eRESOLVE_CONTACTS;
  // Word 0 is the group and word 1 the notifications asked for. Word 2 lets a trigger react to
  // statics, and on two solid shapes it asks for hit effects. A trigger in group 8 still sees
  // group 1, although the table keeps 8 apart from everything, so trigger pairs do not follow the
  // table. For solid pairs the two words 1 are joined: found on one side and lost on the other
  // give both. Found and contact points are added only when both words 2 are set.
  const Case cases[] = {
      {"two triggers",
       kDynamic | kTrigger,
       {5, found, 1, 0},
       kStatic | kTrigger,
       {5, found, 1, 0},
       PxFilterFlag::eSUPPRESS,
       0},
      {"trigger with group 15",
       kStatic | kTrigger,
       {5, found, 1, 0},
       kDynamic,
       {15, 0, 0, 0},
       PxFilterFlag::eSUPPRESS,
       0},
      {"trigger in group 8 still sees a dynamic",
       kStatic | kTrigger,
       {8, found | lost, 0, 0},
       kDynamic,
       {1, 0, 0, 0},
       PxFilterFlag::eDEFAULT,
       found | lost},
      {"trigger and static, not reacting",
       kDynamic | kTrigger,
       {5, found, 0, 0},
       kStatic,
       {4, 0, 0, 0},
       PxFilterFlag::eSUPPRESS,
       0},
      {"trigger and static, reacting",
       kStatic,
       {4, 0, 0, 0},
       kDynamic | kTrigger,
       {5, found, 1, 0},
       PxFilterFlag::eDEFAULT,
       found},
      {"groups apart",
       kDynamic,
       {4, found, 1, 0},
       kDynamic,
       {27, found, 1, 0},
       PxFilterFlag::eSUPPRESS,
       0},
      {"words 1 of both",
       kDynamic,
       {1, found, 0, 0},
       kStatic,
       {4, lost, 0, 0},
       PxFilterFlag::eDEFAULT,
       resolve | found | lost},
      {"both in hit effects",
       kDynamic,
       {1, 0, 1, 0},
       kStatic,
       {4, 0, 1, 0},
       PxFilterFlag::eDEFAULT,
       resolve | found | points},
      {"only one in hit effects",
       kDynamic,
       {1, 0, 1, 0},
       kStatic,
       {4, 0, 0, 0},
       PxFilterFlag::eDEFAULT,
       resolve},
      {"group out of range",
       kDynamic,
       {99, 0, 0, 0},
       kStatic,
       {4, 0, 0, 0},
       PxFilterFlag::eSUPPRESS,
       0},
  };
  for (const Case& c : cases) {
    // Starting with many bits set shows that the shader assigns the flags instead of adding to
    // what it was given.
    PxPairFlags flags = 0xFFFF;
    PxFilterFlags result = PPxFilterShader(c.a0, c.d0, c.a1, c.d1, flags, &table, sizeof(table));
    EXPECT_EQ(result, c.result) << c.what;
    // PhysX does not use the pair flags of a suppressed pair, so they are compared only when the
    // pair is kept.
    if (result == PxFilterFlag::eDEFAULT) {
      EXPECT_EQ(flags, c.flags) << c.what;
    }
  }
  PxPairFlags flags = 0;
  // Groups 1 and 4 collide in the cases above, so only the absent table can suppress them here.
  EXPECT_EQ(PPxFilterShader(kDynamic, {1, 0, 0, 0}, kStatic, {4, 0, 0, 0}, flags, nullptr, 0),
            PxFilterFlag::eSUPPRESS)
      << "no table: nothing collides";
}

}  // namespace
