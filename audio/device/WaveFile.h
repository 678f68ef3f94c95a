#pragma once
#include <cstdint>

// The leading fields of a ".wav" file's "fmt " chunk.
struct SWaveFormat {
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSecond = 0;
  std::uint32_t averageBytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = 0;
};

// What a ".wav" file holds for the sound device: its format and where its "data" chunk lies
// in the file's bytes.
struct SWaveFile {
  SWaveFormat format;
  const std::uint8_t* data = nullptr;  // inside the bytes handed to ReadWaveFile
  std::uint32_t dataSize = 0;
};

// Reads a RIFF wave image of size bytes. The chunks are walked from byte 12, each starting
// after the previous one's 8-byte head, its data and the pad byte that keeps chunks on even
// offsets; no chunk may run past the end. The "fmt " chunk must come first of the two and the
// "data" chunk after it. Only uncompressed PCM (format tag 1) with 8 or 16 bits per sample,
// at least one channel and a non-zero rate is accepted; the data size is cut to whole sample
// frames. False, with a logged error naming the file, for anything else.
bool ReadWaveFile(const void* bytes, std::uint32_t size, const char* fileName, SWaveFile* out);
