/*
 * Plays a media file by demuxing and decoding it with FFmpeg on one streaming thread, which hands
 * pictures to a sink and sound to an OpenAL source. Loading ends in Open; RenderAudio and
 * ConnectVideo then choose the outputs, and Run starts the thread. ThreadMain repeats Pass under
 * m_mutex and sleeps on the media clock until the time Pass returned or a wake. Calls such as
 * Pause and SetPositions change the shared state under that mutex, then wake the thread. While
 * running, the position is the clock's time minus m_base, otherwise m_position. Events have their
 * own mutex.
 */
#include "platform/media/MediaGraph.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/media/MediaClock.h"
#include "platform/os/OsWindowMessages.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {
constexpr int kAudioBuffers = 4;
// At 48000 Hz one buffer lasts about 85 ms and four about 341 ms, so the 10 ms poll has ample time
// to refill a finished one.
constexpr int kAudioBufferFrames = 4096;
constexpr int64_t kAudioPollPeriod = 100000;  // 10 ms
// Bounds the memory of a stream that is demuxed but not read, such as the audio of a graph where
// only video was connected.
constexpr size_t kMaxQueuedPackets = 512;

// The OpenAL context the graphs play into: the sound device's, current for the process. The
// graphs never open a device of their own: without one the game runs silent, as the device
// has logged.
bool HasAudioContext() { return alcGetCurrentContext() != nullptr; }

// Converts a stream timestamp to 100-nanosecond units, rounding to nearest: pts 3003 in a 1/90000
// base gives 333667. A missing timestamp counts as 0.
int64_t ToMediaTime(int64_t pts, AVRational base) {
  if (pts == AV_NOPTS_VALUE) {
    return 0;
  }
  return av_rescale_q(pts, base, AVRational{1, 10000000});
}

// One decoder of a stream with the packets the demuxer routed to it.
struct StreamDecoder {
  int index = -1;
  AVCodecContext* codec = nullptr;
  std::deque<AVPacket*> packets;
  bool flushed = false;  // the end was sent to the decoder
  bool ended = false;    // the decoder gave its last frame

  void ClearPackets() {
    for (AVPacket* p : packets) {
      av_packet_free(&p);
    }
    packets.clear();
  }
  // Used after a seek. Flushing drops the frames the decoder still buffers and lets it take
  // packets again after the null packet that ended it, so both end flags must be cleared with it.
  void Reset() {
    ClearPackets();
    if (codec != nullptr) {
      avcodec_flush_buffers(codec);
    }
    flushed = ended = false;
  }
  ~StreamDecoder() {
    ClearPackets();
    avcodec_free_context(&codec);
  }
};
}  // namespace

// The demuxer, the decoders and the outputs of a loaded graph.
struct MediaGraphFile {
  // A file read from memory: its bytes, the read position and the reader.
  std::vector<uint8_t> bytes;
  size_t offset = 0;
  AVIOContext* io = nullptr;

  AVFormatContext* format = nullptr;
  bool demuxEnded = false;
  StreamDecoder audio;
  StreamDecoder video;
  AVFrame* frame = nullptr;

  // Video: the converter to 24-bit rows and the decoded frame waiting for its time.
  SwsContext* scaler = nullptr;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pending;
  bool hasPending = false;
  // Media time of the frame in pending, meaningful only while hasPending is set.
  int64_t pendingTime = 0;
  int64_t frameDuration = 0;  // of the stream's frame rate; 0 when unknown
  int64_t videoEnd = -1;      // once decoding ended: when the last frame's time is over
  int64_t lastFrameTime = 0;
  bool videoDone = false;

  // Audio: the resampler to interleaved 16-bit stereo, samples not yet queued, the source.
  SwrContext* resampler = nullptr;
  int sampleRate = 0;
  std::vector<int16_t> samples;
  int64_t skipUntil = 0;  // samples and frames before this position are dropped
  ALuint source = 0;
  ALuint buffers[kAudioBuffers] = {};
  std::vector<ALuint> freeBuffers;
  // Buffers on the source. Once audio is rendered, this and the size of freeBuffers add up to
  // kAudioBuffers between passes.
  int queued = 0;
  bool audioDone = false;

