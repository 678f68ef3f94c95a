#pragma once
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "physics/level/PDebrisSwitch.h"
#include "scene/nodes/PNodeHandleArray.h"

class POCharRef;

// The radio items: breaking a sender broadcasts its frequency; every enabled receiver tuned to
// it sets off what stands around it (diggers and cranes start, parked cars roll, explosives
// go off) and then goes dead.

// A radio sender: when one of its character's debris switches turns to "debris", it throws
// eRadioFreqTriggered with its frequency. It blinks in its frequency's colour.
class PRadioSender : public PStateMachine {
  PNODE_CLASS(PRadioSender, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  int GetFrequency() const { return m_frequency; }
  void SetFrequency(int frequency) { m_frequency = frequency; }
  // The blink clip of a frequency: "blue", "yellow", "red" for 0, 1, 2, else null.
  static const char* BlinkClip(int frequency);

 private:
  friend struct PNodeDescriptionOf<PRadioSender>;
  int m_frequency = 0;
  PNodeHandleArray<PDebrisSwitch> m_switches;
  PNodeHandle<PDNode> m_blinkPlayer;
};

// A radio receiver: while ENABLED it hears every broadcast; one of its frequency triggers it
// once (the shapes within TriggerRadius of its char ref are set off), then it is DISABLED,
// as it is when its own debris switch breaks. A physics reset enables it again.
class PRadioReceiver : public PStateMachine {
  PNODE_CLASS(PRadioReceiver, PStateMachine)

 public:
  enum State { ENABLED = 0, DISABLED = 1 };
  // What one overlap query of the trigger sphere reports at most.
  static constexpr int kMaxShapes = 1024;

  PRadioReceiver();
  ~PRadioReceiver() override;
  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void OnStateChanged() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // Sets off every visible char ref met by the trigger sphere, each once, then disables.
  void Trigger();
  // Sets off one char ref: a digger or crane starts its animation; otherwise a NORMAL vehicle
  // loses its driver and its brake, or else an armed explosive goes off.
  static void Activate(POCharRef* charRef);

  int GetFrequency() const { return m_frequency; }
  void SetFrequency(int frequency) { m_frequency = frequency; }
  float GetTriggerRadius() const { return m_triggerRadius; }
  void SetTriggerRadius(float radius) { m_triggerRadius = radius; }

 private:
  friend struct PNodeDescriptionOf<PRadioReceiver>;
  void Listen(bool on);

  int m_frequency = -1;
  float m_triggerRadius = 10.0f;
  PNodeHandleArray<PDebrisSwitch> m_switches;
  PNodeHandle<PDNode> m_blinkPlayer;
  PNodeHandle<PDNode> m_physics;
  // Its entity's char ref, else its character's.
  PNodeHandle<PDNode> m_charRef;
  bool m_listening = false;
};
