/*
 * Drives the application's debug menu through simulated pad turns: opening by chord, closing
 * through an entry and reopening at the remembered one. It also calls the entries' change function
 * directly to check their wrap-around and texts. The menu, the application record and the device
 * state are global, so the tests set them up and put most of them back.
 */
#include "app/AppDebugMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "app/SAppRecord.h"
#include "services/debug/CDebugMenu.h"
#include "services/input/CDI.h"
#include "services/input/InputTestSupport.h"
#include "engine/PAppState.h"
#include "engine/PSettings.h"
#include "render/device/DeviceState.h"

namespace {

constexpr uint32_t kChord =
    SPadState::kStart | SPadState::kLeftShoulder | SPadState::kRightShoulder;

class AppDebugMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_AppRecord;
    g_AppRecord.input = &hub_;
    g_AppRecord.state = kAppStateRunning;
    g_AppRecord.debugSwitches = 0;
    // 7 differs from the 25 the menu sets while open, so its return on closing can be seen.
    hub_.SetHoldOffTicks(7);
  }
  void TearDown() override {
    // Closing comes before the record is restored, while its input still points at this fixture's
    // hub.
    GetAppDebugMenu().Close();
    g_AppRecord = saved_;
  }
  // One turn with the merged pad state given; the hold-off has passed.
  void Turn(uint32_t buttons, uint32_t pressed = 0) {
    // 100 ticks exceed even the open menu's hold-off of 25, so no turn is swallowed.
    shell_.SetTicks(shell_.GetClockTicks() + 100);
    // A newly pressed button also counts as held.
    hub_.GetMergedPadForUpdate().buttons = buttons | pressed;
    hub_.GetMergedPadForUpdate().pressed = pressed;
    GetAppDebugMenu().HandleDebugMenu();
  }
  SAppRecord saved_;
  inputtest::FakeInputShell shell_{640, 480};
  CDI hub_{nullptr, nullptr, nullptr};
};

TEST_F(AppDebugMenuTest, OpensOnlyWithTheSwitchBitAndTheChordAndClosesThroughItsLastEntry) {
  CAppDebugMenu& menu = GetAppDebugMenu();
  Turn(kChord);
  EXPECT_FALSE(menu.IsOpen()) << "bit 31 of the debug switch word is off";
  g_AppRecord.debugSwitches = kDebugSwitchDebugMenu;
  // The two shoulder buttons alone.
  Turn(kChord & ~uint32_t(SPadState::kStart));
  EXPECT_FALSE(menu.IsOpen()) << "the whole chord is needed";
  Turn(kChord);
  ASSERT_TRUE(menu.IsOpen());
  EXPECT_TRUE(IsDebugMenuOpen());
  EXPECT_EQ(g_AppRecord.state, kAppStateDebugMenu);
  EXPECT_EQ(hub_.GetHoldOffTicks(), 25);
  CDebugMenu* opened = menu.GetMenu();
  ASSERT_EQ(opened->GetItemCount(), CAppDebugMenu::kEntryCount);
  EXPECT_STREQ(opened->GetItem(36)->text, "Exit Menu");
  Turn(kChord);
  EXPECT_EQ(menu.GetMenu(), opened) << "no second menu";
  opened->SetHighlighted(36);
  // A goes in as a new press, which triggers the highlighted entry.
  Turn(0, SPadState::kA);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(g_AppRecord.state, kAppStateRunning);
  EXPECT_EQ(hub_.GetHoldOffTicks(), 7);
  EXPECT_EQ(menu.GetRememberedSelection(), 36);
  Turn(kChord);
  ASSERT_TRUE(menu.IsOpen());
  EXPECT_EQ(menu.GetMenu()->GetHighlighted(), 36) << "reopens at the remembered entry";
}

TEST_F(AppDebugMenuTest, CyclingEntriesWrapAtBothEnds) {
  constexpr int kPrevious = 3, kNext = 4;
  char text[64];
  g_DeviceState.bloom = 0;
  // Stepping back from 0 gives 2 and forward from 2 gives 0, so the value runs from 0 to 2.
  EXPECT_EQ(CAppDebugMenu::Change(32, kPrevious, text, sizeof(text)), 0);
  EXPECT_STREQ(text, "Bloom: 2");
  CAppDebugMenu::Change(32, kNext, text, sizeof(text));
  EXPECT_STREQ(text, "Bloom: 0");
  // The menu keeps its place in the language table (the settings take only languages the
  // texts know).
  CAppDebugMenu::Change(213, kPrevious, text, sizeof(text));
  EXPECT_STREQ(text, "Lang: zh (10/10)");
  CAppDebugMenu::Change(213, kNext, text, sizeof(text));
  EXPECT_STREQ(text, "Lang: en (1/10)");
  CAppDebugMenu::Change(213, kNext, text, sizeof(text));
  EXPECT_STREQ(text, "Lang: de (2/10)");
  // The place persists between calls, so this steps from de back to en.
  CAppDebugMenu::Change(213, kPrevious, text, sizeof(text));
  const uint32_t flags = g_DeviceState.sFlags;
  // The two top bits are set; the next step wraps them to zero and leaves the lowest bit alone.
  g_DeviceState.sFlags = 0xC0000001u;
  CAppDebugMenu::Change(70, kNext, text, sizeof(text));
  EXPECT_STREQ(text, "S-Flags: 00000001");
  g_DeviceState.sFlags = flags;
  const int wire = g_DeviceState.reducedView;
  g_DeviceState.reducedView = 0;
  CAppDebugMenu::Change(94, 1, text, sizeof(text));
  EXPECT_STREQ(text, "Reduced View");
  g_DeviceState.reducedView = wire;
  EXPECT_EQ(CAppDebugMenu::Change(208, 1, text, sizeof(text)), 3);
  // A rewrite never runs past the entry's buffer.
  char small[8];
  // Eight bytes hold seven characters and the terminator, so the text is cut after "Texture".
  CAppDebugMenu::FormatEntry(177, small, sizeof(small));
  EXPECT_STREQ(small, "Texture");
  g_DeviceState.bloom = 0;
}

}  // namespace
