/*
 * Finds the triangles of a Model that a ray, sphere or axis-aligned box touches. Tree queries
 * discard subtrees by cheap box tests and settle the remaining faces with exact triangle tests.
 * Sphere and box queries go through CachedQuery, which keeps the faces around a fattened shape and
 * only refilters them while the shape stays inside that region. The ray collider either lists its
 * hits or searches for the nearest one with a shrinking distance limit. The Brute functions run
 * the same triangle tests over the whole mesh without a tree.
 */
#include "platform/collide/CollideQueries.h"

#include <algorithm>
#include <cmath>

namespace collide {

namespace {

// A cached query region serves a later query only with this much room to spare, so that rounding
// never makes the cached candidates miss a face.
constexpr float kReuseMargin = 0.999f;

Point Sub(const Point& a, const Point& b) { return Point{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point Add(const Point& a, const Point& b) { return Point{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point Scale(const Point& a, float s) { return Point{a.x * s, a.y * s, a.z * s}; }
float Dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point Cross(const Point& a, const Point& b) {
  return Point{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Entry distance of the ray into the box when it meets it within [0, maxDist].
bool RayBox(const Ray& ray, const Point& inv, const Box& box, float maxDist, float& enter) {
  // Narrows [t0, t1] by one pair of box planes per axis. Starting at 0 means that a ray beginning
  // inside the box enters at 0.
  float t0 = 0.0f;
  float t1 = maxDist;
  for (int a = 0; a < 3; ++a) {
    const float o = Axis(ray.origin, a);
    const float lo = Axis(box.min, a);
    const float hi = Axis(box.max, a);
    // A ray parallel to these planes never crosses them, so it only has to start between them; its
    // inverse is stored as 0 and mustn't be used.
    if (Axis(ray.dir, a) == 0.0f) {
      if (o < lo || o > hi) {
        return false;
      }
      continue;
    }
    const float i = Axis(inv, a);
    // Distances count in lengths of ray.dir: origin 0, direction 2 and planes at 4 and 6 give 2
    // and 3. A negative direction reverses the two, hence the swap.
    float n = (lo - o) * i;
    float f = (hi - o) * i;
    if (n > f) {
      std::swap(n, f);
    }
    t0 = std::max(t0, n);
    t1 = std::min(t1, f);
    if (t0 > t1) {
      return false;
    }
  }
  enter = t0;
  return true;
}

// Sums the squared gap between centre and box per axis; an axis on which the centre lies within
// the box adds nothing. Gaps of 3 and 4 give 25, so radius 5 just touches, which counts as a hit.
bool SphereBox(const Sphere& s, const Box& b) {
  float d2 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    const float c = Axis(s.centre, a);
    const float lo = Axis(b.min, a);
    const float hi = Axis(b.max, a);
    if (c < lo) {
      d2 += (lo - c) * (lo - c);
    } else if (c > hi) {
      d2 += (c - hi) * (c - hi);
    }
  }
  return d2 <= s.radius * s.radius;
}

// The extents are half sizes, measured from the centre. Boxes that merely touch count as
// overlapping.
bool AABBBox(const CollisionAABB& q, const Box& b) {
  for (int a = 0; a < 3; ++a) {
    const float c = Axis(q.centre, a);
    const float e = Axis(q.extents, a);
    if (c + e < Axis(b.min, a) || c - e > Axis(b.max, a)) {
      return false;
    }
  }
  return true;
}

// Closest point of a triangle to p (regions of the corners, edges and face).
Point ClosestOnTriangle(const Point& p, const Point& a, const Point& b, const Point& c) {
  const Point ab = Sub(b, a);
  const Point ac = Sub(c, a);
  const Point ap = Sub(p, a);
  // d1 to d6 project p, as seen from each corner, onto the edges ab and ac. Their signs tell which
  // corner or edge region p lies in, so the corner cases can return before any division.
  const float d1 = Dot(ab, ap);
  const float d2 = Dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) {
    return a;
  }
  const Point bp = Sub(p, b);
  const float d3 = Dot(ab, bp);
  const float d4 = Dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) {
    return b;
  }
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
    // den is the squared length of ab and d1 / den the fraction along it. For a = (0, 0, 0), b =
    // (4, 0, 0), c = (0, 4, 0) and p = (1, -2, 0), d1 = 4 and d3 = -12 give 4 / 16, hence (1, 0,
    // 0). A zero den means an edge without length.
    const float den = d1 - d3;
    return den != 0.0f ? Add(a, Scale(ab, d1 / den)) : a;
  }
  const Point cp = Sub(p, c);
  const float d5 = Dot(ab, cp);
  const float d6 = Dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) {
    return c;
  }
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
    const float den = d2 - d6;
    return den != 0.0f ? Add(a, Scale(ac, d2 / den)) : a;
  }
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
    const float den = (d4 - d3) + (d5 - d6);
    return den != 0.0f ? Add(b, Scale(Sub(c, b), (d4 - d3) / den)) : b;
  }
  // p projects inside the face: va, vb and vc are the unscaled weights of a, b and c. A zero sum
  // would make the divisions below meaningless, so corner a stands in.
  const float sum = va + vb + vc;
  if (sum == 0.0f) {
    return a;
  }
  const float v = vb / sum;
  const float w = vc / sum;
  return Add(a, Add(Scale(ab, v), Scale(ac, w)));
}

// Separating-axis test of one axis: the triangle's projection against the box's radius.
bool Separated(const Point& axis, const Point v[3], const Point& e) {
  const float p0 = Dot(axis, v[0]);
  const float p1 = Dot(axis, v[1]);
  const float p2 = Dot(axis, v[2]);
  // Half the box's length along the axis, with the box centred at the origin; v has to be relative
  // to that centre. The axis needn't be unit length because both sides scale alike, and a zero
  // axis gives 0 > 0, so it never separates.
  const float r = e.x * std::fabs(axis.x) + e.y * std::fabs(axis.y) + e.z * std::fabs(axis.z);
  return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
}

// Walks the nodes whose boxes pass the test and hands every reached triangle to visit.
template <typename BoxTest, typename Visit>
void Walk(const Model& model, BoxTest boxTest, Visit visit) {
  // The model must have a tree. A lone triangle has no node box, so it goes to visit untested.
  const uint32_t root = model.RootChild();
  if ((root & kTriangleBit) != 0) {
    visit(root & ~kTriangleBit);
    return;
  }
  const std::vector<TreeNode>& nodes = model.Nodes();
  // The fixed array avoids allocation for ordinary depths; entries beyond 128 go to the vector, so
  // a deep tree loses no nodes.
  uint32_t stack[128];
  std::vector<uint32_t> spill;
  int top = 0;
  stack[top++] = 0;
  while (top > 0 || !spill.empty()) {
    uint32_t n;
    if (!spill.empty()) {
      n = spill.back();
      spill.pop_back();
    } else {
      n = stack[--top];
    }
    const TreeNode& node = nodes[n];
    if (!boxTest(node.box)) {
      continue;
    }
    for (uint32_t c : node.child) {
      // A triangle is visited once its parent's box passes, so visit has to run the exact test
      // itself. The order of visits follows the tree, not the face numbers.
      if ((c & kTriangleBit) != 0) {
        visit(c & ~kTriangleBit);
      } else if (top < 128) {
        stack[top++] = c;
      } else {
        spill.push_back(c);
      }
    }
  }
}

template <typename Test>
void Filter(const MeshInterface& mesh, const std::vector<uint32_t>& faces, Test test,
            std::vector<uint32_t>& out) {
  out.clear();
  Point tri[3];
  for (uint32_t f : faces) {
    mesh.Corners(f, tri);
    if (test(tri)) {
      out.push_back(f);
    }
  }
}

// Lists the faces the shape touches, from the cache while the shape stays inside its region,
// else after refilling the cache with the faces the fattened shape touches.
template <typename Shape, typename BoxTest, typename TriangleTest>
void CachedQuery(QueryCache<Shape>& cache, const Shape& shape, const Shape& fat, bool inside,
                 const Model& model, BoxTest boxTest, TriangleTest triangleTest,
                 std::vector<uint32_t>& out) {
  const MeshInterface& mesh = *model.Mesh();
  // Reuse needs a filled cache, the same model address and a shape inside the stored region. Any
  // face touching the shape then also touches the region, so it's already among the candidates.
  if (!(cache.valid && cache.model == &model && inside)) {
    cache.fat = fat;
    cache.model = &model;
    cache.candidates.clear();
    Point tri[3];
    Walk(
        model, [&](const Box& b) { return boxTest(fat, b); },
        [&](uint32_t f) {
          mesh.Corners(f, tri);
          if (triangleTest(fat, tri)) {
            cache.candidates.push_back(f);
          }
        });
    // Filter keeps this order, so results come out by ascending face number whatever the tree
    // looks like.
    std::sort(cache.candidates.begin(), cache.candidates.end());
    cache.valid = true;
  }
  Filter(
      mesh, cache.candidates, [&](const Point* tri) { return triangleTest(shape, tri); }, out);
}

}  // namespace

