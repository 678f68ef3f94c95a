#pragma once
#include <vector>

#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class PActionItem;
class PAniPlayer;
class PCharacter;
class PGroup;
class PMaterial;
class PObjSwitch;
class POCharRef;
class PPxActor;
class PSpecialFXCharServer;

// Drops, coins and item boxes.

// Something dropped in the level for the player to pick up: it pops out (DROPPED), waits, flies
// to the UFO once picked up (PICKEDUP; upward on touch screens) and announces the pick-up when
// it arrives (INACTIVE). A behaviour of a small physics character. Main thread.
class PDrop : public PStateMachine {
  PNODE_CLASS(PDrop, PStateMachine)

 public:
  enum State { INACTIVE = 0, DROPPED = 1, PICKEDUP = 2 };
  enum Kind { kNoKind = -1, kCoinKind = 0, kItemKind = 1 };
  static constexpr int kDropGroup = 12;
  static constexpr float kPopSpeed = 5.0f;
  static constexpr float kFlySpeed = 75.0f;
  static constexpr float kArriveDistance = 1.5f;
  static constexpr float kTouchRise = 7.5f;
  static constexpr float kTouchCollectDelay = 1.0f;
  static constexpr float kCursorRaise = 2.0f;

  PDrop();
  PNode* Clone(PNode* target) override;
  // Char ref, actors' group, main actor, "geoSwitch", "aniPlayer" and the collect duration;
  // then INACTIVE. The behaviour's script hook is not run.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void OnStateChanged() override;
  // On touch screens a drop left lying for a second collects itself.
  void FrameMove(float dt) override;
  // While PICKEDUP: the flight to the UFO (or upward), INACTIVE on arrival.
  void FrameMovePhysics(float dt) override;
  // A physics reset: INACTIVE.
  void ResetPhysics() override;

  virtual int GetCollisionGroup() const { return kDropGroup; }

  int GetDropKind() const { return m_kind; }
  void SetDropKind(int kind) { m_kind = kind; }
  bool GetManualSpawn() const { return m_manualSpawn != 0; }
  void SetManualSpawn(bool on) { m_manualSpawn = on ? 1 : 0; }
  float GetCollectDuration() const { return m_collectDuration; }
  POCharRef* GetCharRef() const;
  PPxActor* GetActor() const;
  PCharacter* GetCharacter() const;

 protected:
  PNodeHandle<POCharRef> m_charRef;
  PNodeHandle<PPxActor> m_actor;
  PNodeHandle<PObjSwitch> m_geoSwitch;
  PNodeHandle<PAniPlayer> m_aniPlayer;
  PNodeHandle<PGroup> m_group;
  int m_kind = kNoKind;
  int m_manualSpawn = 0;
  float m_collectDuration = 1.0f;
  bool m_inPostPhysics = false;

 private:
  void JoinPostPhysics(bool on);
};

// A coin worth its points: picking it up sends them (140014) and heals the UFO by 1 %.
class PCoin : public PDrop {
  PNODE_CLASS(PCoin, PDrop)

 public:
  static constexpr int kCoinGroup = 16;
  static constexpr float kUFOHealing = 0.01f;

  PNode* Clone(PNode* target) override;
  void OnStateChanged() override;
  int GetCollisionGroup() const override { return kCoinGroup; }
  int GetPoints() const { return m_points; }
  void SetPoints(int points) { m_points = points; }

 private:
  friend struct PNodeDescriptionOf<PCoin>;
  int m_points = 1000;
};

// A drop that gives an item of its type, its icon on "itemIcon1". A manual drop is placed in
// the level by hand and comes back after every physics reset.
class PItemDrop : public PDrop {
  PNODE_CLASS(PItemDrop, PDrop)

 public:
  static constexpr const char* kIconName = "itemIcon1";

  PNode* Clone(PNode* target) override;
  // The drop's; then the icon; a manual drop takes an item of its type and drops.
  void PostInitOnce(PDNode* group) override;
  void ResetPhysics() override;
  // The item, its type's icon shown.
  void SetItem(PActionItem* item);
  PActionItem* GetItem() const;
  int GetItemType() const { return m_itemType; }
  void SetItemType(int type) { m_itemType = type; }
  PMaterial* GetIconMaterial() const { return m_iconMaterial; }

 private:
  friend struct PNodeDescriptionOf<PItemDrop>;
  int m_itemType = 0;
  PNodeHandle<PActionItem> m_item;
  PMaterial* m_iconMaterial = nullptr;
  bool m_hasIcon = false;
};

// A box that holds NumItems items of one type, fixed to a structure: when the structure starts
// breaking its debris switches show their debris, the box opens and, after the next physics
// step, releases one item drop per item held.
class PItemBox : public PStateMachine {
  PNODE_CLASS(PItemBox, PStateMachine)

 public:
  enum State { CLOSED = 0, OPENED = 1 };
  static constexpr const char* kDropServer = "itemDropFX|specialFXCharServer";
  static constexpr const char* kFXLayer = "commonFXLayer";
  static constexpr const char* kIconName = "itemIcon";
  static constexpr const char* kOpenedDialog = "itemBoxOpened";

  PItemBox();
  PNode* Clone(PNode* target) override;
  // Listens for the inventory's set-up.
  void PreInitOnce(PDNode* group) override;
  // The debris switches, the drop server, the icon, the level physics' relax end.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;
  // OPENED: the drops released at the box, then the post-physics list left.
  void FrameMovePhysics(float dt) override;
  // Every held item back where it was placed, hidden; CLOSED.
  void ResetPhysics() override;

  // The items held again: NumItems new ones of the type from the inventory.
  void FillFromInventory();
  // Every debris switch below the character's root shows its debris (CLOSED while running).
  void SwitchToDebris();
  int GetHeldCount() const { return int(m_items.size()); }
  // Held items given to a drop since the last reset.
  int GetReleasedCount() const { return int(m_released.size()); }
  // The joints of the structure the box is fixed to that open it when they break.
  int GetWatchedJointCount() const { return int(m_joints.size()); }
  int GetItemType() const { return m_itemType; }
  void SetItemType(int type) { m_itemType = type; }
  int GetNumItems() const { return m_numItems; }
  void SetNumItems(int n) { m_numItems = n; }
  PCharacter* GetCharacter() const;

 private:
  friend struct PNodeDescriptionOf<PItemBox>;
  void Release();
  void ListenToJoints();

  int m_itemType = 0;
  int m_numItems = 1;
  std::vector<PNodeHandle<PActionItem>> m_items;
  std::vector<PNodeHandle<PActionItem>> m_released;
  std::vector<PNodeHandle<PDNode>> m_switches;
  std::vector<PNodeHandle<PDNode>> m_joints;
  PNodeHandle<PSpecialFXCharServer> m_server;
  PNodeHandle<PGroup> m_group;
  PNodeHandle<PDNode> m_inventory;
  PNodeHandle<PDNode> m_physics;
  bool m_inPostPhysics = false;
  bool m_relaxListened = false;
  bool m_resetListened = false;
};

namespace gameworld {
// The character a behaviour of it works on: the group when it is a character, else the
// character of its entity's char ref.
PCharacter* CharacterOfBehaviour(PBehaviour* behaviour, PDNode* group);
// The character's main actor when it is a physics actor, else null.
PPxActor* MainActorOf(PCharacter* character);
}  // namespace gameworld
