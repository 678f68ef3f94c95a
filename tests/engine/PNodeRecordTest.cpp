#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LogCapture.h"
#include "TestNodeClasses.h"
#include "core/HexBytes.h"
#include "render/stream/PStream.h"

namespace {

class PNodeRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegisterTestClasses()); }

  // The record of node as written, after checking that its size field tells the truth.
  static std::vector<uint8_t> Record(PNode& node, bool byName = false) {
    PStream stream;
    EXPECT_EQ(stream.OpenWriteMemory(), 1);
    stream.SetWriteNames(byName);
    const int size = node.GetStreamSize(&stream);
    EXPECT_EQ(node.WriteToStream(&stream), 1);
    std::vector<uint8_t> bytes(stream.GetMemory().data,
                               stream.GetMemory().data + stream.GetMemory().size);
    EXPECT_EQ(int(bytes.size()), size);
    stream.Close();
    return bytes;
  }

  // Every node the bytes hold, in order (null for a skipped record).
  static std::vector<PNode*> ReadAll(const std::vector<uint8_t>& bytes, int count) {
    PStream stream;
    EXPECT_EQ(stream.OpenReadMemory(bytes.data(), uint32_t(bytes.size())), 1);
    std::vector<PNode*> nodes;
    for (int i = 0; i < count; ++i) {
      nodes.push_back(stream.ReadNewNode());
    }
    stream.Close();
    return nodes;
  }
};

TEST_F(PNodeRecordTest, RecordBytesHoldHeaderNameAndTheListedRowsInIndexOrder) {
  PTestBase node;
  node.SetName("ab");
  node.m_label = "x";
  EXPECT_EQ(HexText(Record(node)),
            "02000000"
            "33000000"  // type id 2, record size 51
            "02000000"
            "6162"  // name
            "0000c03f"
            "03000000"
            "0100000078"  // Speed, Count, Label
            "00000000"
            "00000000"
            "00000000"  // Ints, Strings, Nodes
            "0000803f"
            "00000040"
            "00004040");  // Position

  PTestLeaf leaf;  // the base's block first, then the leaf's: Ratio (7) before Level (8)
  std::string hex = HexText(Record(leaf));
  EXPECT_EQ(hex.substr(hex.size() - 16),
            "0000803e"
            "07000000");
}

TEST_F(PNodeRecordTest, RoundTripRestoresValuesListsAndChildren) {
  PTestLeaf leaf;
  leaf.SetName("leaf");
  leaf.m_speed = -2.0f;
  leaf.m_label = "label";
  leaf.m_ints.Add(4);
  leaf.m_ints.Add(5);
  leaf.m_strings.Add("s1");
  leaf.m_strings.Add("");
  leaf.m_position = {7, 8, 9};
  leaf.m_ratio = 0.75f;
  leaf.m_level = 42;
  PTestBase* child = new PTestBase();
  child->SetName("child");
  child->m_count = 11;
  leaf.m_nodes.Add(child);
  leaf.m_nodes.Add(new PTestLeaf());

  std::vector<PNode*> read = ReadAll(Record(leaf), 1);
  ASSERT_NE(read[0], nullptr);
  ASSERT_EQ(read[0]->GetUpperType(), PTestLeaf::s_typeId);
  PTestLeaf& back = static_cast<PTestLeaf&>(*read[0]);
  EXPECT_STREQ(back.GetName(), "leaf");
  EXPECT_EQ(back.m_speed, -2.0f);
  EXPECT_STREQ(back.m_label.c_str(), "label");
  ASSERT_EQ(back.m_ints.GetCount(), 2);
  EXPECT_EQ(back.m_ints[1], 5);
  ASSERT_EQ(back.m_strings.GetCount(), 2);
  EXPECT_STREQ(back.m_strings[0].c_str(), "s1");
  EXPECT_STREQ(back.m_strings[1].c_str(), "");
  EXPECT_EQ(back.m_position.z, 9.0f);
  EXPECT_EQ(back.m_ratio, 0.75f);
  EXPECT_EQ(back.m_level, 42);
  ASSERT_EQ(back.m_nodes.GetCount(), 2);
  EXPECT_STREQ(back.m_nodes.GetAt(0)->GetName(), "child");
  EXPECT_EQ(static_cast<PTestBase*>(back.m_nodes.GetAt(0))->m_count, 11);
  EXPECT_STREQ(back.m_nodes.GetAt(1)->GetTypeName(), "TestLeaf");
  delete read[0];
}

