/*
 * Builds a byte string by chained calls, each returning the object, to be read at the end with
 * Bytes().
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// Builds token-file bytes: 's' text, 'i' int32, 'f' float32 tokens.
class TokenFile {
 public:
  TokenFile& S(const std::string& text) {
    m_bytes += 's';
    // The length replaces a terminator: "ab" becomes 's' 02 00 00 00 'a' 'b'.
    Int32(int32_t(text.size()));
    m_bytes += text;
    return *this;
  }
  TokenFile& I(int32_t value) {
    m_bytes += 'i';
    Int32(value);
    return *this;
  }
  TokenFile& F(float value) {
    m_bytes += 'f';
    char raw[4];
    std::memcpy(raw, &value, 4);
    m_bytes.append(raw, 4);
    return *this;
  }
  TokenFile& Raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
  }
  const std::string& Bytes() const { return m_bytes; }

 private:
  void Int32(int32_t v) {
    for (int k = 0; k < 4; ++k) {
      // Low byte first on any host: 258 gives 02 01 00 00.
      m_bytes += char(uint32_t(v) >> (8 * k));
    }
  }
  std::string m_bytes;
};
