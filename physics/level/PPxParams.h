#pragma once
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PDNode.h"
#include "engine/PEventParameter.h"
#include "engine/PNode.h"

struct PxContactPair;
class PLevelPhysics;

// The record that travels with contact and trigger events: the two nodes, the contact point,
// normal and force, and the damage a contact does to one of the two actors by the damage
// tables. It is its own event parameter (node kind). For a contact, node A is the node of the
// pair's first actor; for a trigger crossing, node A is the other node and node B the trigger.
class PPxParams : public PNode, public PEventParameter {
  PNODE_CLASS(PPxParams, PNode)

 public:
  // Node A, node B, force, validity and the reserved words cleared; point and normal stay.
  void Clear();
  PDNode* GetNodeA() const { return m_nodeA; }
  PDNode* GetNodeB() const { return m_nodeB; }
  void SetNodes(PDNode* a, PDNode* b) {
    m_nodeA = a;
    m_nodeB = b;
  }
  // Node A when it is a character controller, else node B when it is one, else null.
  PDNode* GetController() const;
  const PVec3& GetContactPoint() const { return m_contactPoint; }
  const PVec3& GetContactNormal() const { return m_contactNormal; }
  int GetPointValid() const { return m_pointValid; }
  int GetNormalValid() const { return m_normalValid; }
  float GetForce() const { return m_force; }
  void SetForce(float force) { m_force = force; }
  // The rotation that turns +Y onto the contact normal (shared result, overwritten by the
  // next call).
  const PQuat& GetContactOrientation() const;
  // From a contact pair: point and normal of its first point (nothing when it has none) and,
  // on touch found, force := 50 x the sum of the impulse lengths of up to 32 points. Without
  // a pair: the point is node A's position, the normal the unit vector from B to A ((0, 1, 0)
  // when they meet), force unchanged. One fill at a time (a shared extraction buffer).
  void FillFromContact(const PxContactPair* pair, bool touchFound);
  // The average over the damage types the other node deals (DealtDamage > 0) of this actor's
  // ReceivedDamage of that type times the dealt damage; 0 when nothing counts.
  float GetDamageFactor(PDNode* actor, PLevelPhysics& physics) const;
  float GetDamage(PDNode* actor, PLevelPhysics& physics) const {
    return m_force * GetDamageFactor(actor, physics);
  }

  // The event parameter's node is the record itself.
  PNode* GetNode() override { return this; }
  int GetKind() const override { return kNode; }

 private:
  PDNode* m_nodeA = nullptr;
  PDNode* m_nodeB = nullptr;
  float m_force = -1.0f;
  PVec3 m_contactPoint{0.0f, 0.0f, 0.0f};
  PVec3 m_contactNormal{0.0f, 0.0f, 0.0f};
  int m_pointValid = 0;
  int m_normalValid = 0;
  int m_reserved[2] = {0, 0};
};
