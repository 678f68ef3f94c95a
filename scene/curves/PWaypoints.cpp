/*
 * Runs a chain of cross lines on which members walk from slot to slot, and stores the box of a
 * simple waypoint object. SetLineCount and SetLineEnds lay out the lines first; InitWaypoints then
 * numbers them and joins neighbouring pairs with sensor segments. AddMember puts a member on a
 * free slot, and AdvanceMember turns its reached target into its new standing place before picking
 * the next. A line's slot array and the member's own line and slot fields describe the same
 * occupation, so the Occupy and Release methods change both together.
 */
#include "scene/curves/PWaypoints.h"

#include <cstdio>

#include "core/PRandom.h"
#include "render/stream/PStream.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeDescription.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/IImportGroup.h"

PNODE_DESCRIPTION(PWayPointBox) {
  static constexpr PClassDescription kDescription{
      .typeName = "WayPointBox",
  };
};
PNODE_DEFINE(PWayPointBox);

PNODE_DESCRIPTION(PWPCurves) {
  static constexpr PClassRow kRows[] = {
      Script::Method<&PWPCurves::GetWPBehaviourOutput>("GetWPBehaviourOutput"),
      Script::Action<&PWPCurves::SetWPBehaviourOutput>("SetWPBehaviourOutput"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "WPCurves",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PWPCurves);

namespace {

constexpr float kSegmentRise = 3.0f;
constexpr float kSegmentMargin = 5.0f;
// ShiftMember starts its search two slots away, so the direct neighbours of the old slot are never
// taken.
constexpr int kShiftNear = 2;
constexpr int kShiftFar = 6;
constexpr int kChooseSteps = 5;

}  // namespace

// --- PWayPointBox ---

PBoundingBox* PWayPointBox::GetLocalBoundingBox() {
  PDNode* parent = GetParentGroup();
  // The import master's group is asked only when there is no parent at all. A parent that is not a
  // PGroup gives null here, and the stored box is returned.
  PGroup* group =
      parent != nullptr ? dynamic_cast<PGroup*>(parent) : ImportGroup().GetCurrentGroup();
  if (group != nullptr && group->GetCharacter() != nullptr) {
    return PObject::GetLocalBoundingBox();
  }
  return &m_box;
}

int PWayPointBox::GetStreamSize(PStream* stream) {
  return PObject::GetStreamSize(stream) + m_box.GetStreamSize();
}

int PWayPointBox::WriteToStream(PStream* stream) {
  const int ok = PObject::WriteToStream(stream);
  m_box.WriteToStream(stream);
  return ok;
}

int PWayPointBox::ReadFromStream(PStream* stream) {
  if (PObject::ReadFromStream(stream) == 0) {
    return 0;
  }
  // The box has to be read straight after the object's part, the order in which WriteToStream puts
  // them.
  m_box.ReadFromStream(stream);
  return stream->HasError() ? 0 : 1;
}

// --- PWPMemberInfo ---

void PWPMemberInfo::UpdateLeg() {
  // The from and to positions are stale or unset while a slot is missing, so no leg is computed
  // from them.
  if (m_fromSlot == -1 || m_toSlot == -1) {
    m_legLength = 0.0f;
    m_progress = 0.0f;
    return;
  }
  Vec3Sub(m_legVector, m_toPosition, m_fromPosition);
  // The length is taken from the unnormalised vector. From (0,0,0) to (3,0,4) it is 5 and the
  // direction becomes (0.6, 0, 0.8).
  m_legLength = Vec3Length(m_legVector);
  m_progress = 0.0f;
  Vec3Normalize(m_legDirection, m_legVector);
}

// --- PWPLines ---

PWPLines::~PWPLines() { delete[] m_slots; }

void PWPLines::SetEnds(const PVec3& start, const PVec3& end) {
  m_start = start;
  m_end = end;
  m_centre = PVec3{(start.x + end.x) * 0.5f, (start.y + end.y) * 0.5f, (start.z + end.z) * 0.5f};
  Vec3Sub(m_delta, end, start);
  Vec3Normalize(m_direction, m_delta);
  m_length = Vec3Length(m_delta);
  // Existing slots are kept because members refer to them by index and the array points back at
  // the members.
  if (m_slotCount > 0) {
    return;
  }
  // A line too short for a slot keeps none and no spacing (nothing is divided by 0).
  const int count = static_cast<int>(m_length / kMinSpacing);
  if (count <= 0) {
    m_spacing = 0.0f;
    m_firstOffset = 0.0f;
    return;
  }
  m_slotCount = count;
  m_slots = new PWPMemberInfo*[count]();
  // The whole length is shared out, so slots sit at least kMinSpacing apart with half a spacing
  // free at both ends. A length of 5 gives 5 / 0.8 = 6 slots, 0.833 apart, the first at 0.417 and
  // the last at 4.583.
  m_spacing = m_length / static_cast<float>(count);
  m_firstOffset = m_spacing * 0.5f;
}

PVec3 PWPLines::GetSlotPosition(int i) const {
  const float d = m_spacing * static_cast<float>(i) + m_firstOffset;
  return PVec3{m_start.x + m_direction.x * d, m_start.y + m_direction.y * d,
               m_start.z + m_direction.z * d};
}

// Neither tests whether the slot is taken nor releases the member's earlier one; callers do both
// first. The position is stored in the member, so a later SetEnds does not move it.
void PWPLines::OccupyFrom(PWPMemberInfo* member, int i) {
  if (i < 0 || i >= m_slotCount) {
    return;
  }
  m_slots[i] = member;
  member->m_fromLine = this;
  member->m_fromSlot = i;
  member->m_fromPosition = GetSlotPosition(i);
}

void PWPLines::OccupyTo(PWPMemberInfo* member, int i) {
  if (i < 0 || i >= m_slotCount) {
    return;
  }
  m_slots[i] = member;
  member->m_toLine = this;
  member->m_toSlot = i;
  member->m_toPosition = GetSlotPosition(i);
}

void PWPLines::ReleaseFrom(PWPMemberInfo* member) {
  const int i = member->m_fromSlot;
  // The slot is cleared only if it still holds this member, so another member placed there since
  // is not evicted.
  if (i >= 0 && i < m_slotCount && m_slots[i] == member) {
    m_slots[i] = nullptr;
  }
  member->m_fromLine = nullptr;
  member->m_fromSlot = -1;
}

void PWPLines::ReleaseTo(PWPMemberInfo* member) {
  const int i = member->m_toSlot;
  if (i >= 0 && i < m_slotCount && m_slots[i] == member) {
    m_slots[i] = nullptr;
  }
  member->m_toLine = nullptr;
  member->m_toSlot = -1;
}

// Called on the from line, this yields the slot on other where the member's leg ends or begins,
// whichever way it walks. A leg to some third line gives -1 and sets no bound.
int PWPLines::SlotBetween(const PWPMemberInfo* member, const PWPLines* other) const {
  if (member->m_fromLine == this && member->m_toLine == other) {
    return member->m_toSlot;
  }
  if (member->m_toLine == this && member->m_fromLine == other) {
    return member->m_fromSlot;
  }
  return -1;
}

void PWPLines::ChooseToSlot(PWPMemberInfo* member) {
  PWPLines* from = member->m_fromLine;
  if (from == nullptr) {
    return;
  }
  int b = member->m_fromSlot;

  // Bounds that keep this leg from crossing the legs of the neighbours on the from line.
  int lower = -1;
  for (int j = b - 1; j >= 0; --j) {
    const PWPMemberInfo* other = from->GetSlot(j);
    if (other != nullptr && other->HasTarget() != 0) {
      const int slot = from->SlotBetween(other, this);
      if (slot >= 0) {
        lower = slot;
      }
    }
  }
  int upper = m_slotCount;
  if (b < m_slotCount - 1 && b + 1 < from->GetSlotCount()) {
    // The nearest neighbour above with a leg to this line sets the limit. If it stands on slot 6
    // and its leg meets this line at 5, this member may use slot 4 at most.
    for (int j = b + 1; j < from->GetSlotCount(); ++j) {
      const PWPMemberInfo* other = from->GetSlot(j);
      const int slot = other != nullptr ? from->SlotBetween(other, this) : -1;
      if (slot >= 0) {
        upper = slot;
        break;
      }
    }
  }

  int found = -1;
  if (m_slotCount > 0) {
    // Lines can differ in slot count: a member on slot 7 facing a line of 5 slots starts from slot
    // 4.
    b = b < 0 ? 0 : (b >= m_slotCount ? m_slotCount - 1 : b);
    // The slot straight across wins when it is free and inside the bounds, but a draw of 8 or more
    // still sends the member to the sideways search.
    if (m_slots[b] == nullptr && lower < b && b < upper && RandomFloat(0.0f, 10.0f) < 8.0f) {
      OccupyTo(member, b);
      return;
    }
    const int step = RandomInt(0, 11) < 6 ? 1 : -1;
    // Only inner slots are searched from, since b + step could leave the array at an edge. With b
    // = 2 and step -1 the search tries 1, then 0, and stops there.
    if (b != 0 && b != m_slotCount - 1) {
      for (int k = 1, s = b + step; k <= kChooseSteps; ++k, s += step) {
        if (m_slots[s] == nullptr) {
          found = s;
          break;
        }
        if (s == 0 || s == m_slotCount - 1) {
          break;
        }
      }
    }
  }
  // The first free slot found is the sole candidate; if it lies on or beyond a bound the choice
  // fails and no to slot is set.
  if (found < 0 || found <= lower || found >= upper) {
    member->m_forward = member->m_forward != 0 ? 0 : 1;
    return;
  }
  OccupyTo(member, found);
}

void PWPLines::ShiftMember(PWPMemberInfo* member, int preferUp) {
  const int a = member->m_fromSlot;
  int up = -1;
  // For a = 3 on a line of 10 slots, up tries 5 to 9 and down tries 1 and 0.
  for (int s = a + kShiftNear; s <= a + kShiftFar && s < m_slotCount; ++s) {
    if (m_slots[s] == nullptr) {
      up = s;
      break;
    }
  }
  int down = -1;
  for (int s = a - kShiftNear; s >= a - kShiftFar && s >= 0; --s) {
    if (s < m_slotCount && m_slots[s] == nullptr) {
      down = s;
      break;
    }
  }
  int target = -1;
  if (up >= 0 && down >= 0) {
    target = preferUp != 0 ? up : down;
  } else {
    target = up >= 0 ? up : down;
  }
  if (target >= 0) {
    ReleaseFrom(member);
    OccupyFrom(member, target);
    PWPLines* to = member->m_toLine;
    if (to != nullptr) {
      // The old to slot is released first, or it would go on pointing at the member after a new
      // one is chosen. The from slot is already the new one, which ChooseToSlot starts from.
      to->ReleaseTo(member);
      to->ChooseToSlot(member);
    }
  }
  member->UpdateLeg();
}

// --- PTargetArray ---

int PTargetArray::ResolveTargets(PGroup* group) {
  // Without a group any name counts as missing, while an empty name list still gives 1. Missing
  // names leave no gap, so node i need not belong to name i, and a second call appends the nodes
  // again.
  int all = 1;
  for (int i = 0; i < m_names.GetCount(); ++i) {
    PNode* node = group != nullptr ? group->GetNodeByName(m_names.GetAt(i).c_str()) : nullptr;
    if (node != nullptr) {
      m_nodes.Add(node);
    } else {
      all = 0;
    }
  }
  return all;
}

// --- PWPSegment ---

void PWPSegment::Setup(PWPLines* first, PWPLines* second, PDNode* group, PWPCurves* curves) {
  m_first = first;
  m_second = second;
  m_curves = curves;
  SetReactInReplay(1);
  PBoundingBox box;
  box.SetPoint(first->GetStart());
  box.AddPoint(first->GetEnd());
  box.AddPoint(second->GetStart());
  box.AddPoint(second->GetEnd());
  // Lines on flat ground would give a box without height; with its top at 10 this point lifts it
  // to 13 before the margin is added.
  box.AddPoint(PVec3{first->GetStart().x, box.GetMax().y + kSegmentRise, first->GetStart().z});
  box.Grow(kSegmentMargin);
  SetBox(box.GetMin(), box.GetMax());
  if (group != nullptr) {
    group->AddChild(this);
  }
}

// --- PWPCurves ---

PWPCurves::PWPCurves() {
  SetFrameMoveMode(kFrameMove);
  m_behaviourOutput = "dontknow";
}

// Only the lines are deleted here, not the members or the segments.
PWPCurves::~PWPCurves() { delete[] m_lines; }

void PWPCurves::SetWPBehaviourOutput(const char* /*name*/) { m_behaviourOutput = "dontknow"; }

void PWPCurves::SetLineCount(int n) {
  // Segments and members keep pointers into this array, so the count has to be settled before
  // either exists.
  delete[] m_lines;
  m_lines = nullptr;
  m_lineCount = 0;
  if (n > 0) {
    m_lines = new PWPLines[n];
    m_lineCount = n;
  }
}

void PWPCurves::SetLineEnds(int i, const PVec3& start, const PVec3& end) {
  if (PWPLines* line = GetLine(i)) {
    line->SetEnds(start, end);
  }
}

void PWPCurves::InitOnce(PDNode* group) {
  PDNode::InitOnce(group);
  InitWaypoints(group);
}

int PWPCurves::InitWaypoints(PDNode* group) {
  for (int i = 0; i < m_lineCount; ++i) {
    // AdvanceMember finds the next line from this index, which is -1 until set here.
    m_lines[i].SetIndex(i);
  }
  // Four lines give three segments, and fewer than two give none. A repeated call would add a
  // second set.
  for (int i = 0; i + 1 < m_lineCount; ++i) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "_Seg%d", i);
    PString name(GetName());
    name += suffix;
    PWPSegment* segment = new PWPSegment();
    segment->SetName(name.c_str());
    segment->Setup(&m_lines[i], &m_lines[i + 1], group, this);
    m_segments.Add(segment);
  }
  return m_targets.ResolveTargets(dynamic_cast<PGroup*>(group));
}

