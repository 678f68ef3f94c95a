/*
 * Tests media playback from the bottom up: the checks on patterns and names, then the music and
 * window player, the sampler that copies frames, and the video texture built on static calls. The
 * player tests run on generated files in a fresh folder, with a loopback audio device and a clock
 * moved by hand. After the clock moves, Settle is called before results are read. Completion
 * becomes visible by asking the player for events, through a posted window message or through
 * VideoTexture::OnEvents.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "services/media/CWMFile.h"
#include "services/media/MediaNames.h"
#include "services/media/VideoTexture.h"
#include "core/CLogFile.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/os/OsWindowMessages.h"
#include "support/ScopedPack.h"
#include "tools/mediagen/ContentMedia.h"

namespace {
// Media time counts units of 100 ns, ten million to the second. At 25 frames a second, for
// example, a frame would last 400000 units.
constexpr int64_t kFrameTime = 10000000 / kContentClipRate;

// The pattern is a printf format that is given a single int. A conversion that takes a second
// argument, or one of another type or size, would read something that was never passed, and %n
// would write to memory, so these must be refused before any formatting.
TEST(MediaNamesTest, PatternTakesOneIntegerConversionOnly) {
  char out[64];
  ASSERT_TRUE(FormatMediaPattern("music/track%02d.wma", 3, out, sizeof out));
  EXPECT_STREQ(out, "music/track03.wma");
  const struct {
    const char* pattern;
    const char* formatted;
  } accepted[] = {{"plain.wma", "plain.wma"},
                  {"t%d", "t3"},
                  {"t%-3i|", "t3  |"},
                  {"t%x%%", "t3%"},
                  {"t%.2u", "t03"},
                  {"100%%/t%+d", "100%/t+3"},
                  {"t%#o", "t03"}};
  // With the value 3, %-3i pads on the right to three characters, %.2u fills up to two digits, %+d
  // adds a sign and %#o a leading 0. %% prints a percent sign and uses no argument, so it may
  // stand beside the one conversion or alone.
  for (const auto& c : accepted) {
    ASSERT_TRUE(FormatMediaPattern(c.pattern, 3, out, sizeof out)) << c.pattern;
    EXPECT_STREQ(out, c.formatted) << c.pattern;
  }
  // Among the less obvious ones, %*d takes its width from an extra argument, %2$d asks for a
  // second argument, %ld and %lld expect other integer types, and a lone % at the end is
  // unfinished.
  for (const char* refused :
       {"t%s", "t%n", "t%d%d", "t%*d", "t%ld", "t%f", "t%", "t%p", "t%c", "t%2$d", "t%lld"}) {
    EXPECT_FALSE(FormatMediaPattern(refused, 3, out, sizeof out)) << refused;
  }
  // The result would be 13 characters and a terminator. A buffer of 8 makes the call fail instead
  // of handing back a shortened name.
  EXPECT_FALSE(FormatMediaPattern("a-long-name-%d", 3, out, 8));
}

TEST(MediaNamesTest, NamesStayInsideTheMediaFolder) {
  SetMediaFolder("/game/");
  char out[64];
  // A full path under the media folder is cut down to the part below it, and backslashes become
  // slashes, so both spellings lead to the same name.
  ASSERT_TRUE(ResolveMediaName("/game/Data/Video/clip.avi", out, sizeof out));
  EXPECT_STREQ(out, "Data/Video/clip.avi");
  ASSERT_TRUE(ResolveMediaName("music\\track03.wma", out, sizeof out));
  EXPECT_STREQ(out, "music/track03.wma");
  // Dots inside a longer part are ordinary characters; just a part that is exactly \"..\" goes up
  // a level.
  EXPECT_TRUE(ResolveMediaName("a/..b/c..", out, sizeof out));
  // Going up is fine as long as the path stays inside: a is entered and left again, and x remains.
  ASSERT_TRUE(ResolveMediaName("a\\..\\x", out, sizeof out));
  EXPECT_STREQ(out, "x");
  // Refused are the empty name, absolute paths, a drive letter and paths that climb out, even when
  // they begin with the media folder. The last one, a/.., stays inside but leaves no name at all.
  for (const char* bad : {"", "/etc/passwd", "\\x.wma", "../x.wma", "a/../../x", "C:x.wma",
                          "/game/../x", "..", "a/.."}) {
    EXPECT_FALSE(ResolveMediaName(bad, out, sizeof out)) << bad;
  }
  SetMediaFolder(nullptr);
}

// Keeps every sample it is given.
class CountingSink final : public MediaVideoSink {
 public:
  int32_t CheckMediaType(const MediaType& type) override {
    return type.subtype == kMediaSubtypeRGB24 ? kMediaOk : kMediaFail;
  }
  int32_t DoRenderSample(const uint8_t*, int, int) override {
    frames.fetch_add(1);
    return kMediaOk;
  }
  // Atomic so that samples can be counted on one thread while the test reads the total on another.
  std::atomic<int> frames{0};
};

// A folder with the clip and two copies of the track, opened as the media folder through a
// pack, on the test clock and the loopback device.
class MediaPlayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_audio.Ok());
    mediatest::WriteClip(m_dir + "/Data/Video");
    mediatest::WriteTrack(m_dir + "/music", "track03.wma");
    mediatest::WriteTrack(m_dir + "/music", "track01.wma");
    SetMediaFolder((m_dir + "/").c_str());
  }
  // VideoTexture and the media folder are shared by the whole process, and posted messages stay
  // queued, so all three are cleared for the next test.
  void TearDown() override {
    VideoTexture::Close();
    SetMediaFolder(nullptr);
    OsClearPostedMessages();
  }
  // Renders the sound output and moves the clock until the player's graph reports an event.
  bool PlayUntilEvent(CWMFile& player, long* code) {
    // The sound and the clock advance by the same stretch: 1024 frames, which at 44100 a second
    // would be 232199 units or about 23 ms. The product exceeds 32 bits, hence the LL. The limit
    // of 100 rounds turns a missing event into a failure instead of an endless loop.
    for (int step = 0; step < 100; ++step) {
      std::vector<float> sink;
      m_audio.Render(1024, &sink);
      m_clock.Advance(1024 * 10000000LL / kContentTrackRate);
      m_clock.Settle();
      if (player.GetEvent(code)) {
        return true;
      }
    }
    return false;
  }

  // The order of declaration matters: m_pack is built from m_dir, so the folder has to come first.
  std::string m_dir = testenv::FreshDir();
  testenv::ScopedPack m_pack{m_dir};
  mediatest::LoopbackAudio m_audio;
  mediatest::TestClock m_clock;
};

TEST_F(MediaPlayersTest, MusicOpensOnTheWorkerWithTheTrackIndexAndVolume) {
  CWMFile player(4);
  EXPECT_EQ(player.GetTrackIndex(), 1);
  ASSERT_EQ(player.OpenAsync(3, "music/track%02d.wma"), 1);
  EXPECT_STREQ(player.GetFileName(), "music\\track03.wma");
  // OpenAsync returning 1 says that the opening has started; whether the file is open is known
  // only after this wait.
  player.WaitForOpening();
  ASSERT_TRUE(player.IsOpen());
  EXPECT_FALSE(player.IsOpening());
  EXPECT_TRUE(player.IsLooping());
  EXPECT_EQ(player.GetTrackIndex(), 3);
  EXPECT_EQ(player.GetStartPosition(), 0);
  // Positions are in units of 100 ns, so the track must be longer than 0.9 s.
  EXPECT_GT(player.GetStopPosition(), 9000000);

  const struct {
    float gain;
    long volume;
  } volumes[] = {{0.5f, -602}, {1.0f, 0}, {0.0f, -10000}, {0.1f, -2000}};
  // Volumes are hundredths of a decibel, 2000 x log10(gain): 0.5 gives -602 and 0.1 gives -2000. A
  // gain of 0 has no logarithm and takes the lowest value, -10000.
  for (const auto& v : volumes) {
    EXPECT_EQ(CWMFile::VolumeFromGain(v.gain), v.volume) << v.gain;
    player.SetVolume(v.gain);
    EXPECT_EQ(player.GetAudioVolume(), v.volume) << v.gain;
  }
  // A stored gain is applied by the next opening; index 0 keeps the stored index.
  player.SetVolume(0.5f);
  ASSERT_EQ(player.OpenAsync(0, "music/track%02d.wma"), 1);
  player.WaitForOpening();
  EXPECT_EQ(player.GetAudioVolume(), -602);
  EXPECT_STREQ(player.GetFileName(), "music\\track03.wma");
  player.Close();
  EXPECT_FALSE(player.IsOpen());
  EXPECT_FALSE(player.IsLooping());
}

// The last pattern is well formed and fails because there is no such file; the others fail on the
// pattern or the name. Neither kind may leave an opening under way.
TEST_F(MediaPlayersTest, RefusedPatternsAndNamesOpenNothing) {
  CWMFile player(0);
  for (const char* bad :
       {"music/track%s.wma", "music/track%d%d.wma", "music/%n.wma", "../music/track01.wma",
        "/music/track01.wma", "C:music/track01.wma", "music/missing%d.wma"}) {
    EXPECT_EQ(player.OpenAsync(1, bad), 0) << bad;
    EXPECT_FALSE(player.IsOpening());
    EXPECT_FALSE(player.IsOpen());
  }
  EXPECT_EQ(player.OpenInWindow("../Data/Video/clip.avi", 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(VideoTexture::Open("Data/../../clip.avi", 0), 0);
  EXPECT_EQ(VideoTexture::IsOpen(), 0);
}

TEST_F(MediaPlayersTest, CloseDuringAnOpeningWaitsForIt) {
  CWMFile player(4);
  // The opening runs on a worker, so several rounds let Close meet it at different stages.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(player.OpenAsync1("music/track%02d.wma"), 1);
    player.Close();
    EXPECT_FALSE(player.IsOpening());
    EXPECT_FALSE(player.IsOpen());
  }
  // Operations of a closed player do nothing.
  player.Pause();
  player.Rewind();
  player.Seek(1.0f);
  EXPECT_EQ(player.GetPosition(), 0.0f);
  EXPECT_FALSE(player.IsPaused());
}

TEST_F(MediaPlayersTest, MusicCompletesAndRewindsToItsStart) {
  CWMFile player(4);
  ASSERT_EQ(player.OpenAsync1("music/track%02d.wma"), 1);
  player.WaitForOpening();
  m_clock.Settle();
  long code = 0;
  ASSERT_TRUE(PlayUntilEvent(player, &code));
  EXPECT_EQ(code, kMediaEventComplete);
  OsMessage message;
  // The event is also posted as a window message that carries the player's address, so the
  // receiver can tell which player it came from.
  ASSERT_TRUE(OsPeekMessage(&message));
  EXPECT_EQ(message.message, kMediaEventMessage);
  EXPECT_EQ(message.lParam, reinterpret_cast<intptr_t>(&player));
  // Rewinding is enough to play again without a new opening: the loop further down gets a second
  // completion from the same graph.
  player.Rewind();
  EXPECT_EQ(player.GetPosition(), 0.0f);
  ASSERT_TRUE(PlayUntilEvent(player, &code));  // the whole track once more
  player.Pause();
  EXPECT_TRUE(player.IsPaused());
  player.Resume();
  EXPECT_FALSE(player.IsPaused());
}

TEST_F(MediaPlayersTest, WindowVideoDeliversNoFrameAfterClose) {
  CWMFile player(5);
  CountingSink sampler;
  player.SetExtraFilter(&sampler);
  ASSERT_EQ(player.OpenInWindow("Data/Video/clip.avi", 0, 0, 0, 0, 1), 1);
  EXPECT_TRUE(player.IsLooping());
  m_clock.Settle();
  // The first frame arrives with the opening, before the clock has moved; one frame time later
  // comes the second.
  EXPECT_EQ(sampler.frames.load(), 1);
  m_clock.Advance(kFrameTime);
  m_clock.Settle();
  EXPECT_EQ(sampler.frames.load(), 2);
  // Close must have ended delivery by the time it returns, because the sink belongs to the caller.
  // Four more frame times therefore leave the count at 2.
  player.Close();
  m_clock.Advance(kFrameTime * 4);
  m_clock.Settle();
  EXPECT_EQ(sampler.frames.load(), 2);

  // Without the extra filter the frames go to the video window, placed in the rectangle.
  ASSERT_EQ(player.OpenInWindow("Data/Video/clip.avi", 10, 20, 74, 68, 0), 1);
  m_clock.Settle();
  int rect[4];
  // The rectangle holds edges, not sizes: rect[3] is the bottom at 68, while the height is 48.
  player.GetVideoWindow().GetRect(rect);
  EXPECT_EQ(rect[0], 10);
  EXPECT_EQ(rect[3], 68);
  EXPECT_EQ(player.GetVideoWindow().FrameCount(), 1);
  player.StopAndClose();
  EXPECT_FALSE(player.IsOpen());
}

TEST(SamplerTest, TakesTwentyFourBitRgbOnly) {
  // The format block carries a bitmap header at a fixed offset, here for 4 x 2 pixels. The sampler
  // needs it for the size of its buffer, so the right subtype without a block is refused too.
  uint8_t block[kMediaVideoInfo2Size] = {};
  MediaBitmapHeader header{40, 4, 2, 1, 32, 0, 0, 0, 0, 0, 0};
  std::memcpy(block + kMediaBitmapHeaderOffset, &header, sizeof header);
  Sampler sampler;
  EXPECT_EQ(
      sampler.CheckMediaType({kMediaSubtypeRGB32, kMediaFormatVideoInfo2, block, sizeof block}),
      kMediaFail);
  EXPECT_EQ(sampler.CheckMediaType({kMediaSubtypeRGB24, kMediaFormatVideoInfo2, nullptr, 0}),
            kMediaFail);
  EXPECT_EQ(sampler.TakeFrame(), nullptr);
  header.bitCount = 24;
  std::memcpy(block + kMediaBitmapHeaderOffset, &header, sizeof header);
  ASSERT_EQ(
      sampler.CheckMediaType({kMediaSubtypeRGB24, kMediaFormatVideoInfo2, block, sizeof block}),
      kMediaOk);
  // Two rows of four pixels: the first row of the sample becomes the last of the buffer.
  uint8_t rows[2][12];
  std::memset(rows[0], 1, 12);
  std::memset(rows[1], 2, 12);
  // Four pixels of three bytes make rows of 12 bytes, so buffer[12] is the start of the second
  // row.
  sampler.DoRenderSample(&rows[0][0], 12, 2);
  const uint8_t* buffer = sampler.TakeFrame();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(buffer[12], 1);
}

TEST_F(MediaPlayersTest, VideoTextureGetsTheClipBottomUpAndLoopsOrCloses) {
  ASSERT_EQ(VideoTexture::Open((m_dir + "/Data/Video/clip.avi").c_str(), 1), 1);
  EXPECT_EQ(VideoTexture::IsOpen(), 1);
  EXPECT_EQ(VideoTexture::IsLooping(), 1);
  m_clock.Settle();
  const int row = kContentClipWidth * 3;
  auto expectFrame = [&](int k) {
    int width = 0, height = 0;
    float colour[4];
    const uint8_t* frame = VideoTexture::GetFrame(&width, &height, colour);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(width, kContentClipWidth);
    EXPECT_EQ(height, kContentClipHeight);
    // Buffer row 0 is the bottom of the picture; pixels are blue, green, red.
    const ContentRgb bottom = ContentClipColour(k, false);
    const ContentRgb top = ContentClipColour(k, true);
    // One pixel is read in row 5 and one in row 42, so that a picture stored upside down would
    // show the two colours swapped.
    const uint8_t* low = frame + 5 * row + 20 * 3;
    const uint8_t* high = frame + 42 * row + 20 * 3;
    EXPECT_NEAR(low[0], bottom.b, 12) << k;
    EXPECT_NEAR(low[1], bottom.g, 12) << k;
    EXPECT_NEAR(low[2], bottom.r, 12) << k;
    EXPECT_NEAR(high[0], top.b, 12) << k;
    EXPECT_NEAR(high[2], top.r, 12) << k;
    // The colour is the buffer's first pixel scaled to 0 to 1, in the buffer's own byte order,
    // with a fixed alpha of 1.
    EXPECT_FLOAT_EQ(colour[0], frame[0] / 255.0f);
    EXPECT_FLOAT_EQ(colour[2], frame[2] / 255.0f);
    EXPECT_EQ(colour[3], 1.0f);
  };
  // Frame k is checked before the clock moves on, so after the loop the clock has passed the
  // clip's full length and the completion is waiting to be handled.
  for (int k = 0; k < kContentClipFrames; ++k) {
    expectFrame(k);
    m_clock.Advance(kFrameTime);
    m_clock.Settle();
  }
  // Completed with loop set: back to the first frame.
  VideoTexture::OnEvents();
  EXPECT_EQ(VideoTexture::IsOpen(), 1);
  m_clock.Settle();
  expectFrame(0);

  // Opened over the clip that is still playing. Without the loop flag the same completion closes
  // the texture in OnEvents, and GetFrame returns null from then on.
  ASSERT_EQ(VideoTexture::Open("Data/Video/clip.avi", 0), 1);
  m_clock.Advance(kFrameTime * kContentClipFrames);
  m_clock.Settle();
  VideoTexture::OnEvents();
  EXPECT_EQ(VideoTexture::IsOpen(), 0);
  int width = 0, height = 0;
  float colour[4];
  EXPECT_EQ(VideoTexture::GetFrame(&width, &height, colour), nullptr);
}

TEST_F(MediaPlayersTest, VideoTextureLogsAFailedConnection) {
  CLogFile log((m_dir + "/media.log").c_str(), 3, true);
  CLogFile* saved = g_pLogFile;
  // The log is a local object, so the global pointer must be put back before the test ends. The
  // checks in between are EXPECTs, which do not return early and skip that.
  g_pLogFile = &log;
  EXPECT_EQ(VideoTexture::Open("music/track01.wma", 0), 0);  // no video stream
  EXPECT_EQ(VideoTexture::Open("Data/Video/none.avi", 0), 0);
  g_pLogFile = saved;
  // The log is still open while its file is read, so its lines must have reached the file by now.
  // The track without video and the missing file each leave their own code; 0x80070002 wraps the
  // system's file-not-found error.
  std::ifstream in(m_dir + "/media.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("pGraph->Connect() returned 0x80040218"), std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("pGraph->Connect() returned 0x80070002"), std::string::npos);
  EXPECT_EQ(VideoTexture::IsOpen(), 0);
}
}  // namespace
