/*
 * Encodes a short synthetic video clip and a music track with FFmpeg, one stream to a file. Both
 * writers follow the same path: Begin makes the container and codec contexts, the writer fills in
 * the codec's settings, Open starts the encoder and writes the header, Encode takes the generated
 * frames, and Finish drains the encoder and writes the trailer. The steps must keep that order.
 * Failures travel up as false with a message in the caller's string, and Writer's destructor
 * releases what was made.
 */
#include "tools/mediagen/ContentMedia.h"

#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {
constexpr ContentRgb kPalette[6] = {{200, 40, 40},  {40, 200, 40},  {40, 40, 200},
                                    {200, 200, 40}, {40, 200, 200}, {200, 40, 200}};

// An output file with one stream and its encoder.
struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  // Borrowed from the caller; it must be set before Begin, since Fail writes through it without a
  // check.
  std::string* error = nullptr;

  // Also runs after a Begin that stopped halfway, so members may still be null here. The file
  // handle is closed first because avformat_free_context does not close it; the stream is freed
  // along with the format context.
  ~Writer() {
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format != nullptr) {
      avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  bool Fail(const char* what) {
    *error = what;
    return false;
  }

  bool Begin(const char* path, const char* container, AVCodecID id) {
    if (avformat_alloc_output_context2(&format, nullptr, container, path) < 0) {
      return Fail("no output container");
    }
    format->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* encoder = avcodec_find_encoder(id);
    if (encoder == nullptr) {
      return Fail("no encoder");
    }
    codec = avcodec_alloc_context3(encoder);
    stream = avformat_new_stream(format, nullptr);
    packet = av_packet_alloc();
    if (codec == nullptr || stream == nullptr || packet == nullptr) {
      return Fail("out of memory");
    }
    codec->flags |= AV_CODEC_FLAG_BITEXACT;
    // Such containers keep the codec's setup data in the file header, and the encoder has to know
    // this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
      codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    return true;
  }

  bool Open(const char* path) {
    if (avcodec_open2(codec, codec->codec, nullptr) < 0) {
      return Fail("cannot open the encoder");
    }
    if (avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
      return Fail("cannot describe the stream");
    }
    // This is only a request: avformat_write_header may pick another time base, which is why
    // Encode rescales its packets.
    stream->time_base = codec->time_base;
    if (avio_open(&format->pb, path, AVIO_FLAG_WRITE) < 0) {
      return Fail("cannot create the file");
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "fflags", "+bitexact", 0);
    const int written = avformat_write_header(format, &options);
    av_dict_free(&options);
    return written < 0 ? Fail("cannot write the header") : true;
  }

  // Sends a frame (null: the end) and writes every packet the encoder gives.
  bool Encode(const AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) {
      return Fail("the encoder refused a frame");
    }
    // One frame may give no packet or several. EAGAIN means the encoder wants more input and EOF
    // that it is drained after the null frame, so both count as success.
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
        return true;
      }
      if (got < 0) {
        return Fail("the encoder failed");
      }
      // For example, pts 2048 in units of 1/44100 s becomes 46 if the stream counts milliseconds.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // The call takes over the packet's data and leaves the packet blank for the next receive.
      if (av_interleaved_write_frame(format, packet) < 0) {
        return Fail("cannot write a packet");
      }
    }
  }

  bool Finish() {
    if (!Encode(nullptr)) {
      return false;
    }
    return av_write_trailer(format) < 0 ? Fail("cannot write the trailer") : true;
  }
};
}  // namespace

// The halves are three palette entries apart, so they differ in every frame: frame 4 has entry 4
// on top and entry 1 below. The frame must not be negative, or the index would be too.
ContentRgb ContentClipColour(int frame, bool top) { return kPalette[(frame + (top ? 0 : 3)) % 6]; }

