/*
 * Exercises RwStream over its two kinds of target, memory blocks and files, from opening to
 * closing. A memory write stream grows its own buffer and passes it to the caller's RwMemoryBlock
 * at Close, after which the caller frees it; a read stream walks over a block the caller owns.
 * Both kinds share the integer, string and length calls, and a short read or skip raises an error
 * flag that the tests look at before closing. File streams also pass their name through
 * MapFileName, so a .dff request opens the .dfx file.
 */
#include "render/rw/RwStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/rw/RwMemoryStream.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace {

TEST(RwMemoryStream, GrowsInWholeKilobytesAndShrinksAtClose) {
  RwMemoryBlock block;
  auto* stream = static_cast<RwMemoryStream*>(
      RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block));
  ASSERT_NE(stream, nullptr);
  // Capacity is kept strictly above the size: 1023 bytes fit in 1024, byte 1024 already brings
  // 2048, and 3000 bytes end at 3072.
  EXPECT_EQ(stream->GetCapacity(), 1024u);
  std::vector<uint8_t> bytes(3000);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The pattern repeats after 256 bytes, so a chunk put at a wrong offset during growth would
    // normally show in the comparison below.
    bytes[i] = uint8_t(i * 7);
  }
  EXPECT_EQ(stream->Write(bytes.data(), 1023), 1023u);
  EXPECT_EQ(stream->GetCapacity(), 1024u);
  EXPECT_EQ(stream->Write(bytes.data() + 1023, 1), 1u);  // crosses a kilobyte
  EXPECT_EQ(stream->GetCapacity(), 2048u);
  EXPECT_EQ(stream->Write(bytes.data() + 1024, 1976), 1976u);
  EXPECT_EQ(stream->GetCapacity(), 3072u);
  EXPECT_EQ(stream->GetSize(), 3000u);
  EXPECT_FALSE(stream->HasError());
  EXPECT_EQ(RwStream::Close(stream), 1);
  // The block reports the 3000 bytes written, not the 3072 of capacity.
  ASSERT_EQ(block.size, 3000u);
  EXPECT_EQ(std::memcmp(block.data, bytes.data(), 3000), 0);
  RwMemoryStream::Free(block);
  EXPECT_EQ(block.data, nullptr);
}

TEST(RwMemoryStream, EmptyWriteHandsBackNoBlock) {
  RwMemoryBlock block;
  RwStream::Close(RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block));
  EXPECT_EQ(block.size, 0u);
  // Free has to accept the result of an empty write, so callers need no special case for size 0.
  RwMemoryStream::Free(block);
}

TEST(RwMemoryStream, ReadsStopAtTheEndAndSetTheErrorFlag) {
  uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  RwMemoryBlock block{data, 6};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), 6u);
  uint8_t out[8] = {};
  EXPECT_EQ(stream->Read(out, 2), 2u);
  EXPECT_TRUE(stream->Skip(1));
  EXPECT_EQ(stream->BytesLeft(), 3u);
  EXPECT_FALSE(stream->HasError());
  // The fill makes bytes that the short read should leave alone recognisable.
  std::memset(out, 0xEE, sizeof out);
  // Eight bytes are asked for and three are left: the read delivers those three, returns 3 and
  // still counts as an error.
  EXPECT_EQ(stream->Read(out, 8), 3u);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[3], 0xEE);  // nothing written past what was there
  EXPECT_TRUE(stream->HasError());
  // With nothing left an integer read yields 0, which looks like a stored 0; only the error flag
  // tells them apart.
  EXPECT_EQ(stream->ReadInt32(), 0);
  RwStream::Close(stream);

  // A new stream on the same block starts at its first byte with the error flag down. Skipping 7
  // of 6 bytes is then refused.
  stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  EXPECT_FALSE(stream->Skip(7));
  EXPECT_TRUE(stream->HasError());
  EXPECT_EQ(stream->Write(data, 1), 0u);  // wrong direction
  RwStream::Close(stream);
}

