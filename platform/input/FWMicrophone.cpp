/*
 * Records from the default microphone into a ring that overwrites its oldest samples. SDL's audio
 * thread enters through Capture and writes, while readers copy the latest stretch without
 * consuming it, so two reads may overlap. The ring's lock keeps a copy from mixing with a write in
 * progress.
 */
#include "platform/input/FWMicrophone.h"

#include <SDL.h>

#include <algorithm>

FWSampleRing::FWSampleRing(int capacity) : m_samples(size_t(std::max(capacity, 1)), 0.0f) {}

void FWSampleRing::Write(const float* samples, int count) {
  if (samples == nullptr || count <= 0) {
    return;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  const int capacity = static_cast<int>(m_samples.size());
  if (count > capacity) {  // only the newest fit
    samples += count - capacity;
    count = capacity;
  }
  for (int i = 0; i < count; ++i) {
    m_samples[size_t(m_next)] = samples[i];
    m_next = (m_next + 1) % capacity;
  }
  m_stored = std::min(capacity, m_stored + count);
}

int FWSampleRing::ReadLatest(float* out, int count) const {
  if (out == nullptr || count <= 0) {
    return 0;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  const int capacity = static_cast<int>(m_samples.size());
  int n = std::min(count, m_stored);
  // Steps back n places from the next write position; adding the capacity keeps the result from
  // going negative. With capacity 8, next 2 and n 5, reading starts at 5 and takes slots 5, 6, 7,
  // 0, 1.
  int start = (m_next - n + capacity) % capacity;
  for (int i = 0; i < n; ++i) {
    out[i] = m_samples[size_t((start + i) % capacity)];
  }
  return n;
}

int FWSampleRing::GetStored() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_stored;
}

void FWSampleRing::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_next = 0;
  m_stored = 0;
}

FWMicrophone::FWMicrophone() : m_ring(kRingSamples) {}

FWMicrophone::~FWMicrophone() { Close(); }

void FWMicrophone::Capture(void* user, std::uint8_t* stream, int bytes) {
  auto* self = static_cast<FWMicrophone*>(user);
  self->m_ring.Write(reinterpret_cast<const float*>(stream), bytes / int(sizeof(float)));
}

bool FWMicrophone::Open() {
  if (m_device != 0) {
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return false;
  }
  // Set before the device is opened, so that Close also stops the audio subsystem when opening
  // fails.
  m_audioStarted = true;
  SDL_AudioSpec want{};
  want.freq = kWantedRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &FWMicrophone::Capture;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the rate may differ from the request. Format and channel count stay mono float, which
  // Capture relies on when it casts the bytes.
  m_device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (m_device == 0) {
    Close();
    return false;
  }
  m_rate = have.freq;
  // A new device starts paused, so the old samples are gone before the callback first runs.
  m_ring.Clear();
  SDL_PauseAudioDevice(m_device, 0);
  return true;
}

void FWMicrophone::Close() {
  // Closing the device ends its callbacks, so the destructor can go on to destroy the ring.
  if (m_device != 0) {
    SDL_CloseAudioDevice(m_device);
  }
  m_device = 0;
  m_rate = 0;
  if (m_audioStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  m_audioStarted = false;
}