  // The source goes before its buffers because OpenAL refuses to delete a buffer still attached to
  // one. The format context closes before io, which it reads through and, being custom, does not
  // free itself.
  ~MediaGraphFile() {
    if (source != 0) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
      alDeleteSources(1, &source);
      alDeleteBuffers(kAudioBuffers, buffers);
    }
    swr_free(&resampler);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    audio.ClearPackets();
    video.ClearPackets();
    avformat_close_input(&format);
    if (io != nullptr) {
      // The buffer is freed through io because FFmpeg may have replaced the one allocated in
      // LoadBytes.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  // FFmpeg's read callback over bytes. It may return less than asked; at the end it must report
  // AVERROR_EOF, not 0.
  static int ReadBytes(void* opaque, uint8_t* buffer, int size) {
    MediaGraphFile& f = *static_cast<MediaGraphFile*>(opaque);
    const size_t n = std::min(size_t(size), f.bytes.size() - f.offset);
    if (n == 0) {
      return AVERROR_EOF;
    }
    std::memcpy(buffer, f.bytes.data() + f.offset, n);
    f.offset += n;
    return int(n);
  }

  static int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
    MediaGraphFile& f = *static_cast<MediaGraphFile*>(opaque);
    const int64_t size = int64_t(f.bytes.size());
    int64_t to = offset;
    // AVSEEK_FORCE is only a hint that may be combined with the mode, so it is masked off.
    // AVSEEK_SIZE asks for the length and moves nothing.
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return size;
      case SEEK_SET:
        break;
      case SEEK_CUR:
        to = int64_t(f.offset) + offset;
        break;
      case SEEK_END:
        to = size + offset;
        break;
      default:
        return -1;
    }
    // A target equal to size is allowed, and the next read then reports the end. A rejected seek
    // leaves offset as it was.
    if (to < 0 || to > size) {
      return -1;
    }
    f.offset = size_t(to);
    return to;
  }

  // Opens the best stream of a type. On failure d.codec is null and d.index stays -1, which is how
  // HasAudio, HasVideo and ReadPacket know that the stream is absent.
  bool OpenDecoder(StreamDecoder& d, AVMediaType type) {
    const int index = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    if (index < 0) {
      return false;
    }
    const AVCodecParameters* par = format->streams[index]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (decoder == nullptr) {
      return false;
    }
    d.codec = avcodec_alloc_context3(decoder);
    if (d.codec == nullptr || avcodec_parameters_to_context(d.codec, par) < 0 ||
        avcodec_open2(d.codec, decoder, nullptr) < 0) {
      avcodec_free_context(&d.codec);
      return false;
    }
    d.codec->pkt_timebase = format->streams[index]->time_base;
    d.index = index;
    return true;
  }

  // Reads one packet into its stream's queue; false at the end of the file.
  bool ReadPacket() {
    if (demuxEnded) {
      return false;
    }
    AVPacket* packet = av_packet_alloc();
    // A read error is treated like the end of the file, so playback finishes with what was decoded
    // so far. Only a seek clears demuxEnded.
    if (packet == nullptr || av_read_frame(format, packet) < 0) {
      av_packet_free(&packet);
      demuxEnded = true;
      return false;
    }
    StreamDecoder* d = packet->stream_index == audio.index   ? &audio
                       : packet->stream_index == video.index ? &video
                                                             : nullptr;
    // A stream nobody takes (or a queue far ahead of its reader) loses the packet.
    if (d == nullptr || d->codec == nullptr || d->packets.size() >= kMaxQueuedPackets) {
      av_packet_free(&packet);
      return true;
    }
    d->packets.push_back(packet);
    return true;
  }

  // The next decoded frame of a stream into frame; false when the stream has ended.
  bool NextFrame(StreamDecoder& d) {
    while (!d.ended) {
      // Frames are taken out before more input goes in, as one packet can yield several frames.
      // EAGAIN means the decoder needs another packet; any other error ends the stream.
      const int got = avcodec_receive_frame(d.codec, frame);
      if (got == 0) {
        return true;
      }
      if (got != AVERROR(EAGAIN)) {
        d.ended = true;
        break;
      }
      // Reads on until this stream has a packet. Packets of the other stream met on the way are
      // queued for its own decoder.
      while (d.packets.empty() && ReadPacket()) {}
      if (!d.packets.empty()) {
        AVPacket* packet = d.packets.front();
        d.packets.pop_front();
        avcodec_send_packet(d.codec, packet);  // a bad packet is skipped
        av_packet_free(&packet);
      } else if (!d.flushed) {
        d.flushed = true;
        // With no packets left, a null packet, sent once, makes the decoder give out the frames it
        // held back for reordering. The loop then collects them until the decoder reports its end.
        avcodec_send_packet(d.codec, nullptr);
      } else {
        d.ended = true;
      }
    }
    return false;
  }

  // Decodes the next video frame at or after skipUntil into pending.
  bool DecodeVideo() {
    while (NextFrame(video)) {
      const int64_t t =
          ToMediaTime(frame->best_effort_timestamp, format->streams[video.index]->time_base);
      // A seek lands on an earlier key frame, so the frames up to the target are decoded but not
      // shown. The extra 1 absorbs rounding: with skipUntil 333334, a frame at 333333 is kept.
      if (t + 1 < skipUntil) {
        av_frame_unref(frame);
        continue;
      }
      uint8_t* dst[1] = {pending.data()};
      const int dstStride[1] = {width * 3};
      // The converter is reused while size and format stay the same and rebuilt when they change
      // mid-stream. Output keeps the size agreed in ConnectVideo, for which pending was allocated.
      scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                    AVPixelFormat(frame->format), width, height, AV_PIX_FMT_BGR24,
                                    SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr,
                                    nullptr, nullptr);
      if (scaler == nullptr) {
        av_frame_unref(frame);
        // The caller takes false as the end of the stream, so a frame that cannot be converted
        // ends the video.
        return false;
      }
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
      av_frame_unref(frame);
      pendingTime = t;
      hasPending = true;
      return true;
    }
    return false;
  }

  // Appends decoded samples until at least frames stereo frames wait; false at the end.
  bool DecodeAudio(size_t frames) {
    while (samples.size() < frames * 2) {
      if (!NextFrame(audio)) {
        return false;
      }
      const int64_t t =
          ToMediaTime(frame->best_effort_timestamp, format->streams[audio.index]->time_base);
      // An upper bound; n below is the number of frames really written.
      const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
      std::vector<int16_t> out(size_t(std::max(capacity, 0)) * 2);
      uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
      const int n =
          swr_convert(resampler, dst, capacity, const_cast<const uint8_t**>(frame->extended_data),
                      frame->nb_samples);
      av_frame_unref(frame);
      if (n <= 0) {
        continue;
      }
      int64_t first = 0;
      if (t < skipUntil) {
        // Cuts the part of a block that lies before the seek target. A block starting 0.05 s early
        // at 44100 Hz loses 500000 * 44100 / 10000000 = 2205 frames; a block wholly before the
        // target loses all n.
        first = std::min<int64_t>(n, (skipUntil - t) * sampleRate / 10000000);
      }
      samples.insert(samples.end(), out.begin() + first * 2, out.begin() + n * 2);
    }
    return true;
  }
};

