/*
 * Turns numbers and text pieces into terminated text in buffers the caller owns. The integer
 * formatters collect digits from the lowest up in a local array, reverse them and write them
 * through a CrashTextBuffer, whose single-character Put makes the bounds check for all output. The
 * buffer's own Hex and Dec run the same formatters into a local array and append the result, so
 * that calls can be chained.
 */
#include "core/crash/CrashText.h"

namespace {

void Reverse(char* begin, char* end) {
  while (begin < end) {
    char c = *begin;
    *begin++ = *--end;
    *end = c;
  }
}

}  // namespace

void CrashFormatHex(char* text, size_t size, uint64_t value, int minDigits) {
  char digits[17];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0 && n < 16);
  while (n < minDigits && n < 16) {
    digits[n++] = '0';
  }
  Reverse(digits, digits + n);
  digits[n] = 0;
  CrashTextBuffer(text, size).Put(digits);
}

void CrashFormatDec(char* text, size_t size, int64_t value) {
  char digits[21];
  int n = 0;
  // Negating in unsigned arithmetic also covers the lowest int64_t, whose magnitude does not fit a
  // signed value.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Reverse(digits, digits + n);
  digits[n] = 0;
  CrashTextBuffer out(text, size);
  if (value < 0) {
    out.Put('-');
  }
  out.Put(digits);
}

void CrashFormatFloatE(char* text, size_t size, double value) {
  CrashTextBuffer out(text, size);
  if (value != value) {
    out.Put("nan");
    return;
  }
  if (value < 0 || (value == 0 && 1 / value < 0)) {
    out.Put('-');
    value = -value;
  }
  // Infinity has to leave here: divided by ten it stays infinite, and the loop below would not
  // end.
  if (value > 1.7976931348623157e308) {
    out.Put("inf");
    return;
  }
  int exponent = 0;
  if (value != 0) {
    while (value >= 10) {
      value /= 10;
      ++exponent;
    }
    while (value < 1) {
      value *= 10;
      --exponent;
    }
  }
  // Six fraction digits, rounded; a carry into a new digit moves the exponent.
  uint64_t scaled = static_cast<uint64_t>(value * 1000000.0 + 0.5);
  // 9.9999996 scales to 10000000, one digit too many; it becomes 1000000 with exponent 1,
  // "1.000000e+01".
  if (scaled >= 10000000) {
    scaled /= 10;
    ++exponent;
  }
  char digits[8];
  for (int i = 6; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  out.Put(digits[0]).Put('.');
  for (int i = 1; i < 7; ++i) {
    out.Put(digits[i]);
  }
  out.Put('e').Put(exponent < 0 ? '-' : '+');
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) {
    out.Put('0');
  }
  out.Dec(magnitude);
}

CrashTextBuffer& CrashTextBuffer::Put(const char* text) {
  while (text != nullptr && *text != 0) {
    Put(*text++);
  }
  return *this;
}

CrashTextBuffer& CrashTextBuffer::Put(char c) {
  // One byte stays reserved for the terminator; adding to the length, not subtracting from the
  // size, keeps size 0 from wrapping.
  if (m_length + 1 < m_size) {
    m_text[m_length++] = c;
    m_text[m_length] = 0;
  }
  return *this;
}

CrashTextBuffer& CrashTextBuffer::Hex(uint64_t value, int minDigits) {
  char digits[24];
  CrashFormatHex(digits, sizeof digits, value, minDigits);
  return Put(digits);
}

CrashTextBuffer& CrashTextBuffer::Dec(int64_t value) {
  char digits[24];
  CrashFormatDec(digits, sizeof digits, value);
  return Put(digits);
}
