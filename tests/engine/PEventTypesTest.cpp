#include "engine/PEventTypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs first in this file on purpose: the lookups build the registry themselves.
TEST(PEventTypesTest, FirstLookupBuildsTheRegistry) {
  EXPECT_EQ(GetEventIdByName("eStateChanged"), 60001);
  EXPECT_STREQ(GetEventNameById(60001), "eStateChanged");
}

TEST(PEventTypesTest, SampleIdsNamesAndGroups) {
  RegisterEventTypes();
  RegisterEventTypes();  // a second run changes nothing
  struct Row {
    int id;
    const char* name;
    int group;
  };
  const Row rows[] = {
      {60001, "eStateChanged", 10005},
      {10015, "ePhysics", 10000},
      {200001, "eVisibilityChanged", 10019},
      {110001, "eVisibilityChanged", 10010},
      {70002, "eEventListenerRemoved", 10006},
      {160014, "ePhysicsContactStarted", 10015},
      {40001, "eJNIMessageReceieved", 10003},
      {10009, "eGameplayStatitics", 10000},
      {100001, "eIncreaseStat", 10009},
      {180024, "eRadioFreqTriggered", 10017},
      {10001, "eSettings", 10000},
      {10019, "eOCharRef", 10000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_STREQ(GetEventNameById(row.id), row.name);
    EXPECT_EQ(GetEventGroupById(row.id), row.group);
  }
  EXPECT_EQ(GetEventIdByName("eVisibilityChanged"), 200001);  // the later registration wins
  EXPECT_EQ(GetEventIdByName("ePhysics"), 10015);
  EXPECT_EQ(ePhysicsEvent::ePhysicsContactStarted, 160014);
  EXPECT_EQ(eOCharRefEvent::eVisibilityChanged, 200001);
  EXPECT_EQ(ePEventGroup::eOCharRef, 10019);
}

TEST(PEventTypesTest, UnknownNamesAndIds) {
  EXPECT_EQ(GetEventIdByName(nullptr), 0);
  EXPECT_EQ(GetEventIdByName(""), 0);
  EXPECT_EQ(GetEventIdByName("eNoSuchEvent"), 0);
  EXPECT_EQ(GetEventIdByName("estatechanged"), 0);  // case-sensitive
  EXPECT_EQ(GetEventIdByName("ePEventGroup"), 0);   // the enumeration itself is no entry
  for (int id : {0, 999, 12345, 10000, 10020, 20002, 160022}) {
    SCOPED_TRACE(id);
    EXPECT_STREQ(GetEventNameById(id), "");
    EXPECT_EQ(GetEventGroupById(id), 10020);
  }
}

// Every group has exactly its events, numbered 1..count without gaps, each resolving back
// to its id by name (except the shadowed first "eVisibilityChanged").
TEST(PEventTypesTest, GroupsHoldTheirEventCounts) {
  const int counts[19] = {1, 1, 1, 1, 1, 2, 1, 6, 1, 2, 1, 7, 15, 1, 21, 7, 24, 10, 3};
  int total = 0;
  for (int g = 10001; g <= 10019; ++g) {
    SCOPED_TRACE(g);
    ASSERT_STRNE(GetEventNameById(g), "");
    EXPECT_EQ(GetEventIdByName(GetEventNameById(g)), g);
    int n = 0;
    while (GetEventNameById((g - 9999) * 10000 + n + 1)[0] != '\0') {
      ++n;
      int id = (g - 9999) * 10000 + n;
      EXPECT_EQ(GetEventGroupById(id), g);
      if (id != 110001) {
        EXPECT_EQ(GetEventIdByName(GetEventNameById(id)), id);
      }
    }
    EXPECT_EQ(n, counts[g - 10001]);
    total += n;
  }
  EXPECT_EQ(total, 106);
}

}  // namespace
