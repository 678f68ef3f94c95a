/*
 * Turns known-answer vectors from hex text into bytes and results back into lowercase hex, so a
 * mismatch prints as readable text.
 */
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Hex text <-> bytes for known-answer tests.
inline std::vector<uint8_t> HexBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  // Takes whole pairs, so an odd last digit is dropped: "abc" gives the one byte 0xab.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  }
  return out;
}

inline std::string HexText(const uint8_t* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    // High half first, so 0x3a becomes "3a" and the text reads back through HexBytes.
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

inline std::string HexText(const std::vector<uint8_t>& bytes) {
  return HexText(bytes.data(), bytes.size());
}
