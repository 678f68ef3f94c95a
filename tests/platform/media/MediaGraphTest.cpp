/*
 * Plays generated clips and tracks through MediaGraph under a clock that the tests move by hand,
 * and checks what comes out. Video frames land in a RecordingSink, sound in a buffer rendered from
 * the OpenAL loopback device. The usual order is Load, then ConnectVideo or RenderAudio, then Run.
 * After a change of state or time, Settle lets the streaming threads finish before the test looks
 * at results, so the outcome does not hang on thread timing.
 */
#include "platform/media/MediaGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/media/MediaTestSupport.h"
#include "platform/os/OsWindowMessages.h"
#include "support/TestEnv.h"
#include "tools/mediagen/ContentMedia.h"

namespace {
// Media time counts 10000000 units to the second, so this is one frame in units of 100 ns.
constexpr int64_t kFrameTime = 10000000 / kContentClipRate;

// Keeps every sample as it arrives (top-down rows).
class RecordingSink final : public MediaVideoSink {
 public:
  // Only RGB24 with a format block is taken, since the bitmap header is copied out of that block
  // for the tests to compare.
  int32_t CheckMediaType(const MediaType& type) override {
    if (!(type.subtype == kMediaSubtypeRGB24) || type.format == nullptr) {
      return kMediaFail;
    }
    std::memcpy(&header, type.format + kMediaBitmapHeaderOffset, sizeof header);
    return kMediaOk;
  }
  int32_t DoRenderSample(const uint8_t* rows, int stride, int height) override {
    // Copies stride times height bytes, so any row padding would be kept and would show in the
    // frame's size.
    std::vector<uint8_t> copy(rows, rows + size_t(stride) * height);
    frames.push_back(std::move(copy));
    return kMediaOk;
  }
  MediaBitmapHeader header{};
  std::vector<std::vector<uint8_t>> frames;
};

// The bytes lie blue, green, red, which is why red is read from index 2. A channel may be off by
// up to 12.
void ExpectPixel(const uint8_t* bgr, ContentRgb want, const char* where) {
  EXPECT_NEAR(bgr[2], want.r, 12) << where;
  EXPECT_NEAR(bgr[1], want.g, 12) << where;
  EXPECT_NEAR(bgr[0], want.b, 12) << where;
}

// The clock is a member, so it is installed before a test body builds its graph and removed after
// that graph is gone. TearDown clears the posted messages so that one test's completion is not
// read by the next.
class MediaGraphTest : public ::testing::Test {
 protected:
  void TearDown() override { OsClearPostedMessages(); }
  std::string m_dir = testenv::FreshDir();
  mediatest::TestClock m_clock;
};

TEST_F(MediaGraphTest, ClipArrivesFrameByFrameAtItsTimesThenCompletes) {
  MediaGraph graph;
  ASSERT_EQ(graph.Load(mediatest::WriteClip(m_dir).c_str()), kMediaOk);
  EXPECT_TRUE(graph.HasVideo());
  EXPECT_FALSE(graph.HasAudio());
  RecordingSink sink;
  ASSERT_EQ(graph.ConnectVideo(&sink), kMediaOk);
  EXPECT_EQ(sink.header.width, kContentClipWidth);
  EXPECT_EQ(sink.header.height, kContentClipHeight);
  EXPECT_EQ(sink.header.bitCount, 24);
  // The completion is to arrive as message 0x500 with 77 in lParam; both are checked at the end of
  // the clip.
  graph.SetNotifyWindow(0x500, 77);

  ASSERT_EQ(graph.Run(), kMediaOk);
  // Frames are delivered while the clock stands still at 0, so the first one is due at once;
  // without Settle the count could be read too early.
  m_clock.Settle();
  ASSERT_EQ(sink.frames.size(), 1u);
  // Half a frame later nothing new; at each frame time exactly one more.
  m_clock.Advance(kFrameTime / 2);
  m_clock.Settle();
  EXPECT_EQ(sink.frames.size(), 1u);
  for (int k = 1; k < kContentClipFrames; ++k) {
    // Half a frame time has already passed, so the first step adds only the other half; the later
    // ones add a whole frame.
    m_clock.Advance(k == 1 ? kFrameTime / 2 : kFrameTime);
    m_clock.Settle();
    ASSERT_EQ(sink.frames.size(), size_t(k + 1));
  }
  const int row = kContentClipWidth * 3;
  for (int k = 0; k < kContentClipFrames; ++k) {
    const std::vector<uint8_t>& f = sink.frames[size_t(k)];
    // The exact size shows that the rows are packed, with no padding after the three bytes per
    // pixel.
    ASSERT_EQ(f.size(), size_t(row * kContentClipHeight));
    // Samples the pixel at column 10 of row 6, and below it column 50 of row 41, one in each
    // colour area of the clip.
    ExpectPixel(&f[size_t(6 * row + 10 * 3)], ContentClipColour(k, true), "top");
    ExpectPixel(&f[size_t(41 * row + 50 * 3)], ContentClipColour(k, false), "bottom");
  }
  long code = 0;
  intptr_t p1 = 0, p2 = 0;
  // The last frame has been delivered but its time is not over, so there is no completion yet.
  EXPECT_FALSE(graph.GetEvent(&code, &p1, &p2));

  // Past the last frame: one completion, announced to the window with the player's parameter.
  m_clock.Advance(kFrameTime);
  m_clock.Settle();
  ASSERT_TRUE(graph.GetEvent(&code, &p1, &p2));
  EXPECT_EQ(code, kMediaEventComplete);
  EXPECT_FALSE(graph.GetEvent(&code, &p1, &p2));
  OsMessage message;
  ASSERT_TRUE(OsPeekMessage(&message));
  EXPECT_EQ(message.message, 0x500u);
  EXPECT_EQ(message.lParam, 77);

  // Back to the start: the first frame again, then nothing once stopped.
  graph.SetPositions(0, graph.GetStopPosition());
  m_clock.Settle();
  // The graph was never stopped, so the seek alone delivers frame 0 again without another Run.
  ASSERT_EQ(sink.frames.size(), size_t(kContentClipFrames + 1));
  ExpectPixel(&sink.frames.back()[size_t(6 * row)], ContentClipColour(0, true), "rewound");
  graph.Stop();
  m_clock.Advance(kFrameTime * 3);
  m_clock.Settle();
  EXPECT_EQ(sink.frames.size(), size_t(kContentClipFrames + 1));
}

// Three frame times pass during the pause and must not count. After the second Run a single frame
// time brings frame two and a position of one kFrameTime, not four.
TEST_F(MediaGraphTest, PausedGraphHoldsItsPosition) {
  MediaGraph graph;
  ASSERT_EQ(graph.Load(mediatest::WriteClip(m_dir).c_str()), kMediaOk);
  RecordingSink sink;
  ASSERT_EQ(graph.ConnectVideo(&sink), kMediaOk);
  graph.Run();
  m_clock.Settle();
  graph.Pause();
  m_clock.Advance(kFrameTime * 3);
  m_clock.Settle();
  EXPECT_EQ(sink.frames.size(), 1u);
  EXPECT_EQ(graph.GetCurrentPosition(), 0);
  graph.Run();
  m_clock.Advance(kFrameTime);
  m_clock.Settle();
  EXPECT_EQ(sink.frames.size(), 2u);
  EXPECT_EQ(graph.GetCurrentPosition(), kFrameTime);
}

TEST_F(MediaGraphTest, RefusedTypesAndBadFilesConnectNothing) {
  struct Refusing final : MediaVideoSink {
    int32_t CheckMediaType(const MediaType&) override { return kMediaFail; }
    int32_t DoRenderSample(const uint8_t*, int, int) override { return kMediaOk; }
  } refusing;
  MediaGraph graph;
  ASSERT_EQ(graph.Load(mediatest::WriteClip(m_dir).c_str()), kMediaOk);
  EXPECT_EQ(graph.ConnectVideo(&refusing), kMediaNoAcceptableTypes);
  // The clip has no audio stream, which is reported apart from a sink that turns the type down.
  EXPECT_EQ(graph.RenderAudio(), kMediaNoStream);

  EXPECT_EQ(graph.Load((m_dir + "/missing.avi").c_str()), kMediaNotFound);
  std::vector<uint8_t> junk(4096, 0x5a);
  EXPECT_NE(graph.LoadBytes(junk, "junk.avi"), kMediaOk);
  EXPECT_NE(graph.LoadBytes({}, "empty.avi"), kMediaOk);
  // The first Load succeeded, yet Run fails here: the failed loads after it leave nothing to play.
  EXPECT_EQ(graph.Run(), kMediaFail);
}

TEST_F(MediaGraphTest, VolumeIsHundredthsOfADecibel) {
  EXPECT_FLOAT_EQ(MediaVolumeToGain(0), 1.0f);
  // -602 is -6.02 dB, and 10 to the power of -6.02 / 20 is about 0.5.
  EXPECT_NEAR(MediaVolumeToGain(-602), 0.5f, 0.001f);
  EXPECT_FLOAT_EQ(MediaVolumeToGain(kMediaVolumeSilent), 0.0f);
  MediaGraph graph;
  EXPECT_EQ(graph.PutVolume(-602), kMediaOk);
  EXPECT_EQ(graph.GetVolume(), -602);
  EXPECT_EQ(graph.PutVolume(1), kMediaFail);
  EXPECT_EQ(graph.PutVolume(-10001), kMediaFail);
  // The two refused values, one above 0 and one below -10000, leave the earlier volume in place.
  EXPECT_EQ(graph.GetVolume(), -602);
}

// The track streamed through the OpenAL loopback device gives the decoded samples, then one
// completion.
TEST_F(MediaGraphTest, MusicPlaysThroughTheLoopbackDeviceAsDecoded) {
  mediatest::LoopbackAudio audio;
  ASSERT_TRUE(audio.Ok());
  const std::string path = mediatest::WriteTrack(m_dir);
  const std::vector<int16_t> decoded = mediatest::DecodeTrack(path);
  ASSERT_GT(decoded.size(), size_t(kContentTrackRate));  // stereo: more than half a second

  MediaGraph graph;
  ASSERT_EQ(graph.Load(path.c_str()), kMediaOk);
  ASSERT_TRUE(graph.HasAudio());
  ASSERT_EQ(graph.RenderAudio(), kMediaOk);
  ASSERT_EQ(graph.Run(), kMediaOk);
  m_clock.Settle();
  std::vector<float> rendered;
  long code = 0;
  intptr_t p1 = 0, p2 = 0;
  bool completed = false;
  // Each step renders 1024 frames and moves the clock by the time they last, so the device and the
  // graph stay together. The limit of 64 steps ends the loop if no completion comes.
  for (int step = 0; step < 64 && !completed; ++step) {
    audio.Render(1024, &rendered);
    m_clock.Advance(1024 * 10000000LL / kContentTrackRate);
    m_clock.Settle();
    completed = graph.GetEvent(&code, &p1, &p2);
  }
  ASSERT_TRUE(completed);
  EXPECT_EQ(code, kMediaEventComplete);
  ASSERT_GE(rendered.size(), decoded.size());
  int bad = 0;
  double energy = 0;
  for (size_t i = 0; i < decoded.size(); ++i) {
    energy += std::fabs(rendered[i]);
    // Dividing by 32768 brings the 16-bit samples to the float range, and two 16-bit steps of
    // difference are allowed. Mismatches are all counted, but only the first four are printed.
    if (std::fabs(rendered[i] - decoded[i] / 32768.0f) > 2.0f / 32768.0f && ++bad < 5) {
      ADD_FAILURE() << "sample " << i << ": " << rendered[i] << " vs " << decoded[i] / 32768.0f;
    }
  }
  EXPECT_EQ(bad, 0);
  // Guards against a track of near silence, which would match without proving much.
  EXPECT_GT(energy / double(decoded.size()), 0.05);
  // Nothing after the end.
  for (size_t i = decoded.size(); i < rendered.size(); ++i) {
    ASSERT_EQ(rendered[i], 0.0f) << i;
  }
}

TEST_F(MediaGraphTest, VolumeScalesTheRenderedSamples) {
  mediatest::LoopbackAudio audio;
  ASSERT_TRUE(audio.Ok());
  const std::string path = mediatest::WriteTrack(m_dir);
  const std::vector<int16_t> decoded = mediatest::DecodeTrack(path);
  MediaGraph graph;
  ASSERT_EQ(graph.Load(path.c_str()), kMediaOk);
  ASSERT_EQ(graph.RenderAudio(), kMediaOk);
  graph.PutVolume(-602);
  graph.Run();
  m_clock.Settle();
  std::vector<float> rendered;
  audio.Render(4096, &rendered);
  // Render gives two floats per frame, so the comparison leaves out the first 512 frames.
  for (size_t i = 1024; i < rendered.size(); ++i) {
    ASSERT_NEAR(rendered[i], 0.5f * decoded[i] / 32768.0f, 4.0f / 32768.0f) << i;
  }
  // The new gain ramps in over one mixing update; silence after it.
  graph.PutVolume(kMediaVolumeSilent);
  audio.Render(4096, &rendered);
  // Render appends, so the batch holding the ramp is dropped and only the next 4096 frames are
  // checked for silence.
  rendered.clear();
  audio.Render(4096, &rendered);
  for (size_t i = 0; i < rendered.size(); ++i) {
    ASSERT_EQ(rendered[i], 0.0f) << i;
  }
}
}  // namespace
