// The level editor's classes against their transcribed tables (ids, upper types, counts, own
// attributes and blocks), their records and XML elements, and the tables' quirks.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "LogCapture.h"
#include "core/PStdArray.h"
#include "core/PStringArray.h"
#include "editor/PCementDefs.h"
#include "engine/typenames/PTypeLists.h"
#include "support/ClassGolden.h"

namespace {

using classgolden::AttributeRow;
using classgolden::BlockBuilder;
using classgolden::Bytes;
using classgolden::ClassRow;
using classgolden::Create;
using classgolden::Factory;
using classgolden::OwnBlock;
using classgolden::ReadBack;
using classgolden::ReadOwnBlock;
using classgolden::Record;

// The expected classes in table order; the ids test relies on row i standing for the i-th id of
// the list.
std::vector<ClassRow> Classes() { return classgolden::Classes("cement.tsv", 41); }
std::vector<AttributeRow> AttributesOf(const std::string& className) {
  return classgolden::AttributesOf("cement_attributes.tsv", className);
}

// A missing attribute gives -12345, a value no test here expects, so it fails the comparison
// instead of being read through a null pointer. The value is copied out at once, which matters
// because gets of different nodes can share one buffer.
int IntOf(PNode& node, const char* name) {
  const void* value = Factory().GetAttribute(&node, name);
  return value != nullptr ? *static_cast<const int*>(value) : -12345;
}
float FloatOf(PNode& node, const char* name) {
  const void* value = Factory().GetAttribute(&node, name);
  return value != nullptr ? *static_cast<const float*>(value) : -12345.0f;
}

class CementTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    // The registered priorities are static and outlast a test; without the reset, the counts
    // checked below would depend on which tests ran before.
    PCementCharDef::ResetRegisteredCheckPriorities();
  }
};

TEST_F(CementTypesTest, IdsRunOnFromTheGameModulesInListOrder) {
  const std::vector<ClassRow> rows = Classes();
  ASSERT_EQ(rows.size(), 41u);
  // The ids leave no gap to either neighbour: the first follows the last game module id, row i has
  // firstId + i, and PMissionItem takes the id right after the 41st row.
  EXPECT_EQ(rows.front().id, kGameModuleTypeList.LastId() + 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, kCementTypeList.firstId + int(i));
    EXPECT_EQ(FindTypeId(rows[i].className.c_str()), rows[i].id) << rows[i].className;
  }
  // The mover comes before the rotate tool although it derives from it, so id order says nothing
  // about inheritance.
  EXPECT_EQ(FindTypeId("PCementToolMover") + 1, FindTypeId("PCementToolRotate"));
  EXPECT_EQ(FindTypeId("PMissionItem"), rows.back().id + 1);
}

// Every class: its callbacks, type name, upper type, count, own block of a fresh node and the
// codes and places of its own attributes; a name past the count is empty.
TEST_F(CementTypesTest, EveryClassMatchesItsRow) {
  for (const ClassRow& row : Classes()) {
    SCOPED_TRACE(row.className);
    const int id = row.id;
    std::unique_ptr<PNode> node = classgolden::CreateCheckedAgainstRow(row);
    ASSERT_NE(node, nullptr);
    // The leading number, and each empty list's count.
    const std::vector<AttributeRow> own = AttributesOf(row.className);
    // std::stoi stops at the first character that is not a digit, so text after the number in the
    // column is ignored. Each string list adds the four bytes of its count: a class with two lists
    // gets 8 more.
    int bytes = std::stoi(row.block);
    for (const AttributeRow& a : own) {
      bytes += a.code == ATTRTYPE_STRING_LIST ? 4 : 0;
    }
    EXPECT_EQ(classgolden::OwnBlockSize(*node, id), bytes);

    // The enumerated count includes inherited attributes, and a class's own come last. With 7
    // enumerated and 2 own, first is 5 and the own attributes sit at 5 and 6.
    const int first = row.enumerated - int(own.size());
    ASSERT_GE(first, 0);
    for (const AttributeRow& a : own) {
      EXPECT_EQ(Factory().GetAttributeType(node.get(), a.name.c_str()), a.code) << a.name;
      EXPECT_STREQ(Factory().GetAttributeName(node.get(), first + a.index), a.name.c_str());
    }
    // Valid indices end at the count minus one, so the count itself is the first index past the
    // end; it yields an empty string and not null.
    EXPECT_STREQ(Factory().GetAttributeName(node.get(), row.enumerated), "");
    EXPECT_EQ(Factory().GetAttributeType(node.get(), "NoSuchAttribute"), ATTRTYPE_UNKNOWN);
    EXPECT_EQ(Factory().GetAttribute(node.get(), "NoSuchAttribute"), nullptr);
    EXPECT_EQ(Factory().GetAttributeType(node.get(), "Name"), ATTRTYPE_STRING);
  }
}

