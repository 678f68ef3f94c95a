#pragma once
#include "core/PArray.h"
#include "core/PString.h"
#include "engine/PNode.h"
#include "engine/input/PInputMapping.h"
#include "engine/input/PInputRecord.h"
#include "engine/input/PMicrophoneController.h"

// The engine's input state: the node the engine master drives once per frame. Its update runs
// the controller master's first phase, lets the keyboard press pad buttons, conditions the
// sticks (dead zone with axis dominance, response curve, quantisation), lets the keys and the
// pointer move them, and runs the second phase (the controller mappings and the touch
// master). It also holds the pad mapping of the settings, the menus' accept and back buttons,
// the frame records of input recording and the microphone controllers. One process-wide
// instance (GetInputMaster). Main thread only.
class PInput : public PNode {
  PNODE_CLASS(PInput, PNode)

 public:
  static constexpr float kDeadZone = 0.3f;
  static constexpr float kDominance = 0.5f;
  static constexpr float kQuantum = 32760.0f;
  static constexpr float kPointerUnit = 128.0f;
  static constexpr int kMaxMicrophones = 64;

  PInput();
  ~PInput() override;

  int Init();
  int Shutdown();
  // Test keys of automated runs: this engine has none.
  void AddTestKey(int key) {}
  void Update(float dt);
  // The application's key callbacks; code 0 is ignored.
  void KeyDown(int code);
  void KeyUp(int code);
  void ApplyPadLayout();
  int GetPadCount() const;
  // Empty on this platform.
  PString GetPadName(int index) const;
  int IsReplayFinished() const { return 1; }

  PInputMapping& GetInputMapping() { return m_mapping; }
  PArray<PInputRecord>& GetRecords() { return m_records; }
  PInputRecord& GetCurrentFrame() { return m_currentFrame; }
  int GetReplayPosition() const { return m_replayPosition; }

  // The controller with that number, creating the missing ones up to it (each numbered by
  // its index); null for a negative index or one beyond kMaxMicrophones - 1.
  PMicrophoneController* GetMicrophoneController(int index);
  int GetMicrophoneControllerCount() const { return m_microphones.GetCount(); }

  int GetControllerIndex() const { return m_controllerIndex; }
  void SetControllerIndex(int index) { m_controllerIndex = index; }
  int GetKeyboardPadButtons() const { return m_keyboardPadButtons; }
  void SetKeyboardPadButtons(int on) { m_keyboardPadButtons = on; }
  int GetAcceptButton() const { return m_acceptButton; }
  void SetAcceptButton(int button) { m_acceptButton = button; }
  int GetBackButton() const { return m_backButton; }
  void SetBackButton(int button) { m_backButton = button; }

  // The construction state again, the drag anchor included (tests).
  void Reset();

  // The stick conditioning of one stick: dead zone with axis dominance, then per axis the
  // response curve and the quantisation.
  static void ConditionStick(float& x, float& y);
  static float ResponseCurve(float v);

 private:
  void KeysPressPadButtons();
  void KeysAndPointerMoveSticks(float axes[4]);

  PInputMapping m_mapping;
  PArray<PInputRecord> m_records;
  int m_replayPosition = 0;
  int m_second = 0;
  PInputRecord m_currentFrame;
  PArray<PMicrophoneController> m_microphones;
  int m_controllerIndex = 0;
  int m_keyboardPadButtons = 1;
  int m_acceptButton;
  int m_backButton;
};

// The process-wide input master.
PInput* GetInputMaster();
