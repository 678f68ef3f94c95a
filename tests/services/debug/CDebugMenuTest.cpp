#include "services/debug/CDebugMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL.h>

#include "platform/input/FWInput.h"
#include "services/input/CDI.h"
#include "services/input/InputTestSupport.h"
#include "fakes/RenderDeviceFakes.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTestFixture.h"

namespace {

struct Calls {
  std::vector<std::pair<int, int>> seen;  // id, action
};
Calls g_calls;

int Record(CDebugMenu::Item* item) {
  g_calls.seen.push_back({item->id, item->action});
  return 7;
}

class CDebugMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = {}; }
  // One update with the given merged state; the hold-off has passed.
  int Update(CDebugMenu& menu, uint32_t pressed, uint32_t buttons, float stickY = 0,
             std::vector<int> keys = {}) {
    SPadState& pad = hub.GetMergedPadForUpdate();
    pad.pressed = pressed;
    pad.buttons = buttons | pressed;
    pad.leftY = stickY;
    for (int key : keys) {
      hub.GetKeyboardForUpdate()[key] = 0x80;
    }
    shell.SetTicks(shell.GetClockTicks() + 100);
    return menu.Update(hub);
  }
  inputtest::FakeInputShell shell{640, 480};
  CDI hub{nullptr, nullptr, nullptr};
};

TEST_F(CDebugMenuTest, MovesWrapAndTheLastRuleDecides) {
  CDebugMenu menu(0);
  menu.AddItem("one", 1, &Record, 0);
  menu.AddItem("two", 2, nullptr, 0);
  menu.AddItem("plain", 3, &Record, 1);
  EXPECT_EQ(Update(menu, 0, SPadState::kDPadUp), CDebugMenu::kMoved);
  EXPECT_EQ(menu.GetHighlighted(), 2);
  EXPECT_EQ(Update(menu, 0, 0, -1.0f), CDebugMenu::kMoved);
  EXPECT_EQ(menu.GetHighlighted(), 0);
  EXPECT_EQ(hub.GetMergedPad().leftY, 0.0f) << "the stick is consumed";
  // Escape and Enter together: close first, then select; the select's result stands.
  EXPECT_EQ(Update(menu, 0, SPadState::kX, 0, {0x01, 0x1C}), 7);
  ASSERT_EQ(g_calls.seen.size(), 1u);
  EXPECT_EQ(g_calls.seen[0], std::make_pair(1, int(CDebugMenu::kSelect)));
  EXPECT_EQ(hub.GetKeyboard()[0x01], 0);
  EXPECT_EQ(Update(menu, SPadState::kB, 0), CDebugMenu::kClose);
  EXPECT_EQ(Update(menu, 0, SPadState::kDPadRight), 7);
  EXPECT_EQ(g_calls.seen.back(), std::make_pair(1, int(CDebugMenu::kRight)));
  menu.SetHighlighted(1);
  EXPECT_EQ(Update(menu, SPadState::kA, 0), CDebugMenu::kNoCallback);
  menu.SetHighlighted(2);
  EXPECT_EQ(Update(menu, SPadState::kA, 0), CDebugMenu::kNothing) << "plain lines never call";
  EXPECT_EQ(g_calls.seen.size(), 2u);
}

TEST_F(CDebugMenuTest, EscapeAloneClosesOnceTheHoldOffHasPassed) {
  CDebugMenu menu(0);
  menu.AddItem("one", 1, &Record, 0);
  hub.SetHoldOffTicks(25);
  hub.SetLastAcceptedTick(shell.GetClockTicks());
  hub.GetKeyboardForUpdate()[0x01] = 0x80;
  EXPECT_EQ(menu.Update(hub), CDebugMenu::kNothing) << "within the hold-off";
  EXPECT_EQ(Update(menu, 0, 0, 0, {0x01}), CDebugMenu::kClose) << "no pad input needed";
  EXPECT_EQ(hub.GetKeyboard()[0x01], 0);
  EXPECT_EQ(Update(menu, 0, 0), CDebugMenu::kNothing);
}

TEST_F(CDebugMenuTest, HoldOffGatesRepeatsAndAnEmptyMenuWrapsToMinusOne) {
  CDebugMenu menu(0);
  for (const char* text : {"a", "b", "c"}) {
    menu.AddItem(text, 0, nullptr, 0);
  }
  hub.SetHoldOffTicks(25);
  hub.GetMergedPadForUpdate().buttons = SPadState::kDPadDown;
  int moves = 0;
  for (int tick = 1; tick <= 60; ++tick) {
    shell.SetTicks(tick);
    moves += menu.Update(hub) == CDebugMenu::kMoved ? 1 : 0;
  }
  EXPECT_EQ(moves, 2) << "one move per 25 ticks";
  CDebugMenu empty(0);
  hub.SetHoldOffTicks(0);
  EXPECT_EQ(Update(empty, 0, SPadState::kDPadUp), CDebugMenu::kMoved);
  EXPECT_EQ(empty.GetHighlighted(), -1);
}

