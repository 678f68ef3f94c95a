#pragma once
#include <cstddef>
#include <cstdint>

// Rijndael block cipher with 16, 24 or 32-byte keys and blocks; 16-byte blocks are AES.
// Table-driven, rounds unrolled for each block length. Buffers are handled in ECB, CBC or CFB
// (full-block feedback) mode; the chain block carries over from one call to the next.
class CRijndael {
 public:
  enum Mode { ECB = 0, CBC = 1, CFB = 2 };

  enum Result {
    kOk = 0,
    kEmptyKey,          // "Empty key!"
    kBadKeyLength,      // "Incorrect key length"
    kBadBlockLength,    // "Incorrect block length"
    kNotBlockMultiple,  // "Data not multiple of Block Size"
    kNoKey,             // no key made: nothing was done (no log text)
  };
  // The log text of a result, or null when it has none.
  static const char* ResultText(Result result);

  static constexpr int kMaxRounds = 14;
  static constexpr int kMaxBlockWords = 8;

  CRijndael();
  virtual ~CRijndael();
  CRijndael(const CRijndael&) = delete;
  CRijndael& operator=(const CRijndael&) = delete;

  // Expands the key for both directions and takes chain (blockLength bytes; null is all
  // zero) as the initial and current chain block. On error the key-ready flag stays clear.
  Result MakeKey(const uint8_t* key, const uint8_t* chain, int keyLength = 16,
                 int blockLength = 16);

  // One block of the block length; in and out may be the same.
  Result EncryptBlock(const uint8_t* in, uint8_t* out);
  Result DecryptBlock(const uint8_t* in, uint8_t* out);

  // length bytes, a non-zero multiple of the block length; in and out may be the same.
  // Mode CBC or CFB, any other value is ECB.
  Result Encrypt(const uint8_t* in, uint8_t* out, size_t length, int mode = ECB);
  Result Decrypt(const uint8_t* in, uint8_t* out, size_t length, int mode = ECB);

  bool IsKeyReady() const { return m_keyReady; }
  int GetKeyLength() const { return m_keyLength; }
  int GetBlockLength() const { return m_blockLength; }
  int GetRounds() const { return m_rounds; }

 private:
  void Wipe();
  Result CheckLength(size_t length) const;
  void EncryptRaw(const uint8_t* in, uint8_t* out) const;
  void DecryptRaw(const uint8_t* in, uint8_t* out) const;

  bool m_keyReady;
  uint32_t m_encKeys[kMaxRounds + 1][kMaxBlockWords];
  uint32_t m_decKeys[kMaxRounds + 1][kMaxBlockWords];
  int m_keyLength;
  int m_blockLength;
  int m_rounds;
  uint8_t m_key[32];
  uint8_t m_initialChain[32];
  uint8_t m_chain[32];
  uint8_t m_work[32];
};
