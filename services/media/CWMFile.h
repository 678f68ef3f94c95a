#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/MediaGraph.h"

// The graph event message of the media players; its lParam is the player concerned.
constexpr uint32_t kMediaEventMessage = 0x0500;

// The window video's output: keeps the newest frame (24-bit rows, first row the top) and the
// rectangle of the game window it is shown in. Frames arrive on the streaming thread.
class CVideoWindow final : public MediaVideoSink {
 public:
  int32_t CheckMediaType(const MediaType& type) override;
  int32_t DoRenderSample(const uint8_t* rows, int stride, int height) override;

  void SetRect(int left, int top, int right, int bottom);
  void GetRect(int rect[4]) const;
  // Copies the newest frame; false before the first one.
  bool CopyFrame(std::vector<uint8_t>* pixels, int* width, int* height) const;
  int FrameCount() const;
  // Frames delivered since construction, across every opening: a new value means a new frame.
  int64_t FrameSerial() const;

 private:
  mutable std::mutex m_mutex;
  int m_width = 0;
  int m_height = 0;
  int m_frames = 0;
  int64_t m_serial = 0;
  std::vector<uint8_t> m_pixels;
  int m_rect[4] = {0, 0, 0, 0};
};

// A media player: compressed music streamed to the sound output, opened on a worker thread,
// or a video shown in the game window. Main thread only, except for the worker it starts.
class CWMFile {
 public:
  static constexpr int kFileNameChars = 260;

  explicit CWMFile(int mode);
  ~CWMFile();
  CWMFile(const CWMFile&) = delete;
  CWMFile& operator=(const CWMFile&) = delete;

  // Closes the player and opens the pattern formatted with the track index (a nonzero index
  // replaces the stored one) on a worker thread. Answers 1 at once; 0 when the pattern or the
  // name is refused or the file cannot be read (the player stays closed).
  int OpenAsync(int trackIndex, const char* pattern);
  int OpenAsync1(const char* pattern) { return OpenAsync(1, pattern); }
  // Builds the window-video graph on the calling thread; 1 on success.
  int OpenInWindow(const char* fileName, int left, int top, int right, int bottom, int loop);
  // Waits for an opening in progress; when open, stops and releases the graph.
  void Close();
  // Blocks until an opening in progress has finished.
  void WaitForOpening();
  void StopAndClose();
  void Pause();
  void Resume();
  void Rewind();
  void Seek(float seconds);
  float GetPosition();
  void SetVolume(float gain);
  void SetWindowRect(int left, int top, int right, int bottom);
  // The filter the next window video sends its frames to (in place of the video window).
  void SetExtraFilter(MediaVideoSink* filter) { m_extraFilter = filter; }

  // The basic-audio volume (hundredths of a decibel) for a gain.
  static long VolumeFromGain(float gain);
  // The graph's basic-audio volume; 0 without a graph with audio.
  long GetAudioVolume() const;

  int GetMode() const { return m_mode; }
  bool IsOpen() const { return m_open.load() != 0; }
  bool IsOpening() const { return m_opening.load() != 0; }
  bool IsPaused() const { return m_paused.load() != 0; }
  bool IsLooping() const { return m_loop.load() != 0; }
  void SetLoop(bool loop) { m_loop.store(loop ? 1 : 0); }
  int GetTrackIndex() const { return m_trackIndex; }
  const char* GetFileName() const { return m_fileName; }
  int64_t GetStartPosition() const { return m_start; }
  int64_t GetStopPosition() const { return m_stop; }
  const CVideoWindow& GetVideoWindow() const { return m_videoWindow; }

  // Event source of an open player: takes the next pending event; false when none waits.
  bool HasEventSource() const { return IsOpen() && m_graph != nullptr; }
  bool GetEvent(long* code);

 private:
  void BuildAudioGraph(std::vector<uint8_t> bytes);
  void ReleaseGraph();

  const int m_mode;
  std::atomic<int> m_open{0};
  std::atomic<int> m_paused{0};
  std::atomic<int> m_loop{0};
  std::atomic<int> m_opening{0};
  std::atomic<float> m_volume{1.0f};
  MediaVideoSink* m_extraFilter = nullptr;
  std::unique_ptr<MediaGraph> m_graph;
  CVideoWindow m_videoWindow;
  int m_trackIndex = 1;
  int64_t m_start = 0;
  int64_t m_stop = 0;
  int m_rect[4] = {0, 0, 0, 0};
  char m_fileName[kFileNameChars] = {};
  std::thread m_worker;
};

// The players of the streamed-music nodes, beside the application's three. The application
// deletes them at shutdown.
std::vector<CWMFile*>& GetMediaPlayerList();
bool IsInMediaPlayerList(const CWMFile* player);
