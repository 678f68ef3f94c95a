/*
 * Gives the media tests a manual clock, a loopback audio device, generated media files and a
 * reference decoder. TestClock numbers its changes with a generation; a streaming thread notes the
 * current one whenever it goes to wait, and Settle compares those notes with the number of
 * attached threads. DecodeTrack goes straight to FFmpeg, so its samples can be held against what a
 * graph plays through LoopbackAudio.
 */
#include "platform/media/MediaTestSupport.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/LoopbackAL.h"
#include "tools/mediagen/ContentMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace mediatest {

TestClock::TestClock() { SetMediaClock(this); }

// A thread still in WaitUntil would be using a destroyed mutex, so the graphs have to be gone by
// now.
TestClock::~TestClock() { SetMediaClock(nullptr); }

int64_t TestClock::Now() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_now;
}

void TestClock::WaitUntil(int64_t until, const std::atomic<bool>& wake) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const auto id = std::this_thread::get_id();
  // A woken thread whose time has not come goes round again and registers with the new generation.
  // That is how Settle learns that it has seen the change.
  while (!wake.load() && m_now < until) {
    m_waiting[id] = m_generation;
    m_settled.notify_all();
    m_wake.wait(lock);
  }
  // A thread that is busy with its pass must not count as waiting.
  m_waiting.erase(id);
}

// The wake flag has to be set before this call. Raising the generation makes the notes of sleeping
// threads stale, so Settle cannot return before they have run.
void TestClock::Wake() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_generation;
  m_wake.notify_all();
}

// From here on Settle also waits for this thread, even if it has not reached the clock yet.
void TestClock::Attach() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_attached;
}

// Must be called on the streaming thread itself, because its own id is what gets removed.
void TestClock::Detach() {
  std::lock_guard<std::mutex> lock(m_mutex);
  --m_attached;
  m_waiting.erase(std::this_thread::get_id());
  m_settled.notify_all();
}

void TestClock::Advance(int64_t delta) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_now += delta;
  ++m_generation;
  m_wake.notify_all();
}

void TestClock::Settle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // With two threads attached and generation 5, notes of 5 and 4 count as one settled, so the wait
  // goes on. With none attached it returns at once.
  m_settled.wait(lock, [this] {
    int settled = 0;
    for (const auto& [id, generation] : m_waiting) {
      settled += generation == m_generation ? 1 : 0;
    }
    return settled >= m_attached;
  });
}

LoopbackAudio::LoopbackAudio() {
  m_device = testenv::OpenLoopbackDevice();
  m_context = testenv::CreateLoopbackContext(m_device);
  if (m_context != nullptr) {
    alcMakeContextCurrent(m_context);
  }
}

LoopbackAudio::~LoopbackAudio() {
  // A context must not be current when it is destroyed, and it has to go before its device.
  alcMakeContextCurrent(nullptr);
  if (m_context != nullptr) {
    alcDestroyContext(m_context);
  }
  if (m_device != nullptr) {
    alcCloseDevice(m_device);
  }
}

void LoopbackAudio::Render(int frames, std::vector<float>* out) {
  const size_t at = out->size();
  // 1024 frames add 2048 floats behind what is already there.
  out->resize(at + size_t(frames) * 2);
  testenv::RenderLoopback(m_device, out->data() + at, frames);
}

std::string WriteClip(const std::string& dir, const char* name) {
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name;
  std::string error;
  // A failed write marks the test as failed, but the path is still returned.
  EXPECT_TRUE(WriteContentClip(path.c_str(), &error)) << error;
  return path;
}

std::string WriteTrack(const std::string& dir, const char* name) {
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name;
  std::string error;
  EXPECT_TRUE(WriteContentTrack(path.c_str(), &error)) << error;
  return path;
}

// Returns no samples when the file cannot be opened.
std::vector<int16_t> DecodeTrack(const std::string& path) {
  std::vector<int16_t> samples;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    return samples;
  }
  avformat_find_stream_info(format, nullptr);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodec* decoder = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, format->streams[index]->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  SwrContext* swr = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  // The input and output rates are equal, so only the sample format and channel layout change.
  swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, codec->sample_rate, &codec->ch_layout,
                      codec->sample_fmt, codec->sample_rate, 0, nullptr);
  swr_init(swr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      std::vector<int16_t> out(size_t(frame->nb_samples + 64) * 2);
      uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
      const int n =
          swr_convert(swr, dst, frame->nb_samples + 64,
                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      // A negative result from the conversion adds nothing.
      samples.insert(samples.end(), out.begin(), out.begin() + std::max(n, 0) * 2);
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(codec, packet);
      drain();
    }
    av_packet_unref(packet);
  }
  // A null packet tells the decoder that the input is over; without it the frames it still holds
  // would be lost from the end.
  avcodec_send_packet(codec, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  swr_free(&swr);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return samples;
}

}  // namespace mediatest
