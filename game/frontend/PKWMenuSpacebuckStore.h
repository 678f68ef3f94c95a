#pragma once
#include <climits>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PCementMenuBases.h"
#include "ui/menu/PMenuItem.h"

class P3DText;
class POstrelStoreItem;

// The spacebuck store over a paused mission: lists the game state's store items and fills a
// basket. An item's cost is taken from the profile's spacebucks as it enters the basket and
// given back as it leaves it or when the store closes without "buy"; "buy" applies the basket
// (with the black-cow market to the profile, else into the mission's inventory). The credits
// figure counts down to the balance in one second. Amounts show in millions. Main thread only.
class PKWMenuSpacebuckStore : public PCementMenuNodeBrowser {
  PNODE_CLASS(PKWMenuSpacebuckStore, PCementMenuNodeBrowser)

 public:
  static constexpr int kMillion = 1000000;
  static constexpr const char* kUnpayable = "|6";
  // The play pad's buttons: close, buy and close, remove the selected item.
  static constexpr int kCloseButton = 95;
  static constexpr int kBuyButton = 0;
  static constexpr int kRemoveButton = 6;
  static constexpr const char* kBuySound = "useShoppableItem";

  PNode* Clone(PNode* target) override;
  // The browser's; the texts; the basket buttons with touch input; the back button enabled;
  // the state changes of the grid's rows listened to.
  void PostInitOnce(PDNode* group) override;
  // The browser's; while enabled the credits count and the pad's buttons.
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // TRANSITION_IN: the list, the credits and an empty basket; TRANSITION_OUT: bought items
  // kept in the profile, or the basket's spacebucks given back.
  void OnStateChanged() override;

  void SetSelectedNode(PNode* node) override;
  void BeginRefill() override;
  const char* GetNodeText(PNode* node) override;
  const char* GetSelectedText(PNode* node) override;
  void OnBack() override { Disable(); }
  // The browser's row, then its cost texts and its cross.
  void AddNodeEntry(PNode* node) override;
  int ChoosesOnSelect() override { return 0; }

  // An extra is added once and never when owned; an instant item once and only while its
  // items can be used; any other item any number of times.
  bool CanAddToBasket(POstrelStoreItem* item);
  // The selected item into the basket when it can be added and the profile pays for it.
  void AddToBasket();
  // The selected item's first occurrence out of the basket, its cost given back.
  void RemoveFromBasket();
  // Every item of the basket applied; the basket total spent for good.
  void Purchase();
  // The cost in millions, "|6" in front when above the balance.
  PString GetCostText(POstrelStoreItem* item);
  void UpdateBasketText();
  void UpdateCredits(float dt);
  // The row's cross shows exactly when the item cannot be added.
  void UpdateCross(POstrelStoreItem* item);

  const std::vector<POstrelStoreItem*>& GetBasket() const { return m_basket; }
  int GetBasketTotal() const { return m_basketTotal; }
  float GetShownCredits() const { return m_shownCredits; }
  float GetCreditSpeed() const { return m_creditSpeed; }
  int GetCheapest() const { return m_cheapest; }
  bool IsBought() const { return m_bought; }
  P3DText* GetCreditsText() const { return m_credits; }
  P3DText* GetBasketText() const { return m_basketText; }
  P3DText* GetSelectedCostText() const { return m_selectedCost; }
  PMenuItem* GetAddButton() const { return m_add.Get(); }
  PMenuItem* GetRemoveButton() const { return m_remove.Get(); }

 private:
  bool InBasket(const POstrelStoreItem* item) const;
  // The row item that shows the item's entry, or null.
  PMenuItem* RowOf(const POstrelStoreItem* item);
  // The row whose entry the scroller highlights, selected.
  void SelectHighlightedEntry();
  // The scroller's highlighted row again after a refresh.
  void RestoreHighlight(int child);
  void UpdateButtons(POstrelStoreItem* item);
  // The basket emptied without giving anything back.
  void ClearBasket();

  PBaseArray<PNode> m_listed;  // the game state's store items, borrowed
  std::vector<POstrelStoreItem*> m_basket;
  int m_basketTotal = 0;
  bool m_bought = false;
  int m_cheapest = INT_MAX;
  float m_shownCredits = 0.0f;
  float m_creditSpeed = 0.0f;
  P3DText* m_selectedCost = nullptr;
  P3DText* m_credits = nullptr;
  P3DText* m_basketText = nullptr;
  PNodeHandle<PMenuItem> m_add;
  PNodeHandle<PMenuItem> m_remove;
  PNodeHandle<PMenuItem> m_selectedRow;
  PString m_text;  // the last entry or selected text handed out
};
