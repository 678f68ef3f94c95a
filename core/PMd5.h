#pragma once
#include <cstddef>
#include <cstdint>

// MD5 message digest. Init, any number of Update calls, Final; then Digest() holds the
// 16 digest bytes. Used for content hashing and for deriving the profile cipher's key.
class MD5 {
 public:
  static constexpr int kDigestSize = 16;

  MD5();                           // ready for Update
  explicit MD5(const char* text);  // digest of the text's characters (no terminator); null is empty

  void Init();
  // Ignored once finished (until the next Init).
  void Update(const void* data, size_t length);
  // Pads, stores the digest and clears the input buffer and count; a second call does nothing.
  void Final();

  // The 16 digest bytes; all zero before Final.
  const uint8_t* Digest() const { return m_digest; }
  bool IsFinished() const { return m_finished; }

 private:
  void Transform(const uint8_t* block);

  uint8_t m_digest[kDigestSize];
  bool m_finished;
  uint8_t m_buffer[64];
  uint64_t m_bitCount;
  uint32_t m_state[4];
};