TEST(RwStream, IntegersAndStrings) {
  RwMemoryBlock block;
  RwStream* out = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  EXPECT_TRUE(out->WriteInt32(-2));
  EXPECT_TRUE(out->WriteString("abc"));
  // A null string is written as a length of 0, the same four bytes as an empty one.
  EXPECT_TRUE(out->WriteString(nullptr));
  // The size includes the length field: 4 + 3 characters, with no terminator stored.
  EXPECT_EQ(RwStream::StringSize("abc"), 7);
  RwStream::Close(out);
  ASSERT_EQ(block.size, 4u + 7u + 4u);
  const uint8_t expected[] = {0xfe, 0xff, 0xff, 0xff, 3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(block.data, expected, sizeof expected), 0);

  RwStream* in = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  EXPECT_EQ(in->ReadInt32(), -2);
  PString text;
  EXPECT_TRUE(in->ReadString(text));
  EXPECT_STREQ(text.c_str(), "abc");
  EXPECT_TRUE(in->ReadString(text));  // length 0 empties a non-empty string
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(in->HasError());
  RwStream::Close(in);
  RwMemoryStream::Free(block);
}

TEST(RwStream, StoredLengthsAreBoundedByTheBytesLeft) {
  // The length claims 9 characters but only 2 follow. It must be refused against the bytes left
  // before it is used to size or fill a string.
  uint8_t data[] = {9, 0, 0, 0, 'x', 'y'};
  RwMemoryBlock block{data, sizeof data};
  RwStream* in = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  PString text("keep");
  EXPECT_FALSE(in->ReadString(text));
  EXPECT_TRUE(in->HasError());
  RwStream::Close(in);

  in = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  int32_t length = 0;
  EXPECT_FALSE(in->ReadLength(length));
  RwStream::Close(in);

  uint8_t counted[] = {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  block = RwMemoryBlock{counted, sizeof counted};
  in = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  // The second argument is the size of one element. Two elements of 4 bytes need exactly the 8
  // that follow, which passes; at 5 bytes each they need 10 and the count is refused.
  EXPECT_TRUE(in->ReadLength(length, 4));
  EXPECT_EQ(length, 2);
  RwStream::Close(in);
  in = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  EXPECT_FALSE(in->ReadLength(length, 5));
  RwStream::Close(in);
}

TEST(RwStream, ChainedFormsStopAtAFailure) {
  uint8_t data[4] = {1, 2, 3, 4};
  RwMemoryBlock block{data, 4};
  RwStream* in = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  uint8_t a[2], b[4];
  // The inner call takes 2 of the 4 bytes and passes the stream on. The outer one wants 4 with 2
  // left, so it answers null, which the next call in a chain accepts and passes along.
  EXPECT_EQ(RwStreamReadChain(RwStreamReadChain(in, a, 2), b, 4), nullptr);
  EXPECT_EQ(RwStreamReadChain(nullptr, a, 1), nullptr);
  EXPECT_EQ(RwStreamRead(nullptr, a, 1), 0u);
  RwStream::Close(in);
}

TEST(RwStream, OpenAndClose) {
  RwMemoryBlock block;
  EXPECT_EQ(RwStream::Open(1, RwStream::kModeRead, &block), nullptr);
  EXPECT_EQ(RwStream::Open(RwStream::kKindMemory, 7, &block), nullptr);
  // Null is allowed for both Close and ValidateHeader and answers 0, so a failed Open can be
  // passed straight on.
  EXPECT_EQ(RwStream::Close(nullptr), 0);
  EXPECT_EQ(RwStream::ValidateHeader(nullptr), 0);
  RwStream* in = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  ASSERT_NE(in, nullptr);  // an empty block reads as an empty stream
  EXPECT_EQ(RwStream::ValidateHeader(in), 1);
  EXPECT_EQ(RwStream::ValidateHeader(in, 16, 0), 1);
  EXPECT_EQ(in->GetTarget(), &block);
  EXPECT_EQ(RwStream::Close(in), 1);
}

// Only a lower-case .dff at the very end changes, and only with a base name before it.
// "model.DFF", a bare ".dff" and a folder called "dir.dff" stay as they are.
TEST(RwStream, MapFileName) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"model.dff", "model.dfx"}, {"model.DFF", "model.DFF"},         {"a.dff", "a.dfx"},
      {".dff", ".dff"},           {"dir.dff/model", "dir.dff/model"}, {"x\\y.dff", "x\\y.dfx"},
      {"a.b.dff", "a.b.dfx"},     {"model.dffx", "model.dffx"},       {"noext", "noext"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(RwStream::MapFileName(c.in).c_str(), c.out) << c.in;
  }
}

