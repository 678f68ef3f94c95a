// Every class of the behaviour, state, timer, schedule, game and attribute-setter families
// written as a node record and as an XML node element, and read back through the factory.
#include <tinyxml.h>

#include <functional>
#include <memory>

#include "BehaviourTestSupport.h"
#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/PStateMachine.h"
#include "engine/PXmlNodes.h"
#include "engine/game/PInitActionPython.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the node into a memory stream and hands back its bytes. GetStreamSize has to announce
// just as many bytes as WriteToStream then produces, so each record made through this helper also
// checks that the two methods agree.
Bytes Record(PNode& node) {
  PStream stream;
  EXPECT_EQ(stream.OpenWriteMemory(), 1);
  const int size = node.GetStreamSize(&stream);
  node.WriteToStream(&stream);
  // The bytes are copied while the stream is still open, so the result does not depend on the
  // stream's memory after Close.
  Bytes bytes(stream.GetMemory().data, stream.GetMemory().data + stream.GetMemory().size);
  EXPECT_EQ(int(bytes.size()), size) << node.GetTypeName();
  stream.Close();
  return bytes;
}

// Lets the factory build a node from the record; the caller owns and deletes it. Zero bytes left
// shows that the reader consumed as much as the writer wrote, which the compared values alone
// would not reveal.
PNode* ReadBack(const Bytes& bytes) {
  PStream stream;
  EXPECT_EQ(stream.OpenReadMemory(bytes.data(), uint32_t(bytes.size())), 1);
  PNode* node = stream.ReadNewNode();
  EXPECT_EQ(stream.BytesLeft(), 0u);
  stream.Close();
  return node;
}

// The size of the class's own attribute block.
int BlockSize(PNode& node, int classId) {
  // The stream is opened just to be passed to the size query; nothing is written to it here.
  PStream stream;
  stream.OpenWriteMemory();
  const int size = GetNodeFactory()->GetAttributesSize(&node, &stream, classId);
  stream.Close();
  return size;
}

// The attribute's value as text, by its type code.
std::string ValueText(PNode& node, const char* name) {
  // Turns a value into text so that one comparison serves every row of the table. A type without a
  // case below gives "?" whatever its value, so it needs its own case before its attributes are
  // worth listing in a row.
  PNodeFactory& factory = *GetNodeFactory();
  void* value = factory.GetAttribute(&node, name);
  if (value == nullptr) {
    return "null";
  }
  switch (factory.GetAttributeType(&node, name)) {
    case ATTRTYPE_FLOAT:
      return std::to_string(*static_cast<float*>(value));
    case ATTRTYPE_INT:
    // A bool attribute is read through an int pointer, like an int.
    case ATTRTYPE_BOOL:
      return std::to_string(*static_cast<int*>(value));
    case ATTRTYPE_STRING:
      return static_cast<const char*>(value);
    case ATTRTYPE_STRING_LIST: {
      const PStringArray& list = *static_cast<PStringArray*>(value);
      std::string text;
      // The semicolon after each entry keeps the borders visible: "a" and "bc" give "a;bc;", while
      // "ab" and "c" would give "ab;c;".
      for (int i = 0; i < list.GetCount(); ++i) {
        text += list[i].c_str() + std::string(";");
      }
      return text;
    }
    default:
      return "?";
  }
}

// One row of the table: fill gives a new node its values before it is written. With an empty
// attribute list the round trips still compare the type and the name.
struct RecordCase {
  const char* className;
  std::function<void(PNode&)> fill;
  std::vector<const char*> attributes;  // compared after the round trip
  int ownBlock;                         // bytes of the class's own block, -1: not checked
};

class BehaviourRecordTest : public BehaviourTest {};