TEST_F(CDebugMenuTest, TextMarksTheHighlightedEntryButNotPlainLines) {
  CDebugMenu menu(0);
  menu.AddItem("alpha", 1, nullptr, 0);
  menu.AddItem("beta", 2, nullptr, 1);
  char text[64];
  menu.BuildText(text, sizeof(text));
  EXPECT_STREQ(text, ">alpha\nbeta");
  EXPECT_EQ(menu.GetItem(0)->rect[2], 16 * 6);
  menu.SetHighlighted(1);
  menu.BuildText(text, sizeof(text));
  EXPECT_STREQ(text, "alpha\nbeta");
  EXPECT_EQ(menu.GetItem(1)->rect[1], 16);
  EXPECT_EQ(menu.GetItem(1)->capacity, 5 + CDebugMenu::kSpareBytes);
}

// The list keeps x 32 and view height - 442 where the statistics panel leaves them free, else
// keeps clear of it: below where a few lines fit, beside it in a short view that is wide enough,
// and over it in a view too small for both.
TEST(CDebugMenuPlaceTest, TheListKeepsItsPlaceUnlessTheStatisticsPanelCoversIt) {
  const DebugInfoPanelRect none{0, 0, 0, 0};
  const DebugInfoPanelRect usual{30, 30, 272, 260};  // bottom 290, right 302
  const DebugInfoPanelRect tall{30, 30, 300, 420};   // a longer statistics text: bottom 450
  const struct {
    int viewWidth, viewHeight;
    int lines;
    DebugInfoPanelRect statistics;
    float left, top;
  } cases[] = {
      {1280, 720, 12, none, 32, 278},  {1920, 1080, 12, tall, 32, 638},  // the panel ends above
      {1280, 740, 12, usual, 32, 298},  // 8 apart: the panels' margins just touch
      {1280, 720, 12, usual, 32, 306},  // below the panel, a panel's margin apart
      {1280, 720, 12, tall, 32, 466},   // (720 - 466 - 8) / 16: 15 lines fit below
      {1280, 520, 12, tall, 346, 78},   // two lines would fit below: beside it
      {1280, 520, 2, tall, 32, 466},    // but the whole of a two-line list fits below
      {1280, 300, 12, usual, 318, 0},   // beside it at the top of a view shorter than 442
      {518, 300, 12, usual, 318, 0},    // 310 + 208: the list's panel ends at the view's edge
      {517, 300, 12, usual, 32, 0},     // a pixel narrower: over the statistics
      {128, 96, 12, usual, 32, 0},      // a tiny view: over the statistics
  };
  for (const auto& c : cases) {
    const CDebugMenu::ListPlace place =
        CDebugMenu::PlaceList(c.viewWidth, c.viewHeight, 16.0f, c.lines, c.statistics);
    EXPECT_EQ(place.left, c.left) << c.viewWidth << "x" << c.viewHeight << " "
                                  << c.statistics.height;
    EXPECT_EQ(place.top, c.top) << c.viewWidth << "x" << c.viewHeight << " " << c.statistics.height;
  }
}

class CDebugMenuDrawTest : public RenderDeviceTest {};

// The statistics panel the overlay pass drew moves the list, its text and its entries'
// rectangles below it; without the panel the list is back at its place.
TEST_F(CDebugMenuDrawTest, TheListIsDrawnClearOfTheStatisticsPanel) {
  CDebugMenu menu(0);
  menu.AddItem("entry", 1, nullptr, 0);
  fakes::Neighbours().textHeight = 16.0f;
  for (const int showInfo : {1, 0}) {
    g_RenderApp.showInfo = showInfo;
    fakes::Neighbours().texts.clear();
    BeginFrame(0);
    DrawDebugInfo();
    menu.Draw(720);
    ASSERT_FALSE(fakes::Neighbours().texts.empty());
    const float top = fakes::Neighbours().texts.back().y;
    EXPECT_EQ(top, showInfo != 0 ? 30.0f + 260.0f + 16.0f : 720.0f - 442.0f) << showInfo;
    EXPECT_EQ(menu.GetItem(0)->rect[1], int(top));
  }
  fakes::Neighbours().textHeight = 10.0f;
}

