/*
 * Prices an inventory entry, decides whether it is enabled, and pays for and uses its first item.
 * The price is recomputed from the campaign's discount on each call, while the price text keeps
 * its old value until UpdatePriceText runs. Activation makes its own checks and doesn't consult
 * IsEnabled.
 */
#include "game/world/PInventoryItem.h"

#include "game/world/IItemCampaign.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PActionItem.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "gfx/PRessourceMaster.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"

const char* PInventoryItem::GetIconName() const { return PActionItem::ItemTypeToName(m_type); }

int PInventoryItem::GetPrice() const {
  const float price = float(m_cost) * ItemCampaign().GetDiscountFactor();
  // The cast drops the fraction: cost 99 at factor 0.5 gives 49.5, so 49.
  return int(price);
}

bool PInventoryItem::IsAffordable() const { return ItemCampaign().GetPointsTotal() >= GetPrice(); }

void PInventoryItem::UpdatePriceText() { FormatThousands(m_priceText, GetPrice()); }

PString PInventoryItem::GetContextIcon(int button) {
  PString icon = GetIconName();
  return icon;
}

bool PInventoryItem::IsEnabled() {
  PPlaceItemsGameplay* gameplay = PPlaceItemsGameplay::GetGlobal();
  // INACTIVE skips the price and stock tests; a null gameplay doesn't.
  if (gameplay != nullptr && gameplay->GetStateIndex() == PPlaceItemsGameplay::INACTIVE) {
    return true;
  }
  bool ok = IsAffordable();
  // With empty stock, affordability alone decides.
  if (ok && !m_stock.IsEmpty()) {
    PActionItem* first = m_stock.GetAt(0);
    first->UpdateHighlight();
    ok = first->CanBeDropped();
  }
  return ok;
}

// A null helper, menu or leaf counts as not busy.
bool PInventoryItem::IsMenuBusy() {
  PMenuHelper* helper = GetLevelMenuHelper();
  PMenu* menu = helper != nullptr ? helper->GetCurrentMenu() : nullptr;
  PMenuItem* leaf = menu != nullptr ? menu->GetCurrentLeafItem() : nullptr;
  return leaf != nullptr && leaf->GetStateIndex() == 1;
}

void PInventoryItem::Activate() {
  PActionItem* first = GetFirstItem();
  if (first == nullptr) {
    return;
  }
  // The busy test comes before the payment: a use it stops costs nothing.
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  // Payment stands last so that short-circuiting charges only when every other test has passed.
  if (inventory == nullptr || !first->CanBeDropped() || IsMenuBusy() ||
      !inventory->PayForItem(this)) {
    return;
  }
  first->Use();
}

void PInventoryItem::RefreshFirstItem() {
  if (PActionItem* first = GetFirstItem()) {
    first->UpdateCanUse();
  }
}
