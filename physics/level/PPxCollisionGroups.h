#pragma once
#include "platform/px/PxPhysics.h"

// The level's collision group table and the scene's filter shader over it. Every shape's
// simulation filter word 0 is its collision group (0 to 31), word 1 the pair notifications its
// object asks for, word 2 bit 0 "takes part in hit effects" (for a trigger: "reacts to static
// actors"). Word i of the table, bit j set: group i collides with group j.
inline constexpr int kPxCollisionGroupCount = 32;

struct PPxCollisionGroupTable {
  PxU32 words[kPxCollisionGroupCount] = {};

  // Non-zero when groups i and j collide; groups outside 0..31 collide with nothing.
  PxU32 GroupsCollide(int i, int j) const;
  // Sets or clears the pair in both directions; groups outside 0..31 are ignored.
  void SetGroupsCollide(int i, int j, bool enable);
  // The fixed rules of a new level; platformTarget 4 or 5 (mobile) also parts groups 6 and 22.
  void Init(int platformTarget);
};
static_assert(sizeof(PPxCollisionGroupTable) == 128, "the shader's constant block is 128 bytes");

// The scene's filter shader: trigger pairs by the trigger's words (never two triggers, never
// group 15, statics only when the trigger reacts to them), other pairs by the group table in
// the constant block, with the notifications both objects ask for plus touch found and
// contact points when both take part in hit effects. A missing or short block, or a group
// outside 0..31, suppresses the pair.
PxFilterFlags PPxFilterShader(PxFilterObjectAttributes attributes0, PxFilterData data0,
                              PxFilterObjectAttributes attributes1, PxFilterData data1,
                              PxPairFlags& pairFlags, const void* constantBlock,
                              PxU32 constantBlockSize);