TEST_F(CDebugMenuDrawTest, DrawsADarkPanelAndTheEntriesAsText) {
  CDebugMenu menu(0);
  menu.AddItem("Exit Menu", 208, nullptr, 0);
  fakes::Neighbours().texts.clear();
  BeginFrame(0);
  const auto before = Pixel(40, kHeight - 10);
  menu.Draw(kHeight);
  // 0x20 grey at alpha 0xC0 over the clear colour.
  const auto p = Pixel(40, kHeight - 10);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(p[c], (0x20 * 192 + before[c] * 63) / 255, 4) << c;
  }
  EXPECT_EQ(Pixel(20, kHeight - 10), before) << "left of the panel";
  ASSERT_EQ(fakes::Neighbours().texts.size(), 1u);
  EXPECT_EQ(fakes::Neighbours().texts[0].text, ">Exit Menu");
  EXPECT_EQ(fakes::Neighbours().texts[0].y, 0.0f) << "a view lower than the text's place";
}

// The mouse through the input kit and the hub, as the window gives it: a click at the centre of
// each line where the draw put it selects that entry.
TEST_F(CDebugMenuDrawTest, AClickAtTheCentreOfADrawnEntrySelectsIt) {
  ASSERT_TRUE(FWInputInit());
  {
    g_calls = {};
    CDI hub(nullptr, nullptr, nullptr);
    CDebugMenu menu(0);
    for (int id = 1; id <= 3; ++id) {
      menu.AddItem("entry", id, &Record, 0);
    }
    fakes::Neighbours().texts.clear();
    fakes::Neighbours().textHeight = 16.0f;
    BeginFrame(0);
    menu.Draw(600);
    ASSERT_EQ(fakes::Neighbours().texts.size(), 1u);
    const float top = fakes::Neighbours().texts[0].y;
    EXPECT_EQ(top, 600.0f - 442.0f);
    auto push = [](Uint32 type, int x, int y) {
      SDL_Event event{};
      event.type = type;
      if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
      } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
      }
      SDL_PushEvent(&event);
    };
    auto turn = [&hub, &menu] {
      FWInputUpdate();
      hub.Update();
      return menu.Update(hub);
    };
    for (int i : {2, 0, 1}) {
      // The line's centre: text x 32 plus half its width, the line's middle.
      const int x = 32 + int(fakes::Neighbours().textWidth * 0.5f);
      const int y = int(top + 16.0f * (float(i) + 0.5f));
      push(SDL_MOUSEMOTION, x, y);
      EXPECT_EQ(turn(), CDebugMenu::kNothing) << "moving selects nothing";
      push(SDL_MOUSEBUTTONDOWN, x, y);
      EXPECT_EQ(turn(), 7) << i;
      EXPECT_EQ(menu.GetHighlighted(), i);
      ASSERT_FALSE(g_calls.seen.empty());
      EXPECT_EQ(g_calls.seen.back(), std::make_pair(i + 1, int(CDebugMenu::kSelect)));
      push(SDL_MOUSEBUTTONUP, x, y);
      EXPECT_EQ(turn(), CDebugMenu::kNothing) << "a held or released button selects once";
      menu.Draw(600);
    }
    // Beside the lines nothing is hit.
    push(SDL_MOUSEMOTION, 20, int(top) + 8);
    push(SDL_MOUSEBUTTONDOWN, 20, int(top) + 8);
    EXPECT_EQ(turn(), CDebugMenu::kNothing);
    EXPECT_EQ(g_calls.seen.size(), 3u);
  }
  fakes::Neighbours().textHeight = 10.0f;
  FWInputShutdown();
}

TEST_F(CDebugMenuDrawTest, ALongListShowsTheLinesAroundTheHighlightedEntry) {
  CDebugMenu menu(0);
  std::vector<std::string> names;
  for (int i = 0; i < 37; ++i) {
    names.push_back("entry" + std::to_string(i));
    menu.AddItem(names.back().c_str(), i, nullptr, 0);
  }
  fakes::Neighbours().textHeight = 16.0f;
  const struct {
    int highlighted;
    const char* text;
  } cases[] = {
      // 96 pixels of view, 16 a line, a margin of 8: five lines.
      {0, ">entry0\nentry1\nentry2\nentry3\nentry4"},
      {30, "entry28\nentry29\n>entry30\nentry31\nentry32"},
      {36, "entry32\nentry33\nentry34\nentry35\n>entry36"},
  };
  for (const auto& c : cases) {
    menu.SetHighlighted(c.highlighted);
    fakes::Neighbours().texts.clear();
    BeginFrame(0);
    menu.Draw(kHeight);
    ASSERT_EQ(fakes::Neighbours().texts.size(), 1u);
    EXPECT_EQ(fakes::Neighbours().texts[0].text, c.text) << c.highlighted;
  }
  // The rectangles are where the lines are drawn: a line out of the window has none.
  EXPECT_EQ(menu.GetItem(34)->rect[1], 2 * 16);
  EXPECT_EQ(menu.GetItem(34)->rect[3], 3 * 16);
  EXPECT_EQ(menu.GetItem(30)->rect[2], 0);
  fakes::Neighbours().textHeight = 10.0f;
}

}  // namespace
