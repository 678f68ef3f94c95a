// The wave file reader: the chunk walk stays inside the file and keeps to even offsets, and
// only 8- and 16-bit PCM is taken.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/device/WaveFile.h"
#include "core/CLogFile.h"
#include "core/PackTestFiles.h"
#include "support/TestEnv.h"
#include "tools/wavegen/ContentWaves.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores v low byte first, the order RIFF uses for its sizes, whatever the host's own order. The
// four bytes at that offset must already exist, since nothing here grows the vector.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  }
}

// The size field holds the body length without the pad byte: a body of 3 gives size 3 but 12 bytes
// in all, 8 of header, 3 of body and 1 of padding. This keeps the next chunk on an even offset.
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out(8 + body.size());
  std::memcpy(out.data(), id, 4);
  Put32(out, 4, std::uint32_t(body.size()));
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!body.empty()) {
    std::memcpy(out.data() + 8, body.data(), body.size());
  }
  if (body.size() & 1) {
    out.push_back(0);
  }
  return out;
}

// Fills a 16-byte PCM format body at a fixed rate of 22050. Channels and bits are stored as low
// bytes only, so they must stay below 256; the tag needs both bytes for 0xFFFE. Bytes 8 to 11, the
// byte rate, stay zero.
Bytes Format(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits) {
  Bytes f(16, 0);
  f[0] = std::uint8_t(tag);
  f[1] = std::uint8_t(tag >> 8);
  f[2] = std::uint8_t(channels);
  Put32(f, 4, 22050);
  // Bytes per frame: two channels of 16 bits give 4.
  f[12] = std::uint8_t(channels * bits / 8);
  f[14] = std::uint8_t(bits);
  return f;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) {
    out.insert(out.end(), c.begin(), c.end());
  }
  // The size is known only once all chunks are in, and leaves out the first 8 bytes.
  Put32(out, 4, std::uint32_t(out.size() - 8));
  return out;
}

TEST(WaveFileTest, WalksChunksWithTheirPadBytes) {
  const Bytes samples = {1, 2, 3, 4, 5, 6};
  // An odd-sized chunk before "fmt " and another between "fmt " and "data".
  const Bytes file = Riff({Chunk("LIST", {9, 9, 9}), Chunk("fmt ", Format(1, 1, 16)),
                           Chunk("fact", {7}), Chunk("data", samples)});
  SWaveFile wave;
  ASSERT_TRUE(ReadWaveFile(file.data(), std::uint32_t(file.size()), "pad.wav", &wave));
  EXPECT_EQ(wave.format.channels, 1);
  EXPECT_EQ(wave.format.bitsPerSample, 16);
  EXPECT_EQ(wave.format.samplesPerSecond, 22050u);
  // Must hold before memcmp reads that many bytes from both sides.
  ASSERT_EQ(wave.dataSize, samples.size());
  EXPECT_EQ(std::memcmp(wave.data, samples.data(), samples.size()), 0);

  // The writer's own files read back; a short last frame is cut off.
  const Bytes odd = {1, 2, 3, 4, 5};
  // A stereo 16-bit frame takes 4 bytes, so five bytes hold one whole frame.
  const Bytes written = BuildWaveFile(2, 16, 8000, odd.data(), odd.size());
  ASSERT_TRUE(ReadWaveFile(written.data(), std::uint32_t(written.size()), "w.wav", &wave));
  EXPECT_EQ(wave.dataSize, 4u);
  EXPECT_EQ(wave.format.samplesPerSecond, 8000u);
}

TEST(WaveFileTest, RefusesWhatItCannotPlayAndNamesTheFile) {
  const Bytes data = Chunk("data", {0, 0, 0, 0});
  Bytes pastEnd = Riff({Chunk("fmt ", Format(1, 1, 16)), data});
  // The data chunk is last with a 4-byte body, so its size field starts 8 bytes from the end.
  Put32(pastEnd, pastEnd.size() - 8, 1000);  // the data chunk claims more than is there
  Bytes hugeChunk = Riff({Chunk("LIST", {0, 0}), Chunk("fmt ", Format(1, 1, 16)), data});
  // LIST starts at 12, so its size is at 16. In 32 bits, 12 + 8 + 0xFFFFFFF0 wraps to 4, an offset
  // that looks valid and lies behind the walk.
  Put32(hugeChunk, 16, 0xFFFFFFF0u);
  struct Case {
    const char* what;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"short", Bytes{'R', 'I', 'F', 'F'}},
      {"no fmt", Riff({data})},
      {"data before fmt", Riff({data, Chunk("fmt ", Format(1, 1, 16))})},
      {"no data", Riff({Chunk("fmt ", Format(1, 1, 16))})},
      {"past the end", pastEnd},
      {"size overflow", hugeChunk},
      {"float", Riff({Chunk("fmt ", Format(3, 1, 32)), data})},
      {"24 bits", Riff({Chunk("fmt ", Format(1, 1, 24)), data})},
      {"extensible", Riff({Chunk("fmt ", Format(0xFFFE, 2, 16)), data})},
      {"no channels", Riff({Chunk("fmt ", Format(1, 0, 16)), data})},
  };
  const std::string logPath = testenv::FreshDir() + "/wave.log";
  CLogFile log(logPath.c_str(), 0, true);
  CLogFile* saved = g_pLogFile;
  g_pLogFile = &log;
  for (const Case& c : cases) {
    SWaveFile wave;
    const std::string name = std::string("sounds/") + c.what + ".wav";
    EXPECT_FALSE(ReadWaveFile(c.file.data(), std::uint32_t(c.file.size()), name.c_str(), &wave))
        << c.what;
    // Names differ by case, so a match in the growing log belongs to this refusal. The log is
    // still open here, so the message must already have reached the file.
    EXPECT_NE(packtest::ReadText(logPath).find(name), std::string::npos) << c.what;
  }
  g_pLogFile = saved;
}

}  // namespace
