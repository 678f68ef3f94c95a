/*
 * Checks how the typed value pointers blend two sources into the value they hold, keep results in
 * two slots and hand out addresses. Blend takes the weight of the first source, then the addresses
 * of both sources. Numbers, vectors and rotations mix, while flags and track values take the
 * second source whole. The last test creates each class through the node factory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "anim/PValuePtr.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"

namespace {

class PValuePtrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Needed by the test that creates pointers by type name; the others build theirs on the stack.
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
};

TEST_F(PValuePtrTest, FloatAndIntBlends) {
  PFloatPtr f;
  const float a = 8.0f;
  const float b = 4.0f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The result is b + w * (a - b): 4 + 0.25 * 4 = 5. Zero, negative and NaN weights all give the
  // second source.
  const struct {
    float w, v;
  } floats[] = {{0.25f, 5.0f}, {0.0f, 4.0f}, {-1.0f, 4.0f}, {1.0f, 8.0f}, {nan, 4.0f}};
  for (const auto& c : floats) {
    f.Blend(c.w, &a, &b, 0);
    EXPECT_FLOAT_EQ(f.GetFloat(), c.v) << c.w;
  }
  PIntPtr i;
  const int zero = 0;
  for (const auto& c : {std::pair{3, 1}, std::pair{-3, -1}}) {
    i.Blend(0.5f, &c.first, &zero, 0);
    EXPECT_EQ(i.GetInt(), c.second) << c.first;  // truncated toward zero
  }
  // Slot 1 keeps the last result of the loop, -1.
  i.StoreSlot(1);
  EXPECT_EQ(*static_cast<int*>(i.GetBlendSlot(1)), -1);
}

TEST_F(PValuePtrTest, BoolAndTrackValuesSwitchAtOnce) {
  PBoolPtr flag;
  const int on = 1;
  const int off = 0;
  for (float w : {0.0f, 0.5f, 1.0f}) {
    flag.Blend(w, &on, &off, 0);
    EXPECT_EQ(*static_cast<int*>(flag.GetValueAddress()), 0) << w;
  }
  // A flag has no separate slots: both are the value itself.
  EXPECT_EQ(flag.GetBlendSlot(0), flag.GetValueAddress());
  EXPECT_EQ(flag.GetBlendSlot(1), flag.GetValueAddress());
  flag.Blend(0.0f, &off, &on, 0);
  flag.StoreSlot(0);
  EXPECT_EQ(*static_cast<int*>(flag.GetValueAddress()), 1);

  PTRACKVALUE first{1, 0.5f, 1.0f};
  PTRACKVALUE second{2, 0.0f, 0.0f};
  PTrackValuePtr track;
  EXPECT_EQ(track.GetValueAddress(), nullptr);
  track.Blend(1.0f, &first, &second, 0);
  // Only the address is held, so the source must outlive the pointer.
  EXPECT_EQ(track.GetValueAddress(), &second);  // the address held, not the field's
  EXPECT_EQ(track.GetBlendSlot(0), nullptr);
}

TEST_F(PValuePtrTest, VectorsAndRotations) {
  PVec3Ptr one;
  PVec3Ptr two;
  const PVec3 a{2, 4, 6};
  const PVec3 b{0, 0, 2};
  // Gives (1, 2, 4), half of each source.
  one.Blend(0.5f, &a, &b, 0);
  EXPECT_FLOAT_EQ(one.GetVec3()->y, 2.0f);
  EXPECT_FLOAT_EQ(one.GetVec3()->z, 4.0f);
  one.StoreSlot(0);
  two.SetValue(PVec3{9, 9, 9});
  PVec4* first = one.GetVec4();
  PVec4* second = two.GetVec4();
  EXPECT_EQ(first, second);  // one shared block, holding the second value
  EXPECT_FLOAT_EQ(first->x, 9.0f);
  EXPECT_FLOAT_EQ(first->w, 1.0f);
  // The slot keeps its own copy, untouched by the shared block.
  EXPECT_FLOAT_EQ(static_cast<PVec3*>(one.GetBlendSlot(0))->x, 1.0f);

  PQuatPtr q;
  EXPECT_FLOAT_EQ(q.GetQuat()->w, 1.0f);
  EXPECT_FLOAT_EQ(static_cast<PQuat*>(q.GetBlendSlot(1))->w, 1.0f);
  const PQuat from{0, 0, 0, 1};
  const PQuat to{0, 0, 1, 0};
  // The weight pulls toward the first source, here a half turn about z.
  q.Blend(1.0f, &to, &from, 0);
  EXPECT_NEAR(q.GetQuat()->z, 1.0f, 1e-5f);
  q.Blend(0.0f, &to, &from, 0);
  EXPECT_FLOAT_EQ(q.GetQuat()->w, 1.0f);
}

TEST_F(PValuePtrTest, ClassesHaveNoAttributes) {
  PNodeFactory& factory = *GetNodeFactory();
  for (const char* name : {"PValuePtr", "PFloatPtr", "PIntPtr", "PBoolPtr", "PVec3Ptr", "PQuatPtr",
                           "PTrackValuePtr"}) {
    PNode* node = factory.CreateNodeByTypeName(name);
    ASSERT_NE(node, nullptr) << name;
    // The class reports its type name without the leading P.
    EXPECT_STREQ(node->GetTypeName(), name + 1);
    EXPECT_TRUE(node->IsOfType(PValuePtr::s_typeId));
    EXPECT_EQ(factory.GetAttributeType(node, "Name"), ATTRTYPE_UNKNOWN);
    EXPECT_EQ(factory.GetAttribute(node, "Name"), nullptr);
    EXPECT_EQ(factory.GetAttributeCount(node), 0);
    delete node;
  }
  PValuePtr base;
  EXPECT_EQ(base.GetValueAddress(), nullptr);
  EXPECT_EQ(base.GetInt(), 0);
  EXPECT_EQ(base.GetBlendSlot(0), nullptr);
}

}  // namespace
