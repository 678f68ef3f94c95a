/*
 * Puts a sound device under test on a loopback output by replacing five OpenAL entry points with
 * functions that share one State. They note the opened name and the source floats, and can refuse
 * the open or run out of sources. Reset and the setters come before the device's Init, because the
 * State outlives each test. BoundDeviceTest follows that order, then binds its device so that
 * LoadWave can write a wave file and load it.
 */
#include "audio/AudioTestSupport.h"

#include <cmath>
#include <fstream>

#include "support/LoopbackAL.h"
#include "tools/wavegen/ContentWaves.h"

namespace audiotest {
namespace {

struct State {
  std::string list;
  bool openFails = false;
  int sourceLimit = -1;
  // Counts sources handed out since Reset; deleting one does not lower it.
  int sources = 0;
  std::string opened;
  // Reset leaves this pointer alone, so Render still works after a Reset in mid-test.
  ALCdevice* device = nullptr;
  std::vector<std::pair<ALenum, float>> floats;
};
State& S() {
  static State state;
  return state;
}

const ALCchar* GetString(ALCdevice* device, ALCenum param) {
  if (device == nullptr && param == ALC_DEVICE_SPECIFIER) {
    return S().list.c_str();  // std::string's own terminator closes the list
  }
  if (device == nullptr && param == ALC_DEFAULT_DEVICE_SPECIFIER) {
    return "Test Default";
  }
  return alcGetString(device, param);
}

ALCdevice* OpenDevice(const ALCchar* name) {
  S().opened = name ? name : "";
  if (S().openFails) {
    return nullptr;
  }
  S().device = testenv::OpenLoopbackDevice();
  return S().device;
}

ALCcontext* CreateContext(ALCdevice* device, const ALCint*) {
  return testenv::CreateLoopbackContext(device);
}

// Generates one at a time so a request can succeed in part: with limit 2 and n 4, two ids are real
// and two are 0.
void GenSources(ALsizei n, ALuint* ids) {
  for (ALsizei i = 0; i < n; ++i) {
    if (S().sourceLimit >= 0 && S().sources >= S().sourceLimit) {
      ids[i] = 0;
      continue;
    }
    alGenSources(1, &ids[i]);
    ++S().sources;
  }
}

void SourceF(ALuint source, ALenum param, ALfloat value) {
  // Keeps the value the device sent, before OpenAL can reject or change it.
  S().floats.emplace_back(param, value);
  alSourcef(source, param, value);
}

}  // namespace

const SSoundCalls& LoopbackCalls::Get() {
  static const SSoundCalls calls = [] {
    // Starting from the system table leaves the calls not replaced below going to the real
    // library.
    SSoundCalls c = SystemSoundCalls();
    c.alcGetString = GetString;
    c.alcOpenDevice = OpenDevice;
    c.alcCreateContext = CreateContext;
    c.alSourcef = SourceF;
    c.alGenSources = GenSources;
    return c;
  }();
  return calls;
}

void LoopbackCalls::Reset() {
  S().floats.clear();
  S().opened.clear();
  S().openFails = false;
  S().sourceLimit = -1;
  S().sources = 0;
  S().list = std::string("Test Default") + '\0';
}

void LoopbackCalls::SetDeviceList(const std::string& names) { S().list = names; }
void LoopbackCalls::SetOpenFails(bool fails) { S().openFails = fails; }
void LoopbackCalls::SetSourceLimit(int count) { S().sourceLimit = count; }
const std::string& LoopbackCalls::OpenedName() { return S().opened; }
const std::vector<std::pair<ALenum, float>>& LoopbackCalls::SourceFloats() { return S().floats; }

std::vector<float> LoopbackCalls::SourceFloats(ALenum param) {
  std::vector<float> out;
  for (const auto& [p, v] : S().floats) {
    if (p == param) {
      out.push_back(v);
    }
  }
  return out;
}

std::vector<float> LoopbackCalls::Render(int frames) {
  // Two interleaved floats per frame: 4410 frames give 8820 values.
  std::vector<float> out(std::size_t(frames) * 2, 0.0f);
  testenv::RenderLoopback(S().device, out.data(), frames);
  return out;
}

std::vector<std::uint8_t> MonoWave(const std::vector<std::int16_t>& samples) {
  // The size is in bytes, two for each 16-bit sample.
  return BuildWaveFile(1, 16, 22050, samples.data(), samples.size() * 2);
}

std::vector<std::int16_t> Sine(double frequency, int count, int rate) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    out[std::size_t(i)] =
        std::int16_t(std::lround(20000.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
  }
  return out;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace audiotest

#include "audio/rw/RwaDevice.h"
#include "audio/rw/RwaWave.h"

namespace audiotest {

void BoundDeviceTest::SetUp() {
  LoopbackCalls::Reset();
  // The device keeps kStreamSources back for streams, so the limit is raised by that much to leave
  // m_sources slots.
  LoopbackCalls::SetSourceLimit(m_sources + CSoundDevice::kStreamSources);
  ASSERT_TRUE(m_device.Init());
  ASSERT_EQ(m_device.GetSourceCount(), m_sources);
  BindSoundDevice(&m_device);
}

// Unbinds before the member device is destroyed, or the wave layer would keep a dangling pointer.
void BoundDeviceTest::TearDown() { BindSoundDevice(nullptr); }

RwaOsWave* BoundDeviceTest::LoadWave(const char* name, int is3D,
                                     const std::vector<std::int16_t>& samples) {
  const std::string path = Path((std::string(name) + ".wav").c_str());
  WriteBytes(path, MonoWave(samples.empty() ? Sine(440, 22050) : samples));
  auto* wave = new RwaOsWave;
  if (!wave->LoadFromFile(path.c_str(), name, is3D)) {
    delete wave;
    return nullptr;
  }
  // This is the caller's reference; a refused wave has not been given one and is deleted directly.
  wave->AddRef();
  return wave;
}

}  // namespace audiotest
