#pragma once

// A radial item menu as the inventory chooses among the level's: how many item types it shows
// at once. The front end's radial menu HUD is one. Main thread only.
class IItemRadialMenu {
 public:
  virtual ~IItemRadialMenu() = default;
  // Its entry buttons (rows x columns).
  virtual int GetSlotCapacity() const = 0;
};
