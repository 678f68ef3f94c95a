/*
 * Turns raw controller, keyboard and pointer state into the buttons and sticks the game reads each
 * frame. Key callbacks record key states in the controller master; Update then refreshes the
 * master, adds key presses, conditions the sticks and lets keys and pointer override them before
 * the mappings run. The object also owns the frame records and microphone controllers, and the
 * drag anchor is shared by the whole process.
 */
#include "engine/input/PInput.h"

#include <cmath>

#include "services/input/CDI.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "core/PMath.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"

PNODE_DESCRIPTION(PInput) {
  static constexpr PClassRow kRows[] = {
      Script::Action<&PInput::AddTestKey>("AddTestKey"),
  };
  static constexpr PClassDescription kDescription{.typeName = "Input", .rows = kRows};
};
PNODE_DEFINE(PInput);

namespace {

// The pointer position where the current drag of the sticks began (one for the process).
float g_dragAnchor[2] = {0.0f, 0.0f};

struct KeyButton {
  int key;
  int button;
};

// Keys that press pad buttons while the keyboard may (scan code, button).
constexpr KeyButton kKeyButtons[] = {
    {0x24, PController::kSquare}, {0x26, PController::kCircle}, {0x17, PController::kTriangle},
    {0x25, PController::kCross},  {0x1C, PController::kCross},  {0x39, PController::kStart},
    {0x13, PController::kSelect}, {0xCB, PController::kLeft},   {0xCD, PController::kRight},
    {0xC8, PController::kUp},     {0xD0, PController::kDown},   {0x16, PController::kL1},
    {0x02, PController::kL2},     {0x18, PController::kR1},     {0x04, PController::kR2},
    {0x14, PController::kC1},     {0x14, PController::kC2},     {0x0D, PController::kSelect},
    {0x0C, PController::kStart},
};

// These codes also appear in the table above, so one key can press a button and push a stick in
// the same frame: K presses Cross and, with mouse controls on, sets axes[3] to 1.
constexpr int kKeyJ = 0x24, kKeyK = 0x25, kKeyL = 0x26, kKeyI = 0x17, kKeyEnter = 0x1C;
constexpr int kKeyUp = 0xC8, kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyDown = 0xD0;

}  // namespace

PInput g_InputMaster;

PInput* GetInputMaster() { return &g_InputMaster; }

PInput::PInput() : m_acceptButton(PController::kCross), m_backButton(PController::kCircle) {}

PInput::~PInput() {
  m_records.DeleteAll();
  m_microphones.DeleteAll();
}

// Repeats the defaults of the constructor and the member initialisers, so a changed default has to
// be changed here too. Microphone controllers are deleted, which ends the life of pointers handed
// out earlier.
void PInput::Reset() {
  m_mapping = PInputMapping();
  m_records.DeleteAll();
  m_replayPosition = 0;
  m_second = 0;
  m_currentFrame.timeStep = 0.0f;
  for (std::int16_t& v : m_currentFrame.values) {
    v = 0;
  }
  m_currentFrame.keys.Clear();
  m_microphones.DeleteAll();
  m_controllerIndex = 0;
  m_keyboardPadButtons = 1;
  m_acceptButton = PController::kCross;
  m_backButton = PController::kCircle;
  g_dragAnchor[0] = g_dragAnchor[1] = 0.0f;
}

int PInput::Init() { return GetControllerMaster()->Init(); }

int PInput::Shutdown() { return GetControllerMaster()->Shutdown(); }

void PInput::KeyDown(int code) {
  if (code != 0) {
    GetControllerMaster()->SetKey(code, 1);
  }
}

void PInput::KeyUp(int code) {
  if (code != 0) {
    GetControllerMaster()->SetKey(code, 0);
  }
}

// The layout setting is read only at this call, so a later change of the setting needs another
// call to reach the controller master.
void PInput::ApplyPadLayout() {
  GetControllerMaster()->SetLayout(GetSettings()->GetUseGamePadLayout());
}

int PInput::GetPadCount() const { return g_PadCount; }

PString PInput::GetPadName(int) const { return PString(); }

PMicrophoneController* PInput::GetMicrophoneController(int index) {
  if (index < 0 || index >= kMaxMicrophones) {
    PENGINE_WARNING("GetMicrophoneController: no controller %d (0 to %d)", index,
                    kMaxMicrophones - 1);
    return nullptr;
  }
  // The count before each Add is the new controller's number: asking for index 2 on an empty list
  // creates 0, 1 and 2.
  while (m_microphones.GetCount() <= index) {
    m_microphones.Add(new PMicrophoneController(m_microphones.GetCount()));
  }
  return m_microphones.GetAt(index);
}

// Stretches the range outside the dead zone to the full one, so movement starts from 0 without a
// jump: 0.65 becomes (0.65 - 0.3) / 0.7, about 0.5. The result stays within 1 either way, so the
// product with kQuantum fits the 16-bit cast.
float PInput::ResponseCurve(float v) {
  v = v > 0.0f ? RemapClamped(v, kDeadZone, 1.0f, 0.0f, 1.0f)
               : RemapClamped(v, -1.0f, -kDeadZone, -1.0f, 0.0f);
  return static_cast<float>(static_cast<std::int16_t>(std::trunc(v * kQuantum))) / kQuantum;
}

