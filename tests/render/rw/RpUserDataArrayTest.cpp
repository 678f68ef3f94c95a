/*
 * Checks that user data arrays keep their contents when written to a byte record and read back.
 * Arrays are filled through static setters, linked behind a head and written from that head alone,
 * so one record carries the whole chain. Reading fills a newly created head, which gains the same
 * chain. Records that are cut short must be refused.
 */
#include "render/rw/RpUserDataArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwRecordBytes.h"

namespace {

// A held array that releases itself with its chain.
struct Held {
  // The default initialiser below runs before this body, so the array already exists when its
  // reference is taken.
  Held() { array->AddRef(); }
  ~Held() { RpUserDataArray::ReleaseChain(array); }
  RpUserDataArray* array = RpUserDataArray::Create();
};

}  // namespace

TEST(RpUserDataArray, RecordSizes) {
  Held floats;
  RpUserDataArray::Init(floats.array, nullptr, RpUserDataArray::kFormatFloat, 3);
  for (int i = 0; i < 3; ++i) {
    RpUserDataArray::SetFloat(floats.array, i, 0.5f * float(i));
  }
  // Three floats take 12 bytes, and an unnamed array needs 24 more around them.
  EXPECT_EQ(WriteRecord(*floats.array).size(), 12u + 24u);
  EXPECT_EQ(floats.array->StreamSize(), 36);
  EXPECT_EQ(RpUserDataArray::GetElementSize(floats.array), 4);

  Held none;  // format 0: the count, no elements
  RpUserDataArray::Init(none.array, "tag", 0, 5);
  std::vector<uint8_t> bytes = WriteRecord(*none.array);
  // These 27 bytes are the same 24 plus one for each letter of the tag; the count of 5 adds none.
  EXPECT_EQ(bytes.size(), 15u + 12u);
  EXPECT_EQ(RpUserDataArray::GetElementSize(none.array), 0);
  Held back;
  ASSERT_TRUE(ReadRecord(*back.array, bytes));
  EXPECT_EQ(RpUserDataArray::GetCount(back.array), 5);
  EXPECT_EQ(RpUserDataArray::GetFormat(back.array), 0);
}

TEST(RpUserDataArray, ChainRoundTripAndRemove) {
  Held head;
  RpUserDataArray::Init(head.array, "first", RpUserDataArray::kFormatInt, 3);
  for (int i = 0; i < 3; ++i) {
    RpUserDataArray::SetInt(head.array, i, 5 + i);
  }
  RpUserDataArray* chain = head.array;
  for (const char* name : {"second", "third"}) {
    RpUserDataArray* next = RpUserDataArray::Create();
    RpUserDataArray::Init(next, name, RpUserDataArray::kFormatFloat, 1);
    RpUserDataArray::SetFloat(next, 0, 2.5f);
    RpUserDataArray::AppendToChain(chain, next);
  }
  const std::vector<uint8_t> bytes = WriteRecord(*head.array);
  EXPECT_EQ(int(bytes.size()), head.array->StreamSize());
  Held back;
  ASSERT_TRUE(ReadRecord(*back.array, bytes));
  ASSERT_EQ(RpUserDataArray::ChainCount(back.array), 3);
  const char* names[] = {"first", "second", "third"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(RpUserDataArray::GetName(RpUserDataArray::ChainAt(back.array, i)), names[i]);
  }
  EXPECT_EQ(RpUserDataArray::ChainAt(back.array, 3), nullptr);
  EXPECT_FLOAT_EQ(RpUserDataArray::GetFloat(RpUserDataArray::ChainAt(back.array, 2), 0), 2.5f);
  EXPECT_EQ(WriteRecord(*back.array), bytes);

  // Drops the 5 from 5, 6, 7, so the later elements move down one index. It follows the byte
  // comparison because it changes the array.
  RpUserDataArray::RemoveElement(back.array, 0);
  EXPECT_EQ(RpUserDataArray::GetCount(back.array), 2);
  EXPECT_EQ(RpUserDataArray::GetInt(back.array, 0), 6);
  EXPECT_EQ(RpUserDataArray::GetInt(back.array, 1), 7);

  // Cut anywhere, the chain is refused without reading past the bytes.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    // A new head for each length keeps one refused read from affecting the next.
    Held cutBack;
    EXPECT_FALSE(
        ReadRecord(*cutBack.array, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)));
  }
}
