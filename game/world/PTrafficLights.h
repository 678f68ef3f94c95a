#pragma once
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "scene/nodes/PNodeHandleArray.h"

class PAniPlayer;
class PDriverTrigger;
class PPxActor;

// A junction's traffic lights: the junction gives its light sets green in turn with an
// all-red pause between, a set switches its lights together, and a light animates between
// red and green, holding traffic at red through its driver trigger until its pole is knocked
// over. Junctions and sets find their sets and lights among their targets. In a level of the
// level editor the lights do nothing.

// One light: its entity's driver trigger stops traffic while it is RED; "redToGreen" and
// "greenToRed" of its character's animation player show the change; its character's
// "actorIntact" breaking destroys it for good (until a physics reset).
class PTrafficLight : public PStateMachine {
  PNODE_CLASS(PTrafficLight, PStateMachine)

 public:
  enum State { RED = 0, GREEN = 1, REDTOGREEN = 2, GREENTORED = 3, DESTROYED = 4 };
  static constexpr const char* kIntactActor = "actorIntact";
  static constexpr const char* kRedToGreenClip = "redToGreen";
  static constexpr const char* kGreenToRedClip = "greenToRed";

  PTrafficLight();
  PNode* Clone(PNode* target) override;
  // In a level-editor level the light deactivates; else its trigger, player and intact actor
  // are found, it turns RED at once and listens to the actor breaking.
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void OnStateChanged() override;
  // The transitions end when the player has stopped.
  void FrameMove(float dt) override;
  // The intact actor's eStartTouchForceThreshold destroys the light; the rest goes on.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // RED again, shown at once.
  void ResetPhysics() override;

  PDriverTrigger* GetDriverTrigger() const;
  PAniPlayer* GetAniPlayer() const;
  // With its driver trigger and animation player; a light without either stays red and its
  // set's commands pass it by.
  bool IsWorking() const { return GetDriverTrigger() != nullptr && GetAniPlayer() != nullptr; }

 private:
  // "greenToRed" played once and wound to its end.
  void ShowRed();
  void Play(const char* clip);

  PNodeHandle<PDNode> m_trigger;
  PNodeHandle<PDNode> m_player;
  PNodeHandle<PDNode> m_intact;
};

// The lights of one direction: its targets that are lights. A set commanded GREEN sends its
// lights that are not on their way there into REDTOGREEN, RED into GREENTORED; destroyed
// lights are left alone.
class PTrafficLightSet : public PStateMachine {
  PNODE_CLASS(PTrafficLightSet, PStateMachine)

 public:
  enum State { RED = 0, GREEN = 1 };

  PTrafficLightSet();
  PNode* Clone(PNode* target) override;
  // Not the script's hook: the lights from the targets and RED (nothing in a level-editor
  // level).
  void PostInitOnce(PDNode* group) override;
  void OnStateChanged() override;
  void ResetPhysics() override;

  float GetGreenTime() const { return m_greenTime; }
  void SetGreenTime(float seconds) { m_greenTime = seconds; }
  int GetLightCount() const { return m_lights.GetCount(); }
  PTrafficLight* GetLight(int index) const { return m_lights.Get(index); }

 private:
  friend struct PNodeDescriptionOf<PTrafficLightSet>;
  float m_greenTime = 10.0f;
  PNodeHandleArray<PTrafficLight> m_lights;
};

// A junction: GREEN gives the current set its green for the set's GreenTime, DEAD holds every
// set red for DeadTime and then moves on to the next set (the second first).
class PTrafficLightJunction : public PStateMachine {
  PNODE_CLASS(PTrafficLightJunction, PStateMachine)

 public:
  enum State { GREEN = 0, DEAD = 1 };

  PTrafficLightJunction();
  PNode* Clone(PNode* target) override;
  // Not the script's hook: the sets from the targets; DEAD with at least one.
  void PostInitOnce(PDNode* group) override;
  void OnStateChanged() override;
  void FrameMove(float dt) override;
  // DEAD when it has sets; the rotation goes on from the current set.
  void ResetPhysics() override;

  float GetDeadTime() const { return m_deadTime; }
  void SetDeadTime(float seconds) { m_deadTime = seconds; }
  int GetSetCount() const { return m_sets.GetCount(); }
  PTrafficLightSet* GetSet(int index) const { return m_sets.Get(index); }
  int GetCurrentSet() const { return m_current; }

 private:
  friend struct PNodeDescriptionOf<PTrafficLightJunction>;
  float m_deadTime = 5.0f;
  PNodeHandleArray<PTrafficLightSet> m_sets;
  int m_current = 0;
};