void PWPCurves::AddMember(PBehaviour* behaviour, PWPMemberInfo* member) {
  const int count = GetMemberCount();
  if (count + 1 >= kMaxMembers || member == nullptr) {
    return;
  }
  // The member count is that of m_memberBehaviours, which grows only at the end. If no slot is
  // found, this entry stays outside the count and the next member overwrites it.
  m_memberInfos[count] = member;

  PWPLines* line = nullptr;
  int slot = -1;
  if (m_lineCount > 0) {
    PWPLines* picked = &m_lines[RandomInt(0, m_lineCount)];
    if (picked->GetSlotCount() > 0) {
      const int a = RandomInt(0, picked->GetSlotCount());
      // When the random slot is taken its upper neighbour is tried, or the same slot again at the
      // end of the line.
      const int next = a + 1 < picked->GetSlotCount() ? a + 1 : a;
      if (picked->IsFree(a)) {
        line = picked;
        slot = a;
      } else if (picked->IsFree(next)) {
        line = picked;
        slot = next;
      }
    }
  }
  for (int i = 0; line == nullptr && i < m_lineCount; ++i) {
    for (int s = 0; s < m_lines[i].GetSlotCount(); ++s) {
      if (m_lines[i].IsFree(s)) {
        line = &m_lines[i];
        slot = s;
        break;
      }
    }
  }
  if (line == nullptr) {
    return;
  }
  member->SetForward(1);
  line->OccupyFrom(member, slot);
  m_memberBehaviours.Add(behaviour);
}

