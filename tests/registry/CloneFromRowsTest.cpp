// Clones made from a class's description: every own attribute row of the clone answers what the
// original's does, and what a class copies beside its rows still reaches the clone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "anim/play/PDynamic.h"
#include "audio/nodes/PMusicLocationBehaviour.h"
#include "core/PVector.h"
#include "editor/EditorEntry.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "engine/PNodeDescription.h"
#include "engine/game/PAchievement.h"
#include "game/campaign/POstrelRecords.h"
#include "game/master/GameMasterEntry.h"
#include "gamemodule/PTileAnimator.h"
#include "gfx/particles/PParticleField.h"
#include "gfx/shapes/PShapePlane.h"
#include "physics/level/PPxFluid.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxMaterialTables.h"
#include "physics/vehicles/PDriverTrigger.h"
#include "physics/vehicles/PPathDriver.h"
#include "registry/RegistryEntry.h"

namespace {

// Registration runs once, before the suite's first test, and both tests then share the factory's
// classes. Reset comes before the entries are registered.
class CloneFromRowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GetNodeFactory()->Reset();
    const SEntry* const entries[] = {&RegistryEntry(), &EditorEntry(), &GameMasterEntry()};
    RegisterEntryClasses(entries);
  }
};

// Gives every own value row of the node a value unlike its initial one (row index k).
void SetDistinctValues(const PNodeClassInfo& info, PNode* node) {
  for (int k = 0; k < info.rowCount; ++k) {
    const PAttrRow& row = info.rows[k];
    // A row needs both functions to be set here and compared later; the test skips by the same
    // condition, so both loops cover the same rows.
    if (row.get == nullptr || row.set == nullptr) {
      continue;
    }
    // Quarters are exact in a float and survive the six decimals of std::to_string: row 2 gets
    // 5.25, or 5.25 6.25 7.25 if it holds three floats.
    const float f = 3.25f + float(k);
    switch (row.type) {
      case ATTRTYPE_FLOAT:
        row.set(node, &f);
        break;
      case ATTRTYPE_INT: {
        const int i = 7 + k;
        row.set(node, &i);
        break;
      }
      case ATTRTYPE_BOOL: {
        // A bool has only one other value, so it is derived from the current one instead of from
        // k. The row passes it as an int, and any nonzero value becomes 0.
        const int flipped = *static_cast<const int*>(row.get(node)) != 0 ? 0 : 1;
        row.set(node, &flipped);
        break;
      }
      case ATTRTYPE_FLOAT3: {
        const PVec3 v{f, f + 1.0f, f + 2.0f};
        row.set(node, &v);
        break;
      }
      case ATTRTYPE_FLOAT4:
      case ATTRTYPE_QUATERNION: {
        const PVec4 v{f, f + 1.0f, f + 2.0f, f + 3.0f};
        row.set(node, &v);
        break;
      }
      case ATTRTYPE_STRING: {
        const std::string text = "value" + std::to_string(k);
        // The string dies at the end of this case, so the later comparison relies on the setter
        // having copied the characters.
        row.set(node, text.c_str());
        break;
      }
      default:
        break;
    }
  }
}

// The row's value as text, for comparing two nodes.
std::string ValueOf(const PAttrRow& row, PNode* node) {
  // The result is untyped; row.type alone decides which cast below is valid. The null check comes
  // first because every listed case dereferences the pointer.
  const void* v = row.get(node);
  if (v == nullptr) {
    return "(null)";
  }
  switch (row.type) {
    case ATTRTYPE_FLOAT:
      return std::to_string(*static_cast<const float*>(v));
    case ATTRTYPE_INT:
    case ATTRTYPE_BOOL:
      return std::to_string(*static_cast<const int*>(v));
    case ATTRTYPE_FLOAT3: {
      const auto& p = *static_cast<const PVec3*>(v);
      return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
    }
    case ATTRTYPE_FLOAT4:
    case ATTRTYPE_QUATERNION: {
      const auto& p = *static_cast<const PVec4*>(v);
      return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " " +
             std::to_string(p.w);
    }
    case ATTRTYPE_STRING:
      return static_cast<const char*>(v);
    default:
      // A row of another type gives the same text for any non-null value, so it neither fails the
      // comparison nor counts as changed.
      return "";
  }
}

// Plain function pointers let unrelated classes share one array and one loop.
struct CloneCase {
  const PNodeClassInfo& (*info)();
  PNode* (*create)();
};

template <class C>
constexpr CloneCase Case() {
  // Both static functions must match the member types exactly: a pointer to a function returning a
  // derived class's pointer does not convert to one returning PNode*.
  return {&C::GetClassInfo, &C::StaticCreate};
}

// Each class gets three nodes: an original with distinct values, its clone, and an untouched one
// that shows the initial values. A failed ASSERT ends the whole test, so the classes after it are
// not tried.
TEST_F(CloneFromRowsTest, TheCloneAnswersTheOriginalOnEveryRow) {
  const CloneCase cases[] = {
      Case<PDriverTrigger>(),          Case<PPathDriver>(),     Case<PPxBasicForceField>(),
      Case<PPxMagnetField>(),          Case<PPxFluidEmitter>(), Case<PPxDamageTypeParams>(),
      Case<PPxMaterialHitParams>(),    Case<PDynamic>(),        Case<PRadialField>(),
      Case<PMusicLocationBehaviour>(), Case<PAchievement>(),    Case<POstrelCampaign>(),
      Case<PTileAnimator>(),
  };
  for (const CloneCase& c : cases) {
    const PNodeClassInfo& info = c.info();
    SCOPED_TRACE(info.className);
    // Without rows the loop below would compare nothing.
    ASSERT_GT(info.rowCount, 0);
    std::unique_ptr<PNode> original(c.create());
    ASSERT_NE(original, nullptr);
    original->SetName("original");
    std::unique_ptr<PNode> fresh(c.create());
    SetDistinctValues(info, original.get());
    std::unique_ptr<PNode> clone(original->Clone(nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetTypeName(), original->GetTypeName());
    EXPECT_STREQ(clone->GetName(), "original");
    int changed = 0;
    for (int k = 0; k < info.rowCount; ++k) {
      const PAttrRow& row = info.rows[k];
      if (row.get == nullptr || row.set == nullptr) {
        continue;
      }
      EXPECT_EQ(ValueOf(row, clone.get()), ValueOf(row, original.get())) << row.name;
      // Adds 1 when the original's value differs from the initial one. Were the setters to do
      // nothing, clone and original would agree even if Clone copied no row, so at least one
      // change is required.
      changed += ValueOf(row, original.get()) != ValueOf(row, fresh.get());
    }
    EXPECT_GT(changed, 0) << "the values set differ from a fresh node's";
  }
}

// A row-less member the class copies beside its rows: the tile animator's plane.
TEST_F(CloneFromRowsTest, WhatAClassCopiesBesideItsRowsReachesTheClone) {
  PTileAnimator animator;
  animator.SetName("tiles");
  PShapePlane plane;
  animator.SetShapePlane(&plane);
  std::unique_ptr<PNode> clone(animator.Clone(nullptr));
  ASSERT_NE(clone, nullptr);
  // Compares addresses: the clone must refer to the very same plane, not to a copy of it.
  EXPECT_EQ(static_cast<PTileAnimator&>(*clone).GetShapePlane(), &plane);

  // A target of another class takes the base's part only.
  PDynamic other;
  // With a target given, Clone returns that target, here a stack object, so the result must not go
  // into a unique_ptr as above.
  EXPECT_EQ(animator.Clone(&other), &other);
}

}  // namespace