TEST_F(PNodeRecordTest, ReadingIntoANodeReplacesItsLists) {
  PTestBase source;
  source.m_ints.Add(1);
  std::vector<uint8_t> bytes = Record(source);
  PTestBase target;
  target.m_ints.Add(9);
  target.m_ints.Add(9);
  target.m_strings.Add("old");
  target.m_label = "old label";  // the stored empty label empties it
  PStream stream;
  stream.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  EXPECT_EQ(stream.ReadNode(&target), &target);
  ASSERT_EQ(target.m_ints.GetCount(), 1);
  EXPECT_EQ(target.m_ints[0], 1);
  EXPECT_EQ(target.m_strings.GetCount(), 0);
  EXPECT_STREQ(target.m_label.c_str(), "");
  stream.Close();
}

TEST_F(PNodeRecordTest, RecordsByClassNameReadBackTheSameClass) {
  PTestBase node;
  node.SetName("n");
  node.m_count = 77;
  std::vector<uint8_t> byName = Record(node, true);
  EXPECT_EQ(byName.size(), Record(node).size() + 5 + 8) << "0, size, \"PTestBase\"";
  std::vector<PNode*> read = ReadAll(byName, 1);
  ASSERT_NE(read[0], nullptr);
  EXPECT_STREQ(read[0]->GetTypeName(), "TestBase");
  EXPECT_EQ(static_cast<PTestBase*>(read[0])->m_count, 77);
  delete read[0];
}

// A class found by name is not kept past a change of the registry.
TEST_F(PNodeRecordTest, RecordsByClassNameFollowARefilledRegistry) {
  PTestBase node;
  node.m_count = 5;
  const std::vector<uint8_t> byName = Record(node, true);
  delete ReadAll(byName, 1)[0];

  GetNodeFactory()->Reset();
  ASSERT_EQ(RegisterNodeClass(PNode::GetClassInfo()), 1);
  ASSERT_NE(RegisterNodeClass(PTestLeaf::GetClassInfo()), 0);  // takes the old id of TestBase
  EXPECT_EQ(ReadAll(byName, 1)[0], nullptr);
  ASSERT_NE(RegisterNodeClass(PTestBase::GetClassInfo()), 0);
  PNode* read = ReadAll(byName, 1)[0];
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->GetTypeName(), "TestBase");
  EXPECT_EQ(static_cast<PTestBase*>(read)->m_count, 5);
  delete read;
}

TEST_F(PNodeRecordTest, EmptyNameReadsAsTheSharedEmptyName) {
  PTestBase node;
  std::vector<uint8_t> bytes = Record(node);
  EXPECT_EQ(HexText(bytes).substr(16, 8), "00000000");
  PTestBase target;
  target.SetName("old");
  PStream stream;
  stream.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  EXPECT_EQ(stream.ReadNode(&target), &target);
  EXPECT_EQ(target.GetName(), PNode::SharedEmptyName());
  stream.Close();
}

