#pragma once
#include <vector>

#include "core/PMatrix.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class PCharacter;
class PObject;
class POCharRef;
class PPxActor;
class PSoundFX;

// The hazards: the debris ball, the earthquake bomb, missiles and their launchers, and the
// asteroid hail.

// The ball that eats debris: a physics sphere that, while active, pulls loose debris pieces
// and coins around it into itself (a sphere overlap of groups 6, 12 and 16 under the scene
// lock), turns each swallowed piece into coins and progress, and grows in radius and mass by
// volume with its progress. 60 s after it became ACTIVE it melts (180005 every frame until it
// is stopped). Its item controllers start and stop it. A ball character lacking its char
// ref, "aniPlayer" or "wreckingBall" is not started (logged once).
class PDebrisBall : public PStateMachine {
  PNODE_CLASS(PDebrisBall, PStateMachine)

 public:
  enum State { INIT = 0, INITGROWING = 1, INACTIVE = 2, ACTIVE = 3 };
  static constexpr int kBallGroup = 14;
  static constexpr int kDebrisGroup = 6;
  static constexpr int kDropGroup = 12;
  static constexpr int kCoinGroup = 16;
  static constexpr int kMaxScan = 100;
  static constexpr float kMeltTime = 60.0f;
  static constexpr float kSwallowDistance = 5.0f;
  static constexpr float kPullSpeed = 75.0f;
  static constexpr float kGrowRadius = 0.1f;
  static constexpr float kGrowTime = 0.1f;
  static constexpr float kSmallestChange = 0.001f;
  static constexpr float kSphereVolume = 4.1887903f;

  PDebrisBall();
  ~PDebrisBall() override;
  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void OnStateChanged() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void FrameMove(float dt) override;
  // The scan, the pull and the swallowing, after each physics step.
  void FrameMovePhysics(float dt) override;
  // Progress and heat 0, the start radius, deactivated.
  void ResetPhysics() override;

  // Stores the progress, then ApplyProgress (smooth).
  void SetProgress(float progress);
  // Progress held to MaxProgress; the target radius is that of the volume between the start and
  // end volumes by Progress over MaxProgress; marks the radius changed, instantly or smoothly.
  void ApplyProgress(bool instant);
  // The mass by volume, the chain's masses and a step of the radius toward its target.
  void UpdateRadius(float dt);
  // The main actor's sphere radius as it now stands (its change applied at its next update).
  float GetCurrentRadius() const;
  float GetRadiusStart() const { return m_radiusStart; }
  void SetMainActor(PPxActor* actor);
  PPxActor* GetMainActor() const;
  float GetProgress() const { return m_progress; }
  float GetTargetRadius() const { return m_targetRadius; }
  bool IsRadiusDirty() const { return m_radiusDirty; }
  float GetMeltTimer() const { return m_meltTimer; }
  int GetSwallowCount() const { return int(m_swallowing.size()); }
  int GetSegmentCount() const { return int(m_segments.size()); }
  PPxActor* GetSegment(int i) const;
  // Whether the character has what the ball needs (char ref, "aniPlayer", "wreckingBall").
  bool IsComplete() const;

 private:
  friend struct PNodeDescriptionOf<PDebrisBall>;
  void Scan();
  // The main actor, the animation player and the character's parts found when the main actor
  // is still missing (a ball spawned hidden); the parts below the main actor.
  void BindCharacter();
  void BindCharacterParts(PCharacter* character);
  void ShowWreckingBall(bool on);
  void JoinPostPhysics(bool on);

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
  float m_lastMass = 0.0f;
  float m_meltTimer = 0.0f;
  bool m_inPostPhysics = false;
  bool m_incompleteLogged = false;
  PNodeHandle<PDNode> m_mainActor;
  PNodeHandle<PDNode> m_wreckingBall;
  PNodeHandle<PDNode> m_aniPlayer;
  PNodeHandle<PDNode> m_group;
  std::vector<PNodeHandle<PDNode>> m_segments;
  std::vector<PNodeHandle<PDNode>> m_swallowing;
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

// A missile launcher on an army vehicle: while the vehicle is NORMAL it fires a homing missile
// of "missileFX|specialFXCharServer" from its next locator at the UFO every ReloadTime seconds
// once the UFO is within MaxRange. Without a locator, the server, a free missile or the UFO it
// does not fire, and its timer stays expired.
class PMissileLauncher : public PStateMachine {
  PNODE_CLASS(PMissileLauncher, PStateMachine)

