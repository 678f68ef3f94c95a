#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/MediaClock.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace mediatest {

// A media clock that moves only when the test advances it. Settle blocks until every attached
// streaming thread has finished its pass and waits on the clock again. Installed for the life
// of the object.
class TestClock final : public MediaClock {
 public:
  TestClock();
  ~TestClock() override;
  int64_t Now() override;
  void WaitUntil(int64_t until, const std::atomic<bool>& wake) override;
  void Wake() override;
  void Attach() override;
  void Detach() override;

  void Advance(int64_t delta);
  void Settle();

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_settled;
  int64_t m_now = 0;
  uint64_t m_generation = 0;
  int m_attached = 0;
  std::map<std::thread::id, uint64_t> m_waiting;
};

// An OpenAL Soft loopback device (stereo float at 44100 Hz) made current for the life of the
// object; Render mixes frames on the calling thread.
class LoopbackAudio {
 public:
  LoopbackAudio();
  ~LoopbackAudio();
  bool Ok() const { return m_context != nullptr; }
  // Appends frames stereo frames (left, right) to out.
  void Render(int frames, std::vector<float>* out);

 private:
  ALCdevice_struct* m_device = nullptr;
  ALCcontext_struct* m_context = nullptr;
};

// The generated clip and track written into dir (made when missing); their paths.
std::string WriteClip(const std::string& dir, const char* name = "clip.avi");
std::string WriteTrack(const std::string& dir, const char* name = "track01.wma");

// The whole track decoded independently of the graphs: interleaved 16-bit stereo.
std::vector<int16_t> DecodeTrack(const std::string& path);

}  // namespace mediatest
