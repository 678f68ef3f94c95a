#pragma once

// What the game's controller mapping reads and moves outside the input layer: the game
// state, the settings node, the input master's menu buttons, the level's menus and cursors,
// the HUDs, the game camera and cursor, and the current action mission. The game layer
// implements it and hands it to the mapping; every answer is that neighbour's state now.
class POstrelMappingWorld {
 public:
  struct MenuCursor {
    int state = 0;  // state-machine state; 1 active
    bool grabbing = false;
    bool dragging = false;
  };
  struct ItemTouchHud {
    bool active = false;
    int state = 0;                     // 0 idle, 1, 4, others drags
    float dragX = 0.0f, dragY = 0.0f;  // client pixels
  };
  // The game cursor.
  enum CursorState { kNoCursor = -1, kCursorHidden = 0, kCursorVisible = 1 };

  virtual ~POstrelMappingWorld() = default;

  // Game state: a player-made level of the level editor is played; edge scrolling is off.
  virtual bool IsPlayingCementLevel() = 0;
  virtual bool IsEdgeScrollDisabled() = 0;
  // Settings: the platform (PlatformTarget) and the modal flag.
  virtual int GetPlatform() = 0;
  virtual bool IsModal() = 0;
  // The input master's accept and back buttons.
  virtual int GetAcceptButton() = 0;
  virtual int GetBackButton() = 0;
  // Menus: the level's menu cursor bound to the controller (false without one), the state of
  // the current menu (false without one), whether the level's first screen cursor is active.
  virtual bool GetMenuCursor(int controller, MenuCursor* cursor) = 0;
  virtual bool GetCurrentMenuState(int* state) = 0;
  virtual bool IsFirstScreenCursorActive() = 0;
  // HUDs: the item-touch toolbar and the car controls (false without them).
  virtual bool GetItemTouchHud(ItemTouchHud* hud) = 0;
  virtual bool GetCarSteering(bool* left, bool* right) = 0;
  // World: the game cursor; the game camera's zoom and yaw (false without a camera).
  virtual int GetGameCursor() = 0;
  virtual bool GetCamera(float* zoom, float* yaw) = 0;
  virtual void SetCameraZoom(float zoom) = 0;
  virtual void SetCameraYaw(float yaw) = 0;
  // Campaign: an action mission is current and its gameplay query answers yes.
  virtual bool IsActionMissionInGameplay() = 0;
};
