/*
 * Answers collision and proximity questions about a gathered list of char refs, and holds the
 * geometry tests those answers rest on. The gathers walk the all list in order, ask the installed
 * char-ref provider about flags, radii, objects and acceptance, and append what passes to arrays
 * owned by the caller. Segment casts are handed to the collision master. Sphere contacts are
 * worked out here, by two triangle callbacks that share one working record. The lists must be
 * filled before a question is asked, and the query volume must be set before curve objects are
 * offered, since the stored box filters them. The group's collision code goes with the group cast
 * and with each acceptance question.
 */
#include "scene/query/PCollGroup.h"

#include <cmath>

#include "engine/PNodeDescription.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpQueryShape.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "scene/curves/PCurve.h"
#include "scene/query/PCollisionCharRefs.h"
#include "scene/query/PCollisionMaster.h"

// No attribute and none of PNode's; the script table is PNode's.
PNODE_DESCRIPTION(PCollGroup) {
  static constexpr PClassDescription kDescription{
      .typeName = "CollGroup",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PCollGroup);

namespace {

// Lets the box and triangle tests loop over coordinates by number. A number other than 0 or 1
// reads z, so callers must keep to 0, 1 and 2.
float Axis(const PVec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Leaves out the square root, so a caller compares the result with a squared reach or takes the
// root itself.
float DistanceSquared(const PVec3& a, const PVec3& b) {
  PVec3 d;
  Vec3Sub(d, a, b);
  return Vec3LengthSquared(d);
}

// The atomic of an object that the object walks test: null for an object without a shape or
// a shape without an atomic.
RpAtomic* AtomicOf(PObject* object) {
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  return shape != nullptr ? shape->GetAtomic() : nullptr;
}

// Calls visit(object) for every object of the char ref's character for it that has a shape
// with an atomic, until visit returns false; nothing without a character.
template <typename Visit>
void ForCharacterObjects(PObject* charRef, const Visit& visit) {
  ICollisionCharRefs& characters = CollisionCharRefs();
  if (!characters.HasCharacter(charRef)) {
    return;
  }
  // The count is read once before the walk, so a visitor must not change the character's object
  // list.
  const int count = characters.GetObjectCount(charRef);
  for (int i = 0; i < count; ++i) {
    PObject* object = characters.GetObject(charRef, i);
    // The atomic is checked before the visit, so visitors may use the object without a null test.
    // An object without an atomic is passed over and the walk goes on; a false answer from visit
    // is what ends it early.
    if (AtomicOf(object) != nullptr && !visit(object)) {
      return;
    }
  }
}

void RecordContact(PSphereContactRecord& record, float nearest, const PVec3& point,
                   const PVec3& normal) {
  record.nearest = nearest;
  record.point = point;
  record.normal = normal;
  // Set to 1 rather than counted up: a later, nearer contact replaces the earlier one instead of
  // being summed with it.
  record.found = 1;
}

// One touched triangle of a searched atomic, in the atomic's space: the projection of the
// centre onto the triangle, else the nearest point of its edges within the sphere. A contact
// nearer than the record's stops the atomic's search.
void* AtomicSphereCallback(RpQueryShape* shape, const PVec3* normal, float distance, void* data) {
  PSphereContactRecord& record = *static_cast<PSphereContactRecord*>(data);
  PVec3 corners[3];
  // Returning the shape asks for the next triangle, while null ends the search. A triangle with a
  // distance of zero or less, or whose corners can't be fetched, is passed over in this way.
  if (distance <= 0.0f || !RpWorld::GetQueryTriangleCorners(corners)) {
    return shape;
  }
  const PVec3& n = *normal;
  PVec3 q;
  // The corners and normal are in the atomic's space, so the centre is brought there instead of
  // moving three corners into the world.
  Vec3TransformPoint(q, record.centre, record.inverseMatrix);
  // The sphere's radius in the atomic's space: scaled as the inverse matrix scales lengths.
  const float* at = &record.inverseMatrix.m[8];
  // The squared length of one matrix row stands for the scale of all three, which holds for
  // uniform scaling. An object scaled by 2 has an inverse row of length 0.5, so s is 0.25 and a
  // radius of 4 becomes 4 * 0.5 = 2. The narrow band around 1 spares unscaled objects the square
  // root.
  const float s = at[0] * at[0] + at[1] * at[1] + at[2] * at[2];
  float localRadius = record.radius;
  if (s > 1.0005f || s < 0.9995f) {
    localRadius = record.radius * std::sqrt(s);
  }
  PVec3 p;
  // Moves the centre along the unit normal onto the triangle's plane. With normal (0, 1, 0), a
  // corner at y = 2 and the centre at y = 5, the scale is 2 - 5 = -3 and the projection lands at y
  // = 2.
  Vec3Scale(p, n, Vec3Dot(n, corners[0]) - Vec3Dot(n, q));
  Vec3Add(p, q, p);
  PVec3 worldNormal;
  // Carries the object's scale, so this normal need not have unit length; SphereContact normalises
  // it before handing it out.
  Vec3TransformVector(worldNormal, n, record.worldMatrix);
  if (PCollGroup::PointInTriangle(p, corners[0], corners[1], corners[2], n)) {
    PVec3 contact;
    Vec3TransformPoint(contact, p, record.worldMatrix);
    // The record's nearest holds a squared world distance here, but a plain distance in
    // WorldSphereCallback. The two must not be compared, so SphereContact resets it before the
    // world search.
    const float e = DistanceSquared(record.centre, contact);
    if (record.nearest > e) {
      RecordContact(record, e, contact, worldNormal);
      return nullptr;
    }
    return shape;
  }
  float smallest = PCollisionHit::kNoHit;
  for (int i = 0; i < 3; ++i) {
    // Measuring from the projection p gives the same edge point as measuring from the centre q: q
    // - p is perpendicular to the plane, so it adds the same amount to the squared distance of
    // each point in it. The index wraps so that the third edge runs from corner 2 back to corner
    // 0.
    const PVec3 k = PCollGroup::ClosestPointOnSegment(p, corners[i], corners[(i + 1) % 3]);
    // This distance is in the atomic's space and is compared with the scaled radius; the one
    // written to the record is measured again in world space.
    const float f = std::sqrt(DistanceSquared(q, k));
    if (f < smallest && f <= localRadius) {
      smallest = f;
      PVec3 contact;
      Vec3TransformPoint(contact, k, record.worldMatrix);
      const float e = DistanceSquared(record.centre, contact);
      if (record.nearest > e) {
        RecordContact(record, e, contact, worldNormal);
        return nullptr;
      }
    }
  }
  return shape;
}

// One touched triangle of the collision world, in world space; the search never stops.
void* WorldSphereCallback(RpQueryShape* shape, RpWorldSector*, const PVec3* normal, float distance,
                          void* data) {
  PSphereContactRecord& record = *static_cast<PSphereContactRecord*>(data);
  PVec3 corners[3];
  if (distance <= 0.0f || !RpWorld::GetQueryTriangleCorners(corners)) {
    return shape;
  }
  const PVec3& n = *normal;
  const PVec3& c = record.centre;
  const float offset = Vec3Dot(n, corners[0]) - Vec3Dot(n, c);
  PVec3 p;
  Vec3Scale(p, n, offset);
  Vec3Add(p, c, p);
  if (PCollGroup::PointInTriangle(p, corners[0], corners[1], corners[2], n)) {
    // With a unit normal, the plane offset is itself the distance from the centre to the
    // projection. Its sign only tells the side.
    const float b = std::fabs(offset);
    if (record.nearest > b && b <= record.radius) {
      RecordContact(record, b, p, n);
    }
    // The edges need no test here: when the projection lies inside the triangle, no edge point can
    // be nearer to the centre.
    return shape;
  }
  for (int i = 0; i < 3; ++i) {
    const PVec3 k = PCollGroup::ClosestPointOnSegment(p, corners[i], corners[(i + 1) % 3]);
    const float b = std::sqrt(DistanceSquared(k, c));
    // Each accepted contact lowers nearest, and the search runs on through the remaining
    // triangles. Contacts at 3, 2 and 2.5 therefore leave the one at 2 in the record.
    if (record.nearest > b && b <= record.radius) {
      RecordContact(record, b, k, n);
    }
  }
  return shape;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-up and lists

void PCollGroup::SetQueryBox(const PBoundingBox& box) {
  box.CopyTo(m_queryBox);
  m_queryKind = kQueryBox;
  m_queryPoints[0] = box.GetMax();
  m_queryPoints[1] = box.GetMin();
}

void PCollGroup::SetQuerySegment(const PVec3& a, const PVec3& b) {
  m_queryBox = BoxAroundPoints(a, b);
  m_queryKind = kQuerySegment;
  m_queryPoints[0] = a;
  m_queryPoints[1] = b;
}

// The query volume, mask and collision code stay as they are, so a group that is filled again for
// another query must have those set anew.
void PCollGroup::ClearLists() {
  m_otherCharRefs.Clear();
  m_pathCharRefs.Clear();
  m_allCharRefs.Clear();
  m_curveObjects.Clear();
}

void PCollGroup::AddCharRef(PObject* charRef) {
  m_allCharRefs.Add(charRef);
  // The path-driven state is read once, at this moment. A char ref whose state changes later stays
  // in the list it was put in until the lists are cleared.
  if (CollisionCharRefs().GetPathDriven(charRef) != 0) {
    m_pathCharRefs.Add(charRef);
  } else {
    m_otherCharRefs.Add(charRef);
  }
}

void PCollGroup::AddCurveObjectIfInBox(PObject* object) {
  // Compares with the stored query box, so SetQueryBox or SetQuerySegment must have run first. For
  // a segment this is the box around its two ends, which can keep objects that lie well away from
  // the line.
  if (object != nullptr && object->GetWorldBoundingBox()->Intersects(m_queryBox)) {
    m_curveObjects.Add(object);
  }
}

// ---------------------------------------------------------------------------------------
// Segment casts

int PCollGroup::RayCastHit(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                           PCollisionRayInfo& info, PCollisionHit& hit) {
  // Neither info nor hit is reset here, so the caller decides whether a cast starts afresh or
  // competes with an earlier hit.
  return GetCollisionMaster()->RayCastGroup(from, to, point, normal, info, hit, m_allCharRefs,
                                            m_collisionCode);
}

int PCollGroup::RayCast(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                        PCollisionRayInfo& info) {
  info.Reset();
  PCollisionHit hit;
  return RayCastHit(from, to, point, normal, info, hit);
}

int PCollGroup::RayCastWithWorld(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                                 PCollisionRayInfo& info) {
  // An exact comparison, made before the reset: for a zero-length segment the caller's info, point
  // and normal keep their old contents.
  if (from.x == to.x && from.y == to.y && from.z == to.z) {
    return 0;
  }
  info.Reset();
  PCollisionHit hit;
  const int group = RayCastHit(from, to, point, normal, info, hit);
  // Runs even after a group hit, because the world may be nearer. Both casts share one hit record:
  // after a group hit at distance 5, a world surface at 3 takes over the answer, while one at 8
  // leaves it alone.
  const int world = GetCollisionMaster()->RayCastWorld(from, to, point, normal, info, hit);
  return group != 0 || world != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Gathers

int PCollGroup::GatherObjectsInSphere(const PVec3& centre, float radius, int mask,
                                      PBaseArray<PObject>& objects, PBaseArray<PObject>& charRefs) {
  objects.Clear();
  charRefs.Clear();
  ICollisionCharRefs& characters = CollisionCharRefs();
  for (PObject* charRef : m_allCharRefs) {
    // One shared bit is enough: flags 6 meet mask 4. A char ref with no flags is skipped under any
    // mask, even -1. The mask is the argument, not the group's own m_mask.
    if ((characters.GetCharRefUserFlags(charRef) & mask) == 0) {
      continue;
    }
    ForCharacterObjects(charRef, [&](PObject* object) {
      if (object->GetVisible() != 0 &&
          SphereTouchesBox(*object->GetWorldBoundingBox(), centre, radius)) {
        objects.Add(object);
        // The char ref is added once for each object, so the two lists stay in step: charRefs[i]
        // is the owner of objects[i], and a char ref may appear several times.
        charRefs.Add(charRef);
      }
      return true;
    });
  }
  return objects.GetCount();
}

int PCollGroup::GatherCharRefsNearPoint(const PVec3& point, float radius, PObject* excluded,
                                        PBaseArray<PObject>& out) {
  ICollisionCharRefs& characters = CollisionCharRefs();
  int any = 0;
  for (PObject* charRef : m_allCharRefs) {
    if (charRef == excluded) {
      continue;
    }
    const float d = characters.GetDynamicObjectRadius(charRef);
    // A negative radius marks a character that gives none, as the default provider's -1 does. Zero
    // is a real radius and stays in.
    if (d < 0.0f) {
      continue;
    }
    const float reach = d + radius;
    // Squares are compared to avoid a root. With d = 2 and radius = 3 the reach is 5, so a char
    // ref 4 away passes with 16 < 25, and one exactly 5 away does not.
    if (DistanceSquared(point, charRef->GetWorldMatrix().GetPos()) < reach * reach &&
        characters.AcceptsCollision(charRef, m_collisionCode, nullptr) != 0) {
      out.Add(charRef);
      any = 1;
    }
  }
  return any;
}

int PCollGroup::GatherCharRefsOnSegment(const PVec3& start, const PVec3& end,
                                        PBaseArray<PObject>& out) {
  out.Clear();
  for (PObject* charRef : m_allCharRefs) {
    const PBoundingBox& box = *charRef->GetWorldBoundingBox();
    PVec3 entry;
    // The end comes first and the start fourth in this call, so take care not to swap them. The
    // crossing point is dropped; just the yes or no counts.
    if (SegmentHitsBox(end, entry, box.GetMin(), start, box.GetMax())) {
      out.Add(charRef);
    }
  }
  return out.IsEmpty() ? 0 : 1;
}

template <typename Near>
int PCollGroup::GatherOverlapping(const PBoundingBox& box, PObject* excluded,
                                  PBaseArray<PObject>& out, const Near& near) {
  out.Clear();
  ICollisionCharRefs& characters = CollisionCharRefs();
  for (PObject* charRef : m_allCharRefs) {
    // The near test stands last, so it runs just for char refs that overlap the box and accept the
    // collision.
    if (charRef != excluded && charRef->GetWorldBoundingBox()->Intersects(box) &&
        characters.AcceptsCollision(charRef, m_collisionCode, nullptr) != 0 && near(charRef)) {
      out.Add(charRef);
    }
  }
  return out.IsEmpty() ? 0 : 1;
}

int PCollGroup::GatherCharRefsInBox(const PBoundingBox& box, PObject* excluded,
                                    PBaseArray<PObject>& out) {
  return GatherOverlapping(box, excluded, out, [](PObject*) { return true; });
}

int PCollGroup::GatherCharRefsNearBox(const PBoundingBox& box, PObject* excluded,
                                      PBaseArray<PObject>& out) {
  return GatherOverlapping(box, excluded, out, [&](PObject* charRef) {
    // Box overlap alone would keep char refs near the corners; this also asks that the char ref's
    // position lie within reach of the box centre.
    const float reach = CollisionCharRefs().GetDynamicObjectRadius(charRef) + box.GetRadius();
    return DistanceSquared(box.GetCentre(), charRef->GetWorldMatrix().GetPos()) < reach * reach;
  });
}

int PCollGroup::GatherCurvesNearPoint(const PVec3& point, float radius, int mask,
                                      const PBaseArray<PObject>& charRefs,
                                      PBaseArray<PObject>& curves,
                                      PBaseArray<PObject>& curveCharRefs) {
  // The outputs are emptied before the input is walked, so charRefs must not be the same array as
  // either of them.
  curves.Clear();
  curveCharRefs.Clear();
  ICollisionCharRefs& characters = CollisionCharRefs();
  for (PObject* charRef : charRefs) {
    if (!characters.HasCharacter(charRef)) {
      continue;
    }
    // Curves carry no atomic: every object with a curve shape is tested.
    const int count = characters.GetObjectCount(charRef);
    for (int i = 0; i < count; ++i) {
      PObject* object = characters.GetObject(charRef, i);
      PShape* shape = object != nullptr ? object->GetShape() : nullptr;
      // The type test must come before the cast: the flags are read only from a shape known to be
      // a curve.
      if (shape == nullptr || !shape->IsOfType(PCurve::s_typeId) ||
          (static_cast<PCurve*>(shape)->GetCurveFlags() & mask) == 0) {
        continue;
      }
      const PBoundingBox& box = *object->GetWorldBoundingBox();
      const float reach = box.GetRadius() + radius;
      if (DistanceSquared(point, box.GetCentre()) < reach * reach) {
        curves.Add(object);
        curveCharRefs.Add(charRef);
      }
    }
  }
  return curves.IsEmpty() ? 0 : 1;
}

PObject* PCollGroup::NearestCharRef(const PVec3& point, int mask) {
  ICollisionCharRefs& characters = CollisionCharRefs();
  PObject* nearest = nullptr;
  float best = 0.0f;
  for (PObject* charRef : m_allCharRefs) {
    if (charRef->GetVisible() == 0 || (characters.GetCharRefUserFlags(charRef) & mask) == 0) {
      continue;
    }
    const float d = DistanceSquared(point, charRef->GetWorldBoundingBox()->GetCentre());
    // The strict comparison keeps the first of equals, and best has no meaning until nearest is
    // set. Squared distances rank the same as plain ones, so no root is taken.
    if (nearest == nullptr || d < best) {
      nearest = charRef;
      best = d;
    }
  }
  return nearest;
}

int PCollGroup::GatherCharRefsOverPoint(PObject* excluded, const PVec3& point, float margin,
                                        PBaseArray<PObject>& out) {
  out.Clear();
  ICollisionCharRefs& characters = CollisionCharRefs();
  for (PObject* charRef : m_allCharRefs) {
    // Char refs with a positive radius are left out, while 0 and the -1 of a character without one
    // stay in.
    if (charRef == excluded || characters.GetDynamicObjectRadius(charRef) > 0.0f) {
      continue;
    }
    PMatrix inverse;
    // Inverted once per char ref and shared by its objects, each of which then starts from the
    // same inCharRef point.
    MatrixInvertAffine(inverse, charRef->GetWorldMatrix());
    PVec3 inCharRef;
    Vec3TransformPoint(inCharRef, point, inverse);
    ForCharacterObjects(charRef, [&](PObject* object) {
      // From the char ref's space into the object's own, where its local box lies.
      PVec3 p = inCharRef;
      // An object without a frame is taken to lie directly in the char ref's space.
      if (RwFrame* frame = object->GetFrame()) {
        Vec3InverseTransformPoint(p, frame->GetModelling(), inCharRef);
      }
      const PBoundingBox& box = *object->GetLocalBoundingBox();
      // Height is not tested, so a point far above or below the object still counts. The margin is
      // in the object's own units: for a box from -1 to 1 in x and a margin of 0.5, x = 1.4 passes
      // and x = 1.6 does not.
      const bool over = p.x >= box.GetMin().x - margin && p.x <= box.GetMax().x + margin &&
                        p.z >= box.GetMin().z - margin && p.z <= box.GetMax().z + margin;
      // Returning false after a match ends this char ref's walk, so it is listed once however many
      // of its objects lie under the point. A refused object lets the next one be tried.
      if (over && characters.AcceptsCollision(charRef, m_collisionCode, object) != 0) {
        out.Add(charRef);
        return false;
      }
      return true;
    });
  }
  return out.IsEmpty() ? 0 : 1;
}

int PCollGroup::SphereContact(const PVec3& centre, float radius, PVec3& point, PVec3& normal,
                              PBaseArray<PObject>& objects, PBaseArray<PObject>& charRefs) {
  objects.Clear();
  charRefs.Clear();
  RpQueryShape sphere = RpQueryShape::Sphere(centre, radius);
  PSphereContactRecord record;
  record.centre = centre;
  record.radius = radius;
  ICollisionCharRefs& characters = CollisionCharRefs();
  // The found test ends the walk after a char ref with an accepted contact; later char refs are
  // then not searched.
  for (int c = 0; c < m_allCharRefs.GetCount() && record.found == 0; ++c) {
    PObject* charRef = m_allCharRefs[c];
    if (!SphereTouchesBox(*charRef->GetWorldBoundingBox(), centre, radius)) {
      continue;
    }
    ForCharacterObjects(charRef, [&](PObject* object) {
      if (object->GetVisible() == 0 ||
          !SphereTouchesBox(*object->GetWorldBoundingBox(), centre, radius)) {
        return true;
      }
      // Both matrices must belong to this object before its triangles are searched, because
      // AtomicSphereCallback reads them from the record.
      record.worldMatrix = object->GetWorldMatrix();
      MatrixInvertAffine(record.inverseMatrix, record.worldMatrix);
      RpAtomic::ForAllIntersections(AtomicOf(object), &sphere, AtomicSphereCallback, &record);
      if (record.found == 0) {
        return true;
      }
      // Acceptance is asked after the touch is known, so the character is questioned only about
      // objects the sphere really meets.
      if (characters.AcceptsCollision(charRef, m_collisionCode, object) != 0) {
        objects.Add(object);
        charRefs.Add(charRef);
        return false;
      }
      // Refused: as if the object had not been touched.
      record.found = 0;
      record.point = PVec3{};
      record.normal = PVec3{};
      // Nearest must be cleared along with found. Otherwise a refused contact at squared distance
      // 1 would hide a later object's contact at squared distance 4.
      record.nearest = PCollisionHit::kNoHit;
      return true;
    });
  }
  if (record.found == 0) {
    // The world is searched only when no object contact was accepted. A world contact leaves both
    // lists empty, which is how a caller can tell it from an object contact. Without a collision
    // world the result stays 0.
    record.nearest = PCollisionHit::kNoHit;
    if (RpWorld* world = CollisionWorldSource().GetCollisionRpWorld()) {
      RpWorld::ForAllSectorIntersections(world, &sphere, WorldSphereCallback, &record);
    }
  }
  // Without a contact the caller's point and normal are left untouched. Since found is 1 here, the
  // scale below is 1 and the point is copied unchanged.
  if (record.found != 0) {
    Vec3Scale(point, record.point, 1.0f / float(record.found));
    Vec3Normalize(normal, record.normal);
  }
  return record.found;
}

// ---------------------------------------------------------------------------------------
// Geometry tests

bool PCollGroup::SphereTouchesBox(const PBoundingBox& box, const PVec3& centre, float radius) {
  float sum = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float c = Axis(centre, axis);
    const float lo = Axis(box.GetMin(), axis);
    const float hi = Axis(box.GetMax(), axis);
    // An axis on which the centre lies within the box adds nothing, so a centre inside touches at
    // any radius. For a box from 0 to 1 on each axis and the centre (4, 5, 0.5), the sum is 9 + 16
    // + 0 = 25: radius 5 just touches, radius 4.9 does not.
    if (c < lo) {
      sum += (c - lo) * (c - lo);
    } else if (c > hi) {
      sum += (c - hi) * (c - hi);
    }
  }
  return sum <= radius * radius;
}

bool PCollGroup::PlaneCrossing(const PVec3& p, PVec3& out, const PVec3& q, float a, float b) {
  // An end lying exactly on the plane gives a product of 0 and counts as no crossing. Past this
  // test the values have opposite signs, so b - a can't be zero. For a = -2 and b = 6, t = 2 / 8 =
  // 0.25, a quarter of the way from p to q.
  if (a * b >= 0.0f || a == b) {
    return false;
  }
  const float t = -a / (b - a);
  PVec3 d;
  Vec3Sub(d, q, p);
  Vec3Scale(d, d, t);
  Vec3Add(out, p, d);
  return true;
}

bool PCollGroup::SegmentHitsBox(const PVec3& end, PVec3& out, const PVec3& min, const PVec3& start,
                                const PVec3& max) {
  for (int axis = 0; axis < 3; ++axis) {
    const float s = Axis(start, axis);
    const float e = Axis(end, axis);
    // Both ends beyond the same side on one axis rule out a meeting, which spares most distant
    // segments the six face tests.
    if ((Axis(min, axis) > s && Axis(min, axis) > e) ||
        (Axis(max, axis) < s && Axis(max, axis) < e)) {
      return false;
    }
  }
  // Strict on each side: a start lying exactly on a face is not inside and goes on to the face
  // tests.
  if (start.x > min.x && start.x < max.x && start.y > min.y && start.y < max.y && start.z > min.z &&
      start.z < max.z) {
    out = start;
    return true;
  }
  // Faces x = min.x, y = min.y, z = min.z, then the max faces; axis 0, 1, 2 is face test 1, 2, 3.
  for (int face = 0; face < 6; ++face) {
    const int axis = face % 3;
    const float plane = Axis(face < 3 ? min : max, axis);
    PVec3 crossing;
    // The first face in the fixed order wins, not the one nearest to the start. For a box from 0
    // to 1 and a segment from (2, 0.5, 0.5) to (-1, 0.5, 0.5), out is (0, 0.5, 0.5) on the min x
    // face, although the segment enters at x = 1.
    if (PlaneCrossing(start, crossing, end, Axis(start, axis) - plane, Axis(end, axis) - plane) &&
        PointInFaceRect(axis + 1, crossing, min, max)) {
      out = crossing;
      return true;
    }
  }
  return false;
}

bool PCollGroup::PointInFaceRect(int axis, const PVec3& point, const PVec3& min, const PVec3& max) {
  // The two axes tested: y and z, z and x, x and y.
  const int first = axis % 3;
  const int second = (axis + 1) % 3;
  // A crossing exactly on an edge or corner of the box belongs to no face, so a segment that only
  // grazes an edge is not a hit.
  return Axis(point, first) > Axis(min, first) && Axis(point, first) < Axis(max, first) &&
         Axis(point, second) > Axis(min, second) && Axis(point, second) < Axis(max, second);
}

PVec3 PCollGroup::ClosestPointOnSegment(const PVec3& p, const PVec3& a, const PVec3& b) {
  PVec3 d;
  Vec3Sub(d, b, a);
  // This is the dot product of b - a with p - a; divided by the squared length it gives the
  // fraction along the segment. For a = (0, 0, 0), b = (4, 0, 0) and p = (1, 3, 0), s = 4 and dd =
  // 16, so the result lies a quarter along, at (1, 0, 0). A zero-length segment gives s = 0 and
  // returns a before any division.
  const float s = Vec3Dot(d, p) - Vec3Dot(d, a);
  if (s <= 0.0f) {
    return a;
  }
  const float dd = Vec3Dot(d, d);
  if (s < dd) {
    PVec3 out;
    Vec3Scale(out, d, s / dd);
    Vec3Add(out, a, out);
    return out;
  }
  return b;
}

bool PCollGroup::PointInTriangle(const PVec3& p, const PVec3& c0, const PVec3& c1, const PVec3& c2,
                                 const PVec3& normal) {
  // The axis along which the normal is longest is dropped, so the flattened triangle keeps as much
  // area as it can and does not shrink to a line. Only sizes are compared, so the normal's sign
  // and length don't matter.
  const float nx = std::fabs(normal.x);
  const float ny = std::fabs(normal.y);
  const float nz = std::fabs(normal.z);
  // u: the coordinate compared, v: the scan line.
  int u = 2;
  int v = 1;
  if (nz > ny && nz > nx) {
    u = 0;
    v = 1;
  } else if (ny >= nz && ny > nx) {
    u = 0;
    v = 2;
  }
  const PVec3* corners[3] = {&c0, &c1, &c2};
  const float pu = Axis(p, u);
  const float pv = Axis(p, v);
  bool inside = false;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 2) % 3;
    const float ui = Axis(*corners[i], u);
    const float vi = Axis(*corners[i], v);
    const float uj = Axis(*corners[j], u);
    const float vj = Axis(*corners[j], v);
    // Counts the edges crossed to the right of p. The half-open range counts a corner on the scan
    // line once and skips edges with vi equal to vj, so the division is never by zero. For corners
    // (0, 0), (4, 0), (0, 4) and p = (1, 1), the edges cross at u = 0 and u = 3; only 3 lies
    // beyond 1, so one flip leaves inside true.
    if (((vi <= pv && pv < vj) || (vj <= pv && pv < vi)) &&
        pu < (uj - ui) * (pv - vi) / (vj - vi) + ui) {
      inside = !inside;
    }
  }
  return inside;
}

void PCollGroup::BoxCorners(const PBoundingBox& box, PVec3 out[8]) {
  const PVec3& lo = box.GetMin();
  const PVec3& hi = box.GetMax();
  // The lower ring fills entries 0 to 3 and the upper ring 4 to 7 in the same order, so corner i +
  // 4 lies straight above corner i.
  for (int level = 0; level < 2; ++level) {
    const float y = level == 0 ? lo.y : hi.y;
    out[4 * level + 0] = PVec3{lo.x, y, lo.z};
    out[4 * level + 1] = PVec3{hi.x, y, lo.z};
    out[4 * level + 2] = PVec3{hi.x, y, hi.z};
    out[4 * level + 3] = PVec3{lo.x, y, hi.z};
  }
}