// The volume is in hundredths of a decibel, so 0 gives gain 1 and -2000 gives 10^-1 = 0.1. At or
// below the silent limit the gain is exactly 0.
float MediaVolumeToGain(long volume) {
  if (volume <= kMediaVolumeSilent) {
    return 0.0f;
  }
  return std::pow(10.0f, float(volume) / 2000.0f);
}

MediaGraph::MediaGraph() = default;

MediaGraph::~MediaGraph() { Stop(); }

int32_t MediaGraph::Load(const char* path) {
  if (path == nullptr) {
    return kMediaNotFound;
  }
  return Open(std::make_unique<MediaGraphFile>(), path);
}

int32_t MediaGraph::LoadBytes(std::vector<uint8_t> bytes, const char* name) {
  auto file = std::make_unique<MediaGraphFile>();
  file->bytes = std::move(bytes);
  constexpr int kBufferSize = 32768;
  uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
  // The reader keeps file.get() as its context. This stays valid when the unique_ptr is moved into
  // Open and m_file, since the object itself does not move.
  file->io = buffer != nullptr ? avio_alloc_context(buffer, kBufferSize, 0, file.get(),
                                                    &MediaGraphFile::ReadBytes, nullptr,
                                                    &MediaGraphFile::SeekBytes)
                               : nullptr;
  file->format = file->io != nullptr ? avformat_alloc_context() : nullptr;
  if (file->format == nullptr) {
    // Without io nothing owns the buffer yet, so it is freed here. Once io exists, the file's
    // destructor frees both.
    if (file->io == nullptr) {
      av_free(buffer);
    }
    return kMediaFail;
  }
  file->format->pb = file->io;
  file->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  return Open(std::move(file), name != nullptr ? name : "");
}

