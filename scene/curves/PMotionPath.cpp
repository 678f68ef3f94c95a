/*
 * Turns a parameter u into a place on a named curve and, when the target is a char ref, strings
 * the character's numbered trailing parts out behind it. InitOnce has to run first: it looks up
 * the curve and builds one constraint per part. After that SetuValue moves the head and hands the
 * same head point to the constraints, which work relative to it because the parts belong to the
 * character that the head carries.
 */
#include "scene/curves/PMotionPath.h"

#include <cstdio>
#include <cstring>

#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/PObject.h"
#include "scene/curves/PCurve.h"
#include "scene/curves/PCurveGroups.h"
#include "scene/curves/PMPathConstrain.h"

PNODE_DESCRIPTION(PMotionPath) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&PMotionPath::GetuValue, &PMotionPath::SetuValue>("uValue").Listed(0),
      Attr::Property<ATTRTYPE_STRING, "MotionCurveName", &PMotionPath::GetMotionCurveName,
                     &PMotionPath::SetMotionCurveName>()
          .Listed(1),
      Attr::String<&PBehaviour::GetTargetName, &PBehaviour::SetTargetName>("TargetName").Listed(2),
      Script::Method<&PMotionPath::GetuValue>("GetuValue"),
      Script::Action<&PMotionPath::SetuValue>("SetuValue"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "MotionPath",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PMotionPath);

PNODE_DESCRIPTION(PMPathConstrain) {
  static constexpr PClassDescription kDescription{
      .typeName = "MPathConstrain",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PMPathConstrain);

PMotionPath::~PMotionPath() { DeleteConstraints(); }

// The lambda passes on just the curve's name; the copy finds its own curve and builds its own
// constraints when its InitOnce runs.
PNode* PMotionPath::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PMotionPath& self, PMotionPath& copy) {
    copy.m_motionCurveName = self.m_motionCurveName;
  });
}

// Each constraint is cleaned up before DeleteAll frees it. FinalCleanup and the destructor both
// come through here.
void PMotionPath::DeleteConstraints() {
  for (PMPathConstrain* constraint : m_constraints) {
    if (constraint != nullptr) {
      constraint->FinalCleanup();
    }
  }
  m_constraints.DeleteAll();
}

void PMotionPath::FinalCleanup() {
  PBehaviour::FinalCleanup();
  m_motionCurve = nullptr;
  DeleteConstraints();
}

void PMotionPath::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  m_motionCurve = nullptr;
  // A missing object, or one whose shape is no curve, leaves m_motionCurve null, and SetuValue
  // then returns 0.
  PObject* holder = PCurveGroups::GetObjectByName(group, m_motionCurveName.c_str());
  PShape* shape = holder != nullptr ? holder->GetShape() : nullptr;
  PCurve* curve = nullptr;
  if (shape != nullptr && shape->IsOfType(PCurve::s_typeId)) {
    curve = static_cast<PCurve*>(shape);
    m_motionCurve = curve;
  }
  PNode* first = GetTarget();
  if (first == nullptr || !first->IsOfType(PObject::s_typeId)) {
    return;
  }
  // AsCharRef serves only as a test; the calls below take the PObject pointer itself.
  PObject* charRef =
      static_cast<PObject*>(first)->AsCharRef() != nullptr ? static_cast<PObject*>(first) : nullptr;
  if (charRef == nullptr) {
    return;
  }
  MotionPathCharRefs().SetMovedByMotionPath(charRef, 1);
  PDNode* character = Characters().GetCharacter(charRef);
  if (character == nullptr) {
    return;
  }
  // Parts must be numbered without a gap, since the search stops at the first missing name: with
  // trail1, trail2 and trail4, only the first two follow. The longest name, trail999, fits the
  // buffer.
  for (int i = 1; i <= kMaxTrails; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "trail%d", i);
    PObject* part = PCurveGroups::GetObjectByName(character, name);
    if (part == nullptr) {
      break;
    }
    PMPathConstrain* constraint = PMPathConstrain::CreateNamed(part->GetName());
    if (constraint == nullptr) {
      break;
    }
    // The part's x is read once, here, as its distance from the head; moving the part later
    // doesn't change that offset.
    constraint->InitForObject(part, curve);
    m_constraints.Add(constraint);
  }
}

