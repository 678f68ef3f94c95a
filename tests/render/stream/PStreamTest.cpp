/*
 * Pins down the byte layout that PStream writes and how it behaves on short, damaged or misused
 * input. Write tests run a lambda on a memory stream and compare the bytes as hex; read tests feed
 * hex back through Reader and check values, counters and the error flag. Record headers, which
 * carry either a type id or a class name, are tested in both directions. The last group works on
 * real files, where buffered and direct writing report a failure at different moments. The
 * expected hex is the stored format itself, so a change there means existing data reads
 * differently.
 */
#include "render/stream/PStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CLogFile.h"
#include "core/HexBytes.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "render/rw/RwStream.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace {

// Runs write on a memory stream and returns the bytes as hex.
template <class F>
std::string WrittenHex(F write) {
  PStream stream;
  EXPECT_EQ(stream.OpenWriteMemory(), 1);
  write(stream);
  EXPECT_FALSE(stream.HasError());
  // The text has to be made before Close, which releases the block that GetMemory points to.
  std::string hex = HexText(stream.GetMemory().data, stream.GetMemory().size);
  EXPECT_EQ(stream.GetWriteCount(), stream.GetMemory().size);
  EXPECT_EQ(stream.Close(), 1);
  EXPECT_EQ(stream.GetMemory().data, nullptr);  // the block is gone after the close
  return hex;
}

// Opens a memory stream over bytes given as hex and keeps those bytes for as long as the stream
// reads them. m_bytes is declared after stream and so is destroyed first, which is why the
// destructor body closes the stream itself.
class Reader {
 public:
  explicit Reader(const std::string& hex) : m_bytes(HexBytes(hex)) {
    EXPECT_EQ(stream.OpenReadMemory(m_bytes.data(), uint32_t(m_bytes.size())), 1);
  }
  ~Reader() { stream.Close(); }
  PStream stream;

 private:
  std::vector<uint8_t> m_bytes;
};

// A string is a four-byte length, lowest byte first, then its characters without a terminator:
// "abc" gives 03000000 and 616263. A null pointer and an empty string both come out as a bare zero
// length.
TEST(PStream, StringBytes) {
  EXPECT_EQ(WrittenHex([](PStream& s) { s.WriteString("abc"); }), "03000000616263");
  EXPECT_EQ(WrittenHex([](PStream& s) { s.WriteString(nullptr); }), "00000000");
  EXPECT_EQ(WrittenHex([](PStream& s) { s.WriteStringCopy("ab"); }), "020000006162");
  EXPECT_EQ(WrittenHex([](PStream& s) { s.WriteStringObject(PString("")); }), "00000000");
}

// Values are stored lowest byte first, so 0x01020304 becomes 04030201 and 1.0f, whose bits are
// 3f800000, becomes 0000803f. Arrays are written without a count in front; the reader has to know
// it.
TEST(PStream, PrimitiveBytes) {
  EXPECT_EQ(WrittenHex([](PStream& s) {
              s.WriteInt(-1);
              s.WriteUInt(0x01020304u);
              s.WriteFloat(1.0f);
            }),
            "ffffffff"
            "04030201"
            "0000803f");
  const int16_t shorts[] = {1, -2};
  const int32_t ints[] = {5, 6};
  const PVec2 vec2s[] = {{1.0f, 2.0f}};
  EXPECT_EQ(WrittenHex([&](PStream& s) {
              s.WriteShorts(shorts, 2);
              s.WriteInts(ints, 2);
              s.WriteVec2s(vec2s, 1);
            }),
            "0100feff"
            "0500000006000000"
            "0000803f00000040");
  // The quaternion 0, 0, 2, 1 is not of unit length, so its bytes also show that writing does not
  // normalise it.
  EXPECT_EQ(WrittenHex([](PStream& s) {
              s.WriteVec3(PVec3{1.0f, 2.0f, 3.0f});
              s.WriteVec4(PVec4{0.0f, 0.0f, 0.0f, 1.0f});
              s.WriteQuat(PQuat{0.0f, 0.0f, 2.0f, 1.0f});
            }),
            "0000803f0000004000004040"
            "000000000000000000000000"
            "0000803f"
            "000000000000000000000040"
            "0000803f");
}

