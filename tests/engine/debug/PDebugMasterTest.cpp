/*
 * Checks the debug helpers: the text console, screen texts, sample graphs, the counter and section
 * profilers and the debug camera. Drawing is checked by reading pixels of the test window or the
 * texts caught by a fake, section times come from a clock set by hand, and camera input is written
 * straight into the active controller. Many of the objects involved are process-wide, so fixtures
 * and single tests reset them to keep results from carrying over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "services/input/PControllerMaster.h"
#include "engine/ICameraMaster.h"
#include "engine/debug/PDebugCamera.h"
#include "engine/debug/PDebugGraph.h"
#include "engine/debug/PDebugMaster.h"
#include "engine/debug/PProfile.h"
#include "engine/LogCapture.h"
#include "fakes/RenderDeviceFakes.h"
#include "fakes/ScopedInstall.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTestFixture.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Console, screen texts, display mode

TEST(DebugTextConsoleTest, SplitsLongTextsIntoLinesOf64) {
  // A text of 129 characters gives lines of 64, 64 and 1. One of exactly 128 gives two lines with
  // no empty third, while an empty text still gives one empty line.
  struct Case {
    int length;
    std::vector<int> lines;
  };
  for (const Case& c : {Case{129, {64, 64, 1}}, Case{128, {64, 64}}, Case{64, {64}},
                        Case{65, {64, 1}}, Case{0, {0}}}) {
    DebugTextConsole console;
    std::string text(size_t(c.length), 'a');
    for (int i = 0; i < c.length; ++i) {
      // The letters repeat after 26, which does not divide 64, so the second line starts with 'm'
      // and a line cut at a different offset would not match.
      text[size_t(i)] = char('a' + i % 26);
    }
    std::string withBreak = text + "\r\n";
    console.AddTextLines(withBreak.data());
    // Goes through c_str() to stop at the terminator the console wrote; the string's own size
    // still counts the two break characters.
    EXPECT_EQ(std::string(withBreak.c_str()), text) << "trailing breaks are cut in place";
    ASSERT_EQ(console.GetCursor(), int(c.lines.size())) << c.length;
    size_t at = 0;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(std::string(console.GetLine(int(i))), text.substr(at, size_t(c.lines[i])));
      at += size_t(c.lines[i]);
    }
  }
}

// The console starts with 40 lines and AddLine scrolls when they are full: after 41 lines "1" is
// gone and "2" is on top. SetLine behaves differently, since an index past the end grows the
// console, here to 46 lines, and moves the cursor there.
TEST(DebugTextConsoleTest, TheFortyFirstLineScrolls) {
  DebugTextConsole console;
  ASSERT_EQ(console.GetLineCount(), 40);
  for (int i = 1; i <= 41; ++i) {
    console.AddLine(std::to_string(i).c_str());
  }
  EXPECT_STREQ(console.GetLine(0), "2");
  EXPECT_STREQ(console.GetLine(39), "41");
  EXPECT_EQ(console.GetLineCount(), 40);
  console.SetLine(45, "far");
  EXPECT_EQ(console.GetLineCount(), 46);
  EXPECT_EQ(console.GetCursor(), 45);
}

class DebugDrawTest : public RenderDeviceTest {
 protected:
  // Rows of the window (from the bottom) in column x whose pixel is mostly red.
  static std::vector<int> RedRows(int x) {
    std::vector<int> rows;
    // Walks upwards from the bottom, so the result is ascending and front() is the lowest red row.
    for (int y = 0; y < kTestWindowHeight; ++y) {
      const auto p = Pixel(x, y);
      if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
        rows.push_back(y);
      }
    }
    return rows;
  }
};

// Drawing hands the queued texts over and empties the queue, so a text has to be added again for
// each frame it should show. The second draw therefore leaves the fake's count at 2.
TEST_F(DebugDrawTest, ScreenTextsAreDrawnOnceThenGone) {
  PDebugMaster master;
  auto& texts = fakes::Neighbours().texts;
  // The fake's list is shared between tests, so texts from earlier ones are dropped first.
  texts.clear();
  master.PrintAt(10, 20, "fps %d", 30);
  const float world[3] = {1, 2, 3};
  master.AddScreenText(world, PString("world"), 0, 0, 0);
  ASSERT_EQ(master.GetScreenTextCount(), 2);
  master.DrawScreenTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "fps 30");
  EXPECT_EQ(texts[0].x, 10.0f);
  EXPECT_EQ(texts[0].y, 20.0f);
  EXPECT_EQ(texts[1].x, 0.0f);  // no camera: the projection answers (0, 0)
  EXPECT_EQ(master.GetScreenTextCount(), 0) << "the list does not grow frame after frame";
  master.DrawScreenTexts();
  EXPECT_EQ(texts.size(), 2u);
}

// Constructing the graph makes it the one GetWiiMoteGraph returns. Its layout follows the window:
// one sample for every 4 pixels of width, and graph 3 starts at half the height.
TEST_F(DebugDrawTest, MotionGraphDrawsItsCurvesOnlyWhenVisible) {
  PWiiMoteGraph graph;
  EXPECT_EQ(GetWiiMoteGraph(), &graph);
  EXPECT_EQ(graph.GetGraph(0).GetSampleCount(), kTestWindowWidth / 4);
  EXPECT_FLOAT_EQ(graph.GetGraph(3).GetPosY(), float(kTestWindowHeight) / 2);
  // Fills the whole ring with one value, so the curve is level and the middle column can stand for
  // all of it.
  for (int i = 0; i < graph.GetGraph(0).GetSampleCount(); ++i) {
    graph.GetGraph(0).AddSample(1.0f);
  }
  BeginFrame(0);
  graph.Draw();
  EXPECT_TRUE(RedRows(kTestWindowWidth / 2).empty()) << "not visible yet";
  graph.SetVisible(1);
  graph.Draw();
  // Row 0's red curve: baseline at y 16 from the top, the samples 20 pixels below it.
  const std::vector<int> rows = RedRows(kTestWindowWidth / 2);
  ASSERT_FALSE(rows.empty());
  // Rows count from the bottom, so this turns the lowest red row into a distance from the top: 16
  // for the baseline plus 20 for the sample gives 36, with 2 pixels of tolerance.
  EXPECT_NEAR(kTestWindowHeight - 1 - rows.front(), 36, 2);
}

// Clearing removes the three axis labels, so the next text is the only one. A formatted text is
// cut at 1023 characters, and after five cycle steps the display mode is 0.
TEST(PDebugMasterTest, ClearThenAddLeavesOneTextAndModesCycle) {
  PDebugMaster master;
  master.ShowAxisLabels();
  EXPECT_EQ(master.GetScreenTextCount(), 3);
  EXPECT_STREQ(master.GetScreenText(1).text.c_str(), "Y1");
  master.ClearScreenTexts();
  master.PrintAt(0, 0, "x");
  EXPECT_EQ(master.GetScreenTextCount(), 1);
  std::string longText(3000, 'z');
  master.PrintAt(0, 0, "%s", longText.c_str());
  EXPECT_EQ(master.GetScreenText(1).text.GetLength(), 1023);
  for (int i = 0; i < 5; ++i) {
    master.CycleDisplayMode();
  }
  EXPECT_EQ(master.GetDisplayMode(), 0);
}

// The table is keyed by the second name, so three calls end in one "hero" entry. Its sums are 1 +
// 10 and 2 + 20; "ref" is listed once although it came twice, and "other" is listed even with zero
// counts.
TEST(PDebugMasterTest, CharTriangleTableSumsAndListsEachCharRefOnce) {
  PDebugMaster master;
  // The table does not belong to the local master, so entries from earlier tests have to be
  // cleared first.
  ClearCharTriProfiling();
  master.AddCharTriProfiling("ref", "hero", 1, 2);
  EXPECT_EQ(CharTriProfilingCount(), 0) << "only in display mode 1";
  master.SetDisplayMode(1);
  master.AddCharTriProfiling("ref", "hero", 1, 2);
  master.AddCharTriProfiling("ref", "hero", 10, 20);
  master.AddCharTriProfiling("other", "hero", 0, 0);
  const CharTriProfiling* entry = FindCharTriProfiling("hero");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->firstSum, 11);
  EXPECT_EQ(entry->secondSum, 22);
  EXPECT_EQ(entry->charRefNames.GetCount(), 2);
  // Clearing the screen texts empties this table too, so the entry pointer must not be used past
  // this point.
  master.ClearScreenTexts();
  EXPECT_EQ(CharTriProfilingCount(), 0);
  const float v[3] = {1, 2.5f, -3};
  EXPECT_STREQ(FormatVector3(v).c_str(), "1.0000  2.5000  -3.0000");
}

// ---------------------------------------------------------------------------------------------
// Graphs

TEST(PDebugGraphTest, RingKeepsItsSizeAndTicksFallDue) {
  PDebugGraph graph;
  // Three samples, one due every 0.01 s. The colour is read from its highest byte down, so 0x11 is
  // the first component and 0x44 the last.
  graph.Setup(3, 0.01f, 20, 100, 0, 0, 0x11223344u);
  EXPECT_EQ(graph.GetColour()[0], 0x11);
  EXPECT_EQ(graph.GetColour()[3], 0x44);
  // The fourth sample pushes out the oldest: 1 is dropped, index 0 holds 2 and the last index
  // holds the newest, 4.
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) {
    graph.AddSample(v);
  }
  ASSERT_EQ(graph.GetSampleCount(), 3);
  EXPECT_EQ(graph.GetSample(0), 2.0f);
  EXPECT_EQ(graph.GetSample(2), 4.0f);
  std::vector<int> due;
  // Ticks of 4 ms reach 4, 8 and then 12 ms, so the third is due. The elapsed time then restarts
  // at zero instead of keeping the 2 ms left over, which is why the fourth tick leaves 0.004 and
  // not 0.006.
  for (int i = 0; i < 4; ++i) {
    graph.Tick(0.004f);
    due.push_back(graph.IsDue());
  }
  EXPECT_EQ(due, (std::vector<int>{0, 0, 1, 0}));
  EXPECT_FLOAT_EQ(graph.GetElapsed(), 0.004f);
  PDebugGraph empty;
  // A graph of size 0 accepts a sample without storing it.
  empty.SetSampleSize(0);
  empty.AddSample(1);
  EXPECT_EQ(empty.GetSampleCount(), 0);
}

// Sizes below 0 become 0 and sizes above the limit become the limit, both with a warning. The
// limit itself is accepted silently.
TEST(PDebugGraphTest, SampleSizeIsHeldToItsRangeWithAWarning) {
  struct Case {
    int asked, kept;
    bool warned;
  };
  for (const Case c :
       {Case{-5, 0, true}, Case{PDebugGraph::kMaxSampleSize, PDebugGraph::kMaxSampleSize, false},
        Case{2000000000, PDebugGraph::kMaxSampleSize, true}}) {
    // Created anew for each case, so a warning from one case is not counted for the next.
    LogCapture log;
    PDebugGraph graph;
    graph.SetSampleSize(c.asked);
    EXPECT_EQ(graph.GetSampleSize(), c.kept) << c.asked;
    EXPECT_EQ(graph.GetSampleCount(), c.kept) << c.asked;
    EXPECT_EQ(log.Contains("sample size"), c.warned) << c.asked;
  }
}

// ---------------------------------------------------------------------------------------------
// Profiles

TEST(PProfileTest, CountersSumTheirChildren) {
  // The parent is not incremented itself; its value of 6 is the sum 1 + 2 + 3 of its children.
  PProfileCounter counter;
  for (int n : {1, 2, 3}) {
    PProfileCounter* child = counter.CreateChildCounter("c");
    for (int i = 0; i < n; ++i) {
      child->Increment();
    }
  }
  EXPECT_EQ(counter.GetValue(), 6.0f);
  EXPECT_EQ(counter.GetChild(0)->GetParent(), &counter);
}

// Attaching again raises the attached count to 2 but the reference count stays at 1, so a single
// Detach destroys the profile. From then on the raw pointer is dead, and the check looks the
// profile up by name instead.
TEST(PProfileTest, AHelperAttachedTwiceHoldsOneReference) {
  PProfileMaster* master = GetProfileMaster();
  PProfile* profile = master->CreateProfile("helperTest");
  PProfileHelper helper;
  helper.Attach(profile);
  helper.Attach(profile);
  EXPECT_EQ(profile->GetAttachedCount(), 2);
  EXPECT_EQ(profile->GetRefCount(), 1);
  helper.Detach();
  EXPECT_EQ(master->GetProfile("helperTest"), nullptr) << "destroyed with its last reference";
  EXPECT_EQ(helper.GetProfile(), nullptr);
}

// With the switch off, Update adds no sample and leaves the graph hidden. With it on, the graph
// becomes visible, the frameTime value of 8 is plotted as -1, and the missing level profile gives
// 0.
TEST(PProfileTest, TheFramePassPlotsFrameTimesOnlyUnderTheProfilingSwitch) {
  g_DisplaySettings.switches = 0;
  PWiiMoteGraph graph;
  PProfileCounter* frameTime = new PProfileCounter;
  frameTime->SetName("frameTime");
  for (int i = 0; i < 8; ++i) {
    frameTime->Increment();
  }
  PProfileMaster* master = GetProfileMaster();
  master->AddProfile(frameTime);
  // No screen here: the graphs get their samples by hand.
  graph.GetGraph(6).SetSampleSize(4);
  graph.GetGraph(7).SetSampleSize(4);
  PDebugGraph& red = graph.GetGraph(6);
  const int newest = 3;
  master->Update();
  EXPECT_EQ(red.GetSample(newest), 0.0f);
  EXPECT_EQ(graph.GetVisible(), 0);
  g_DisplaySettings.switches = 1;  // "-dipsw1"
  master->Update();
  EXPECT_EQ(red.GetSample(newest), -1.0f);
  EXPECT_EQ(graph.GetGraph(7).GetSample(newest), 0.0f) << "no LevelMoveTime profile";
  EXPECT_EQ(graph.GetVisible(), 1);
  g_DisplaySettings.switches = 0;
  // Taken out of the process-wide master before the delete, so the master does not keep a pointer
  // to freed memory.
  master->RemoveProfile(frameTime);
  frameTime->FinalCleanup();
  delete frameTime;
}

// The time the profiler sees. The reports below print 1000 of these units as 1.0000 ms.
int64_t g_now = 0;
int64_t FakeClock() { return g_now; }

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake clock is in place and at zero before the reset, so the percentages in the reports
    // are taken from time 0.
    SetProfileClock(&FakeClock);
    g_now = 0;
    CleanupProfiler();
    ResetProfiler();
  }
  void TearDown() override {
    CleanupProfiler();
    SetProfileClock(nullptr);
  }
};

// Re-entering the running section only raises its call count. The time is taken once, from the
// outer start at 100 to the outer stop at 400, giving 300; adding the inner 150 would give 450.
TEST_F(ProfilerTest, RecursiveSectionCountsTwoCallsAndOneElapsedTime) {
  static const char kName[] = "section";
  g_now = 100;
  StartProfile(kName);
  g_now = 150;
  StartProfile(kName);
  g_now = 300;
  StopProfile();
  EXPECT_NE(GetCurrentProfileNode(), GetProfileRoot()) << "still inside the outer entry";
  g_now = 400;
  StopProfile();
  EXPECT_EQ(GetCurrentProfileNode(), GetProfileRoot());
  const ProfileNode* node = GetProfileRoot()->GetChild();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetCalls(), 2);
  EXPECT_EQ(node->GetTotal(), 300);
  EXPECT_EQ(node->GetShortest(), 300);
  EXPECT_EQ(node->GetLongest(), 300);
}

TEST_F(ProfilerTest, NamePointersTellSectionsApartAndReportsShowZeroPerFrameWithoutFrames) {
  // Two named arrays have different addresses by the language rules. Two equal string literals
  // might share one, and the sections would then become one.
  static const char kA[] = "same";
  static const char kB[] = "same";
  StartProfile(kA);
  g_now = 1000;
  StopProfile();
  StartProfile(kB);
  g_now = 3000;
  StopProfile();
  EXPECT_EQ(CountProfileSiblings(GetProfileRoot()->GetChild()), 2);
  g_now = 4000;
  PString report;
  DumpProfileTree(report);
  // Creation order: the first section (1 ms) first; 25% of the root; 0 per frame.
  EXPECT_STREQ(report.c_str(),
               "  25.00 |  25.00 |   0.0000 |  1.0000 |  1.0000 |  1.0000 |      0 | same\n"
               "  50.00 |  50.00 |   0.0000 |  2.0000 |  2.0000 |  2.0000 |      0 | same\n");
}

// The flat report joins entries with the same name pointer, wherever they sit in the tree. The
// leaf runs 1000 units under each parent, so it shows 2000 of 4000, or 50%, while each parent
// shows 25%.
TEST_F(ProfilerTest, FlatReportMergesASectionFoundUnderTwoParents) {
  static const char kA[] = "a";
  static const char kB[] = "b";
  static const char kLeaf[] = "leaf";
  for (const char* parent : {kA, kB}) {
    StartProfile(parent);
    StartProfile(kLeaf);
    g_now += 1000;
    StopProfile();
    StopProfile();
  }
  g_now = 4000;
  PString flat;
  DumpFlatProfile(flat);
  // One "leaf" line of both entries (2 ms of 4, 1 ms per call), in merge order.
  EXPECT_STREQ(flat.c_str(),
               "  25.00 |  25.00 |   0.0000 |  1.0000 |  1.0000 |  1.0000 |      0 | b\n"
               "  50.00 |  50.00 |   0.0000 |  1.0000 |  1.0000 |  1.0000 |      0 | leaf\n"
               "  25.00 |  25.00 |   0.0000 |  1.0000 |  1.0000 |  1.0000 |      0 | a\n");
}

// ---------------------------------------------------------------------------------------------
// Debug camera

class FakeCameras : public PNullCameraMaster {
 public:
  // Gives a non-null pointer to say that a camera exists. It points at an int, so it may be
  // compared but not dereferenced.
  PCamera* GetDefaultCamera() override { return reinterpret_cast<PCamera*>(&marker); }
  void SetDefaultCameraPose(const float q[4], const float p[3]) override {
    for (int i = 0; i < 3; ++i) {
      position[i] = p[i];
    }
    ++poses;
  }
  int marker = 0;
  float position[3] = {};
  int poses = 0;
};

// Writes both halves of a button's state: 0 then 1 is a press, 1 and 1 is held, 1 then 0 is a
// release. The tests set the pair before an update, because nothing here moves the current state
// into the previous one.
void SetEdge(PController* c, int index, int previous, int current) {
  auto* button = const_cast<PKeyButton*>(c->GetButton(index));
  button->previous = previous;
  button->current = current;
}

class PDebugCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetControllerMaster()->Reset();
    c = GetControllerMaster()->GetActiveController();
    // The zoom speed is static and shared by all debug cameras, so a speed left by another test
    // would change the distances.
    PDebugCamera::SetZoomSpeed(1.0f);
  }
  void TearDown() override { GetControllerMaster()->Reset(); }
  FakeCameras cameras;
  // Declared after the fake, so it is destroyed first. It is also in place before a test body
  // builds its PDebugCamera, whose constructor already sets a pose.
  ScopedInstall<ICameraMaster> install{&cameras};
  PController* c = nullptr;
};

TEST_F(PDebugCameraTest, ConstructionPlacesTheCameraTwentyUnitsAway) {
  PDebugCamera camera;
  EXPECT_EQ(cameras.poses, 1);
  EXPECT_NEAR(cameras.position[2], -20.0f, 1e-5f);
}

// A drag of 100 pixels right and 50 down gives a pending yaw of -0.8 and pitch of 0.4, which is
// 0.008 per pixel. The turn stays pending while the button is held; the release moves it into the
// committed angles and clears it.
TEST_F(PDebugCameraTest, LeftDragTurnsAndTheReleaseCommits) {
  PDebugCamera camera;
  ASSERT_NE(c, nullptr);
  c->SetPointerPosition(200, 100);
  SetEdge(c, 16, 0, 1);
  camera.UpdateMouse(0.1f);
  EXPECT_EQ(camera.IsDragging(), 1);
  c->SetPointerPosition(300, 150);
  SetEdge(c, 16, 1, 1);
  camera.UpdateMouse(0.1f);
  EXPECT_FLOAT_EQ(camera.GetPendingYaw(), -0.8f);
  EXPECT_FLOAT_EQ(camera.GetPendingPitch(), 0.4f);
  SetEdge(c, 16, 1, 0);
  camera.UpdateMouse(0.1f);
  EXPECT_FLOAT_EQ(camera.GetYaw(), -0.8f);
  EXPECT_FLOAT_EQ(camera.GetPitch(), 0.4f);
  EXPECT_EQ(camera.GetPendingYaw(), 0.0f);
  EXPECT_EQ(camera.IsDragging(), 0);
}

// The drag takes 100 off the starting distance of 20, and the result of -80 is raised to the floor
// of 0.1. The 1000 pixel pitch drag would give 8 and stops at the limit.
TEST_F(PDebugCameraTest, DistanceFloorAndClampedPitch) {
  PDebugCamera camera;
  c->SetPointerPosition(0, 0);
  SetEdge(c, 18, 0, 1);
  camera.UpdateMouse(0);
  c->SetPointerPosition(1000, 0);  // pending distance -100
  SetEdge(c, 18, 1, 1);
  camera.UpdateMouse(0);
  SetEdge(c, 18, 1, 0);
  camera.UpdateMouse(0);
  EXPECT_FLOAT_EQ(camera.GetDistance(), 0.1f);
  // Puts the first button to rest, so its release is not seen again during the second drag.
  SetEdge(c, 18, 0, 0);
  SetEdge(c, 16, 0, 1);
  camera.UpdateMouse(0);
  c->SetPointerPosition(1000, 1000);
  SetEdge(c, 16, 1, 1);
  camera.UpdateMouse(0);
  SetEdge(c, 16, 1, 0);
  camera.UpdateMouse(0);
  EXPECT_FLOAT_EQ(camera.GetPitch(), PDebugCamera::kPitchLimit);
  camera.SetDistance(-5.0f);
  camera.ApplyToCamera(0);
  const float* p = cameras.position;
  // The camera circles the origin, so the length of its position is the distance in use: 0.1, even
  // after -5 was set.
  EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 0.1f, 1e-5f);
}

TEST_F(PDebugCameraTest, ZoomButtonsAccelerateAndStickYieldsToArrowKeys) {
  PDebugCamera camera;
  SetEdge(c, 51, 1, 1);
  for (int i = 0; i < 10; ++i) {
    camera.UpdateStickAndZoom(0.1f);
  }
  // Each update moves by speed times 0.1 and then raises the speed by 0.3. Speeds 1.0 to 3.7 add
  // up to 23.5, so the distance grows by 2.35 from 20 and the speed ends at 4.
  EXPECT_NEAR(camera.GetDistance(), 22.35f, 1e-4f);
  EXPECT_NEAR(PDebugCamera::GetZoomSpeed(), 4.0f, 1e-5f);
  SetEdge(c, 51, 1, 0);
  c->SetAxis(PController::kRightX, 1.0f);
  // While this key is down the fully deflected stick adds no yaw. Once the key is up, one update
  // of 0.1 s adds 0.25.
  GetControllerMaster()->SetKey(0xCB, 0x80);
  camera.UpdateStickAndZoom(0.1f);
  EXPECT_EQ(PDebugCamera::GetZoomSpeed(), 1.0f);
  EXPECT_EQ(camera.GetPendingYaw(), 0.0f);
  GetControllerMaster()->SetKey(0xCB, 0);
  camera.UpdateStickAndZoom(0.1f);
  EXPECT_FLOAT_EQ(camera.GetPendingYaw(), 0.25f);
  // A release without a drag still commits the stick's turn.
  SetEdge(c, 17, 1, 0);
  camera.UpdateMouse(0);
  EXPECT_FLOAT_EQ(camera.GetYaw(), 0.25f);
}

}  // namespace
