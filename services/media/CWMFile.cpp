/*
 * Plays media through one graph at a time: audio graphs are built on a worker thread, windowed
 * video graphs on the calling thread. Both ways of opening first close the previous graph, read
 * the whole file into memory, then build a local graph that moves into m_graph once it runs.
 * m_open is set after that move, so code that sees it set finds a graph. Closing joins the worker
 * before it touches the graph. Video frames end in CVideoWindow, where the streaming thread copies
 * them in and readers copy them out under one mutex.
 */
#include "services/media/CWMFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "services/media/MediaNames.h"
#include "platform/os/OsGLWindow.h"

int32_t CVideoWindow::CheckMediaType(const MediaType& type) {
  if (!(type.subtype == kMediaSubtypeRGB24) || type.format == nullptr ||
      type.formatSize < uint32_t(kMediaVideoInfo2Size)) {
    return kMediaFail;
  }
  MediaBitmapHeader header;
  // The format block is plain bytes with no promised alignment, so the header is copied out rather
  // than read through a cast pointer.
  std::memcpy(&header, type.format + kMediaBitmapHeaderOffset, sizeof header);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_width = header.width;
  // A bitmap header can carry a negative height to mark top-down rows; the magnitude is the row
  // count.
  m_height = std::abs(header.height);
  // The count restarts with each accepted format, so CopyFrame refuses the blank buffer until a
  // sample arrives. m_serial is left running.
  m_frames = 0;
  m_pixels.assign(size_t(m_width) * size_t(m_height) * 3, 0);
  return kMediaOk;
}

int32_t CVideoWindow::DoRenderSample(const uint8_t* rows, int stride, int height) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const size_t row = size_t(m_width) * 3;
  // A sample that does not match the accepted size is dropped but still answered with kMediaOk;
  // the stored frame and both counters stay as they were.
  if (height != m_height || size_t(stride) < row) {
    return kMediaOk;
  }
  for (int y = 0; y < height; ++y) {
    // Source rows may be padded while stored rows are packed: at width 318 a row is 954 bytes, and
    // with a stride of 956 the last two are skipped.
    std::memcpy(&m_pixels[size_t(y) * row], rows + size_t(y) * size_t(stride), row);
  }
  ++m_frames;
  ++m_serial;
  return kMediaOk;
}

void CVideoWindow::SetRect(int left, int top, int right, int bottom) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_rect[0] = left;
  m_rect[1] = top;
  m_rect[2] = right;
  m_rect[3] = bottom;
}

void CVideoWindow::GetRect(int rect[4]) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memcpy(rect, m_rect, sizeof m_rect);
}

bool CVideoWindow::CopyFrame(std::vector<uint8_t>* pixels, int* width, int* height) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_frames == 0) {
    return false;
  }
  *pixels = m_pixels;
  *width = m_width;
  *height = m_height;
  return true;
}

int CVideoWindow::FrameCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frames;
}

int64_t CVideoWindow::FrameSerial() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_serial;
}

CWMFile::CWMFile(int mode) : m_mode(mode) {}

CWMFile::~CWMFile() {
  // Close already joins the worker and releases the graph, so the two calls after it find nothing
  // left to do. The join is essential: destroying a joinable std::thread ends the program.
  Close();
  StopAndClose();
  WaitForOpening();
}

long CWMFile::VolumeFromGain(float gain) {
  // Zero has no finite logarithm, so it and negative gains take the silent value.
  if (gain <= 0.0f) {
    return kMediaVolumeSilent;
  }
  // Twenty decibels per factor of ten, in hundredths: gain 1 gives 0, 0.5 gives -602 and 0.1 gives
  // -2000. The cast truncates toward zero.
  return long(std::log10(gain) * 2000.0f);
}

long CWMFile::GetAudioVolume() const {
  return IsOpen() && m_graph->HasAudio() ? m_graph->GetVolume() : 0;
}

