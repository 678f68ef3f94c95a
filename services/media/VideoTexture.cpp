/*
 * Plays one video into memory so that its frames can be used as a texture. The graph's streaming
 * thread writes each sample into the sampler's back buffer, and GetFrame on the main thread swaps
 * the newest one to the front. Graph, sampler and play range live in a single global state, filled
 * by Open only after the graph runs and emptied by Close. OnEvents must be called regularly, since
 * looping and closing at the end of the video happen there.
 */
#include "services/media/VideoTexture.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "services/media/CWMFile.h"
#include "services/media/MediaNames.h"
#include "core/CLogFile.h"

int32_t Sampler::CheckMediaType(const MediaType& type) {
  if (!(type.subtype == kMediaSubtypeRGB24) || !(type.formatType == kMediaFormatVideoInfo2) ||
      type.format == nullptr || type.formatSize < uint32_t(kMediaVideoInfo2Size)) {
    return kMediaFail;
  }
  MediaBitmapHeader header;
  std::memcpy(&header, type.format + kMediaBitmapHeaderOffset, sizeof header);
  // Zero sizes and other depths are refused here, so the size computation and row copies can rely
  // on three bytes per pixel. A negative height is accepted and used by magnitude.
  if (header.width <= 0 || header.height == 0 || header.bitCount != 24) {
    return kMediaFail;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_header = header;
  const size_t size =
      size_t(header.width) * size_t(std::abs(header.height)) * (header.bitCount / 8u);
  // Both buffers get the same size because they trade places in TakeFrame. A frame taken before
  // the first sample is all zero.
  m_back.assign(size, 0);
  m_front.assign(size, 0);
  m_fresh = false;
  m_frames = 0;
  return kMediaOk;
}

int32_t Sampler::DoRenderSample(const uint8_t* rows, int stride, int height) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // FreeBuffer empties the buffers, so a sample that arrives after it is dropped here.
  if (m_back.empty()) {
    return kMediaOk;
  }
  const size_t row = size_t(m_header.width) * (m_header.bitCount / 8u);
  const int bufferRows = std::abs(m_header.height);
  if (height != bufferRows || size_t(stride) < row) {
    return kMediaOk;
  }
  for (int y = 0; y < height; ++y) {
    // Flips the picture: with 240 rows, sample row 0 lands in buffer row 239 and row 239 in row 0.
    std::memcpy(&m_back[size_t(bufferRows - 1 - y) * row], rows + size_t(y) * size_t(stride), row);
  }
  m_fresh = true;
  ++m_frames;
  return kMediaOk;
}

const uint8_t* Sampler::TakeFrame() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_front.empty()) {
    return nullptr;
  }
  // Swapping exchanges the storage without copying pixels. The streaming thread writes to m_back
  // alone, so the caller can read the returned frame after the lock is released. With no new
  // sample the previous frame is returned again.
  if (m_fresh) {
    m_front.swap(m_back);
    m_fresh = false;
  }
  return m_front.data();
}

int Sampler::FrameCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frames;
}

void Sampler::FreeBuffer() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_back.clear();
  m_front.clear();
  m_fresh = false;
}

namespace {
struct VideoTextureState {
  std::unique_ptr<MediaGraph> graph;
  std::unique_ptr<Sampler> sampler;
  int64_t start = 0;
  int64_t stop = 0;
  int loop = 0;
  int open = 0;
  // Close leaves this set, so it carries over from one video to the next.
  CWMFile* eventPlayer = nullptr;
};

VideoTextureState g_state;
}  // namespace