TEST(PStream, PrimitivesReadBack) {
  Reader r(
      "2a"
      "feffffff"
      "0000c03f"
      "0300fdff"
      "0700000008000000"
      "0000803f0000004000004040"
      "000000000000000000000000000000c0");
  PStream& s = r.stream;
  EXPECT_EQ(s.ReadByte(), 0x2a);
  EXPECT_EQ(s.ReadInt(), -2);
  EXPECT_EQ(s.ReadFloat(), 1.5f);
  int16_t shorts[2];
  EXPECT_EQ(s.ReadShorts(shorts, 2), 1);
  EXPECT_EQ(shorts[1], -3);
  int32_t ints[2];
  // The return values differ in meaning: two ints give 8, their size in bytes, while two shorts
  // above give 1.
  EXPECT_EQ(s.ReadInts(ints, 2), 8);
  EXPECT_EQ(ints[1], 8);
  const PVec3* v = s.ReadVec3();
  EXPECT_EQ(v->z, 3.0f);
  const PQuat* q = s.ReadQuat();
  EXPECT_EQ(q->w, -2.0f);
  EXPECT_EQ(s.BytesLeft(), 0u);
  EXPECT_FALSE(s.HasError());
  // The sum follows the reads in order, 49 bytes in all, which is also the whole input.
  EXPECT_EQ(s.GetReadCount(), 1u + 4 + 4 + 4 + 8 + 12 + 16);
}

TEST(PStream, SharedVectorIsOverwrittenAndKeptOnFailure) {
  Reader r("0000803f00000000000000000000004000000000000000000000");
  PStream& s = r.stream;
  // ReadVec3 returns a pointer to one vector that the next call fills again, so a caller that
  // needs the value later must copy it first. Here first->x turns from 1 to 2 without being read
  // again.
  const PVec3* first = s.ReadVec3();
  EXPECT_EQ(first->x, 1.0f);
  const PVec3* second = s.ReadVec3();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->x, 2.0f);
  EXPECT_EQ(s.ReadVec3()->x, 2.0f);  // only 2 bytes left: the value stays
  EXPECT_TRUE(s.HasError());
}

TEST(PStream, ReadsPastTheEndSetTheErrorFlag) {
  Reader r("0102");
  PStream& s = r.stream;
  // Two bytes cannot fill an int, and the result is 0 rather than a value built from the part that
  // was there.
  EXPECT_EQ(s.ReadInt(), 0);
  EXPECT_TRUE(s.HasError());
  EXPECT_EQ(s.GetReadCount(), 4u);  // the requested size is counted
  uint8_t buffer[4];
  EXPECT_EQ(s.Read(buffer, 4), 0);
  int16_t shorts[1];
  EXPECT_EQ(s.ReadShorts(shorts, 1), 0);

  // Unlike ReadInt, the raw Read hands over what is left: 3 of the 4 bytes asked for, with the
  // error flag set as well.
  Reader partial("010203");
  EXPECT_EQ(partial.stream.Read(buffer, 4), 3);
  EXPECT_TRUE(partial.stream.HasError());
}

// A length below 1 counts as success but leaves the target as it was, so "kept" survives.
// ReadStringSet differs here: it empties the target.
TEST(PStream, ReadString) {
  PString target("kept");
  {
    Reader r("00000000");
    EXPECT_EQ(r.stream.ReadString(target), 1);
    EXPECT_STREQ(target.c_str(), "kept");
    EXPECT_FALSE(r.stream.HasError());
  }
  {
    Reader r("ffffffff");  // a negative length reads as empty too
    EXPECT_EQ(r.stream.ReadString(target), 1);
    EXPECT_STREQ(target.c_str(), "kept");
  }
  {
    Reader r("03000000616263");
    EXPECT_EQ(r.stream.ReadString(target), 1);
    EXPECT_STREQ(target.c_str(), "abc");
  }
  // The lengths are 5 with four characters present, 0x7fffffff with one, and a length field cut
  // after two bytes. Each must fail before the target is touched.
  for (const char* hex : {"0500000061626364", "ffffff7f61", "0300"}) {
    Reader r(hex);
    PString same("same");
    EXPECT_EQ(r.stream.ReadString(same), 0) << hex;
    EXPECT_STREQ(same.c_str(), "same") << hex;
    EXPECT_TRUE(r.stream.HasError()) << hex;
  }
}

