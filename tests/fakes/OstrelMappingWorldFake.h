/*
 * Answers the controller mapping's questions about the game straight from public fields, so a test
 * sets a field and then runs the mapping against it. The menu cursor, menu, item touch HUD, car
 * steering and camera pair a has-flag with their data: the getter returns the flag and writes its
 * outputs only when the flag is set. By default the camera is the one of these that is present.
 * The camera setters write the fields that GetCamera reads back, so a change made in one update is
 * the start value of the next.
 */
#pragma once
#include "game/input/POstrelMappingWorld.h"

namespace fakes {

// The game-side state the game's controller mapping reads, as plain fields: the game state,
// settings, menus, HUDs, camera, cursor and mission are not built yet.
class OstrelMappingWorld : public POstrelMappingWorld {
 public:
  bool playingCementLevel = false;
  bool edgeScrollDisabled = false;
  int platform = 0;
  bool modal = false;
  int acceptButton = 9;
  int backButton = 7;
  bool hasMenuCursor = false;
  MenuCursor menuCursor;
  bool hasMenu = false;
  int menuState = 0;
  bool firstScreenCursorActive = false;
  bool hasItemTouchHud = false;
  ItemTouchHud itemTouchHud;
  bool hasCarHud = false;
  bool carLeft = false, carRight = false;
  int gameCursor = kNoCursor;
  bool hasCamera = true;
  float cameraZoom = 1.0f;
  float cameraYaw = 0.0f;
  // These count calls, not changes, so a test can tell a repeated write of the same value from no
  // write at all.
  int zoomSets = 0, yawSets = 0;
  bool actionMission = true;

  bool IsPlayingCementLevel() override { return playingCementLevel; }
  bool IsEdgeScrollDisabled() override { return edgeScrollDisabled; }
  int GetPlatform() override { return platform; }
  bool IsModal() override { return modal; }
  int GetAcceptButton() override { return acceptButton; }
  int GetBackButton() override { return backButton; }
  // The index is ignored: whichever cursor is asked for, the answer is the same menuCursor.
  bool GetMenuCursor(int, MenuCursor* cursor) override {
    if (hasMenuCursor) {
      *cursor = menuCursor;
    }
    return hasMenuCursor;
  }
  bool GetCurrentMenuState(int* state) override {
    if (hasMenu) {
      *state = menuState;
    }
    return hasMenu;
  }
  bool IsFirstScreenCursorActive() override { return firstScreenCursorActive; }
  bool GetItemTouchHud(ItemTouchHud* hud) override {
    if (hasItemTouchHud) {
      *hud = itemTouchHud;
    }
    return hasItemTouchHud;
  }
  bool GetCarSteering(bool* left, bool* right) override {
    if (!hasCarHud) {
      return false;
    }
    *left = carLeft;
    *right = carRight;
    return true;
  }
  int GetGameCursor() override { return gameCursor; }
  bool GetCamera(float* zoom, float* yaw) override {
    if (!hasCamera) {
      return false;
    }
    *zoom = cameraZoom;
    *yaw = cameraYaw;
    return true;
  }
  // Stores and counts even while hasCamera is false, so a write without a camera still shows up in
  // the count.
  void SetCameraZoom(float zoom) override {
    cameraZoom = zoom;
    ++zoomSets;
  }
  void SetCameraYaw(float yaw) override {
    cameraYaw = yaw;
    ++yawSets;
  }
  bool IsActionMissionInGameplay() override { return actionMission; }
};

}  // namespace fakes
