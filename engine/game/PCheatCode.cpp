/*
 * Matches a button sequence one step per Check, with a separate position for each of two
 * controllers. Set must run first: until then the positions are -1 and Check answers false.
 */
#include "engine/game/PCheatCode.h"

#include "services/input/PController.h"
#include "engine/PEngineLog.h"

void PCheatCode::Set(int c0, int c1, int c2, int c3, int c4, int c5) {
  const int codes[kMaxCodes] = {c0, c1, c2, c3, c4, c5};
  for (int i = 0; i < kMaxCodes; ++i) {
    m_codes[i] = codes[i];
  }
  for (int& p : m_position) {
    p = 0;
  }
}

int PCheatCode::GetCode(int index) const {
  if (index < 0 || index >= kMaxCodes) {
    PENGINE_WARNING("cheat code: no code at index %d", index);
    return 0;
  }
  return m_codes[index];
}

int PCheatCode::GetPosition(int controllerIndex) const {
  return controllerIndex >= 0 && controllerIndex < kControllers ? m_position[controllerIndex] : -1;
}

bool PCheatCode::Check(PController* controller) {
  if (controller == nullptr) {
    return false;
  }
  const int index = controller->GetIndex();
  if (index < 0 || index >= kControllers || m_position[index] < 0) {
    return false;
  }
  int& p = m_position[index];
  if (controller->IsButtonDown(kHoldButton) == 0) {
    p = 0;
    return false;
  }
  const int expected = m_codes[p];
  // Without the expected press the position stays, so pauses do not break the sequence; only the
  // first button moves it, back to step 1.
  if (expected != -1 && controller->WasButtonPressed(expected) == 0) {
    if (p != 0 && m_codes[0] != -1 && controller->WasButtonPressed(m_codes[0]) != 0) {
      p = 1;
    }
    return false;
  }
  // The code 3, 4, -1 moves from 0 to 1 to 2 on its presses and completes on the next Check, where
  // -1 needs no press but the hold button must still be down. A code of six buttons completes on
  // the sixth press.
  ++p;
  if (p < kMaxCodes && expected != -1) {
    return false;
  }
  p = 0;
  controller->SetButton(kHoldButton, 0);
  return true;
}
