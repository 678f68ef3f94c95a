#pragma once
// A module's class table and attribute tables as transcribed in tests/data/registry, and the
// record and XML forms of nodes, for the golden tests of the modules' registrations.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/PAttributeTypes.h"
#include "engine/PNode.h"
#include "engine/PNodeFactory.h"
#include "engine/PXmlNodes.h"
#include "render/stream/PStream.h"
#include "support/TestEnv.h"

namespace classgolden {

struct ClassRow {
  int id = 0;
  std::string className;
  std::string upper;
  int enumerated = 0;
  std::string block;  // "<bytes> + ..." for a fresh node: the leading number
};

struct AttributeRow {
  std::string className;
  int index = -1;  // among the class's own enumerated ones; -1: by name only
  std::string name;
  int code = 0;
};

inline std::vector<std::vector<std::string>> ReadTable(const char* file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(testenv::DataDir() + "/registry/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string c; std::getline(fields, c, '\t');) {
      row.push_back(c);
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<ClassRow> Classes(const char* file, size_t count) {
  std::vector<ClassRow> out;
  for (const auto& r : ReadTable(file)) {
    out.push_back({std::stoi(r[0]), r[1], r[2], std::stoi(r[3]), r[4]});
  }
  EXPECT_EQ(out.size(), count) << file;
  return out;
}

inline std::vector<AttributeRow> Attributes(const char* file) {
  std::vector<AttributeRow> out;
  for (const auto& r : ReadTable(file)) {
    out.push_back({r[0], r[1] == "-" ? -1 : std::stoi(r[1].substr(1)), r[2], std::stoi(r[3])});
  }
  return out;
}

inline std::vector<AttributeRow> AttributesOf(const char* file, const std::string& className) {
  std::vector<AttributeRow> out;
  for (const AttributeRow& row : Attributes(file)) {
    if (row.className == className) {
      out.push_back(row);
    }
  }
  return out;
}

using Bytes = std::vector<std::uint8_t>;

inline PNodeFactory& Factory() { return *GetNodeFactory(); }

inline std::unique_ptr<PNode> Create(const std::string& className) {
  return std::unique_ptr<PNode>(Factory().CreateNodeByTypeName(className.c_str()));
}

// A fresh node of the row's class after checking what the row says of the class: its create
// and attribute-type callbacks, type name, upper type, place below the upper type and count of
// enumerated attributes. Null when the class creates none.
inline std::unique_ptr<PNode> CreateCheckedAgainstRow(const ClassRow& row) {
  EXPECT_NE(Factory().GetCreateCallback(row.id), nullptr);
  EXPECT_NE(Factory().GetAttributeTypeCallback(row.id), nullptr);
  std::unique_ptr<PNode> node = Create(row.className);
  EXPECT_NE(node, nullptr);
  if (node == nullptr) {
    return node;
  }
  EXPECT_EQ(node->GetTypeName(), row.className.substr(1));
  EXPECT_EQ(node->GetUpperType(), row.id);
  const int upper = FindTypeId(row.upper.c_str());
  EXPECT_NE(upper, 0);
  EXPECT_EQ(node->GetExtendType(row.id), upper);
  EXPECT_TRUE(node->IsOfType(row.id));
  EXPECT_TRUE(node->IsOfType(upper));
  EXPECT_TRUE(node->IsOfType(FindTypeId("PNode")));
  EXPECT_EQ(Factory().GetAttributeCount(node.get()), row.enumerated);
  return node;
}

// The node's whole record; its length is the node's stream size.
inline Bytes Record(PNode& node) {
  PStream stream;
  stream.OpenWriteMemory();
  const int size = node.GetStreamSize(&stream);
  node.WriteToStream(&stream);
  Bytes bytes(stream.GetMemory().data, stream.GetMemory().data + stream.GetMemory().size);
  stream.Close();
  EXPECT_EQ(int(bytes.size()), size) << node.GetTypeName();
  return bytes;
}

inline std::unique_ptr<PNode> ReadBack(const Bytes& bytes) {
  PStream stream;
  stream.OpenReadMemory(bytes.data(), std::uint32_t(bytes.size()));
  std::unique_ptr<PNode> node(stream.ReadNewNode());
  stream.Close();
  return node;
}

// The size the factory gives for the class's own block.
inline int OwnBlockSize(PNode& node, int id) {
  PStream stream;
  stream.OpenWriteMemory();
  const int size = Factory().GetAttributesSize(&node, &stream, id);
  stream.Close();
  return size;
}

// The class's own block of the node's current values.
inline Bytes OwnBlock(PNode& node) {
  PStream stream;
  stream.OpenWriteMemory();
  Factory().WriteAttributes(&stream, &node, node.GetUpperType());
  Bytes bytes(stream.GetMemory().data, stream.GetMemory().data + stream.GetMemory().size);
  stream.Close();
  return bytes;
}

// Reads a hand-made own block into the node.
inline void ReadOwnBlock(PNode& node, const Bytes& bytes) {
  PStream stream;
  stream.OpenReadMemory(bytes.data(), std::uint32_t(bytes.size()));
  Factory().ReadAttributes(&stream, &node, node.GetUpperType());
  EXPECT_FALSE(stream.HasError());
  stream.Close();
}

inline std::string XmlText(PNode& node) {
  std::unique_ptr<TiXmlElement> element(NodeToXmlElement(&node));
  TiXmlPrinter printer;
  element->Accept(&printer);
  return printer.Str();
}

// Little-endian words and strings of a block.
struct BlockBuilder {
  Bytes bytes;
  BlockBuilder& Int(std::int32_t v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + 4);
    return *this;
  }
  BlockBuilder& Float(float v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + 4);
    return *this;
  }
  BlockBuilder& Str(const char* s) {
    Int(std::int32_t(std::strlen(s)));
    bytes.insert(bytes.end(), s, s + std::strlen(s));
    return *this;
  }
};

// Gives every settable own attribute of the class a value of its own (lists two entries).
inline void Fill(PNode& node, const std::vector<AttributeRow>& own) {
  int n = 0;
  for (const AttributeRow& a : own) {
    ++n;
    const char* name = a.name.c_str();
    const int i = 3 + n;
    const float f = 0.25f + float(n);
    const std::string s = "v" + std::to_string(n);
    switch (a.code) {
      case ATTRTYPE_FLOAT:
        Factory().SetAttribute(&node, name, &f);
        break;
      case ATTRTYPE_INT:
      case ATTRTYPE_INT_LIST:
        Factory().SetAttribute(&node, name, &i);
        if (a.code == ATTRTYPE_INT_LIST) {
          const int j = -i;
          Factory().SetAttribute(&node, name, &j);
        }
        break;
      case ATTRTYPE_BOOL: {
        const int one = 1;
        Factory().SetAttribute(&node, name, &one);
        break;
      }
      case ATTRTYPE_STRING:
      case ATTRTYPE_STRING_LIST:
        Factory().SetAttribute(&node, name, s.c_str());
        if (a.code == ATTRTYPE_STRING_LIST) {
          Factory().SetAttribute(&node, name, (s + "b").c_str());
        }
        break;
      case ATTRTYPE_FLOAT3:
      case ATTRTYPE_QUATERNION: {
        const float v[4] = {f, -f, 2 * f, 0.5f};
        Factory().SetAttribute(&node, name, v);
        break;
      }
      default:  // node lists and references: the tests' own cases
        break;
    }
  }
}

}  // namespace classgolden
