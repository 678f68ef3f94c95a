/*
 * Checks CRijndael against published known answers and against its own inverse. Hex vectors become
 * bytes through HexBytes, go through MakeKey and then the block or buffer calls, and come back as
 * text through HexText for comparison. MakeKey fixes the key, the lengths and the starting chain,
 * and the chain then moves on with the data, so comparisons from the same start use freshly keyed
 * objects. The remaining tests cover refusals: the result code, the untouched output and the line
 * written through g_pLogFile.
 */
#include "core/PAes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CLogFile.h"
#include "core/HexBytes.h"
#include "core/LogFolderFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The three texts are hex, and their lengths choose the variant: 32 digits of key with 48 digits
// of plain text mean a 16-byte key and a 24-byte block.
struct BlockVector {
  const char* key;
  const char* plain;
  const char* cipher;
  int rounds;
};

// FIPS 197 appendices B and C, then Rijndael with 24- and 32-byte blocks (B. Gladman's
// example set: key and plain text are prefixes of the same two strings).
const BlockVector kBlockVectors[] = {
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089", 14},
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32", 10},
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a", 12},
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "725ae43b5f3161de806a7c93e0bca93c967ec1ae1b71e1cf", 12},
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "0ebacf199e3315c2e34b24fcc7c46ef4388aa475d66c194c", 14},
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19", 14},
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2", 14},
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a", 14},
};

TEST(CRijndael, KnownBlocksAllKeyAndBlockLengths) {
  for (const BlockVector& v : kBlockVectors) {
    SCOPED_TRACE(std::string("key ") + v.key + " block " + v.plain);
    const Bytes key = HexBytes(v.key), plain = HexBytes(v.plain);
    CRijndael aes;
    // No chain is passed, since single blocks and ECB do not use one.
    ASSERT_EQ(aes.MakeKey(key.data(), nullptr, int(key.size()), int(plain.size())), CRijndael::kOk);
    EXPECT_TRUE(aes.IsKeyReady());
    // The longer of key and block sets the rounds, as its count of 4-byte words plus 6: a 16-byte
    // key with a 32-byte block gives 8 + 6 = 14.
    EXPECT_EQ(aes.GetRounds(), v.rounds);
    EXPECT_EQ(aes.GetKeyLength(), int(key.size()));
    EXPECT_EQ(aes.GetBlockLength(), int(plain.size()));

    Bytes out(plain.size());
    ASSERT_EQ(aes.EncryptBlock(plain.data(), out.data()), CRijndael::kOk);
    EXPECT_EQ(HexText(out), v.cipher);
    Bytes back(plain.size());
    ASSERT_EQ(aes.DecryptBlock(out.data(), back.data()), CRijndael::kOk);
    EXPECT_EQ(back, plain);

    // In place, through the buffer calls.
    Bytes buffer = plain;
    // Source and target are the same buffer, so the cipher must not read input it has already
    // overwritten.
    ASSERT_EQ(aes.Encrypt(buffer.data(), buffer.data(), buffer.size(), CRijndael::ECB),
              CRijndael::kOk);
    EXPECT_EQ(HexText(buffer), v.cipher);
    ASSERT_EQ(aes.Decrypt(buffer.data(), buffer.data(), buffer.size(), CRijndael::ECB),
              CRijndael::kOk);
    EXPECT_EQ(buffer, plain);
  }
}

// NIST SP 800-38A, AES-128: F.1.1/F.1.2 ECB, F.2.1/F.2.2 CBC, F.3.13/F.3.14 CFB128.
const char kNistKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
// The starting chain for CBC and CFB; ECB ignores it.
const char kNistIv[] = "000102030405060708090a0b0c0d0e0f";
const char kNistPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// One mode and the cipher text it must give for kNistPlain under kNistKey and kNistIv.
struct ModeVector {
  int mode;
  const char* cipher;
};

