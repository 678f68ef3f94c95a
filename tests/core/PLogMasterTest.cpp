/*
 * Follows log messages from the master to its channels. The master drops messages by type and
 * level, builds a line with the source position and time that a channel wants, and passes it to
 * the enabled channels. Recorder channels keep these lines and report their lifecycle to a shared
 * event list, while a clock moved by hand makes the printed times exact. The later tests run the
 * real output, console, file and memory channels, and read the results after cleanup, so that
 * closing text is included.
 */
#include "core/PLogMaster.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/IConsoleOutput.h"
#include "core/PLogChannel.h"
#include "core/PLogOutput.h"
#include "core/PSystemTimer.h"
#include "core/LogFolderFixture.h"

namespace {

// A counter at 1 MHz that the test moves.
class ManualClock : public PClockSource {
 public:
  int64_t micros = 0;
  int64_t QueryCounter() override { return micros; }
  int64_t QueryFrequency() override { return 1000000; }
  uint32_t GetTickCount() override { return static_cast<uint32_t>(micros / 1000); }
  // Both masks name one processor and pinning does nothing, so timing leaves the test thread's
  // affinity alone.
  void GetAffinityMasks(uint32_t* p, uint32_t* s) override { *p = *s = 1; }
  void PinThread(uint32_t) override {}
  void UnpinThread() override {}
};

// Set in SetUp and cleared in TearDown. While it is null, recorders note nothing.
std::vector<std::string>* g_events = nullptr;

class Recorder : public PLogChannel {
 public:
  explicit Recorder(const char* tag = "r", bool source = false, bool time = false) : tag_(tag) {
    SetShowSourcePosition(source);
    SetShowTime(time);
  }
  ~Recorder() override { Note("deleted"); }
  void Init() override { Note("init"); }
  void FinalCleanup() override { Note("cleanup"); }
  void Write(const char* text) override { lines.push_back(text); }
  std::vector<std::string> lines;

