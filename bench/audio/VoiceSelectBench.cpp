// Choosing the 32 device slots among 2,000 looping 3D voices, every frame for 10,000 frames,
// while the listener walks through them: the voice selection (distance test of every voice,
// the audible ones ordered, the nearest 32 given their slots) against std::partial_sort of the
// same distances, which the baseline takes each frame from the same voices in the same list.
// The device runs over OpenAL entry points that do nothing, so both sides measure the choice
// and not the mixer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/device/CSoundDevice.h"
#include "audio/rw/RwaDevice.h"
#include "audio/rw/RwaVirtualVoice.h"
#include "audio/rw/RwaWave.h"
#include "core/CResourcePack.h"
#include "core/PackTestFiles.h"
#include "support/Ratio.h"
#include "tools/wavegen/ContentWaves.h"

namespace {

constexpr int kVoices = 2000;
constexpr int kSlots = 32;
constexpr int kFrames = 10000;
constexpr float kRange = 60.0f;

// OpenAL entry points that accept every call: 32 sources, sources that keep playing.
int g_sources = 0;
// The handles only have to be non-null, so the address of the source counter serves as both device
// and context; none of these functions looks behind the pointer.
ALCdevice* const kDevice = reinterpret_cast<ALCdevice*>(&g_sources);
const ALCchar* GetString(ALCdevice*, ALCenum) { return ""; }
ALCdevice* OpenDevice(const ALCchar*) { return kDevice; }
ALCcontext* CreateContext(ALCdevice*, const ALCint*) {
  return reinterpret_cast<ALCcontext*>(&g_sources);
}
ALCboolean MakeCurrent(ALCcontext*) { return ALC_TRUE; }
void DestroyContext(ALCcontext*) {}
ALCboolean CloseDevice(ALCdevice*) { return ALC_TRUE; }
const ALchar* AlString(ALenum) { return nullptr; }
ALenum NoError() { return AL_NO_ERROR; }
void GenSources(ALsizei n, ALuint* ids) {
  for (ALsizei i = 0; i < n; ++i) {
    // Ids run from 1 to 32. Every later request gets 0, and the Scene constructor stops the run
    // unless the device reports exactly kSlots sources.
    ids[i] = g_sources < kSlots ? ALuint(++g_sources) : 0;
  }
}
void GenBuffers(ALsizei n, ALuint* ids) {
  for (ALsizei i = 0; i < n; ++i) {
    // All buffers may share the name 1 because BufferData ignores both the name and the samples.
    ids[i] = 1;
  }
}
void Names(ALsizei, const ALuint*) {}
void BufferData(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei) {}
void SourceI(ALuint, ALenum, ALint) {}
void SourceF(ALuint, ALenum, ALfloat) {}
void Source3F(ALuint, ALenum, ALfloat, ALfloat, ALfloat) {}
void SourceOp(ALuint) {}
// Every source reports that it is playing, so no source ever looks finished to the device.
void GetSourceI(ALuint, ALenum, ALint* value) { *value = AL_PLAYING; }
void ListenerFV(ALenum, const ALfloat*) {}
void DistanceModel(ALenum) {}

// The initialiser is positional and must follow the member order of SSoundCalls. Entries with the
// same signature, such as GenSources and GenBuffers, could be swapped without a compile error.
const SSoundCalls kQuietCalls{GetString,   OpenDevice,   CreateContext, MakeCurrent, DestroyContext,
                              CloseDevice, AlString,     NoError,       GenSources,  Names,
                              GenBuffers,  Names,        BufferData,    SourceI,     SourceF,
                              Source3F,    SourceOp,     SourceOp,      SourceOp,    GetSourceI,
                              ListenerFV,  DistanceModel};

// The listener's walk: frame f of kFrames along a closed loop through the voices.
PVec3 ListenerAt(int frame) {
  // One loop takes kFrames frames, in which x swings once and z three times. At frame 2,500 the
  // angle is a quarter turn, giving x near 0 and z near -120; frame 10,000 is back at (120, 0, 0).
  const float a = 6.2831853f * float(frame % kFrames) / float(kFrames);
  return {120.0f * std::cos(a), 0.0f, 120.0f * std::sin(3.0f * a)};
}

struct Scene {
  Scene() {
    char folder[] = "/tmp/bench_voices.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      std::abort();
    }
    dir = folder;
    pack = new CResourcePack(packtest::BuildPack(dir, {}).c_str());
    // 2,205 samples at 22,050 per second make a loop of a tenth of a second. The size passed on is
    // in bytes, hence the factor 2 for 16-bit samples.
    const std::vector<std::int16_t> samples(2205, 1000);
    const std::vector<std::uint8_t> file =
        BuildWaveFile(1, 16, 22050, samples.data(), samples.size() * 2);
    packtest::WriteText(dir + "/loop.wav", std::string(file.begin(), file.end()));
    if (!device.Init() || device.GetSourceCount() != kSlots) {
      std::abort();
    }
    BindSoundDevice(&device);
    wave = new RwaOsWave;
    wave->AddRef();
    if (!wave->LoadFromFile((dir + "/loop.wav").c_str(), "loop", 1)) {
      std::abort();
    }
    // The fixed seed puts the voices in the same places on every run, so results can be compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(-200.0f, 200.0f);
    for (int i = 0; i < kVoices; ++i) {
      RwaVirtualVoice* voice = RwaVirtualVoice::Create();
      voice->AddRef();
      voice->SetWave(wave);
      voice->SetLoop(1);
      // About 2,000 voices over 400 by 400 units leave some 140 within 60 units of the listener,
      // well above the 32 slots. The walk stays within 120 of the centre on each axis, so this
      // circle never leaves the field.
      voice->SetMaxDistance(kRange);
      const PVec3 p{place(rng), place(rng) * 0.1f, place(rng)};
      voice->SetPosition(p);
      voice->SetPlaying(1);
      voices.push_back(voice);
    }
  }
  // Voices go before the wave they were given, and the device is unbound before it is shut down.
  ~Scene() {
    for (RwaVirtualVoice* voice : voices) {
      voice->Release();
    }
    wave->Release();
    BindSoundDevice(nullptr);
    device.Shutdown();
    delete pack;
  }

