/*
 * Translates pointer, wheel and keys into the axes that the editor camera reads and the logical
 * buttons that the editor tools read. Map gathers move, turn and zoom in local values that start
 * at zero, lets later sources override earlier ones, and then writes the axes in one go, so a
 * released key stops its movement at the next call. Buttons are only set to 1 here, never to 0.
 * Drag start, last wheel zoom and the time since it are the state kept between calls.
 */
#include "editor/PCementControllerMapping.h"

#include <algorithm>

#include "core/PMath.h"
#include "editor/PCementLevelLocation.h"
#include "gamemodule/PGameState.h"
#include "scene/level/PScreenGroup.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/input/SInputShellHooks.h"
#include "ui/menu/PMenuCursor.h"
#include "ui/menu/PMenuHelper.h"

namespace {

// Scan codes.
constexpr int kLeftCtrl = 29, kRightCtrl = 157;
constexpr int kA = 30, kD = 32, kW = 17, kS = 31, kQ = 16, kE = 18;
constexpr int kArrowLeft = 203, kArrowRight = 205, kArrowUp = 200, kArrowDown = 208;
constexpr int kPad1 = 79, kPad3 = 81, kPad5 = 76, kPad2 = 80, kPad4 = 75, kPad6 = 77;
constexpr int kInsert = 210, kPageUp = 201;

// A logical button and the keys that hold it; with ctrl only together with ctrl.
struct SKeyButton {
  int button;
  int keys[2];
  bool ctrl;
};
// A second key of -1 means none. Entry {66, {211, -1}, true} sets button 66 while code 211 and a
// ctrl key are both down; entries with false also react while ctrl is held.
constexpr SKeyButton kKeyButtons[] = {
    {56, {20, 82}, false}, {57, {34, 83}, false}, {58, {72, 3}, false},   {59, {71, 2}, false},
    {60, {73, 4}, false},  {61, {78, 5}, false},  {62, {156, 57}, false}, {63, {6, -1}, false},
    {64, {7, -1}, false},  {66, {211, -1}, true}, {67, {44, -1}, true},   {68, {21, -1}, true},
    {69, {25, -1}, true},  {70, {31, -1}, true},  {74, {50, -1}, true},
};

// Rejects the -1 of an empty table slot before the lookup. The controller master must exist by the
// time Map runs.
bool Key(int code) { return code >= 0 && GetControllerMaster()->IsKeyDown(code) != 0; }
bool AnyKey(std::initializer_list<int> codes) {
  return std::any_of(codes.begin(), codes.end(), [](int code) { return Key(code); });
}

}  // namespace

bool PCementControllerMapping::IsMenuItemUnderCursor(PController* controller) {
  PLevelScreens* screens = GetCurrentLevelScreens();
  PStateMachine* cursor =
      screens != nullptr ? screens->GetMenuCursorByController(controller) : nullptr;
  // A controller without a cursor of its own is judged by the level's first cursor.
  if (cursor == nullptr && screens != nullptr && screens->GetMenuCursorCount() > 0) {
    cursor = screens->GetMenuCursor(0);
  }
  return cursor != nullptr && cursor->IsOfType(PMenuCursor::s_typeId) &&
         static_cast<PMenuCursor*>(cursor)->GetHoveredItem() != nullptr;
}

bool PCementControllerMapping::IsMenuUp() {
  PMenuHelper* helper = GetLevelMenuHelper();
  if (helper == nullptr || helper->IsFinished() != 0) {
    return false;
  }
  // The editing HUDs' menus stay current while editing: they are no menu in front.
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  return location == nullptr || !location->IsHUDMenu(helper->GetCurrentMenu());
}

