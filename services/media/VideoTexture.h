#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/media/MediaGraph.h"

class CWMFile;

// The video renderer of the texture player: accepts 24-bit RGB video only and copies each
// sample into the frame buffer bottom-up (the sample's first row becomes the buffer's last).
// Samples arrive on the streaming thread; the main thread takes the newest complete frame.
class Sampler final : public MediaVideoSink {
 public:
  int32_t CheckMediaType(const MediaType& type) override;
  int32_t DoRenderSample(const uint8_t* rows, int stride, int height) override;

  // The accepted format's bitmap header.
  const MediaBitmapHeader& GetHeader() const { return m_header; }
  // The frame buffer the main thread reads: the newest complete frame is swapped in first.
  // Null without a buffer. Valid until the next call or FreeBuffer.
  const uint8_t* TakeFrame();
  int FrameCount() const;
  void FreeBuffer();

 private:
  mutable std::mutex m_mutex;
  MediaBitmapHeader m_header{};
  std::vector<uint8_t> m_back;   // written by the streaming thread
  std::vector<uint8_t> m_front;  // read by the main thread
  bool m_fresh = false;
  int m_frames = 0;
};

// The video texture player: one process-wide graph whose frames the render device uploads
// into the video texture. Main thread only.
namespace VideoTexture {
// Closes the player and plays the file (a media name, see MediaNames.h); 1 on success, 0 when
// the name or the file is refused, connecting or running fails (logged).
int Open(const char* fileName, int loop);
void Close();
int IsOpen();
int IsLooping();
void SetPlayRange(int64_t start, int64_t stop);
void Rewind();
void Pause();
void Run();
// The frame buffer (bottom-up, 24-bit blue-green-red rows) or null when closed. Fills the
// width, the height and the colour of the buffer's first pixel (its bytes in buffer order
// / 255, then 1).
const uint8_t* GetFrame(int* width, int* height, float colour[4]);
// Takes every pending graph event; a completion closes the player when loop is clear, else
// rewinds to the play range.
void OnEvents();
// The player the graph's event messages name (the application's mode-5 player).
void SetEventPlayer(CWMFile* player);
// The sampler of the open graph (null when closed).
Sampler* GetSampler();
}  // namespace VideoTexture
