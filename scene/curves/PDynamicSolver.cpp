/*
 * Makes an object swing behind its animation by simulating one point, the tip, at distance 1 along
 * the object's x axis. Bind records the rest pose, Integrate moves the tip by velocity, goal pull
 * and gravity, and Apply turns the object towards the tip. Bind must come first, and Apply after
 * Integrate, because Apply limits the tip and writes back the position that the next Integrate
 * starts from.
 */
#include "scene/curves/PDynamicSolver.h"

#include <cmath>

#include "core/PQuat.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

constexpr PVec3 kXAxis{1.0f, 0.0f, 0.0f};
constexpr float kGravityScale = -3.25f;
constexpr float kGoalDamping = 0.15f;
constexpr float kMinForward = 0.1f;

// Right (cos, sin, 0), up (-sin, cos, 0), at (0, 0, 1).
PMatrix RotationZ(float angle) {
  PMatrix m;
  MatrixIdentity(m);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  m.m[0] = c;
  m.m[1] = s;
  m.m[4] = -s;
  m.m[5] = c;
  return m;
}

// v through the transpose of M's rotation (the inverse of a pure rotation).
PVec3 InverseRotate(const PVec3& v, const PMatrix& M) {
  const float* m = M.m;
  return PVec3{v.x * m[0] + v.y * m[1] + v.z * m[2], v.x * m[4] + v.y * m[5] + v.z * m[6],
               v.x * m[8] + v.y * m[9] + v.z * m[10]};
}

// Rounding can push a normalised component just past 1, where asin would give NaN.
float ClampedAsin(float x) { return std::asin(x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x)); }

}  // namespace

PDynamicSolver::PDynamicSolver() { MatrixIdentity(m_restMatrix); }

PMatrix PDynamicSolver::ParentWorldMatrix() const {
  PMatrix m;
  MatrixIdentity(m);
  PObject* parent = m_object != nullptr ? m_object->GetParentObject() : nullptr;
  if (parent != nullptr) {
    m = parent->GetWorldMatrix();
  }
  return m;
}

void PDynamicSolver::Bind(PObject* object, const IDynamicSettings* dynamic) {
  m_object = object;
  // The pointer is kept and read by Integrate and Apply, so the settings must stay alive while
  // bound.
  m_dynamic = dynamic;
  MatrixIdentity(m_restMatrix);
  if (object != nullptr && object->GetFrame() != nullptr) {
    m_restMatrix = object->GetFrame()->GetModelling();
  }
  Vec3TransformPoint(m_restTip, kXAxis, m_restMatrix);
  m_velocity = PVec3{0.0f, 0.0f, 0.0f};
  if (object != nullptr) {
    Vec3TransformPoint(m_tip, kXAxis, object->GetWorldMatrix());
  }
}

void PDynamicSolver::Integrate(float dt) {
  if (m_object == nullptr || m_dynamic == nullptr) {
    return;
  }
  PVec3 animated;
  Vec3TransformPoint(animated, kXAxis, m_object->GetWorldMatrix());
  // The lag is added whole while the drag scales with dt: velocity 2, lag 1 and dt 0.1 give 2 + 1
  // - 0.2 = 2.8.
  m_velocity.x += (animated.x - m_tip.x) - dt * m_velocity.x;
  m_velocity.y += (animated.y - m_tip.y) - dt * m_velocity.y;
  m_velocity.z += (animated.z - m_tip.z) - dt * m_velocity.z;

  const float goalWeight = m_dynamic->GetGoalWeight();
  if (goalWeight > 0.0f) {
    const PMatrix parent = ParentWorldMatrix();
    PVec3 local;
    Vec3InverseTransformPoint(local, parent, animated);
    PVec3 pull;
    Vec3Sub(pull, m_restTip, local);
    // The pull was measured in parent space, but the velocity is in world space; as a direction it
    // takes no translation.
    Vec3TransformVector(pull, pull, parent);
    m_velocity.x += goalWeight * pull.x;
    m_velocity.y += goalWeight * pull.y;
    m_velocity.z += goalWeight * pull.z;
    // The power makes the damping independent of the step size: one second leaves 0.15 of the
    // velocity, whether taken as one step or as ten.
    Vec3Scale(m_velocity, m_velocity, std::pow(kGoalDamping, dt));
  }
  const float gravity = m_dynamic->GetGravity();
  if (gravity > 0.0f) {
    m_velocity.y += dt * (gravity * kGravityScale);
  }
  m_tip.x += dt * m_velocity.x;
  m_tip.y += dt * m_velocity.y;
  m_tip.z += dt * m_velocity.z;
}

