#pragma once
#include <vector>

#include "core/PBaseArray.h"
#include "core/PInstalled.h"
#include "core/PQuat.h"
#include "core/PString.h"
#include "core/PVector.h"

class PDNode;
class PNode;
class PObject;
class PNullItemCampaign;

// A start item of a mission as the inventory takes it: the template's name, the effective
// cost and quantity, and the mission's list of the items spawned for it (not owned).
struct SItemStartItem {
  PString name;
  int cost = 0;
  int quantity = 0;
  PBaseArray<PNode>* spawned = nullptr;
};

// One placed item of a custom item level.
struct SItemPlacement {
  int type = 0;
  PVec3 position{0.0f, 0.0f, 0.0f};
  PQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

// One dialog the inventory hands to the dialog HUD.
struct SItemDialog {
  PString name;
  PString text;
  PString anim;
  int pauseGameplay = 0;
  int rewardType = 27;
  int rewardQty = 0;
  int giveReward = 0;
};

// What the items and the inventory reach of the campaign above them: the points HUD's total,
// the current profile, the game state's switches, the current mission, the running level
// location and its army countdown, the dialog HUD and the custom item levels. The game
// master installs the campaign's provider at start-up. Main thread only.
class IItemCampaign {
 public:
  using Null = PNullItemCampaign;  // the default while no provider is installed
  virtual ~IItemCampaign() = default;

  // The points HUD's total; setting it updates no display.
  virtual int GetPointsTotal() = 0;
  virtual void SetPointsTotal(int total) = 0;
  // Base points (the combo multiplier applies) shown over the subject.
  virtual void AddPoints(PDNode* subject, int basePoints) = 0;

  // The current profile: its price factor, its item records (false when the record is
  // missing), a record's quantity changed by delta (not below 0; nothing without the record),
  // the records with their quantities, and whether the third city of the catalogue has stars.
  virtual float GetDiscountFactor() = 0;
  virtual bool GetProfileItemQuantity(const char* name, int& quantity) = 0;
  virtual void AddProfileItemQuantity(const char* name, int delta) = 0;
  virtual void GetProfileItems(std::vector<SItemStartItem>& out) = 0;
  virtual bool HasThirdCityStars() = 0;
  // The profile's collect radius and the speed collected debris flies at (perks raise both).
  virtual float GetCollectRadius() = 0;
  virtual float GetCollectSpeed() = 0;

  // The game state: the mission manager's play mode, ShowHelp, the black-cow market switch.
  virtual int GetPlayMode() = 0;
  virtual bool GetShowHelp() = 0;
  virtual bool GetEnableBlackCowMarket() = 0;

  // The current mission (null when none), its start items, its first selected item and
  // whether it was made from a custom item level.
  virtual PNode* GetCurrentMission() = 0;
  virtual void GetStartItems(PNode* mission, std::vector<SItemStartItem>& out) = 0;
  virtual const char* GetFirstSelectedItem(PNode* mission) = 0;
  virtual bool IsCustomItemMission(PNode* mission) = 0;

  // The running level location: its gameplay, the action location's edit mode and whether
  // it is in ACTION_PLACEMENT; the mission location's army countdown (false: no mission
  // location runs).
  virtual bool IsGameplayRunning() = 0;
  virtual bool IsInEditMode() = 0;
  virtual bool IsInActionPlacement() = 0;
  // Whether the action location has an item under direct control (CONTROL_ITEM).
  virtual bool IsControllingItem() = 0;
  virtual bool HasArmyCountdown() = 0;
  virtual bool IsArmyCountdownSuppressed() = 0;
  virtual void SetArmyCountdownSuppressed(bool suppressed) = 0;
  // An action level location runs; one of the mission location's missiles flies; the char
  // ref of the mission location's announcer (null without one).
  virtual bool IsActionLocation() = 0;
  virtual bool IsMissileActive() = 0;
  // The statistic of the name rises by one.
  virtual void IncrementStat(const char* name) = 0;
  // A float or integer statistic of the profile set to the value (nothing by default).
  virtual void SetStatFloat(const char* name, float value) {}
  virtual void SetStatInt(const char* name, int value) {}
  virtual PObject* GetAnnouncerCharRef() = 0;
  // A level made in the level editor is being played.
  virtual bool IsPlayingCementLevel() = 0;

  // The dialog HUD: a queued dialog, a named one shown (force: even when shown before).
  virtual void QueueDialog(const SItemDialog& dialog) = 0;
  virtual void ShowDialogByName(const char* name, bool force) = 0;

  // A custom item level's placement records: read, emptied, one appended.
  virtual void GetPlacements(PNode* level, std::vector<SItemPlacement>& out) = 0;
  virtual void ClearPlacements(PNode* level) = 0;
  virtual void AddPlacement(PNode* level, const SItemPlacement& placement) = 0;
};
inline IItemCampaign& ItemCampaign() { return PInstalled<IItemCampaign>::Get(); }

// The default IItemCampaign, in place while no provider is installed: no points, no profile,
// no mission, no dialogs; prices at full cost.
class PNullItemCampaign : public IItemCampaign {
 public:
  int GetPointsTotal() override { return 0; }
  void SetPointsTotal(int total) override {}
  void AddPoints(PDNode* subject, int basePoints) override {}
  float GetDiscountFactor() override { return 1.0f; }
  bool GetProfileItemQuantity(const char* name, int& quantity) override { return false; }
  void AddProfileItemQuantity(const char* name, int delta) override {}
  void GetProfileItems(std::vector<SItemStartItem>& out) override {}
  bool HasThirdCityStars() override { return false; }
  float GetCollectRadius() override { return 17.0f; }
  float GetCollectSpeed() override { return 75.0f; }
  int GetPlayMode() override { return 0; }
  bool GetShowHelp() override { return false; }
  bool GetEnableBlackCowMarket() override { return false; }
  PNode* GetCurrentMission() override { return nullptr; }
  void GetStartItems(PNode* mission, std::vector<SItemStartItem>& out) override {}
  const char* GetFirstSelectedItem(PNode* mission) override { return ""; }
  bool IsCustomItemMission(PNode* mission) override { return false; }
  bool IsGameplayRunning() override { return false; }
  bool IsInEditMode() override { return false; }
  bool IsInActionPlacement() override { return false; }
  bool IsControllingItem() override { return false; }
  bool HasArmyCountdown() override { return false; }
  bool IsArmyCountdownSuppressed() override { return false; }
  void SetArmyCountdownSuppressed(bool suppressed) override {}
  bool IsActionLocation() override { return false; }
  bool IsMissileActive() override { return false; }
  void IncrementStat(const char* name) override {}
  PObject* GetAnnouncerCharRef() override { return nullptr; }
  bool IsPlayingCementLevel() override { return false; }
  void QueueDialog(const SItemDialog& dialog) override {}
  void ShowDialogByName(const char* name, bool force) override {}
  void GetPlacements(PNode* level, std::vector<SItemPlacement>& out) override {}
  void ClearPlacements(PNode* level) override {}
  void AddPlacement(PNode* level, const SItemPlacement& placement) override {}
};
