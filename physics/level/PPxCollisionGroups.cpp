/*
 * Holds a symmetric 32 by 32 bit matrix of the groups that collide, and the filter shader that
 * consults it for each non-trigger pair. Init starts with everything colliding and then applies
 * its rules in order, a later rule overriding an earlier one. The shader reads the table through
 * its constant block and keeps no state of its own.
 */
#include "physics/level/PPxCollisionGroups.h"

#include <initializer_list>

namespace {

bool InRange(int group) { return group >= 0 && group < kPxCollisionGroupCount; }

// Group g collides with exactly the groups listed.
void CollideOnly(PPxCollisionGroupTable& table, int g, std::initializer_list<int> with) {
  for (int j = 0; j < kPxCollisionGroupCount; ++j) {
    table.SetGroupsCollide(g, j, false);
  }
  for (int j : with) {
    table.SetGroupsCollide(g, j, true);
  }
}

void Part(PPxCollisionGroupTable& table, int g, std::initializer_list<int> from) {
  for (int j : from) {
    table.SetGroupsCollide(g, j, false);
  }
}

}  // namespace

PxU32 PPxCollisionGroupTable::GroupsCollide(int i, int j) const {
  if (!InRange(i) || !InRange(j)) {
    return 0;
  }
  // Returns the bit itself, not 1: for j = 5 a hit is 32, so test against zero.
  return words[i] & (1u << j);
}

void PPxCollisionGroupTable::SetGroupsCollide(int i, int j, bool enable) {
  if (!InRange(i) || !InRange(j)) {
    return;
  }
  if (enable) {
    // Both words are written so that asking for (i, j) and (j, i) gives the same answer.
    words[i] |= 1u << j;
    words[j] |= 1u << i;
  } else {
    words[i] &= ~(1u << j);
    words[j] &= ~(1u << i);
  }
}

void PPxCollisionGroupTable::Init(int platformTarget) {
  for (PxU32& word : words) {
    word = 0xFFFFFFFFu;
  }
  CollideOnly(*this, 8, {});
  CollideOnly(*this, 21, {});
  Part(*this, 27, {4, 5, 8, 15, 22, 24});
  Part(*this, 6, {6});
  if (platformTarget == 4 || platformTarget == 5) {
    Part(*this, 6, {22});
  }
  CollideOnly(*this, 14, {4});
  CollideOnly(*this, 12, {4});
  CollideOnly(*this, 16, {4});
  Part(*this, 19, {9, 17, 18, 23});
  Part(*this, 17, {18});
  CollideOnly(*this, 13, {4, 5, 6});
  // Has to follow the rules for 12 and 14, since it switches group 15 back on in their words:
  // group 12 ends with bits 4 and 15 set.
  CollideOnly(*this, 15, {12, 14, 23});
  Part(*this, 25, {25});
  Part(*this, 26, {10, 11});
}

PxFilterFlags PPxFilterShader(PxFilterObjectAttributes attributes0, PxFilterData data0,
                              PxFilterObjectAttributes attributes1, PxFilterData data1,
                              PxPairFlags& pairFlags, const void* constantBlock,
                              PxU32 constantBlockSize) {
  pairFlags = 0;
  const bool trigger0 = PxFilterObjectIsTrigger(attributes0);
  const bool trigger1 = PxFilterObjectIsTrigger(attributes1);
  if (trigger0 || trigger1) {
    if (trigger0 && trigger1) {
      return PxFilterFlag::eSUPPRESS;
    }
    if (data0.word0 == 15 || data1.word0 == 15) {
      return PxFilterFlag::eSUPPRESS;
    }
    const PxFilterData& t = trigger0 ? data0 : data1;
    const PxFilterObjectAttributes other = trigger0 ? attributes1 : attributes0;
    // The low four bits of the attributes are the object type, where 0 is a static actor.
    if ((other & 0xF) != 0 || (t.word2 & 1u) != 0) {
      // Notifications come from the trigger alone; what the other shape asks for is not added.
      pairFlags |= t.word1;
      return PxFilterFlag::eDEFAULT;
    }
    return PxFilterFlag::eSUPPRESS;
  }
  if (!constantBlock || constantBlockSize < sizeof(PPxCollisionGroupTable)) {
    return PxFilterFlag::eSUPPRESS;
  }
  const auto* table = static_cast<const PPxCollisionGroupTable*>(constantBlock);
  // A group number too large for int turns negative and fails the range test as well.
  if (!table->GroupsCollide(int(data0.word0), int(data1.word0))) {
    return PxFilterFlag::eSUPPRESS;
  }
  pairFlags = data0.word1 | data1.word1 | PxPairFlag::eRESOLVE_CONTACTS;
  if ((data0.word2 & 1u) && (data1.word2 & 1u)) {
    pairFlags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_CONTACT_POINTS;
  }
  return PxFilterFlag::eDEFAULT;
}
