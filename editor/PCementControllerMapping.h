#pragma once
#include "services/input/PControllerMapping.h"

class PController;

// The level editor's controller mapping: while the editor level location is EDITING, the
// keyboard and the mouse become the editor camera's analog values (edge scrolling, WASD, the
// arrows and the keypad, the turn keys, the middle-button drag and the wheel) and the editor's
// logical buttons 55 to 74. Outside EDITING it writes nothing. The game master owns one.
// Main thread only.
class PCementControllerMapping : public PControllerMapping {
 public:
  // The controller axes written: move x and z, turn, zoom, and the second move pair.
  static constexpr int kAxisMoveX = 30;
  static constexpr int kAxisMoveZ = 31;
  static constexpr int kAxisTurn = 32;
  static constexpr int kAxisZoom = 33;
  static constexpr int kAxisMoveX2 = 34;
  static constexpr int kAxisMoveZ2 = 35;
  // Logical buttons: ctrl held (55 and 65), the rotate tool's steps, the tool shortcuts and
  // the tools HUD's ctrl keys.
  static constexpr int kButtonCtrl = 55;
  static constexpr int kButtonCtrlHeld = 65;
  // The scroll margin's share of the window width, on every edge.
  static constexpr float kEdgeMargin = 0.025f;
  // Pixels of drag from its start that give a full turn or zoom rate.
  static constexpr float kDragRange = 250.0f;
  // Two wheel notches within this many seconds the same way zoom kWheelSpeedUp times faster.
  static constexpr float kWheelRepeatTime = 0.1f;
  static constexpr float kWheelSpeedUp = 1.333f;
  static constexpr float kWheelScale = -6.0f;
  static constexpr float kWheelLimit = 100.0f;

  PCementControllerMapping() = default;

  void Map(PController* controller, float dt) override;

  // Whether a menu item is under the current level's menu cursor of the controller.
  static bool IsMenuItemUnderCursor(PController* controller);
  // Whether the current level's menu helper has a menu up.
  static bool IsMenuUp();

  int GetDragActive() const { return m_dragActive; }
  float GetTimeSinceWheel() const { return m_timeSinceWheel; }
  float GetLastWheelZoom() const { return m_lastWheelZoom; }

 private:
  int m_dragActive = 0;
  float m_dragStart[2] = {0.0f, 0.0f};
  float m_timeSinceWheel = 0.0f;
  float m_lastWheelZoom = 0.0f;
};
