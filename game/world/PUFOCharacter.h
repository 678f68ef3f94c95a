#pragma once
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "render/paths/PSmoothDampVector.h"

class PAniPlayer;
class PDNode;
class PItemController;
class POCharRef;
class PObject;
class PPxActor;
class PSpecialFXTrigger;

// The flying saucer of action missions: it keeps its model at flight height after the game
// cursor, carries the item a controller steers, cloaks while something sits in its cloak box
// during placement, burns once its body has taken too much damage, explodes and fails the
// mission. The level location drives it. One is current at a time (GetUFOCharacter).
// Main thread only.
class PUFOCharacter : public PStateMachine {
  PNODE_CLASS(PUFOCharacter, PStateMachine)

 public:
  enum State { INIT = 0, NORMAL = 1, CONTROLLING = 2, BURNING = 3, EXPLODED = 4 };
  static constexpr const char* kBarrierRefName = "UFOBarrierRef";
  static constexpr const char* kFailedText = "/global/missions/failed/UFODead";
  static constexpr float kFlightHeight = 28.0f;
  static constexpr float kScoreFXHeight = 7.5f;
  static constexpr float kLowestBarrier = 15.0f;
  // The collision group of what the cloak box ignores.
  static constexpr int kCloakIgnoredGroup = 14;

  PUFOCharacter();
  ~PUFOCharacter() override;

  PNode* Clone(PNode* target) override;
  // Char ref, initial height, and the level location drives it.
  void PreInitOnce(PDNode* group) override;
  // Binds the model's parts and "UFOBarrierRef", listens, sets the reset pose and goes INIT.
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void OnStateChanged() override;
  // The machine's, the cloak, the score locator and the flight.
  void FrameMove(float dt) override;
  // After each physics step: PostPhysicsUpdate.
  void FrameMovePhysics(float dt) override { PostPhysicsUpdate(dt); }
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  virtual PVec3 GetPosition();
  // Deferred to the next post-physics update while a step is in flight.
  virtual void SetPosition(const PVec3& position);
  virtual PVec3 GetVelocity() { return PVec3{0.0f, 0.0f, 0.0f}; }
  virtual PUFOCharacter* AsUFOCharacter() { return this; }

  void PostPhysicsUpdate(float dt);
  void ResetPhysicsState();
  void SetController(PItemController* controller);
  PItemController* GetController() const;
  // Adds the fraction of the initial health; kept aside while the body takes no damage.
  void AddHealthFraction(float fraction);
  // The barrier effect at the contact point, turned as the touched char ref.
  void ShowBarrier(POCharRef* touched, const PVec3& contact);
  void SetKinematic(bool kinematic);

  POCharRef* GetCharRef() const;
  PPxActor* GetMainActor() const;
  PObject* GetItemConnectionLocator() const;
  POCharRef* GetBarrierRef() const;
  float GetInitialHeight() const { return m_initialHeight; }
  float GetSavedHealth() const { return m_savedHealth; }
  int GetCloakCount() const { return m_cloakCount; }
  bool HasPendingPosition() const { return m_hasPending; }
  PSmoothDampVector& GetFlight() { return m_flight; }

  float GetMoveForceMagnitude() const { return m_moveForceMagnitude; }
  void SetMoveForceMagnitude(float v) { m_moveForceMagnitude = v; }
  float GetUpForceMagnitude() const { return m_upForceMagnitude; }
  void SetUpForceMagnitude(float v) { m_upForceMagnitude = v; }

 private:
  friend struct PNodeDescriptionOf<PUFOCharacter>;
  void AttachItem();
  void UpdateFlight(float dt);
  void TurnTowardMotion(const PVec3& before, float dt);
  void FailMission();
  float GetInitialThreshold() const;

  float m_moveForceMagnitude = 80.0f;
  float m_upForceMagnitude = 2.0f;

  PNodeHandle<POCharRef> m_charRef;
  PNodeHandle<PPxActor> m_actor;
  PNodeHandle<PObject> m_itemLocator;
  PNodeHandle<PObject> m_scoreLocator;
  PNodeHandle<PSpecialFXTrigger> m_burningFX;
  PNodeHandle<PSpecialFXTrigger> m_explodeFX;
  PNodeHandle<PAniPlayer> m_aniPlayer;
  PNodeHandle<PAniPlayer> m_hooverPlayer;
  PNodeHandle<PObject> m_cloakBox;
  PNodeHandle<POCharRef> m_barrier;
  PNodeHandle<PItemController> m_controller;
  PNodeHandle<PDNode> m_postPhysicsGroup;
  PNodeHandle<PDNode> m_location;
  float m_initialHeight = 0.0f;
  float m_initialThreshold = -1.0f;
  float m_savedHealth = -1.0f;
  int m_cloakCount = 0;
  PVec3 m_pending{0.0f, 0.0f, 0.0f};
  bool m_hasPending = false;
  bool m_listeningItems = false;
  PSmoothDampVector m_flight;
};

// The current UFO character, or null.
PUFOCharacter* GetUFOCharacter();

// Clamps the point into the walkable rectangle of the action gameplay; a crossed boundary
// shows the UFO's barrier there. Unchanged under any other gameplay.
PVec3 ConstrainCameraTarget(const PVec3& point);

// An invisible wall of a mission level for the UFO: it hides its editor dummy and joins the
// gameplay camera's barrier list.
class PUFOBarrier : public PBehaviour {
  PNODE_CLASS(PUFOBarrier, PBehaviour)

 public:
  static constexpr const char* kDummyName = "editorDummy";

  PNode* Clone(PNode* target) override;
  void PreInitOnce(PDNode* group) override;
  // The char ref of the barrier's entity.
  POCharRef* GetCharRef();

  const char* GetBarrierSwitch() const { return m_barrierSwitch.c_str(); }
  void SetBarrierSwitch(const char* name) { m_barrierSwitch = name != nullptr ? name : ""; }

 private:
  friend struct PNodeDescriptionOf<PUFOBarrier>;
  PString m_barrierSwitch;
};
