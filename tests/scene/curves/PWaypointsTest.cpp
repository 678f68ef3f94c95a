/*
 * Exercises chains of waypoint lines and the members that walk between them. A line is divided
 * into slots that point to their occupants, and a member holds a from slot on one line and
 * possibly a to slot on a neighbouring one. Advancing makes the to slot the new from slot, frees
 * the old one and chooses the next target; at either end of the chain the direction flips. The
 * slots are shared by all members, so a member must be released from its lines before it goes
 * away.
 */
#include "scene/curves/PWaypoints.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CurveTestScene.h"
#include "core/PRandom.h"
#include "engine/PBehaviour.h"
#include "scene/nodes/NodeRecord.h"

namespace {

class PWaypointsTest : public CurveSceneTest {
 protected:
  // A chain of lines across z (x = 4 i), each of the given length.
  PWPCurves* MakeChain(std::initializer_list<float> lengths) {
    PWPCurves* curves = PWPCurves::CreateNamed("wp");
    curves->SetLineCount(int(lengths.size()));
    int i = 0;
    for (float length : lengths) {
      // Neighbouring lines lie 4 apart in x, so no leg between them can be shorter than 4.
      curves->SetLineEnds(i, PVec3{4.0f * i, 0, 0}, PVec3{4.0f * i, 0, length});
      ++i;
    }
    layer.AddChild(curves);
    return curves;
  }

  TestLayer layer;
  PBehaviour behaviour;
  // The lines store plain pointers to members. Holding each member on the heap keeps its address
  // unchanged when this vector grows.
  std::vector<std::unique_ptr<PWPMemberInfo>> members;