TEST_F(CementTypesTest, TheAttributeEditorIsOfItsWholeChain) {
  std::unique_ptr<PNode> editor = Create("PCementMenuAttributeEditor");
  for (const char* yes : {"PCementMenuAttributeEditor", "PCementMenuNodeBrowser", "PCementMenu",
                          "PMenuCharacter", "PStateMachine", "PBehaviour", "PDNode", "PNode"}) {
    EXPECT_TRUE(editor->IsOfType(FindTypeId(yes))) << yes;
  }
  EXPECT_FALSE(editor->IsOfType(FindTypeId("PCementHUD")));
  // The type name without its leading P.
  EXPECT_STREQ(editor->GetExtendTypeName(FindTypeId("PCementMenu")), "CementMenu");
}

// Every class filled: its record reads back into the same record; its XML element into the
// same element. A record cut short is refused with a logged error.
TEST_F(CementTypesTest, EveryClassRoundTripsAndACutRecordIsRefused) {
  for (const ClassRow& row : Classes()) {
    SCOPED_TRACE(row.className);
    std::unique_ptr<PNode> node = Create(row.className);
    node->SetName("n1");
    // With default values only, an attribute lost in the record or the XML would go unnoticed,
    // because the fresh copy would hold the same default.
    classgolden::Fill(*node, AttributesOf(row.className));
    const Bytes bytes = Record(*node);
    std::unique_ptr<PNode> copy = ReadBack(bytes);
    ASSERT_NE(copy, nullptr);
    // Comparing whole records covers everything the class writes, without naming its attributes.
    EXPECT_EQ(Record(*copy), bytes);

    const std::string xml = classgolden::XmlText(*node);
    std::unique_ptr<TiXmlElement> element(NodeToXmlElement(node.get()));
    std::unique_ptr<PNode> fromXml(XmlElementToNode(element.get()));
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(classgolden::XmlText(*fromXml), xml);

    // Created anew for each class, so an error logged for an earlier class cannot satisfy the
    // check for this one.
    LogCapture log;
    // A single missing byte at the end is enough: the reader gives no node at all rather than a
    // partly filled one.
    EXPECT_EQ(ReadBack(Bytes(bytes.begin(), bytes.end() - 1)), nullptr);
    EXPECT_TRUE(log.Contains("node record in '(memory)'")) << log.Text();
  }
}

TEST_F(CementTypesTest, AStringListCountBeyondTheRecordIsRefused) {
  std::unique_ptr<PNode> definition = Create("PCementCharDef");
  BlockBuilder block;
  // Claims 268435456 entries while the stream ends right after these four bytes.
  block.Int(1 << 28);  // Entities
  LogCapture log;
  PStream stream;
  stream.OpenReadMemory(block.bytes.data(), std::uint32_t(block.bytes.size()));
  Factory().ReadAttributes(&stream, definition.get(), definition->GetUpperType());
  // The refusal must show in three ways: the stream is marked as failed, something is logged, and
  // the list stays empty instead of being sized to the claimed count.
  EXPECT_TRUE(stream.HasError());
  stream.Close();
  EXPECT_FALSE(log.Text().empty());
  EXPECT_EQ(
      static_cast<PStringArray*>(Factory().GetAttribute(definition.get(), "Entities"))->GetCount(),
      0);
}

// The mover's own SnapDist shares its name with the rotate tool's: the name reaches the
// mover's, the enumeration and XML list it twice, the record holds both values.
TEST_F(CementTypesTest, TheMoverListsSnapDistTwice) {
  std::unique_ptr<PNode> mover = Create("PCementToolMover");
  EXPECT_FLOAT_EQ(FloatOf(*mover, "SnapDist"), 2.0f);
  std::unique_ptr<PNode> rotate = Create("PCementToolRotate");
  EXPECT_FLOAT_EQ(FloatOf(*rotate, "SnapDist"), 1.5707964f);
  // Index 3 is the rotate tool's inherited attribute and index 4 the mover's own; the enumeration
  // does not merge equal names.
  EXPECT_STREQ(Factory().GetAttributeName(mover.get(), 3), "SnapDist");
  EXPECT_STREQ(Factory().GetAttributeName(mover.get(), 4), "SnapDist");

  const float snap = 5.0f;
  // Changes only the mover's value. The rotate value keeps its default, yet both XML elements show
  // 5, because the name leads to the mover's value each time.
  Factory().SetAttribute(mover.get(), "SnapDist", &snap);
  EXPECT_FLOAT_EQ(FloatOf(*mover, "SnapDist"), 5.0f);
  const std::string xml = classgolden::XmlText(*mover);
  const size_t a = xml.find("<SnapDist>5.000000</SnapDist>");
  ASSERT_NE(a, std::string::npos) << xml;
  // Searching from a + 1 finds a second element instead of the first one again.
  EXPECT_NE(xml.find("<SnapDist>5.000000</SnapDist>", a + 1), std::string::npos) << xml;

  // The record holds the rotate block (pi / 2) right before the mover's (5).
  const Bytes bytes = Record(*mover);
  BlockBuilder blocks;
  blocks.Float(1.5707964f).Float(5.0f);
  // Both floats are looked for as one run of eight bytes, which proves their order and that
  // nothing lies between them.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), blocks.bytes.begin(), blocks.bytes.end()),
            bytes.end());
  std::unique_ptr<PNode> copy = ReadBack(bytes);
  // Equal records also cover the rotate tool's value, which a lookup by name on a mover cannot
  // reach.
  EXPECT_EQ(Record(*copy), bytes);
  std::unique_ptr<PNode> clone(mover->Clone(nullptr));
  EXPECT_EQ(Record(*clone), bytes);
}

