/*
 * Records events against a fake level clock, saves and loads them as files, and plays them back
 * through a player and an editor. One fake stands in for both the level and the application: tests
 * set its time and buttons and read what the replay code did to it. A recorder must be added to
 * the replay before recording or loading, as the replay reaches the records through it. File tests
 * also write damaged bytes by hand and expect the load to leave no partial records or name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/replay/PLevelReplay.h"
#include "engine/replay/PReplayData.h"
#include "engine/replay/PReplayPlayer.h"
#include "engine/replay/PReplayRecorder.h"
#include "core/PFileWriter.h"
#include "engine/LogCapture.h"
#include "engine/PDNode.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace {

// The level and the application as the replay sees them.
struct FakeLevel : IReplayLevel, IReplayShell {
  float time = 0;
  // Keeps all the times it was given, so a test can look at the last one.
  std::vector<float> trafficTimes;
  int restarts = 0;
  PLevelReplay* replay = nullptr;
  std::string folder;
  // Both button lists stay as they are until a test changes them, so a button in pressed counts as
  // newly pressed in every frame. The editor's latch test depends on that.
  std::vector<int> down;
  std::vector<int> pressed;

  float GetLevelTime() override { return time; }
  void SetTrafficTime(float t) override { trafficTimes.push_back(t); }
  void RestartLevel() override { ++restarts; }
  PLevelReplay* GetLevelReplayOf(PDNode*) override { return replay; }
  PLevelReplay* GetCurrentLevelReplay() override { return replay; }
  const char* GetSaveFolder() override { return folder.c_str(); }
  bool IsButtonDown(int index) override {
    return std::find(down.begin(), down.end(), index) != down.end();
  }
  bool WasButtonPressed(int index) override {
    return std::find(pressed.begin(), pressed.end(), index) != pressed.end();
  }
};

// A recorder that notes the times pushed to it.
class TimeRecorder : public PReplayRecorder {
 public:
  std::vector<float> times;
  // Counts the calls, which shows whether a load was really attempted.
  int clears = 0;
  void SetTime(float t) override { times.push_back(t); }
  void Clear() override { ++clears; }
};

class Listener : public PDNode {
 public:
  std::vector<std::string> events;
  void EventIn(const char* name, PDNode*) override { events.push_back(name); }
};

// Binary mode keeps the bytes as they are, so sizes and offsets in the tests are exact.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests append file names directly to the folder, so it has to end with a slash.
    level.folder = dir + "/";
    level.replay = &replay;
    SetReplayLevel(&level);
    SetReplayShell(&level);
  }
  void TearDown() override {
    // The global pointers refer to a member of this fixture and must not outlive it.
    SetReplayLevel(nullptr);
    SetReplayShell(nullptr);
  }
  // A recording from level time 10 to 14 with two events (the second with 3 data bytes).
  void Record() {
    replay.AddRecorder(&events);
    // StartRecording and StopRecording take their times from the level, so the clock is set before
    // each of them. The recording starts at 10 and has a length of 4.
    level.time = 10;
    replay.StartRecording();
    events.AddRecord(new PEvent(60001, 11.0f));
    auto* withData = new PEvent(60002, 12.5f);
    // Three bytes without a terminator; readers have to use the stored size.
    withData->SetData("abc", 3);
    events.AddRecord(withData);
    level.time = 14;
    replay.StopRecording();
  }
  std::string dir = testenv::FreshDir("save");
  // Declared after dir because members are built in this order and the pack needs the finished
  // path.
  testenv::ScopedPack pack{dir};  // the file functions reach loose files
  FakeLevel level;
  PLevelReplay replay;
  PEventReplayRecorder events;
};

TEST_F(Replay, FromEqualToSavesTheWholeRecording) {
  Record();
  // Equal limits mean no range at all, so this is not an empty recording from 0 to 0.
  ASSERT_TRUE(replay.SaveReplay(0, 0));
  const std::string file = ReadAll(level.folder + kReplayDataFileName);
  // Header: start and end level times; the block: count 2, a 12-byte and a 15-byte record.
  ASSERT_EQ(file.size(), 8u + 4 + 12 + 15);
  float start = 0, end = 0;
  std::memcpy(&start, file.data(), 4);
  std::memcpy(&end, file.data() + 4, 4);
  EXPECT_EQ(start, 10.0f);
  EXPECT_EQ(end, 14.0f);
  EXPECT_EQ(file.substr(8, 4), std::string("\x02\0\0\0", 4));

  // A range inside: start + from, start + to.
  ASSERT_TRUE(replay.SaveReplay(1, 2));
  // The second save wrote to the same file name and replaced the first file.
  const std::string part = ReadAll(level.folder + kReplayDataFileName);
  std::memcpy(&start, part.data(), 4);
  std::memcpy(&end, part.data() + 4, 4);
  // The limits count from the start of the recording: 10 + 1 and 10 + 2 in level time.
  EXPECT_EQ(start, 11.0f);
  EXPECT_EQ(end, 12.0f);
}

TEST_F(Replay, AnEventWithoutDataTakesTwelveBytes) {
  const std::string path = level.folder + "one.bin";
  PFileWriter writer;
  ASSERT_TRUE(writer.OpenWrite(path.c_str()));
  PEvent event(7, 1.5f);
  ASSERT_TRUE(event.Write(writer));
  // Closing comes before reading, so buffered bytes have reached the file.
  writer.Close();
  // Twelve bytes are the time, the event id and the data size, 4 bytes each.
  EXPECT_EQ(ReadAll(path).size(), static_cast<size_t>(PEvent::kEmptyRecordSize));
}

TEST_F(Replay, LoadReadsTheRangeAndTheRecordsBack) {
  Record();
  ASSERT_TRUE(replay.SaveReplay(0, 0));
  // A second replay with its own recorder, so what it holds can only have come from the file.
  PLevelReplay loaded;
  PEventReplayRecorder again;
  loaded.AddRecorder(&again);
  EXPECT_TRUE(loaded.LoadReplay("replayData.xml"));  // the extension is replaced
  // The name is kept as the caller gave it, not with the replaced extension; unloading and the
  // check for a repeated load use this form.
  EXPECT_STREQ(loaded.GetReplayFileName(), "replayData.xml");
  EXPECT_EQ(loaded.GetRangeStart(), 10.0f);
  EXPECT_EQ(loaded.GetLength(), 4.0f);
  ASSERT_EQ(again.GetRecordCount(), 2);
  EXPECT_EQ(again.GetRecord(1)->GetEventId(), 60002);
  // The length is given because the stored data has no terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetRecord(1)->GetData()), 3), "abc");
  EXPECT_EQ(again.GetRecord(0)->GetData(), nullptr);
  // The same name again does not reload.
  EXPECT_TRUE(loaded.LoadReplay("replayData.xml"));
  EXPECT_EQ(again.GetRecordCount(), 2);
  loaded.UnloadReplay("replayData.xml");
  EXPECT_EQ(again.GetRecordCount(), 0);
  EXPECT_STREQ(loaded.GetReplayFileName(), "");
}

TEST_F(Replay, AFailedLoadKeepsNoNameAndBadNamesAreRefused) {
  TimeRecorder recorder;
  replay.AddRecorder(&recorder);
  EXPECT_FALSE(replay.LoadReplay("missing"));
  EXPECT_STREQ(replay.GetReplayFileName(), "");
  // Old records are cleared although the file cannot be opened, so after a failed load the
  // recorder does not show an earlier replay.
  EXPECT_EQ(recorder.clears, 1);
  EXPECT_FALSE(replay.LoadReplay("missing"));  // tried again
  // A second clear proves the new attempt. Had the failed name been kept, this call would have
  // been taken for a repeat and skipped.
  EXPECT_EQ(recorder.clears, 2);
  // Covers both kinds of separator, parent steps, an empty name and an absolute path. A dot is
  // fine inside a plain name, as the last check shows.
  for (const char* name : {"../replayData", "sub/replayData", "a\\b", "..", "", "/etc/passwd"}) {
    EXPECT_FALSE(IsPlainReplayName(name)) << name;
    EXPECT_FALSE(replay.LoadReplay(name)) << name;
    EXPECT_STREQ(replay.GetReplayFileName(), "");
  }
  EXPECT_TRUE(IsPlainReplayName("replayData.prp"));
}

TEST_F(Replay, CountsAndSizesAreCheckedAgainstTheBytesLeft) {
  replay.AddRecorder(&events);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A complete header, so that the cases using it fail on their count or data size and not on the
  // range. The explicit lengths are needed because a zero byte would otherwise end the string.
  const std::string header("\0\0\0\0\0\0\x80\x40", 8);
  const Case cases[] = {
      {"cut header", std::string("\0\0\0", 3)},
      {"count beyond the bytes", header + std::string("\xff\xff\xff\x7f", 4)},
      {"negative count", header + std::string("\xff\xff\xff\xff", 4)},
      {"data size beyond the bytes", header + std::string("\x01\0\0\0"
                                                          "\0\0\0\0"
                                                          "\x05\0\0\0"
                                                          "\xff\xff\0\0",
                                                          16)},
  };
  for (const Case& c : cases) {
    // The stream is a temporary and closes at the end of this statement, so the load sees the
    // whole file.
    std::ofstream(level.folder + "bad.prp", std::ios::binary) << c.bytes;
    EXPECT_FALSE(replay.LoadReplay("bad")) << c.what;
    EXPECT_STREQ(replay.GetReplayFileName(), "") << c.what;
    // The last case has a valid count and starts a record before it fails, and even then no record
    // may stay behind.
    EXPECT_EQ(events.GetRecordCount(), 0) << c.what;
  }
}

// A range or an event time that is not a finite number is refused with a logged error naming
// the file: the replay keeps its own range and the event its own time; the file still loads.
TEST_F(Replay, NonFiniteRangesAndEventTimesAreRefused) {
  replay.AddRecorder(&events);
  for (const float bad : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
    std::string bytes(8, '\0');
    // Only the end of the range is bad. The start of 2 is a normal number but must be refused with
    // it.
    const float start = 2.0f;
    std::memcpy(bytes.data(), &start, 4);
    std::memcpy(bytes.data() + 4, &bad, 4);
    const std::int32_t one = 1;
    const std::int32_t id = 60001;
    const std::int32_t noData = 0;
    // After the count, a record is built in file order: time, event id, data size.
    bytes.append(reinterpret_cast<const char*>(&one), 4);
    bytes.append(reinterpret_cast<const char*>(&bad), 4);
    bytes.append(reinterpret_cast<const char*>(&id), 4);
    bytes.append(reinterpret_cast<const char*>(&noData), 4);
    std::ofstream(level.folder + "odd.prp", std::ios::binary | std::ios::trunc) << bytes;
    LogCapture log;
    ASSERT_TRUE(replay.LoadReplay("odd"));
    // The range is taken as a pair or not at all, so the start stays 0 and does not become 2.
    EXPECT_EQ(replay.GetRangeStart(), 0.0f);
    EXPECT_EQ(replay.GetLength(), 0.0f);
    ASSERT_EQ(events.GetRecordCount(), 1);
    EXPECT_EQ(events.GetRecord(0)->GetTime(), 0.0f);
    EXPECT_EQ(events.GetRecord(0)->GetEventId(), 60001);
    EXPECT_TRUE(log.Contains("odd.prp: 'replay range' is not a finite number")) << log.Text();
    EXPECT_TRUE(log.Contains("odd.prp: 'event time' is not a finite number")) << log.Text();
    // The next round uses the same name, and a loaded name is not read again. Without unloading,
    // the new bytes would be ignored.
    replay.UnloadReplay("odd");
  }
}

TEST_F(Replay, StoppingThrowsOnceAndSwitchesPlayOff) {
  Record();
  PReplayPlayer player;
  Listener listener;
  player.RegisterEventListener(&listener);
  // The replay is attached before play starts, because SetPlay switches it to replay mode and
  // restarts the level.
  player.SetLevelReplay(&replay);
  player.SetPlay(1);
  EXPECT_TRUE(replay.IsReplayMode());
  EXPECT_EQ(level.restarts, 1);
  player.FrameMove(3.0f);
  EXPECT_EQ(player.GetTime(), 3.0f);
  player.FrameMove(3.0f);  // passes the end (length 4): exactly the limit
  EXPECT_EQ(player.GetTime(), 4.0f);
  EXPECT_EQ(player.GetPlay(), 0);
  EXPECT_FALSE(replay.IsReplayMode());
  player.FrameMove(3.0f);  // not playing: nothing more
  EXPECT_EQ(listener.events, std::vector<std::string>{"replayStopped"});
  EXPECT_EQ(level.trafficTimes.back(), 4.0f) << "the stopping frame still sets the time";

  // EndTime beyond the recording also stops at its end; EndTime inside it stops there.
  player.SetEndTime(9.0f);
  // The last run left the time at 4, so it is set back before playing again.
  player.SetTime(0);
  player.SetPlay(1);
  player.FrameMove(5.0f);
  // The earlier of the end time and the recording's length stops the player: 9 against 4 gives 4,
  // and below 2 against 4 gives 2.
  EXPECT_EQ(player.GetTime(), 4.0f);
  player.SetEndTime(2.0f);
  player.SetTime(0);
  player.SetPlay(1);
  player.FrameMove(5.0f);
  EXPECT_EQ(player.GetTime(), 2.0f);
  // The listener was declared later and is destroyed first, so it is taken off before the player
  // could hold a dead pointer.
  player.DeregisterEventListener(&listener);
}

TEST_F(Replay, LoopingThrowsEveryPassAndRestartsAtStartTime) {
  Record();
  PReplayPlayer player;
  Listener listener;
  player.RegisterEventListener(&listener);
  player.SetLevelReplay(&replay);
  player.SetLoop(1);
  player.SetStartTime(1.0f);
  player.SetPlay(1);
  player.FrameMove(0.5f);  // Time starts at StartTime
  EXPECT_EQ(player.GetTime(), 1.5f);
  // 1.5 + 3 = 4.5 passes the end at 4. The time goes to exactly 1, and the extra half second is
  // dropped.
  player.FrameMove(3.0f);
  EXPECT_EQ(player.GetTime(), 1.0f);
  // 1 + 3.5 passes the end again, which gives the second looping event while play stays on.
  player.FrameMove(3.5f);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"replayLooping", "replayLooping"}));
  EXPECT_EQ(player.GetPlay(), 1);
  player.SetPause(1);
  player.FrameMove(1.0f);
  EXPECT_EQ(player.GetTime(), 1.0f) << "paused";
  player.DeregisterEventListener(&listener);
}

TEST_F(Replay, EditorScrubsNeverBelowZeroAndTogglesOncePerPress) {
  Record();
  PReplayEditor editor;
  editor.SetLevelReplay(&replay);
  level.pressed = {PReplayEditor::kPlayButton};
  editor.FrameMove(0.1f);
  EXPECT_EQ(editor.GetPlay(), 1);
  editor.FrameMove(0.1f);  // still pressed: the latch holds
  EXPECT_EQ(editor.GetPlay(), 1);
  // The frames that follow without a press release the latch, so the press further down can switch
  // play off.
  level.pressed.clear();
  level.down = {PReplayEditor::kBackButton, PReplayEditor::kSlowButton};
  editor.FrameMove(0.5f);  // 0.4 * 0.5 forward by the player, then 1.0 back: stops at 0
  EXPECT_EQ(editor.GetTime(), 0.0f);
  EXPECT_FLOAT_EQ(editor.GetPlaySpeed(), 0.4f);
  level.down = {PReplayEditor::kForwardButton};
  editor.FrameMove(0.5f);
  // Play speed stays at 0.4 after the slow button is let go, giving 0.2 for half a second.
  // Scrubbing adds 2 per second regardless of that speed, so the time goes from 0 to 1.2.
  EXPECT_FLOAT_EQ(editor.GetTime(), 0.5f * 0.4f + 1.0f);
  level.pressed = {PReplayEditor::kPlayButton};
  editor.FrameMove(0.1f);
  EXPECT_EQ(editor.GetPlay(), 0);
  EXPECT_EQ(editor.Clone(nullptr), nullptr);
}

TEST_F(Replay, DueEventsForwardInOrderBackwardReversed) {
  replay.AddRecorder(&events);
  // Each event has its time as its id, so the order can be read from the ids.
  for (float t : {1.0f, 2.0f, 3.0f}) {
    events.AddRecord(new PEvent(static_cast<int>(t), t));
  }
  level.time = 2.5f;
  EXPECT_EQ(events.GetDueEvents().GetCount(), 0) << "outside replay mode";
  replay.SetReplayMode(true);
  // The reference is to a list that the recorder fills again on each call. That is why the later
  // call can ignore its result and still check due.
  PBaseArray<PEvent>& due = events.GetDueEvents();
  ASSERT_EQ(due.GetCount(), 2);
  EXPECT_EQ(due.GetAt(0)->GetEventId(), 1);
  EXPECT_EQ(due.GetAt(1)->GetEventId(), 2);
  // Going from 2.5 back to 0.5 passes the events at 2 and 1, in that order; the one at 3 was never
  // reached.
  level.time = 0.5f;
  events.GetDueEvents();
  ASSERT_EQ(due.GetCount(), 2);
  EXPECT_EQ(due.GetAt(0)->GetEventId(), 2);
  EXPECT_EQ(due.GetAt(1)->GetEventId(), 1);
  events.Rewind();  // in replay mode the records stay
  EXPECT_EQ(events.GetRecordCount(), 3);
  replay.SetReplayMode(false);
  events.Rewind();
  EXPECT_EQ(events.GetRecordCount(), 0);
}

TEST_F(Replay, ClassesAreRegisteredAndTheEditorJoinsTheMainGroup) {
  GetNodeFactory()->Reset();
  RegisterTypeNames();
  RegisterEngineTypes();
  struct Case {
    const char* className;
    const char* typeName;
  };
  const Case cases[] = {{"PReplayRecorder", "ReplayRecorder"},
                        {"PEventReplayRecorder", "EventReplayRecorder"},
                        {"PReplayPlayer", "ReplayPlayer"},
                        {"PReplayEditor", "ReplayEditor"}};
  for (const Case& c : cases) {
    PNode* node = GetNodeFactory()->CreateNodeByTypeName(c.className);
    ASSERT_NE(node, nullptr) << c.className;
    EXPECT_STREQ(node->GetTypeName(), c.typeName);
    delete node;
  }
  // The check runs from the derived class to its base: an editor is also a player, and an event
  // recorder is also a recorder.
  EXPECT_TRUE(PReplayEditor::StaticIsOfType(PReplayPlayer::s_typeId));
  EXPECT_TRUE(PEventReplayRecorder::StaticIsOfType(PReplayRecorder::s_typeId));

  // Only this level notes what joins the main group, so the fixture's level is replaced for the
  // rest of the test.
  struct MainGroup : FakeLevel {
    PNode* added = nullptr;
    void AddToMainGroup(PNode* node) override { added = node; }
  } withGroup;
  SetReplayLevel(&withGroup);
  PReplayEditor* editor = replay.CreateReplayEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_STREQ(editor->GetName(), "ReplayEditor");
  EXPECT_EQ(withGroup.added, editor);
  EXPECT_EQ(replay.GetEditor(), editor);
  // The test deletes the editor itself, and the replay must notice this instead of returning the
  // old pointer.
  delete editor;
  EXPECT_EQ(replay.GetEditor(), nullptr) << "a deleted editor reads as none";
  GetNodeFactory()->Reset();
}

}  // namespace
