#pragma once
#include <cstddef>
#include <cstdint>

// Text formatting for the crash report that needs no allocation and no locale, so that it can
// run inside a signal handler. Every function writes a terminated text and never more than
// size bytes.

// Lower-case hex digits of value, at least minDigits of them (zero-padded).
void CrashFormatHex(char* text, size_t size, uint64_t value, int minDigits);
// Decimal digits of value, with a "-" for a negative one.
void CrashFormatDec(char* text, size_t size, int64_t value);
// value as "%e" prints it (six fraction digits, "e+XX"); "inf", "-inf" or "nan" for those.
void CrashFormatFloatE(char* text, size_t size, double value);

// A text assembled from pieces into a fixed buffer; what does not fit is cut off.
class CrashTextBuffer {
 public:
  CrashTextBuffer(char* buffer, size_t size) : m_text(buffer), m_size(size) { Clear(); }
  void Clear() {
    m_length = 0;
    if (m_size > 0) {
      m_text[0] = 0;
    }
  }
  CrashTextBuffer& Put(const char* text);
  CrashTextBuffer& Put(char c);
  CrashTextBuffer& Hex(uint64_t value, int minDigits);
  CrashTextBuffer& Dec(int64_t value);
  const char* Text() const { return m_text; }
  size_t Length() const { return m_length; }

 private:
  char* m_text;
  size_t m_size;
  size_t m_length = 0;
};
