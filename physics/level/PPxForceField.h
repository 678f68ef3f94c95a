#pragma once
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "physics/level/PPxActor.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PNodeHandleArray.h"

class PLevelPhysics;
class PPxParams;

// The base of the force fields of a character: a state machine (INIT, INACTIVE, ACTIVE) whose
// switches to ACTIVE and INACTIVE activate and deactivate the field once the scene may be
// changed (after the step when one is in flight).
class PPxForceField : public IPxStateMachine {
  PNODE_CLASS(PPxForceField, IPxStateMachine)

 public:
  enum State { kInit = 0, kInactive = 1, kActive = 2 };

  PPxForceField();
  // The state machine's, then the behaviour is active and the field applied.
  void InitOnce(PDNode* group) override;
  // INACTIVE.
  void ResetPhysics() override;
  // Runs a switch that waited for the scene.
  void FrameMovePhysics(float dt) override;
  void OnStateChanged() override;

  // What a field does; the base does nothing but Activate, which applies the field.
  virtual void ApplyField() {}
  virtual void Deactivate() {}
  virtual void ParametersChanged() {}
  virtual void Activate() { ApplyField(); }

  bool IsPending() const { return m_pending; }

 protected:
  PLevelPhysics* GetLevelPhysics() const;
  // The object of the parent group with that name, or null.
  PObject* FindObject(const char* name) const;
  void RunStateChange();

 private:
  bool m_pending = false;
};

// A force field that only keeps its parameters (for files and scripts).
class PPxBasicForceField : public PPxForceField {
  PNODE_CLASS(PPxBasicForceField, PPxForceField)

 public:
  PNode* Clone(PNode* target) override;

  int m_coordinates = 2;
  PVec3 m_constantForce{-30.0f, 4.0f, 0.0f};
  PVec3 m_positionTarget{3.0f, 0.0f, 0.0f};
  PVec3 m_radialForce{10.0f, -5.0f, 0.0f};
  PVec3 m_noise{1.3f, 1.3f, 1.3f};
  PVec3 m_velocityTarget{0.0f, 0.0f, 30.0f};
};

// A magnet field: its object (named like the node) draws as wireframe; its parameters are
// kept, nothing is applied.
class PPxMagnetField : public PPxForceField {
  PNODE_CLASS(PPxMagnetField, PPxForceField)

 public:
  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // Reads the magnet object's world position.
  void ApplyField() override;
  PObject* GetMagnetObject() const { return m_magnet.Get(); }

  int m_magnetOn = 0;
  float m_forceMagnitude = 100.0f;

 private:
  PNodeHandle<PObject> m_magnet;
};

// An explosion: triggered, it grows the kinematic trigger sphere "triggerSphere" of its
// character from its centre to its radius over its duration, damages every actor that enters
// the sphere once per run (full strength at the centre, half at the rim) and pushes the dynamic
// ones away from the centre, never downwards, while they stay inside.
class PPxExplosion : public PPxForceField {
  PNODE_CLASS(PPxExplosion, PPxForceField)

 public:
  PPxExplosion();
  ~PPxExplosion() override;
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  void InitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  void ResetPhysics() override;
  // Start and stop at state changes; the sphere's growth while running.
  void FrameMovePhysics(float dt) override;
  // The push on the actors inside, every frame while running.
  void FrameMove(float dt) override;
  // "trigger" starts a run.
  void EventIn(const char* name, PDNode* sender) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Centre at the transform object, the sphere moved there, eExplosionTriggered.
  void Activate() override;

  void SetTrigger(int value);
  void SetForce(float value);
  void SetVelocityTarget(float value);
  void SetNoise(float value);

  bool IsRunning() const { return m_running; }
  float GetCurrentRadius() const { return m_currentRadius; }
  float GetElapsed() const { return m_elapsed; }
  const PVec3& GetCentre() const { return m_centre; }
  PPxActor* GetTriggerSphere() const { return m_sphere.Get(); }
  // The object named TransformName whose world position the centre takes, or null.
  PObject* GetTransformObject() const { return m_transform.Get(); }
  PNodeHandleArray<PPxActor>& GetTouchedActors() { return m_touched; }
  PNodeHandleArray<PPxActor>& GetPushedActors() { return m_pushed; }

  // Attributes.
  float m_radius = 5.0f;
  float m_duration = 1.0f;
  float m_touchForce = -1.0f;
  float m_force = 100.0f;
  float m_velocityTarget = 100.0f;
  float m_noise = 1.0f;
  float m_pressureWaveThickness = 0.5f;
  int m_trigger = 0;
  PString m_transformName;
  int m_useForceField = 1;

 private:
  void Start();
  void Stop();
  void UpdateSphere();
  void Listen(bool on);
  void OnEntered(PPxParams& trigger);
  void OnLeft(PPxParams& trigger);
  // The strength f at the distance r: f at the centre, f / 2 at the rim and beyond.
  float Strength(float r, float f) const;

  float m_currentRadius = 0.001f;
  float m_elapsed = 0.0f;
  bool m_running = false;
  bool m_listening = false;
  int m_lastState = -1;
  PVec3 m_centre{0.0f, 0.0f, 0.0f};
  PNodeHandle<PObject> m_transform;
  PNodeHandle<PPxActor> m_sphere;
  PNodeHandleArray<PPxActor> m_touched;
  PNodeHandleArray<PPxActor> m_pushed;
};