// Names on both sides of the node's short buffer, read into new nodes and into targets that
// hold a short or a long name; a record cut off inside the name leaves the target's name.
TEST_F(PNodeRecordTest, NamesOfEveryLengthReadWholeAndACutNameKeepsTheOldOne) {
  const std::string lengths[] = {"a", std::string(15, 'b'), std::string(16, 'c'),
                                 std::string(40, 'd')};
  // Each record alone and with bytes after it, which short names are copied from at once.
  for (const auto& [name, padding] :
       std::vector<std::pair<std::string, std::size_t>>{{lengths[0], 0},
                                                        {lengths[1], 0},
                                                        {lengths[2], 0},
                                                        {lengths[3], 0},
                                                        {lengths[0], 16},
                                                        {lengths[1], 16},
                                                        {lengths[2], 16},
                                                        {lengths[3], 16}}) {
    PTestBase node;
    node.SetName(name.c_str());
    std::vector<uint8_t> bytes = Record(node);
    bytes.resize(bytes.size() + padding, 0xEE);
    PNode* read = ReadAll(bytes, 1)[0];
    ASSERT_NE(read, nullptr) << name;
    EXPECT_EQ(read->GetName(), name);
    delete read;
    for (const std::string& old : lengths) {
      PTestBase target;
      target.SetName(old.c_str());
      PStream stream;
      stream.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
      EXPECT_EQ(stream.ReadNode(&target), &target);
      EXPECT_EQ(target.GetName(), name) << old;
      stream.Close();
      // Header, name length and all but the last of the name's bytes.
      stream.OpenReadMemory(bytes.data(), uint32_t(12 + name.size() - 1));
      target.SetName(old.c_str());
      EXPECT_EQ(stream.ReadNode(&target), nullptr);
      EXPECT_EQ(target.GetName(), old) << name;
      stream.Close();
    }
  }
}

TEST_F(PNodeRecordTest, RecordsWithoutABuiltClassAreSkippedWhole) {
  PTestBase holder;
  holder.m_nodes.Add(new PNode());  // id 1 has no create callback
  holder.m_nodes.Add(new PTestLeaf());
  std::vector<uint8_t> bytes = Record(holder);
  PTestLeaf after;
  after.SetName("after");
  std::vector<uint8_t> second = Record(after);
  bytes.insert(bytes.end(), second.begin(), second.end());

  std::vector<PNode*> read = ReadAll(bytes, 2);
  ASSERT_NE(read[0], nullptr);
  EXPECT_EQ(static_cast<PTestBase*>(read[0])->m_nodes.GetCount(), 1);
  ASSERT_NE(read[1], nullptr);
  EXPECT_STREQ(read[1]->GetName(), "after");
  delete read[0];
  delete read[1];
}

TEST_F(PNodeRecordTest, BadRecordsAreRejectedWithALoggedError) {
  PTestBase node;
  node.SetName("n");
  const std::vector<uint8_t> good = Record(node);
  LogCapture log;

  std::vector<uint8_t> badId = good;
  badId[0] = 99;  // not registered: skipped, the next record is still read
  std::vector<uint8_t> twice = badId;
  twice.insert(twice.end(), good.begin(), good.end());
  std::vector<PNode*> read = ReadAll(twice, 2);
  EXPECT_EQ(read[0], nullptr);
  EXPECT_TRUE(log.Contains("type id 99 is not registered"));
  ASSERT_NE(read[1], nullptr);
  delete read[1];

  PTestBase unnamed;
  std::vector<uint8_t> byName = Record(unnamed, true);
  byName[13] = 'Q';  // "PQestBase"
  EXPECT_EQ(ReadAll(byName, 1)[0], nullptr);
  EXPECT_TRUE(log.Contains("no class for PQestBase"));

  // Cut anywhere: no node and no read past the bytes.
  for (size_t cut = 1; cut < good.size(); ++cut) {
    std::vector<uint8_t> part(good.begin(), good.begin() + cut);
    EXPECT_EQ(ReadAll(part, 1)[0], nullptr) << cut;
  }

  // A name length that runs past the record.
  std::vector<uint8_t> longName = good;
  longName[8] = 0x40;
  EXPECT_EQ(ReadAll(longName, 1)[0], nullptr);
}

TEST_F(PNodeRecordTest, ABodyLongerThanItsSizeFieldIsRejected) {
  PTestBase node;
  std::vector<uint8_t> bytes = Record(node);
  bytes[4] -= 4;  // the size field claims 4 bytes less than the body holds
  std::vector<uint8_t> padded = bytes;
  padded.insert(padded.end(), 4, 0);
  LogCapture log;
  EXPECT_EQ(ReadAll(padded, 1)[0], nullptr);
}

}  // namespace