// Solves for the distance t and the weights u of tri[1] and v of tri[2] (Möller-Trumbore). From
// (0.25, 0.25, 1) along (0, 0, -1), the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) gives det 1, u =
// v = 0.25 and t = 1. A miss leaves out untouched, and faceID is left to the caller.
bool RayTriangle(const Ray& ray, const Point tri[3], float maxDist, bool culling,
                 CollisionFace& out) {
  const Point e1 = Sub(tri[1], tri[0]);
  const Point e2 = Sub(tri[2], tri[0]);
  const Point p = Cross(ray.dir, e2);
  const float det = Dot(e1, p);
  // det is positive when the ray runs against the normal e1 x e2, so culling drops triangles seen
  // from behind. Zero means a parallel ray or a triangle without area.
  if (culling ? !(det > 0.0f) : det == 0.0f) {
    return false;
  }
  const float inv = 1.0f / det;
  const Point s = Sub(ray.origin, tri[0]);
  const float u = Dot(s, p) * inv;
  // Written as a negated range so that a NaN is rejected too; the tests of v and t do the same.
  if (!(u >= 0.0f && u <= 1.0f)) {
    return false;
  }
  const Point q = Cross(s, e1);
  const float v = Dot(ray.dir, q) * inv;
  if (!(v >= 0.0f && u + v <= 1.0f)) {
    return false;
  }
  const float t = Dot(e2, q) * inv;
  if (!(t >= 0.0f && t <= maxDist)) {
    return false;
  }
  out.distance = t;
  out.u = u;
  out.v = v;
  return true;
}