 public:
  static constexpr const char* kMissileServer = "missileFX|specialFXCharServer";
  static constexpr const char* kServerLayer = "commonFXLayer";

  ~PMissileLauncher() override;
  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnActivate() override;
  void OnDeactivate() override;
  void FrameMovePhysics(float dt) override;

  // One missile from the next locator at the UFO; false when none could be fired.
  bool Fire();
  float GetReloadTimer() const { return m_reloadTimer; }
  int GetLocatorCount() const { return int(m_locators.size()); }
  int GetLocatorIndex() const { return m_locatorIndex; }
  int GetFiredCount() const { return m_fired; }
  float GetReloadTime() const { return m_reloadTime; }
  void SetReloadTime(float t) { m_reloadTime = t; }
  float GetMaxRange() const { return m_maxRange; }
  void SetMaxRange(float r) { m_maxRange = r; }

 private:
  friend struct PNodeDescriptionOf<PMissileLauncher>;
  void JoinPostPhysics(bool on);
  // "missileFX|specialFXCharServer" of the level, null when missing.
  PDNode* FindServer();

  PStringArray m_launchLocators;
  float m_reloadTime = 5.0f;
  float m_maxRange = 50.0f;
  std::vector<PNodeHandle<PDNode>> m_locators;
  int m_locatorIndex = 0;
  float m_reloadTimer = 0.0f;
  int m_fired = 0;
  bool m_inPostPhysics = false;
  PNodeHandle<PDNode> m_server;
  PNodeHandle<PDNode> m_vehicle;
  PNodeHandle<PDNode> m_group;
  PNodeHandle<PDNode> m_entity;
};

// A homing missile: it thrusts along its nose up to ThrustVel, turns toward its target after
// TimeBeforeTurn (flying level instead of looping back when it overshoots within
// MinDistBeforeTurn), and explodes through its entity's explosion when its trigger touches
// something or its Lifetime runs out. Activated without a target it deactivates.
class PMissile : public PStateMachine {
  PNODE_CLASS(PMissile, PStateMachine)

 public:
  enum State { INACTIVE = 0, FLYING = 1, EXPLODING = 2 };
  static constexpr const char* kTriggerName = "missileTrigger";
  static constexpr const char* kSwitchName = "stateSwitch";
  static constexpr const char* kLaunchSound = "missleLaunch";
  static constexpr float kSmallestAngle = 0.01f;
  static constexpr float kSlowTurnAngle = 0.5f;

  PMissile();
  ~PMissile() override;
  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnStateChanged() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void FrameMove(float dt) override;
  // Thrust and steering, after each physics step while FLYING.
  void FrameMovePhysics(float dt) override;

  void SetTarget(PObject* target);
  PObject* GetTarget() const;
  void SetLinearVelocity(const PVec3& velocity);
  // The explosion set off; EXPLODING.
  void Explode();
  // The turn rate at the speed for the angle between nose and wanted direction.
  float TurnRate(float speed, float angle) const;
  PPxActor* GetMainActor() const;
  POCharRef* GetCharRef() const;

  float GetThrustVel() const { return m_thrustVel; }
  float GetLifetime() const { return m_lifetime; }
  float GetTimeBeforeTurn() const { return m_timeBeforeTurn; }

 private:
  friend struct PNodeDescriptionOf<PMissile>;
  void ListenToTrigger(bool on);
  void JoinPostPhysics(bool on);