int32_t MediaGraph::Open(std::unique_ptr<MediaGraphFile> file, const char* path) {
  // Failures come back as result codes; the libraries' own chatter stays quiet.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_FATAL);
    return true;
  }();
  (void)quiet;
  // Joins the streaming thread before the old file is destroyed. Stop locks m_mutex itself, so it
  // must come before the lock below. A load that fails later leaves the graph empty.
  Stop();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_file.reset();
  m_sink = nullptr;
  m_audioRendered = false;
  if (avformat_open_input(&file->format, path, nullptr, nullptr) < 0) {
    return kMediaNotFound;
  }
  if (avformat_find_stream_info(file->format, nullptr) < 0) {
    return kMediaFail;
  }
  file->frame = av_frame_alloc();
  const bool audio = file->OpenDecoder(file->audio, AVMEDIA_TYPE_AUDIO);
  const bool video = file->OpenDecoder(file->video, AVMEDIA_TYPE_VIDEO);
  if (file->frame == nullptr || (!audio && !video)) {
    return kMediaFail;
  }
  // FFmpeg gives the duration in microseconds: 2500000 becomes 25000000, which is 2.5 s. An
  // unknown duration means no stop position.
  m_stop = file->format->duration > 0 ? file->format->duration * 10 : MediaClock::kForever;
  m_position = 0;
  m_completed = false;
  m_file = std::move(file);
  return kMediaOk;
}

// Takes no lock, because RenderAudio calls it with m_mutex held and locking that mutex twice would
// deadlock. The same holds for HasVideo and ConnectVideo.
bool MediaGraph::HasAudio() const { return m_file != nullptr && m_file->audio.codec != nullptr; }

bool MediaGraph::HasVideo() const { return m_file != nullptr && m_file->video.codec != nullptr; }

int MediaGraph::VideoWidth() const { return HasVideo() ? m_file->video.codec->width : 0; }

int MediaGraph::VideoHeight() const { return HasVideo() ? m_file->video.codec->height : 0; }