bool WriteContentClip(const char* path, std::string* error) {
  Writer w;
  w.error = error;
  if (!w.Begin(path, "avi", AV_CODEC_ID_MPEG4)) {
    return false;
  }
  AVCodecContext* c = w.codec;
  c->width = kContentClipWidth;
  c->height = kContentClipHeight;
  c->time_base = AVRational{1, kContentClipRate};
  c->framerate = AVRational{kContentClipRate, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = 1;
  c->max_b_frames = 0;
  c->flags |= AV_CODEC_FLAG_QSCALE;
  // With the QSCALE flag this asks for a constant quantiser of 2, expressed in FFmpeg's lambda
  // units, instead of a target bit rate.
  c->global_quality = FF_QP2LAMBDA * 2;
  if (!w.Open(path)) {
    return false;
  }
  AVFrame* frame = av_frame_alloc();
  SwsContext* scaler =
      sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height, AV_PIX_FMT_YUV420P,
                     SWS_POINT | SWS_BITEXACT, nullptr, nullptr, nullptr);
  bool ok = frame != nullptr && scaler != nullptr;
  if (ok) {
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    ok = av_frame_get_buffer(frame, 0) >= 0;
  }
  std::vector<uint8_t> rgb(size_t(c->width) * c->height * 3);
  for (int k = 0; ok && k < kContentClipFrames; ++k) {
    for (int y = 0; y < c->height; ++y) {
      const ContentRgb colour = ContentClipColour(k, y < c->height / 2);
      for (int x = 0; x < c->width; ++x) {
        uint8_t* p = &rgb[(size_t(y) * c->width + x) * 3];
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
      }
    }
    const uint8_t* src[1] = {rgb.data()};
    const int srcStride[1] = {c->width * 3};
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame
    // its own copy before it is overwritten.
    ok = av_frame_make_writable(frame) >= 0;
    if (ok) {
      sws_scale(scaler, src, srcStride, 0, c->height, frame->data, frame->linesize);
      frame->pts = k;
      frame->pict_type = AV_PICTURE_TYPE_I;
      frame->quality = c->global_quality;
      ok = w.Encode(frame);
    }
  }
  sws_freeContext(scaler);
  av_frame_free(&frame);
  if (!ok) {
    // Encode has already named its own failures; this text covers the allocations. The test relies
    // on the caller passing in an empty string.
    if (error->empty()) {
      *error = "cannot make a frame";
    }
    return false;
  }
  return w.Finish();
}

bool WriteContentTrack(const char* path, std::string* error) {
  Writer w;
  w.error = error;
  if (!w.Begin(path, "asf", AV_CODEC_ID_WMAV2)) {
    return false;
  }
  AVCodecContext* c = w.codec;
  c->sample_rate = kContentTrackRate;
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->bit_rate = 128000;
  c->time_base = AVRational{1, kContentTrackRate};
  const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&c->ch_layout, &stereo);
  if (!w.Open(path)) {
    return false;
  }
  AVFrame* frame = av_frame_alloc();
  bool ok = frame != nullptr;
  const int total = int(kContentTrackRate * kContentTrackSeconds);
  // Known only once the encoder is open. With a frame size of 2048, 22 frames cover the 44100
  // samples, and the last 956 samples of the final frame lie past the end.
  const int chunk = c->frame_size > 0 ? c->frame_size : 1024;
  for (int start = 0; ok && start < total; start += chunk) {
    // Unref clears the format fields as well as the buffer, so they are set again on each pass.
    av_frame_unref(frame);
    frame->format = c->sample_fmt;
    frame->sample_rate = c->sample_rate;
    frame->nb_samples = chunk;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    ok = av_frame_get_buffer(frame, 0) >= 0;
    for (int i = 0; ok && i < chunk; ++i) {
      const int n = start + i;
      const double t = double(n) / kContentTrackRate;
      // Four beats a second, each fading out.
      const double beat = 1.0 - std::fmod(t * 4.0, 1.0);
      // The gain falls from 0.35 to 0.14 within each quarter second. Samples past the end are
      // silent, which pads the last frame to full size.
      const double gain = n < total ? 0.35 * (0.4 + 0.6 * beat) : 0.0;
      reinterpret_cast<float*>(frame->data[0])[i] = float(gain * std::sin(2 * M_PI * 440.0 * t));
      reinterpret_cast<float*>(frame->data[1])[i] = float(gain * std::sin(2 * M_PI * 660.0 * t));
    }
    if (ok) {
      frame->pts = start;
      ok = w.Encode(frame);
    }
  }
  av_frame_free(&frame);
  if (!ok) {
    if (error->empty()) {
      *error = "cannot make a frame";
    }
    return false;
  }
  return w.Finish();
}