// ReadStringSet leaves its target as assigning the stored text would: same text, length and
// capacity, whether the text fits the buffer, grows it, or holds a zero byte.
TEST(PStream, ReadStringSetMatchesAssigningTheText) {
  // 300 is 0x012c, hence the length bytes 2c010000 in front of the long text.
  const std::string longText(300, 'q'), wide(400, 'w');
  const std::string longHex =
      "2c010000" + HexText(reinterpret_cast<const uint8_t*>(longText.data()), longText.size());
  struct Case {
    const char* start;  // null: a default-constructed target
    std::string hex;
    std::string assigned;  // what `target = text` is given
  } cases[] = {
      {nullptr, "03000000616263", "abc"},        // grows from the one-byte buffer
      {"ab", "03000000616263", "abc"},           // grows
      {"longer text", "03000000616263", "abc"},  // fits: the buffer is kept
      {"x", "0400000061006263", "a"},            // a zero byte ends the text
      {nullptr, "0400000061620064", "ab"},
      {"kept", "03000000006263", ""},  // a text that starts with a zero byte is empty
      {"kept", "00000000", ""},        // a length below 1 empties the target
      {"kept", "ffffffff", ""},
      {nullptr, longHex, longText},       // grows past the stack copy's size
      {wide.c_str(), longHex, longText},  // fits, through the heap
  };
  for (const Case& c : cases) {
    // Both strings begin with the same text because the final capacity depends on the buffer
    // already there. The expected one then goes through the ordinary assignment, so the test needs
    // no capacities of its own and follows PString if its growth changes.
    PString target, expected;
    if (c.start != nullptr) {
      target = c.start;
      expected = c.start;
    }
    expected = c.assigned.c_str();
    Reader r(c.hex);
    EXPECT_EQ(r.stream.ReadStringSet(target), 1) << c.hex;
    EXPECT_FALSE(r.stream.HasError());
    // The full stored length is consumed even when a zero byte ends the text early:
    // 0400000061006263 yields "a" but all four characters are read.
    EXPECT_EQ(r.stream.BytesLeft(), 0u);
    EXPECT_STREQ(target.c_str(), expected.c_str()) << c.hex;
    EXPECT_EQ(target.GetLength(), expected.GetLength()) << c.hex;
    EXPECT_EQ(target.GetCapacity(), expected.GetCapacity()) << c.hex;
  }
  for (const char* hex : {"0500000061626364", "ffffff7f61", "0300"}) {
    Reader r(hex);
    PString same("same");
    EXPECT_EQ(r.stream.ReadStringSet(same), 0) << hex;
    EXPECT_STREQ(same.c_str(), "same") << hex;
    // Four characters and the terminator: the failed read has not grown or replaced the buffer.
    EXPECT_EQ(same.GetCapacity(), 5) << hex;
    EXPECT_TRUE(r.stream.HasError()) << hex;
  }
}

// The second argument is the least number of bytes one element takes. With 8 bytes left, a count
// of 2 needs 2 * 4 = 8 and passes, while 3 needs 12 and fails, so a damaged count is caught before
// the caller sizes anything by it.
TEST(PStream, ReadCountIsBoundedByTheBytesLeft) {
  int32_t count = 0;
  {
    Reader r(
        "02000000"
        "0000000000000000");
    EXPECT_TRUE(r.stream.ReadCount(count, 4));
    EXPECT_EQ(count, 2);
  }
  {
    Reader r(
        "03000000"
        "0000000000000000");
    EXPECT_FALSE(r.stream.ReadCount(count, 4));
    EXPECT_TRUE(r.stream.HasError());
  }
  {
    Reader r("ffffffff");
    EXPECT_TRUE(r.stream.ReadCount(count, 4));  // below 1: empty, for the caller to see
    EXPECT_EQ(count, -1);
  }
}

