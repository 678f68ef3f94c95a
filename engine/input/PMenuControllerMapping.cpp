/*
 * Translates the state of whichever input device is in use into the shared menu slots. Map asks
 * the controller master for the control kind, lets the pad or the keyboard and touch helper raise
 * the action slots, then sets the four directions itself. The helpers write through Raise, which
 * can set a slot but not clear it, so several sources can feed one slot within a frame.
 */
#include "engine/input/PMenuControllerMapping.h"

#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PScanCodes.h"
#include "services/input/PTouchMaster.h"
#include "engine/PSettings.h"
#include "engine/input/PInput.h"

namespace menumapping {

// A false source leaves the slot alone; writing 0 here would wipe out what another source has
// already raised.
void Raise(PController* c, int slot, bool source) {
  if (source) {
    c->SetButton(slot, 1);
  }
}

bool Down(PController* c, int button) { return c->IsButtonDown(button) != 0; }

// A touch in progress, or a tap that has just ended.
bool ActiveTouch(PTouchMaster* touch) {
  return touch != nullptr &&
         (touch->GetOwnStrokeCount() > 0 || touch->GetTapState() == PTouchMaster::kTapJustEnded);
}

// The three cancel slots, skip, the page slots from those buttons and the extra button.
void CancelAndPageSlots(PController* c, bool cancel, int previousPage, int nextPage) {
  using M = PMenuControllerMapping;
  Raise(c, M::kCancel, cancel);
  Raise(c, M::kBack, cancel);
  Raise(c, M::kCancel2, cancel);
  Raise(c, M::kSkip, Down(c, PController::kTriangle));
  Raise(c, M::kPreviousPage, Down(c, previousPage));
  Raise(c, M::kNextPage, Down(c, nextPage));
  Raise(c, M::kExtra, Down(c, PController::kC2));
}

void PadSlots(PController* c) {
  using M = PMenuControllerMapping;
  PInput* input = GetInputMaster();
  const bool start = Down(c, PController::kStart);
  Raise(c, M::kGameStart, start);
  Raise(c, M::kStart, start);
  // Accept and back are asked from the input master on each call, so the pad buttons behind
  // confirm and cancel are not fixed here.
  Raise(c, M::kConfirm, Down(c, input->GetAcceptButton()));
  CancelAndPageSlots(c, Down(c, input->GetBackButton()), PController::kL1, PController::kR1);

  // A pad that took over from a controller that has gone passes its first slots on to it.
  PController* active = GetControllerMaster()->GetActiveController();
  // Only a controller that is itself connected passes its slots on, and only while the active one
  // is a different, disconnected controller.
  if (c->IsConnected() && active != nullptr && active != c && !active->IsConnected()) {
    for (int slot = M::kGameStart; slot <= M::kSkip; ++slot) {
      // Reads the menu slots 21 to 27, not the pad buttons, so this loop has to come after the
      // raises above.
      Raise(active, slot, Down(c, slot));
    }
  }
  if (GetSettings()->GetPlatformTarget() == 0) {
    Raise(c, M::kPointerPress, Down(c, PController::kPointerLeft));
  }
}

void KeyboardAndTouchSlots(PController* c, int kind) {
  using M = PMenuControllerMapping;
  PControllerMaster* master = GetControllerMaster();
  // Stays null for keyboard and mouse, which makes touching false; the use of touch further down
  // relies on that.
  PTouchMaster* touch = kind == PControllerMaster::kTouch ? GetTouchMaster() : nullptr;
  const bool touching = ActiveTouch(touch);
  bool confirm = master->IsKeyDown(::kKeySpace) || master->IsKeyDown(::kKeyEnter) ||
                 Down(c, PController::kCross);
  if (kind == PControllerMaster::kKeyboardMouse) {
    confirm = confirm || Down(c, PController::kPointerLeft);
  } else {
    confirm = confirm || touching;
  }
  Raise(c, M::kGameStart, confirm);
  Raise(c, M::kStart, confirm);
  Raise(c, M::kConfirm, confirm);
  const bool cancel = master->IsKeyDown(::kKeyEscape) || Down(c, PController::kCircle);
  // Left and right turn pages here, and Map raises the direction slots from the same two buttons.
  CancelAndPageSlots(c, cancel, PController::kLeft, PController::kRight);
  if (kind == PControllerMaster::kKeyboardMouse) {
    Raise(c, M::kPointerPress, Down(c, PController::kPointerLeft));
  } else if (touching) {
    c->SetButton(M::kPointerPress, 1);
    const PVec3& point = touch->GetLastPoint();
    c->SetPointerPosition(point.x, point.y);
  }
}

}  // namespace menumapping

using namespace menumapping;

void PMenuControllerMapping::Map(PController* c, float) {
  if (c == nullptr) {
    return;
  }
  const int kind = GetControllerMaster()->GetInputControls();
  if (kind == PControllerMaster::kPad) {
    PadSlots(c);
  } else if (kind == PControllerMaster::kKeyboardMouse || kind == PControllerMaster::kTouch) {
    KeyboardAndTouchSlots(c, kind);
  }
  // The directions are set for every control kind, even one that neither helper handles. The
  // comparison is strict: x = 0.5 raises nothing, 0.51 raises right. Negative y is up, and a
  // diagonal can raise two slots at once.
  const float x = c->GetAxis(PController::kLeftX);
  const float y = c->GetAxis(PController::kLeftY);
  Raise(c, kLeft, Down(c, PController::kLeft) || x < -kStickThreshold);
  Raise(c, kRight, Down(c, PController::kRight) || x > kStickThreshold);
  Raise(c, kUp, Down(c, PController::kUp) || y < -kStickThreshold);
  Raise(c, kDown, Down(c, PController::kDown) || y > kStickThreshold);
}
