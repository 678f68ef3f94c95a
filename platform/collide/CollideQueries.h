#pragma once
#include <cstdint>
#include <vector>

#include "platform/collide/CollideModel.h"

// Ray, sphere and box colliders over a Model's tree, and the exact per-triangle tests they
// share with the brute-force passes. Every collider answers nothing for a model without a tree.
// Touched-face lists come in increasing face order; the brute-force passes give exactly what the
// colliders give.
namespace collide {

struct Ray {
  Point origin;
  Point dir;  // unit length
};

struct Sphere {
  Point centre;
  float radius;
};

// Box as centre and half extents.
struct CollisionAABB {
  Point centre;
  Point extents;
};

struct CollisionFace {
  uint32_t faceID;
  float distance;  // along the ray
  float u, v;      // barycentric coordinates of the hit
};

using CollisionFaces = std::vector<CollisionFace>;

// Exact tests. The ray test is the two-sided or, with culling, the front-side-only test (front:
// the side the normal (B - A) x (C - A) points to); a hit lies at 0 <= distance <= maxDist.
bool RayTriangle(const Ray& ray, const Point tri[3], float maxDist, bool culling,
                 CollisionFace& out);
bool SphereTriangle(const Sphere& sphere, const Point tri[3]);
bool BoxTriangle(const CollisionAABB& box, const Point tri[3]);

class RayCollider {
 public:
  void SetMaxDist(float maxDist) { maxDist_ = maxDist; }
  // On: only the nearest face is reported (equal distances: the lower face index).
  void SetClosestHit(bool on) { closest_ = on; }
  void SetCulling(bool on) { culling_ = on; }
  void SetDestination(CollisionFaces* faces) { faces_ = faces; }
  // Empties the destination and reports the faces hit (all of them in increasing face order,
  // or only the nearest). False when the model has no tree or no destination is set.
  bool Collide(const Ray& ray, const Model& model);
  uint32_t NodeTests() const { return nodeTests_; }

 private:
  // A node still to visit in the nearest-hit walk and where the ray enters its box.
  struct Entry {
    uint32_t node;
    float enter;
  };

  float maxDist_ = 3.4028235e38f;
  bool closest_ = false;
  bool culling_ = true;
  CollisionFaces* faces_ = nullptr;
  uint32_t nodeTests_ = 0;
  std::vector<Entry> stack_;  // the nearest-hit walk's, kept from call to call
};

// Keeps the faces near the last query: a query is answered from them while it stays inside the
// region widened by the fattening coefficient around the query that filled the cache.
template <typename Shape>
struct QueryCache {
  explicit QueryCache(float fatCoeff = 1.1f) : fatCoeff(fatCoeff) {}
  float fatCoeff;
  bool valid = false;
  const Model* model = nullptr;
  Shape fat{};
  std::vector<uint32_t> candidates;
};
using SphereCache = QueryCache<Sphere>;
using AABBCache = QueryCache<CollisionAABB>;

class SphereCollider {
 public:
  // Lists every face the sphere touches. False when the model has no tree.
  bool Collide(SphereCache& cache, const Sphere& sphere, const Model& model);
  const std::vector<uint32_t>& TouchedFaces() const { return touched_; }

 private:
  std::vector<uint32_t> touched_;
};

class AABBCollider {
 public:
  // Lists every face the box touches. False when the model has no tree.
  bool Collide(AABBCache& cache, const CollisionAABB& box, const Model& model);
  const std::vector<uint32_t>& TouchedFaces() const { return touched_; }

 private:
  std::vector<uint32_t> touched_;
};

// The same queries over every triangle of a mesh, without a tree.
void BruteRay(const MeshInterface& mesh, const Ray& ray, float maxDist, bool closest, bool culling,
              CollisionFaces& out);
void BruteSphere(const MeshInterface& mesh, const Sphere& sphere, std::vector<uint32_t>& out);
void BruteBox(const MeshInterface& mesh, const CollisionAABB& box, std::vector<uint32_t>& out);

}  // namespace collide