int32_t MediaGraph::RenderAudio() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!HasAudio()) {
    return kMediaNoStream;
  }
  if (m_audioRendered) {
    return kMediaOk;
  }
  MediaGraphFile& f = *m_file;
  AVCodecContext* c = f.audio.codec;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&f.resampler, &stereo, AV_SAMPLE_FMT_S16, c->sample_rate, &c->ch_layout,
                          c->sample_fmt, c->sample_rate, 0, nullptr) < 0 ||
      swr_init(f.resampler) < 0) {
    return kMediaFail;
  }
  f.sampleRate = c->sample_rate;
  // On failure m_audioRendered stays false, so Pass leaves audio out and the video can still play
  // and complete.
  if (!HasAudioContext()) {
    return kMediaFail;
  }
  // Clears any error left by earlier calls, so that the check below concerns alGenSources only.
  alGetError();
  alGenSources(1, &f.source);
  if (alGetError() != AL_NO_ERROR) {
    f.source = 0;
    return kMediaFail;
  }
  alGenBuffers(kAudioBuffers, f.buffers);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &f.source);
    f.source = 0;
    return kMediaFail;
  }
  f.freeBuffers.assign(f.buffers, f.buffers + kAudioBuffers);
  // Fixed to the listener with no rolloff, the source sounds the same wherever the game's listener
  // is.
  alSourcei(f.source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(f.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(f.source, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcei(f.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  alSourcef(f.source, AL_GAIN, MediaVolumeToGain(m_volume));
  m_audioRendered = true;
  return kMediaOk;
}

int32_t MediaGraph::ConnectVideo(MediaVideoSink* sink) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!HasVideo()) {
    return kMediaNoStream;
  }
  if (sink == nullptr) {
    return kMediaFail;
  }
  MediaGraphFile& f = *m_file;
  f.width = f.video.codec->width;
  f.height = f.video.codec->height;
  if (f.width <= 0 || f.height <= 0) {
    return kMediaFail;
  }
  uint8_t block[kMediaVideoInfo2Size] = {};
  MediaBitmapHeader header{};
  header.size = sizeof header;
  header.width = f.width;
  header.height = f.height;
  header.planes = 1;
  header.bitCount = 24;
  header.sizeImage = uint32_t(f.width * f.height * 3);
  std::memcpy(block + kMediaBitmapHeaderOffset, &header, sizeof header);
  // The format block lives on the stack, so the type's pointer is valid only during
  // CheckMediaType.
  const MediaType type{kMediaSubtypeRGB24, kMediaFormatVideoInfo2, block, sizeof block};
  if (sink->CheckMediaType(type) != kMediaOk) {
    return kMediaNoAcceptableTypes;
  }
  f.pending.assign(size_t(f.width) * size_t(f.height) * 3, 0);
  const AVRational rate = f.format->streams[f.video.index]->avg_frame_rate;
  // At 25 frames per second this is 400000, or 40 ms. Pass uses it to keep the last frame on
  // screen.
  f.frameDuration = rate.num > 0 && rate.den > 0 ? av_rescale(10000000, rate.den, rate.num) : 0;
  m_sink = sink;
  return kMediaOk;
}

int32_t MediaGraph::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_file == nullptr) {
    return kMediaFail;
  }
  if (m_state != State::Running) {
    // Places media time 0 on the clock: with the clock at 50000000 and a position of 20000000,
    // m_base is 30000000. Time spent paused therefore does not advance the position.
    m_base = GetMediaClock().Now() - m_position;
    m_state = State::Running;
    if (m_file->source != 0 && m_file->queued > 0) {
      alSourcePlay(m_file->source);
    }
  }
  lock.unlock();
  // After Stop, or before the first Run, there is no thread. After Pause it still exists, asleep
  // without a deadline, and only needs waking.
  if (!m_thread.joinable()) {
    StartThread();
  } else {
    WakeThread();
  }
  return kMediaOk;
}

int32_t MediaGraph::Pause() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_file == nullptr) {
    return kMediaFail;
  }
  if (m_state == State::Running) {
    // Must be read before the state changes, as m_base gives the position only while running.
    m_position = GetMediaClock().Now() - m_base;
  }
  m_state = State::Paused;
  if (m_file->source != 0) {
    alSourcePause(m_file->source);
  }
  lock.unlock();
  WakeThread();
  return kMediaOk;
}

int32_t MediaGraph::Stop() {
  // Must run without m_mutex: the thread needs that mutex to finish its pass, and joining it while
  // holding the lock would deadlock.
  StopThread();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_state == State::Running) {
    m_position = GetMediaClock().Now() - m_base;
  }
  m_state = State::Stopped;
  if (m_file != nullptr && m_file->source != 0) {
    // Paused, not stopped, so the queued buffers survive and Run can go on from them.
    alSourcePause(m_file->source);
  }
  return kMediaOk;
}