// Both copies, from the record and from the XML, are compared with the same source node, so an
// error in one format cannot hide behind the other.
TEST_F(BehaviourRecordTest, EveryClassRoundTripsItsRecordAndItsXml) {
  PNodeFactory& factory = *GetNodeFactory();
  // The factory takes untyped pointers, so the literal has to have the attribute's own type: -4.0f
  // and not -4.0, whose double would be misread as a float.
  auto set = [&](PNode& n, const char* name, auto value) {
    using V = decltype(value);
    // Text is passed as the pointer itself; numbers are passed by their address.
    if constexpr (std::is_same_v<V, const char*>) {
      factory.SetAttribute(&n, name, value);
    } else {
      factory.SetAttribute(&n, name, &value);
    }
  };
  // In the block sizes a text costs its characters and four bytes of length: "Mover" gives 5 + 4 =
  // 9. "Wrecked" gives 7, and its length, the Type and the UnlockCounter the other 12. A list adds
  // four bytes for its count, so "a" and "bc", added by two calls, take 4 + 5 + 6 = 15. A
  // ScriptClassName inherited from a base class does not count in the class's own block, hence the
  // 4 of PStateMachine for its StateIndex.
  const std::vector<RecordCase> cases = {
      {"PBehaviour", [&](PNode& n) { set(n, "ScriptClassName", "Mover"); }, {"ScriptClassName"}, 9},
      {"PStateMachine",
       [&](PNode& n) { set(n, "ScriptClassName", "M"); },
       {"ScriptClassName", "StateIndex"},
       4},
      {"PState", [&](PNode& n) { set(n, "ScriptClassName", "S"); }, {}, 0},
      {"PBehaviourTriggerState", [](PNode&) {}, {}, 0},
      {"PAniControllerBase",
       [&](PNode& n) { set(n, "ScriptClassName", "A"); },
       {"ScriptClassName"},
       0},
      {"PInitAction", [](PNode&) {}, {}, 0},
      {"PInitActionPython",
       [](PNode& n) { static_cast<PInitActionPython&>(n).SetScriptName("levels/city"); },
       {},
       0},
      {"PPlayerMaster", [](PNode&) {}, {"Name"}, 0},
      {"PPlayer", [](PNode&) {}, {}, 0},
      {"PAlarmTimer", [](PNode&) {}, {}, 0},
      {"PGameTimer", [&](PNode& n) { set(n, "ScriptClassName", "T"); }, {"ScriptClassName"}, 0},
      {"PGameModeManager", [](PNode&) {}, {"ScriptClassName"}, 0},
      {"PGameMode", [](PNode&) {}, {}, 0},
      {"PTimeSchedule", [](PNode&) {}, {}, 0},
      {"PTimeScheduleManager", [](PNode&) {}, {}, 0},
      {"PAttributeSetterRandomFloat",
       [&](PNode& n) {
         set(n, "TargetName", "car");
         set(n, "TargetAttributeName", "Speed");
         set(n, "Min", 2.5f);
         set(n, "Max", -4.0f);
       },
       {"TargetName", "TargetAttributeName", "Min", "Max"},
       3 + 5 + 16},
      {"PAttributeSetterRandomString",
       [&](PNode& n) {
         set(n, "ScriptClassName", "R");
         set(n, "TargetNodeNames", "a");
         set(n, "TargetNodeNames", "bc");
         set(n, "TargetAttributeName", "Skin");
         set(n, "StringPool", "red");
       },
       {"ScriptClassName", "TargetNodeNames", "TargetAttributeName", "StringPool"},
       (4 + 5 + 6) + (4 + 7) + 4 + 4},  // the lists, the text and its length
      {"PAttributeSetterFloat",
       [&](PNode& n) {
         set(n, "TargetName", "lamp");
         set(n, "TargetAttributeName", "Glow");
         set(n, "StartValue", 0.125f);
         set(n, "EndValue", 9.5f);
       },
       {"TargetName", "TargetAttributeName", "StartValue", "EndValue"},
       4 + 4 + 16},
      {"PAttributeSetterInt",
       [&](PNode& n) {
         set(n, "TargetName", "door");
         set(n, "TargetAttributeName", "Which");
         set(n, "StartValue", -3);
         set(n, "EndValue", 12);
       },
       {"TargetName", "TargetAttributeName", "StartValue", "EndValue"},
       4 + 5 + 16},
      {"PAchievement",
       [&](PNode& n) {
         set(n, "ScriptClassName", "Ach");
         set(n, "Type", 3);
         set(n, "StatsName", "Wrecked");
         set(n, "UnlockCounter", 1.5f);
       },
       {"ScriptClassName", "Type", "StatsName", "UnlockCounter"},
       7 + 12},
  };
  // A failed ASSERT leaves the whole test, so the rows after it are not run; a failed EXPECT goes
  // on. The trace adds the class name to either message.
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.className);
    PNode* node = factory.CreateNodeByTypeName(c.className);
    ASSERT_NE(node, nullptr);
    node->SetName("node");
    c.fill(*node);
    if (c.ownBlock >= 0) {
      // The node's own type id selects the block of its most derived class, without those of its
      // bases.
      EXPECT_EQ(BlockSize(*node, node->GetUpperType()), c.ownBlock);
    }
    PNode* copy = ReadBack(Record(*node));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetUpperType(), node->GetUpperType());
    EXPECT_STREQ(copy->GetName(), "node");
    for (const char* name : c.attributes) {
      EXPECT_EQ(ValueText(*copy, name), ValueText(*node, name)) << name;
    }
    delete copy;

    // The element is the caller's to free, and the node read from it is a separate object that is
    // deleted below.
    std::unique_ptr<TiXmlElement> element(NodeToXmlElement(node));
    ASSERT_NE(element, nullptr);
    PNode* fromXml = XmlElementToNode(element.get());
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(fromXml->GetUpperType(), node->GetUpperType());
    EXPECT_STREQ(fromXml->GetName(), "node");
    for (const char* name : c.attributes) {
      EXPECT_EQ(ValueText(*fromXml, name), ValueText(*node, name)) << name << " from XML";
    }
    delete fromXml;
    delete node;
  }
}

