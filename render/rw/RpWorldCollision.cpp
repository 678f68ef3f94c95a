// Line, sphere and box queries against the triangles of world sectors and atomics, on the
// geometries' collision trees.
#include <vector>

#include "core/PMatrix.h"
#include "core/PVector.h"
#include "platform/collide/CollideQueries.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwFrame.h"
#include "render/rw/TxLevelOctreeSceneManager.h"

namespace {

constexpr float kFatCoeff = 1.1f;

// The queries' shared objects, made on first use. A callback must not start another query of
// the same kind; the walks re-read the shared lists' counts, so one that does cuts the walk
// short without reading freed memory.
struct SharedQueryState {
  collide::RayCollider ray;
  collide::CollisionFaces faces;
  TxLevelOctreeSceneManager::ItemList sphereResults;
  TxLevelOctreeSceneManager::ItemList boxResults;
  PBaseArray<RpWorldSector, 1> lineResults;
  // The triangle the current call back is about, and the model it belongs to.
  int32_t triangle = -1;
  const collide::Model* model = nullptr;
};

SharedQueryState& Shared() {
  static SharedQueryState state;
  return state;
}

// Puts the model of the enclosing query back when a query returns, so that no model outlives
// the query that named it.
struct QueryModelScope {
  QueryModelScope() : saved(Shared().model) {}
  ~QueryModelScope() { Shared().model = saved; }
  QueryModelScope(const QueryModelScope&) = delete;
  QueryModelScope& operator=(const QueryModelScope&) = delete;
  const collide::Model* saved;
};

collide::Point ToPoint(const PVec3& v) { return collide::Point{v.x, v.y, v.z}; }
PVec3 ToVec(const collide::Point& p) { return PVec3{p.x, p.y, p.z}; }

// The geometry's tree, built first when it was never built: a geometry reached by a query
// always answers from a tree, never from a missing one.
const collide::Model& ModelOf(RpGeometry* geometry) {
  if (!geometry->HasCollisionTree()) {
    geometry->BuildCollisionTree();
  }
  return geometry->GetCollisionModel();
}

// The unit normal (B - A) x (C - A) of a face and its first corner A.
PVec3 FaceNormal(const collide::Model& model, uint32_t face, PVec3& cornerA) {
  collide::Point corners[3];
  model.Mesh()->Corners(face, corners);
  const PVec3 a = ToVec(corners[0]);
  PVec3 ab;
  PVec3 ac;
  Vec3Sub(ab, ToVec(corners[1]), a);
  Vec3Sub(ac, ToVec(corners[2]), a);
  PVec3 n;
  Vec3Cross(n, ab, ac);
  Vec3Normalize(n, n);
  cornerA = a;
  return n;
}

// A segment of the line queries: the ray the collider takes and the segment's length.
struct Segment {
  collide::Ray ray;
  float length;
};

Segment SetUpSegment(const PVec3& start, const PVec3& end) {
  PVec3 direction;
  Vec3Sub(direction, end, start);
  Segment s;
  s.length = Vec3Length(direction);
  PVec3 unit{0.0f, 0.0f, 0.0f};
  if (s.length > 0.0f) {
    Vec3Scale(unit, direction, 1.0f / s.length);
  }
  s.ray = collide::Ray{ToPoint(start), ToPoint(unit)};
  collide::RayCollider& collider = Shared().ray;
  collider.SetMaxDist(s.length);
  collider.SetClosestHit(true);
  collider.SetCulling(true);
  collider.SetDestination(&Shared().faces);
  return s;
}

// The nearest face the segment meets in the model; false when it meets none. A segment of
// length 0 is a point: it meets the first face it lies on, at fraction 0.
bool NearestFace(const Segment& segment, const collide::Model& model, uint32_t& face,
                 float& fraction) {
  if (segment.length <= 0.0f) {
    collide::SphereCollider point;
    collide::SphereCache cache(kFatCoeff);
    if (!point.Collide(cache, collide::Sphere{segment.ray.origin, 0.0f}, model) ||
        point.TouchedFaces().empty()) {
      return false;
    }
    face = point.TouchedFaces().front();
    fraction = 0.0f;
    return true;
  }
  collide::CollisionFaces& faces = Shared().faces;
  if (!Shared().ray.Collide(segment.ray, model) || faces.empty()) {
    return false;
  }
  face = faces.front().faceID;
  fraction = faces.front().distance / segment.length;
  return true;
}

// Calls back for every face of the model the sphere touches, with value = the centre's signed
// distance from the face's plane. False when the callback stopped the query.
template <typename Call>
bool SphereFaces(const PVec3& centre, float radius, const collide::Model& model, const Call& call) {
  collide::SphereCollider collider;
  collide::SphereCache cache(kFatCoeff);
  if (!collider.Collide(cache, collide::Sphere{ToPoint(centre), radius}, model)) {
    return true;
  }
  for (const uint32_t face : collider.TouchedFaces()) {
    PVec3 a;
    const PVec3 n = FaceNormal(model, face, a);
    Shared().triangle = int32_t(face);
    Shared().model = &model;
    if (!call(n, Vec3Dot(centre, n) - Vec3Dot(a, n))) {
      return false;
    }
  }
  return true;
}

RpWorldSector* SectorOf(const TxOctreeItem* item) { return item->GetObject(); }
RpWorldSector* SectorOf(RpWorldSector* sector) { return sector; }

// Calls visit(sector, model) for every found sector (or item's sector) with a geometry, in
// result order, until it returns false; false then.
template <typename Found, typename Visit>
bool ForFoundSectors(const PBaseArray<Found, 1>& found, const Visit& visit) {
  const auto geometryOf = [&found](int i) -> RpGeometry* {
    RpWorldSector* sector = SectorOf(found[i]);
    return sector != nullptr ? RpWorldSector::GetGeometry(sector) : nullptr;
  };
  // The sectors lie far apart in a large world: their geometries' fields are all asked for at
  // once, and each next sector's arrays while this one is tested.
  for (int i = 0; i < found.GetCount(); ++i) {
    if (const RpGeometry* geometry = geometryOf(i)) {
      geometry->PrefetchCollisionFields();
    }
  }
  if (found.GetCount() > 0) {
    if (const RpGeometry* geometry = geometryOf(0)) {
      geometry->PrefetchCollisionArrays();
    }
  }
  for (int i = 0; i < found.GetCount(); ++i) {
    RpGeometry* geometry = geometryOf(i);
    if (i + 1 < found.GetCount()) {
      if (const RpGeometry* next = geometryOf(i + 1)) {
        next->PrefetchCollisionArrays();
      }
    }
    if (geometry != nullptr && !visit(SectorOf(found[i]), ModelOf(geometry))) {
      return false;
    }
  }
  return true;
}

}  // namespace

