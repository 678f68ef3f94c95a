#pragma once
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "scene/nodes/PObject.h"
#include "ui/menu/PMenuInput.h"
#include "ui/menu/PMenuItem.h"

class PController;

// The engine's on-screen cursor: a two-state machine (DISABLED, ENABLED) whose visual object
// (the char ref of its group's character, else its owner object) is shown while the cursor
// says it is visible. Game and editor cursors derive from it. Main thread only.
class PCursor : public PStateMachine {
  PNODE_CLASS(PCursor, PStateMachine)

 public:
  enum State { DISABLED = 0, ENABLED = 1 };

  // The two states; a new cursor is DISABLED.
  PCursor();

  // Into the given cursor or a new one of the same name; then the behaviour's clone.
  PNode* Clone(PNode* target) override;
  // The node's pass; the visual object.
  void PreInitOnce(PDNode* group) override;
  // The machine's, then the visual object's visibility follows IsCursorVisible.
  void OnStateChanged() override;
  // ENABLED.
  virtual int IsCursorVisible();

  void SetEnabled(int flag) { SetStateIndex(flag != 0 ? ENABLED : DISABLED); }
  int IsEnabled() const { return GetStateIndex() == ENABLED ? 1 : 0; }
  PObject* GetVisualObject() const { return m_visual.Get(); }
  void SetVisualObject(PObject* object) { m_visual = object; }

 private:
  PNodeHandle<PObject> m_visual;
};

// The cursor of the menu layer: it follows the pointer (or moves with the stick) inside the
// visible screen area, finds the menu item under it by the items' collision shapes, highlights
// it, presses and releases it with the pointer button and throws the cursor events of group
// 10016 (170001-170007) with itself as sender. It registers with the level screens, which
// enable it while a menu is current; it takes new bounds on every aspect change.
// Main thread only.
class PMenuCursor : public PCursor {
  PNODE_CLASS(PMenuCursor, PCursor)

 public:
  enum Event {
    kCursorEventGroup = 10016,
    eCursorDown = 170001,
    eCursorUp = 170002,
    eCursorLeave = 170003,
    eCursorEnter = 170004,
    eCursorHighlight = 170005,
    eCursorClickLeft = 170006,
    eCursorClickRight = 170007,
  };
  // A pointer move of at most this many pixels is no move (pad pointers).
  static constexpr float kMoveThreshold = 5.0f;

  PMenuCursor() = default;

  // Hover cleared, disabled, the node's clean-up; leaves the level screens.
  void FinalCleanup() override;
  // The machine's; out of the group's frame moves (the menu helper moves it); player 0 with
  // the active controller; joins the level screens' cursors and listens to their aspect
  // changes.
  void InitOnce(PDNode* group) override;
  // The behaviour's; disabled; the bounds of the aspect ratio.
  void PostInitOnce(PDNode* group) override;
  // Follows the pointer, picks, presses and throws the pointer button's events (the .cpp).
  void FrameMove(float dt) override;
  // The cursor's; DISABLED clears the hover; ENABLED takes the pointer where it is as unmoved.
  void OnStateChanged() override;
  // Only with keyboard and mouse, a pointer inside the window and a platform other than the
  // consoles (0 and 1).
  int IsCursorVisible() override;
  // 30001: UpdateBounds (1); other events go on to the node's listeners.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  PController* GetController() const { return m_controller; }
  // Stores both; a non-negative index without a controller takes the active controller.
  void SetController(int playerIndex, PController* controller);
  void SetBounds(float minX, float maxX, float minY, float maxY);
  // -0.91..0.93 by -0.68..0.68; x -1.17..1.19 on a wide screen.
  void UpdateBounds();
  float GetMinX() const { return m_minX; }
  float GetMaxX() const { return m_maxX; }
  float GetMinY() const { return m_minY; }
  float GetMaxY() const { return m_maxY; }
  // Moves to the point, clamped to the bounds (z kept at 0).
  void SetPosition(float x, float y);
  float GetX() const { return m_x; }
  float GetY() const { return m_y; }
  void SetAbsoluteMode(int flag) { m_absolute = flag; }
  int GetAbsoluteMode() const { return m_absolute; }

  // The item under the point in the current menu (a hit sets the record's confirm flag and
  // highlights the item in its parent); throws the hover events; whether an item is hit.
  int PickMenuItem(const PVec3& point, PMenuInput& record);
  // The pick with the item found under the point (null for none) in the menu: an item of a
  // grid scroller counts only while the scroller is at rest (a scroll arrow also gets its
  // pointer-press flag); without one, in pointer mode, the menu's container highlights nothing
  // unless it holds a scrolling grid scroller. Throws the hover events; whether an item is hit.
  int PickItem(PMenu* menu, PMenuItem* item, PMenuInput& record);
  // The active leaf under the point whose style's collision shapes contain it, depth first in
  // child order (each leaf tested loses its pointer-press flag first); null when none.
  PMenuItem* FindItemAt(const PVec3& point, PMenuItem* item);
  PMenuItem* GetHoveredItem() const { return m_hovered.Get(); }
  PMenuItem* GetHeldItem() const { return m_held.Get(); }
  int GetHover() const { return m_hover; }

  // The process-wide last pointer position (tests).
  static void ResetLastPointer() { s_lastPointerSet = false; }

 private:
  // Moves to the point as it is (z 0), with the visual object.
  void Place(float x, float y);
  // The hovered item and the hover flag cleared.
  void ClearHover();
  void Throw(int eventId) { ThrowEventId(kCursorEventGroup, eventId, this, nullptr); }
  // Whether the pointer moved this frame (see the .cpp).
  bool PointerMoved();

  static inline float s_lastPointer[2] = {0.0f, 0.0f};
  static inline bool s_lastPointerSet = false;

  int m_pointerMode = 1;
  float m_minX = -0.91f;
  float m_minY = -0.68f;
  float m_maxX = 0.93f;
  float m_maxY = 0.68f;
  float m_x = 0.0f;
  float m_y = 0.0f;
  float m_z = 0.0f;
  int m_absolute = 1;
  int m_playerIndex = 0;
  PController* m_controller = nullptr;
  PNodeHandle<PMenuItem> m_hovered;
  int m_hover = 0;
  PNodeHandle<PMenuItem> m_held;
  PNodeHandle<PDNode> m_screens;
};
