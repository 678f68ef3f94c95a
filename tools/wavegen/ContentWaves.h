#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A RIFF wave image: a 16-byte PCM "fmt " chunk, then the "data" chunk with the given bytes
// (and its pad byte when their count is odd).
std::vector<std::uint8_t> BuildWaveFile(int channels, int bitsPerSample, int samplesPerSecond,
                                        const void* samples, std::size_t bytes);

// The bundled sounds: the interface sounds the menus name and the hits and explosions, each a
// mono 16-bit wave at 22050 Hz, the same bytes on every run.
struct SContentWave {
  const char* name;
  std::vector<std::int16_t> samples;
};
constexpr int kContentWaveRate = 22050;
std::vector<SContentWave> ContentWaves();

// Writes every bundled sound as folder/<name>.wav; false with the reason in error.
bool WriteContentWaves(const std::string& folder, std::string* error);
