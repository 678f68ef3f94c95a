// The sound device over OpenAL Soft's loopback device: device choice, gains and pitch as sent
// to OpenAL, formats, reaping, and samples that come back out of the mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "audio/AudioTestSupport.h"
#include "audio/device/CSoundDevice.h"
#include "core/CLogFile.h"
#include "support/ScopedPack.h"
#include "tools/wavegen/ContentWaves.h"

namespace {

using audiotest::LoopbackCalls;

// m_device is constructed before SetUp clears the shared records, so tests that use it call Init
// themselves, after they have set the loopback options.
class SoundDeviceTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override { LoopbackCalls::Reset(); }

  // A wave file of the samples in the test folder; its path.
  std::string WaveFile(const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = Path(name);
    audiotest::WriteBytes(path, bytes);
    return path;
  }

  CSoundDevice m_device{LoopbackCalls::Get()};
};

// The second list holds a name that merely begins with the wanted one, which proves that the whole
// name is compared. In the other two cases the name opened is the default reported by the fake.
TEST_F(SoundDeviceTest, ChoosesGenericHardwareOnlyWhenListed) {
  struct Case {
    std::string list;
    const char* opened;
  };
  const Case cases[] = {
      {std::string("Speakers") + '\0' + "Generic Hardware" + '\0', "Generic Hardware"},
      {std::string("Speakers") + '\0' + "Generic Hardware 2" + '\0', "Test Default"},
      {"", "Test Default"},
  };
  for (const Case& c : cases) {
    LoopbackCalls::Reset();
    LoopbackCalls::SetDeviceList(c.list);
    CSoundDevice device(LoopbackCalls::Get());
    EXPECT_TRUE(device.Init());
    EXPECT_EQ(LoopbackCalls::OpenedName(), c.opened);
    EXPECT_GT(device.GetSourceCount(), 0);
  }
}

// The media graphs stream music and video sound through OpenAL as well: a library that runs
// short keeps the last few sources for them (the loopback library gives 256 at most).
TEST_F(SoundDeviceTest, LeavesSourcesForTheStreamsWhenTheLibraryRunsShort) {
  // The slots are the library's sources less the streams' share. A library of 2 shows that the
  // result stops at 0 instead of going negative, and that Init still succeeds without a single
  // slot.
  struct Case {
    int limit;
    int slots;
  };
  const Case cases[] = {
      {CSoundDevice::kMaxSlots, CSoundDevice::kMaxSlots - CSoundDevice::kStreamSources},
      {10, 10 - CSoundDevice::kStreamSources},
      {2, 0},
  };
  for (const Case& c : cases) {
    LoopbackCalls::Reset();
    LoopbackCalls::SetSourceLimit(c.limit);
    CSoundDevice device(LoopbackCalls::Get());
    EXPECT_TRUE(device.Init());
    EXPECT_EQ(device.GetSourceCount(), c.slots) << "a library of " << c.limit << " sources";
  }
}

TEST_F(SoundDeviceTest, WithoutAnOutputEverythingIsSilentAndLoggedOnce) {
  const std::string logPath = Path("sound.log");
  CLogFile log(logPath.c_str(), 1, true);
  CLogFile* saved = g_pLogFile;
  g_pLogFile = &log;
  LoopbackCalls::SetOpenFails(true);
  EXPECT_FALSE(m_device.Init());
  // Put back before the later checks, because log is a local and the global must not outlive it.
  g_pLogFile = saved;
  const std::string text = packtest::ReadText(logPath);
  EXPECT_NE(text.find("runs silent"), std::string::npos) << text;

  const std::string path = WaveFile("a.wav", audiotest::MonoWave(audiotest::Sine(440, 2000)));
  EXPECT_EQ(m_device.LoadWave(path.c_str()), nullptr);
  // This wave was never loaded; without an output Play has to answer -1, and the slot calls after
  // it must do nothing.
  SDeviceWave wave;
  EXPECT_EQ(m_device.Play(&wave, 0), -1);
  EXPECT_FALSE(m_device.IsSounding(0));
  m_device.SetGain(0, 1.0f);
  m_device.Update();
  ASSERT_NE(m_device.GetListener(), nullptr);
  // The listener exists even without a device and looks along positive z.
  EXPECT_EQ(m_device.GetListener()->at[2], 1.0f);
}