// File streams go through the file functions over the resource pack.
class RwFileStreamTest : public testenv::PackFolderTest {
 protected:
  static std::string Slurp(const std::string& path) { return packtest::ReadText(path); }
};

TEST_F(RwFileStreamTest, WriteThenRead) {
  std::string path = Path("data.bin");
  RwStream* out = RwStream::Open(RwStream::kKindFile, RwStream::kModeWrite, path.c_str());
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out->GetName(), path.c_str());
  EXPECT_TRUE(out->WriteInt32(0x04030201));
  EXPECT_TRUE(out->WriteString("hi"));
  // A file being written reports size 0 even after 10 bytes (4 for the integer, 4 + 2 for the
  // string).
  EXPECT_EQ(out->GetSize(), 0u);
  EXPECT_EQ(RwStream::Close(out), 1);
  // The explicit length of 10 is needed because the text contains zero bytes, which would
  // otherwise end it after the 2.
  EXPECT_EQ(Slurp(path), std::string("\x01\x02\x03\x04\x02\x00\x00\x00hi", 10));

  RwStream* in = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, path.c_str());
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->BytesLeft(), 10u);
  EXPECT_TRUE(in->Skip(4));
  PString text;
  EXPECT_TRUE(in->ReadString(text));
  EXPECT_STREQ(text.c_str(), "hi");
  EXPECT_FALSE(in->HasError());
  // All 10 bytes are used up by now, so this read fails and raises the flag that was still down a
  // line earlier.
  EXPECT_EQ(in->ReadInt32(), 0);
  EXPECT_TRUE(in->HasError());
  RwStream::Close(in);
}

TEST_F(RwFileStreamTest, DffOpensDfx) {
  packtest::WriteText(Path("model.dfx"), "X");
  std::string name = Path("model.dff");
  RwStream* in = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, name.c_str());
  ASSERT_NE(in, nullptr);
  // The stream's name is the mapped one, not the one passed in.
  EXPECT_STREQ(in->GetName(), Path("model.dfx").c_str());
  RwStream::Close(in);
}

TEST_F(RwFileStreamTest, FailedOpensGiveNull) {
  std::string missing = Path("missing.bin");
  EXPECT_EQ(RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, missing.c_str()), nullptr);
  // Append does not create a file: it fails on a missing one just as reading does.
  EXPECT_EQ(RwStream::Open(RwStream::kKindFile, RwStream::kModeAppend, missing.c_str()), nullptr);
  std::string inMissingFolder = Path("no/such/folder.bin");
  EXPECT_EQ(RwStream::Open(RwStream::kKindFile, RwStream::kModeWrite, inMissingFolder.c_str()),
            nullptr);
  EXPECT_EQ(RwStream::Open(RwStream::kKindFile, 4, missing.c_str()), nullptr);
}

TEST_F(RwFileStreamTest, AppendAddsToAnExistingFile) {
  std::string path = Path("log.bin");
  packtest::WriteText(path, "ab");
  RwStream* out = RwStream::Open(RwStream::kKindFile, RwStream::kModeAppend, path.c_str());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Write("cd", 2), 2u);
  RwStream::Close(out);
  EXPECT_EQ(Slurp(path), "abcd");
}

}  // namespace
