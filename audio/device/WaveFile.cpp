/*
 * Checks a wave file already held in memory and reports where its samples lie, without copying
 * them. ReadWaveFile clears the result, walks the chunks for a format and then for the data after
 * it, and judges the format once the walk is over. Each rejection goes through Refuse, which logs
 * the reason and returns false, so a failing check can return its result directly. The data
 * pointer aims into the caller's bytes, which must outlive it.
 */
#include "audio/device/WaveFile.h"

#include <cstring>

#include "core/CLogFile.h"

namespace {

constexpr std::uint32_t kFirstChunk = 12;
constexpr std::uint32_t kChunkHead = 8;
constexpr std::uint32_t kFormatBytes = 18;  // the fields up to and with the extra size
constexpr std::uint16_t kFormatPcm = 1;

// Builds the value byte by byte, low byte first, so neither the alignment of p nor the host's byte
// order matters: 0x44 0xAC gives 0xAC44, or 44100.
std::uint16_t Read16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::uint32_t Read32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

bool Refuse(const char* fileName, const char* reason) {
  CLogFile::Printf(g_pLogFile, 0, "Wave file %s refused: %s", fileName ? fileName : "", reason);
  return false;
}

}  // namespace

bool ReadWaveFile(const void* bytes, std::uint32_t size, const char* fileName, SWaveFile* out) {
  *out = SWaveFile{};
  const auto* file = static_cast<const std::uint8_t*>(bytes);
  if (file == nullptr || size < kFirstChunk) {
    return Refuse(fileName, "shorter than its RIFF header");
  }
  bool haveFormat = false;
  std::uint32_t at = kFirstChunk;
  // at never exceeds size, so the unsigned subtraction cannot wrap. A 16-byte format chunk at 12
  // puts the next head at 12 + 8 + 16 = 36.
  while (size - at >= kChunkHead) {
    const std::uint8_t* head = file + at;
    const std::uint32_t chunkSize = Read32(head + 4);
    const std::uint32_t left = size - at - kChunkHead;
    if (chunkSize > left) {
      return Refuse(fileName, "a chunk runs past the end of the file");
    }
    const std::uint8_t* body = head + kChunkHead;
    if (!haveFormat && std::memcmp(head, "fmt ", 4) == 0) {
      // A 16-byte chunk ends before the extra size; the zeroed buffer then yields extraSize 0
      // instead of bytes of the next chunk.
      std::uint8_t format[kFormatBytes] = {};
      std::memcpy(format, body, chunkSize < kFormatBytes ? chunkSize : kFormatBytes);
      SWaveFormat& f = out->format;
      f.formatTag = Read16(format);
      f.channels = Read16(format + 2);
      f.samplesPerSecond = Read32(format + 4);
      f.averageBytesPerSecond = Read32(format + 8);
      f.blockAlign = Read16(format + 12);
      f.bitsPerSample = Read16(format + 14);
      f.extraSize = Read16(format + 16);
      haveFormat = true;
    } else if (haveFormat && std::memcmp(head, "data", 4) == 0) {
      out->data = body;
      out->dataSize = chunkSize;
      break;
    }
    // The next chunk follows the pad byte of an odd-sized one; a missing last pad is the end.
    const std::uint32_t step = chunkSize + (chunkSize & 1u);
    if (step >= left) {
      break;
    }
    at += kChunkHead + step;
  }
  if (!haveFormat) {
    return Refuse(fileName, "no \"fmt \" chunk");
  }
  if (out->data == nullptr) {
    return Refuse(fileName, "no \"data\" chunk after its \"fmt \" chunk");
  }
  const SWaveFormat& f = out->format;
  if (f.formatTag != kFormatPcm) {
    return Refuse(fileName, "not uncompressed PCM");
  }
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) {
    return Refuse(fileName, "only 8 and 16 bits per sample are played");
  }
  if (f.channels == 0 || f.samplesPerSecond == 0) {
    return Refuse(fileName, "no channels or no sample rate");
  }
  // One channel plays as mono, any other count as stereo.
  const std::uint32_t frameBytes = (f.bitsPerSample / 8u) * (f.channels == 1 ? 1u : 2u);
  // 16-bit stereo has 4-byte frames, so 1003 bytes become 1000. The checks above keep frameBytes
  // at 1 or more.
  out->dataSize -= out->dataSize % frameBytes;
  return true;
}
