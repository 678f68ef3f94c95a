#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/MediaTypes.h"

// Receives the decoded video of a graph on its streaming thread. The graph offers one media
// type (24-bit blue-green-red rows, first row the top of the picture); a sink that refuses it
// is not connected.
class MediaVideoSink {
 public:
  virtual ~MediaVideoSink() = default;
  // kMediaOk to accept the type.
  virtual int32_t CheckMediaType(const MediaType& type) = 0;
  // One sample: height rows of stride bytes, first row the top of the picture.
  virtual int32_t DoRenderSample(const uint8_t* rows, int stride, int height) = 0;
};

struct MediaGraphFile;

// A playback graph over one media file: its demuxer and decoders, the audio renderer (an
// OpenAL source streamed from the decoded samples) and the video output to a sink. Running
// graphs decode on their own streaming thread, paced by the media clock. Positions are in
// 100-nanosecond units. Events are queued in the graph and announced to the window with the
// notify message. Calls come from one controlling thread at a time.
class MediaGraph {
 public:
  MediaGraph();
  ~MediaGraph();
  MediaGraph(const MediaGraph&) = delete;
  MediaGraph& operator=(const MediaGraph&) = delete;

  // Opens the file (native path) as the graph's source.
  int32_t Load(const char* path);
  // Opens the bytes of a whole file (name: for the format guess only) as the source.
  int32_t LoadBytes(std::vector<uint8_t> bytes, const char* name);
  bool HasAudio() const;
  bool HasVideo() const;
  // Renders the audio stream into the OpenAL output.
  int32_t RenderAudio();
  // Connects the video stream to the sink with the one offered type.
  int32_t ConnectVideo(MediaVideoSink* sink);
  int VideoWidth() const;
  int VideoHeight() const;

  int32_t Run();
  int32_t Pause();
  int32_t Stop();
  bool IsRunning() const;

  // Start (0) and stop (the duration) positions; the current position.
  int64_t GetStartPosition() const { return 0; }
  int64_t GetStopPosition() const;
  int64_t GetCurrentPosition();
  // Seeks to current (absolute) and plays until stop.
  int32_t SetPositions(int64_t current, int64_t stop);

  // Basic audio: hundredths of a decibel.
  int32_t PutVolume(long volume);
  long GetVolume() const { return m_volume; }

  // Events are announced by posting message (wParam 0, lParam param) to the window queue.
  void SetNotifyWindow(uint32_t message, intptr_t param);
  // Takes the next queued event; false when none waits.
  bool GetEvent(long* code, intptr_t* param1, intptr_t* param2);

 private:
  int32_t Open(std::unique_ptr<MediaGraphFile> file, const char* path);
  void StartThread();
  void StopThread();
  void ThreadMain();
  // One pass of the streaming thread; the time of its next pass.
  int64_t Pass();
  void QueueEvent(long code);
  void SeekLocked(int64_t position);
  void WakeThread();

  std::unique_ptr<MediaGraphFile> m_file;
  MediaVideoSink* m_sink = nullptr;
  bool m_audioRendered = false;
  long m_volume = 0;

  mutable std::mutex m_mutex;  // the file, the positions and the state below
  enum class State { Stopped, Paused, Running } m_state = State::Stopped;
  int64_t m_base = 0;      // clock time of position 0 while running
  int64_t m_position = 0;  // position while not running
  int64_t m_stop = 0;
  bool m_completed = false;
  std::thread m_thread;
  std::atomic<bool> m_quit{false};
  std::atomic<bool> m_wake{false};

  std::mutex m_eventMutex;
  std::deque<long> m_events;
  uint32_t m_notifyMessage = 0;
  intptr_t m_notifyParam = 0;
};

// Gain of a basic-audio volume.
float MediaVolumeToGain(long volume);
