#include "game/world/PHazards.h"

#include <algorithm>
#include <cmath>

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PDebrisBall) {
  using T = PDebrisBall;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_radiusStart, &T::m_radiusStart>("RadiusStart").Listed(0),
      Attr::Float<&T::m_radiusEnd, &T::m_radiusEnd>("RadiusEnd").Listed(1),
      Attr::Float<&T::m_massStart, &T::m_massStart>("MassStart").Listed(2),
      Attr::Float<&T::m_massEnd, &T::m_massEnd>("MassEnd").Listed(3),
      Attr::Float<&T::m_heat, &T::m_heat>("Heat").Listed(4),
      Attr::Float<&T::m_heatLimit, &T::m_heatLimit>("HeatLimit").Listed(5),
      Attr::Float<&T::m_explosionDecrementFactor, &T::m_explosionDecrementFactor>(
          "ExplosionDecrementFactor")
          .Listed(6),
      Attr::Float<&T::m_progress, &T::SetProgress>("Progress").Listed(7),
      Attr::Float<&T::m_maxProgress, &T::m_maxProgress>("MaxProgress").Listed(8),
      Attr::Float<&T::m_scaleRate, &T::m_scaleRate>("ScaleRate").Listed(9),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "DebrisBall",
      .rows = kRows,
      .chain = kChainTo<PBehaviour>,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PDebrisBall);

PNode* PDebrisBall::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

void PDebrisBall::SetProgress(float progress) {
  m_progress = progress;
  ApplyProgress(false);
}

void PDebrisBall::ApplyProgress(bool instant) {
  m_progress = std::min(m_progress, m_maxProgress);
  constexpr float kSphere = 4.0f / 3.0f * 3.14159265f;
  const float from = kSphere * m_radiusStart * m_radiusStart * m_radiusStart;
  const float to = kSphere * m_radiusEnd * m_radiusEnd * m_radiusEnd;
  float t = m_maxProgress != 0.0f ? m_progress / m_maxProgress : 1.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  m_targetRadius = std::cbrt((from + (to - from) * t) / kSphere);
  m_radiusDirty = true;
  m_instant = instant;
}

PNODE_DESCRIPTION(PEarthquakeBomb) {
  using T = PEarthquakeBomb;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_earthquakeForceMin, &T::m_earthquakeForceMin>("EarthquakeForceMin")
          .Listed(0),
      Attr::Float<&T::m_earthquakeForceMax, &T::m_earthquakeForceMax>("EarthquakeForceMax")
          .Listed(1),
      Attr::Float<&T::m_touchForceScale, &T::m_touchForceScale>("TouchForceScale").Listed(2),
      Attr::Float<&T::m_shockwaveRadius, &T::SetShockwaveRadius>("ShockwaveRadius").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "EarthquakeBomb",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PEarthquakeBomb);

PNode* PEarthquakeBomb::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

void PEarthquakeBomb::SetShockwaveRadius(float radius) {
  m_shockwaveRadius = radius;
  ApplyShockwaveRadius();
}

void PEarthquakeBomb::ApplyShockwaveRadius() {
  if (!m_initialised) {
    return;
  }
}

PNODE_DESCRIPTION(PMissileLauncher) {
  using T = PMissileLauncher;
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&T::m_launchLocators, &T::m_launchLocators>("LaunchLocators").Listed(0),
      Attr::Float<&T::m_reloadTime, &T::m_reloadTime>("ReloadTime").Listed(1),
      Attr::Float<&T::m_maxRange, &T::m_maxRange>("MaxRange").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "MissileLauncher",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMissileLauncher);

PNode* PMissileLauncher::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PMissile) {
  using T = PMissile;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_thrustVel, &T::m_thrustVel>("ThrustVel").Listed(0),
      Attr::Float<&T::m_thrustAcc, &T::m_thrustAcc>("ThrustAcc").Listed(1),
      Attr::Float<&T::m_turnMinVel, &T::m_turnMinVel>("TurnMinVel").Listed(2),
      Attr::Float<&T::m_turnMaxVel, &T::m_turnMaxVel>("TurnMaxVel").Listed(3),
      Attr::Float<&T::m_minDistBeforeTurn, &T::m_minDistBeforeTurn>("MinDistBeforeTurn").Listed(4),
      Attr::Float<&T::m_lifetime, &T::m_lifetime>("Lifetime").Listed(5),
      Attr::Float<&T::m_timeBeforeTurn, &T::m_timeBeforeTurn>("TimeBeforeTurn").Listed(6),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Missile",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMissile);

PNode* PMissile::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PNODE_DESCRIPTION(PAsteroidHail) {
  using T = PAsteroidHail;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_spawnHeight, &T::m_spawnHeight>("SpawnHeight").Listed(0),
      Attr::Float<&T::m_spawnOffset, &T::m_spawnOffset>("SpawnOffset").Listed(1),
      Attr::Float<&T::m_targetSizeX, &T::m_targetSizeX>("TargetSizeX").Listed(2),
      Attr::Float<&T::m_targetSizeZ, &T::m_targetSizeZ>("TargetSizeZ").Listed(3),
      Attr::Float<&T::m_spawningDuration, &T::m_spawningDuration>("SpawningDuration").Listed(4),
      Attr::Float<&T::m_asteroidQuantity, &T::m_asteroidQuantity>("AsteroidQuantity").Listed(5),
      Attr::Float<&T::m_initialForceMag, &T::m_initialForceMag>("InitialForceMag").Listed(6),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AsteroidHail",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PAsteroidHail);

PNode* PAsteroidHail::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }
