/*
 * Computes MD5 digests from input that may arrive in pieces. Update gathers bytes in a 64-byte
 * buffer and hands each full block to Transform, which folds it into the four state words; Final
 * pads what is left, runs the last one or two blocks and writes the state out as the digest. The
 * bit count serves twice: it tells how full the buffer is, and it goes into the padding. After
 * Final, input is ignored until Init starts a new message.
 */
#include "core/PMd5.h"

#include <cstring>

namespace {

// Built byte by byte, low byte first, so the host's byte order and the alignment of p do not
// matter: bytes 01 02 03 04 give 0x04030201. Each byte is widened before its shift, since a
// promoted int could overflow at << 24.
inline uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void Store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// n must lie in 1..31, as a count of 0 would shift right by the full 32 bits, which is undefined.
// The steps below use 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// A bitwise choice without a branch: where x has a 1 bit the result takes y's bit, elsewhere z's.
// G does the same with z choosing between x and y.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Expands to two statements, so it cannot be the body of an unbraced if or loop. Only a changes;
// callers rotate the order of the four names from step to step instead of moving the values.
#define MD5_STEP(f, a, b, c, d, x, s, t) \
  a += f(b, c, d) + (x) + (t);           \
  a = Rotl(a, s) + b

}  // namespace

MD5::MD5() { Init(); }

// The object comes out finished, so it takes further input only after Init.
MD5::MD5(const char* text) {
  Init();
  if (text) {
    Update(text, std::strlen(text));
  }
  Final();
}

void MD5::Init() {
  std::memset(m_digest, 0, sizeof m_digest);
  std::memset(m_buffer, 0, sizeof m_buffer);
  m_finished = false;
  m_bitCount = 0;
  m_state[0] = 0x67452301u;
  m_state[1] = 0xefcdab89u;
  m_state[2] = 0x98badcfeu;
  m_state[3] = 0x10325476u;
}

void MD5::Update(const void* data, size_t length) {
  // A zero length returns before data is touched, so a null pointer is allowed with it.
  if (m_finished || length == 0) {
    return;
  }
  const uint8_t* in = static_cast<const uint8_t*>(data);
  // Bytes already waiting in the buffer, which must be worked out before the count advances. After
  // 70 bytes the count is 560 bits, and 70 & 63 leaves 6.
  size_t used = size_t(m_bitCount >> 3) & 63;
  m_bitCount += uint64_t(length) << 3;

  if (used) {
    // With 6 bytes waiting, room is 58: an input of 10 is only stored, while one of 100 completes
    // the block and leaves 42 for the code below.
    size_t room = 64 - used;
    if (length < room) {
      std::memcpy(m_buffer + used, in, length);
      return;
    }
    std::memcpy(m_buffer + used, in, room);
    Transform(m_buffer);
    in += room;
    length -= room;
  }
  for (; length >= 64; in += 64, length -= 64) {
    Transform(in);
  }
  // Fewer than 64 bytes remain here, so the buffer is never left full; Final depends on that for
  // its marker byte.
  std::memcpy(m_buffer, in, length);
}

void MD5::Final() {
  if (m_finished) {
    return;
  }
  // The message length is captured low byte first. Padding is written straight into the buffer,
  // not through Update, so it is not counted.
  uint8_t bits[8];
  for (int i = 0; i < 8; ++i) {
    bits[i] = uint8_t(m_bitCount >> (8 * i));
  }

  // 0x80, then zeros up to 56 mod 64, then the bit count.
  size_t used = size_t(m_bitCount >> 3) & 63;
  m_buffer[used++] = 0x80;
  // The last 8 bytes of the final block are reserved for the count. A 55-byte message brings used
  // to 56 and still fits in one block; a 56-byte message brings it to 57 and needs a second.
  if (used > 56) {
    std::memset(m_buffer + used, 0, 64 - used);
    Transform(m_buffer);
    used = 0;
  }
  std::memset(m_buffer + used, 0, 56 - used);
  std::memcpy(m_buffer + 56, bits, 8);
  Transform(m_buffer);

  for (int i = 0; i < 4; ++i) {
    Store32(m_digest + 4 * i, m_state[i]);
  }
  std::memset(m_buffer, 0, sizeof m_buffer);
  m_bitCount = 0;
  m_finished = true;
}

void MD5::Transform(const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = Load32(block + 4 * i);
  }
  uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

  // The first round takes the words in order. The later rounds step through them modulo 16: by 5
  // from word 1, by 3 from word 5, and by 7 from word 0.
  MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
  MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
  MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
  MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
  MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
  MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
  MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
  MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
  MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
  MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
  MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
  MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
  MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
  MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
  MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
  MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

  MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
  MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
  MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
  MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
  MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
  MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453);
  MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
  MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
  MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
  MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
  MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
  MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
  MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
  MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
  MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
  MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

  MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
  MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
  MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
  MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
  MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
  MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
  MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
  MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
  MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
  MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
  MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
  MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
  MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
  MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
  MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
  MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

  MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
  MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
  MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
  MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
  MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
  MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
  MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
  MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
  MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
  MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
  MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
  MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
  MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
  MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
  MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
  MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

  // The result is added to the old state, not stored over it, which chains each block to those
  // before it. Wrapping modulo 2^32 is intended.
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}
