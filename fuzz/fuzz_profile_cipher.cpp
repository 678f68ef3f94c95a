// Profile files are outside input: deciphering any bytes must stay in bounds, and
// enciphering then deciphering must give the bytes back followed by zero padding.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/PProfileCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) {
    return 0;
  }
  const int n = int(size);

  int length = n;
  unsigned char* plain = DecryptProfileBuffer(data, length);
  if (!plain || length != ((n + 15) & ~15)) {
    std::abort();
  }
  std::free(plain);

  length = n;
  unsigned char* cipher = EncryptProfileBuffer(data, length);
  if (!cipher) {
    std::abort();
  }
  const int padded = length;
  unsigned char* back = DecryptProfileBuffer(cipher, length);
  if (!back || length != padded || std::memcmp(back, data, size) != 0) {
    std::abort();
  }
  for (int i = n; i < padded; ++i) {
    if (back[i] != 0) {
      std::abort();
    }
  }
  std::free(cipher);
  std::free(back);
  return 0;
}