// A header by id is the type id and the record size, 8 bytes. With names on, the id is written as
// 0 and a length and the class name with a "P" in front follow: "PNode" makes 12 + 5 = 17 bytes.
// The size field covers the header as well as the body.
TEST(PStream, RecordHeaders) {
  EXPECT_EQ(WrittenHex([](PStream& s) {
              EXPECT_EQ(s.GetRecordHeaderSize("Node"), 8);
              s.WriteRecordHeader(12, "Node", 20);
            }),
            "0c000000"
            "14000000");
  EXPECT_EQ(WrittenHex([](PStream& s) {
              s.SetWriteNames(true);
              EXPECT_EQ(s.GetRecordHeaderSize("Node"), 17);
              s.WriteRecordHeader(12, "Node", 17);
            }),
            "00000000"
            "11000000"
            "05000000"
            "504e6f6465");

  SNodeRecordHeader header;
  {
    Reader r(
        "0c000000"
        "0c000000"
        "aabbccdd");
    ASSERT_TRUE(r.stream.ReadRecordHeader(header));
    EXPECT_EQ(header.typeId, 12);
    EXPECT_EQ(header.size, 12);
    EXPECT_EQ(header.headerSize, 8);
    EXPECT_TRUE(header.className.IsEmpty());
    // Of the 12 bytes in the record, 8 were the header, so the 4 body bytes are skipped.
    EXPECT_EQ(r.stream.SkipRecordRest(header), 1);
    EXPECT_EQ(r.stream.BytesLeft(), 0u);
  }
  {
    Reader r(
        "00000000"
        "11000000"
        "05000000"
        "504e6f6465");
    ASSERT_TRUE(r.stream.ReadRecordHeader(header));
    EXPECT_EQ(header.typeId, 0);
    EXPECT_STREQ(header.className.c_str(), "PNode");
    EXPECT_EQ(header.headerSize, 17);
  }
  const char* bad[] = {
      "0c000000"
      "07000000",  // size below the header
      "0c000000"
      "0d000000"
      "aabbccdd",  // size past the bytes left
      "00000000"
      "0c000000"
      "00000000",  // by name without a name
      "00000000"
      "20000000"
      "05000000"
      "504e6f",    // name cut off
      "0c000000",  // no size
  };
  // Each after a header without a name and after one that named a class.
  for (const char* hex : bad) {
    for (const char* before : {"", "PNode"}) {
      Reader r(hex);
      SNodeRecordHeader after;
      after.className = before;
      EXPECT_FALSE(r.stream.ReadRecordHeader(after)) << hex << " after '" << before << "'";
      EXPECT_TRUE(r.stream.HasError()) << hex << " after '" << before << "'";
    }
  }
}

// Headers by type id and by class name in turn, through one header: an id header empties the
// name, a name header takes its name, and each leaves the stream at its record's body.
TEST(PStream, RecordHeadersByIdAndByNameInTurn) {
  const struct {
    std::int32_t typeId;
    const char* name;  // written by name when set
  } records[] = {{5, nullptr}, {6, nullptr}, {0, "Node"},  {0, "Node"},
                 {7, nullptr}, {0, "Node"},  {0, "Group"}, {8, nullptr}};
  // SetWriteNames has to come before GetRecordHeaderSize, whose answer depends on it. The added 4
  // is the int that forms the body.
  Reader r(WrittenHex([&](PStream& s) {
    for (const auto& record : records) {
      s.SetWriteNames(record.name != nullptr);
      s.WriteRecordHeader(record.typeId, record.name, s.GetRecordHeaderSize(record.name) + 4);
      s.WriteInt(100 + record.typeId);
    }
  }));
  SNodeRecordHeader header;
  std::uint32_t end = 0;
  for (const auto& record : records) {
    const std::string name = record.name != nullptr ? std::string("P") + record.name : "";
    SCOPED_TRACE(name + std::to_string(record.typeId));
    ASSERT_TRUE(r.stream.ReadRecordHeader(header));
    EXPECT_EQ(header.typeId, record.typeId);
    EXPECT_STREQ(header.className.c_str(), name.c_str());
    EXPECT_EQ(header.headerSize, record.name != nullptr ? 12 + int(name.size()) : 8);
    EXPECT_EQ(header.size, header.headerSize + 4);
    // Sizes include the header, so their running sum is where each record ends: 12, 24, then 45
    // after the first named record of 17 + 4 bytes.
    end += std::uint32_t(header.size);
    EXPECT_EQ(r.stream.ReadInt(), 100 + record.typeId);
    EXPECT_EQ(r.stream.GetReadCount(), end);
  }
  EXPECT_EQ(r.stream.BytesLeft(), 0u);
}

