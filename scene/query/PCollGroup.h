#pragma once
#include "core/PBaseArray.h"
#include "core/PMatrix.h"
#include "core/PVector.h"
#include "engine/PNode.h"
#include "scene/nodes/PBoundingBox.h"

class PCollisionRayInfo;
class PObject;
struct PCollisionHit;

// The working record of a sphere contact search: the nearest contact so far and the matrices
// of the object whose atomic is searched.
struct PSphereContactRecord {
  float nearest = 3.4028235e38f;
  int found = 0;
  PVec3 point{};
  PVec3 normal{};
  PMatrix worldMatrix{};
  PMatrix inverseMatrix{};
  // A further transform of the searched atomic; the group's searches never set one.
  const PMatrix* transform = nullptr;
  // The search sphere in world space.
  PVec3 centre{};
  float radius = 0.0f;
};

// The char refs and curve objects gathered for one query volume (a segment or a box), and
// the closest-hit and overlap questions asked about them: segments against their atomics,
// spheres against boxes and triangles, points against boxes and curves. The collision master
// fills it from the level octree; the lists hold plain pointers that must outlive the use of
// the group. Main thread only.
class PCollGroup : public PNode {
  PNODE_CLASS(PCollGroup, PNode)

 public:
  static constexpr int kQuerySegment = 1;
  static constexpr int kQueryBox = 4;

  PCollGroup() = default;

  // The box takes the given box's corners, centre and radius; kind box; the query points are
  // its max corner, then its min corner.
  void SetQueryBox(const PBoundingBox& box);
  // The box around a and b; kind segment; the query points are a and b.
  void SetQuerySegment(const PVec3& a, const PVec3& b);
  void SetMask(int mask) { m_mask = mask; }
  int GetMask() const { return m_mask; }
  void SetCollisionCode(int code) { m_collisionCode = code; }
  int GetCollisionCode() const { return m_collisionCode; }
  const PBoundingBox& GetQueryBox() const { return m_queryBox; }
  const PVec3* GetQueryPoints() const { return m_queryPoints; }
  int GetQueryKind() const { return m_queryKind; }

  // Empties the four lists.
  void ClearLists();
  // To the all list, and to the path list when the char ref is path driven, else to the
  // other list.
  void AddCharRef(PObject* charRef);
  // Kept when the object's world box overlaps the query box.
  void AddCurveObjectIfInBox(PObject* object);
  const PBaseArray<PObject>& GetAllCharRefs() const { return m_allCharRefs; }
  const PBaseArray<PObject>& GetPathCharRefs() const { return m_pathCharRefs; }
  const PBaseArray<PObject>& GetOtherCharRefs() const { return m_otherCharRefs; }
  PObject* GetCurveObject(int index) const { return m_curveObjects[index]; }
  int GetCurveObjectCount() const { return m_curveObjects.GetCount(); }

  // The collision master's group cast over the all list with the group's collision code.
  int RayCastHit(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                 PCollisionRayInfo& info, PCollisionHit& hit);
  // A fresh ray info result and hit record, then RayCastHit.
  int RayCast(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
              PCollisionRayInfo& info);
  // 0 at once for a zero-length segment; else RayCast, then the collision world with the same
  // record (it answers only when nearer). 1 when either answered.
  int RayCastWithWorld(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                       PCollisionRayInfo& info);

