/*
 * Checks the table of process-wide objects: they are created in table order, destroyed in reverse,
 * and reset one at a time by name. The fixture installs Record as the observer, so creations and
 * destructions land in g_steps as "+name" or "-name" for comparison with kOrder. The objects
 * belong to the process and not to a test, so SetUp and TearDown both destroy them, and each test
 * starts with none.
 */
#include "app/ProcessObjects.h"
#include "audio/PAudioMaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CGameApp.h"
#include "services/input/PTouchMaster.h"
#include "engine/debug/PTestMaster.h"
#include "game/master/OstrelMaster.h"

namespace {

std::vector<std::string> g_steps;

void Record(const char* name, bool created) {
  g_steps.push_back((created ? "+" : "-") + std::string(name));
}

// The expected creation order, kept apart from the real table; an object added, removed or moved
// there needs the same change here.
const char* const kOrder[] = {
    "PHeapManager",     "OstrelMaster",      "PPConsole",
    "PIMapCreators",    "CGameApp",          "PTouchMaster",
    "PSystem",          "CSteamManager",     "PControllerMaster",
    "CShaderMaster",    "PNodeFactory",      "PEditorMaster",
    "PInput",           "PTestMaster",       "PCameraMaster",
    "PAudioMaster",     "PDebugMaster",      "DummyTrackAni",
    "PRessourceMaster", "PMainGroup",        "PProfileMaster",
    "PSettings",        "PParticleEmitters", "PModuleLoadingScreen",
    "PLogMaster",       "PImportSettings",   "PTextMaster",
    "PMemoryMaster",
};

class ProcessObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leftovers go before the log is cleared and the observer set, so their destruction leaves no
    // entries in this test's log.
    DestroyProcessObjects();
    g_steps.clear();
    SetProcessObjectObserver(Record);
  }
  // The objects end again: the application object must not stay the process's application
  // for the other tests.
  void TearDown() override {
    SetProcessObjectObserver(nullptr);
    DestroyProcessObjects();
  }
};

TEST_F(ProcessObjectsTest, CreatedOnceInTableOrderAndDestroyedInReverse) {
  // An assert, not an expect: the loop below indexes kOrder by the table's count and would read
  // past its end if the table were longer.
  ASSERT_EQ(GetProcessObjectCount(), static_cast<int>(std::size(kOrder)));
  for (int i = 0; i < GetProcessObjectCount(); ++i) {
    EXPECT_STREQ(GetProcessObject(i).name, kOrder[i]) << i;
  }

  CreateProcessObjects();
  CreateProcessObjects();  // a second call makes nothing
  EXPECT_TRUE(AreProcessObjectsCreated());
  std::vector<std::string> expected;
  for (const char* name : kOrder) {
    expected.push_back(std::string("+") + name);
  }
  EXPECT_EQ(g_steps, expected);
  ASSERT_NE(GetGameApp(), nullptr);
  EXPECT_EQ(FWApplication::GetApplication(), GetGameApp());
  EXPECT_NE(GetOstrelMaster(), nullptr);

  g_steps.clear();
  DestroyProcessObjects();
  DestroyProcessObjects();
  EXPECT_FALSE(AreProcessObjectsCreated());
  EXPECT_EQ(GetGameApp(), nullptr);
  EXPECT_EQ(FWApplication::GetApplication(), nullptr);
  EXPECT_EQ(GetOstrelMaster(), nullptr);
  expected.clear();
  // The cast to int matters: with an unsigned index, i >= 0 would hold forever.
  for (int i = static_cast<int>(std::size(kOrder)) - 1; i >= 0; --i) {
    expected.push_back(std::string("-") + kOrder[i]);
  }
  EXPECT_EQ(g_steps, expected);
}

TEST_F(ProcessObjectsTest, ResetGivesAFreshState) {
  CreateProcessObjects();
  struct Handler : ITouchHandler {
    int ClaimStroke(PTouchStroke*) override { return 0; }
  } handler;
  GetTouchMaster()->AddHandler(&handler, false);
  GetTestMaster()->StartTesting();
  EXPECT_TRUE(ResetProcessObject("PTouchMaster"));
  EXPECT_TRUE(ResetProcessObject("PTestMaster"));
  // The master is fetched again after its reset, so the check holds whether the reset reuses the
  // object or replaces it.
  EXPECT_FALSE(GetTouchMaster()->HasHandler(&handler));
  EXPECT_FALSE(GetTestMaster()->IsTesting());
  EXPECT_TRUE(ResetProcessObject("PSystem"));
  GetOstrelMaster()->SetStartModuleName("changed");
  EXPECT_TRUE(ResetProcessObject("OstrelMaster"));
  EXPECT_TRUE(GetOstrelMaster()->GetStartModuleName().IsEmpty());
  EXPECT_TRUE(ResetProcessObject("CShaderMaster"));
  EXPECT_TRUE(ResetProcessObject("PCameraMaster"));
  GetAudioMaster()->SetAmbientStreamName("changed");
  EXPECT_TRUE(ResetProcessObject("PAudioMaster"));
  EXPECT_STREQ(GetAudioMaster()->GetAmbientStreamName(), "");
  EXPECT_FALSE(ResetProcessObject("PDebugMaster"));  // not built: no reset
  EXPECT_FALSE(ResetProcessObject("NoSuchObject"));
  EXPECT_EQ(FindProcessObject("NoSuchObject"), nullptr);
}

}  // namespace