// One header read record after record keeps a repeated class name (same serial) and takes a
// name of the same length that differs in one byte, within the first eight or past them.
TEST(PStream, RecordHeaderNameAgainOrChanged) {
  // With the "P" in front, A to B changes the eleventh byte and Node to Mode the seventh, one past
  // the first eight and one within them. Each stored name has 11 bytes, so each header takes 12 +
  // 11 = 23.
  const char* names[] = {"BenchNodeA", "BenchNodeA", "BenchNodeB", "BenchModeB", "BenchModeB"};
  Reader r(WrittenHex([&](PStream& s) {
    s.SetWriteNames(true);
    for (const char* name : names) {
      s.WriteRecordHeader(0, name, s.GetRecordHeaderSize(name));
    }
  }));
  SNodeRecordHeader header;
  std::uint32_t serial = 0;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(r.stream.ReadRecordHeader(header)) << i;
    EXPECT_EQ(header.className, (std::string("P") + names[i]).c_str()) << i;
    EXPECT_EQ(header.headerSize, 23) << i;
    // Only the second and fifth names repeat the one before. The first must also differ from 0,
    // the value serial starts with, so a header that has taken a name cannot look like one that
    // has not.
    EXPECT_EQ(header.nameSerial == serial, i == 1 || i == 4) << i;
    serial = header.nameSerial;
    EXPECT_EQ(r.stream.GetReadCount(), 23u * std::uint32_t(i + 1)) << i;
  }
  EXPECT_EQ(r.stream.BytesLeft(), 0u);
}

// The size 0x14 is 20, the 8 header bytes plus 12 of body, so the skip lands exactly on the 7. The
// failing inputs have a size smaller than the header, a size of 13 with 10 bytes present, and a
// header cut short.
TEST(PStream, SkipNodeRecord) {
  Reader r(
      "05000000"
      "14000000"
      "000000000000000000000000"
      "07000000");
  EXPECT_EQ(r.stream.SkipNodeRecord(), 1);
  EXPECT_EQ(r.stream.GetReadCount(), 20u);
  EXPECT_EQ(r.stream.ReadInt(), 7);

  for (const char* hex : {"05000000"
                          "04000000",
                          "05000000"
                          "0d000000"
                          "0000",
                          "0500"}) {
    Reader bad(hex);
    EXPECT_EQ(bad.stream.SkipNodeRecord(), 0) << hex;
    EXPECT_TRUE(bad.stream.HasError()) << hex;
  }
}

TEST(PStream, ModesAndClose) {
  PStream s;
  EXPECT_EQ(s.GetMode(), PStream::kClosed);
  EXPECT_EQ(s.GetRwStream(), nullptr);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(s.OpenWriteMemory(), 1);
  EXPECT_EQ(s.GetMode(), PStream::kWriteMemory);
  EXPECT_NE(s.GetRwStream(), nullptr);
  EXPECT_EQ(s.WriteInt(1), 1);
  // A read on a write stream returns 0 and sets the error flag, yet the Close below still returns
  // 1: for a memory stream its result does not report earlier errors.
  EXPECT_EQ(s.ReadInt(), 0);  // wrong direction
  EXPECT_TRUE(s.HasError());
  EXPECT_EQ(s.Close(), 1);
  EXPECT_EQ(s.GetMode(), PStream::kClosed);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(s.WriteInt(1), 0);  // closed

  // Counters are zeroed only by the opens of their direction.
  EXPECT_EQ(s.OpenWriteMemory(), 1);
  EXPECT_EQ(s.GetWriteCount(), 0u);
  s.WriteInt(3);
  s.Close();
  uint8_t data[4] = {};
  s.OpenReadMemory(data, 4);
  // The 4 bytes written before the close are still counted, because opening for reading leaves the
  // write counter alone.
  EXPECT_EQ(s.GetWriteCount(), 4u);
  EXPECT_FALSE(s.HasError());  // each open starts without an error
  s.Close();
}

using PStreamFileTest = testenv::PackFolderTest;

// A buffered write holds its data until Close, which creates the file. Until then nothing exists
// at the path.
TEST_F(PStreamFileTest, BufferedWriteLeavesNoFileBeforeClose) {
  std::string path = Path("buffered.bin");
  PStream s;
  ASSERT_EQ(s.OpenBufferedWrite(path.c_str()), 1);
  EXPECT_EQ(s.GetMode(), PStream::kBufferedWrite);
  s.WriteString("abc");
  s.WriteInt(9);
  EXPECT_FALSE(packtest::FileExists(path));
  EXPECT_EQ(s.Close(), 1);
  // The length is given because the text holds zero bytes, at which a plain literal would end: 4 +
  // 3 for the string and 4 for the int make 11.
  EXPECT_EQ(packtest::ReadText(path), std::string("\x03\0\0\0abc\x09\0\0\0", 11));
}