bool SphereTriangle(const Sphere& sphere, const Point tri[3]) {
  const Point c = ClosestOnTriangle(sphere.centre, tri[0], tri[1], tri[2]);
  const Point d = Sub(sphere.centre, c);
  return Dot(d, d) <= sphere.radius * sphere.radius;
}

// Looks for a separating axis among 13 candidates: three box axes, the triangle's normal and nine
// edge crosses. Touching counts as overlap.
bool BoxTriangle(const CollisionAABB& box, const Point tri[3]) {
  const Point v[3] = {Sub(tri[0], box.centre), Sub(tri[1], box.centre), Sub(tri[2], box.centre)};
  const Point& e = box.extents;
  // The box's own axes.
  for (int a = 0; a < 3; ++a) {
    const float lo = std::min({Axis(v[0], a), Axis(v[1], a), Axis(v[2], a)});
    const float hi = std::max({Axis(v[0], a), Axis(v[1], a), Axis(v[2], a)});
    if (lo > Axis(e, a) || hi < -Axis(e, a)) {
      return false;
    }
  }
  // The triangle's plane.
  const Point edges[3] = {Sub(v[1], v[0]), Sub(v[2], v[1]), Sub(v[0], v[2])};
  // The normal isn't normalised; the plane's offset and the box's radius r carry the same factor,
  // so the comparison still holds.
  const Point n = Cross(edges[0], edges[1]);
  const float r = e.x * std::fabs(n.x) + e.y * std::fabs(n.y) + e.z * std::fabs(n.z);
  if (std::fabs(Dot(n, v[0])) > r) {
    return false;
  }
  // The nine cross axes of box axes and triangle edges.
  const Point units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const Point& u : units) {
    for (const Point& edge : edges) {
      if (Separated(Cross(u, edge), v, e)) {
        return false;
      }
    }
  }
  return true;
}

