/*
 * Looks a slot up by item type without ever creating one.
 */
#include "game/world/IOstrelInventory.h"

PInventoryItem* IOstrelInventory::GetSlot(int type) const {
  const auto found = m_slots.find(type);
  return found != m_slots.end() ? found->second.get() : nullptr;
}
