#pragma once
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "engine/PStateMachine.h"

// The hazards: the debris ball, the earthquake bomb, missiles and their launchers, and the
// asteroid hail.

// A ball that grows as it swallows debris.
class PDebrisBall : public PStateMachine {
  PNODE_CLASS(PDebrisBall, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
  // Stores the progress, then ApplyProgress (smooth).
  void SetProgress(float progress);
  // Progress held to MaxProgress; the target radius is that of the volume between the start and
  // end volumes by Progress over MaxProgress; marks the radius changed, instantly or smoothly.
  void ApplyProgress(bool instant);
  float GetProgress() const { return m_progress; }
  float GetTargetRadius() const { return m_targetRadius; }
  bool IsRadiusDirty() const { return m_radiusDirty; }

 private:
  friend struct PNodeDescriptionOf<PDebrisBall>;
  float m_radiusStart = 2.0f;
  float m_radiusEnd = 7.0f;
  float m_massStart = 500.0f;
  float m_massEnd = 50000.0f;
  float m_heat = 0.0f;
  float m_heatLimit = 400.0f;
  float m_explosionDecrementFactor = 0.0001f;
  float m_progress = 0.0f;
  float m_maxProgress = 300.0f;
  float m_scaleRate = 1.0f;
  float m_targetRadius = 2.0f;
  bool m_radiusDirty = false;
  bool m_instant = false;
};

// A bomb whose shockwave shakes what stands around it.
class PEarthquakeBomb : public PBehaviour {
  PNODE_CLASS(PEarthquakeBomb, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;
  // Stores the radius, then ApplyShockwaveRadius.
  void SetShockwaveRadius(float radius);
  // Rescales the shockwave display to ShockwaveRadius once the bomb is initialised.
  void ApplyShockwaveRadius();
  float GetShockwaveRadius() const { return m_shockwaveRadius; }

 private:
  friend struct PNodeDescriptionOf<PEarthquakeBomb>;
  float m_earthquakeForceMin = 2.5f;
  float m_earthquakeForceMax = 10.0f;
  float m_touchForceScale = 100000.0f;
  float m_shockwaveRadius = 50.0f;
  bool m_initialised = false;
};

// Launches missiles from its locators.
class PMissileLauncher : public PStateMachine {
  PNODE_CLASS(PMissileLauncher, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PMissileLauncher>;
  PStringArray m_launchLocators;
  float m_reloadTime = 0.0f;
  float m_maxRange = 0.0f;
};

// A missile that thrusts, then turns towards its target.
class PMissile : public PStateMachine {
  PNODE_CLASS(PMissile, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PMissile>;
  float m_thrustVel = 0.0f;
  float m_thrustAcc = 0.0f;
  float m_turnMinVel = 0.0f;
  float m_turnMaxVel = 0.0f;
  float m_minDistBeforeTurn = 0.0f;
  float m_lifetime = 0.0f;
  float m_timeBeforeTurn = 0.0f;
};

// Asteroids rained onto a target area.
class PAsteroidHail : public PStateMachine {
  PNODE_CLASS(PAsteroidHail, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PAsteroidHail>;
  float m_spawnHeight = 100.0f;
  float m_spawnOffset = 5.0f;
  float m_targetSizeX = 50.0f;
  float m_targetSizeZ = 10.0f;
  float m_spawningDuration = 10.0f;
  float m_asteroidQuantity = 100.0f;
  float m_initialForceMag = 100.0f;
};
