#pragma once
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class PPxActor;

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

// The earthquake bomb: at its body's first contact a shockwave, a trigger sphere on the ground,
// grows from the impact point to ShockwaveRadius while the shockwave effect plays. Every actor
// standing on the ground that it reaches is kicked up and a little outward, hardest near the
// centre, and gets an artificial contact that feeds its damage. Once spent it waits for a
// physics reset.
class PEarthquakeBomb : public PBehaviour {
  PNODE_CLASS(PEarthquakeBomb, PBehaviour)

 public:
  static constexpr const char* kShockwaveName = "earthquakeShockwave";
  static constexpr const char* kFXServer = "earthquakeBombFX|specialFXCharServer";
  static constexpr const char* kFXLayer = "commonFXLayer";
  static constexpr const char* kScalingGroup = "scalingGroup";
  // The effect's scaling group is 16.5 units across at scale 1.
  static constexpr float kDisplayScale = 0.060606f;
  static constexpr float kSmallestRadius = 1e-6f;

  ~PEarthquakeBomb() override;
  PNode* Clone(PNode* target) override;
  // Finds the shockwave and the effect server, listens to the main actor's contacts and makes
  // the effect's instance (hidden).
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // A contact sets the bomb off once; a shockwave entry kicks the actor.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The shockwave grows with the effect's clip and ends with it.
  void FrameMovePhysics(float dt) override;
  // Ends a running shockwave; the bomb may go off again.
  void ResetPhysics() override;

  // Stores the radius, then ApplyShockwaveRadius.
  void SetShockwaveRadius(float radius);
  // Once initialised: plays the effect on the shockwave and scales its scaling group to the
  // radius.
  void ApplyShockwaveRadius();
  // The shockwave starts at the point (its height set to 0).
  void Detonate(const PVec3& contactPoint);
  // Kicks an actor standing on the ground in reach and sends it the artificial contact.
  void KickActor(PPxActor& actor);
  // The velocity change at the current radius: from EarthquakeForceMax at the centre to
  // EarthquakeForceMin at ShockwaveRadius, a fifth of it for a vehicle's body.
  float GetStrength(bool vehicleBody) const;

  float GetShockwaveRadius() const { return m_shockwaveRadius; }
  float GetTouchForceScale() const { return m_touchForceScale; }
  float GetCurrentRadius() const { return m_currentRadius; }
  void SetCurrentRadius(float radius) { m_currentRadius = radius; }
  bool IsExploding() const { return m_exploding; }
  bool IsSpent() const { return m_spent; }
  const PVec3& GetImpactPoint() const { return m_impact; }
  PPxActor* GetShockwave() const;

 private:
  friend struct PNodeDescriptionOf<PEarthquakeBomb>;
  void EndShockwave();
  void SetSphere(float radius);
  void ListenToActor(PDNode* actor, bool on);

  float m_earthquakeForceMin = 2.5f;
  float m_earthquakeForceMax = 10.0f;
  float m_touchForceScale = 100000.0f;
  float m_shockwaveRadius = 50.0f;
  bool m_initialised = false;
  bool m_exploding = false;
  bool m_spent = false;
  float m_currentRadius = kSmallestRadius;
  PVec3 m_impact{0.0f, 0.0f, 0.0f};
  // Handles of nodes this header only names: the shockwave actor, the main actor, the effect
  // server, the effect's player and the character.
  PNodeHandle<PDNode> m_shockwave;
  PNodeHandle<PDNode> m_mainActor;
  PNodeHandle<PDNode> m_server;
  PNodeHandle<PDNode> m_player;
  PNodeHandle<PDNode> m_group;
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
