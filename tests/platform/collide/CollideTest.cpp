/*
 * Checks ray, sphere and box queries on a triangle tree against plain passes over the same
 * triangles, which serve as the reference. A test fills the vertex and index lists of a mesh,
 * builds its model and then runs colliders on it; a collider's return value tells whether there
 * was a tree to ask, not whether something was hit. Random meshes and queries come from fixed
 * seeds, so a failure can be repeated. Smaller hand-made cases cover ties, culling, distance
 * limits, refused meshes and cached answers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/collide/CollideModel.h"
#include "platform/collide/CollideQueries.h"

using namespace collide;

namespace {

// Owns the arrays that the mesh only points into. Growing a list after Finish can leave those
// pointers dangling, and a copy would still point at the original's arrays, so it is filled first
// and passed by reference.
struct TestMesh {
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  MeshInterface mesh;
  Model model;

  void Finish() {
    mesh.triangleCount = static_cast<uint32_t>(indices.size() / 3);
    mesh.vertexCount = static_cast<uint32_t>(vertices.size() / 3);
    mesh.indices = indices.data();
    mesh.vertices = vertices.data();
  }
  // Runs Finish each time, so a mesh can be changed and built again, as the test of refused meshes
  // does.
  bool Build(uint32_t rules) {
    Finish();
    BuildSettings settings;
    settings.mesh = &mesh;
    settings.splitRules = rules;
    return model.Build(settings);
  }
};

// Random triangles in a cube, some sharing vertices, some tiny, some large.
void RandomSoup(TestMesh& m, std::mt19937& rng, int vertices, int triangles) {
  std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
  // Both bounds are inclusive, hence the minus one.
  std::uniform_int_distribution<int> pick(0, vertices - 1);
  for (int i = 0; i < vertices * 3; ++i) {
    m.vertices.push_back(pos(rng));
  }
  for (int t = 0; t < triangles; ++t) {
    // Nothing keeps the picks apart, so a triangle may use one vertex twice and have no area; tree
    // and reference must agree on those too.
    const int a = pick(rng);
    m.indices.push_back(static_cast<uint16_t>(a));
    m.indices.push_back(static_cast<uint16_t>(pick(rng)));
    // Every fifth triangle is small: its third corner is the first one's neighbour in memory.
    m.indices.push_back(static_cast<uint16_t>(t % 5 == 0 ? (a + 1) % vertices : pick(rng)));
  }
}

// A height field: shared edges and many triangles on one plane.
void Grid(TestMesh& m, std::mt19937& rng, int side) {
  std::uniform_real_distribution<float> h(-0.5f, 0.5f);
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      // Vertices are stored row by row, which gives vertex (x, z) the index z * side + x used
      // below.
      m.vertices.insert(m.vertices.end(), {static_cast<float>(x), (x + z) % 7 == 0 ? 0.0f : h(rng),
                                           static_cast<float>(z)});
    }
  }
  // Stops one short of the edge in both directions: a side of 30 gives 29 * 29 cells and 1,682
  // triangles.
  for (int z = 0; z + 1 < side; ++z) {
    for (int x = 0; x + 1 < side; ++x) {
      // Indices are 16 bits wide, so side may be at most 256; the largest grid here, 100, ends at
      // index 9,999.
      const auto v = static_cast<uint16_t>(z * side + x);
      const auto s = static_cast<uint16_t>(side);
      // Both triangles of a cell are wound so that their normals point up, which matters once
      // culling is on.
      m.indices.insert(m.indices.end(),
                       {v, static_cast<uint16_t>(v + s), static_cast<uint16_t>(v + 1)});
      m.indices.insert(m.indices.end(), {static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + s),
                                         static_cast<uint16_t>(v + s + 1)});
    }
  }
}

// A braced list is evaluated from left to right, so x, y and z take their random numbers in a
// fixed order.
Point RandomPoint(std::mt19937& rng, float lo, float hi) {
  std::uniform_real_distribution<float> d(lo, hi);
  return Point{d(rng), d(rng), d(rng)};
}

// Divides by the length, so the vector must not be zero.
Point Unit(Point p) {
  const float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return Point{p.x / l, p.y / l, p.z / l};
}

// Demands the same faces in the same order and bit-equal distances, with no tolerance. The size
// check comes first because the loop indexes both lists.
void ExpectSameFaces(const CollisionFaces& tree, const CollisionFaces& brute, int query) {
  ASSERT_EQ(tree.size(), brute.size()) << "query " << query;
  for (size_t i = 0; i < tree.size(); ++i) {
    EXPECT_EQ(tree[i].faceID, brute[i].faceID) << "query " << query;
    EXPECT_EQ(tree[i].distance, brute[i].distance) << "query " << query;
  }
}

// Every query kind on one mesh, against the brute-force pass over the same triangles.
void CheckAgainstBrute(TestMesh& m, std::mt19937& rng, float lo, float hi, int queries) {
  RayCollider ray;
  CollisionFaces faces, expected;
  ray.SetDestination(&faces);
  SphereCollider sphere;
  AABBCollider box;
  std::uniform_real_distribution<float> size(0.01f, 3.0f);
  std::vector<uint32_t> want;
  int hits = 0;
  for (int q = 0; q < queries; ++q) {
    const Point from = RandomPoint(rng, lo, hi);
    const Point to = RandomPoint(rng, lo, hi);
    Ray r{from, Unit(Point{to.x - from.x, to.y - from.y, to.z - from.z})};
    // Every third ray is practically unlimited; the others reach between 0.05 and 15.
    const float maxDist = q % 3 == 0 ? 3.4e38f : size(rng) * 5.0f;
    // The two bits of mode run through all four combinations: mode 2, for example, culls back
    // faces and reports all hits.
    for (int mode = 0; mode < 4; ++mode) {
      const bool closest = (mode & 1) != 0;
      const bool culling = (mode & 2) != 0;
      ray.SetMaxDist(maxDist);
      ray.SetClosestHit(closest);
      ray.SetCulling(culling);
      ASSERT_TRUE(ray.Collide(r, m.model));
      BruteRay(m.mesh, r, maxDist, closest, culling, expected);
      ExpectSameFaces(faces, expected, q);
      hits += faces.empty() ? 0 : 1;
    }
    // A new cache for each query, so no earlier answer can be reused and the tree itself is
    // tested.
    SphereCache sc;
    const Sphere s{from, size(rng)};
    ASSERT_TRUE(sphere.Collide(sc, s, m.model));
    BruteSphere(m.mesh, s, want);
    EXPECT_EQ(sphere.TouchedFaces(), want) << "sphere " << q;
    AABBCache bc;
    const CollisionAABB b{to, Point{size(rng), size(rng), size(rng)}};
    ASSERT_TRUE(box.Collide(bc, b, m.model));
    BruteBox(m.mesh, b, want);
    EXPECT_EQ(box.TouchedFaces(), want) << "box " << q;
  }
  // Each query can count up to four times, once per mode. With 150 queries at least 38 hits are
  // needed, which keeps the comparison from passing on empty lists alone.
  EXPECT_GT(hits, queries / 4);  // the queries do meet the mesh
}

}  // namespace

TEST(CollideTree, QueriesAgreeWithBruteForceOnRandomMeshes) {
  // One generator serves all the rules, so each rule is tried on different meshes.
  std::mt19937 rng(1234);
  const uint32_t rules[] = {kSplitCentroidMean, kSplitBoxMiddle, kSplitLargestSpread,
                            kSplitBalanced};
  for (uint32_t rule : rules) {
    TestMesh soup;
    RandomSoup(soup, rng, 300, 900);
    ASSERT_TRUE(soup.Build(rule)) << soup.model.Why();
    // The range goes 2 beyond the cube of the vertices, so some queries start outside the mesh.
    CheckAgainstBrute(soup, rng, -12.0f, 12.0f, 150);

    TestMesh grid;
    Grid(grid, rng, 30);
    ASSERT_TRUE(grid.Build(rule)) << grid.model.Why();
    CheckAgainstBrute(grid, rng, -2.0f, 31.0f, 150);
  }
}

TEST(CollideTree, TreeIsBuiltOnceAndPrunes) {
  std::mt19937 rng(7);
  TestMesh grid;
  // 99 * 99 cells with two triangles each make 19,602 triangles, so 19,601 nodes are expected.
  Grid(grid, rng, 100);
  ASSERT_TRUE(grid.Build(4));
  // A no-leaf tree over n triangles has n - 1 nodes.
  EXPECT_EQ(grid.model.Nodes().size(), grid.mesh.triangleCount - 1);
  RayCollider ray;
  CollisionFaces faces;
  ray.SetDestination(&faces);
  ray.SetClosestHit(true);
  // Straight down into cell (50, 50). The offsets 0.3 and 0.6 add up to less than 1, so the ray
  // passes inside the first triangle and clear of the diagonal, and exactly one face is hit.
  ASSERT_TRUE(ray.Collide(Ray{{50.3f, 10.0f, 50.6f}, {0.0f, -1.0f, 0.0f}}, grid.model));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_LT(ray.NodeTests(), 200u);  // far fewer than the 19,601 triangles
}

TEST(CollideTree, ClosestHitTieGoesToTheLowerFace) {
  // Two copies of one triangle, facing up; the ray meets both at the same distance.
  TestMesh m;
  m.vertices = {0, 0, 0, 0, 0, 1, 1, 0, 0, 5, 5, 5};
  // The third triangle reaches up to (5, 5, 5) and lies off the rays used here.
  m.indices = {0, 1, 2, 0, 1, 2, 1, 2, 3};
  ASSERT_TRUE(m.Build(kSplitCentroidMean));
  RayCollider ray;
  CollisionFaces faces;
  ray.SetDestination(&faces);
  ray.SetClosestHit(true);
  ray.SetCulling(true);
  ASSERT_TRUE(ray.Collide(Ray{{0.2f, 1.0f, 0.2f}, {0.0f, -1.0f, 0.0f}}, m.model));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].faceID, 0u);
  EXPECT_FLOAT_EQ(faces[0].distance, 1.0f);
  // From below the front faces are culled.
  ASSERT_TRUE(ray.Collide(Ray{{0.2f, -1.0f, 0.2f}, {0.0f, 1.0f, 0.0f}}, m.model));
  EXPECT_TRUE(faces.empty());
  ray.SetCulling(false);
  // The same ray as before now meets the back of the triangle, and the tie still yields one face.
  ASSERT_TRUE(ray.Collide(Ray{{0.2f, -1.0f, 0.2f}, {0.0f, 1.0f, 0.0f}}, m.model));
  ASSERT_EQ(faces.size(), 1u);
  // Beyond the maximum distance nothing is hit.
  ray.SetMaxDist(0.5f);
  // The triangle is 1 away and the limit is 0.5. Collide still returns true, as a miss is a valid
  // answer.
  ASSERT_TRUE(ray.Collide(Ray{{0.2f, 1.0f, 0.2f}, {0.0f, -1.0f, 0.0f}}, m.model));
  EXPECT_TRUE(faces.empty());
}

TEST(CollideTree, NoTreeGivesNoAnswerAndBadMeshesAreRefused) {
  TestMesh m;
  m.vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  m.indices = {0, 1, 3};  // vertex 3 does not exist
  EXPECT_FALSE(m.Build(kSplitCentroidMean));
  // The reason names the offending vertex.
  EXPECT_NE(m.model.Why().find("vertex 3"), std::string::npos);
  EXPECT_FALSE(m.model.HasTree());

  RayCollider ray;
  // Starts with a leftover face, to show that a query without a tree also empties its destination.
  CollisionFaces faces{{9, 1.0f, 0, 0}};
  ray.SetDestination(&faces);
  EXPECT_FALSE(ray.Collide(Ray{{0.1f, 1, 0.1f}, {0, -1, 0}}, m.model));
  EXPECT_TRUE(faces.empty());
  SphereCollider sphere;
  SphereCache sc;
  EXPECT_FALSE(sphere.Collide(sc, Sphere{{0, 0, 0}, 5}, m.model));
  EXPECT_TRUE(sphere.TouchedFaces().empty());
  AABBCollider box;
  AABBCache bc;
  EXPECT_FALSE(box.Collide(bc, CollisionAABB{{0, 0, 0}, {5, 5, 5}}, m.model));

  TestMesh nan;
  // A single coordinate that is not a number is enough for the mesh to be refused.
  nan.vertices = {0, 0, 0, 1, 0, 0, 0, NAN, 1};
  nan.indices = {0, 1, 2};
  EXPECT_FALSE(nan.Build(kSplitCentroidMean));

  // One triangle has a tree without nodes and still answers.
  m.indices = {0, 1, 2};
  // The refused mesh is corrected and built again in the same object. By the n - 1 rule one
  // triangle leaves no nodes, so the queries must handle that case separately.
  ASSERT_TRUE(m.Build(kSplitCentroidMean));
  EXPECT_TRUE(m.model.Nodes().empty());
  // This triangle's winding faces down, so with culling on the ray from above would miss it.
  ray.SetCulling(false);
  ASSERT_TRUE(ray.Collide(Ray{{0.1f, 1, 0.1f}, {0, -1, 0}}, m.model));
  EXPECT_EQ(faces.size(), 1u);
}

TEST(CollideTree, CachedQueriesGiveTheFreshAnswer) {
  std::mt19937 rng(99);
  TestMesh grid;
  Grid(grid, rng, 40);
  ASSERT_TRUE(grid.Build(kSplitCentroidMean));
  SphereCollider sphere;
  AABBCollider box;
  // Declared outside the loop, so each query finds the cache its predecessor left.
  SphereCache sc;
  AABBCache bc;
  std::vector<uint32_t> want;
  // Small moves stay inside the fattened regions and are answered from the caches.
  for (int i = 0; i < 20; ++i) {
    // Moves from 20.00 to 20.19 in steps of 0.01, little against a radius of 2.
    const float x = 20.0f + 0.01f * i;
    const Sphere s{{x, 0.0f, 20.0f}, 2.0f};
    ASSERT_TRUE(sphere.Collide(sc, s, grid.model));
    // The reference uses the exact sphere, so handing back everything cached for the larger region
    // would fail wherever that holds extra faces.
    BruteSphere(grid.mesh, s, want);
    EXPECT_EQ(sphere.TouchedFaces(), want);
    const CollisionAABB b{{x, 0.0f, 10.0f}, {1.5f, 0.3f, 2.0f}};
    ASSERT_TRUE(box.Collide(bc, b, grid.model));
    BruteBox(grid.mesh, b, want);
    EXPECT_EQ(box.TouchedFaces(), want);
  }
}
