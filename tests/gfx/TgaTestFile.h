#pragma once
// Small uncompressed TGA files for the image-layer tests.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tgatest {

// An uncompressed 32-bit TGA: pixels given as RGBA, stored BGRA, origin (ox, oy). With lie
// set the header claims twice the height the data has.
inline void WriteTga(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgba,
                     int ox = 0, int oy = 0, bool lie = false) {
  std::vector<std::uint8_t> bytes(18, 0);
  bytes[2] = 2;
  auto put16 = [&](int at, int v) {
    bytes[at] = std::uint8_t(v & 0xff);
    bytes[at + 1] = std::uint8_t(v >> 8);
  };
  put16(8, ox);
  put16(10, oy);
  put16(12, w);
  put16(14, lie ? 2 * h : h);
  bytes[16] = 32;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    bytes.insert(bytes.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace tgatest
