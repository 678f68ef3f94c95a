#pragma once
#include "core/PBaseArray.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PNode.h"

// A player's own arrangement of items for a mission level, kept in the profile.

// One placed item: its kind, world position and rotation (32 bytes in the binary stream).
class PActionItemPlacementInfo : public PNode {
  PNODE_CLASS(PActionItemPlacementInfo, PNode)

 public:
  int GetItemType() const { return m_itemType; }
  void SetItemType(int type) { m_itemType = type; }
  const PVec3& GetPosition() const { return m_position; }
  void SetPosition(const PVec3& position) { m_position = position; }
  const PQuat& GetRotation() const { return m_rotation; }
  void SetRotation(const PQuat& rotation) { m_rotation = rotation; }

 private:
  friend struct PNodeDescriptionOf<PActionItemPlacementInfo>;
  int m_itemType = 0;
  PVec3 m_position{0.0f, 0.0f, 0.0f};
  PQuat m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

// One arrangement (node name: "Level <n>" when made by the game).
class PCustomItemLevel : public PNode {
  PNODE_CLASS(PCustomItemLevel, PNode)

 public:
  ~PCustomItemLevel() override;

  PBaseArray<PActionItemPlacementInfo>& GetPlacementInfo() { return m_placementInfo; }

 private:
  friend struct PNodeDescriptionOf<PCustomItemLevel>;
  PBaseArray<PActionItemPlacementInfo> m_placementInfo;  // owned
};
