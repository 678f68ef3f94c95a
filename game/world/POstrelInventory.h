#pragma once
#include <map>
#include <vector>

#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "game/world/IItemCampaign.h"
#include "game/world/IOstrelInventory.h"

class PActionItem;
class PDrop;
class PEntity;
class PObject;
class POCharRef;
class PSpecialFXCharServer;
class PGroup;
class PMenuCharacter;
class PSoundFX;

// The items the player may use in the current mission, one slot per type, and what flows in
// and out: the templates of the level layer "itemLayer", the mission's start items, the items
// kept in the profile, the coins picked up, the price paid from the points total when an item
// is used (and refunded when it comes back), the notices on the dialog HUD and the custom item
// levels' placements. The newest inventory is the global one. Main thread only.
class POstrelInventory : public IOstrelInventory {
  PNODE_CLASS(POstrelInventory, PStateMachine)

 public:
  static constexpr const char* kItemLayer = "itemLayer";
  // The context button the selected slot is offered on.
  static constexpr int kItemButton = 0;
  static constexpr const char* kNewItemSound = "newItemReceive";
  static constexpr const char* kShoppableSound = "useShoppableItem";
  static constexpr const char* kCoinSound = "coinReceive";
  static constexpr float kOutOfItemsDelay = 15.0f;
  static constexpr float kCoinPayoutInterval = 1.0f;
  static constexpr int kPointsPerCoin = 100;
  // A picked-up coin is worth three.
  static constexpr int kCoinsPerPickup = 3;
  static constexpr const char* kFXLayer = "commonFXLayer";
  static constexpr const char* kCoinServer = "coinFX|specialFXCharServer";
  static constexpr const char* kPickupServer = "pickupFX|specialFXCharServer";
  static constexpr float kPickupFXRaise = 2.0f;

  // Coins to spawn after the physics step in flight.
  struct SCoinSpawnInfo {
    int count = 0;
    PVec3 position{0.0f, 0.0f, 0.0f};
    PQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
  };
  // The play modes the inventory tells apart.
  static constexpr int kRampageMode = 2;
  static constexpr int kSurvivalMode = 4;

  POstrelInventory();
  ~POstrelInventory() override;
  static POstrelInventory* GetGlobal();

  PNode* Clone(PNode* target) override;
  // The state machine's; the templates of the current mission and the three sounds.
  void InitOnce(PDNode* group) override;
  // The behaviour's; the group's post-physics list joined and the inventory activated.
  void PostInitOnce(PDNode* group) override;
  // Every template's dialog forgotten and the post-physics list left, then the machine's.
  void FinalCleanup() override;
  // The state machine's, then the out-of-items hint's countdown.
  void FrameMove(float dt) override;
  // After each physics step: the queued coins spawn; the selected option's first item checks
  // its spot again while the gameplay runs.
  void FrameMovePhysics(float dt) override;
  // eItemUsed of an item it holds removes a non-reusable one; coins lost by a node (180014)
  // are queued there; a picked-up drop (180016) pays its coins or gives its item; the rest to
  // the default.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // IOstrelInventory.
  void SetCurrentItem(PItem* item) override;
  void SetSelectedOption(PInventoryItem* slot) override;
  bool CanAfford(PInventoryItem* slot) override;

  // Templates and spawning.
  void SetupTemplates(PNode* mission);
  void SetupStartItems(PNode* mission);
  PEntity* GetTemplate(int type) const;
  PEntity* GetTemplateEntityByName(const char* name) const;
  PActionItem* GetItemTemplateByName(const char* name) const;
  PActionItem* SpawnItem(PEntity* templateEntity);
  PActionItem* SpawnItemByName(const char* name);
  PActionItem* SpawnItemOfType(int type);
  int GetTemplateCount() const { return int(m_templates.size()); }

  // Slots.
  void EnsureSlot(int type);
  PInventoryItem* AddToSlot(PActionItem* item);
  void AddItem(PActionItem* item, bool announce, bool showHelp, bool refund);
  void RemoveItem(PActionItem* item);
  int CountStockedSlots() const;
  static bool IsOutOfItems();
  void SelectNextOption(int step);