// ECB has to stay first, because AnyOtherModeIsEcb takes its expected text from element 0.
const ModeVector kModeVectors[] = {
    {CRijndael::ECB,
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
     "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {CRijndael::CBC,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {CRijndael::CFB,
     "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
     "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
};

TEST(CRijndael, ModesMatchSp800_38a) {
  const Bytes key = HexBytes(kNistKey), iv = HexBytes(kNistIv), plain = HexBytes(kNistPlain);
  for (const ModeVector& v : kModeVectors) {
    SCOPED_TRACE(v.mode);
    CRijndael enc;
    // Leaves out both lengths and so relies on their defaults fitting the 16-byte key and 16-byte
    // blocks of these vectors.
    ASSERT_EQ(enc.MakeKey(key.data(), iv.data()), CRijndael::kOk);
    Bytes out(plain.size());
    ASSERT_EQ(enc.Encrypt(plain.data(), out.data(), out.size(), v.mode), CRijndael::kOk);
    EXPECT_EQ(HexText(out), v.cipher);

    // The chain carries over: two calls of two blocks each decipher the four in place.
    CRijndael dec;
    ASSERT_EQ(dec.MakeKey(key.data(), iv.data()), CRijndael::kOk);
    Bytes buffer = out;
    ASSERT_EQ(dec.Decrypt(buffer.data(), buffer.data(), 32, v.mode), CRijndael::kOk);
    // Block 3 needs cipher block 2 as its chain in CBC and CFB. The first call has already
    // overwritten that block with plain text, so the object must have kept its own copy.
    ASSERT_EQ(dec.Decrypt(buffer.data() + 32, buffer.data() + 32, 32, v.mode), CRijndael::kOk);
    EXPECT_EQ(buffer, plain);
  }
}

// Mode 7 is not a named mode. It must neither be refused nor use the chain, although one was
// given.
TEST(CRijndael, AnyOtherModeIsEcb) {
  const Bytes key = HexBytes(kNistKey), iv = HexBytes(kNistIv), plain = HexBytes(kNistPlain);
  CRijndael aes;
  ASSERT_EQ(aes.MakeKey(key.data(), iv.data()), CRijndael::kOk);
  Bytes out(plain.size());
  ASSERT_EQ(aes.Encrypt(plain.data(), out.data(), out.size(), 7), CRijndael::kOk);
  EXPECT_EQ(HexText(out), kModeVectors[0].cipher);
}

// Each case first sets a good key and then a bad one. A refused MakeKey must drop the earlier key
// too, or later calls would go on quietly with a key the caller meant to replace.
TEST(CRijndael, MakeKeyErrorsLeaveNoKey) {
  // 32 bytes are enough for the longest key and chain.
  const Bytes key(32, 0x11), chain(32, 0);
  struct Case {
    const uint8_t* key;
    int keyLength, blockLength;
    CRijndael::Result result;
    const char* text;
  } cases[] = {
      {nullptr, 16, 16, CRijndael::kEmptyKey, "Empty key!"},
      {key.data(), 20, 16, CRijndael::kBadKeyLength, "Incorrect key length"},
      {key.data(), 0, 16, CRijndael::kBadKeyLength, "Incorrect key length"},
      {key.data(), 16, 8, CRijndael::kBadBlockLength, "Incorrect block length"},
      {key.data(), 16, 64, CRijndael::kBadBlockLength, "Incorrect block length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CRijndael aes;
    ASSERT_EQ(aes.MakeKey(key.data(), chain.data()), CRijndael::kOk);
    EXPECT_EQ(aes.MakeKey(c.key, chain.data(), c.keyLength, c.blockLength), c.result);
    EXPECT_STREQ(CRijndael::ResultText(c.result), c.text);
    EXPECT_FALSE(aes.IsKeyReady());

    // The output starts as zeros and must still be zeros after the refused calls, which shows that
    // nothing was written before the key was checked.
    uint8_t in[16] = {1, 2, 3}, out[16] = {};
    EXPECT_EQ(aes.EncryptBlock(in, out), CRijndael::kNoKey);
    EXPECT_EQ(aes.Encrypt(in, out, 16, CRijndael::CBC), CRijndael::kNoKey);
    EXPECT_EQ(aes.Decrypt(in, out, 16, CRijndael::CBC), CRijndael::kNoKey);
    EXPECT_EQ(Bytes(out, out + 16), Bytes(16, 0));
  }
  // These two results have no text; a caller must expect null here before printing it.
  EXPECT_EQ(CRijndael::ResultText(CRijndael::kOk), nullptr);
  EXPECT_EQ(CRijndael::ResultText(CRijndael::kNoKey), nullptr);
}

TEST(CRijndael, RefusesLengthsThatAreNotWholeBlocks) {
  const Bytes key(16, 0x22);
  for (int blockLength : {16, 32}) {
    CRijndael aes;
    ASSERT_EQ(aes.MakeKey(key.data(), nullptr, 16, blockLength), CRijndael::kOk);
    Bytes in(64, 0x5a), out(64, 0);
    // Covers an empty buffer, less than a block and one byte over a block. Length 0 is refused as
    // well, although it is a multiple of the block size.
    for (size_t length : {size_t(0), size_t(15), size_t(blockLength) + 1}) {
      SCOPED_TRACE(length);
      EXPECT_EQ(aes.Encrypt(in.data(), out.data(), length, CRijndael::CBC),
                CRijndael::kNotBlockMultiple);
      EXPECT_EQ(aes.Decrypt(in.data(), out.data(), length, CRijndael::ECB),
                CRijndael::kNotBlockMultiple);
      // The length is checked before any work, so even the whole block within 17 or 33 bytes must
      // not be written.
      EXPECT_EQ(out, Bytes(64, 0));
    }
  }
  EXPECT_STREQ(CRijndael::ResultText(CRijndael::kNotBlockMultiple),
               "Data not multiple of Block Size");
}

// Gives the logging test a suite of its own on top of the fixture that sets up a fresh temporary
// folder.
class CRijndaelLog : public LogFolderTest {};

TEST_F(CRijndaelLog, RefusalsAreLoggedAsDetail) {
  const std::string path = tmp_ + "/detail.log";
  CLogFile detail(path.c_str(), 3, true);
  // The global points at a local object, so it has to go back to null before the test ends and the
  // object with it.
  g_pLogFile = &detail;
  const Bytes key(16, 0x33);
  uint8_t block[16] = {};
  CRijndael aes;
  testing::internal::CaptureStderr();
  aes.MakeKey(nullptr, nullptr);
  aes.MakeKey(key.data(), nullptr, 20, 16);
  aes.MakeKey(key.data(), nullptr, 16, 8);
  aes.Encrypt(block, block, 16);  // no key: nothing done, nothing logged
  aes.MakeKey(key.data(), nullptr);
  aes.Decrypt(block, block, 15);
  aes.Encrypt(block, block, 16);  // fine: nothing logged
  testing::internal::GetCapturedStderr();
  g_pLogFile = nullptr;
  std::string text = ReadFile(path);
  // Skips the log's first line and compares the rest exactly, so a line logged by the call without
  // a key or by the good calls would also fail here.
  EXPECT_EQ(text.substr(text.find("\r\n") + 2),
            "      Empty key!\r\n      Incorrect key length\r\n      Incorrect block length\r\n"
            "      Data not multiple of Block Size\r\n");

  // The application's log (level 2) leaves them out.
  CLogFile application(path.c_str(), 2, true);
  g_pLogFile = &application;
  aes.MakeKey(nullptr, nullptr);
  g_pLogFile = nullptr;
  text = ReadFile(path);
  // The same path held the detail log's text a moment ago, so this also needs the second CLogFile
  // to start the file afresh.
  EXPECT_EQ(text.find("Empty key!"), std::string::npos);
}

// CBC mixes the chain into the block by XOR before ciphering. With a zero chain the first block is
// unchanged by that and must equal plain ECB.
TEST(CRijndael, NullChainIsZero) {
  const Bytes key = HexBytes(kNistKey), plain = HexBytes(kNistPlain);
  CRijndael cbc, ecb;
  ASSERT_EQ(cbc.MakeKey(key.data(), nullptr), CRijndael::kOk);
  ASSERT_EQ(ecb.MakeKey(key.data(), nullptr), CRijndael::kOk);
  uint8_t a[16], b[16];
  ASSERT_EQ(cbc.Encrypt(plain.data(), a, 16, CRijndael::CBC), CRijndael::kOk);
  ASSERT_EQ(ecb.Encrypt(plain.data(), b, 16, CRijndael::ECB), CRijndael::kOk);
  EXPECT_EQ(Bytes(a, a + 16), Bytes(b, b + 16));
}

// Covers the 24- and 32-byte blocks in the chained modes by deciphering what was enciphered. The
// 96 bytes are four blocks of 24 or three of 32, so both lengths divide them.
TEST(CRijndael, WideBlocksRoundTripInEveryMode) {
  const Bytes key = HexBytes("2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe");
  const Bytes chain = HexBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  Bytes plain(96);
  for (size_t i = 0; i < plain.size(); ++i) {
    // Steps of 7 modulo 256 do not repeat within 96 bytes, so no two blocks are alike and a
    // swapped or repeated block would show.
    plain[i] = uint8_t(i * 7 + 3);
  }
  for (int blockLength : {24, 32}) {
    for (int mode : {CRijndael::ECB, CRijndael::CBC, CRijndael::CFB}) {
      SCOPED_TRACE(testing::Message() << blockLength << " mode " << mode);
      // Two objects, so that deciphering begins at the given chain and not where enciphering left
      // it.
      CRijndael enc, dec;
      // Uses the first 24 bytes of the 32-byte key, so the key is as long as the block in one
      // round of the loop and shorter in the other.
      ASSERT_EQ(enc.MakeKey(key.data(), chain.data(), 24, blockLength), CRijndael::kOk);
      ASSERT_EQ(dec.MakeKey(key.data(), chain.data(), 24, blockLength), CRijndael::kOk);
      Bytes out(plain.size()), back(plain.size());
      ASSERT_EQ(enc.Encrypt(plain.data(), out.data(), out.size(), mode), CRijndael::kOk);
      EXPECT_NE(out, plain);
      ASSERT_EQ(dec.Decrypt(out.data(), back.data(), back.size(), mode), CRijndael::kOk);
      EXPECT_EQ(back, plain);
    }
  }
}

}  // namespace
