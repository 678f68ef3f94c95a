#pragma once
#include "core/PMatrix.h"
#include "core/PVector.h"

class PObject;

// The three settings a solver reads from the behaviour that owns it.
class IDynamicSettings {
 public:
  virtual ~IDynamicSettings() = default;
  virtual float GetGoalWeight() const = 0;
  virtual float GetGravity() const = 0;
  virtual float GetAngleLimit() const = 0;
};

// Secondary motion for one object: a simulated tip one unit out along the object's local x
// axis follows the animated tip through a damped spring, is pulled back toward its rest
// place and down by gravity, and the object is turned so that its x axis points at it. The
// solver works in the space of the object's parent object, or in world space when the
// object has none.
class PDynamicSolver {
 public:
  PDynamicSolver();
  virtual ~PDynamicSolver() = default;

  // Rest matrix = the object's modelling matrix, rest tip = (1, 0, 0) through it, velocity
  // 0, tip = (1, 0, 0) through the object's world matrix.
  void Bind(PObject* object, const IDynamicSettings* dynamic);
  // Steps the tip's velocity and position by dt. Nothing while unbound.
  void Integrate(float dt);
  // Turns the object toward the tip (within the angle limit of its rest tip, never
  // backward), then puts the tip on the turned object's x axis. Nothing while unbound.
  void Apply();
  // When the parent group is mirrored, v's x is negated in the frame of the group's root
  // matrix.
  void MirrorX(PVec3& v) const;

  PObject* GetObject() const { return m_object; }
  const PMatrix& GetRestMatrix() const { return m_restMatrix; }
  const PVec3& GetRestTip() const { return m_restTip; }
  const PVec3& GetTip() const { return m_tip; }
  const PVec3& GetVelocity() const { return m_velocity; }

 private:
  // The parent object's world matrix; the identity without a parent object.
  PMatrix ParentWorldMatrix() const;

  PObject* m_object = nullptr;
  const IDynamicSettings* m_dynamic = nullptr;
  PMatrix m_restMatrix{};
  PVec3 m_restTip{0.0f, 0.0f, 0.0f};
  PVec3 m_tip{0.0f, 0.0f, 0.0f};
  PVec3 m_velocity{0.0f, 0.0f, 0.0f};
};