int32_t RpWorld::GetQueryTriangle() { return Shared().triangle; }

bool RpWorld::GetQueryTriangleCorners(PVec3 corners[3]) {
  const SharedQueryState& shared = Shared();
  if (shared.model == nullptr || shared.triangle < 0 ||
      uint32_t(shared.triangle) >= shared.model->Mesh()->triangleCount) {
    return false;
  }
  collide::Point points[3];
  shared.model->Mesh()->Corners(uint32_t(shared.triangle), points);
  for (int i = 0; i < 3; ++i) {
    corners[i] = ToVec(points[i]);
  }
  return true;
}

RpWorld* RpWorld::ForAllSectorIntersections(RpWorld* world, RpQueryShape* shape,
                                            RpSectorIntersectionCallback callback, void* data) {
  TxLevelOctreeSceneManager* octree = world->m_octree;
  if (octree == nullptr) {
    return world;
  }
  const QueryModelScope scope;
  SharedQueryState& shared = Shared();
  switch (shape->type) {
    case RpQueryShape::kSphere: {
      const PVec3 centre = shape->Centre();
      const float radius = shape->Radius();
      TxLevelOctreeSceneManager::ItemList& found = shared.sphereResults;
      found.Clear();
      octree->QuerySphere(PVec4{centre.x, centre.y, centre.z, radius}, found, nullptr);
      ForFoundSectors(found, [&](RpWorldSector* sector, const collide::Model& model) {
        return SphereFaces(centre, radius, model, [&](const PVec3& n, float value) {
          return callback(shape, sector, &n, value, data) != nullptr;
        });
      });
      return world;
    }
    case RpQueryShape::kBox: {
      const RwBBox box = shape->BoxValue();
      TxLevelOctreeSceneManager::ItemList& found = shared.boxResults;
      found.Clear();
      octree->QueryBox(box, found, nullptr);
      PVec3 centre;
      RwBoxCentre(box, centre);
      const collide::CollisionAABB aabb{
          ToPoint(centre),
          collide::Point{(box.upper.x - box.lower.x) * 0.5f, (box.upper.y - box.lower.y) * 0.5f,
                         (box.upper.z - box.lower.z) * 0.5f}};
      ForFoundSectors(found, [&](RpWorldSector* sector, const collide::Model& model) {
        collide::AABBCollider collider;
        collide::AABBCache cache(kFatCoeff);
        if (!collider.Collide(cache, aabb, model)) {
          return true;
        }
        for (const uint32_t face : collider.TouchedFaces()) {
          PVec3 a;
          const PVec3 n = FaceNormal(model, face, a);
          shared.triangle = int32_t(face);
          shared.model = &model;
          if (callback(shape, sector, &n, 0.0f, data) == nullptr) {
            return false;
          }
        }
        return true;
      });
      return world;
    }
    case RpQueryShape::kLine: {
      const PVec3 start = shape->Start();
      const PVec3 end = shape->End();
      PBaseArray<RpWorldSector, 1>& found = shared.lineResults;
      found.Clear();
      // A little wider than the sectors: their triangles lie on their boxes' faces.
      octree->QuerySegment(start, end, 1e-3f, found);
      ForFoundSectors(found, [&](RpWorldSector* sector, const collide::Model& model) {
        // Set up per sector: a callback's own ray query leaves the collider as it pleases.
        const Segment segment = SetUpSegment(start, end);
        uint32_t face = 0;
        float fraction = 0.0f;
        if (!NearestFace(segment, model, face, fraction)) {
          return true;
        }
        PVec3 a;
        const PVec3 n = FaceNormal(model, face, a);
        shared.triangle = int32_t(face);
        shared.model = &model;
        return callback(shape, sector, &n, fraction, data) != nullptr;
      });
      return world;
    }
    default:
      return world;
  }
}