// True means that the query ran, not that something was hit; hits are in faces_, which is emptied
// first.
bool RayCollider::Collide(const Ray& ray, const Model& model) {
  nodeTests_ = 0;
  if (faces_ == nullptr) {
    return false;
  }
  faces_->clear();
  if (!model.HasTree()) {
    return false;
  }
  const MeshInterface& mesh = *model.Mesh();
  const Point inv{ray.dir.x != 0.0f ? 1.0f / ray.dir.x : 0.0f,
                  ray.dir.y != 0.0f ? 1.0f / ray.dir.y : 0.0f,
                  ray.dir.z != 0.0f ? 1.0f / ray.dir.z : 0.0f};
  Point tri[3];
  CollisionFace hit{};
  if (!closest_) {
    Walk(
        model,
        [&](const Box& b) {
          ++nodeTests_;
          float enter;
          return RayBox(ray, inv, b, maxDist_, enter);
        },
        [&](uint32_t f) {
          mesh.Corners(f, tri);
          if (RayTriangle(ray, tri, maxDist_, culling_, hit)) {
            hit.faceID = f;
            faces_->push_back(hit);
          }
        });
    // The walk's order depends on how the tree was split; sorting makes the list independent of
    // it.
    std::sort(faces_->begin(), faces_->end(),
              [](const CollisionFace& a, const CollisionFace& b) { return a.faceID < b.faceID; });
    return true;
  }

  // Nearest hit: nearer child first, and no box entered beyond the best distance so far.
  bool found = false;
  CollisionFace best{};
  auto consider = [&](uint32_t f) {
    mesh.Corners(f, tri);
    // Passing the best distance as the limit rejects farther faces early. The limit is inclusive,
    // so an equally distant face still gets through and the lower face number wins.
    if (RayTriangle(ray, tri, found ? best.distance : maxDist_, culling_, hit)) {
      if (!found || hit.distance < best.distance ||
          (hit.distance == best.distance && f < best.faceID)) {
        best = hit;
        best.faceID = f;
        found = true;
      }
    }
  };
  const uint32_t root = model.RootChild();
  if ((root & kTriangleBit) != 0) {
    consider(root & ~kTriangleBit);
  } else {
    const std::vector<TreeNode>& nodes = model.Nodes();
    std::vector<Entry>& stack = stack_;
    stack.clear();
    float enter;
    ++nodeTests_;
    if (RayBox(ray, inv, nodes[0].box, maxDist_, enter)) {
      stack.push_back(Entry{0, enter});
    }
    while (!stack.empty()) {
      const Entry e = stack.back();
      stack.pop_back();
      // The best distance may have shrunk since this entry was pushed. Equal distances aren't
      // skipped, because the box may hold a tied face with a lower number.
      if (found && e.enter > best.distance) {
        continue;
      }
      const TreeNode& node = nodes[e.node];
      Entry kids[2];
      int nk = 0;
      for (uint32_t c : node.child) {
        if ((c & kTriangleBit) != 0) {
          consider(c & ~kTriangleBit);
          continue;
        }
        ++nodeTests_;
        const float limit = found ? best.distance : maxDist_;
        if (RayBox(ray, inv, nodes[c].box, limit, enter)) {
          kids[nk++] = Entry{c, enter};
        }
      }
      // The farther child goes on the stack first, so the nearer is popped first: entries 2 and 5
      // are pushed as 5, then 2. An early near hit lets more boxes be skipped.
      if (nk == 2 && kids[0].enter < kids[1].enter) {
        std::swap(kids[0], kids[1]);
      }
      for (int k = 0; k < nk; ++k) {
        stack.push_back(kids[k]);
      }
    }
  }
  if (found) {
    faces_->push_back(best);
  }
  return true;
}