  PWPMemberInfo* NewMember() {
    members.push_back(std::make_unique<PWPMemberInfo>());
    return members.back().get();
  }
};

TEST_F(PWaypointsTest, SlotsAreSpacedAlongTheLine) {
  PWPLines line;
  // Two slots on a length of 2 give a spacing of 1, and each slot sits in the middle of its share:
  // 0.5 x 1 and 1.5 x 1.
  line.SetEnds(PVec3{0, 0, 0}, PVec3{2, 0, 0});
  ASSERT_EQ(line.GetSlotCount(), 2);
  ExpectVec(line.GetSlotPosition(0), 0.5f, 0, 0);
  ExpectVec(line.GetSlotPosition(1), 1.5f, 0, 0);

  // A second call moves the slots but keeps their number and spacing.
  line.SetEnds(PVec3{0, 1, 0}, PVec3{0, 1, 5});
  EXPECT_EQ(line.GetSlotCount(), 2);
  ExpectVec(line.GetSlotPosition(1), 0, 1, 1.5f);

  // A length of 0.7 has no room for a slot. The spacing is then 0 and asking for a slot gives
  // null.
  PWPLines tooShort;
  tooShort.SetEnds(PVec3{0, 0, 0}, PVec3{0.7f, 0, 0});
  EXPECT_EQ(tooShort.GetSlotCount(), 0);
  EXPECT_EQ(tooShort.GetSpacing(), 0.0f);
  EXPECT_EQ(tooShort.GetSlot(0), nullptr);
}

TEST_F(PWaypointsTest, SegmentsBetweenNeighbouringLines) {
  PWPCurves* curves = MakeChain({2.0f, 2.0f, 2.0f});
  EXPECT_EQ(curves->InitWaypoints(&layer), 1);
  // There is one segment for each pair of neighbours, so three lines make two. Each is named after
  // the chain with "_Seg" and its index, and is added to the layer.
  ASSERT_EQ(curves->GetSegmentCount(), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(curves->GetLine(i)->GetIndex(), i);
  }
  EXPECT_STREQ(curves->GetSegment(0)->GetName(), "wp_Seg0");
  EXPECT_STREQ(curves->GetSegment(1)->GetName(), "wp_Seg1");
  EXPECT_EQ(layer.GetNodeByName("wp_Seg1"), curves->GetSegment(1));
  PBoundingBox* box = curves->GetSegment(1)->GetLocalBoundingBox();
  // Segment 1 spans the lines at x = 4 and 8 with z from 0 to 2. Its box reaches 5 beyond them in
  // x and z, hence -1 to 13 and -5 to 7, and runs from -5 to 8 in y.
  ExpectVec(box->GetMin(), -1, -5, -5);
  ExpectVec(box->GetMax(), 13, 8, 7);

  PWPCurves* single = MakeChain({2.0f});
  single->AddTargetName("missing");
  EXPECT_EQ(single->InitWaypoints(&layer), 0);
  EXPECT_EQ(single->GetSegmentCount(), 0);
  EXPECT_STREQ(single->GetWPBehaviourOutput(), "dontknow");
  // The output reads "dontknow" both before and after this call.
  single->SetWPBehaviourOutput("walk");
  EXPECT_STREQ(single->GetWPBehaviourOutput(), "dontknow");
}

TEST_F(PWaypointsTest, MembersSkipLinesWithoutSlotsAndStopAt299) {
  // Of these lengths only 0.9 is long enough for a slot, so the chain can hold a single member
  // wherever the random start falls.
  PWPCurves* curves = MakeChain({0.5f, 0.9f, 0.3f});
  for (int seed = 1; seed <= 4; ++seed) {
    SeedRandom(seed);
    curves->AddMember(&behaviour, NewMember());
  }
  // Only the middle line has a slot: one member stands on it, the others found nothing.
  EXPECT_EQ(curves->GetMemberCount(), 1);
  EXPECT_EQ(curves->GetLine(1)->GetSlot(0), members[0].get());
  EXPECT_EQ(members[0]->GetForward(), 1);
  // A member that finds no place keeps from slot -1 and is not counted.
  EXPECT_EQ(members[1]->GetFromSlot(), -1);

  // This line is long enough that the member limit is reached before the slots run out. The count
  // stops one below kMaxMembers, so the 300th member gets no line.
  PWPCurves* big = MakeChain({400.0f});
  SeedRandom(1);
  for (int i = 0; i < 300; ++i) {
    big->AddMember(&behaviour, NewMember());
  }
  EXPECT_EQ(big->GetMemberCount(), PWPCurves::kMaxMembers - 1);
  EXPECT_EQ(members.back()->GetFromLine(), nullptr);
}

TEST_F(PWaypointsTest, MembersTurnAtTheEndsOfTheChain) {
  PWPCurves* curves = MakeChain({2.4f, 2.4f, 2.4f});
  curves->InitWaypoints(&layer);
  for (int seed = 1; seed <= 20; ++seed) {
    SeedRandom(seed);
    PWPMemberInfo member;
    member.SetForward(1);
    curves->GetLine(2)->OccupyFrom(&member, 1);
    curves->AdvanceMember(&member);
    ASSERT_EQ(member.GetToLine(), curves->GetLine(1)) << seed;
    EXPECT_EQ(member.GetForward(), 0);
    EXPECT_GE(member.GetLegLength(), 4.0f);

    curves->AdvanceMember(&member);  // arrives on line 1, heads for line 0
    EXPECT_EQ(member.GetFromLine(), curves->GetLine(1));
    EXPECT_EQ(curves->GetLine(2)->GetSlot(1), nullptr);
    // The choice of a slot is random and may find none, so the following steps are checked only
    // when there is a target.
    if (member.HasTarget() != 0) {
      EXPECT_EQ(member.GetToLine(), curves->GetLine(0));
      curves->AdvanceMember(&member);  // on line 0 it turns to line 1
      if (member.HasTarget() != 0) {
        EXPECT_EQ(member.GetToLine(), curves->GetLine(1));
        EXPECT_EQ(member.GetForward(), 1);
      }
    }
    // The member lives on the stack for one seed while the lines outlast it. Both slots are
    // released here, or the next seed would meet pointers to a dead member.
    for (int i = 0; i < 3; ++i) {
      if (member.GetFromLine() == curves->GetLine(i)) {
        curves->GetLine(i)->ReleaseFrom(&member);
      }
      if (member.GetToLine() == curves->GetLine(i)) {
        curves->GetLine(i)->ReleaseTo(&member);
      }
    }
  }
}

// A neighbour below on the from line heading for slot 2 bounds the choice: the leg chosen
// never crosses it; without a fitting slot the member turns round instead.
TEST_F(PWaypointsTest, LegsNeverCrossANeighbours) {
  for (int seed = 1; seed <= 40; ++seed) {
    SeedRandom(seed);
    PWPLines from;
    PWPLines to;
    from.SetEnds(PVec3{0, 0, 0}, PVec3{0, 0, 8});
    to.SetEnds(PVec3{4, 0, 0}, PVec3{4, 0, 8});
    PWPMemberInfo low;
    PWPMemberInfo member;
    // The neighbour goes from slot 0 to slot 2 and the member starts above it at slot 1. Any
    // target at or below 2 would meet or cross that leg, so only 3 and up are allowed.
    from.OccupyFrom(&low, 0);
    to.OccupyTo(&low, 2);
    from.OccupyFrom(&member, 1);
    member.SetForward(1);
    to.ChooseToSlot(&member);
    if (member.HasTarget() != 0) {
      EXPECT_GT(member.GetToSlot(), 2) << seed;
      EXPECT_EQ(member.GetForward(), 1);
    } else {
      EXPECT_EQ(member.GetForward(), 0) << seed;
    }
  }
}

TEST_F(PWaypointsTest, ShiftMovesTwoToSixSlots) {
  PWPLines from;
  PWPLines to;
  from.SetEnds(PVec3{0, 0, 0}, PVec3{0, 0, 8});  // 10 slots
  to.SetEnds(PVec3{4, 0, 0}, PVec3{4, 0, 8});
  PWPMemberInfo member;
  PWPMemberInfo blocker;
  from.OccupyFrom(&member, 4);
  from.OccupyFrom(&blocker, 6);

  // The search starts two slots away: from 4 it tries 6, finds the blocker and takes 7. Going down
  // from 7, slot 5 is free at once.
  from.ShiftMember(&member, 1);  // up: 6 taken, 7 free
  EXPECT_EQ(member.GetFromSlot(), 7);
  EXPECT_EQ(from.GetSlot(4), nullptr);
  from.ShiftMember(&member, 0);  // down: 5
  EXPECT_EQ(member.GetFromSlot(), 5);

  // With a to slot the leg is chosen again from the new place.
  SeedRandom(3);
  to.OccupyTo(&member, 5);
  from.ShiftMember(&member, 1);
  EXPECT_EQ(member.GetFromSlot(), 7);
  // The new choice may be slot 5 again. The line's slot and the member's own index must agree
  // either way, so slot 5 may hold the member only if it was chosen again.
  EXPECT_EQ(to.GetSlot(5) == &member, member.GetToSlot() == 5);
  if (member.HasTarget() != 0) {
    // Ten slots on a length of 8 are 0.8 apart. From slot 7 to slot 8, for example, the leg is
    // sqrt(4 x 4 + 0.8 x 0.8), about 4.08.
    EXPECT_NEAR(member.GetLegLength(), Vec3Length(PVec3{4, 0, 0.8f * (member.GetToSlot() - 7)}),
                1e-4f);
  }
}

TEST_F(PWaypointsTest, WayPointBoxKeepsItsBoxInTheRecord) {
  PWayPointBox box;
  box.SetName("area");
  box.SetBox(PVec3{-1, 0, -2}, PVec3{3, 4, 5});
  std::unique_ptr<PNode> read(ReadRecord(WriteRecord(box)));
  ASSERT_NE(read, nullptr);
  ASSERT_STREQ(read->GetTypeName(), "WayPointBox");
  PBoundingBox* stored = static_cast<PWayPointBox*>(read.get())->GetLocalBoundingBox();
  ExpectVec(stored->GetMin(), -1, 0, -2);
  ExpectVec(stored->GetMax(), 3, 4, 5);

  TestCharacter character;
  PWayPointBox* inCharacter = MakeObject<PWayPointBox>(&character, "box", PVec3{0, 0, 0});
  inCharacter->PreInitOnce(&character);
  // Inside a character the box still has radius 0 after this call, unlike the free-standing box
  // above.
  inCharacter->SetBox(PVec3{-1, 0, -2}, PVec3{3, 4, 5});
  EXPECT_EQ(inCharacter->GetLocalBoundingBox()->GetRadius(), 0.0f);
}

}  // namespace
