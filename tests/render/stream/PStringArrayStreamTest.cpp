/*
 * Checks the binary form of a string array on memory streams: a little-endian 32-bit count, then
 * for each string a 32-bit length and its bytes without a terminator. Input and expected output
 * are written as hex text, so each group of digits can be matched to one field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HexBytes.h"
#include "render/stream/PStream.h"
#include "core/PStringArray.h"

namespace {

// Reads array from the bytes of hex; the result of Read.
bool ReadHex(PStringArray& array, const std::string& hex) {
  std::vector<uint8_t> bytes = HexBytes(hex);
  PStream stream;
  stream.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  bool ok = array.Read(&stream);
  EXPECT_EQ(ok, !stream.HasError()) << hex;
  stream.Close();
  return ok;
}

TEST(PStringArrayStream, WriteBytes) {
  PStringArray array;
  array.Add("ab");
  array.Add("c");
  PStream stream;
  stream.OpenWriteMemory();
  EXPECT_TRUE(array.Write(&stream));
  EXPECT_EQ(HexText(stream.GetMemory().data, stream.GetMemory().size),
            "02000000"
            "020000006162"
            "0100000063");
  // 4 bytes of count, 4 + 2 for "ab" and 4 + 1 for "c" make 15.
  EXPECT_EQ(array.GetStreamSize(), 15);
  EXPECT_EQ(int(stream.GetMemory().size), 15);
  stream.Close();
  EXPECT_FALSE(array.Write(nullptr));
}

TEST(PStringArrayStream, ReadReplacesTheContent) {
  PStringArray array;
  for (const char* s : {"x", "y", "z", "w"}) {
    array.Add(s);
  }
  ASSERT_TRUE(ReadHex(array,
                      "02000000"
                      "020000006162"
                      "0100000063"));
  EXPECT_EQ(array.GetCount(), 2);
  // The capacity follows the count read and not the four strings held before.
  EXPECT_EQ(array.GetCapacity(), 2);
  EXPECT_STREQ(array[0].c_str(), "ab");
  EXPECT_STREQ(array[1].c_str(), "c");

  EXPECT_TRUE(ReadHex(array, "00000000"));
  EXPECT_TRUE(array.IsEmpty());
  array.Add("x");
  // As a signed number this count is -2: it reads as an empty array without an error, and the "x"
  // is dropped.
  EXPECT_TRUE(ReadHex(array, "feffffff"));
  EXPECT_TRUE(array.IsEmpty());
  EXPECT_TRUE(ReadHex(array,
                      "02000000"
                      "00000000"
                      "0100000061"));  // an empty string
  EXPECT_STREQ(array[0].c_str(), "");
  EXPECT_STREQ(array[1].c_str(), "a");
}

TEST(PStringArrayStream, BadStreamsFail) {
  PStringArray array;
  array.Add("x");
  // The count is 0x7fffffff with four bytes behind it. The read fails, and the old content is gone
  // all the same.
  EXPECT_FALSE(ReadHex(array,
                       "ffffff7f"
                       "00000000"));  // count beyond the bytes left
  EXPECT_TRUE(array.IsEmpty());
  EXPECT_FALSE(ReadHex(array, ""));

  EXPECT_FALSE(ReadHex(array,
                       "02000000"
                       "0100000061"
                       "09000000"));  // ends early
  // A failure inside the strings keeps the count already read. The second string announces 9 bytes
  // with none left and stays empty.
  ASSERT_EQ(array.GetCount(), 2);
  EXPECT_STREQ(array[0].c_str(), "a");
  EXPECT_STREQ(array[1].c_str(), "");
}

}  // namespace
