/*
 * Turns keyboard, pointer, touch and pad input into numbered action buttons and axes on the
 * controller, driven by Map. Outside the two console platforms it raises key or touch actions
 * first, then works out scrolling, rotation, zoom and pan; after that a pad goes through PadRules
 * and other input through CommonTail. The order matters, since later steps read what earlier ones
 * wrote: buttons 31 to 34 from DirectionActions feed the scrolling and, in CommonTail, the
 * steering. TwoFingerCamera instead sets the world's camera directly and keeps its gesture state
 * from call to call.
 */
#include "game/input/POstrelControllerMapping.h"

#include <algorithm>
#include <cmath>

#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PScanCodes.h"
#include "game/input/POstrelMappingWorld.h"
#include "services/input/PTouchMaster.h"
#include "services/input/SInputShellHooks.h"
#include "core/PMath.h"

// While non-zero, PadRules adds the direction buttons to the rotate and zoom axes and stops the
// left stick's scrolling as long as one of them is held.
int g_CameraDPadSwitch = 0;

namespace {

// The mapping constructed last; not owned.
POstrelControllerMapping* g_gameMapping = nullptr;

constexpr float kTwoPi = 6.2831853f;

// Axes written.
constexpr int kAxisSteer = PController::kSteer, kAxisScrollX = 8, kAxisScrollY = 9,
              kAxisRotate = 10, kAxisZoom = 11;
constexpr int kAxisPanX = 12, kAxisPanY = 13;

// Settings platforms.
constexpr int kPlatformConsoleA = 2, kPlatformConsoleB = 3, kPlatformMobileB = 5;

bool Key(int code) { return GetControllerMaster()->IsKeyDown(code) != 0; }
bool KeyPressed(int code) { return GetControllerMaster()->WasKeyPressed(code) != 0; }
bool Down(PController* c, int button) { return c->IsButtonDown(button) != 0; }
bool Pressed(PController* c, int button) { return c->WasButtonPressed(button) != 0; }
// Sets an action but never clears it, so several calls for the same action combine as an OR.
void Raise(PController* c, int action, bool source) {
  if (source) {
    c->SetButton(action, 1);
  }
}

}  // namespace

POstrelControllerMapping* GetGameMapping() { return g_gameMapping; }

POstrelControllerMapping::POstrelControllerMapping(POstrelMappingWorld* world) : m_world(world) {
  m_smoothVector.Reset(PVec3{0.0f, 0.0f, 0.0f});
  g_gameMapping = this;
}

POstrelControllerMapping::~POstrelControllerMapping() {
  // A newer mapping may have taken the pointer over, and destroying an older one must not clear
  // it.
  if (g_gameMapping == this) {
    g_gameMapping = nullptr;
  }
}

