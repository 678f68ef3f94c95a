/*
 * Enciphers and deciphers whole blocks with Rijndael, for keys and blocks of 16, 24 or 32 bytes in
 * any pairing, using lookup tables built at compile time. MakeKey comes first: it expands the key
 * into one set of round keys per direction, and until it succeeds the data calls return kNoKey.
 * Encrypt and Decrypt check the length, then take the data block by block through the mode's
 * chaining into EncryptRaw or DecryptRaw, which both run the one CipherBlock template. The
 * chaining block m_chain belongs to the object and carries over from call to call in both
 * directions.
 */
#include "core/PAes.h"

#include <cstring>
#include <string.h>  // explicit_bzero

#include "core/CLogFile.h"

namespace {

// Refusals go to the application log as detail (level 3).
CRijndael::Result Refused(CRijndael::Result result) {
  // ResultText has words for the four results passed here; kOk and kNoKey would give a null string
  // for the %s, so kNoKey is returned without coming through here.
  CLogFile::Printf(g_pLogFile, 3, "%s", CRijndael::ResultText(result));
  return result;
}

// GF(2^8) with the AES polynomial x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  while (b) {
    if (b & 1) {
      p ^= a;
    }
    // Doubles a: a bit shifted out at the top is x^8, which the polynomial replaces by 0x1b. So
    // GfMul(0x80, 2) gives 0x1b.
    a = uint8_t((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    b >>= 1;
  }
  return p;
}

constexpr uint8_t GfInverse(uint8_t a) {
  // a^254 = a^-1 (0 maps to 0).
  uint8_t result = 1, base = a;
  // 254 is 2+4+8+16+32+64+128, so the result gathers every squaring of a but the first power.
  for (int e = 254; e; e >>= 1) {
    if (e & 1) {
      result = GfMul(result, base);
    }
    base = GfMul(base, base);
  }
  return a ? result : 0;
}

constexpr uint8_t Rotl8(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }
// The n == 0 case stands apart because a shift by 32 bits is undefined, and MakeTables does ask
// for a rotation by 0.
constexpr uint32_t Ror32(uint32_t x, int n) { return n ? (x >> n) | (x << (32 - n)) : x; }

// Words are columns with the first byte in the high bits.
struct Tables {
  uint8_t sbox[256];
  uint8_t invSbox[256];
  uint32_t te[4][256];  // SubBytes + MixColumns, by row
  uint32_t td[4][256];  // InvSubBytes + InvMixColumns, by row
};

constexpr Tables MakeTables() {
  Tables t{};
  for (int x = 0; x < 256; ++x) {
    uint8_t inv = GfInverse(uint8_t(x));
    // The affine step of the S-box. For x = 1 the inverse is 1, the rotations XOR to 0x1f, and
    // 0x1f ^ 0x63 gives 0x7c.
    uint8_t s = uint8_t(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63);
    t.sbox[x] = s;
    t.invSbox[s] = uint8_t(x);
  }
  // A second loop, since the first fills invSbox in the order of s and it is complete only when
  // that loop ends.
  for (int x = 0; x < 256; ++x) {
    uint8_t s = t.sbox[x];
    // The column that a row 0 byte contributes: 2s, s, s, 3s. For x = 0, s is 0x63 and the word is
    // 0xc66363a5; the table for row 1 holds it rotated one byte, 0xa5c66363.
    uint32_t e = uint32_t(GfMul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | GfMul(s, 3);
    uint8_t si = t.invSbox[x];
    uint32_t d = uint32_t(GfMul(si, 14)) << 24 | uint32_t(GfMul(si, 9)) << 16 |
                 uint32_t(GfMul(si, 13)) << 8 | GfMul(si, 11);
    for (int r = 0; r < 4; ++r) {
      t.te[r][x] = Ror32(e, 8 * r);
      t.td[r][x] = Ror32(d, 8 * r);
    }
  }
  return t;
}

constexpr Tables kT = MakeTables();
static_assert(kT.sbox[0x00] == 0x63 && kT.sbox[0x53] == 0xed && kT.invSbox[0x63] == 0x00);

// Reads byte by byte, so the data needs no alignment and the result is the same on any byte order.
inline uint32_t Load(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void Store(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

inline uint32_t B0(uint32_t w) { return w >> 24; }
inline uint32_t B1(uint32_t w) { return (w >> 16) & 0xff; }
inline uint32_t B2(uint32_t w) { return (w >> 8) & 0xff; }
inline uint32_t B3(uint32_t w) { return w & 0xff; }

inline uint32_t SubWord(uint32_t w) {
  const uint8_t* s = kT.sbox;
  return uint32_t(s[B0(w)]) << 24 | uint32_t(s[B1(w)]) << 16 | uint32_t(s[B2(w)]) << 8 | s[B3(w)];
}

// The td tables undo the S-box before they mix, so each byte goes through sbox first; the two
// cancel and only InvMixColumns is left.
inline uint32_t InvMixColumn(uint32_t w) {
  const uint8_t* s = kT.sbox;
  return kT.td[0][s[B0(w)]] ^ kT.td[1][s[B1(w)]] ^ kT.td[2][s[B2(w)]] ^ kT.td[3][s[B3(w)]];
}

// One block of NB words through every round, in either direction: the tables and the
// S-box give the direction, and row r of column j comes from column (j + Cr) mod NB.
template <int NB, int C1, int C2, int C3>
void CipherBlock(const uint32_t (*keys)[CRijndael::kMaxBlockWords], int rounds,
                 const uint32_t (&t)[4][256], const uint8_t* box, const uint8_t* in, uint8_t* out) {
  // Each new column reads up to four old ones, so a round builds n in full before s is replaced.
  // The input is loaded whole before the first Store, which lets in and out be the same block.
  uint32_t s[NB], n[NB];
#pragma GCC unroll 8
  for (int j = 0; j < NB; ++j) {
    s[j] = Load(in + 4 * j) ^ keys[0][j];
  }
  for (int r = 1; r < rounds; ++r) {
#pragma GCC unroll 8
    for (int j = 0; j < NB; ++j) {
      // With NB 4 and C1 1, column 3 takes its row 1 byte from column (3 + 1) % 4 = 0.
      n[j] = t[0][B0(s[j])] ^ t[1][B1(s[(j + C1) % NB])] ^ t[2][B2(s[(j + C2) % NB])] ^
             t[3][B3(s[(j + C3) % NB])] ^ keys[r][j];
    }
#pragma GCC unroll 8
    for (int j = 0; j < NB; ++j) {
      s[j] = n[j];
    }
  }
#pragma GCC unroll 8
  // The last round has no column mixing, so it uses the plain box instead of the tables.
  for (int j = 0; j < NB; ++j) {
    Store(out + 4 * j, (uint32_t(box[B0(s[j])]) << 24 | uint32_t(box[B1(s[(j + C1) % NB])]) << 16 |
                        uint32_t(box[B2(s[(j + C2) % NB])]) << 8 | box[B3(s[(j + C3) % NB])]) ^
                           keys[rounds][j]);
  }
}

}  // namespace

const char* CRijndael::ResultText(Result result) {
  switch (result) {
    case kEmptyKey:
      return "Empty key!";
    case kBadKeyLength:
      return "Incorrect key length";
    case kBadBlockLength:
      return "Incorrect block length";
    case kNotBlockMultiple:
      return "Data not multiple of Block Size";
    default:
      return nullptr;
  }
}

CRijndael::CRijndael() : m_keyReady(false), m_keyLength(0), m_blockLength(0), m_rounds(0) {
  Wipe();
}

CRijndael::~CRijndael() { Wipe(); }

// explicit_bzero is used because the compiler may drop an ordinary memset of memory that is about
// to die, as in the destructor. The lengths and the round count stay, but mean nothing while
// m_keyReady is false.
void CRijndael::Wipe() {
  m_keyReady = false;
  explicit_bzero(m_encKeys, sizeof m_encKeys);
  explicit_bzero(m_decKeys, sizeof m_decKeys);
  explicit_bzero(m_key, sizeof m_key);
  explicit_bzero(m_initialChain, sizeof m_initialChain);
  explicit_bzero(m_chain, sizeof m_chain);
  explicit_bzero(m_work, sizeof m_work);
}

// The old key is wiped before any check, so a refused call leaves the object without a key. A
// chain, when given, must hold blockLength bytes.
CRijndael::Result CRijndael::MakeKey(const uint8_t* key, const uint8_t* chain, int keyLength,
                                     int blockLength) {
  Wipe();
  if (!key) {
    return Refused(kEmptyKey);
  }
  if (keyLength != 16 && keyLength != 24 && keyLength != 32) {
    return Refused(kBadKeyLength);
  }
  if (blockLength != 16 && blockLength != 24 && blockLength != 32) {
    return Refused(kBadBlockLength);
  }

  m_keyLength = keyLength;
  m_blockLength = blockLength;
  std::memcpy(m_key, key, size_t(keyLength));
  // Without a chain the starting block stays at the zeros left by Wipe.
  if (chain) {
    std::memcpy(m_initialChain, chain, size_t(blockLength));
  }
  std::memcpy(m_chain, m_initialChain, sizeof m_chain);

  const int nk = keyLength / 4;
  const int nb = blockLength / 4;
  // The longer of key and block sets the rounds: 10 when both are 16 bytes, 14 as soon as either
  // is 32.
  m_rounds = (nk > nb ? nk : nb) + 6;

  // Key expansion into one run of words; round r takes words r*nb .. r*nb+nb-1.
  uint32_t w[(kMaxRounds + 1) * kMaxBlockWords];
  const int total = nb * (m_rounds + 1);
  for (int i = 0; i < nk; ++i) {
    w[i] = Load(key + 4 * i);
  }
  uint8_t rcon = 1;
  for (int i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    if (i % nk == 0) {
      // At each multiple of nk the previous word is rotated left by one byte, substituted, and has
      // the round constant XORed into its top byte.
      temp = SubWord((temp << 8) | (temp >> 24)) ^ (uint32_t(rcon) << 24);
      // Doubling in the field matters past eight steps: a 16-byte key with 32-byte blocks needs
      // 120 words and so 29 constants, and the one after 0x80 is 0x1b.
      rcon = GfMul(rcon, 2);
    } else if (nk > 6 && i % nk == 4) {
      // Only 32-byte keys get here, with an extra substitution halfway through each run of eight
      // words, as at i = 12.
      temp = SubWord(temp);
    }
    w[i] = w[i - nk] ^ temp;
  }
  for (int r = 0; r <= m_rounds; ++r) {
    for (int j = 0; j < nb; ++j) {
      m_encKeys[r][j] = w[r * nb + j];
    }
  }

  // Equivalent inverse cipher: round keys in reverse, inner ones through InvMixColumns.
  for (int r = 0; r <= m_rounds; ++r) {
    for (int j = 0; j < nb; ++j) {
      uint32_t k = m_encKeys[m_rounds - r][j];
      // The td tables mix the state before the round key is added, so the inner keys must be mixed
      // as well. The first and last keys are added where no mixing takes place.
      m_decKeys[r][j] = (r == 0 || r == m_rounds) ? k : InvMixColumn(k);
    }
  }
  // The local array holds the whole key schedule, so it is cleared before its stack space is
  // reused.
  explicit_bzero(w, sizeof w);
  m_keyReady = true;
  return kOk;
}

// Row shifts by block words: 4 and 6 words shift rows 1-3 by 1, 2, 3; 8 words by 1, 3, 4.
// Deciphering shifts the other way.
void CRijndael::EncryptRaw(const uint8_t* in, uint8_t* out) const {
  // MakeKey admits three block lengths only, so default is the 32-byte case. The callers check
  // m_keyReady first.
  switch (m_blockLength) {
    case 16:
      CipherBlock<4, 1, 2, 3>(m_encKeys, m_rounds, kT.te, kT.sbox, in, out);
      break;
    case 24:
      CipherBlock<6, 1, 2, 3>(m_encKeys, m_rounds, kT.te, kT.sbox, in, out);
      break;
    default:
      CipherBlock<8, 1, 3, 4>(m_encKeys, m_rounds, kT.te, kT.sbox, in, out);
      break;
  }
}

void CRijndael::DecryptRaw(const uint8_t* in, uint8_t* out) const {
  switch (m_blockLength) {
    case 16:
      // Each offset is NB minus the enciphering one: 1, 3, 4 for eight words becomes 7, 5, 4.
      CipherBlock<4, 3, 2, 1>(m_decKeys, m_rounds, kT.td, kT.invSbox, in, out);
      break;
    case 24:
      CipherBlock<6, 5, 4, 3>(m_decKeys, m_rounds, kT.td, kT.invSbox, in, out);
      break;
    default:
      CipherBlock<8, 7, 5, 4>(m_decKeys, m_rounds, kT.td, kT.invSbox, in, out);
      break;
  }
}

// Works on exactly one block of m_blockLength bytes and neither reads nor moves m_chain.
CRijndael::Result CRijndael::EncryptBlock(const uint8_t* in, uint8_t* out) {
  if (!m_keyReady) {
    return kNoKey;
  }
  EncryptRaw(in, out);
  return kOk;
}

CRijndael::Result CRijndael::DecryptBlock(const uint8_t* in, uint8_t* out) {
  if (!m_keyReady) {
    return kNoKey;
  }
  DecryptRaw(in, out);
  return kOk;
}

// The key check comes first because m_blockLength is 0 until a key is made, and the remainder
// would divide by it. Length 0 is refused too, and nothing is padded.
CRijndael::Result CRijndael::CheckLength(size_t length) const {
  if (!m_keyReady) {
    return kNoKey;
  }
  if (length == 0 || length % size_t(m_blockLength)) {
    return Refused(kNotBlockMultiple);
  }
  return kOk;
}

// The length test relies on kOk being zero. As m_chain is not reset here, two calls of one block
// give the same output as one call of two. To decipher with the same object, m_chain must first be
// back at the value enciphering began with.
CRijndael::Result CRijndael::Encrypt(const uint8_t* in, uint8_t* out, size_t length, int mode) {
  if (Result refused = CheckLength(length)) {
    return refused;
  }
  const size_t bs = size_t(m_blockLength);
  for (size_t at = 0; at < length; at += bs) {
    const uint8_t* src = in + at;
    uint8_t* dst = out + at;
    switch (mode) {
      case CBC:
        for (size_t k = 0; k < bs; ++k) {
          // The XOR goes to m_work so that the caller's input stays unchanged.
          m_work[k] = src[k] ^ m_chain[k];
        }
        EncryptRaw(m_work, dst);
        std::memcpy(m_chain, dst, bs);
        break;
      case CFB:
        // CFB enciphers the previous ciphertext block and XORs the result into the data; the data
        // itself never passes through the cipher.
        EncryptRaw(m_chain, m_work);
        for (size_t k = 0; k < bs; ++k) {
          dst[k] = src[k] ^ m_work[k];
        }
        std::memcpy(m_chain, dst, bs);
        break;
      // Any mode value other than CBC and CFB lands here: each block stands alone and m_chain is
      // untouched.
      default:
        EncryptRaw(src, dst);
        break;
    }
  }
  return kOk;
}

CRijndael::Result CRijndael::Decrypt(const uint8_t* in, uint8_t* out, size_t length, int mode) {
  if (Result refused = CheckLength(length)) {
    return refused;
  }
  const size_t bs = size_t(m_blockLength);
  for (size_t at = 0; at < length; at += bs) {
    const uint8_t* src = in + at;
    uint8_t* dst = out + at;
    switch (mode) {
      case CBC:
        std::memcpy(m_work, src, bs);  // src may be dst
        DecryptRaw(m_work, dst);
        for (size_t k = 0; k < bs; ++k) {
          dst[k] ^= m_chain[k];
        }
        // dst holds plaintext by now, so the next chain value comes from the ciphertext saved in
        // m_work.
        std::memcpy(m_chain, m_work, bs);
        break;
      case CFB:
        // Deciphering CFB also runs the cipher forwards, as it needs the same key stream that
        // Encrypt made.
        EncryptRaw(m_chain, m_work);
        for (size_t k = 0; k < bs; ++k) {
          // The ciphertext byte is kept before dst is written, since the two may be the same byte
          // and the chain needs the ciphertext.
          uint8_t c = src[k];
          dst[k] = c ^ m_work[k];
          m_chain[k] = c;
        }
        break;
      default:
        DecryptRaw(src, dst);
        break;
    }
  }
  return kOk;
}