bool MediaGraph::IsRunning() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state == State::Running;
}

int64_t MediaGraph::GetStopPosition() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_stop;
}

int64_t MediaGraph::GetCurrentPosition() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_state == State::Running) {
    return std::clamp<int64_t>(GetMediaClock().Now() - m_base, 0, m_stop);
  }
  return m_position;
}

int32_t MediaGraph::SetPositions(int64_t current, int64_t stop) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file == nullptr) {
      return kMediaFail;
    }
    m_stop = stop;
    SeekLocked(std::max<int64_t>(current, 0));
  }
  // The thread may be asleep until a frame time of the old position, so it must compute a new
  // deadline.
  WakeThread();
  return kMediaOk;
}

void MediaGraph::SeekLocked(int64_t position) {
  MediaGraphFile& f = *m_file;
  // Stream -1 takes microseconds, hence the division by 10. The backward flag picks a point at or
  // before the target, and skipUntil drops what precedes it.
  av_seek_frame(f.format, -1, position / 10, AVSEEK_FLAG_BACKWARD);
  f.demuxEnded = false;
  f.audio.Reset();
  f.video.Reset();
  f.hasPending = false;
  f.videoEnd = -1;
  f.videoDone = false;
  f.audioDone = false;
  f.samples.clear();
  f.skipUntil = position;
  if (f.source != 0) {
    alSourceStop(f.source);
    // Detaches the whole queue of the stopped source, so all the buffers are free again and no
    // sound from the old position remains.
    alSourcei(f.source, AL_BUFFER, 0);
    f.freeBuffers.assign(f.buffers, f.buffers + kAudioBuffers);
    f.queued = 0;
  }
  m_position = position;
  m_base = GetMediaClock().Now() - position;
  m_completed = false;
}

int32_t MediaGraph::PutVolume(long volume) {
  if (volume > 0 || volume < kMediaVolumeSilent) {
    return kMediaFail;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // Kept even without a source, because RenderAudio applies it when it creates one.
  m_volume = volume;
  if (m_file != nullptr && m_file->source != 0) {
    alSourcef(m_file->source, AL_GAIN, MediaVolumeToGain(volume));
  }
  return kMediaOk;
}

void MediaGraph::SetNotifyWindow(uint32_t message, intptr_t param) {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  m_notifyMessage = message;
  m_notifyParam = param;
}

bool MediaGraph::GetEvent(long* code, intptr_t* param1, intptr_t* param2) {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  if (m_events.empty()) {
    return false;
  }
  *code = m_events.front();
  m_events.pop_front();
  *param1 = *param2 = 0;
  return true;
}

void MediaGraph::QueueEvent(long code) {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  // Pushed before the message is posted, so a handler that calls GetEvent finds it. Message 0
  // turns posting off but events still queue.
  m_events.push_back(code);
  if (m_notifyMessage != 0) {
    OsPostMessage(m_notifyMessage, 0, m_notifyParam);
  }
}

void MediaGraph::WakeThread() {
  m_wake.store(true);
  GetMediaClock().Wake();
}

void MediaGraph::StartThread() {
  m_quit.store(false);
  GetMediaClock().Attach();
  m_thread = std::thread([this] { ThreadMain(); });
}

void MediaGraph::StopThread() {
  if (!m_thread.joinable()) {
    return;
  }
  // Set before the wake, since the thread checks m_quit after clearing m_wake.
  m_quit.store(true);
  WakeThread();
  m_thread.join();
}

void MediaGraph::ThreadMain() {
  MediaClock& clock = GetMediaClock();
  while (!m_quit.load()) {
    // Cleared before the pass, not after it. A change made earlier is seen by Pass, and one made
    // later sets the flag again and cuts the wait short.
    m_wake.store(false);
    int64_t next = MediaClock::kForever;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      next = Pass();
    }
    // A stop may have set m_wake just before it was cleared above. Without this second check the
    // thread could then sleep forever and StopThread would never return from join.
    if (m_quit.load()) {
      break;
    }
    clock.WaitUntil(next, m_wake);
  }
  clock.Detach();
}