void PWPCurves::AdvanceMember(PWPMemberInfo* member) {
  if (member->HasTarget() != 0) {
    PWPLines* to = member->GetToLine();
    // Read before ReleaseTo, which resets the member's to slot to -1.
    const int toSlot = member->GetToSlot();
    if (PWPLines* from = member->GetFromLine()) {
      from->ReleaseFrom(member);
    }
    to->ReleaseTo(member);
    to->OccupyFrom(member, toSlot);
  }
  PWPLines* from = member->GetFromLine();
  if (from == nullptr) {
    return;
  }
  int forward = member->GetForward();
  int next = from->GetIndex();
  if (forward != 0) {
    ++next;
    if (next >= m_lineCount) {
      next = m_lineCount - 2;
      forward = 0;
    }
  } else {
    --next;
    if (next < 0) {
      next = 1;
      forward = 1;
    }
  }
  // A chain of one line has nowhere to go.
  PWPLines* line = GetLine(next);
  if (line == nullptr) {
    return;
  }
  line->ChooseToSlot(member);
  // The direction is stored only once a slot is taken. On failure ChooseToSlot has already flipped
  // the member's flag, so the next call tries again with that direction.
  if (member->HasTarget() != 0) {
    member->SetForward(forward);
    member->UpdateLeg();
  }
}
