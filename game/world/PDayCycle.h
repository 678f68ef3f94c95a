#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PStateMachine.h"
#include "engine/PNodeHandle.h"
#include "engine/PNodePlain.h"

// The day cycle of a mission level and its weather and mood effects.

// One effect of the day cycle: how often and how long it plays, its clip, object and sound.
class PDayCycleEffect : public PStateMachine {
  PNODE_CLASS(PDayCycleEffect, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PDayCycleEffect>;
  PString m_dayCycleClip;
  int m_minTimesPerDay = 1;
  int m_maxTimesPerDay = 1;
  float m_minDuration = 5.0f;
  float m_maxDuration = 25.0f;
  PString m_charRefName;
  PString m_loopedSFXName;
};

class PAniPlayer;

// Runs the time of day and schedules its effects. The day lasts kDayLength seconds on the
// players "envAniPlayer" and "movingSunAniPlayer" of the layer "commonLayer".
class PDayCycleManager : public PStateMachine {
  PNODE_CLASS(PDayCycleManager, PStateMachine)

 public:
  static constexpr float kDayLength = 300.0f;

  PNode* Clone(PNode* target) override;
  ~PDayCycleManager() override;

  // The base's; the day's players of the current level's "commonLayer" are bound.
  void InitOnce(PDNode* group) override;

  // The day time in seconds: the sun player's time of the day, else the time last set.
  float GetDayTime() const;
  // The sun and environment players at seconds of the day.
  void SetDayTime(float seconds);
  // Both players paused or going on.
  void SetDayPaused(bool paused);
  bool GetDayPaused() const { return m_paused; }

 private:
  friend struct PNodeDescriptionOf<PDayCycleManager>;
  PBaseArray<PDayCycleEffect> m_effects;
  PNodeHandle<PAniPlayer> m_environmentPlayer;
  PNodeHandle<PAniPlayer> m_sunPlayer;
  float m_dayTime = 0.0f;
  bool m_paused = false;
};

// Rain.
PNODE_PLAIN_CLASS(PDayCycleRain, PDayCycleEffect, PDayCycleEffect);

// Lightning flashes with thunder.
class PDayCycleLightning : public PDayCycleRain {
  PNODE_CLASS(PDayCycleLightning, PDayCycleRain)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PDayCycleLightning>;
  float m_minDurationBetween = 0.5f;
  float m_maxDurationBetween = 5.0f;
  PStringArray m_thunderSFX;
};

// Fog.
PNODE_PLAIN_CLASS(PDayCycleFog, PDayCycleEffect, PDayCycleEffect);
