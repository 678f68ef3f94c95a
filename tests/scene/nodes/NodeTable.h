#pragma once
// What the attribute-table tests share: a class's enumerated names, the size of its own block,
// setting an attribute by name and the table of classes checked against all three.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "NodeRecord.h"
#include "engine/PNode.h"
#include "engine/PNodeFactory.h"
#include "render/stream/PStream.h"

namespace nodetable {

// The size of the node's own block, the one its class writes after its bases'.
inline int OwnBlockSize(PNode& node) {
  PStream stream;
  stream.OpenWriteMemory();
  const int size = GetNodeFactory()->GetAttributesSize(&node, &stream, node.GetUpperType());
  stream.Close();
  return size;
}

// The names the node enumerates, in index order; past either end the name is "".
inline std::vector<std::string> Listed(PNode& node) {
  PNodeFactory& factory = *GetNodeFactory();
  std::vector<std::string> names;
  const int count = factory.GetAttributeCount(&node);
  for (int i = 0; i < count; ++i) {
    names.emplace_back(factory.GetAttributeName(&node, i));
  }
  EXPECT_STREQ(factory.GetAttributeName(&node, count), "") << "past the list";
  EXPECT_STREQ(factory.GetAttributeName(&node, -1), "");
  return names;
}

// Sets the attribute by name: a text as it is, any other value through its address.
template <class V>
void Set(PNode& node, const char* name, V value) {
  if constexpr (std::is_same_v<V, const char*>) {
    GetNodeFactory()->SetAttribute(&node, name, value);
  } else {
    GetNodeFactory()->SetAttribute(&node, name, &value);
  }
}

// A class and a name with the type the class gives it.
struct TypeCase {
  const char* className;
  const char* name;
  int type;
};

// Each class gives the name its type; a name it does not know (type 1000) also gets null.
inline void ExpectTypes(std::initializer_list<TypeCase> cases) {
  PNodeFactory& factory = *GetNodeFactory();
  for (const TypeCase& c : cases) {
    std::unique_ptr<PNode> node(factory.CreateNodeByTypeName(c.className));
    ASSERT_NE(node, nullptr) << c.className;
    EXPECT_EQ(factory.GetAttributeType(node.get(), c.name), c.type) << c.className << " " << c.name;
    if (c.type == 1000) {
      EXPECT_EQ(factory.GetAttribute(node.get(), c.name), nullptr) << c.className << " " << c.name;
    }
  }
}

// A class filled in by fill, with the names it enumerates and the size of its own block.
struct TableCase {
  const char* className;
  std::function<void(PNode&)> fill;
  std::vector<std::string> listed;
  int ownBlock;
};

// Each class lists its names, sizes its block, and its record read back writes the same bytes.
inline void ExpectTables(const std::vector<TableCase>& cases) {
  PNodeFactory& factory = *GetNodeFactory();
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<PNode> node(factory.CreateNodeByTypeName(c.className));
    ASSERT_NE(node, nullptr);
    node->SetName("node");
    c.fill(*node);
    EXPECT_EQ(Listed(*node), c.listed);
    EXPECT_EQ(OwnBlockSize(*node), c.ownBlock);
    const std::vector<std::uint8_t> bytes = WriteRecord(*node);
    std::unique_ptr<PNode> copy(ReadRecord(bytes));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetUpperType(), node->GetUpperType());
    EXPECT_EQ(WriteRecord(*copy), bytes) << "read(write(x)) writes x again";
  }
}

}  // namespace nodetable