// Returns true even when nothing is touched; false means that the model has no tree, and the cache
// is then left alone.
bool SphereCollider::Collide(SphereCache& cache, const Sphere& sphere, const Model& model) {
  touched_.clear();
  if (!model.HasTree()) {
    return false;
  }
  const Point d = Sub(sphere.centre, cache.fat.centre);
  // The whole sphere has to fit in the cached one. With a cached radius of 2 the limit is 1.998,
  // so a sphere of radius 1 may move about 0.998 before a refill.
  const bool inside = std::sqrt(Dot(d, d)) + sphere.radius <= cache.fat.radius * kReuseMargin;
  // A coefficient below 1 would make the region smaller than the shape and lose faces. At exactly
  // 1 the margin forces a refill for any sphere with a radius above zero, even an unmoved one.
  const Sphere fat{sphere.centre, sphere.radius * std::max(cache.fatCoeff, 1.0f)};
  CachedQuery(cache, sphere, fat, inside, model, SphereBox, SphereTriangle, touched_);
  return true;
}

bool AABBCollider::Collide(AABBCache& cache, const CollisionAABB& box, const Model& model) {
  touched_.clear();
  if (!model.HasTree()) {
    return false;
  }
  bool inside = true;
  for (int a = 0; a < 3; ++a) {
    const float c = Axis(box.centre, a);
    const float e = Axis(box.extents, a);
    const float fc = Axis(cache.fat.centre, a);
    const float fe = Axis(cache.fat.extents, a);
    // Both sides have to fit on each axis: a cached centre of 10 with extent 2 admits 8.002 to
    // 11.998.
    inside = inside && c - e >= fc - fe * kReuseMargin && c + e <= fc + fe * kReuseMargin;
  }
  const CollisionAABB fat{box.centre, Scale(box.extents, std::max(cache.fatCoeff, 1.0f))};
  CachedQuery(cache, box, fat, inside, model, AABBBox, BoxTriangle, touched_);
  return true;
}

void BruteRay(const MeshInterface& mesh, const Ray& ray, float maxDist, bool closest, bool culling,
              CollisionFaces& out) {
  out.clear();
  Point tri[3];
  CollisionFace hit{};
  for (uint32_t f = 0; f < mesh.triangleCount; ++f) {
    mesh.Corners(f, tri);
    if (!RayTriangle(ray, tri, maxDist, culling, hit)) {
      continue;
    }
    hit.faceID = f;
    if (!closest) {
      out.push_back(hit);
    } else if (out.empty()) {
      out.push_back(hit);
    } else if (hit.distance < out[0].distance) {
      out[0] = hit;
    }
  }
}

void BruteSphere(const MeshInterface& mesh, const Sphere& sphere, std::vector<uint32_t>& out) {
  out.clear();
  Point tri[3];
  for (uint32_t f = 0; f < mesh.triangleCount; ++f) {
    mesh.Corners(f, tri);
    if (SphereTriangle(sphere, tri)) {
      out.push_back(f);
    }
  }
}

void BruteBox(const MeshInterface& mesh, const CollisionAABB& box, std::vector<uint32_t>& out) {
  out.clear();
  Point tri[3];
  for (uint32_t f = 0; f < mesh.triangleCount; ++f) {
    mesh.Corners(f, tri);
    if (BoxTriangle(box, tri)) {
      out.push_back(f);
    }
  }
}

}  // namespace collide
