/*
 * Reports differences as test failures labelled with a path, such as "root.Nodes[0].Ints" for an
 * attribute and "root/0" for a child. ExpectSameNode drives the walk and hands number lists to
 * ExpectSameValues. A fatal check leaves only the call it stands in, so after a mismatch in one
 * subtree the caller goes on with the next. The trees must be free of cycles, since the recursion
 * keeps no record of visited nodes.
 */
#pragma once
// Compares two node trees attribute by attribute through the factory (every enumerated
// attribute, node lists and references recursively), then their children.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/PBaseArray.h"
#include "core/PStdArray.h"
#include "core/PStringArray.h"
#include "engine/PAttributeTypes.h"
#include "engine/PDNode.h"
#include "engine/PNodeFactory.h"

// The counts are asserted first because memcmp reads as many bytes from b as a holds. Comparing
// bytes tells -0.0 from 0.0, and an empty list skips memcmp, whatever its data pointer is.
template <class T>
void ExpectSameValues(const PStdArray<T>* a, const PStdArray<T>* b, const std::string& at) {
  ASSERT_EQ(a->GetCount(), b->GetCount()) << at;
  if (a->GetCount() > 0) {
    EXPECT_EQ(std::memcmp(a->GetData(), b->GetData(), sizeof(T) * std::size_t(a->GetCount())), 0)
        << at;
  }
}

// The type names must match before attributes are read: the attribute type is asked of a alone,
// and both value pointers are then cast by it.
inline void ExpectSameNode(PNode* a, PNode* b, const std::string& path = "root") {
  ASSERT_NE(a, nullptr) << path;
  ASSERT_NE(b, nullptr) << path;
  ASSERT_STREQ(a->GetTypeName(), b->GetTypeName()) << path;
  EXPECT_STREQ(a->GetName(), b->GetName()) << path;
  PNodeFactory* f = GetNodeFactory();
  int count = f->GetAttributeCount(a);
  ASSERT_EQ(count, f->GetAttributeCount(b)) << path;
  for (int i = 0; i < count; ++i) {
    const char* name = f->GetAttributeName(a, i);
    std::string at = path + "." + name;
    int type = f->GetAttributeType(a, name);
    const void* va = f->GetAttribute(a, name);
    const void* vb = f->GetAttribute(b, name);
    switch (type) {
      case ATTRTYPE_FLOAT:
      case ATTRTYPE_INT:
      case ATTRTYPE_BOOL:
        EXPECT_EQ(std::memcmp(va, vb, 4), 0) << at;
        break;
      case ATTRTYPE_FLOAT3:
        EXPECT_EQ(std::memcmp(va, vb, 12), 0) << at;
        break;
      case ATTRTYPE_FLOAT4:
      case ATTRTYPE_QUATERNION:
        EXPECT_EQ(std::memcmp(va, vb, 16), 0) << at;
        break;
      case ATTRTYPE_STRING:
        EXPECT_STREQ(static_cast<const char*>(va), static_cast<const char*>(vb)) << at;
        break;
      case ATTRTYPE_INT_LIST:
        ExpectSameValues(static_cast<const PStdArray<int>*>(va),
                         static_cast<const PStdArray<int>*>(vb), at);
        break;
      case ATTRTYPE_FLOAT_LIST:
        ExpectSameValues(static_cast<const PStdArray<float>*>(va),
                         static_cast<const PStdArray<float>*>(vb), at);
        break;
      case ATTRTYPE_STRING_LIST: {
        auto* la = static_cast<const PStringArray*>(va);
        auto* lb = static_cast<const PStringArray*>(vb);
        ASSERT_EQ(la->GetCount(), lb->GetCount()) << at;
        for (int k = 0; k < la->GetCount(); ++k) {
          EXPECT_STREQ((*la)[k].c_str(), (*lb)[k].c_str()) << at << "[" << k << "]";
        }
        break;
      }
      case ATTRTYPE_NODE_LIST: {
        auto* la = static_cast<const PBaseArray<PNode>*>(va);
        auto* lb = static_cast<const PBaseArray<PNode>*>(vb);
        ASSERT_EQ(la->GetCount(), lb->GetCount()) << at;
        for (int k = 0; k < la->GetCount(); ++k) {
          ExpectSameNode(la->GetAt(k), lb->GetAt(k), at + "[" + std::to_string(k) + "]");
        }
        break;
      }
      case ATTRTYPE_NODE:
        // Two null references count as equal; one null and one set fail here without recursing.
        if (va == nullptr || vb == nullptr) {
          EXPECT_EQ(va, vb) << at;
        } else {
          ExpectSameNode(static_cast<PNode*>(const_cast<void*>(va)),
                         static_cast<PNode*>(const_cast<void*>(vb)), at);
        }
        break;
      default:
        // A kind without a case fails the test, so it cannot pass uncompared.
        ADD_FAILURE() << at << " has type " << type;
    }
  }
  if (a->IsOfType(PDNode::s_typeId)) {
    auto* da = static_cast<PDNode*>(a);
    auto* db = static_cast<PDNode*>(b);
    ASSERT_EQ(da->GetNumChildren(), db->GetNumChildren()) << path;
    for (int k = 0; k < da->GetNumChildren(); ++k) {
      // The parent link is not among the attributes, so it needs a check of its own.
      EXPECT_EQ(db->GetChild(k)->GetParent(), db) << path;
      ExpectSameNode(da->GetChild(k), db->GetChild(k), path + "/" + std::to_string(k));
    }
  }
}