// Does all work due now and returns the clock time of the next work, or kForever when only a wake
// can bring more. The caller holds m_mutex.
int64_t MediaGraph::Pass() {
  if (m_state != State::Running || m_file == nullptr) {
    return MediaClock::kForever;
  }
  MediaGraphFile& f = *m_file;
  const int64_t now = GetMediaClock().Now();
  const int64_t position = now - m_base;
  int64_t next = MediaClock::kForever;

  if (m_sink != nullptr && !f.videoDone) {
    for (;;) {
      if (f.videoEnd < 0 && !f.hasPending && !f.DecodeVideo()) {
        // Decoding has ended, so the video ends when its last frame's time is over: a last frame
        // at 9600000 lasting 400000 gives 10000000, or m_stop if that is earlier.
        f.videoEnd = std::min(f.lastFrameTime + f.frameDuration, m_stop);
      }
      // A frame at or past the stop position is never shown; the one before it stays until m_stop.
      if (f.hasPending && f.pendingTime >= m_stop) {
        f.hasPending = false;
        f.videoEnd = m_stop;
      }
      if (f.videoEnd >= 0) {
        // The last frame stays shown for its duration before the stream completes.
        if (position >= f.videoEnd) {
          f.videoDone = true;
        } else {
          next = std::min(next, m_base + f.videoEnd);
        }
        break;
      }
      if (f.pendingTime > position) {
        next = std::min(next, m_base + f.pendingTime);
        break;
      }
      // Runs with m_mutex held, so the sink must not call graph methods that lock it. A late pass
      // delivers every frame already due, in order, without skipping.
      m_sink->DoRenderSample(f.pending.data(), f.width * 3, f.height);
      f.lastFrameTime = f.pendingTime;
      f.hasPending = false;
    }
  }

  if (m_audioRendered && !f.audioDone) {
    ALint processed = 0;
    alGetSourcei(f.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(f.source, 1, &buffer);
      f.freeBuffers.push_back(buffer);
      --f.queued;
    }
    bool more = true;
    while (!f.freeBuffers.empty() && more) {
      // False means the stream ended with fewer than 4096 frames waiting, so the one short buffer
      // queued below empties samples.
      more = f.DecodeAudio(kAudioBufferFrames);
      const size_t frames = std::min<size_t>(f.samples.size() / 2, kAudioBufferFrames);
      if (frames == 0) {
        break;
      }
      const ALuint buffer = f.freeBuffers.back();
      f.freeBuffers.pop_back();
      // A 16-bit stereo frame is 4 bytes, so a full buffer holds 16384 bytes.
      alBufferData(buffer, AL_FORMAT_STEREO16, f.samples.data(), ALsizei(frames * 4), f.sampleRate);
      alSourceQueueBuffers(f.source, 1, &buffer);
      ++f.queued;
      f.samples.erase(f.samples.begin(), f.samples.begin() + ptrdiff_t(frames * 2));
    }
    ALint state = 0;
    alGetSourcei(f.source, AL_SOURCE_STATE, &state);
    // Starts the source the first time and again after it ran dry and stopped by itself.
    if (f.queued > 0 && state != AL_PLAYING) {
      alSourcePlay(f.source);
    }
    // Audio is done only when the last queued buffer has been played and taken back, not when
    // decoding ends.
    if (!more && f.samples.empty() && f.queued == 0) {
      f.audioDone = true;
    } else {
      next = std::min(next, now + kAudioPollPeriod);
    }
  }

  // An output that was not connected counts as ended. m_completed limits the event to one until a
  // seek or a new load; the state stays Running.
  const bool videoEnded = m_sink == nullptr || f.videoDone;
  const bool audioEnded = !m_audioRendered || f.audioDone;
  if (videoEnded && audioEnded && !m_completed) {
    m_completed = true;
    QueueEvent(kMediaEventComplete);
  }
  return next;
}
