#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "game/world/PItem.h"

#include <vector>

#include "engine/PNodeHandle.h"

class PItemController;
class PSoundFX;
class PSpecialFXCharServer;
struct SItemPlacement;

// An item the player takes out of the inventory and uses: its type, its price in free play,
// its sound and effect on use and the rules of when it can be used. Also the table of item
// types that the inventory, the drops and the HUD use. Main thread only.
class PActionItem : public PItem {
  PNODE_CLASS(PActionItem, PItem)

 public:
  // The item types 0 to 26; kNoType stands for none (it hides the highlighter).
  enum ItemType {
    kOilSplash = 0,
    kNails = 1,
    kCarController = 2,
    kKey = 3,
    kExplosiveBarrel = 4,
    kUFOItem = 5,
    kUFOMagnet = 6,
    kUFODebrisEater = 7,
    kUFOBall = 8,
    kEarthquakeBomb = 9,
    kJumpPad = 16,
    kRamp = 17,
    kBigRampItem = 18,
    kBuildingItem = 19,
    kTrafficBarrierItem = 20,
    kExplosiveBarrelItem = 21,
    kBlackCow = 22,
    kArmyStopper = 23,
    kAsteroidHail = 24,
    kCarMagnet = 25,
    kCarSwarm = 26,
    kTypeCount = 27,
    kNoType = 27,
  };
  // eItemUsed's place in the item events.
  static constexpr const char* kUseFXServer = "itemUseFX|specialFXCharServer";
  static constexpr const char* kRandomRotationGroup = "randomRotationGroup";
  // The play mode of the mobile editor (the static types need its edit mode there).
  static constexpr int kMobileEditorPlayMode = 3;

  // The columns of the type table: "" (and "iconDead" for the ghost icon) outside 0..26.
  static const char* ItemTypeToName(int type);
  static const char* ItemTypeToIconName(int type);
  static const char* ItemTypeToGhostIconName(int type);
  // The localised "/global/items/name/<Name>", else the plain name, in one shared buffer.
  static const char* ItemTypeToDisplayName(int type);
  // OilSplash, ExplosiveBarrel, JumpPad, Ramp, BigRampItem, BuildingItem, TrafficBarrierItem.
  static bool IsStaticPlacementType(int type);

  PNode* Clone(PNode* target) override;
  // The item's; the actors with collision and the visible trigger actors listed, the use
  // effect server and the used sound found.
  void InitOnce(PDNode* group) override;
  // A random turn of "randomRotationGroup" on dropping, the item's, then collision and trigger
  // visuals on exactly when not grabbed; a dropped item's bodies put to sleep for a second.
  void OnStateChanged() override;
  // The can-use flag.
  bool CanBeDropped() override { return m_canUse; }
  void CaptureYOffset() override;

  // Grabs, drops and shows the item where it is, hides the highlighter, plays the used sound,
  // spends the profile's record with the black-cow market and throws eItemUsed.
  virtual void Use();

  // Selectable: current controller := the first available one, bound to its target.
  virtual void SelectController();
  // The first listed controller that can start control now (null when none).
  PItemController* FindAvailableController();
  // The current controller; without one, the first available one becomes current.
  PItemController* GetController();
  int GetControllerCount() const { return int(m_controllers.size()); }

  // Can-use flag := Selectable ? an available controller : the placement test.
  void UpdateCanUse();
  // The highlighter marks the char ref while the item can be used, else it hides.
  void UpdateHighlight();
  void CreatePlacementInfo(SItemPlacement& out) const;
  // In the mobile editor's play mode a static type is allowed only in the edit mode.
  bool IsAllowedInCurrentMode() const;
  bool GetCanUse() const { return m_canUse; }

  const char* GetItemTypeNameString() const { return ItemTypeToName(m_itemType); }
  const char* GetDisplayName() const { return ItemTypeToDisplayName(m_itemType); }
  const char* GetIconName() const { return ItemTypeToIconName(m_itemType); }

  int GetSelectable() const { return m_selectable; }
  void SetSelectable(int on) { m_selectable = on != 0 ? 1 : 0; }
  int GetItemType() const { return m_itemType; }
  void SetItemType(int type) { m_itemType = type; }
  const char* GetUsedSound() const { return m_usedSound.c_str(); }
  void SetUsedSound(const char* name) { m_usedSound = name != nullptr ? name : ""; }
  int GetIsReusable() const { return m_isReusable; }
  void SetIsReusable(int on) { m_isReusable = on != 0 ? 1 : 0; }
  int GetDefaultCost() const { return m_defaultCost; }
  void SetDefaultCost(int cost) { m_defaultCost = cost; }
  int GetPlaceUnderUFO() const { return m_placeUnderUFO; }
  void SetPlaceUnderUFO(int on) { m_placeUnderUFO = on != 0 ? 1 : 0; }
  int GetAddToInventory() const { return m_addToInventory; }
  void SetAddToInventory(int on) { m_addToInventory = on != 0 ? 1 : 0; }
  float GetAutoZoomDist() const { return m_autoZoomDist; }
  void SetAutoZoomDist(float distance) { m_autoZoomDist = distance; }

 private:
  friend struct PNodeDescriptionOf<PActionItem>;

  PBaseArray<PPxActor> m_collisionActors;
  PBaseArray<PPxActor> m_triggerVisuals;
  PNodeHandle<PSpecialFXCharServer> m_useFX;
  PSoundFX* m_usedSoundFX = nullptr;
  bool m_canUse = false;
  std::vector<PNodeHandle<PItemController>> m_controllers;
  PNodeHandle<PItemController> m_controller;

  int m_selectable = 0;
  int m_itemType = 0;
  PString m_usedSound;
  int m_isReusable = 0;
  int m_defaultCost = 0;
  int m_placeUnderUFO = 0;
  int m_addToInventory = 0;
  float m_autoZoomDist = -1.0f;
};