  // Every visible object (of a char ref whose flags meet the mask) whose world box touches
  // the sphere, with its char ref beside it; the number of objects. Both lists emptied first.
  int GatherObjectsInSphere(const PVec3& centre, float radius, int mask,
                            PBaseArray<PObject>& objects, PBaseArray<PObject>& charRefs);
  // Appends, without emptying, the char refs but the excluded one that have a dynamic-object
  // radius d >= 0 with |point - position|^2 < (d + radius)^2 and accept a collision; 1 when
  // any.
  int GatherCharRefsNearPoint(const PVec3& point, float radius, PObject* excluded,
                              PBaseArray<PObject>& out);
  // The char refs whose world box the segment meets (SegmentHitsBox); 1 when any.
  int GatherCharRefsOnSegment(const PVec3& start, const PVec3& end, PBaseArray<PObject>& out);
  // The char refs but the excluded one whose world box overlaps the box and that accept a
  // collision; 1 when any.
  int GatherCharRefsInBox(const PBoundingBox& box, PObject* excluded, PBaseArray<PObject>& out);
  // As GatherCharRefsInBox, and |box centre - position|^2 < (d + box radius)^2.
  int GatherCharRefsNearBox(const PBoundingBox& box, PObject* excluded, PBaseArray<PObject>& out);
  // Over the given char refs: the objects with a curve shape whose flags meet the mask and
  // whose world box sphere meets the sphere around the point, with their char refs; 1 when
  // any.
  int GatherCurvesNearPoint(const PVec3& point, float radius, int mask,
                            const PBaseArray<PObject>& charRefs, PBaseArray<PObject>& curves,
                            PBaseArray<PObject>& curveCharRefs);
  // The visible char ref (flags meeting the mask) whose world-box centre is nearest to the
  // point; the first of equals; null when none.
  PObject* NearestCharRef(const PVec3& point, int mask);
  // The char refs but the excluded one, with a dynamic-object radius <= 0, over one of whose
  // objects the point lies in x and z of the object's own space (within the margin) and that
  // accept that object; 1 when any.
  int GatherCharRefsOverPoint(PObject* excluded, const PVec3& point, float margin,
                              PBaseArray<PObject>& out);
  // The nearest contact of the sphere with the atomics of the gathered char refs, else with
  // the collision world: the found count (1 or 0). The point and normal are written on a
  // contact; an accepted contact's object and char ref are listed.
  int SphereContact(const PVec3& centre, float radius, PVec3& point, PVec3& normal,
                    PBaseArray<PObject>& objects, PBaseArray<PObject>& charRefs);

  // The geometry tests the gathers are built on.
  // The squared distance from the centre to the box (over the axes outside it) <= radius^2.
  static bool SphereTouchesBox(const PBoundingBox& box, const PVec3& centre, float radius);
  // a and b are the values at p and q of a function linear along the segment: false when
  // they do not change sign; else out = where it is 0.
  static bool PlaneCrossing(const PVec3& p, PVec3& out, const PVec3& q, float a, float b);
  // Whether the segment from start to end meets the box: out is start when it lies strictly
  // inside, else the first crossing, in face order (min x, y, z, then max x, y, z), that lies
  // strictly within its face.
  static bool SegmentHitsBox(const PVec3& end, PVec3& out, const PVec3& min, const PVec3& start,
                             const PVec3& max);
  // Axis 1 tests y and z, 2 z and x, 3 x and y: strictly between min and max in both.
  static bool PointInFaceRect(int axis, const PVec3& point, const PVec3& min, const PVec3& max);
  static PVec3 ClosestPointOnSegment(const PVec3& p, const PVec3& a, const PVec3& b);
  // Even-odd test in the two coordinates across the normal's dominant axis.
  static bool PointInTriangle(const PVec3& p, const PVec3& c0, const PVec3& c1, const PVec3& c2,
                              const PVec3& normal);
  // Min y first: (min x, min z), (max x, min z), (max x, max z), (min x, max z); then max y.
  static void BoxCorners(const PBoundingBox& box, PVec3 out[8]);

 private:
  // The char refs but the excluded one whose world box overlaps the box, that accept a
  // collision and that near(char ref) keeps; 1 when any.
  template <typename Near>
  int GatherOverlapping(const PBoundingBox& box, PObject* excluded, PBaseArray<PObject>& out,
                        const Near& near);

  int m_collisionCode = 0;
  PBoundingBox m_queryBox;
  PBaseArray<PObject> m_otherCharRefs;
  PBaseArray<PObject> m_pathCharRefs;
  PBaseArray<PObject> m_allCharRefs;
  PBaseArray<PObject> m_curveObjects;
  PVec3 m_queryPoints[2] = {};
  int m_queryKind = 0;
  int m_mask = -1;
};