TEST_F(CementTypesTest, AStackableDefinitionReportsAttachingToDynamicObjects) {
  std::unique_ptr<PNode> definition = Create("PCementCharDef");
  const int one = 1;
  Factory().SetAttribute(definition.get(), "Stackable", &one);
  // AttachesToDynamic was never set here; the 1 follows from Stackable alone.
  EXPECT_EQ(IntOf(*definition, "AttachesToDynamic"), 1);
  const Bytes block = OwnBlock(*definition);
  // Entities (empty list) then AttachesToDynamic.
  BlockBuilder expected;
  expected.Int(0).Int(1);
  // The first eight bytes are the list's count, 0, and the flag, 1, so the record stores the
  // reported value and not the flag as it was set.
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 8), expected.bytes);
  std::unique_ptr<PNode> clone(definition->Clone(nullptr));
  const int zero = 0;
  // With Stackable off, the clone has no other reason to report 1, so cloning must have turned the
  // reported value into the clone's own flag.
  Factory().SetAttribute(clone.get(), "Stackable", &zero);
  EXPECT_EQ(IntOf(*clone, "AttachesToDynamic"), 1);  // the clone attaches by its own flag
}

// Priorities register as they are set or read (ascending, once each); a clone registers none.
TEST_F(CementTypesTest, CheckPrioritiesRegisterInAscendingOrder) {
  std::unique_ptr<PNode> definition = Create("PCementCharDef");
  // The repeated 2 and the descending step to 0 check both rules at once: after these three sets
  // the list is 0, 2.
  for (int priority : {2, 0, 2}) {
    Factory().SetAttribute(definition.get(), "CheckPriority", &priority);
  }
  // The fourth through a record read: CheckPriority 1 before Stackable.
  BlockBuilder block;
  block.Int(0);
  for (int i = 0; i < 6; ++i) {
    block.Int(1);
  }
  block.Float(0.0f).Float(1.5f).Int(0).Int(0).Int(0).Int(1).Int(0);
  // Reading a record registers its priority just as setting does, which puts the 1 between 0 and
  // 2.
  ReadOwnBlock(*definition, block.bytes);
  // A reference to the live list, so the last count below also sees the priority added after this
  // line.
  const PStdArray<int>& list = PCementCharDef::GetRegisteredCheckPriorities();
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 1);
  EXPECT_EQ(list[2], 2);
  const int five = 5;
  Factory().SetAttribute(definition.get(), "CheckPriority", &five);
  std::unique_ptr<PNode> clone(definition->Clone(nullptr));
  // Cloning does not carry the priority over: the clone reads 0 although its source holds 5.
  EXPECT_EQ(IntOf(*clone, "CheckPriority"), 0);
  // The three from before and the 5.
  EXPECT_EQ(list.GetCount(), 4);
}

TEST_F(CementTypesTest, ListSetsAppendAndGetsShareTheirScratch) {
  std::unique_ptr<PNode> level = Create("PCementLevelTemplate");
  Factory().SetAttribute(level.get(), "Layers", "a");
  // Setting a list attribute adds to it instead of replacing it, so "a" stays at index 0 and "b"
  // goes to index 1.
  Factory().SetAttribute(level.get(), "Layers", "b");
  auto* layers = static_cast<PStringArray*>(Factory().GetAttribute(level.get(), "Layers"));
  ASSERT_EQ(layers->GetCount(), 2);
  EXPECT_STREQ((*layers)[1].c_str(), "b");

  std::unique_ptr<PNode> camera = Create("PCementCamera");
  std::unique_ptr<PNode> category = Create("PCementCharCategory");
  // Two nodes of different classes return the same address, so the result of a get must be read
  // before the next one overwrites it. Holding on to the camera's pointer while asking the
  // category would lose the camera's value.
  EXPECT_EQ(Factory().GetAttribute(camera.get(), "CameraMaxZoom"),
            Factory().GetAttribute(category.get(), "MoveSnap"));
  EXPECT_FLOAT_EQ(FloatOf(*camera, "CameraMaxZoom"), 135.0f);
  EXPECT_EQ(IntOf(*camera, "CameraInvertY"), 1);
}

TEST_F(CementTypesTest, HistoryRecordsAndGridsEnumerateNothingButAnswerTheirName) {
  for (const char* name : {"PCementHistoryNode", "PCementHistoryNodeDelete", "PCementGrid"}) {
    std::unique_ptr<PNode> node = Create(name);
    // Code that walks the enumeration sees no attributes on these classes, not even Name, though
    // Name can still be set and read directly.
    EXPECT_EQ(Factory().GetAttributeCount(node.get()), 0) << name;
    Factory().SetAttribute(node.get(), "Name", "g1");
    EXPECT_STREQ(static_cast<const char*>(Factory().GetAttribute(node.get(), "Name")), "g1");
  }
}

}  // namespace
