#include "game/world/PDayCycle.h"

#include "anim/play/PAniPlayer.h"
#include "engine/PNodeDescription.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

PNODE_DESCRIPTION(PDayCycleEffect) {
  using T = PDayCycleEffect;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_dayCycleClip, &T::m_dayCycleClip>("DayCycleClip").Listed(0),
      Attr::Int<&T::m_minTimesPerDay, &T::m_minTimesPerDay>("MinTimesPerDay").Listed(1),
      Attr::Int<&T::m_maxTimesPerDay, &T::m_maxTimesPerDay>("MaxTimesPerDay").Listed(2),
      Attr::Float<&T::m_minDuration, &T::m_minDuration>("MinDuration").Listed(3),
      Attr::Float<&T::m_maxDuration, &T::m_maxDuration>("MaxDuration").Listed(4),
      Attr::String<&T::m_charRefName, &T::m_charRefName>("CharRefName").Listed(5),
      Attr::String<&T::m_loopedSFXName, &T::m_loopedSFXName>("LoopedSFXName").Listed(6),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "DayCycleEffect",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PDayCycleEffect);

PNode* PDayCycleEffect::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PDayCycleManager) {
  using T = PDayCycleManager;
  static void AppendEffects(T & self, PDayCycleEffect * node) { self.m_effects.Add(node); }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_effects, &AppendEffects>("Effects"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "DayCycleManager",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PDayCycleManager);

PNode* PDayCycleManager::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PDayCycleManager::~PDayCycleManager() {
  for (PDayCycleEffect* effect : m_effects) {
    delete effect;
  }
}

namespace {

PAniPlayer* DayPlayer(PGroup* layer, const char* name) {
  PBehaviour* behaviour = layer != nullptr ? layer->GetBehaviourByName(name) : nullptr;
  return behaviour != nullptr && behaviour->IsOfType(PAniPlayer::s_typeId)
             ? static_cast<PAniPlayer*>(behaviour)
             : nullptr;
}

}  // namespace

void PDayCycleManager::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  PLevel* level = GetCurrentLevel();
  PGroup* common = level != nullptr ? level->GetLayerByName("commonLayer") : nullptr;
  m_environmentPlayer = DayPlayer(common, "envAniPlayer");
  m_sunPlayer = DayPlayer(common, "movingSunAniPlayer");
}

float PDayCycleManager::GetDayTime() const {
  const PAniPlayer* sun = m_sunPlayer.Get();
  return sun != nullptr ? sun->GetTime() * kDayLength : m_dayTime;
}

void PDayCycleManager::SetDayTime(float seconds) {
  m_dayTime = seconds;
  for (PAniPlayer* player : {m_sunPlayer.Get(), m_environmentPlayer.Get()}) {
    if (player != nullptr) {
      player->SetTime(seconds / kDayLength);
    }
  }
}

void PDayCycleManager::SetDayPaused(bool paused) {
  m_paused = paused;
  for (PAniPlayer* player : {m_sunPlayer.Get(), m_environmentPlayer.Get()}) {
    if (player != nullptr) {
      player->SetPause(paused);
    }
  }
}

PNODE_PLAIN_DEFINE(PDayCycleRain, PDayCycleEffect, "DayCycleRain");

PNODE_DESCRIPTION(PDayCycleLightning) {
  using T = PDayCycleLightning;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_minDurationBetween, &T::m_minDurationBetween>("MinDurationBetween")
          .Listed(0),
      Attr::Float<&T::m_maxDurationBetween, &T::m_maxDurationBetween>("MaxDurationBetween")
          .Listed(1),
      Attr::StringList<&T::m_thunderSFX, &T::m_thunderSFX>("ThunderSFX").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "DayCycleLightning",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PDayCycleLightning);

PNode* PDayCycleLightning::Clone(PNode* target) {
  return PCloneFromRows<PDayCycleRain>(*this, target);
}

PNODE_PLAIN_DEFINE(PDayCycleFog, PDayCycleEffect, "DayCycleFog");
