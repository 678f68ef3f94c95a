#include "core/PFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/MemMgr/MemMgr.h"
#include "core/PTextFileWriter.h"
#include "core/PVector.h"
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
  packtest::WriteText(path, std::string("\x10\0\0\0abc", 7));
  PFileWriter reader;
  ASSERT_TRUE(reader.OpenRead(path.c_str()));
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

TEST_F(FileWriterTest, TextFileLines) {
  std::string path = Path("joysticks.py");
  PTextFileWriter text;
  ASSERT_TRUE(text.Open(path.c_str(), false));
  EXPECT_TRUE(text.IsOpen());
  EXPECT_TRUE(text.WriteLine("GetSettings().SetInputMapping(0, 1)"));
  EXPECT_EQ(packtest::ReadText(path), "GetSettings().SetInputMapping(0, 1)\r\n");  // flushed
  text.Close();
  EXPECT_FALSE(text.IsOpen());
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