RpAtomic* RpAtomic::ForAllIntersections(RpAtomic* atomic, RpQueryShape* shape,
                                        RpAtomicIntersectionCallback callback, void* data) {
  RpGeometry* geometry = atomic->m_geometry;
  if ((atomic->m_flags & kFlagCollision) == 0 || geometry == nullptr ||
      (shape->type != RpQueryShape::kSphere && shape->type != RpQueryShape::kLine)) {
    return atomic;
  }
  const QueryModelScope scope;
  PMatrix inverse;
  MatrixIdentity(inverse);
  if (RwFrame* frame = RpAtomic::GetFrame(atomic)) {
    MatrixInvertAffine(inverse, RwFrame::GetWorldMatrix(frame));
  }
  const collide::Model& model = ModelOf(geometry);
  if (shape->type == RpQueryShape::kSphere) {
    PVec3 centre;
    Vec3TransformPoint(centre, shape->Centre(), inverse);
    SphereFaces(centre, shape->Radius(), model, [&](const PVec3& n, float value) {
      return callback(shape, &n, value, data) != nullptr;
    });
    return atomic;
  }
  PVec3 start;
  PVec3 end;
  Vec3TransformPoint(start, shape->Start(), inverse);
  Vec3TransformPoint(end, shape->End(), inverse);
  const Segment segment = SetUpSegment(start, end);
  uint32_t face = 0;
  float fraction = 0.0f;
  if (NearestFace(segment, model, face, fraction)) {
    PVec3 a;
    const PVec3 n = FaceNormal(model, face, a);
    Shared().triangle = int32_t(face);
    Shared().model = &model;
    callback(shape, &n, fraction, data);
  }
  return atomic;
}

void RpWorld::ForAllAtomicsInBox(RpWorld* world, RpQueryShape* shape,
                                 RpAtomicInBoxCallback callback, void* data) {
  if (shape->type != RpQueryShape::kBox) {
    return;
  }
  PVec4 box;
  RwBoxSphere(shape->BoxValue(), box);
  const PVec3 boxCentre{box.x, box.y, box.z};
  for (int c = 0; c < world->m_clumps.GetCount(); ++c) {
    RpClump* clump = world->m_clumps[c];
    for (int i = 0; i < RpClump::GetNumAtomics(clump); ++i) {
      RpAtomic* atomic = RpClump::GetAtomic(clump, i);
      const RwSphere sphere = RpAtomic::GetBoundingSphere(atomic);
      // The stored sphere is in the atomic's space: it is moved by the atomic's frame.
      PVec3 centre = sphere.center;
      if (RwFrame* frame = RpAtomic::GetFrame(atomic)) {
        Vec3TransformPoint(centre, sphere.center, RwFrame::GetWorldMatrix(frame));
      }
      PVec3 apart;
      Vec3Sub(apart, centre, boxCentre);
      if (Vec3Length(apart) <= box.w + sphere.radius &&
          callback(shape, nullptr, atomic, -1.0f, data) == nullptr) {
        return;
      }
    }
  }
}
