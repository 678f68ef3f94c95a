#pragma once
#include <map>
#include <memory>

#include "engine/PStateMachine.h"
#include "game/world/PInventoryItem.h"

class PItem;

// The inventory's abstract base: one slot per item type (sorted by type) and the slot shown
// on the context HUD's first button. Main thread only.
class IOstrelInventory : public PStateMachine {
 public:
  virtual void SetCurrentItem(PItem* item) = 0;
  virtual void SetSelectedOption(PInventoryItem* slot) = 0;
  virtual bool CanAfford(PInventoryItem* slot) = 0;
  // A new slot of the type.
  virtual std::unique_ptr<PInventoryItem> CreateInventoryItem(int type) {
    return std::make_unique<PInventoryItem>(type);
  }

  // The slot of the type, or null.
  PInventoryItem* GetSlot(int type) const;
  PInventoryItem* GetSelectedOption() const { return m_selected; }
  const std::map<int, std::unique_ptr<PInventoryItem>>& GetSlots() const { return m_slots; }

 protected:
  std::map<int, std::unique_ptr<PInventoryItem>> m_slots;
  PInventoryItem* m_selected = nullptr;
};