TEST_F(PStreamFileTest, DestroyingAnOpenStreamClosesIt) {
  std::string path = Path("unclosed.bin");
  {
    PStream s;
    ASSERT_EQ(s.OpenBufferedWrite(path.c_str()), 1);
    s.WriteString("abc");
  }
  EXPECT_EQ(packtest::ReadText(path), std::string("\x03\0\0\0abc", 7));
  PStream memory;
  ASSERT_EQ(memory.OpenWriteMemory(), 1);
  memory.WriteInt(1);  // its block is freed by the destructor (ASan checks the leak)
}

// The folder does not exist, but a buffered stream learns this only when Close creates the file,
// so the open and the write both succeed. OpenWrite creates the file at once and fails right
// there, yet the stream stays in its write mode until it is closed.
TEST_F(PStreamFileTest, FailedCreateReportsZero) {
  std::string path = Path("missing/folder/out.bin");
  PStream s;
  ASSERT_EQ(s.OpenBufferedWrite(path.c_str()), 1);
  EXPECT_EQ(s.WriteInt(1), 1);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_TRUE(s.HasError());
  EXPECT_EQ(s.GetMode(), PStream::kClosed);

  EXPECT_EQ(s.OpenWrite(path.c_str()), 0);
  EXPECT_EQ(s.GetMode(), PStream::kWriteFile);  // until the close
  EXPECT_EQ(s.WriteInt(1), 0);
  EXPECT_EQ(s.Close(), 0);
}

TEST_F(PStreamFileTest, WriteAndReadAFile) {
  std::string path = Path("direct.bin");
  PStream s;
  ASSERT_EQ(s.OpenWrite(path.c_str()), 1);
  EXPECT_STREQ(s.GetFileName().c_str(), path.c_str());
  // The record size 12 is the 8-byte header plus the int written next, so SkipNodeRecord later
  // stops right before "tail".
  s.WriteRecordHeader(3, "Node", 12);
  s.WriteInt(77);
  s.WriteString("tail");
  EXPECT_EQ(s.Close(), 1);

  ASSERT_EQ(s.OpenRead(path.c_str()), 1);
  EXPECT_EQ(s.GetMode(), PStream::kReadFile);
  EXPECT_EQ(s.SkipNodeRecord(), 1);
  PString text;
  EXPECT_EQ(s.ReadString(text), 1);
  EXPECT_STREQ(text.c_str(), "tail");
  EXPECT_EQ(s.ReadInt(), 0);
  EXPECT_TRUE(s.HasError());
  // Reading past the end set the error flag, but closing a file that was opened for reading still
  // succeeds.
  EXPECT_EQ(s.Close(), 1);

  EXPECT_EQ(s.OpenRead(Path("nothing.bin").c_str()), 0);
  EXPECT_EQ(s.Close(), 0);
}

// The stored length 0x40 asks for 64 characters where two follow, so ReadString fails and logs its
// reason with the path. The same object is then opened on another path and logs again, which shows
// that the limit of one message holds per open and not per object.
TEST_F(PStreamFileTest, RejectionsAreLoggedOnceNamingTheFile) {
  std::string path = Path("bad.bin");
  packtest::WriteText(path, std::string("\x40\0\0\0ab", 6));
  std::string logPath = Path("Torva.log");
  CLogFile log(logPath.c_str(), 2, true);
  g_pLogFile = &log;
  PStream s;
  ASSERT_EQ(s.OpenRead(path.c_str()), 1);
  PString text;
  EXPECT_EQ(s.ReadString(text), 0);
  EXPECT_EQ(s.ReadInt(), 0);  // a later failure of the same stream is not logged again
  s.Close();
  std::string missing = Path("no/such/out.bin");
  s.OpenBufferedWrite(missing.c_str());
  s.Close();
  // The global must let go of the log before this local object is destroyed at the end of the
  // test.
  g_pLogFile = nullptr;
  std::string logged = packtest::ReadText(logPath);
  EXPECT_NE(logged.find("  Stream " + path + ": string length runs past the end\r\n"),
            std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("read past the end"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Stream " + missing + ": cannot create or write the file"),
            std::string::npos)
      << logged;
}

}  // namespace
