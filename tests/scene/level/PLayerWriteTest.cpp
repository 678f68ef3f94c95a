#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ObjectLayers.h"
#include "core/PFileWriteBuffer.h"
#include "registry/RegisterTypes.h"
#include "render/stream/PStream.h"
#include "scene/level/PLayer.h"
#include "support/CountedFileWrites.h"
#include "support/ScopedPack.h"

namespace {

using LayerWriteTest = testenv::PackFolderTest;

// A level of 24 layers of 200 objects, each layer written to its file through a file stream:
// every file gets one write per buffer, the last one part full, and reads back whole.
TEST_F(LayerWriteTest, ALevelsLayersGoOutOneWritePerBuffer) {
  static const bool registered = (RegisterAllTypes(), true);
  (void)registered;
  constexpr int kLayers = 24;
  constexpr int kObjects = 200;
  std::uintmax_t total = 0;
  int calls = 0;
  for (int l = 0; l < kLayers; ++l) {
    PLayer layer;
    leveltest::FillObjectLayer(layer, l, kObjects * (l == kLayers - 1 ? 8 : 1));
    const std::string file = Path(("block" + std::to_string(l) + ".pbl").c_str());
    testenv::CountedFileWrites writes;
    PStream stream;
    ASSERT_EQ(stream.OpenWrite(file.c_str()), 1);
    layer.WriteToStream(&stream);
    const std::uint32_t size = stream.GetWriteCount();
    ASSERT_EQ(stream.Close(), 1);
    ASSERT_EQ(std::filesystem::file_size(file), size);
    EXPECT_EQ(writes.Calls(), int((size + PFileWriteBuffer::kSize - 1) / PFileWriteBuffer::kSize))
        << "layer " << l << " of " << size << " bytes";
    calls += writes.Calls();
    total += size;

    PStream read;
    ASSERT_EQ(read.OpenRead(file.c_str()), 1);
    PLayer back;
    ASSERT_NE(read.ReadNode(&back), nullptr);
    EXPECT_FALSE(read.HasError());
    EXPECT_EQ(back.GetObjectCount(), layer.GetObjectCount());
    read.Close();
  }
  EXPECT_GT(total, 2u * PFileWriteBuffer::kSize) << "the last layer spans buffers";
  EXPECT_LE(calls, kLayers + int(total / PFileWriteBuffer::kSize));
}

// A stream whose file write fails reports it at Close, with the error flag.
TEST_F(LayerWriteTest, AWriteLostAtTheFlushFailsTheClose) {
  PStream stream;
  testenv::CountedFileWrites writes(0);
  ASSERT_EQ(stream.OpenWrite(Path("lost.pbl").c_str()), 1);
  EXPECT_EQ(stream.WriteInt(5), 1);
  EXPECT_EQ(stream.Close(), 0);
  EXPECT_TRUE(stream.HasError());
  EXPECT_EQ(writes.Calls(), 1);
}

}  // namespace
