/*
 * Checks MD5 digests, compared as lowercase hex, against published values. The same texts go
 * through the one-step constructor and through Update calls of several sizes followed by Final,
 * and both routes must agree. The last case fixes the order of calls: Final closes a digest, and
 * Init is needed before new data counts.
 */
#include "core/PMd5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/HexBytes.h"

namespace {

std::string DigestHex(const MD5& md5) { return HexText(md5.Digest(), MD5::kDigestSize); }

struct Vector {
  const char* text;
  const char* digest;
};

// The RFC 1321 test suite.
const Vector kSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5, PassesTheRfc1321Suite) {
  for (const Vector& v : kSuite) {
    EXPECT_EQ(DigestHex(MD5(v.text)), v.digest) << '"' << v.text << '"';
  }
  // Null text must hash as entry 0 does, so that entry has to stay first.
  EXPECT_EQ(DigestHex(MD5(nullptr)), kSuite[0].digest);
}

TEST(MD5, SplitUpdatesGiveTheSameDigest) {
  // Chunk sizes that straddle the 64-byte block in every way.
  for (const Vector& v : kSuite) {
    const size_t length = std::strlen(v.text);
    for (size_t chunk : {1, 3, 63, 64, 65}) {
      MD5 md5;
      for (size_t at = 0; at < length; at += chunk) {
        // The 80-byte text in chunks of 63 arrives as 63 + 17: one byte completes the block and 16
        // are left over.
        md5.Update(v.text + at, std::min(chunk, length - at));
      }
      md5.Final();
      EXPECT_EQ(DigestHex(md5), v.digest) << '"' << v.text << "\" in chunks of " << chunk;
    }
  }
}

TEST(MD5, MillionTimesA) {
  const std::string block(1000, 'a');
  MD5 md5;
  for (int i = 0; i < 1000; ++i) {
    // 1000 = 15 * 64 + 40, so successive updates start at different offsets within a block.
    md5.Update(block.data(), block.size());
  }
  md5.Final();
  EXPECT_EQ(DigestHex(md5), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, FinalIsOnceAndInitStartsAgain) {
  MD5 md5;
  EXPECT_EQ(DigestHex(md5), std::string(32, '0'));
  EXPECT_FALSE(md5.IsFinished());
  md5.Update("abc", 3);
  md5.Final();
  EXPECT_TRUE(md5.IsFinished());
  md5.Final();
  md5.Update("more", 4);
  // The second Final and the late Update change nothing: this is still the digest of abc.
  EXPECT_EQ(DigestHex(md5), "900150983cd24fb0d6963f7d28e17f72");

  md5.Init();
  EXPECT_FALSE(md5.IsFinished());
  EXPECT_EQ(DigestHex(md5), std::string(32, '0'));
  md5.Update("a", 1);
  md5.Final();
  EXPECT_EQ(DigestHex(md5), "0cc175b9c0f1b6a831c399e269772661");
}

}  // namespace