 private:
  void Note(const char* what) {
    if (g_events) {
      g_events->push_back(tag_ + std::string(":") + what);
    }
  }
  std::string tag_;
};

class LogMaster : public LogFolderTest {
 protected:
  void SetUp() override {
    LogFolderTest::SetUp();
    g_events = &events_;
    PSystemTimer::Global().Start(&clock_);
  }
  void TearDown() override {
    // This deletes the remaining channels, whose destructors still add to events_, so it comes
    // before g_events is cleared.
    master_.FinalCleanup();
    g_events = nullptr;
    // Takes clock_ out of the global timer, which outlives the fixture and would otherwise keep a
    // pointer to a destroyed clock.
    PSystemTimer::Global().Start();
    LogFolderTest::TearDown();
  }
  // A recorder owned by the master.
  Recorder* Add(bool source, bool time, const char* tag = "r") {
    auto* r = new Recorder(tag, source, time);
    master_.AddChannel(r);
    return r;
  }
  ManualClock clock_;
  PLogMaster master_;
  std::vector<std::string> events_;
};

TEST_F(LogMaster, LineOfSourcePositionTimeAndMessage) {
  clock_.micros = 1000000;
  master_.ResetTime();
  Recorder* both = Add(true, true);
  Recorder* plain = Add(false, false);
  clock_.micros += 3250000;
  // The counter has moved 3250000 ticks since ResetTime; at 1000000 per second that prints as
  // 3.2500.
  master_.Print(PLogMaster::kError, 0, "main", 12, "abc");
  std::string source = "main(12): ";
  // "main(12): " has 10 characters and is padded with 61 spaces, so that the times of different
  // lines start in the same column.
  source.resize(71, ' ');
  ASSERT_EQ(both->lines.size(), 1u);
  EXPECT_EQ(both->lines[0], source + "3.2500  ERROR: abc\r\n");
  ASSERT_EQ(plain->lines.size(), 1u);
  EXPECT_EQ(plain->lines[0], "ERROR: abc\r\n");

  // Without a source file there is no source text, even on a channel that shows it.
  master_.PrintMessage(PLogMaster::kAssert, 0, "x");
  EXPECT_EQ(both->lines.back(), "3.2500  ASSERT: x\r\n");

  // A source text of 71 characters or more is not padded.
  std::string longName(68, 'f');
  // 68 characters and "(5): " make 73, already past the padded width, so the time follows
  // directly.
  master_.Print(PLogMaster::kError, 0, longName.c_str(), 5, "y");
  EXPECT_EQ(both->lines.back(), longName + "(5): 3.2500  ERROR: y\r\n");
}

TEST_F(LogMaster, TypesLevelsAndLineEnds) {
  Recorder* r = Add(false, false);
  // Warnings and the unnamed type 7 need a high level: 10 passes, while 3 and 9 are dropped.
  // Errors and asserts pass at low levels, even -1. Type 7 gets no prefix. A line feed becomes CR
  // LF, and a message that already ends in one gets no second line end.
  struct Case {
    int type, level;
    const char* message;
    const char* line;  // null: dropped
  } cases[] = {
      {PLogMaster::kWarning, 3, "w", nullptr},
      {PLogMaster::kWarning, 10, "w", "WARNING: w\r\n"},
      {PLogMaster::kError, 3, "e", "ERROR: e\r\n"},
      {PLogMaster::kAssert, -1, "a", "ASSERT: a\r\n"},
      {7, 10, "plain", "plain\r\n"},
      {7, 9, "plain", nullptr},
      {PLogMaster::kError, 0, "", nullptr},
      {PLogMaster::kError, 0, nullptr, nullptr},
      {PLogMaster::kError, 0, "ends\n", "ERROR: ends\r\n"},
      {PLogMaster::kError, 0, "one\ntwo", "ERROR: one\r\ntwo\r\n"},
  };
  for (const Case& c : cases) {
    size_t before = r->lines.size();
    master_.PrintMessage(c.type, c.level, c.message);
    if (c.line) {
      ASSERT_EQ(r->lines.size(), before + 1) << c.type << "/" << c.level;
      EXPECT_EQ(r->lines.back(), c.line);
    } else {
      EXPECT_EQ(r->lines.size(), before) << c.type << "/" << c.level;
    }
  }
}

TEST_F(LogMaster, DisabledChannelGetsNothing) {
  Recorder* off = Add(true, true);
  Recorder* on = Add(true, true);
  // The disabled channel was added first, so this also shows that the master goes on to the
  // channels after it.
  off->SetEnabled(false);
  master_.PrintMessage(PLogMaster::kError, 0, "m");
  EXPECT_TRUE(off->lines.empty());
  EXPECT_EQ(on->lines.size(), 1u);
}

TEST_F(LogMaster, ChannelLifecycle) {
  Recorder* a = Add(false, false, "a");
  Recorder* b = Add(false, false, "b");
  Recorder* c = Add(false, false, "c");
  EXPECT_EQ(events_, (std::vector<std::string>{"a:init", "b:init", "c:init"}));
  EXPECT_EQ(master_.GetChannelCount(), 3);

  events_.clear();
  master_.RemoveChannel(b);
  EXPECT_EQ(events_, (std::vector<std::string>{"b:cleanup"}));
  ASSERT_EQ(master_.GetChannelCount(), 2);
  EXPECT_EQ(master_.GetChannel(0), a);
  EXPECT_EQ(master_.GetChannel(1), c);
  master_.RemoveChannel(b);  // not listed any more: nothing
  master_.RemoveChannel(nullptr);
  master_.AddChannel(nullptr);
  EXPECT_EQ(master_.GetChannelCount(), 2);
  // RemoveChannel ran b's cleanup without deleting it, so ownership is back with the test.
  // Channels that are still listed are deleted by FinalCleanup.
  delete b;

  // Drops the "b:deleted" event that the delete has just added.
  events_.clear();
  master_.FinalCleanup();
  // A channel is cleaned up and deleted before the next one is touched, in the order of adding.
  EXPECT_EQ(events_,
            (std::vector<std::string>{"a:cleanup", "a:deleted", "c:cleanup", "c:deleted"}));
  EXPECT_EQ(master_.GetChannelCount(), 0);
}

TEST_F(LogMaster, Switches) {
  for (int i = 0; i < PLogMaster::kSwitchCount; ++i) {
    EXPECT_TRUE(master_.GetSwitch(i)) << i;
  }
  master_.SetSwitch(1, false);
  EXPECT_FALSE(master_.GetSwitch(1));
  EXPECT_TRUE(master_.GetSwitch(2));
  master_.SetSwitch(14, false);
  // Index -1 names no switch: setting it has no effect and reading it gives false.
  master_.SetSwitch(-1, false);
  EXPECT_FALSE(master_.GetSwitch(14));
  EXPECT_FALSE(master_.GetSwitch(-1));
}

TEST_F(LogMaster, OutputChannelWritesToTheDebuggerOutput) {
  POutputChannel channel;
  EXPECT_TRUE(channel.GetShowSourcePosition());
  EXPECT_TRUE(channel.GetShowTime());
  // Init already prints a line, so capturing has to begin before it.
  testing::internal::CaptureStderr();
  channel.Init();
  channel.Write(std::string(1023, 'a').c_str());
  // One character more than the text before, and the output is cut to 1020; 1023 still pass whole.
  channel.Write(std::string(1024, 'b').c_str());
  channel.FinalCleanup();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "log output channel inited\n" + std::string(1023, 'a') + std::string(1020, 'b') +
                "log output channel cleanup\n");
}