void POstrelControllerMapping::Map(PController* c, float dt) {
  if (c == nullptr) {
    return;
  }
  POstrelMappingWorld* w = m_world;
  if (w != nullptr && w->IsPlayingCementLevel()) {
    return;  // the level editor maps its own
  }
  const int kind = GetControllerMaster()->GetInputControls();
  // Without a world the platform is -1, which matches none of the constants and so takes the
  // general branch below.
  const int platform = w != nullptr ? w->GetPlatform() : -1;

  if (platform != kPlatformConsoleA && platform != kPlatformConsoleB) {
    if (kind == PControllerMaster::kTouch) {
      TouchActions(c);
    } else {
      KeyActions(c);
    }
    FirstColumnActions(c);

    float scrollX = 0.0f, scrollY = 0.0f;
    if (w == nullptr || !w->IsEdgeScrollDisabled()) {
      EdgeScroll(c, kind, &scrollX, &scrollY);
    }
    // Runs after EdgeScroll so that a held direction replaces the edge value with a full -1 or 1.
    DirectionActions(c, &scrollX, &scrollY);
    if (kind == PControllerMaster::kTouch && platform != kPlatformMobileB) {
      TwoFingerCamera(dt);
    }

    // A held middle button zeroes both the rotate and the zoom axis below.
    const bool middle = Down(c, PController::kPointerMiddle);
    c->SetAxis(kAxisScrollX, scrollX);
    c->SetAxis(kAxisScrollY, scrollY);
    float rotate = 0.0f;
    // The first group wins when keys of both are held.
    if (Key(kKeyQ) || Key(kKeyPad4) || Key(kKeyInsert)) {
      rotate = 1.0f;
    } else if (Key(kKeyE) || Key(kKeyPad6) || Key(kKeyPageUp)) {
      rotate = -1.0f;
    }
    c->SetAxis(kAxisRotate, middle ? 0.0f : rotate);
    const bool screenCursor = w != nullptr && w->IsFirstScreenCursorActive();
    // The sign is turned round and the wheel scaled: a wheel value of 2 gives a zoom of -0.5.
    c->SetAxis(kAxisZoom, screenCursor || middle ? 0.0f : -c->GetAxis(PController::kWheel) * 0.25f);
    if (kind == PControllerMaster::kKeyboardMouse) {
      c->SetAxis(kAxisPanX, scrollX);
      c->SetAxis(kAxisPanY, scrollY);
    } else if (kind == PControllerMaster::kTouch) {
      const float m0 = c->GetAxis(PController::kMotion), m1 = c->GetAxis(PController::kMotion + 1);
      if (platform == kPlatformMobileB) {
        // This platform swaps the two motion axes and cuts them off at 1, where the other branch
        // scales them: there a first axis of 1.665 gives a pan of -0.5.
        c->SetAxis(kAxisPanX, -std::clamp(m1, -1.0f, 1.0f));
        c->SetAxis(kAxisPanY, -std::clamp(m0, -1.0f, 1.0f));
      } else {
        c->SetAxis(kAxisPanX, -RemapClamped(m0, -3.33f, 3.33f, -1.0f, 1.0f));
        c->SetAxis(kAxisPanY, RemapClamped(m1, -3.33f, 3.33f, -1.0f, 1.0f));
      }
    }
  }

  // Outside the consoles a pad has been through the block above too. PadRules overwrites the
  // rotate, zoom and scroll axes written there, but actions already raised stay raised.
  if (kind == PControllerMaster::kPad) {
    PadRules(c);
    return;
  }
  CommonTail(c, kind, dt);
}

void POstrelControllerMapping::TouchActions(PController* c) {
  POstrelMappingWorld* w = m_world;
  const int cursor = w != nullptr ? w->GetGameCursor() : POstrelMappingWorld::kNoCursor;
  // A pending action is delivered whatever the cursor's state, and then takes precedence over the
  // tap in the other branch.
  if (cursor == POstrelMappingWorld::kCursorVisible || m_pendingTouchAction != 0) {
    POstrelMappingWorld::ItemTouchHud hud;
    const bool hasHud = w != nullptr && w->GetItemTouchHud(&hud);
    Raise(c, 77, m_pendingTouchAction == 3);
    Raise(c, 82, m_pendingTouchAction == 2);
    Raise(c, 84, hasHud && hud.state == 1);
  } else if (cursor == POstrelMappingWorld::kCursorHidden) {
    PTouchMaster* touch = GetTouchMaster();
    Raise(c, 90, touch != nullptr && touch->GetTapState() == PTouchMaster::kTapJustEnded);
  }
  // A pending action lasts for one call, whether or not its value matched an action above.
  m_pendingTouchAction = 0;
}

void POstrelControllerMapping::KeyActions(PController* c) {
  Raise(c, 76, (Key(kKeyLeftControl) || Key(kKeyRightControl)) && Key(kKeyC));
  // 77 comes only with the press, while 84 lasts as long as the right button is down.
  Raise(c, 77, Pressed(c, PController::kPointerLeft));
  Raise(c, 82, Key(kKeyR));
  Raise(c, 83, Key(kKeyPadEnter) || Key(kKeySpace));
  Raise(c, 84, Down(c, PController::kPointerRight));
}