namespace VideoTexture {

int Open(const char* fileName, int loop) {
  Close();
  VideoTextureState& s = g_state;
  std::vector<uint8_t> bytes;
  auto graph = std::make_unique<MediaGraph>();
  auto sampler = std::make_unique<Sampler>();
  // An unreadable file gets a result code of its own, so it runs through the same check and log
  // line as a load or connect failure.
  int32_t result = ReadMediaFile(fileName, &bytes) ? kMediaOk : kMediaNotFound;
  if (result == kMediaOk) {
    result = graph->LoadBytes(std::move(bytes), fileName);
  }
  if (result == kMediaOk) {
    result = graph->ConnectVideo(sampler.get());
  }
  if (result != kMediaOk) {
    CLogFile::Printf(g_pLogFile, 3, "pGraph->Connect() returned 0x%08x", uint32_t(result));
    return 0;
  }
  result = graph->Run();
  if (result != kMediaOk) {
    CLogFile::Printf(g_pLogFile, 3, "pHLPlayerCtrl->Run() returned 0x%08x", uint32_t(result));
    return 0;
  }
  // The global state is filled only from here on; the failure returns above leave the player
  // closed, as the first Close made it.
  s.start = graph->GetStartPosition();
  s.stop = graph->GetStopPosition();
  graph->SetNotifyWindow(kMediaEventMessage, reinterpret_cast<intptr_t>(s.eventPlayer));
  s.loop = loop;
  s.graph = std::move(graph);
  s.sampler = std::move(sampler);
  s.open = 1;
  return 1;
}

void Close() {
  VideoTextureState& s = g_state;
  // The buffers are freed before the graph stops, so samples still in flight are dropped.
  if (s.sampler != nullptr) {
    s.sampler->FreeBuffer();
  }
  s.loop = 0;
  s.open = 0;
  if (s.graph != nullptr) {
    s.graph->SetNotifyWindow(0, 0);
    s.graph->Stop();
  }
  // The graph goes first: no sample reaches the sampler after it.
  s.graph.reset();
  s.sampler.reset();
}

int IsOpen() { return g_state.open; }

int IsLooping() { return g_state.loop; }

// The range also governs later rewinds and loops. Open replaces it with the file's own range, so
// it has to be set after opening.
void SetPlayRange(int64_t start, int64_t stop) {
  g_state.start = start;
  g_state.stop = stop;
  if (g_state.graph != nullptr) {
    g_state.graph->SetPositions(start, stop);
  }
}

void Rewind() {
  if (g_state.graph != nullptr) {
    g_state.graph->SetPositions(g_state.start, g_state.stop);
  }
}

void Pause() {
  if (g_state.graph != nullptr) {
    g_state.graph->Pause();
  }
}

void Run() {
  if (g_state.graph != nullptr) {
    g_state.graph->Run();
  }
}

const uint8_t* GetFrame(int* width, int* height, float colour[4]) {
  VideoTextureState& s = g_state;
  if (!s.open || s.sampler == nullptr) {
    return nullptr;
  }
  const uint8_t* frame = s.sampler->TakeFrame();
  if (frame == nullptr) {
    return nullptr;
  }
  const MediaBitmapHeader& h = s.sampler->GetHeader();
  *width = h.width;
  *height = std::abs(h.height);
  // The colour comes from the first three bytes of the buffer, which belong to the bottom-left
  // pixel: 51, 102 and 255 give 0.2, 0.4 and 1.
  for (int i = 0; i < 3; ++i) {
    colour[i] = frame[i] / 255.0f;
  }
  colour[3] = 1.0f;
  return frame;
}

void OnEvents() {
  VideoTextureState& s = g_state;
  long code = 0;
  intptr_t p1 = 0, p2 = 0;
  // The graph is tested again on each pass, and the loop goes on until no event is pending.
  while (s.graph != nullptr && s.graph->GetEvent(&code, &p1, &p2)) {
    if (code != kMediaEventComplete) {
      continue;
    }
    if (!s.open || !s.loop) {
      Close();
      return;
    }
    // Looping is a seek back to the start of the range; the graph is neither rebuilt nor run
    // again.
    s.graph->SetPositions(s.start, s.stop);
  }
}

// Takes effect at the next Open; a graph already running keeps the player it was given.
void SetEventPlayer(CWMFile* player) { g_state.eventPlayer = player; }

Sampler* GetSampler() { return g_state.sampler.get(); }

}  // namespace VideoTexture
