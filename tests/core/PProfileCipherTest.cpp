/*
 * Checks the profile buffer cipher against fixed cipher texts and by round trips. Both directions
 * share one shape: a pointer and a length go in, a newly allocated buffer comes back, and the
 * length is rewritten to the size of the result. The pass phrase is state shared by all calls, so
 * a test that sets it affects later ones unless it is put back. Refused input gives null and
 * leaves the length alone.
 */
#include "core/PProfileCipher.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/HexBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The returned buffers are released with free, not delete, so unique_ptr needs its own deleter.
struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char, FreeDeleter>;

class ProfileCipher : public testing::Test {
 protected:
  // The phrase outlives the fixture object, so the default is restored for the next test.
  void TearDown() override { ASSERT_TRUE(SetProfilePassPhrase(kDefaultProfilePassPhrase)); }

  static Bytes Encrypt(const Bytes& data) { return Run(EncryptProfileBuffer, data); }
  static Bytes Decrypt(const Bytes& data) { return Run(DecryptProfileBuffer, data); }

  static Bytes Run(unsigned char* (*fn)(const void*, int&), const Bytes& data) {
    int length = int(data.size());
    Buffer out(fn(data.data(), length));
    EXPECT_NE(out, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so a null result is reported
    // above and left here before it is copied.
    if (!out) {
      return {};
    }
    return Bytes(out.get(), out.get() + length);
  }
};

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The pattern repeats every 26 bytes, not 16, so neighbouring blocks differ. It holds no zero
// byte, which keeps padding distinct from data.
Bytes Sample(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) {
    b[i] = uint8_t('A' + i % 26);
  }
  return b;
}

// Cipher texts from an independent AES-128-CBC under MD5-derived key and IV.
const char kProfileXml[] = "<Profile name=\"Ada\"/>";
const char kDefaultCipher[] = "4ed25a2634127eccf16d472444fcfd5fcdcd3da0e50395a9fa1c05589798bf23";
const char kOtherPhrase[] = "0123456789abcdef0123456789abcdef";
const char kOtherCipher[] = "02dfd3c0b42d4192364bcdbcaa8c3b2c4931db285624b5158e8033a0e814e64c";

TEST_F(ProfileCipher, KnownCipherTextUnderDefaultAndSetPhrase) {
  EXPECT_EQ(HexText(Encrypt(TextBytes(kProfileXml))), kDefaultCipher);
  ASSERT_TRUE(SetProfilePassPhrase(kOtherPhrase));
  EXPECT_EQ(HexText(Encrypt(TextBytes(kProfileXml))), kOtherCipher);
  // Only the same phrase reads a file back.
  Bytes plain = TextBytes(kProfileXml);
  // The text is 21 bytes, so decryption gives it back with 11 zero bytes up to the second block's
  // end.
  plain.resize(32, 0);
  EXPECT_EQ(Decrypt(HexBytes(kOtherCipher)), plain);
  EXPECT_NE(Decrypt(HexBytes(kDefaultCipher)), plain);
}

// Lengths round up to the next multiple of 16 in both directions: 100 becomes 112, while 96 stays
// 96 with no extra block. A length of 0 still yields a non-null buffer.
TEST_F(ProfileCipher, PadsToWholeBlocks) {
  const struct {
    int in, out;
  } cases[] = {{100, 112}, {96, 96}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const Bytes plain = Sample(size_t(c.in));
    for (auto fn : {EncryptProfileBuffer, DecryptProfileBuffer}) {
      int length = c.in;
      Buffer out(fn(plain.data(), length));
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(length, c.out);
    }
  }
  int length = 0;
  Buffer empty(EncryptProfileBuffer(nullptr, length));
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(length, 0);
}

TEST_F(ProfileCipher, DecipherGivesPlainBytesAndZeroPadding) {
  for (size_t n : {size_t(100), size_t(96), size_t(5), size_t(4096 + 3)}) {
    SCOPED_TRACE(n);
    const Bytes plain = Sample(n);
    const Bytes cipher = Encrypt(plain);
    ASSERT_EQ(cipher.size() % 16, 0u);
    Bytes expected = plain;
    // The zero padding is not stripped, so the result has the cipher's length: 4099 bytes come
    // back as 4112.
    expected.resize(cipher.size(), 0);
    EXPECT_EQ(Decrypt(cipher), expected);
  }
}

TEST_F(ProfileCipher, EveryFileStartsFromTheSameIv) {
  Bytes a = Sample(48), b = Sample(48);
  b[20] ^= 1;  // differs from the second block on
  const Bytes ca = Encrypt(a), cb = Encrypt(b);
  EXPECT_EQ(Encrypt(a), ca);
  EXPECT_TRUE(std::equal(ca.begin(), ca.begin() + 16, cb.begin()));
  EXPECT_FALSE(std::equal(ca.begin() + 16, ca.begin() + 32, cb.begin() + 16));
  // The third plain blocks are equal; their cipher texts differ only because each block depends on
  // the one before.
  EXPECT_FALSE(std::equal(ca.begin() + 32, ca.end(), cb.begin() + 32));  // chained
}

TEST_F(ProfileCipher, RefusesBadPassPhrases) {
  const char* bad[] = {
      nullptr,
      "",
      "0123456789abcdef0123456789abcde",    // 31
      "0123456789abcdef0123456789abcdef0",  // 33
      "0123456789ABCDEF0123456789abcdef",   // upper case
      "0123456789abcdef0123456789abcdeg",
  };
  for (const char* phrase : bad) {
    EXPECT_FALSE(SetProfilePassPhrase(phrase)) << (phrase ? phrase : "null");
  }
  // The default stays in force.
  EXPECT_EQ(HexText(Encrypt(TextBytes(kProfileXml))), kDefaultCipher);
}

// Rounding up adds as much as 15, and INT_MAX - 14 + 15 no longer fits an int. The large lengths
// also exceed the 32 bytes of data, so they must be refused before it is read.
TEST_F(ProfileCipher, RefusesBadArguments) {
  const Bytes data = Sample(32);
  const struct {
    const void* data;
    int length;
  } cases[] = {{data.data(), -1},
               {data.data(), INT_MIN},
               {data.data(), INT_MAX},
               {data.data(), INT_MAX - 14},
               {nullptr, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    for (auto fn : {EncryptProfileBuffer, DecryptProfileBuffer}) {
      int length = c.length;
      EXPECT_EQ(fn(c.data, length), nullptr);
      EXPECT_EQ(length, c.length);
    }
  }
}

}  // namespace