void CWMFile::WaitForOpening() {
  // A worker that has finished still counts as joinable until joined, and assigning a new thread
  // over it would end the program. After the join, further calls return at once.
  if (m_worker.joinable()) {
    m_worker.join();
  }
}

void CWMFile::ReleaseGraph() {
  if (m_graph != nullptr) {
    m_graph->SetNotifyWindow(0, 0);
    m_graph->Stop();
    m_graph.reset();
  }
}

int CWMFile::OpenAsync(int trackIndex, const char* pattern) {
  // This also joins an earlier worker, so the track index and file name below are not changed
  // under a running one.
  Close();
  // Zero keeps the stored index. A new index stays stored even if the opening then fails.
  if (trackIndex != 0) {
    m_trackIndex = trackIndex;
  }
  char formatted[kFileNameChars];
  std::vector<uint8_t> bytes;
  if (!FormatMediaPattern(pattern, m_trackIndex, formatted, sizeof formatted) ||
      !ReadMediaFile(formatted, &bytes)) {
    return 0;
  }
  // Copies up to and including the terminator, turning slashes round: "Data/a.wma" is stored as
  // "Data\a.wma". Both arrays have the same size and the formatted name fitted, so the terminator
  // is always met.
  for (size_t i = 0; i < sizeof m_fileName; ++i) {
    m_fileName[i] = formatted[i] == '/' ? '\\' : formatted[i];
    if (formatted[i] == '\0') {
      break;
    }
  }
  // Set before the thread starts; otherwise a quick worker could clear the flag first and leave it
  // stuck at 1.
  m_opening.store(1);
  m_worker =
      std::thread([this, data = std::move(bytes)]() mutable { BuildAudioGraph(std::move(data)); });
  return 1;
}

void CWMFile::BuildAudioGraph(std::vector<uint8_t> bytes) {
  // Open is clear here: nothing to wait for.
  ReleaseGraph();
  auto graph = std::make_unique<MediaGraph>();
  graph->SetNotifyWindow(kMediaEventMessage, reinterpret_cast<intptr_t>(this));
  // Runs on the worker. Each step needs the one before it, and a failure leaves m_graph empty and
  // m_open clear.
  bool ok = graph->LoadBytes(std::move(bytes), m_fileName) == kMediaOk &&
            graph->RenderAudio() == kMediaOk;
  if (ok) {
    m_start = graph->GetStartPosition();
    m_stop = graph->GetStopPosition();
    ok = graph->Run() == kMediaOk;
  }
  if (ok) {
    // SetVolume merely stores the gain while the player is not open, so the stored gain is applied
    // to the new graph here.
    graph->PutVolume(VolumeFromGain(m_volume.load()));
    m_graph = std::move(graph);
    m_paused.store(0);
    m_loop.store(1);
    // Stored after the graph, positions and flags, so a thread that sees the player open also sees
    // those. Music loops by default, replacing a SetLoop made while opening.
    m_open.store(1);
  } else {
    graph->SetNotifyWindow(0, 0);
  }
  // Cleared on success and failure alike, after m_open, so once IsOpening turns false IsOpen tells
  // the outcome.
  m_opening.store(0);
}

