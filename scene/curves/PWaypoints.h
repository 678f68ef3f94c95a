#pragma once
#include "core/PArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PDNode.h"
#include "engine/PNodePtrArray.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PProxymitySensor.h"

class PBehaviour;
class PGroup;
class PWPLines;
class PWPCurves;

// A simpler waypoint: an object with a stored box, the base of the game's walkable areas.
// Record after the object's: the box's minimum then maximum corner (3 x float32 each).
class PWayPointBox : public PObject {
  PNODE_CLASS(PWayPointBox, PObject)

 public:
  PWayPointBox() = default;

  // The stored box; the box computed as for any object when the box's group (its parent
  // group, else the import master's current group) is a character.
  PBoundingBox* GetLocalBoundingBox() override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;

  void SetBox(const PVec3& min, const PVec3& max) { m_box.Set(min, max); }

 private:
  PBoundingBox m_box;
};

// One walking member of a waypoint chain: it stands on a slot of its from line and heads for
// a slot of its to line.
class PWPMemberInfo {
 public:
  PWPMemberInfo() = default;
  virtual ~PWPMemberInfo() = default;

  // The leg from the from position to the to position (length and progress 0 while either
  // slot is missing).
  void UpdateLeg();
  int HasTarget() const { return m_toSlot >= 0 ? 1 : 0; }

  int GetFromSlot() const { return m_fromSlot; }
  int GetToSlot() const { return m_toSlot; }
  void SetFromSlot(int slot) { m_fromSlot = slot; }
  void SetToSlot(int slot) { m_toSlot = slot; }
  PWPLines* GetFromLine() const { return m_fromLine; }
  PWPLines* GetToLine() const { return m_toLine; }
  int GetForward() const { return m_forward; }
  void SetForward(int forward) { m_forward = forward; }
  const PVec3& GetFromPosition() const { return m_fromPosition; }
  const PVec3& GetToPosition() const { return m_toPosition; }
  float GetLegLength() const { return m_legLength; }
  float GetProgress() const { return m_progress; }
  void SetProgress(float progress) { m_progress = progress; }
  const PVec3& GetLegDirection() const { return m_legDirection; }
  float GetSpeed() const { return m_speed; }
  void SetSpeed(float speed) { m_speed = speed; }

 private:
  friend class PWPLines;

  float m_legLength = 0.0f;
  float m_progress = 0.0f;
  PVec3 m_legVector{0.0f, 0.0f, 0.0f};
  PVec3 m_legDirection{0.0f, 0.0f, 0.0f};
  int m_forward = 0;
  PVec3 m_fromPosition{0.0f, 0.0f, 0.0f};
  PVec3 m_toPosition{0.0f, 0.0f, 0.0f};
  int m_fromSlot = -1;
  int m_toSlot = -1;
  PWPLines* m_fromLine = nullptr;
  PWPLines* m_toLine = nullptr;
  float m_speed = 1.0f;
};

// One cross line of a waypoint chain, divided into slots at least kMinSpacing apart.
class PWPLines {
 public:
  static constexpr float kMinSpacing = 0.8f;

  PWPLines() = default;
  virtual ~PWPLines();
  PWPLines(const PWPLines&) = delete;
  PWPLines& operator=(const PWPLines&) = delete;

  // Stores the ends; the first call that gives room for a slot also makes the slots, later
  // calls keep their number and spacing.
  void SetEnds(const PVec3& start, const PVec3& end);
  // start + direction x (spacing x i + first offset).
  PVec3 GetSlotPosition(int i) const;
  // Puts the member in slot i as its from (or to) slot. Nothing for a slot outside the line.
  void OccupyFrom(PWPMemberInfo* member, int i);
  void OccupyTo(PWPMemberInfo* member, int i);
  // Frees the member's slot on this line; its line becomes none and its slot -1.
  void ReleaseFrom(PWPMemberInfo* member);
  void ReleaseTo(PWPMemberInfo* member);
  // Picks the member's to slot on this line without crossing its neighbours' legs; when none
  // fits, the member's forward flag flips.
  void ChooseToSlot(PWPMemberInfo* member);
  // Moves the member two to six slots up or down its from line to a free slot.
  void ShiftMember(PWPMemberInfo* member, int preferUp);

  int GetIndex() const { return m_index; }
  void SetIndex(int index) { m_index = index; }
  int GetSlotCount() const { return m_slotCount; }
  // The member in slot i (null when free or outside the line).
  PWPMemberInfo* GetSlot(int i) const { return i >= 0 && i < m_slotCount ? m_slots[i] : nullptr; }
  bool IsFree(int i) const { return i >= 0 && i < m_slotCount && m_slots[i] == nullptr; }
  const PVec3& GetStart() const { return m_start; }
  const PVec3& GetEnd() const { return m_end; }
  const PVec3& GetCentre() const { return m_centre; }
  const PVec3& GetDirection() const { return m_direction; }
  float GetLength() const { return m_length; }
  float GetSpacing() const { return m_spacing; }

