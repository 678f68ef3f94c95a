#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "game/world/IContextOption.h"

class PActionItem;

// One slot of the inventory: the items of one type waiting to be used (hidden), their price
// before the profile's discount and its display text, and whether an item came in since the
// last mission preparation. Offered on the context HUD; owned by the inventory. Main thread
// only.
class PInventoryItem : public IContextOption {
 public:
  explicit PInventoryItem(int type) : m_type(type) {}
  ~PInventoryItem() override = default;
  PInventoryItem(const PInventoryItem&) = delete;
  PInventoryItem& operator=(const PInventoryItem&) = delete;

  // The type's name.
  virtual const char* GetIconName() const;
  virtual const char* GetText() const { return ""; }
  // Affordable and, with stock, the first item can be put down (its highlight updated).
  virtual bool IsEnabled();
  virtual bool IsShown() const { return !m_stock.IsEmpty(); }
  // Uses the first item when it can be put down, no menu is busy and the price is paid.
  virtual void Activate();
  // The slot as the context HUD's option on button 0.
  PString GetContextIcon(int button) override;
  void GetContextText(int button, PString& text) override { text = GetText(); }
  bool IsContextEnabled(int button) override { return IsEnabled(); }
  bool IsContextOffered(int button) override { return IsShown(); }
  void ActivateContext(int button) override { Activate(); }

  // The price with the glossary's thousands separator.
  virtual void UpdatePriceText();
  virtual bool IsAffordable() const;

  // cost x the profile's discount factor, in single precision, truncated toward zero.
  int GetPrice() const;
  // The first item's can-use flag again.
  void RefreshFirstItem();

  int GetType() const { return m_type; }
  int GetCost() const { return m_cost; }
  void SetCost(int cost) { m_cost = cost; }
  int GetShown() const { return m_shown; }
  void SetShown(int shown) { m_shown = shown; }
  PBaseArray<PActionItem>& GetStock() { return m_stock; }
  PActionItem* GetFirstItem() const { return m_stock.IsEmpty() ? nullptr : m_stock.GetAt(0); }
  const char* GetPriceText() const { return m_priceText.c_str(); }

  // Whether a menu item is pressed right now (a use then waits); the menus' own test.
  static bool IsMenuBusy();

 private:
  int m_type;
  int m_cost = 0;
  int m_shown = 0;
  PBaseArray<PActionItem> m_stock;
  PString m_priceText;
};
