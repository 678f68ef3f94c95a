#pragma once
#include "services/input/PControllerMapping.h"

// The menus' controller mapping: each frame it fills the menu button slots (21-34, 48) of its
// controller from the pad, the keyboard, the mouse or the touch screen, by the input control
// kind, so the menus and their cursors read one set of slots whatever the device. Every
// assignment ORs into the slot's current state, so other mappings may feed the same slots.
// The engine master holds one and puts it first on controller 0. Main thread only.
class PMenuControllerMapping : public PControllerMapping {
 public:
  // The menu slots.
  enum Slot {
    kGameStart = 21,
    kStart = 22,
    kConfirm = 23,
    kCancel = 24,
    kBack = 25,
    kCancel2 = 26,
    kSkip = 27,
    kPreviousPage = 28,
    kNextPage = 29,
    kPointerPress = 30,
    kLeft = 31,
    kRight = 32,
    kUp = 33,
    kDown = 34,
    kExtra = 48,
  };
  // A stick beyond this (strictly) sets a direction slot.
  static constexpr float kStickThreshold = 0.5f;

  void Map(PController* controller, float dt) override;
};
