/*
 * Writes nodes with children, lists and node references to memory, sometimes damages the bytes,
 * and reads them back. A record starts with the type id and a size that counts the whole record;
 * written by class name, the id is 0 and the class name's length and text come next, before the
 * node's own name. WriteRecord produces the bytes, IntAt, PutInt and Append inspect or alter them,
 * and RecordReader turns them into nodes again. Captured log text shows why a record was refused,
 * and the live node count taken before and after shows that a failed read leaves no node behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "PersistCompare.h"
#include "PersistTestClasses.h"
#include "core/HexBytes.h"
#include "engine/PContentLimits.h"
#include "render/stream/PStream.h"
#include "engine/PNodeHandle.h"
#include "engine/typenames/PTypeLists.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The naming mode must be set before writing, since it changes the header. The bytes are copied
// out before Close because they belong to the stream's memory.
Bytes WriteRecord(PNode* node, bool byName) {
  PStream stream;
  EXPECT_EQ(stream.OpenWriteMemory(), 1);
  stream.SetWriteNames(byName);
  EXPECT_EQ(node->WriteToStream(&stream), 1);
  EXPECT_FALSE(stream.HasError());
  Bytes bytes(stream.GetMemory().data, stream.GetMemory().data + stream.GetMemory().size);
  stream.Close();
  return bytes;
}

// Copies through memcpy because a field can start at an unaligned offset, for example after a name
// of 5 bytes. The caller must keep offset + 4 within the block; nothing is checked here.
int32_t IntAt(const Bytes& bytes, size_t offset) {
  int32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

void PutInt(Bytes& bytes, size_t offset, int32_t v) { std::memcpy(bytes.data() + offset, &v, 4); }

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Reads records one after another from a block.
class RecordReader {
 public:
  // The reader keeps its own copy of the block and opens the stream on that, so a caller may pass
  // a temporary, as many tests do with WriteRecord's result.
  explicit RecordReader(Bytes bytes) : m_bytes(std::move(bytes)) {
    EXPECT_EQ(m_stream.OpenReadMemory(m_bytes.data(), uint32_t(m_bytes.size())), 1);
  }
  ~RecordReader() { m_stream.Close(); }
  // The caller owns the node. A refused record gives an empty pointer, and the next call goes on
  // with the record after it.
  std::unique_ptr<PNode> Next() { return std::unique_ptr<PNode>(m_stream.ReadNewNode()); }
  PStream& Stream() { return m_stream; }

 private:
  // Declared before the stream so that it is destroyed after it: the stream was opened on these
  // bytes.
  Bytes m_bytes;
  PStream m_stream;
};

class PNodeTreeRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterPersistTestClasses(); }
};

TEST_F(PNodeTreeRecordTest, TreeReadsBackEqualByIdAndByName) {
  std::unique_ptr<PPersistNode> tree(MakeSampleTree());
  for (bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "by class name" : "by type id");
    Bytes bytes = WriteRecord(tree.get(), byName);
    EXPECT_EQ(IntAt(bytes, 4), int32_t(bytes.size())) << "the size field counts the whole record";
    if (byName) {
      EXPECT_EQ(IntAt(bytes, 0), 0);
      // "PPersistNode" has 12 characters, stored without a terminator, so the text fills offsets
      // 12 to 23 and the node's own name length follows at 24.
      EXPECT_EQ(IntAt(bytes, 8), 12);
      EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 24), "PPersistNode");
    } else {
      EXPECT_EQ(IntAt(bytes, 0), PPersistNode::s_typeId);
    }
    LogCapture log;
    RecordReader reader(bytes);
    std::unique_ptr<PNode> read = reader.Next();
    EXPECT_EQ(log.Text(), "") << "every nested record's size matched what it holds";
    // Together with the empty log this shows that reading stopped exactly at the end of the
    // record, neither short of it nor past it.
    EXPECT_EQ(reader.Stream().BytesLeft(), 0u);
    ExpectSameNode(tree.get(), read.get());
    EXPECT_EQ(static_cast<PPersistNode*>(read.get())->m_part.m_weight, 2.75f)
        << "the node reference is read into the part in place";
  }
}

TEST_F(PNodeTreeRecordTest, SizeFieldOfEveryNestedRecordMatchesItsBytes) {
  std::unique_ptr<PPersistNode> tree(MakeSampleTree());
  // Never opened: it only carries the naming mode, on which the computed size depends. By name,
  // the header of a PPersistNode grows by 4 bytes of length and 12 of text, 16 in all.
  PStream sizer;
  for (bool byName : {false, true}) {
    sizer.SetWriteNames(byName);
    EXPECT_EQ(int(WriteRecord(tree.get(), byName).size()), tree->GetStreamSize(&sizer));
    PNode* listed = tree->m_nodes[0];
    EXPECT_EQ(int(WriteRecord(listed, byName).size()), listed->GetStreamSize(&sizer));
    PDNode* child = tree->GetChild(0);
    EXPECT_EQ(int(WriteRecord(child, byName).size()), child->GetStreamSize(&sizer));
  }
}

TEST_F(PNodeTreeRecordTest, PlainDNodeRecordBytes) {
  PDNode node;
  node.SetName("ab");
  ASSERT_EQ(PDNode::s_typeId, 59);
  // Read in little-endian order: id 0x3b = 59, size 0x12 = 18, name length 2, "ab", then a
  // four-byte zero. That is 4 + 4 + 4 + 2 + 4 = 18; without a name the size falls to 16. The id is
  // part of the expected bytes, hence the assertion on it first.
  EXPECT_EQ(HexText(WriteRecord(&node, false)), "3b0000001200000002000000616200000000");
  PDNode unnamed;
  EXPECT_EQ(HexText(WriteRecord(&unnamed, false)), "3b000000100000000000000000000000");
}

TEST_F(PNodeTreeRecordTest, TargetTakesTheRecordWhateverItsHeaderNames) {
  PPersistLeaf source;
  source.SetName("src");
  source.m_count = 77;
  source.m_level = 3;
  PPersistLeaf target;
  target.SetName("a much longer old name");
  RecordReader reader(WriteRecord(&source, true));
  // ReadNode fills the node it is given and returns that same pointer, where ReadNewNode creates
  // one. The old name is longer than the new one, so leftover characters would show.
  EXPECT_EQ(reader.Stream().ReadNode(&target), &target);
  EXPECT_STREQ(target.GetName(), "src");
  EXPECT_EQ(target.m_count, 77);
  EXPECT_EQ(target.m_level, 3);
}

TEST_F(PNodeTreeRecordTest, BadClassesAreLoggedAndSkippedWhole) {
  PDNode good;
  good.SetName("next");
  const Bytes after = WriteRecord(&good, false);
  // A raw record and the message that reading it must log. The size fields have to be right, as
  // the reader skips by them: the last case holds 12 header bytes, 5 of "PNone", a name length of
  // 4 and 6 characters, 27 in all, which is 0x1b.
  struct Case {
    Bytes record;
    const char* logged;
  } cases[] = {
      {HexBytes("ffffff7f"
                "0c000000"
                "00000000"),
       "type id 2147483647 is not registered"},
      {HexBytes("fdffffff"
                "0c000000"
                "00000000"),
       "type id -3 is not registered"},
      {HexBytes("0f270000"
                "10000000"
                "00000000"
                "01020304"),
       "type id 9999 is not registered"},
      {HexBytes("00000000"
                "1b000000"
                "05000000"
                "504e6f6e65"
                "0600000061626364"
                "6566"),
       "no class for PNone"},
  };
  // A registered name whose class is not built.
  Bytes unbuilt = HexBytes(
      "00000000"
      "0c000000"
      "00000000");
  // The id is looked up and patched in because it depends on registration; the zero in the hex
  // text would mean a record by class name.
  PutInt(unbuilt, 0, PTypeIdOf("PIMapAttributeSetterFloatByCharRefIndex"));
  // Counted while the good node is alive, so it is included on both sides of the final comparison.
  const int before = PLiveNodes::GetCount();
  int n = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(n++);
    LogCapture log;
    Bytes bytes = c.record;
    // A valid record follows the bad one. If the skip were off by even one byte, the next read
    // would not return the node named "next".
    Append(bytes, after);
    RecordReader reader(bytes);
    EXPECT_EQ(reader.Next(), nullptr);
    EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
    std::unique_ptr<PNode> next = reader.Next();
    ASSERT_NE(next, nullptr) << "the bad record was skipped whole";
    EXPECT_STREQ(next->GetName(), "next");
  }
  LogCapture log;
  Append(unbuilt, after);
  RecordReader reader(unbuilt);
  EXPECT_EQ(reader.Next(), nullptr);
  EXPECT_TRUE(log.Contains("no class for type id PIMapAttributeSetterFloatByCharRefIndex"))
      << log.Text();
  EXPECT_NE(reader.Next(), nullptr);
  EXPECT_EQ(PLiveNodes::GetCount(), before);
}

TEST_F(PNodeTreeRecordTest, EveryTruncationGivesNullAndLeaksNothing) {
  std::unique_ptr<PPersistNode> tree(MakeSampleTree());
  const Bytes bytes = WriteRecord(tree.get(), false);
  const int before = PLiveNodes::GetCount();
  // Tries each length short of the full record, so the cut falls inside headers, names, lists and
  // nested records in turn. Length 0 gives the stream an empty block, which must still open. Nodes
  // already built when the bytes run out have to be freed, which the count after the loop checks.
  for (size_t length = 0; length < bytes.size(); ++length) {
    Bytes cut(bytes.begin(), bytes.begin() + long(length));
    LogCapture log;
    RecordReader reader(cut);
    EXPECT_EQ(reader.Next(), nullptr) << length;
    EXPECT_TRUE(log.Contains("node record in '(memory)'")) << length;
  }
  EXPECT_EQ(PLiveNodes::GetCount(), before);
}

TEST_F(PNodeTreeRecordTest, BytesAfterTheKnownOnesAreSkipped) {
  PPersistNode node;
  node.m_count = 5;
  Bytes bytes = WriteRecord(&node, false);
  const int32_t size = IntAt(bytes, 4);
  PDNode good;
  good.SetName("next");
  // The size field is raised by 6 to cover the filler added below. The reader takes what it knows,
  // logs the rest as unread and moves on by the size field, so the next record is found.
  PutInt(bytes, 4, size + 6);
  Append(bytes, Bytes(6, 0xee));
  Append(bytes, WriteRecord(&good, false));
  LogCapture log;
  RecordReader reader(bytes);
  std::unique_ptr<PNode> read = reader.Next();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(static_cast<PPersistNode*>(read.get())->m_count, 5);
  EXPECT_TRUE(log.Contains("left 6 of its bytes unread")) << log.Text();
  std::unique_ptr<PNode> next = reader.Next();
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next->GetName(), "next");
}

TEST_F(PNodeTreeRecordTest, CountsBeyondTheBytesLeftAreRefused) {
  PPersistNode node;  // empty name, empty lists: the int list's count sits at offset 72
  Bytes bytes = WriteRecord(&node, false);
  ASSERT_EQ(IntAt(bytes, 72), 0);
  const int before = PLiveNodes::GetCount();
  // At four bytes an entry, 0x40000000 entries come to 2^32 bytes, which wraps to 0 in 32 bits and
  // would slip past a careless check. 1000 entries do not overflow but need 4000 bytes, more than
  // the record has. Both must be refused before any room is made for them.
  for (int32_t count : {0x40000000, 1000}) {
    Bytes bad = bytes;
    PutInt(bad, 72, count);
    LogCapture log;
    RecordReader reader(bad);
    EXPECT_EQ(reader.Next(), nullptr) << count;
    EXPECT_TRUE(log.Contains("'Ints' of PersistNode '' claims")) << log.Text();
  }
  Bytes negative = bytes;
  PutInt(negative, 72, -7);
  RecordReader reader(negative);
  EXPECT_NE(reader.Next(), nullptr) << "a negative count is an empty list";
  EXPECT_EQ(PLiveNodes::GetCount(), before);
}

TEST_F(PNodeTreeRecordTest, ACountPastItsStatedLimitIsHeldToItWithTheFileLogged) {
  // Taken from the limit table instead of being written out, so the test keeps working when the
  // limit changes.
  const int most = ContentCountLimit("CharCount");
  for (const int32_t stored : {most, most + 1, 0x7fffffff, -3}) {
    SCOPED_TRACE(stored);
    PPersistPool pool;
    pool.SetName("p");
    pool.m_charCount = stored;
    pool.m_count = 0x7fffffff;
    LogCapture log;
    RecordReader reader(WriteRecord(&pool, false));
    std::unique_ptr<PNode> read = reader.Next();
    ASSERT_NE(read, nullptr);
    auto* back = static_cast<PPersistPool*>(read.get());
    // A value at the limit passes untouched and unlogged. One above it, or the largest int, is
    // lowered to the limit, and -3 becomes 0; these are logged, and the node is still returned.
    EXPECT_EQ(back->m_charCount, stored < 0 ? 0 : std::min(stored, most));
    EXPECT_EQ(back->m_count, 0x7fffffff);  // no stated limit
    EXPECT_EQ(log.Contains("content file '(memory)': CharCount"), stored != most) << log.Text();
  }
}

TEST_F(PNodeTreeRecordTest, NestingDeeperThanTheLimitIsCutWithALog) {
  auto root = std::make_unique<PDNode>();
  PDNode* last = root.get();
  // Builds a chain of 601 nodes counting the root, well past the reader's limit. Writing has no
  // such limit here, as WriteRecord expects success.
  for (int i = 0; i < 600; ++i) {
    auto* child = new PDNode;
    last->AddChild(child);
    last = child;
  }
  LogCapture log;
  RecordReader reader(WriteRecord(root.get(), false));
  std::unique_ptr<PNode> read = reader.Next();
  ASSERT_NE(read, nullptr);
  int depth = 0;
  for (PDNode* node = static_cast<PDNode*>(read.get()); node->GetNumChildren() > 0;
       node = node->GetChild(0)) {
    ++depth;
  }
  // The loop counts steps down, not nodes: 511 steps below the root make 512 nodes, which is the
  // limit. The deeper part is dropped while everything above it is kept.
  EXPECT_EQ(depth, 511);
  EXPECT_TRUE(log.Contains("nested more than 512 deep")) << log.Text();
}

// A long child list read into a target that already has a child: every child is appended in
// order and linked to the target, in a list of exactly the room needed.
TEST_F(PNodeTreeRecordTest, ALongChildListIsAppendedWholeAndInOrder) {
  constexpr int kChildren = 5000;
  PDNode source;
  for (int i = 0; i < kChildren; ++i) {
    auto* child = new PDNode;
    child->SetName(std::to_string(i).c_str());
    source.AddChild(child);
  }
  PDNode target;
  auto* old = new PDNode;
  old->SetName("old");
  target.AddChild(old);
  // Written by name, so each of the 5000 child records has its class looked up from text.
  RecordReader reader(WriteRecord(&source, true));
  ASSERT_EQ(reader.Stream().ReadNode(&target), &target);
  EXPECT_EQ(reader.Stream().BytesLeft(), 0u);
  ASSERT_EQ(target.GetNumChildren(), kChildren + 1);
  EXPECT_EQ(target.GetChildren().GetCapacity(), kChildren + 1);
  // Children are added to those already there, unlike plain value lists, which a read replaces.
  // The child at i in the source therefore ends up at i + 1.
  EXPECT_EQ(target.GetChild(0), old);
  for (int i = 0; i < kChildren; ++i) {
    PDNode* child = target.GetChild(i + 1);
    ASSERT_STREQ(child->GetName(), std::to_string(i).c_str());
    ASSERT_EQ(child->GetParent(), &target);
  }
}

}  // namespace

namespace {

// The bytes hold the class name and no id, so they must stay readable when ids change. The first
// round lets the reader meet the name under one id; the second registers in another order, where
// an id remembered from before would be out of date.
TEST(PNodeClassNames, RememberedIdsFollowARefilledRegistry) {
  RegisterPersistTestClasses();
  PPersistLeaf leaf;
  leaf.m_level = 4;
  const Bytes bytes = WriteRecord(&leaf, true);
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {  // the same names under other ids
      GetNodeFactory()->Reset();
      RegisterNodeClass(PNode::GetClassInfo());
      RegisterNodeClass(PPersistLeaf::GetClassInfo());
      RegisterNodeClass(PPersistNode::GetClassInfo());
      RegisterNodeClass(PPersistPart::GetClassInfo());
    }
    RecordReader reader(bytes);
    std::unique_ptr<PNode> read = reader.Next();
    ASSERT_NE(read, nullptr) << round;
    // s_typeId is read after registration in both rounds, so it is compared with the id now in
    // force.
    EXPECT_EQ(read->GetUpperType(), PPersistLeaf::s_typeId) << round;
    EXPECT_EQ(static_cast<PPersistLeaf*>(read.get())->m_level, 4);
  }
  // The factory is shared by the process, so the usual registration is put back for tests that run
  // later.
  RegisterPersistTestClasses();
}

}  // namespace
