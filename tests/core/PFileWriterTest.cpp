/*
 * Writes binary values, sized blocks and text lines to real files in a test folder and reads them
 * back. The binary writer holds its bytes in a buffer, so the tests look at file contents and
 * write counts after Close or Flush, not before. The buffer is also driven on its own, with a
 * counter in place of the plain file writes that can make them fail as well. Text lines, in
 * contrast, are expected on disk as soon as they are written.
 */
#include "core/PFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemMgr/MemMgr.h"
#include "core/PFileWriteBuffer.h"
#include "core/PTextFileWriter.h"
#include "core/PVector.h"
#include "core/SFileFunctions.h"
#include "support/CountedFileWrites.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace {

using FileWriterTest = testenv::PackFolderTest;

TEST_F(FileWriterTest, ValuesAndBlocksRoundTrip) {
  std::string path = Path("replayData.prp");
  PFileWriter writer;
  ASSERT_TRUE(writer.OpenWrite(path.c_str()));
  EXPECT_TRUE(writer.WriteInt(7));
  EXPECT_TRUE(writer.WriteInt(0.5f));
  EXPECT_TRUE(writer.WriteVec3(PVec3{1.0f, 2.0f, 3.0f}));
  EXPECT_TRUE(writer.WriteVec4(PVec4{4.0f, 5.0f, 6.0f, 7.0f}));
  EXPECT_TRUE(writer.WriteBlock("xyz", 3));
  EXPECT_TRUE(writer.WriteBlock(nullptr, 0));
  writer.Close();
  // The int and the float take 4 bytes apiece and the vectors 12 and 16. A block stores its size
  // in 4 bytes before its data, so "xyz" takes 7 and the empty block 4, which makes 47.
  EXPECT_EQ(packtest::ReadText(path).size(), 4u + 4 + 12 + 16 + 7 + 4);

  ASSERT_TRUE(writer.OpenRead(path.c_str()));
  int32_t i = 0;
  float f = 0;
  PVec3 v3{};
  PVec4 v4{};
  EXPECT_TRUE(writer.ReadInt(i));
  EXPECT_TRUE(writer.ReadInt(f));
  EXPECT_TRUE(writer.ReadVec3(v3));
  EXPECT_TRUE(writer.ReadVec4(v4));
  EXPECT_EQ(i, 7);
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(v3.z, 3.0f);
  EXPECT_EQ(v4.w, 7.0f);
  void* data = nullptr;
  int32_t size = 0;
  EXPECT_TRUE(writer.ReadBlock(data, size));
  ASSERT_EQ(size, 3);
  EXPECT_EQ(std::memcmp(data, "xyz", 3), 0);
  // ReadBlock hands over heap memory that the caller frees through PHeapManager. The empty block
  // read next gives null, so it leaves nothing to free.
  PHeapManager::Free(data);
  EXPECT_TRUE(writer.ReadBlock(data, size));  // stored size 0
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);
  i = 99;
  EXPECT_FALSE(writer.ReadInt(i));  // nothing more: the target stays
  EXPECT_EQ(i, 99);
  writer.Close();
}

TEST_F(FileWriterTest, BlockSizesAreBoundedByTheFile) {
  std::string path = Path("bad.prp");
  // The size field claims 16 bytes, but 3 follow. The explicit length 7 keeps the zero bytes,
  // where a plain C string would end.
  packtest::WriteText(path, std::string("\x10\0\0\0abc", 7));
  PFileWriter reader;
  ASSERT_TRUE(reader.OpenRead(path.c_str()));
  // Starts non-null to show that a refused block also clears the pointer.
  void* data = reinterpret_cast<void*>(1);
  int32_t size = 0;
  EXPECT_FALSE(reader.ReadBlock(data, size));
  EXPECT_EQ(data, nullptr);
  reader.Close();
}

TEST_F(FileWriterTest, FailedOpensAndWrites) {
  PFileWriter writer;
  EXPECT_FALSE(writer.OpenRead(Path("none.prp").c_str()));
  EXPECT_FALSE(writer.OpenWrite(Path("no/folder.prp").c_str()));
  EXPECT_FALSE(writer.WriteInt(1));
  std::string path = Path("read-only-use.prp");
  packtest::WriteText(path, "abcd");
  ASSERT_TRUE(writer.OpenRead(path.c_str()));
  EXPECT_FALSE(writer.WriteInt(1));  // opened for reading
  writer.Close();
}