  float m_thrustVel = 25.0f;
  float m_thrustAcc = 10.0f;
  float m_turnMinVel = 2.0f;
  float m_turnMaxVel = 3.0f;
  float m_minDistBeforeTurn = 15.0f;
  float m_lifetime = 7.5f;
  float m_timeBeforeTurn = 0.5f;
  float m_lastDistance = 3.402823466e+38f;
  bool m_listening = false;
  bool m_inPostPhysics = false;
  PNodeHandle<PDNode> m_mainActor;
  PNodeHandle<PDNode> m_trigger;
  PNodeHandle<PDNode> m_explosion;
  PNodeHandle<PDNode> m_switch;
  PNodeHandle<PDNode> m_target;
  PNodeHandle<PDNode> m_group;
  PNodeHandle<PDNode> m_charRef;
  PSoundFX* m_launchSound = nullptr;
};

// Asteroids rained onto the area the game cursor's asteroid-hail ring marks: AsteroidQuantity
// of them spread evenly over SpawningDuration, each placed at a random point of the ring's box
// SpawnHeight above it and SpawnOffset back toward the camera, pushed straight down and away.
// When no asteroid is free the hail waits and tries again the next step.
class PAsteroidHail : public PStateMachine {
  PNODE_CLASS(PAsteroidHail, PStateMachine)

 public:
  enum State { INACTIVE = 0, ACTIVE = 1 };
  static constexpr const char* kServerName = "sharedAsteroidHailServer";
  static constexpr const char* kServerLayer = "itemLayer";
  static constexpr const char* kRingName = "AsteroidHail|impactRadius";
  static constexpr const char* kStatName = "AsteroidHails";

  PAsteroidHail();
  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void OnStateChanged() override;
  void FrameMovePhysics(float dt) override;
  // Every asteroid stops; deactivated.
  void ResetPhysics() override;

  // The spawn area and the push from the camera's view and the ring.
  void Aim();
  // One asteroid at a random point of the spawn area; false when none was free.
  bool SpawnAsteroid();
  // A free asteroid of the server at the origin, unturned; null when none is free.
  virtual POCharRef* PlayAsteroidInstance();
  // The ring whose box and transform the spawn area takes (the cursor's, found at start).
  void SetImpactRing(PObject* ring);
  float GetSpawned() const { return m_spawned; }
  // The asteroids' server and the cursor's ring found at start (null when missing).
  PDNode* GetServer() const { return m_server.Get(); }
  PDNode* GetImpactRing() const { return m_ring.Get(); }
  const PVec3& GetPush() const { return m_push; }
  const PMatrix& GetSpawnMatrix() const { return m_spawnMatrix; }
  float GetSpawnHeight() const { return m_spawnHeight; }
  float GetSpawnOffset() const { return m_spawnOffset; }
  float GetAsteroidQuantity() const { return m_asteroidQuantity; }

 private:
  friend struct PNodeDescriptionOf<PAsteroidHail>;
  void JoinPostPhysics(bool on);

  float m_spawnHeight = 100.0f;
  float m_spawnOffset = 5.0f;
  float m_targetSizeX = 50.0f;
  float m_targetSizeZ = 10.0f;
  float m_spawningDuration = 10.0f;
  float m_asteroidQuantity = 100.0f;
  float m_initialForceMag = 100.0f;
  float m_spawnTimer = 0.0f;
  float m_spawned = 0.0f;
  PVec3 m_push{0.0f, 0.0f, 0.0f};
  PVec3 m_boxMin{0.0f, 0.0f, 0.0f};
  PVec3 m_boxMax{0.0f, 0.0f, 0.0f};
  PMatrix m_spawnMatrix;
  bool m_inPostPhysics = false;
  PNodeHandle<PDNode> m_server;
  PNodeHandle<PDNode> m_ring;
  PNodeHandle<PDNode> m_group;
};
