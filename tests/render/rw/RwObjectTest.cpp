/*
 * Checks the record header that an RwObject writes to a stream and reads back, along with its name
 * storage, copying, description and reference count. HeaderBytes writes an object into a growing
 * memory block, and ReadHeader feeds bytes back through a read stream, so the layout can be
 * compared as hex and then parsed again. The layout is a 32-bit word, a 32-bit plugin number, a
 * type name with its length when that number is -2, then the name with its length, integers being
 * little-endian. The read tests then feed hand-made bytes to pin down the limits on stored
 * lengths.
 */
#include "render/rw/RwObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/HexBytes.h"
#include "render/rw/RwMemoryStream.h"

namespace {

// The bytes an object's header write produces.
std::vector<uint8_t> HeaderBytes(const RwObject& object) {
  RwMemoryBlock block;
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  EXPECT_NE(stream, nullptr);
  EXPECT_TRUE(object.StreamWrite(stream));
  RwStream::Close(stream);
  // The bytes are copied out before Free, because the block's memory is gone after it. Close has
  // to come first too, since it hands the finished block back.
  std::vector<uint8_t> bytes(block.data, block.data + block.size);
  RwMemoryStream::Free(block);
  return bytes;
}

// Reads a header from bytes into object; the stream's result, and the bytes left after it.
bool ReadHeader(RwObject& object, const std::vector<uint8_t>& bytes, uint32_t* left = nullptr) {
  RwMemoryBlock block{const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size())};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  EXPECT_NE(stream, nullptr);
  bool ok = object.StreamRead(stream);
  // The return value and the stream's error flag must tell the same story, so callers may test
  // either one.
  EXPECT_EQ(ok, !stream->HasError());
  if (left) {
    *left = stream->BytesLeft();
  }
  RwStream::Close(stream);
  return ok;
}

TEST(RwObject, HeaderForms) {
  struct Case {
    const char* what;
    int32_t word;
    int32_t plugin;
    const char* typeName;
    const char* name;
    const char* hex;
  } cases[] = {
      {"default plugin, no name", 0, RwObject::kNoPluginType, nullptr, nullptr,
       "00000000"
       "ffffffff"
       "00000000"},
      {"plugin number and name", 0x0302, 7, nullptr, "ab",
       "02030000"
       "07000000"
       "02000000"
       "6162"},
      {"type name over another plugin", 1, 5, "Box", "x",
       "01000000"
       "feffffff"
       "03000000"
       "426f78"
       "01000000"
       "78"},
      {"-2 with an empty type name", 0, RwObject::kPluginTypeName, nullptr, nullptr,
       "00000000"
       "feffffff"
       "00000000"
       "00000000"},
  };
  // In the "Box" case SetPluginType(5) comes after SetTypeName, yet feffffff (-2) is written: a
  // type name outranks a plugin number whatever the order of the calls.
  for (const Case& c : cases) {
    RwObject object;
    object.SetObjectTypeWord(c.word);
    if (c.typeName) {
      object.SetTypeName(c.typeName);
    }
    object.SetPluginType(c.plugin);
    object.SetName(c.name);
    std::vector<uint8_t> bytes = HeaderBytes(object);
    EXPECT_EQ(HexText(bytes), c.hex) << c.what;
    EXPECT_EQ(object.StreamSize(), int32_t(bytes.size())) << c.what;

    RwObject back;
    // 99 is a value no correct read leaves here, so a count that was not stored shows up.
    uint32_t left = 99;
    ASSERT_TRUE(ReadHeader(back, bytes, &left)) << c.what;
    EXPECT_EQ(left, 0u) << c.what;
    EXPECT_STREQ(back.GetName(), c.name ? c.name : "") << c.what;
    EXPECT_STREQ(back.GetTypeName().c_str(), c.typeName ? c.typeName : "") << c.what;
    // Reading brings back the low byte of the word: 0x0302 is written in full but gives type 2.
    EXPECT_EQ(back.GetType(), c.word & 0xFF) << c.what;
  }
}

