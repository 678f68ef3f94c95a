#pragma once
#include "core/PVector.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PObject.h"
#include "scene/curves/PCurve.h"

// Places and turns one node along a curve: the trailing parts of a motion path's char ref
// (each behind the head by its own x position) and the traffic cars on their lanes. The
// node faces along the curve from its back wheels.
class PMPathConstrain : public PNode {
  PNODE_CLASS(PMPathConstrain, PNode)

 public:
  PMPathConstrain() = default;

  // Forgets target and curve; the node state becomes cleaned up.
  void FinalCleanup() override;

  void SetFlat(int flag) { m_flat = flag; }
  int GetFlat() const { return m_flat; }
  // Offset = the object's x position, target = the object, back-wheel offset from the
  // object's "backWheels" (itself or its descendant of that name).
  void InitForObject(PObject* object, PCurve* curve);
  // Offset 0, target = the char ref, back-wheel offset from its character's object named
  // "backWheels".
  void InitForCharRef(PObject* charRef, PCurve* curve);
  // Places the target at u x length + offset along the curve relative to the head point and
  // turns it to face along the curve; with setPosition the rotation and the head point are
  // set together, else only the rotation. 0 without a target or a curve.
  int Update(float u, const PVec3& head, int setPosition);

  PObject* GetTarget() const { return m_target.Get(); }
  PCurve* GetCurve() const { return m_curve.Get(); }
  float GetOffset() const { return m_offset; }
  float GetBackWheelOffset() const { return m_backWheelOffset; }

 private:
  void Bind(PObject* target, PCurve* curve, float offset);
  // The x of the "backWheels" object in the space of the character that holds it, minus the
  // offset; 0 without such an object.
  float BackWheelOffsetFrom(PObject* node) const;

  PNodeHandle<PObject> m_target;
  PNodeHandle<PCurve> m_curve;
  float m_offset = 0.0f;
  float m_backWheelOffset = 0.0f;
  int m_flat = 0;
};
