/*
 * Describes a player's item arrangement and its placement records to the node system, so that both
 * can be read and written by attribute and the list reached from scripts. The arrangement owns its
 * records from Append until its destructor.
 */
#include "game/campaign/PCustomItemLevel.h"

#include "engine/PNodeDescription.h"
#include "game/campaign/POstrelRecords.h"
#include "gamemodule/PScriptLists.h"

PNODE_DESCRIPTION(PActionItemPlacementInfo) {
  using T = PActionItemPlacementInfo;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_INT, "ItemType", &T::m_itemType, &T::m_itemType>().Listed(0),
      Attr::Property<ATTRTYPE_FLOAT3, "Position", &T::m_position, &T::m_position>().Listed(1),
      Attr::Property<ATTRTYPE_QUATERNION, "Rotation", &T::m_rotation, &T::m_rotation>().Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ActionItemPlacementInfo", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PActionItemPlacementInfo);

PNODE_DESCRIPTION(PCustomItemLevel) {
  using T = PCustomItemLevel;
  // Hands the record over to the level, which deletes it later; the same record must not be
  // appended to a second level or deleted elsewhere.
  static void Append(T & level, PActionItemPlacementInfo * record) {
    level.m_placementInfo.Add(record);
  }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_placementInfo, &Append>("PlacementInfo").Listed(0),
      Script::NodeArray<&T::GetPlacementInfo,
                        POwnedNodeListOps<PActionItemPlacementInfo, T, &T::GetPlacementInfo>>(
          "GetPlacementInfo"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CustomItemLevel", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCustomItemLevel);

PCustomItemLevel::~PCustomItemLevel() { DeleteRecords(m_placementInfo); }