  std::string dir;
  CResourcePack* pack = nullptr;
  CSoundDevice device{kQuietCalls};
  RwaOsWave* wave = nullptr;
  std::vector<RwaVirtualVoice*> voices;
};

// Both benchmarks share this scene, so they measure the same voices at the same positions. It is
// built on first use.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_VoiceSelect(benchmark::State& state) {
  Scene& scene = TheScene();
  int frame = 0;
  for (auto _ : state) {
    RwaListener::SetPosition(ListenerAt(frame++));
    // The request precedes the update in every pass, so each iteration pays for a selection at the
    // new listener position.
    RequestVoiceSelection();
    UpdateVirtualVoices();
  }
  benchmark::DoNotOptimize(scene.device.GetActiveSlotCount());
  state.counters["sounding"] = scene.device.GetActiveSlotCount();
}
// The fixed iteration count makes each side walk exactly one full loop. It also adds
// "/iterations:10000" to the run name, which the ratio below has to repeat.
BENCHMARK(BM_VoiceSelect)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_PartialSort(benchmark::State& state) {
  // Called only to make sure the voices exist before the list is walked.
  TheScene();
  struct Entry {
    float distance;
    int index;
  };
  // Allocated once, outside the timing. The walk below writes one entry per listed voice, so the
  // list must not hold more than kVoices.
  std::vector<Entry> entries(kVoices);
  int frame = 0;
  for (auto _ : state) {
    const PVec3 l = ListenerAt(frame++);
    int i = 0;
    for (RwaVirtualVoice* voice = RwaVirtualVoice::GetHead(); voice != nullptr;
         voice = voice->GetNext(), ++i) {
      const PVec3& p = voice->GetPosition();
      const float dx = l.x - p.x, dy = l.y - p.y, dz = l.z - p.z;
      entries[std::size_t(i)] = {std::sqrt(dx * dx + dy * dy + dz * dz), i};
    }
    // Only the first 32 entries end up in order and the rest are left unspecified, which does no
    // harm because every frame refills the array.
    std::partial_sort(entries.begin(), entries.begin() + kSlots, entries.end(),
                      [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
    benchmark::DoNotOptimize(entries.data());
  }
}
BENCHMARK(BM_PartialSort)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

KORVANTA_RATIO("voice_select_vs_partial_sort", "BM_VoiceSelect/iterations:10000",
               "BM_PartialSort/iterations:10000");