// The floor is 0.001 and belongs to the audible side: 0.0009 is sent as 0, while 0.001 is sent
// unchanged.
TEST_F(SoundDeviceTest, GainsBelowTheFloorReachOpenALAsZeroAndPitchIsSentOnChange) {
  ASSERT_TRUE(m_device.Init());
  const std::string path = WaveFile("a.wav", audiotest::MonoWave(audiotest::Sine(440, 2000)));
  SDeviceWave* wave = m_device.LoadWave(path.c_str());
  ASSERT_NE(wave, nullptr);
  const int slot = m_device.Play(wave, 0);
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(wave->useCount, 1);

  // Drops the floats that Play itself sent, so the lists below hold just what this test causes.
  LoopbackCalls::Reset();
  m_device.SetGain(slot, 0.0009f);
  m_device.SetGain(slot, 0.001f);
  EXPECT_EQ(LoopbackCalls::SourceFloats(AL_GAIN), (std::vector<float>{0.0f, 0.001f}));
  ALfloat gain = -1.0f;
  alGetSourcef(m_device.GetSlot(slot).source, AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.001f);

  m_device.SetPitch(slot, 1.5f);
  // The repeated 1.5 must not reach OpenAL: three calls leave two recorded pitches.
  m_device.SetPitch(slot, 1.5f);
  m_device.SetPitch(slot, 1.0f);
  EXPECT_EQ(LoopbackCalls::SourceFloats(AL_PITCH), (std::vector<float>{1.5f, 1.0f}));

  // Index -1 is ignored by every slot operation.
  m_device.SetGain(-1, 1.0f);
  m_device.SetPitch(-1, 2.0f);
  m_device.StopSlot(-1);
  m_device.Hold(-1);
  // Two gains and two pitches make 4, so the calls with index -1 sent nothing.
  EXPECT_EQ(LoopbackCalls::SourceFloats().size(), 4u);
  m_device.StopSlot(slot);
  // Stopping the slot gives back the use that Play took, so the wave is unused when it is deleted.
  EXPECT_EQ(wave->useCount, 0);
  m_device.DeleteWave(wave);
}

TEST_F(SoundDeviceTest, BuffersFollowTheFilesChannelsAndBits) {
  ASSERT_TRUE(m_device.Init());
  struct Case {
    int channels, bits;
    ALint alChannels, alBits;
  };
  // In the last case a file of four channels ends up in a stereo buffer, while the wave's own
  // format still says 4.
  const Case cases[] = {{1, 16, 1, 16}, {2, 16, 2, 16}, {1, 8, 1, 8}, {2, 8, 2, 8}, {4, 16, 2, 16}};
  // 4000 bytes divide evenly by each frame size in the table, from 1 byte (mono, 8 bits) to 8
  // bytes (four channels, 16 bits).
  const std::vector<std::uint8_t> bytes(4000, 0x40);
  for (const Case& c : cases) {
    const std::string path =
        WaveFile("f.wav", BuildWaveFile(c.channels, c.bits, 11025, bytes.data(), bytes.size()));
    SDeviceWave* wave = m_device.LoadWave(path.c_str());
    ASSERT_NE(wave, nullptr) << c.channels << " " << c.bits;
    ALint channels = 0, bits = 0, frequency = 0;
    alGetBufferi(wave->buffer, AL_CHANNELS, &channels);
    alGetBufferi(wave->buffer, AL_BITS, &bits);
    alGetBufferi(wave->buffer, AL_FREQUENCY, &frequency);
    EXPECT_EQ(channels, c.alChannels);
    EXPECT_EQ(bits, c.alBits);
    EXPECT_EQ(frequency, 11025);
    EXPECT_EQ(wave->format.channels, c.channels);
    m_device.DeleteWave(wave);
  }
  // The extension is replaced by ".wav"; a missing file gives nothing.
  WaveFile("named.wav", audiotest::MonoWave(audiotest::Sine(440, 100)));
  SDeviceWave* wave = m_device.LoadWave(Path("named.ogg").c_str());
  EXPECT_NE(wave, nullptr);
  m_device.DeleteWave(wave);
  EXPECT_EQ(m_device.LoadWave(Path("missing").c_str()), nullptr);
}

