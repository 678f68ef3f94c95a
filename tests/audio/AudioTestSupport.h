#pragma once
#include <string>
#include <utility>
#include <vector>

#include "audio/device/CSoundDevice.h"

namespace audiotest {

// OpenAL entry points for a device under test: the device list is the one the test sets
// (double-zero terminated), opening any name opens an OpenAL Soft loopback device (stereo
// float, 44100 Hz) and remembers the name, and every alSourcef is recorded before it goes to
// OpenAL. One set per process; Reset clears what was recorded.
struct LoopbackCalls {
  static const SSoundCalls& Get();
  static void Reset();
  static void SetDeviceList(const std::string& names);  // "a\0b\0" style, without the last 0
  static void SetOpenFails(bool fails);
  // At most this many sources are generated (the next one comes back as id 0); -1: no limit.
  static void SetSourceLimit(int count);
  static const std::string& OpenedName();
  static const std::vector<std::pair<ALenum, float>>& SourceFloats();
  // The floats recorded for one parameter.
  static std::vector<float> SourceFloats(ALenum param);
  // Mixes frames stereo frames of the loopback device that was opened last.
  static std::vector<float> Render(int frames);
};

// A wave file image of 16-bit mono samples at 22050 Hz.
std::vector<std::uint8_t> MonoWave(const std::vector<std::int16_t>& samples);
// A sine of the given frequency and length, amplitude 20000.
std::vector<std::int16_t> Sine(double frequency, int count, int rate = 22050);
// Writes bytes to path.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace audiotest

#include "support/ScopedPack.h"

class RwaOsWave;

namespace audiotest {

// A loopback device with a given number of sources, bound for the wave and voice layer, and a
// test folder with an open pack for the wave files.
class BoundDeviceTest : public testenv::PackFolderTest {
 protected:
  explicit BoundDeviceTest(int sources = 4) : m_sources(sources) {}
  void SetUp() override;
  void TearDown() override;
  // A wave loaded from a file of the samples (a 440 Hz tone by default); null when refused.
  // The caller holds the one reference.
  RwaOsWave* LoadWave(const char* name, int is3D, const std::vector<std::int16_t>& samples = {});

  int m_sources;
  CSoundDevice m_device{LoopbackCalls::Get()};
};

}  // namespace audiotest