// The script console's output, gathered.
class GatheredConsole : public IConsoleOutput {
 public:
  void Print(const char* text) override { texts += text; }
  std::string texts;
};

TEST_F(LogMaster, ConsoleChannelPrintsThroughTheScriptConsole) {
  GatheredConsole gathered;
  const std::string& console = gathered.texts;
  // Has to be installed before the channel is created, because creation already prints the
  // "inited" line.
  InstallConsoleOutput(&gathered);
  PConsoleChannel* channel = CreateConsoleChannel();
  ASSERT_NE(channel, nullptr);
  EXPECT_FALSE(channel->GetShowSourcePosition());
  EXPECT_TRUE(channel->GetShowTime());
  GetLogMaster()->ResetTime();
  clock_.micros += 500000;
  // The percent sign must arrive unchanged, which fails if the text is used as a format string
  // anywhere on its way.
  GetLogMaster()->Print(PLogMaster::kError, 0, "file", 1, "100% sure");
  // The channel is shut down while the console is still installed, and gathered stays alive until
  // both are gone.
  ShutdownLog();
  InstallConsoleOutput(nullptr);
  EXPECT_EQ(console, "log console channel inited\n0.5000  ERROR: 100% sure\r\n");
  EXPECT_EQ(GetLogMaster()->GetChannelCount(), 0);
}

TEST_F(LogMaster, FileChannelAppendsToTheApplicationLog) {
  std::string path = GetLogFilePath().c_str();
  WriteFile(path, "Log started on earlier\r\n");
  PFileChannel* channel = CreateFileChannel();
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(channel->IsStreamOpen());
  GetLogMaster()->ResetTime();
  GetLogMaster()->PrintMessage(PLogMaster::kWarning, 10, "hot");
  ShutdownLog();
  // The earlier text stays in front. The clock has not moved since ResetTime, hence 0.0000. The
  // channel's own lines end in a bare line feed, those built by the master in CR LF.
  EXPECT_EQ(ReadFile(path),
            "Log started on earlier\r\nlog file channel inited\nMemory>>>>???\n"
            "0.0000  WARNING: hot\r\nlog file channel cleanup\n");
}

TEST_F(LogMaster, FileChannelDoesNotFollowALink) {
  std::string path = GetLogFilePath().c_str();
  std::string target = tmp_ + "/victim.txt";
  WriteFile(target, "precious");
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  PFileChannel channel;
  channel.Init();
  EXPECT_FALSE(channel.IsStreamOpen());
  // Without a stream, Write and FinalCleanup have to do nothing, and the link's target keeps its
  // text.
  channel.Write("x");
  channel.FinalCleanup();
  EXPECT_EQ(ReadFile(target), "precious");
}

TEST_F(LogMaster, MemoryChannelOnlyWithItsFile) {
  std::string path = GetMemoryLogPath().c_str();
  {  // No file: inert, and it creates none.
    PMemoryChannel channel;
    EXPECT_EQ(channel.GetName(), "channelMemory");
    EXPECT_FALSE(channel.GetShowSourcePosition());
    EXPECT_FALSE(channel.GetShowTime());
    channel.Init();
    EXPECT_FALSE(channel.IsStreamOpen());
    channel.Write("x");
    channel.FinalCleanup();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
  }
  {  // A link at its name does not count as the file.
    std::string target = tmp_ + "/victim.txt";
    WriteFile(target, "precious");
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    PMemoryChannel channel;
    channel.Init();
    EXPECT_FALSE(channel.IsStreamOpen());
    channel.FinalCleanup();
    EXPECT_EQ(ReadFile(target), "precious");
    // Without this, the WriteFile below would follow the link and write to the victim instead of
    // creating the channel's file.
    unlink(path.c_str());
  }
  // An existing regular file switches the channel on. Its old contents are replaced, unlike the
  // application log, which is appended to.
  WriteFile(path, "old contents");
  PMemoryChannel* channel = CreateMemoryChannel();
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(channel->IsStreamOpen());
  GetLogMaster()->Print(PLogMaster::kError, 0, "f", 2, "m");
  ShutdownLog();
  EXPECT_EQ(ReadFile(path),
            "Log Memory Channel Initiated\n\nMemory>>>>???\n\nERROR: m\r\n"
            "Log Memory Channel Cleanup\n\n");
}

}  // namespace
