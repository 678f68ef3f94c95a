/*
 * Fills the contact record and works out damage from it. The nodes must be set first, because both
 * a fill without a pair and the damage factor read them. FillFromContact then sets point, normal
 * and, for a new touch, the force, which GetDamage multiplies by the factor from the two actors'
 * damage tables. A fill may leave force or validity flags as they were, so a reused record needs
 * Clear beforehand.
 */
#include "physics/level/PPxParams.h"

#include <cmath>

#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxMaterialTables.h"
#include "platform/px/PxPhysics.h"
#include "scene/nodes/IPxNodes.h"

PNODE_DESCRIPTION(PPxParams) {
  using C = PPxParams;
  static PVec3 Point(C & c) { return c.GetContactPoint(); }
  static PVec3 Normal(C & c) { return c.GetContactNormal(); }
  // Returned by value, so a script's copy does not change when a later call overwrites the shared
  // quaternion.
  static PQuat Orientation(C & c) { return c.GetContactOrientation(); }
  static constexpr PClassRow kRows[] = {
      Script::Method<&Point>("GetContactPoint"),
      Script::Method<&Normal>("GetContactNormal"),
      Script::Method<&Orientation>("GetContactOrientation"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PxParams", .rows = kRows};
};
PNODE_DEFINE(PPxParams);

namespace {

IPxObject* RecordPxObject(PDNode* node) {
  // The type check must come before the cast, as a record can hold nodes that are not PObject;
  // those count as having no physics object.
  if (node == nullptr || !node->IsOfType(PObject::s_typeId)) {
    return nullptr;
  }
  return static_cast<PObject*>(node)->AsPxObject();
}

// The extraction buffer of every fill (fills run one at a time, inside the scene's fetch).
PxContactPairPoint g_points[32];

// Where a node stands for a fill without a pair: a physics object's world position.
PVec3 PositionOf(PDNode* node) {
  if (IPxObject* object = RecordPxObject(node)) {
    return object->GetWorldPositionValue();
  }
  return PVec3{0.0f, 0.0f, 0.0f};
}

PPxActorDamageParams* DamageParamsOf(PDNode* node, PLevelPhysics& physics) {
  if (IPxObject* actor = RecordPxObject(node)) {
    return physics.GetDamageParams(actor->GetDamageTypeName());
  }
  return physics.GetDamageParams("");
}

}  // namespace

void PPxParams::Clear() {
  m_nodeA = nullptr;
  m_nodeB = nullptr;
  // A cleared record has force 0, while a newly built one starts at -1.
  m_force = 0.0f;
  m_pointValid = 0;
  m_normalValid = 0;
  m_reserved[0] = 0;
  m_reserved[1] = 0;
}

PDNode* PPxParams::GetController() const {
  const int controller = FindTypeId("PPxController");
  if (controller == 0) {
    return nullptr;
  }
  if (m_nodeA != nullptr && m_nodeA->IsOfType(controller)) {
    return m_nodeA;
  }
  if (m_nodeB != nullptr && m_nodeB->IsOfType(controller)) {
    return m_nodeB;
  }
  return nullptr;
}

const PQuat& PPxParams::GetContactOrientation() const {
  static PQuat s_orientation{0.0f, 0.0f, 0.0f, 1.0f};
  const PVec3& n = m_contactNormal;
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // Written as a negated test so that a NaN length also ends in the identity rotation.
  if (!(length > 1e-6f)) {
    s_orientation = PQuat{0.0f, 0.0f, 0.0f, 1.0f};
    return s_orientation;
  }
  const float x = n.x / length;
  const float y = n.y / length;
  const float z = n.z / length;
  // Half-way quaternion from +Y to n: axis Y x n, w = 1 + Y.n.
  float qx = z;
  float qy = 0.0f;
  float qz = -x;
  float qw = 1.0f + y;
  // Near -Y both the axis and w shrink to zero, and normalising would divide by almost nothing.
  if (qw < 1e-6f) {
    // Opposite: half a turn about X.
    s_orientation = PQuat{1.0f, 0.0f, 0.0f, 0.0f};
    return s_orientation;
  }
  // For the normal (1, 0, 0) the raw values are (0, 0, -1, 1) and q is 1.414, giving (0, 0,
  // -0.707, 0.707): a quarter turn about Z that takes +Y to +X.
  const float q = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  s_orientation = PQuat{qx / q, qy / q, qz / q, qw / q};
  return s_orientation;
}

void PPxParams::FillFromContact(const PxContactPair* pair, bool touchFound) {
  if (pair == nullptr) {
    const PVec3 a = PositionOf(m_nodeA);
    const PVec3 b = PositionOf(m_nodeB);
    m_contactPoint = a;
    const PVec3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    // The limit is on the squared distance, so nodes closer than 0.001 count as meeting.
    if (squared > 1e-6f) {
      const float length = std::sqrt(squared);
      m_contactNormal = PVec3{d.x / length, d.y / length, d.z / length};
    } else {
      m_contactNormal = PVec3{0.0f, 1.0f, 0.0f};
    }
    m_pointValid = 1;
    m_normalValid = 1;
    return;
  }
  if (pair->extractContacts(g_points, 1) == 0) {
    return;
  }
  m_contactNormal = PVec3{g_points[0].normal.x, g_points[0].normal.y, g_points[0].normal.z};
  m_normalValid = 1;
  m_contactPoint = PVec3{g_points[0].position.x, g_points[0].position.y, g_points[0].position.z};
  m_pointValid = 1;
  if (!touchFound) {
    return;
  }
  // This overwrites the shared buffer, which is why point and normal were copied out first. Two
  // points with impulse lengths 0.2 and 0.3 give a force of 25.
  const PxU32 count = pair->extractContacts(g_points, 32);
  float sum = 0.0f;
  for (PxU32 i = 0; i < count; ++i) {
    sum += g_points[i].impulse.magnitude();
  }
  m_force = 50.0f * sum;
}

float PPxParams::GetDamageFactor(PDNode* actor, PLevelPhysics& physics) const {
  // An actor that is neither node is treated like node B, so pass one of the record's two nodes.
  PDNode* other = actor == m_nodeA ? m_nodeB : m_nodeA;
  PPxActorDamageParams* own = DamageParamsOf(actor, physics);
  PPxActorDamageParams* theirs = DamageParamsOf(other, physics);
  if (theirs == nullptr || theirs->GetTypes().GetCount() == 0) {
    return 0.0f;
  }
  float sum = 0.0f;
  int n = 0;
  for (PPxDamageTypeParams* dealt : theirs->GetTypes()) {
    if (!(dealt->m_dealtDamage > 0.0f)) {
      continue;
    }
    // A type this actor does not list adds 0 but still counts in the average. If the other node
    // deals 2 of "a" and 1 of "b", and this actor receives 0.5 of "a" only, the factor is (1 + 0)
    // / 2 = 0.5.
    PPxDamageTypeParams* received = own != nullptr ? own->FindType(dealt->GetName()) : nullptr;
    sum += (received != nullptr ? received->m_receivedDamage : 0.0f) * dealt->m_dealtDamage;
    ++n;
  }
  return n > 0 && sum > 0.0f ? sum / float(n) : 0.0f;
}