void POstrelControllerMapping::FirstColumnActions(PController* c) {
  POstrelMappingWorld* w = m_world;
  // Stays false unless both the menu cursor and the menu state can be read; the state's value
  // itself is not used. A cursor in state 1 that grabs or drags keeps button 23 from raising 78.
  bool cursorBusy = false;
  POstrelMappingWorld::MenuCursor cursor;
  int menuState = 0;
  if (w != nullptr && w->GetMenuCursor(c->GetIndex(), &cursor) &&
      w->GetCurrentMenuState(&menuState)) {
    cursorBusy = cursor.state == 1 && (cursor.grabbing || cursor.dragging);
  }
  Raise(c, 78, Pressed(c, 23) && !cursorBusy);
  Raise(c, 79, Key(kKeyEscape));
  Raise(c, 80, Pressed(c, PController::kPointerLeft));
  Raise(c, 81, Pressed(c, PController::kPointerRight));
  Raise(c, 85, Key(kKeyLeftBracket));
  Raise(c, 86, Key(kKeyRightBracket));
  Raise(c, 87, Key(kKeyEnter));
  // Escape raises 79 in every case, but 88 only while nothing modal is open.
  Raise(c, 88, (Key(kKeyEscape) || Key(kKeyZ)) && (w == nullptr || !w->IsModal()));
  Raise(c, 89,
        KeyPressed(kKeyEnter) || KeyPressed(kKeySpace) || Pressed(c, PController::kPointerLeft));
  Raise(c, 90, Key(kKeyT));
}

// The closer the point is to the view's border, the faster the scroll. With a mouse and a view
// 1000 wide the side band is 100: x = 100 gives 0, 87.5 gives -0.5, and 75 or less gives -1. The
// early returns leave the outputs untouched, so the caller's zeros stand.
void POstrelControllerMapping::EdgeScroll(PController* c, int kind, float* x, float* y) {
  POstrelMappingWorld* w = m_world;
  float px = 0.0f, py = 0.0f;
  if (kind == PControllerMaster::kKeyboardMouse) {
    if (!c->IsPointerInside() || (w != nullptr && w->IsFirstScreenCursorActive())) {
      return;
    }
    px = c->GetPointerPosition()[0];
    py = c->GetPointerPosition()[1];
  } else if (kind == PControllerMaster::kPad || kind == PControllerMaster::kTouch) {
    // Pad and touch scroll by the position of the item being dragged, and only while the game
    // cursor is visible.
    POstrelMappingWorld::ItemTouchHud hud;
    if (w == nullptr || !w->GetItemTouchHud(&hud) || !hud.active) {
      return;
    }
    if (hud.state == 0 || hud.state == 4 ||
        w->GetGameCursor() != POstrelMappingWorld::kCursorVisible) {
      return;
    }
    px = hud.dragX;
    py = hud.dragY;
  } else {
    return;
  }
  int width = 0, height = 0;
  GetInputViewSize(&width, &height);
  const float vw = float(width), vh = float(height);
  const float bandX = (kind == PControllerMaster::kTouch ? 0.2f : 0.1f) * vw;
  // Taken from the width as well, so with a mouse the bands have the same thickness on all four
  // sides; touch doubles the side ones.
  const float bandY = 0.1f * vw;
  if (px < bandX) {
    *x = RemapClamped(px, 0.75f * bandX, bandX, -1.0f, 0.0f);
  } else if (px > vw - bandX) {
    *x = RemapClamped(px, vw - bandX, vw - 0.75f * bandX, 0.0f, 1.0f);
  }
  if (py < bandY) {
    *y = RemapClamped(py, 0.75f * bandY, bandY, -1.0f, 0.0f);
  } else if (py > vh - bandY) {
    *y = RemapClamped(py, vh - bandY, vh - 0.75f * bandY, 0.0f, 1.0f);
  }
}