TEST(RwObject, ReadTakesOnlyTheKindByte) {
  RwObject object;
  // The stored word is 0xffffff04. Its low byte 04 replaces the object's 00, while the upper
  // 0x123456 stays as the object had it.
  object.SetObjectTypeWord(0x12345600);
  ASSERT_TRUE(ReadHeader(object, HexBytes("04ffffff"
                                          "ffffffff"
                                          "00000000")));
  EXPECT_EQ(object.GetObjectTypeWord(), 0x12345604);
  EXPECT_EQ(object.GetType(), 4);
}

TEST(RwObject, ANameLengthBelowOneReadsAsTheSharedName) {
  // As little-endian signed numbers these are 0, -1 and the lowest 32-bit value. The trailing 41
  // must stay unread, which is why one byte is left.
  for (const char* length : {"00000000", "ffffffff", "00000080"}) {
    RwObject object;
    object.SetName("old");
    uint32_t left = 99;
    ASSERT_TRUE(
        ReadHeader(object, HexBytes(std::string("00000000ffffffff") + length + "41"), &left))
        << length;
    EXPECT_TRUE(object.HasSharedEmptyName()) << length;
    EXPECT_STREQ(object.GetName(), "") << length;
    EXPECT_EQ(left, 1u) << "nothing is read past the length " << length;
  }
}

TEST(RwObject, CutOrOverlongHeadersAreRejected) {
  const char* bad[] = {
      "000000",  // word cut short
      "00000000"
      "ffffffff",  // no name length
      "00000000"
      "ffffffff"
      "05000000"
      "6162",  // name runs past the end
      "00000000"
      "feffffff"
      "10000000"
      "41",  // type name runs past the end
      "00000000"
      "feffffff"
      "ffffff7f",  // huge type name length
  };
  for (const char* hex : bad) {
    RwObject object;
    EXPECT_FALSE(ReadHeader(object, HexBytes(hex))) << hex;
  }
}

TEST(RwObject, SetNameReusesABlockThatFits) {
  RwObject object;
  EXPECT_TRUE(object.HasSharedEmptyName());
  object.SetName("longer");
  const char* block = object.GetName();
  object.SetName("short");
  // Comparing pointers, not text, proves that "short" went into the block made for "longer".
  EXPECT_EQ(object.GetName(), block);
  EXPECT_STREQ(object.GetName(), "short");
  object.SetName("much longer name");
  EXPECT_STREQ(object.GetName(), "much longer name");
  // Source and destination are the same memory here, so SetName must not free or overwrite the
  // text before it has used it.
  object.SetName(object.GetName());  // its own text
  EXPECT_STREQ(object.GetName(), "much longer name");
  object.SetName("");
  EXPECT_TRUE(object.HasSharedEmptyName());
}

TEST(RwObject, CopyIntoGivesNameAndTypeName) {
  RwObject source;
  source.SetName("src");
  source.SetPluginType(9);
  RwObject target;
  EXPECT_EQ(source.CopyInto(&target), &target);
  EXPECT_STREQ(target.GetName(), "src");
  EXPECT_EQ(target.GetPluginType(), 9);

  source.SetTypeName("Mesh");
  source.SetPluginType(3);  // a type name still wins
  // The target still has plugin 9 from the first copy; the type name copied now turns that into
  // the type-name marker.
  source.CopyInto(&target);
  EXPECT_EQ(target.GetPluginType(), RwObject::kPluginTypeName);
  EXPECT_STREQ(target.GetTypeName().c_str(), "Mesh");
  EXPECT_EQ(source.CopyInto(nullptr), nullptr);
}

TEST(RwObject, Describe) {
  RwObject object;
  object.SetName("frame");
  object.SetTypeName("Group");
  // The old text must be gone afterwards: Describe replaces the string and does not append to it.
  PString text("left over");
  EXPECT_STREQ(object.Describe(text), "RwObject: 'frame' PType: 'Group'\n");
}

TEST(RwObject, LastReleaseDeletes) {
  auto* object = new RwObject;
  // A new object starts at 0, not 1, so the creator needs an AddRef of its own before Release can
  // balance it.
  EXPECT_EQ(object->GetRefCount(), 0);
  object->AddRef();
  object->AddRef();
  EXPECT_EQ(object->Release(), 1);
  EXPECT_EQ(object->Release(), 0);  // deleted; the leak checker sees it
}

}  // namespace