void PDynamicSolver::Apply() {
  if (m_object == nullptr || m_dynamic == nullptr) {
    return;
  }
  PVec3 s;
  Vec3InverseTransformPoint(s, ParentWorldMatrix(), m_tip);
  PVec3 offset;
  Vec3Sub(offset, s, m_restTip);
  const float distance = Vec3Length(offset);
  const float limit = m_dynamic->GetAngleLimit();
  // The limit is a distance from the rest tip, not an angle. With limit 0.2 and distance 0.5, k is
  // 0.4 and the offset shrinks to length 0.2.
  if (distance > limit) {
    const float k = limit / distance;
    s = PVec3{m_restTip.x + offset.x * k, m_restTip.y + offset.y * k, m_restTip.z + offset.z * k};
  }
  Vec3InverseTransformPoint(s, m_restMatrix, s);
  // Keeps the tip in front of the object, so flat cannot be zero and both angles stay within the
  // quarter turns that asin can tell apart.
  if (s.x < kMinForward) {
    s.x = kMinForward;
  }
  Vec3Normalize(s, s);

  PVec3 flat{s.x, 0.0f, s.z};
  Vec3Normalize(flat, flat);
  const float yaw = ClampedAsin(flat.z);
  PMatrix yawMatrix;
  MatrixRotationY(yawMatrix, -yaw);

  PVec3 unYawed = InverseRotate(s, yawMatrix);
  // With the yaw taken out, y alone gives the pitch: a tip of (0.6, 0.8, 0) has no yaw and a pitch
  // of about 53 degrees.
  unYawed.z = 0.0f;
  Vec3Normalize(unYawed, unYawed);
  const PMatrix pitchMatrix = RotationZ(ClampedAsin(unYawed.y));

  // Row vectors: the pitch acts first, then the yaw, then the rest matrix.
  PMatrix turned;
  MatrixMultiply4x4(yawMatrix, pitchMatrix, turned);
  MatrixMultiply4x4(m_restMatrix, turned, turned);
  PQuat rotation;
  QuatFromMatrix(rotation, turned);
  m_object->SetQuaternion(rotation);

  // Reads the tip back from the turned object, so that limits applied above also hold for the next
  // step's lag.
  Vec3TransformPoint(m_tip, kXAxis, m_object->GetWorldMatrix());
}

void PDynamicSolver::MirrorX(PVec3& v) const {
  PDNode* parentGroup = m_object != nullptr ? m_object->GetParentGroup() : nullptr;
  PGroup* group = dynamic_cast<PGroup*>(parentGroup);
  if (group == nullptr || group->GetMirrored() == 0) {
    return;
  }
  PMatrix frame;
  MatrixIdentity(frame);
  if (const float* root = group->GetRootMatrix()) {
    for (int i = 0; i < 16; ++i) {
      frame.m[i] = root[i];
    }
  }
  // The transpose serves as the inverse, which needs a root matrix without scale. With an identity
  // root, (1, 2, 3) becomes (-1, 2, 3).
  PVec3 local = InverseRotate(v, frame);
  local.x = -local.x;
  Vec3TransformVector(v, local, frame);
}