void POstrelControllerMapping::DirectionActions(PController* c, float* x, float* y) {
  Raise(c, 31, Key(kKeyA) || Key(kKeyLeft) || Key(kKeyPad1));
  Raise(c, 32, Key(kKeyD) || Key(kKeyRight) || Key(kKeyPad3));
  Raise(c, 33, Key(kKeyW) || Key(kKeyUp) || Key(kKeyPad5));
  Raise(c, 34, Key(kKeyS) || Key(kKeyDown) || Key(kKeyPad2));
  // While latched, the direction buttons are still raised but do not scroll. A new press releases
  // the latch, and that call still returns without scrolling, so movement starts with the next
  // one.
  if (m_directionLatch != 0) {
    if (Pressed(c, 31) || Pressed(c, 32) || Pressed(c, 33) || Pressed(c, 34)) {
      m_directionLatch = 0;
    }
    return;
  }
  // Left wins over right, and up over down below.
  if (Down(c, 31)) {
    *x = -1.0f;
  } else if (Down(c, 32)) {
    *x = 1.0f;
  }
  if (Down(c, 33)) {
    *y = -1.0f;
  } else if (Down(c, 34)) {
    *y = 1.0f;
  }
}

// Clears the velocities too, so the camera does not coast on afterwards. With m_gestureActive at 0
// the next pair of strokes takes new start points and base values.
void POstrelControllerMapping::ResetGesture() {
  m_previousTwist = 0.0f;
  m_strokeIds[0] = m_strokeIds[1] = -1;
  m_zoomVelocity.value = 0.0f;
  m_yawVelocity.value = 0.0f;
  m_gestureMode = kUndecided;
  m_gestureActive = 0;
}

