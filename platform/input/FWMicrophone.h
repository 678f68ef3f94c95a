#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

// The newest samples of a stream: a fixed ring that a producer thread writes and a reader
// copies from, each under the ring's lock.
class FWSampleRing {
 public:
  explicit FWSampleRing(int capacity);

  void Write(const float* samples, int count);
  // Copies the newest min(count, stored) samples, oldest first; answers how many.
  int ReadLatest(float* out, int count) const;
  int GetStored() const;
  int GetCapacity() const { return static_cast<int>(m_samples.size()); }
  void Clear();

 private:
  mutable std::mutex m_lock;
  std::vector<float> m_samples;
  int m_next = 0;    // where the next sample goes
  int m_stored = 0;  // up to the capacity
};

// The default recording device over SDL: mono float samples gathered on SDL's audio thread
// into a ring of the newest second or so.
class FWMicrophone {
 public:
  static constexpr int kWantedRate = 44100;
  static constexpr int kRingSamples = 65536;

  FWMicrophone();
  ~FWMicrophone();
  FWMicrophone(const FWMicrophone&) = delete;
  FWMicrophone& operator=(const FWMicrophone&) = delete;

  // Opens and starts the default recording device; false when the system has none or SDL's
  // audio cannot start.
  bool Open();
  void Close();
  bool IsOpen() const { return m_device != 0; }
  // The device's sample rate (0 while closed).
  int GetSampleRate() const { return m_rate; }
  // The newest samples, oldest first; answers how many were copied.
  int ReadLatest(float* out, int count) const { return m_ring.ReadLatest(out, count); }

 private:
  static void Capture(void* user, std::uint8_t* stream, int bytes);

  std::uint32_t m_device = 0;
  int m_rate = 0;
  bool m_audioStarted = false;
  FWSampleRing m_ring;
};