TEST_F(BehaviourRecordTest, BehaviourRecordsCarryTheTargetNames) {
  PBehaviour behaviour;
  behaviour.AddTargetName("door");
  behaviour.AddTargetName("lamp");
  PStream probe;
  probe.OpenWriteMemory();
  PDNode plain;
  // The behaviour is 24 bytes longer than a plain node: 4 for the length of the unset
  // ScriptClassName, 4 for the count of names, and 4 + 4 for each of the two four-letter names.
  EXPECT_EQ(behaviour.GetStreamSize(&probe),
            plain.GetStreamSize(&probe) + 4 + (4 + 8 + 8));  // the block, then the names
  probe.Close();
  PNode* copy = ReadBack(Record(behaviour));
  ASSERT_NE(copy, nullptr);
  PStringArray& names = static_cast<PBehaviour*>(copy)->GetTargetNames();
  ASSERT_EQ(names.GetCount(), 2);
  // The second entry is checked because it also shows that the order is kept.
  EXPECT_STREQ(names[1].c_str(), "lamp");
  delete copy;

  std::unique_ptr<TiXmlElement> element(NodeToXmlElement(&behaviour));
  const TiXmlElement* namesElement = element->FirstChildElement("TargetNames");
  ASSERT_NE(namesElement, nullptr);
  // XML holds the names as one text joined by a comma and a blank, which reading has to split into
  // two again.
  EXPECT_STREQ(namesElement->GetText(), "door, lamp");
  PNode* fromXml = XmlElementToNode(element.get());
  ASSERT_NE(fromXml, nullptr);
  EXPECT_EQ(static_cast<PBehaviour*>(fromXml)->GetTargetNames().GetCount(), 2);
  delete fromXml;
  PBehaviour without;
  std::unique_ptr<TiXmlElement> bare(NodeToXmlElement(&without));
  // Without target names the element is left out altogether, not written empty.
  EXPECT_EQ(bare->FirstChildElement("TargetNames"), nullptr);

  // Only the end is missing, so reading starts normally and has to notice the shortage on the way,
  // returning null instead of a partly filled node.
  Bytes truncated = Record(behaviour);
  truncated.resize(truncated.size() - 3);
  PStream stream;
  stream.OpenReadMemory(truncated.data(), uint32_t(truncated.size()));
  EXPECT_EQ(stream.ReadNewNode(), nullptr) << "a cut record gives no node";
  stream.Close();
}

// The record carries the index but not the states, so a machine needs its states before it is
// read: index 2 then selects "C".
TEST_F(BehaviourRecordTest, StateMachineRecordSelectsItsStateByIndex) {
  PStateMachine machine;
  for (const char* name : {"A", "B", "C"}) {
    machine.AddState(name);
  }
  machine.SetStateIndex(2);
  Bytes bytes = Record(machine);

  PStateMachine reader;
  for (const char* name : {"A", "B", "C"}) {
    reader.AddState(name);
  }
  PStream stream;
  stream.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  // ReadNode fills the node it is given and returns that same node, whereas ReadNewNode creates
  // one.
  EXPECT_EQ(stream.ReadNode(&reader), &reader);
  EXPECT_EQ(reader.GetStateIndex(), 2);
  stream.Close();

  PNode* stateless = ReadBack(bytes);  // the factory's machine has no states
  ASSERT_NE(stateless, nullptr);
  EXPECT_EQ(static_cast<PStateMachine*>(stateless)->GetState(), nullptr);
  delete stateless;
}

TEST_F(BehaviourRecordTest, InitActionPythonRecordHoldsTheScriptName) {
  PInitActionPython action;
  action.SetName("ab");
  action.SetScriptName("levels\\x");
  PStream probe;
  probe.OpenWriteMemory();
  // The name "ab" takes 4 + 2 bytes and the script name 4 + 8, the backslash counting as one
  // character; with the leading 8 that makes 26.
  EXPECT_EQ(action.GetStreamSize(&probe), 8 + 4 + 2 + 4 + 8);
  probe.Close();
  PNode* copy = ReadBack(Record(action));
  ASSERT_NE(copy, nullptr);
  // The backslash comes back as it was set, not turned into a slash.
  EXPECT_STREQ(static_cast<PInitActionPython*>(copy)->GetScriptName(), "levels\\x");
  delete copy;
  action.SetScriptName("");
  copy = ReadBack(Record(action));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(static_cast<PInitActionPython*>(copy)->GetScriptName(), "");
  delete copy;
}

}  // namespace