// Zoom and yaw are computed from the values at the start of the gesture, not added up frame by
// frame, so small errors do not pile up. The speed of the last movement is kept and lets the
// camera coast once the gesture ends.
void POstrelControllerMapping::TwoFingerCamera(float dt) {
  POstrelMappingWorld* w = m_world;
  PTouchMaster* touch = GetTouchMaster();
  if (w == nullptr || touch == nullptr || !w->IsActionMissionInGameplay() || w->IsModal()) {
    ResetGesture();
    return;
  }
  int menuState = 0;
  if ((w->GetCurrentMenuState(&menuState) && menuState == 1) || w->IsFirstScreenCursorActive()) {
    // A menu or screen cursor keeps a gesture from starting, but one that has moved the camera for
    // kGestureHoldFrames calls in a row may go on.
    if (m_gestureFrames < kGestureHoldFrames) {
      m_gestureFrames = 0;
      return;
    }
  }

  float zoom = 0.0f, yaw = 0.0f;
  const bool camera = w->GetCamera(&zoom, &yaw);
  bool moved = false;
  if (touch->GetOwnStrokeCount() == 2) {
    PTouchStroke* a = touch->FindStroke(m_strokeIds[0]);
    PTouchStroke* b = touch->FindStroke(m_strokeIds[1]);
    // A replaced finger or a fresh pair restarts the measurement; keeping the old start points
    // would make the camera jump.
    if (a == nullptr || b == nullptr || m_gestureActive == 0) {
      m_baseZoom = zoom;
      m_baseYaw = yaw;
      a = touch->GetOwnStroke(0);
      b = touch->GetOwnStroke(1);
      m_strokeIds[0] = a->GetId();
      m_strokeIds[1] = b->GetId();
      m_startPoints[0] = a->GetLastPoint();
      m_startPoints[1] = b->GetLastPoint();
    }
    PVec3 s, cur;
    Vec3Sub(s, m_startPoints[1], m_startPoints[0]);
    Vec3Sub(cur, b->GetLastPoint(), a->GetLastPoint());
    const float sLength = Vec3Length(s), cLength = Vec3Length(cur);

    // Fingers on one spot give neither a zoom ratio nor a direction.
    float twist = 0.0f;
    if (sLength > 1e-6f && cLength > 1e-6f) {
      PVec3 sn, cn, cross;
      Vec3Normalize(sn, s);
      Vec3Normalize(cn, cur);
      // Rounding can push the product of two unit vectors just past 1, where acos gives NaN. The
      // angle has no sign, so the cross product below supplies the direction.
      twist = std::acos(std::clamp(Vec3Dot(sn, cn), -1.0f, 1.0f));
      if (Vec3Cross(cross, s, cur).z < 0.0f) {
        twist = -twist;
      }
    }
    // Carries the angle across the half turn: after 3.1 a raw -3.1 becomes about 3.18, so the
    // camera turns slightly further instead of swinging back almost a full circle.
    if (std::fabs(m_previousTwist) > 3.0f && (twist < 0.0f) != (m_previousTwist < 0.0f)) {
      twist += m_previousTwist < 0.0f ? -kTwoPi : kTwoPi;
    }
    m_previousTwist = twist;

    // The first threshold passed fixes the mode until the strokes end, so a pinch does not also
    // turn the camera. The pinch test is relative: 100 apart at first and 120 now counts as 0.2.
    if (m_gestureMode == kUndecided) {
      if (sLength > 1e-6f && std::fabs(sLength - cLength) / sLength > kPinchThreshold) {
        m_gestureMode = kPinch;
      } else if (std::fabs(twist) > kTwistThreshold) {
        m_gestureMode = kTwist;
      }
    }
    if (camera && m_gestureMode == kPinch && cLength > 1e-6f) {
      // Spreading the fingers to twice their first distance halves the zoom value, for example
      // from 10 to 5.
      const float pinched = sLength / cLength * m_baseZoom;
      w->SetCameraZoom(pinched);
      m_zoomVelocity.value = dt > 0.0f ? (pinched - zoom) / dt : 0.0f;
      zoom = pinched;
      moved = true;
    } else if (camera && m_gestureMode == kTwist) {
      const float turned = m_baseYaw + twist;
      w->SetCameraYaw(turned);
      m_yawVelocity.value = dt > 0.0f ? (turned - yaw) / dt : 0.0f;
      yaw = turned;
      moved = true;
    }
  } else {
    // The velocities are deliberately left standing here, because the blocks below let them run
    // out.
    m_previousTwist = 0.0f;
    m_strokeIds[0] = m_strokeIds[1] = -1;
    m_gestureMode = kUndecided;
  }

  m_gestureActive = touch->HasTwoStrokes();
  // Outside a pinch the zoom speed eases towards 0 and still moves the camera. Steps of 0.01 or
  // less are dropped: at dt 0.016 a speed of 3 moves it by 0.048, while 0.5 would give 0.008 and
  // does nothing.
  if (m_gestureMode != kPinch) {
    m_zoomVelocity.target = 0.0f;
    m_zoomVelocity.Update(dt);
    const float step = m_zoomVelocity.value * dt;
    if (camera && std::fabs(step) > 0.01f) {
      w->SetCameraZoom(zoom + step);
    }
  }
  if (m_gestureMode != kTwist) {
    m_yawVelocity.target = 0.0f;
    m_yawVelocity.Update(dt);
    const float step = m_yawVelocity.value * dt;
    if (camera && std::fabs(step) > 0.01f) {
      w->SetCameraYaw(yaw + step);
    }
  }
  // Counts calls in a row that moved the camera by a gesture, for the hold test near the top;
  // coasting does not count.
  m_gestureFrames = moved ? m_gestureFrames + 1 : 0;
}