void PInput::ConditionStick(float& x, float& y) {
  if (std::fabs(y) < kDeadZone) {
    y = 0.0f;
  }
  if (std::fabs(x) < kDeadZone) {
    x = 0.0f;
  }
  // An axis below half of the other is dropped, which straightens nearly straight pushes: x 0.4
  // with y 0.9 loses x, since 0.4 < 0.45, while x 0.5 stays. Once x is 0 the next test cannot
  // clear y as well.
  if (std::fabs(x) < kDominance * std::fabs(y)) {
    x = 0.0f;
  }
  if (std::fabs(y) < kDominance * std::fabs(x)) {
    y = 0.0f;
  }
  x = ResponseCurve(x);
  y = ResponseCurve(y);
}

// Only presses are written, so a key that is up does not cancel a button held on the pad.
void PInput::KeysPressPadButtons() {
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master->GetController(m_controllerIndex);
  if (controller == nullptr) {
    return;
  }
  for (const KeyButton& k : kKeyButtons) {
    if (master->IsKeyDown(k.key)) {
      controller->SetButton(k.button, 1);
    }
  }
}

// Overwrites entries of axes only for keys or pointer buttons that are down, so the pad's values
// survive otherwise. Later tests win: left and right together give 1, and a drag replaces what the
// keys set.
void PInput::KeysAndPointerMoveSticks(float axes[4]) {
  PControllerMaster* master = GetControllerMaster();
  PController* c = master->GetController(0);
  if (master->IsKeyDown(kKeyLeft)) {
    axes[0] = -1.0f;
  }
  if (master->IsKeyDown(kKeyRight)) {
    axes[0] = 1.0f;
  }
  if (master->IsKeyDown(kKeyUp)) {
    axes[1] = -1.0f;
  }
  if (master->IsKeyDown(kKeyDown)) {
    axes[1] = 1.0f;
  }

  if (GetSettings()->GetAllowMouseControls() == 1) {
    if (master->IsKeyDown(kKeyJ)) {
      axes[2] = -1.0f;
    }
    if (master->IsKeyDown(kKeyL)) {
      axes[2] = 1.0f;
    }
    if (master->IsKeyDown(kKeyI)) {
      axes[3] = -1.0f;
    }
    if (master->IsKeyDown(kKeyK) || master->IsKeyDown(kKeyEnter)) {
      axes[3] = 1.0f;
    }
    const float* pointer = c->GetPointerPosition();
    // The anchor moves before the distances are taken, so both are 0 in the frame of the press and
    // the drag starts from a centred stick. Left and right drags share this anchor.
    if (c->WasButtonPressed(PController::kPointerLeft) ||
        c->WasButtonPressed(PController::kPointerRight)) {
      g_dragAnchor[0] = pointer[0];
      g_dragAnchor[1] = pointer[1];
    }
    const float dx = (pointer[0] - g_dragAnchor[0]) / kPointerUnit;
    const float dy = (pointer[1] - g_dragAnchor[1]) / kPointerUnit;
    // The left drag is the more sensitive one: 16 pixels give 16 / 128 * 6 = 0.75 on the left
    // stick, while the right stick gets 0.0625 across and 0.125 down.
    if (c->IsButtonDown(PController::kPointerLeft)) {
      axes[0] = dx * 6.0f;
      axes[1] = dy * 6.0f;
    }
    if (c->IsButtonDown(PController::kPointerRight)) {
      axes[2] = dx * 0.5f;
      axes[3] = dy;
    }
  }

  // There is no test for a fresh press, so the reset repeats each frame while all four arrow keys
  // are held.
  if (master->IsKeyDown(kKeyLeft) && master->IsKeyDown(kKeyRight) && master->IsKeyDown(kKeyUp) &&
      master->IsKeyDown(kKeyDown)) {
    master->ResetController();
  }
}

void PInput::Update(float dt) {
  PControllerMaster* master = GetControllerMaster();
  // This comes first because the steps below read and adjust the state of the current frame.
  master->Update(dt);
  if (m_keyboardPadButtons != 0) {
    KeysPressPadButtons();
  }

  PController* c = master->GetController(0);
  float axes[4] = {c->GetAxis(PController::kLeftX), c->GetAxis(PController::kLeftY),
                   c->GetAxis(PController::kRightX), c->GetAxis(PController::kRightY)};
  ConditionStick(axes[0], axes[1]);
  ConditionStick(axes[2], axes[3]);
  // Runs after the conditioning, so key and drag values skip the dead zone and the curve. The
  // sticks belong to controller 0, while key presses go to the controller at m_controllerIndex.
  if (m_controllerIndex == 0) {
    KeysAndPointerMoveSticks(axes);
  }
  c->SetAxis(PController::kLeftX, axes[0]);
  c->SetAxis(PController::kLeftY, axes[1]);
  c->SetAxis(PController::kRightX, axes[2]);
  c->SetAxis(PController::kRightY, axes[3]);

  // Comes last so that the mappings work on the pressed buttons and final stick values of this
  // frame.
  master->UpdateMappings(dt);
}
