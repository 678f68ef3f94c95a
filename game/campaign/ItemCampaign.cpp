/*
 * Answers what the items and the inventory ask of the campaign from the current profile, the
 * mission manager, the game state, the points HUD, the level locations and the front end. Those
 * owners are looked up again on each call and may be absent; a getter then gives a fixed fallback
 * and a setter does nothing. Nodes handed in are type-checked before use, so a null or foreign
 * node reads as empty. Profile items, start items and placements are copied into plain records
 * appended to the caller's vector.
 */
#include "game/campaign/ItemCampaign.h"

#include "game/campaign/PSocialHelper.h"

#include <cstring>

#include "game/campaign/IMissionFrontEnd.h"
#include "game/campaign/PCustomItemLevel.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "game/campaign/POstrelRecords.h"
#include "gamemodule/PLevelLocation.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"

namespace {

// The catalogue's city whose stars silence the out-of-items hint.
constexpr int kHintCity = 2;

// Two steps can end in null: the running location may not be a POstrelLevelLocation, or it may
// have no mission location at the moment. Callers therefore test only this one result.
PMissionLevelLocation* MissionLocation() {
  auto* location = dynamic_cast<POstrelLevelLocation*>(GetLevelLocation());
  return location != nullptr ? location->GetMissionLevelLocation() : nullptr;
}

// Reaches the HUD through the mission location, so points read as 0 and additions are lost while
// no mission location exists.
PMenuPointsHUD* PointsHUD() {
  PMissionLevelLocation* location = MissionLocation();
  return location != nullptr
             ? static_cast<PMenuPointsHUD*>(location->GetMenu(PMissionLevelLocation::kPointsHUD))
             : nullptr;
}

// The type test must come before the static_cast, which checks nothing itself.
POstrelMission* AsMission(PNode* node) {
  return node != nullptr && node->IsOfType(POstrelMission::s_typeId)
             ? static_cast<POstrelMission*>(node)
             : nullptr;
}

PCustomItemLevel* AsLevel(PNode* node) {
  return node != nullptr && node->IsOfType(PCustomItemLevel::s_typeId)
             ? static_cast<PCustomItemLevel*>(node)
             : nullptr;
}

// Matches the exact, case-sensitive name and stops at the first hit, so a second item of the same
// name is not reached. Null entries in the list are skipped, and a null name finds nothing.
PKWProfileItem* FindProfileItem(const char* name) {
  PKWProfile* profile = GetCurrentProfile();
  if (profile == nullptr || name == nullptr) {
    return nullptr;
  }
  for (PKWProfileItem* item : profile->GetItems()) {
    if (item != nullptr && std::strcmp(item->GetName(), name) == 0) {
      return item;
    }
  }
  return nullptr;
}

class PCampaignItems : public IItemCampaign {
 public:
  int GetPointsTotal() override {
    PMenuPointsHUD* hud = PointsHUD();
    return hud != nullptr ? hud->GetTotal() : 0;
  }
  void SetPointsTotal(int total) override {
    if (PMenuPointsHUD* hud = PointsHUD()) {
      hud->SetTotal(total, false);
    }
  }
  void AddPoints(PDNode* subject, int basePoints) override {
    if (PMenuPointsHUD* hud = PointsHUD()) {
      hud->AddPoints(subject, basePoints);
    }
  }
  float GetDiscountFactor() override {
    PKWProfile* profile = GetCurrentProfile();
    return profile != nullptr ? profile->GetDiscountFactor() : 1.0f;
  }
  // The quantity is written in both cases; the return value tells an item held at 0 from one the
  // profile does not list.
  bool GetProfileItemQuantity(const char* name, int& quantity) override {
    PKWProfileItem* item = FindProfileItem(name);
    quantity = item != nullptr ? item->GetQuantity() : 0;
    return item != nullptr;
  }
  // The sum is held at 0 or above: 3 with a delta of -5 stores 0, not -2. A name the profile does
  // not list is ignored; no item is created for it.
  void AddProfileItemQuantity(const char* name, int delta) override {
    if (PKWProfileItem* item = FindProfileItem(name)) {
      const int quantity = item->GetQuantity() + delta;
      item->SetQuantity(quantity > 0 ? quantity : 0);
    }
  }
  // Appends without clearing the vector first. Only name and quantity are set; the other fields of
  // the record keep their defaults.
  void GetProfileItems(std::vector<SItemStartItem>& out) override {
    if (PKWProfile* profile = GetCurrentProfile()) {
      for (PKWProfileItem* item : profile->GetItems()) {
        if (item != nullptr) {
          SItemStartItem record;
          record.name = item->GetName();
          record.quantity = item->GetQuantity();
          out.push_back(record);
        }
      }
    }
  }
  // kHintCity is an index counted from 0, so 2 is the third city. The count must be at least 3
  // before GetAt is called; with 2 cities the test 2 <= 2 returns false early.
  bool HasThirdCityStars() override {
    POstrelMissionManager* manager = GetMissionManager();
    PKWProfile* profile = GetCurrentProfile();
    if (manager == nullptr || profile == nullptr || manager->GetCities().GetCount() <= kHintCity) {
      return false;
    }
    POstrelCity* city = manager->GetCities().GetAt(kHintCity);
    return city != nullptr && profile->GetCityStars(city->GetName()) > 0;
  }
  // The fallbacks of 17 here and 75 for the speed let collecting work with no profile loaded.
  float GetCollectRadius() override {
    PKWProfile* profile = GetCurrentProfile();
    return profile != nullptr ? profile->GetCollectRadius() : 17.0f;
  }
  float GetCollectSpeed() override {
    PKWProfile* profile = GetCurrentProfile();
    return profile != nullptr ? profile->GetCollectSpeed() : 75.0f;
  }
  int GetPlayMode() override {
    POstrelMissionManager* manager = GetMissionManager();
    return manager != nullptr ? manager->GetPlayMode() : 0;
  }
  bool GetShowHelp() override {
    POstrelGameState* state = GetOstrelGameState();
    return state != nullptr && state->GetShowHelp() != 0;
  }
  bool GetEnableBlackCowMarket() override {
    POstrelGameState* state = GetOstrelGameState();
    return state != nullptr && state->GetEnableBlackCowMarket() != 0;
  }
  PNode* GetCurrentMission() override {
    POstrelMissionManager* manager = GetMissionManager();
    return manager != nullptr ? manager->GetCurrentMission() : nullptr;
  }
  // The node must be a mission even in a survival run, where its own start items are then passed
  // over. The chosen list is bound by reference, so the items are not copied before the loop, and
  // the vector is appended to without being cleared.
  void GetStartItems(PNode* node, std::vector<SItemStartItem>& out) override {
    if (POstrelMission* mission = AsMission(node)) {
      // A survival run's inventory starts with what the run carries.
      PBaseArray<PMissionItem>& items = GetPlayMode() == POstrelMissionManager::kPlaySurvival
                                            ? GetSurvivalItemList().items
                                            : mission->GetStartItems();
      for (PMissionItem* item : items) {
        if (item != nullptr) {
          SItemStartItem record;
          record.name = item->GetName();
          record.cost = item->GetCost();
          record.quantity = item->GetQuantity();
          // Points at the item's own list instead of copying it, so the record must not be used
          // after that list is gone.
          record.spawned = &item->GetSpawnedItems();
          out.push_back(record);
        }
      }
    }
  }
  const char* GetFirstSelectedItem(PNode* node) override {
    POstrelMission* mission = AsMission(node);
    return mission != nullptr ? mission->GetFirstSelectedItem() : "";
  }
  // The level record decides, not the mission's class; a mission without one counts as not custom,
  // because AsLevel accepts null.
  bool IsCustomItemMission(PNode* node) override {
    POstrelMission* mission = AsMission(node);
    return mission != nullptr && AsLevel(mission->GetLevelRecord()) != nullptr;
  }
  bool IsGameplayRunning() override {
    auto* location = dynamic_cast<POstrelLevelLocation*>(GetLevelLocation());
    return location != nullptr && location->IsGameplayRunning();
  }
  // The action level location's edit mode is not built: never.
  bool IsInEditMode() override { return false; }
  // Reads the state of the global action location, whereas IsActionLocation tests the running
  // level location; the two lookups are separate.
  bool IsInActionPlacement() override {
    PActionLevelLocation* location = PActionLevelLocation::GetGlobal();
    return location != nullptr &&
           location->GetStateIndex() == PActionLevelLocation::ACTION_PLACEMENT;
  }
  bool IsControllingItem() override {
    PActionLevelLocation* location = PActionLevelLocation::GetGlobal();
    return location != nullptr && location->GetStateIndex() == PActionLevelLocation::CONTROL_ITEM;
  }
  // The presence of a mission location alone decides; whether the countdown is suppressed is a
  // separate question, answered by IsArmyCountdownSuppressed.
  bool HasArmyCountdown() override { return MissionLocation() != nullptr; }
  bool IsActionLocation() override {
    return dynamic_cast<PActionLevelLocation*>(GetLevelLocation()) != nullptr;
  }
  // The army's missiles are not built: none ever flies.
  bool IsMissileActive() override {
    PMissionLevelLocation* location = MissionLocation();
    return location != nullptr && location->IsMissileActive();
  }
  void IncrementStat(const char* name) override { PSocialHelper::IncrementStat(name, 1); }
  void SetStatFloat(const char* name, float value) override {
    PSocialHelper::SetStatFloat(name, value);
  }
  void SetStatInt(const char* name, int value) override { PSocialHelper::SetStatInt(name, value); }
  bool IsPlayingCementLevel() override {
    POstrelMissionManager* manager = GetMissionManager();
    return manager != nullptr && manager->IsPlayingCementMission();
  }
  // Null when there is no mission location or when it has no announcer, so the caller needs a
  // single test.
  PObject* GetAnnouncerCharRef() override {
    PMissionLevelLocation* location = MissionLocation();
    PCharacter* announcer = location != nullptr ? location->GetAnnouncer() : nullptr;
    return announcer != nullptr ? announcer->GetCharRef() : nullptr;
  }
  bool IsArmyCountdownSuppressed() override {
    PMissionLevelLocation* location = MissionLocation();
    return location != nullptr && location->IsCountdownSuppressed();
  }
  void SetArmyCountdownSuppressed(bool suppressed) override {
    if (PMissionLevelLocation* location = MissionLocation()) {
      location->SetArmyCountdownSuppressed(suppressed);
    }
  }
  // Copies field by field into the front end's record. The fields audioShow and itemSwitch are not
  // set here and keep the defaults of SMissionDialog.
  void QueueDialog(const SItemDialog& dialog) override {
    SMissionDialog record;
    record.name = dialog.name;
    record.text = dialog.text;
    record.anim = dialog.anim;
    record.pauseGameplay = dialog.pauseGameplay;
    record.rewardType = dialog.rewardType;
    record.rewardQty = dialog.rewardQty;
    MissionFrontEnd().QueueDialog(record);
  }
  void ShowDialogByName(const char* name, bool force) override {
    MissionFrontEnd().ShowDialogByName(name, force);
  }
  // Appends copies of type, position and rotation, so later edits to the level's list do not reach
  // the caller.
  void GetPlacements(PNode* node, std::vector<SItemPlacement>& out) override {
    if (PCustomItemLevel* level = AsLevel(node)) {
      for (PActionItemPlacementInfo* info : level->GetPlacementInfo()) {
        if (info != nullptr) {
          out.push_back({info->GetItemType(), info->GetPosition(), info->GetRotation()});
        }
      }
    }
  }
  // To replace a layout, call this before the AddPlacement calls, which only append to the list.
  void ClearPlacements(PNode* node) override {
    if (PCustomItemLevel* level = AsLevel(node)) {
      DeleteRecords(level->GetPlacementInfo());
    }
  }
  // The new info is allocated only once the node is known to be a level, so a foreign node leaks
  // nothing. Afterwards the level's list holds the only pointer to it, and ClearPlacements hands
  // that same list to DeleteRecords.
  void AddPlacement(PNode* node, const SItemPlacement& placement) override {
    if (PCustomItemLevel* level = AsLevel(node)) {
      auto* info = new PActionItemPlacementInfo;
      info->SetItemType(placement.type);
      info->SetPosition(placement.position);
      info->SetRotation(placement.rotation);
      level->GetPlacementInfo().Add(info);
    }
  }
};

}  // namespace

// The object is built on the first call and shared by later ones; it has no fields, so nothing
// carries over between levels.
IItemCampaign& ItemCampaignProvider() {
  static PCampaignItems provider;
  return provider;
}