void POstrelControllerMapping::PadRules(PController* c) {
  POstrelMappingWorld* w = m_world;
  // 78 and 79 follow the world's choice of accept and back, while the other actions keep fixed
  // buttons.
  const int accept = w != nullptr ? w->GetAcceptButton() : PController::kCross;
  const int back = w != nullptr ? w->GetBackButton() : PController::kCircle;
  Raise(c, 91, Pressed(c, PController::kTriangle));
  Raise(c, 77, Pressed(c, PController::kCross));
  Raise(c, 78, Pressed(c, accept));
  Raise(c, 79, Pressed(c, back));
  Raise(c, 80, Pressed(c, PController::kCross));
  Raise(c, 81, Pressed(c, PController::kCircle));
  Raise(c, 82, Pressed(c, PController::kCircle));
  Raise(c, 83, Down(c, PController::kR1));
  Raise(c, 84, Down(c, PController::kL1));
  Raise(c, 87, Pressed(c, PController::kSelect));
  Raise(c, 88, Pressed(c, PController::kStart));
  Raise(c, 89, Pressed(c, PController::kStart));
  Raise(c, 90, Pressed(c, PController::kTriangle));
  Raise(c, 96,
        Down(c, PController::kSquare) || Down(c, PController::kL2) || Down(c, PController::kR2));

  float turn = 0.0f, tilt = 0.0f;
  bool dpad = false;
  // Opposite directions cancel out. The amounts are added to the right stick without a limit here,
  // so stick and button together can exceed what either gives alone.
  if (g_CameraDPadSwitch != 0) {
    if (Down(c, PController::kLeft)) {
      turn -= 1.0f;
    }
    if (Down(c, PController::kRight)) {
      turn += 1.0f;
    }
    if (Down(c, PController::kUp)) {
      tilt -= 0.08f;
    }
    if (Down(c, PController::kDown)) {
      tilt += 0.08f;
    }
    dpad = Down(c, PController::kLeft) || Down(c, PController::kRight) ||
           Down(c, PController::kUp) || Down(c, PController::kDown);
  }
  const float leftX = c->GetAxis(PController::kLeftX), leftY = c->GetAxis(PController::kLeftY);
  c->SetAxis(kAxisRotate, c->GetAxis(PController::kRightX) + turn);
  c->SetAxis(kAxisZoom, c->GetAxis(PController::kRightY) * 0.08f + tilt);
  c->SetAxis(kAxisScrollX, dpad ? 0.0f : leftX);
  c->SetAxis(kAxisScrollY, dpad ? 0.0f : leftY);
  // Steering keeps following the left stick even while a direction button stops its scrolling.
  c->SetAxis(kAxisSteer, leftX * 0.75f);

  Raise(c, 90, Pressed(c, PController::kTriangle));
  Raise(c, 19, Down(c, PController::kCross));
  Raise(c, 95, Down(c, PController::kSelect));
  // Motion pans only while the stick rests at exactly 0 on both axes; the slightest deflection
  // replaces it.
  if (leftX == 0.0f && leftY == 0.0f) {
    c->SetAxis(kAxisPanX, c->GetAxis(PController::kMotion));
    c->SetAxis(kAxisPanY, c->GetAxis(PController::kMotion + 2));
  } else {
    c->SetAxis(kAxisPanX, leftX);
    c->SetAxis(kAxisPanY, leftY);
  }
  Raise(c, 94, Down(c, PController::kL1));
}

void POstrelControllerMapping::CommonTail(PController* c, int kind, float dt) {
  bool carLeft = false, carRight = false;
  if (m_world != nullptr) {
    m_world->GetCarSteering(&carLeft, &carRight);
  }
  // SetButton instead of Raise, so that these two are also released. They must be written before
  // the steering below reads them.
  c->SetButton(92, Down(c, 31) || carLeft);
  c->SetButton(93, Down(c, 32) || carRight);
  Raise(c, 19, Key(kKeyW));

  float v = c->GetAxis(kAxisSteer);
  if (Down(c, 92)) {
    // Steering builds up at 4 per second, so full lock from the centre takes 0.25 s. A value on
    // the opposite side is dropped to 0 first: from 0.6 to the right, dt 0.05 gives -0.2 at once.
    v = std::max(std::min(v, 0.0f) - 4.0f * dt, -1.0f);
  } else if (Down(c, 93)) {
    v = std::min(std::max(v, 0.0f) + 4.0f * dt, 1.0f);
  } else {
    // Letting go centres the steering immediately, without easing.
    v = 0.0f;
  }
  if (kind == PControllerMaster::kTouch) {
    // Added after the limits, so the touch result may lie outside -1 to 1.
    v += m_touchZoomOffset;
  }
  c->SetAxis(kAxisSteer, v);

  // Overwrites the button in both directions, so 91 goes off again on a call without a new press.
  c->SetButton(91, KeyPressed(kKeyD));
  Raise(c, 94, Down(c, PController::kPointerRight));
  Raise(c, 95, Key(kKeyF1));
}
