/*
 * Enciphers and deciphers whole buffers through one routine, with a flag for the direction. Each
 * call takes a copy of the current pass phrase, derives key and IV from it, and runs AES over a
 * zero-padded copy of the input. The pass phrase and its flag are the only state shared between
 * calls, and a mutex guards both.
 */
#include "core/PProfileCipher.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string.h>  // explicit_bzero
#include <mutex>

#include "core/PAes.h"
#include "core/PMd5.h"

namespace {

constexpr int kPhraseLength = 32;

std::mutex g_phraseLock;
char g_phrase[kPhraseLength + 1] = {};
bool g_phraseSet = false;

// Copying under the lock keeps a concurrent SetProfilePassPhrase from producing a mix of two
// phrases.
void CopyPhrase(char* out) {
  std::lock_guard<std::mutex> hold(g_phraseLock);
  std::memcpy(out, g_phraseSet ? g_phrase : kDefaultProfilePassPhrase, kPhraseLength + 1);
}

unsigned char* RunProfileCipher(const void* data, int& ioLength, bool encipher) {
  // The upper limit keeps the rounding below from overflowing int.
  if (ioLength < 0 || ioLength > INT_MAX - 15) {
    return nullptr;
  }
  if (!data && ioLength > 0) {
    return nullptr;
  }
  // Rounds up to whole blocks: 0 stays 0, 1 gives 16, 16 stays 16 and 17 gives 32.
  const int n = (ioLength + 15) & ~15;

  // At least one byte, so an empty buffer is still a buffer and not a failure.
  unsigned char* result = static_cast<unsigned char*>(std::malloc(n ? size_t(n) : 1));
  if (!result) {
    return nullptr;
  }
  unsigned char* work = static_cast<unsigned char*>(std::malloc(n ? size_t(n) : 1));
  if (!work) {
    std::free(result);
    return nullptr;
  }

  char phrase[kPhraseLength + 1];
  CopyPhrase(phrase);
  // The digest is taken over the 32 characters as text, not over the 16 bytes they would spell.
  MD5 key(phrase);
  explicit_bzero(phrase, sizeof phrase);
  MD5 iv;
  iv.Update(key.Digest(), MD5::kDigestSize);
  iv.Final();

  CRijndael cipher;
  cipher.MakeKey(key.Digest(), iv.Digest(), 16, 16);

  std::memset(work, 0, size_t(n));
  if (ioLength > 0) {
    std::memcpy(work, data, size_t(ioLength));
  }
  std::memset(result, 0, size_t(n));
  if (n > 0) {
    if (encipher) {
      cipher.Encrypt(work, result, size_t(n), CRijndael::CBC);
    } else {
      cipher.Decrypt(work, result, size_t(n), CRijndael::CBC);
    }
  }

  ioLength = n;
  // When enciphering, this copy holds the plain text. A plain memset just before free could be
  // optimised away.
  explicit_bzero(work, size_t(n));
  std::free(work);
  return result;
}

// An early terminator fails the digit test, so a short string is not read past its end.
bool IsPassPhrase(const char* text) {
  if (!text) {
    return false;
  }
  for (int i = 0; i < kPhraseLength; ++i) {
    char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return text[kPhraseLength] == '\0';
}

}  // namespace

bool SetProfilePassPhrase(const char* phrase) {
  if (!IsPassPhrase(phrase)) {
    return false;
  }
  std::lock_guard<std::mutex> hold(g_phraseLock);
  std::memcpy(g_phrase, phrase, kPhraseLength + 1);
  g_phraseSet = true;
  return true;
}

unsigned char* EncryptProfileBuffer(const void* data, int& ioLength) {
  return RunProfileCipher(data, ioLength, true);
}

unsigned char* DecryptProfileBuffer(const void* data, int& ioLength) {
  return RunProfileCipher(data, ioLength, false);
}