TEST_F(FileWriterTest, WritesGoOutOnePerBufferInTheirOrder) {
  constexpr std::uint32_t k = PFileWriteBuffer::kSize;
  // With k bytes of room, the third case holds 100 bytes when k - 50 more arrive: k + 50 do not
  // fit, so the 100 go out first, and the flush sends the remaining k - 43. In the fourth, the 100
  // bytes, the large write and the final 5 make three calls.
  const struct {
    const char* what;
    std::vector<std::uint32_t> sizes;
    int calls;  // writes of the file functions, the flush's included
  } cases[] = {
      {"small writes over three buffers", std::vector<std::uint32_t>(3 * k / 12 + 9, 12), 4},
      {"one write of exactly a buffer", {k}, 1},
      {"a write that does not fit sends the buffer first", {100, k - 50, 7}, 2},
      {"a write past the buffer goes straight after it", {100, 3 * k + 1, 5}, 3},
      {"nothing written", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("buffered.bin");
    std::string expected;
    testenv::CountedFileWrites writes;
    tagXF* file = GetFileFunctions()->open(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    PFileWriteBuffer buffer;
    buffer.Reset(file);
    for (std::uint32_t size : c.sizes) {
      std::string bytes(size, '\0');
      // The index counts on from the bytes already expected, so the letters continue across writes
      // and pieces sent in the wrong order break the sequence.
      for (std::uint32_t i = 0; i < size; ++i) {
        bytes[i] = char('a' + (expected.size() + i) % 23);
      }
      EXPECT_TRUE(buffer.Write(bytes.data(), size));
      expected += bytes;
    }
    // The buffer writes to this open file, so the flush has to come before the close.
    EXPECT_TRUE(buffer.Flush());
    GetFileFunctions()->close(file);
    EXPECT_EQ(writes.Calls(), c.calls);
    EXPECT_EQ(packtest::ReadText(path), expected);
  }
}

TEST_F(FileWriterTest, AFailedWriteIsReportedAtCloseAndStaysFailed) {
  const std::string path = Path("lost.prp");
  PFileWriter writer;
  // With 0, writes fail from the first one on, while opening the file still works.
  testenv::CountedFileWrites writes(0);
  ASSERT_TRUE(writer.OpenWrite(path.c_str()));
  EXPECT_TRUE(writer.WriteInt(1));  // buffered: the loss shows when the buffer goes out
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(writes.Calls(), 1);

  // A failure is sticky: later writes and flushes fail without writing again.
  tagXF* file = GetFileFunctions()->open(path.c_str(), "wb");
  PFileWriteBuffer buffer;
  buffer.Reset(file);
  std::string big(PFileWriteBuffer::kSize, 'x');
  // A write of a whole buffer's size reaches the file at once and fails there. That is the second
  // counted call; the two calls after it add none.
  EXPECT_FALSE(buffer.Write(big.data(), std::uint32_t(big.size())));
  EXPECT_FALSE(buffer.Write("y", 1));
  EXPECT_FALSE(buffer.Flush());
  EXPECT_TRUE(buffer.Failed());
  EXPECT_EQ(writes.Calls(), 2);
  GetFileFunctions()->close(file);
  buffer.Reset(nullptr);
  EXPECT_FALSE(buffer.Write("z", 1)) << "no file";
}

TEST_F(FileWriterTest, TextFileLines) {
  std::string path = Path("joysticks.py");
  PTextFileWriter text;
  ASSERT_TRUE(text.Open(path.c_str(), false));
  EXPECT_TRUE(text.IsOpen());
  EXPECT_TRUE(text.WriteLine("GetSettings().SetInputMapping(0, 1)"));
  EXPECT_EQ(packtest::ReadText(path), "GetSettings().SetInputMapping(0, 1)\r\n");  // flushed
  text.Close();
  EXPECT_FALSE(text.IsOpen());
  // True appends, so the first line stays. The later open with false empties the file even though
  // nothing is written.
  ASSERT_TRUE(text.Open(path.c_str(), true));
  EXPECT_TRUE(text.WriteLine("b"));
  text.Close();
  EXPECT_EQ(packtest::ReadText(path), "GetSettings().SetInputMapping(0, 1)\r\nb\r\n");
  ASSERT_TRUE(text.Open(path.c_str(), false));
  text.Close();
  EXPECT_EQ(packtest::ReadText(path), "");

  EXPECT_FALSE(text.Open(Path("no/folder/x.py").c_str(), false));
  EXPECT_FALSE(text.WriteLine("lost"));
}

}  // namespace