void PCementControllerMapping::Map(PController* c, float dt) {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (c == nullptr || location == nullptr ||
      location->GetStateIndex() != PCementLevelLocation::EDITING) {
    return;
  }
  m_timeSinceWheel += dt;
  float mx = 0.0f, mz = 0.0f, turn = 0.0f, zoom = 0.0f;
  const bool menuItem = IsMenuItemUnderCursor(c);
  const float* pointer = c->GetPointerPosition();
  PGameState* state = GetGameState();
  if (c->IsPointerInside() != 0 && !menuItem &&
      (state == nullptr || state->GetDisableEdgeScroll() == 0) &&
      c->IsButtonDown(PController::kPointerLeft) == 0 &&
      c->IsButtonDown(PController::kPointerRight) == 0) {
    int width = 0, height = 0;
    GetInputViewSize(&width, &height);
    // The margin comes from the width for all four edges. At width 1600 it is 40 pixels: x = 30
    // gives -0.5, and from x = 20 outwards the rate is the full -1.
    const float w = float(width), h = float(height), g = kEdgeMargin * w;
    const float x = pointer[0], y = pointer[1];
    if (x < g) {
      mx = RemapClamped(x, g / 2.0f, g, -1.0f, 0.0f);
    } else if (x > w - g) {
      mx = RemapClamped(x, w - g, w - g / 2.0f, 0.0f, 1.0f);
    }
    if (y < g) {
      mz = RemapClamped(y, g / 2.0f, g, -1.0f, 0.0f);
    } else if (y > h - g) {
      mz = RemapClamped(y, h - g, h - g / 2.0f, 0.0f, 1.0f);
    }
  }
  const bool ctrl = Key(kLeftCtrl) || Key(kRightCtrl);
  if (ctrl) {
    c->SetButton(kButtonCtrl, 1);
    c->SetButton(kButtonCtrlHeld, 1);
  }
  // Ctrl turns letter keys into shortcuts: code 31 is both kS and the key of button 70, and must
  // not scroll as well. A pressed key replaces the edge scroll value, and left wins over right.
  if (!ctrl) {
    if (AnyKey({kA, kArrowLeft, kPad1})) {
      mx = -1.0f;
    } else if (AnyKey({kD, kArrowRight, kPad3})) {
      mx = 1.0f;
    }
    if (AnyKey({kW, kArrowUp, kPad5})) {
      mz = -1.0f;
    } else if (AnyKey({kS, kArrowDown, kPad2})) {
      mz = 1.0f;
    }
  }
  c->SetAxis(kAxisMoveX, mx);
  c->SetAxis(kAxisMoveZ, mz);
  c->SetAxis(kAxisMoveX2, mx);
  c->SetAxis(kAxisMoveZ2, mz);

  if (c->IsButtonDown(PController::kPointerMiddle) != 0) {
    if (m_dragActive == 0) {
      m_dragActive = 1;
      m_dragStart[0] = pointer[0];
      m_dragStart[1] = pointer[1];
    }
    // The rate depends on the distance from the drag's start, not on the last movement: a pointer
    // resting 125 pixels to the right keeps turning at 0.5. Wheel and turn keys are ignored
    // meanwhile.
    turn = RemapClamped(pointer[0] - m_dragStart[0], -kDragRange, kDragRange, -1.0f, 1.0f);
    zoom = RemapClamped(pointer[1] - m_dragStart[1], -kDragRange, kDragRange, -1.0f, 1.0f);
  } else {
    m_dragActive = 0;
    const float wheel = c->GetAxis(PController::kWheel);
    if (!menuItem && wheel != 0.0f) {
      const float v = kWheelScale * wheel;
      const bool sameWay = (v > 0.0f) == (m_lastWheelZoom > 0.0f);
      // Fast notches build on the previous zoom instead of the new wheel value: a wheel value of 1
      // gives -6, the next one within 0.1 seconds about -8, then about -10.7, up to the limit of
      // 100 either way.
      if (m_timeSinceWheel < kWheelRepeatTime && sameWay) {
        zoom = std::clamp(m_lastWheelZoom * kWheelSpeedUp, -kWheelLimit, kWheelLimit);
      } else {
        zoom = v;
      }
      m_timeSinceWheel = 0.0f;
      m_lastWheelZoom = zoom;
    }
    if (!ctrl) {
      if (AnyKey({kQ, kPad4, kInsert})) {
        turn = 1.0f;
      } else if (AnyKey({kE, kPad6, kPageUp})) {
        turn = -1.0f;
      }
    }
  }
  c->SetAxis(kAxisTurn, turn);
  c->SetAxis(kAxisZoom, zoom);

  for (const SKeyButton& entry : kKeyButtons) {
    if ((!entry.ctrl || ctrl) && (Key(entry.keys[0]) || Key(entry.keys[1]))) {
      c->SetButton(entry.button, 1);
    }
  }
}