int CWMFile::OpenInWindow(const char* fileName, int left, int top, int right, int bottom,
                          int loop) {
  StopAndClose();
  Close();
  std::vector<uint8_t> bytes;
  if (!ReadMediaFile(fileName, &bytes)) {
    return 0;
  }
  std::snprintf(m_fileName, sizeof m_fileName, "%s", fileName);
  auto graph = std::make_unique<MediaGraph>();
  graph->SetNotifyWindow(kMediaEventMessage, reinterpret_cast<intptr_t>(this));
  if (graph->LoadBytes(std::move(bytes), fileName) != kMediaOk) {
    return 0;
  }
  bool rendered = graph->HasAudio() && graph->RenderAudio() == kMediaOk;
  MediaVideoSink* output = m_extraFilter != nullptr ? m_extraFilter : &m_videoWindow;
  // The connection stands left of the || so that video is tried even when audio already rendered.
  // Either stream alone is enough to go on.
  rendered = (graph->HasVideo() && graph->ConnectVideo(output) == kMediaOk) || rendered;
  if (!rendered) {
    return 0;
  }
  m_start = graph->GetStartPosition();
  m_stop = graph->GetStopPosition();
  // A zero right or bottom edge means the full window: (10, 20, 0, 0) in an 800 by 600 window
  // becomes (0, 0, 800, 600).
  if (right == 0 || bottom == 0) {
    left = top = 0;
    OsGetGLWindowSize(&right, &bottom);
  }
  m_videoWindow.SetRect(left, top, right, bottom);
  m_rect[0] = left;
  m_rect[1] = top;
  m_rect[2] = right;
  m_rect[3] = bottom;
  if (graph->Run() != kMediaOk) {
    return 0;
  }
  graph->PutVolume(VolumeFromGain(m_volume.load()));
  m_graph = std::move(graph);
  m_open.store(1);
  m_paused.store(0);
  m_loop.store(loop != 0 ? 1 : 0);
  // The extra filter serves one successful opening; the failure returns above leave it set for the
  // next attempt.
  m_extraFilter = nullptr;
  return 1;
}

void CWMFile::Close() {
  // An opening in progress finishes first: the worker owns the graph until then.
  WaitForOpening();
  if (!IsOpen()) {
    return;
  }
  m_open.store(0);
  m_paused.store(0);
  m_loop.store(0);
  ReleaseGraph();
}

// Unlike Close, this leaves the paused and loop flags as they are.
void CWMFile::StopAndClose() {
  WaitForOpening();
  if (!IsOpen()) {
    return;
  }
  ReleaseGraph();
  m_open.store(0);
}

void CWMFile::Pause() {
  if (IsOpen()) {
    m_paused.store(1);
    m_graph->Pause();
  }
}

void CWMFile::Resume() {
  if (IsOpen()) {
    m_paused.store(0);
    m_graph->Run();
  }
}

void CWMFile::Rewind() {
  if (IsOpen()) {
    m_graph->SetPositions(m_start, m_stop);
  }
}

void CWMFile::Seek(float seconds) {
  if (IsOpen()) {
    // Graph positions count 100-nanosecond units, so 1.5 seconds becomes 15000000. The product is
    // taken in double because a float holds exact units only up to about 1.7 seconds.
    m_graph->SetPositions(int64_t(double(seconds) * 10000000.0), m_stop);
  }
}

float CWMFile::GetPosition() {
  return IsOpen() ? float(double(m_graph->GetCurrentPosition()) * 1e-7) : 0.0f;
}

void CWMFile::SetVolume(float gain) {
  m_volume.store(gain);
  if (IsOpen() && m_graph->HasAudio()) {
    m_graph->PutVolume(VolumeFromGain(gain));
  }
}

void CWMFile::SetWindowRect(int left, int top, int right, int bottom) {
  if (!IsOpen()) {
    return;
  }
  if (right == 0 || bottom == 0) {
    left = top = 0;
    OsGetGLWindowSize(&right, &bottom);
  }
  m_rect[0] = left;
  m_rect[1] = top;
  m_rect[2] = right;
  m_rect[3] = bottom;
  m_videoWindow.SetRect(left, top, right, bottom);
}

bool CWMFile::GetEvent(long* code) {
  intptr_t p1 = 0, p2 = 0;
  // The two event parameters are discarded, and code is left untouched when the player is not
  // open.
  return HasEventSource() && m_graph->GetEvent(code, &p1, &p2);
}

std::vector<CWMFile*>& GetMediaPlayerList() {
  static std::vector<CWMFile*> list;
  return list;
}

bool IsInMediaPlayerList(const CWMFile* player) {
  const std::vector<CWMFile*>& list = GetMediaPlayerList();
  // Compares addresses without dereferencing player, so a pointer carried by a message can be
  // checked before it is used.
  return player != nullptr && std::find(list.begin(), list.end(), player) != list.end();
}
