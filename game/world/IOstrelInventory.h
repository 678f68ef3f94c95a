#pragma once

// What the game's items and HUDs ask of the player's inventory.
class IOstrelInventory {
 public:
  virtual ~IOstrelInventory() = default;
};