 private:
  // The member's slot on this line when it walks between this line and other, else -1.
  int SlotBetween(const PWPMemberInfo* member, const PWPLines* other) const;

  PWPMemberInfo** m_slots = nullptr;
  int m_slotCount = 0;
  PVec3 m_start{0.0f, 0.0f, 0.0f};
  PVec3 m_end{0.0f, 0.0f, 0.0f};
  int m_index = -1;
  PVec3 m_centre{0.0f, 0.0f, 0.0f};
  PVec3 m_direction{0.0f, 0.0f, 0.0f};
  PVec3 m_delta{0.0f, 0.0f, 0.0f};
  float m_length = 0.0f;
  float m_spacing = 0.0f;
  float m_firstOffset = 0.0f;
};

// Names of target nodes and the nodes found for them.
class PTargetArray {
 public:
  PTargetArray() = default;
  virtual ~PTargetArray() = default;

  void AddTargetName(const char* name) { m_names.Add(name); }
  // Appends the group's node of each name; 1 only when every name was found.
  int ResolveTargets(PGroup* group);
  int GetNodeCount() const { return m_nodes.GetCount(); }
  PNode* GetNode(int i) const { return m_nodes.Get(i); }
  int GetNameCount() const { return m_names.GetCount(); }

 private:
  PNodePtrArray m_nodes;
  PStringArray m_names;
};

// The proximity sensor between two neighbouring lines of a waypoint chain, its box covering
// both lines. It reports also while a replay plays.
class PWPSegment : public PProxymitySensor {
 public:
  PWPSegment() = default;

  // Keeps the lines and the curves, sets the box around the four line ends (raised to 3 above
  // the top at the first line's start, then grown by 5), and joins the group as a child.
  void Setup(PWPLines* first, PWPLines* second, PDNode* group, PWPCurves* curves);

  PWPLines* GetFirstLine() const { return m_first; }
  PWPLines* GetSecondLine() const { return m_second; }
  PWPCurves* GetCurves() const { return m_curves; }

 private:
  PWPLines* m_first = nullptr;
  PWPLines* m_second = nullptr;
  PWPCurves* m_curves = nullptr;
};

// A waypoint corridor: an ordered chain of cross lines that members walk back and forth
// along, slot to slot, with a sensor segment between every two neighbouring lines.
class PWPCurves : public PDNode {
  PNODE_CLASS(PWPCurves, PDNode)

 public:
  static constexpr int kMaxMembers = 300;

  PWPCurves();
  ~PWPCurves() override;

  PNode* Clone(PNode* target) override { return nullptr; }
  // Numbers the lines, makes the segments and resolves the targets in the group.
  void InitOnce(PDNode* group) override;
  // The initialisation's result: 1 when every target was found.
  int InitWaypoints(PDNode* group);

  // Replaces the lines with n fresh ones (none for n <= 0).
  void SetLineCount(int n);
  // Nothing for an index outside the lines.
  void SetLineEnds(int i, const PVec3& start, const PVec3& end);
  int GetLineCount() const { return m_lineCount; }
  PWPLines* GetLine(int i) const { return i >= 0 && i < m_lineCount ? &m_lines[i] : nullptr; }
  void AddTargetName(const char* name) { m_targets.AddTargetName(name); }
  PTargetArray& GetTargets() { return m_targets; }

  // Adds the member on a free slot (a random one when free, else the first free one). At most
  // kMaxMembers - 1 members; nothing when no slot is free.
  void AddMember(PBehaviour* behaviour, PWPMemberInfo* member);
  // The member arrives on its to slot and chooses a slot on the next line of its direction,
  // turning at either end of the chain.
  void AdvanceMember(PWPMemberInfo* member);
  int GetMemberCount() const { return m_memberBehaviours.GetCount(); }
  PWPMemberInfo* GetMember(int i) const {
    return i >= 0 && i < GetMemberCount() ? m_memberInfos[i] : nullptr;
  }
  PBehaviour* GetMemberBehaviour(int i) const { return m_memberBehaviours[i]; }
  int GetSegmentCount() const { return m_segments.GetCount(); }
  PWPSegment* GetSegment(int i) const { return m_segments[i]; }

  // The output name keeps "dontknow" whatever it is given.
  const char* GetWPBehaviourOutput() const { return m_behaviourOutput.c_str(); }
  void SetWPBehaviourOutput(const char* name);

 private:
  PArray<PWPSegment> m_segments;
  PWPLines* m_lines = nullptr;
  int m_lineCount = 0;
  PString m_behaviourOutput;
  PTargetArray m_targets;
  PArray<PBehaviour> m_memberBehaviours;
  PWPMemberInfo* m_memberInfos[kMaxMembers] = {};
};