  // Money: the price taken from the points total, with "useShoppableItem" for a priced slot.
  bool PayForItem(PInventoryItem* slot);
  // Every slot with cost and stock whose price the new total reaches first is announced.
  void NotifyNewAffordableItems(int oldTotal, int newTotal);

  // Coins: counted, paid out (x 100 base points) at most once a second.
  void AddCoins(int count);
  void PayOutCoins();
  int GetCoinCount() const { return m_coins; }
  // Spawned now when the scene may change, else after the step in flight.
  void QueueCoins(int count, const PVec3& position, const PQuat& rotation);
  void QueueCoinsAtNode(int count, PNode* node);
  int GetQueuedCoinSpawns() const { return int(m_coinSpawns.size()); }

  // Drops: one instance of the server at the pose, DROPPED and listed; null when none is free.
  PDrop* SpawnDrop(PSpecialFXCharServer* server, const PVec3& position, const PQuat& rotation);
  // The effect instance a drop spawns as: the server's, played at the pose.
  virtual POCharRef* PlayDropInstance(PSpecialFXCharServer* server, const PVec3& position,
                                      const PQuat& rotation);
  // Where a drop of the node appears: a joint's world pose, else the ground under its object.
  void GetDropSpawnPose(PNode* node, PVec3& position, PQuat& rotation);
  // The objects of the listed DROPPED drops of the kind.
  void CollectDropObjects(std::vector<PObject*>& out, int kind);
  int GetDropCount() const { return int(m_drops.size()); }
  // The pickup effect at the cursor, facing the UFO.
  void PlayPickupFX();
  PSpecialFXCharServer* GetCoinServer() const;

  // Mission set-up.
  void PrepareForMission(PNode* mission);
  void AddProfileItems();
  // The out-of-items hint's countdown starts when no slot has stock.
  bool CheckOutOfItems();
  float GetOutOfItemsTimer() const { return m_outOfItemsTimer; }

  // Custom item levels: the placed items written to, and placed again from, the level.
  void SavePlaceItems(PNode* level);
  void PlaceItems(PNode* level);

  PItem* GetCurrentItem() const;

  // Radial menus: the level location's radial item menus (IItemRadialMenu) join the list once,
  // with a transition time of 0.1 s; the current one is the one of the smallest capacity that
  // holds every stocked slot (the first of equals; unchanged when none does, and on touch
  // input).
  static constexpr float kRadialMenuFadeTime = 0.1f;
  void AddRadialMenu(PMenuCharacter* menu);
  void ChooseRadialMenu();
  PMenuCharacter* GetRadialMenu() const;
  int GetRadialMenuCount() const { return int(m_radialMenus.size()); }

  // The clock of the coin payouts (seconds; null restores the engine's).
  static void SetClock(float (*now)());
  // Spawned items are named after their template's char ref and this running count.
  static int GetSpawnCounter();
  static void SetSpawnCounter(int counter);

 private:
  // The item's events heard, its char ref hidden.
  void TakeIntoStock(PActionItem* item);
  void PlaySound(PSoundFX* sound);
  void SelectOption(PInventoryItem* slot, bool nullAllowed);
  void OnDropPickedUp(PDrop* drop);

  std::map<int, PNodeHandle<PEntity>> m_templates;
  std::map<int, SItemDialog> m_dialogs;  // one per template type with AddToInventory
  PNodeHandle<PItem> m_currentItem;
  PSoundFX* m_newItemSound = nullptr;
  PSoundFX* m_shoppableSound = nullptr;
  PSoundFX* m_coinSound = nullptr;
  int m_coins = 0;
  float m_lastPayout = 0.0f;
  float m_outOfItemsTimer = 0.0f;
  std::vector<PNodeHandle<PActionItem>> m_listened;
  PNodeHandle<PGroup> m_postPhysicsGroup;
  PNodeHandle<PSpecialFXCharServer> m_coinServer;
  PNodeHandle<PSpecialFXCharServer> m_pickupServer;
  std::vector<SCoinSpawnInfo> m_coinSpawns;
  std::vector<PNodeHandle<PDrop>> m_drops;
  bool m_globalListening = false;
  std::vector<PNodeHandle<PMenuCharacter>> m_radialMenus;
  PNodeHandle<PMenuCharacter> m_radialMenu;
};
