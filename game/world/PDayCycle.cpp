#include "game/world/PDayCycle.h"

#include "engine/PNodeDescription.h"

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
