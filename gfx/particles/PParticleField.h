#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

struct PParticle;
class PObject;

// A behaviour that changes the velocity of the particles of the emitters naming it. The
// emitter calls UpdateField on the main thread before its step (at most once a frame for a
// field, however many emitters share it) and ApplyToParticle for each particle it moves, on
// whichever thread runs the step; ApplyToParticle only reads what UpdateField left. The base
// has no effect and is never frame-moved.
class PParticleField : public PBehaviour {
  PNODE_CLASS(PParticleField, PBehaviour)

 public:
  PParticleField();

  // The field's values of this step (main thread).
  virtual void UpdateField(float dt) {}
  // The particle's velocity changed by the field over dt.
  virtual void ApplyToParticle(PParticle& particle, float dt) {}

  // UpdateField unless the field was updated in this particle frame already.
  void UpdateFieldForFrame(float dt, std::uint32_t frame);

 private:
  std::uint32_t m_updatedFrame = 0;
  bool m_updated = false;
};

// Pulls particles towards the world position of a centre object with a constant
// acceleration Gravity (negative pushes away). The centre object is looked up once, at
// initialisation; without one the centre stays where it was (the origin at first).
//
// Block: Gravity (float), CenterObject (string).
class PRadialField : public PParticleField {
  PNODE_CLASS(PRadialField, PParticleField)

 public:
  PRadialField() = default;

  PNode* Clone(PNode* target) override;
  // Only the node state becomes "cleaned up".
  void FinalCleanup() override;
  // The behaviour's pass, then the centre object by name from the group.
  void InitOnce(PDNode* group) override;
  // The centre := the centre object's world position.
  void UpdateField(float dt) override;
  // v -= Gravity x dt x the unit vector from the centre to the particle ((1, 0, 0) at it).
  void ApplyToParticle(PParticle& particle, float dt) override;

  float GetGravity() const { return m_gravity; }
  void SetGravity(float gravity) { m_gravity = gravity; }
  const char* GetCenterObject() const { return m_centerObjectName.c_str(); }
  // The name only; it is resolved at initialisation.
  void SetCenterObject(const char* name) { m_centerObjectName = name != nullptr ? name : ""; }
  const PVec3& GetCenter() const { return m_center; }

 private:
  PVec3 m_center{0.0f, 0.0f, 0.0f};
  float m_gravity = 0.5f;
  PString m_centerObjectName;
  PNodeHandle<PObject> m_centerObject;
};

// A constant acceleration Force on every particle.
//
// Block: Force (vec3).
class PParticleForceField : public PParticleField {
  PNODE_CLASS(PParticleForceField, PParticleField)

 public:
  PParticleForceField() = default;

  PNode* Clone(PNode* target) override;
  // v += dt x Force.
  void ApplyToParticle(PParticle& particle, float dt) override;

  const PVec3& GetForce() const { return m_force; }
  void SetForce(const PVec3& force) { m_force = force; }

 protected:
  PVec3 m_force{0.0f, 0.0f, 0.0f};
};

// Radial, axial and circumferential pushes about the local Y axis of the scene object that
// carries the field's own name (the object is hidden). Without that object it does nothing.
//
// Block: RadialForce, AxialForce, CircumferenceForce (floats).
class PCylinderField : public PParticleField {
  PNODE_CLASS(PCylinderField, PParticleField)

 public:
  PCylinderField() = default;

  PNode* Clone(PNode* target) override;
  // The behaviour's pass, then the axis object of the field's name, hidden.
  void PostInitOnce(PDNode* group) override;
  // The axis object's world matrix and its affine inverse.
  void UpdateField(float dt) override;
  // The force in the axis object's space, turned into world space, times dt, added to v.
  void ApplyToParticle(PParticle& particle, float dt) override;

  float GetRadialForce() const { return m_radialForce; }
  void SetRadialForce(float force) { m_radialForce = force; }
  float GetAxialForce() const { return m_axialForce; }
  void SetAxialForce(float force) { m_axialForce = force; }
  float GetCircumferenceForce() const { return m_circumferenceForce; }
  void SetCircumferenceForce(float force) { m_circumferenceForce = force; }
  PObject* GetAxisObject() const { return m_axisObject.Get(); }

 private:
  float m_radialForce = 0.0f;
  float m_axialForce = 0.0f;
  float m_circumferenceForce = 0.0f;
  PNodeHandle<PObject> m_axisObject;
  bool m_hasAxis = false;
  PMatrix m_inverseWorld{};
  PMatrix m_world{};
};

// Pushes particles with acceleration Multiplier along the direction the object named Object
// moved in the last frame, and not at all while it stands still. The object is looked up on
// every update.
//
// Block: Force (vec3, the base's), Object (string), Multiplier (float).
class PParticleObjectForceField : public PParticleForceField {
  PNODE_CLASS(PParticleObjectForceField, PParticleForceField)

 public:
  PParticleObjectForceField() = default;

  PNode* Clone(PNode* target) override;
  // Tracks the object and derives Force from its move over dt (none for a dt of 0 or less).
  void UpdateField(float dt) override;
  // With a tracked object and dt > 0: v += dt x Force.
  void ApplyToParticle(PParticle& particle, float dt) override;

  const char* GetObject() const { return m_objectName.c_str(); }
  void SetObject(const char* name) { m_objectName = name != nullptr ? name : ""; }
  float GetMultiplier() const { return m_multiplier; }
  void SetMultiplier(float multiplier) { m_multiplier = multiplier; }
  PObject* GetTrackedObject() const { return m_tracked.Get(); }

 private:
  PString m_objectName;
  float m_multiplier = 1.0f;
  PNodeHandle<PObject> m_tracked;
  bool m_tracking = false;
  PVec3 m_current{0.0f, 0.0f, 0.0f};
  PVec3 m_previous{0.0f, 0.0f, 0.0f};
};