int PMotionPath::SetuValue(float u) {
  PNode* target = GetTarget();
  if (target == nullptr || !target->IsOfType(PObject::s_typeId)) {
    return 0;
  }
  PCurve* curve = m_motionCurve.Get();
  if (curve == nullptr) {
    return 0;
  }
  // With u = 0.25 on a curve 200 long the head goes to distance 50. The parts come after it
  // because each uses this point as its origin.
  PVec3 p;
  curve->GetPointAtDistance(p, u * curve->GetLength());
  static_cast<PObject*>(target)->SetPosition(p);
  int result = 1;
  for (PMPathConstrain* constraint : m_constraints) {
    result = constraint->Update(u, p, 0);
  }
  return result;
}

void PMPathConstrain::FinalCleanup() {
  m_target = nullptr;
  m_curve = nullptr;
  PNode::FinalCleanup();
}

// Clears the back-wheel offset too, so a target without wheels doesn't inherit the previous one.
// It must run before BackWheelOffsetFrom, which subtracts m_offset.
void PMPathConstrain::Bind(PObject* target, PCurve* curve, float offset) {
  SetNodeState(kInitialized);
  m_target = target;
  m_curve = curve;
  m_offset = offset;
  m_backWheelOffset = 0.0f;
}

void PMPathConstrain::InitForObject(PObject* object, PCurve* curve) {
  Bind(object, curve, object != nullptr ? object->GetPosition().x : 0.0f);
  m_backWheelOffset = BackWheelOffsetFrom(object);
}

void PMPathConstrain::InitForCharRef(PObject* charRef, PCurve* curve) {
  Bind(charRef, curve, 0.0f);
  PDNode* character = charRef != nullptr ? Characters().GetCharacter(charRef) : nullptr;
  m_backWheelOffset = BackWheelOffsetFrom(PCurveGroups::GetObjectByName(character, "backWheels"));
}

float PMPathConstrain::BackWheelOffsetFrom(PObject* node) const {
  if (node == nullptr) {
    return 0.0f;
  }
  PObject* wheels = node;
  if (std::strcmp(node->GetName(), "backWheels") != 0) {
    PDNode* found = node->GetChildByName("backWheels");
    wheels = found != nullptr && found->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(found)
                                                                    : nullptr;
  }
  if (wheels == nullptr) {
    return 0.0f;
  }
  // Wheels at x = -5 in the character's space, on a part with offset -3, give -2: Update then
  // samples the curve 2 behind the part.
  PVec3 p;
  wheels->GetWorldPosition(p);
  if (const PMatrix* inverse = PCurveGroups::GetInverseRootMatrix(wheels)) {
    Vec3TransformPoint(p, p, *inverse);
  }
  return p.x - m_offset;
}

int PMPathConstrain::Update(float u, const PVec3& head, int setPosition) {
  PObject* target = m_target.Get();
  PCurve* curve = m_curve.Get();
  if (target == nullptr || curve == nullptr) {
    return 0;
  }
  const float d = curve->GetLength() * u + m_offset;
  // An offset of 0 means the target is the head itself, so pos stays at the origin of the
  // head-relative space.
  PVec3 pos{0.0f, 0.0f, 0.0f};
  if (m_offset != 0.0f) {
    PVec3 q1;
    curve->GetPointAtDistance(q1, d);
    Vec3Sub(pos, q1, head);
    target->SetPosition(pos);
  }
  PVec3 q2, back, dir;
  curve->GetPointAtDistance(q2, d + m_backWheelOffset);
  Vec3Sub(back, q2, head);
  Vec3Sub(dir, pos, back);
  // Dropping y before normalizing keeps dir at unit length for a flat target.
  if (m_flat != 0) {
    dir.y = 0.0f;
  }
  Vec3Normalize(dir, dir);
  // A horizontal perpendicular of dir: dir (1, 0, 0) gives at (0, 0, 1), and their cross product
  // gives up (0, 1, 0). Since at has no y, the target pitches with the curve but doesn't roll.
  PVec3 at{-dir.z, 0.0f, dir.x};
  Vec3Normalize(at, at);
  PVec3 up{0.0f, 1.0f, 0.0f};
  if (m_flat == 0) {
    Vec3Cross(up, at, dir);
    Vec3Normalize(up, up);
  }
  PMatrix rows;
  MatrixIdentity(rows);
  rows.m[0] = dir.x;
  rows.m[1] = dir.y;
  rows.m[2] = dir.z;
  rows.GetUp() = up;
  rows.GetAt() = at;
  PQuat q;
  QuatFromMatrix(q, rows);
  // Trailing parts were already positioned above by their offset; a char ref with offset 0 gets
  // its position here, from head.
  if (setPosition != 0) {
    target->SetRotationAndPosition(q, head);
  } else {
    target->SetQuaternion(q);
  }
  return 1;
}