// Three slots play one wave: a plain one-shot, a held one-shot and a paused loop. After the mix
// Update frees just the first, so the active count falls from 3 to 2 and the wave's use count from
// 3 to 2.
TEST_F(SoundDeviceTest, FinishedSlotsAreReapedUnlessHeldOrPaused) {
  ASSERT_TRUE(m_device.Init());
  // 100 samples at 22050 Hz end within a few milliseconds of mixing.
  const std::string path = WaveFile("s.wav", audiotest::MonoWave(audiotest::Sine(440, 100)));
  SDeviceWave* wave = m_device.LoadWave(path.c_str());
  ASSERT_NE(wave, nullptr);
  const int free = m_device.Play(wave, 0);
  const int held = m_device.Play(wave, 0);
  const int loop = m_device.Play(wave, CSoundDevice::kPlayLoop);
  m_device.Hold(held);
  m_device.SetPaused(loop, 1);
  EXPECT_EQ(m_device.GetActiveSlotCount(), 3);
  // The loopback device advances only when frames are pulled. 4410 frames are 100 ms, far beyond
  // the 4.5 ms of the wave.
  LoopbackCalls::Render(4410);
  m_device.Update();

  EXPECT_EQ(m_device.GetSlot(free).wave, nullptr);
  EXPECT_EQ(m_device.GetSlot(free).flags, 0u);
  EXPECT_FALSE(m_device.IsSounding(held));
  EXPECT_EQ(m_device.GetSlot(held).wave, wave);
  // A paused slot still counts as sounding, which is what keeps Update from reaping it.
  EXPECT_TRUE(m_device.IsSounding(loop));
  EXPECT_EQ(m_device.GetActiveSlotCount(), 2);
  EXPECT_EQ(wave->useCount, 2);

  // Only the holder frees its slot; a free slot stopped again changes no count.
  m_device.StopSlot(held);
  // The stop had no effect on the held slot; it works after Unhold.
  EXPECT_EQ(m_device.GetSlot(held).wave, wave);
  m_device.Unhold(held);
  m_device.StopSlot(held);
  m_device.StopSlot(free);
  // Takes the paused loop, the last slot in use, and so brings the use count to 0.
  m_device.StopAll();
  EXPECT_EQ(m_device.GetActiveSlotCount(), 0);
  EXPECT_EQ(wave->useCount, 0);
  m_device.DeleteWave(wave);
}

// The energy of x at frequency f as a share of its whole energy (1 for a pure sine).
double ShareAt(const std::vector<float>& x, double f, double rate) {
  std::complex<double> sum = 0.0;
  double energy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum += double(x[i]) * std::polar(1.0, -2.0 * M_PI * f * double(i) / rate);
    energy += double(x[i]) * x[i];
  }
  return energy > 0.0 ? std::norm(sum) / (energy * double(x.size()) / 2.0) : 0.0;
}

TEST_F(SoundDeviceTest, APlayedWaveComesBackOutOfTheMixer) {
  ASSERT_TRUE(m_device.Init());
  // One second of tone outlasts the 11025 frames (a quarter of a second) mixed in this test, so
  // the silence at the end comes from the gain and not from the wave running out.
  const std::string path = WaveFile("tone.wav", audiotest::MonoWave(audiotest::Sine(441, 22050)));
  SDeviceWave* wave = m_device.LoadWave(path.c_str());
  ASSERT_NE(wave, nullptr);
  const int slot = m_device.Play(wave, 0);
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  m_device.SetSpatial(slot, 2, origin, 1.0f, 100.0f);
  m_device.SetGain(slot, 1.0f);
  m_device.Update();
  // Skip the start, then take left and right of 4410 frames (a tenth of a second).
  LoopbackCalls::Render(2205);
  const std::vector<float> mixed = LoopbackCalls::Render(4410);
  std::vector<float> left, right;
  // The mix is interleaved, left sample first, so i steps by two.
  for (std::size_t i = 0; i < mixed.size(); i += 2) {
    left.push_back(mixed[i]);
    right.push_back(mixed[i + 1]);
  }
  double peak = 0.0;
  for (float v : left) {
    peak = std::max(peak, double(std::fabs(v)));
  }
  EXPECT_GT(peak, 0.1);
  EXPECT_GT(ShareAt(left, 441.0, 44100.0), 0.9);
  EXPECT_GT(ShareAt(right, 441.0, 44100.0), 0.9);
  // Silence at gain 0.
  m_device.SetGain(slot, 0.0f);
  // This block is thrown away because the mixer may fade to the new gain instead of jumping to it.
  LoopbackCalls::Render(2205);
  double quiet = 0.0;
  for (float v : LoopbackCalls::Render(2205)) {
    quiet = std::max(quiet, double(std::fabs(v)));
  }
  EXPECT_LT(quiet, 1e-3);
  m_device.StopSlot(slot);
  m_device.DeleteWave(wave);
}

}  // namespace
