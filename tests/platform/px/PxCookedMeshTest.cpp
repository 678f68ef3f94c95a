/*
 * Cooks small meshes into a memory stream, builds physics meshes from it and checks their mass,
 * their contacts and their refusal when the bytes are spoiled. Bytes serves as both ends of the
 * stream: cooking appends to it and creation reads from its cursor. The bad-stream cases write at
 * fixed offsets, so they depend on the cooked layout and must follow a change to it.
 */
#include "platform/px/PxCookedMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/px/PxTestWorld.h"

namespace {

class Bytes : public PxInputStream, public PxOutputStream {
 public:
  PxU32 write(const void* src, PxU32 count) override {
    const auto* p = static_cast<const PxU8*>(src);
    data.insert(data.end(), p, p + count);
    return count;
  }
  PxU32 read(void* dest, PxU32 count) override {
    // A read past the end gives only the bytes left, down to 0, and the count returned tells the
    // reader that the stream was short.
    PxU32 n = std::min<PxU32>(count, static_cast<PxU32>(data.size() - at));
    std::memcpy(dest, data.data() + at, n);
    at += n;
    return n;
  }
  std::vector<PxU8> data;
  std::size_t at = 0;
};

// The corners of a cube of side 2 around the origin, so its volume is 8.
const PxVec3 kCube[8] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                         {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};

// Overwrites four bytes in place in the machine's byte order; the stream must already reach to at
// + 4.
void PutU32(Bytes& b, std::size_t at, PxU32 v) { std::memcpy(b.data.data() + at, &v, 4); }

TEST(PxCookedMesh, ConvexStreamGivesAHullWithItsMass) {
  Bytes stream;
  ASSERT_TRUE(PxCookConvexMesh(kCube, 8, stream));
  // A header of 16 bytes and 12 for each point: 112 in all.
  EXPECT_EQ(stream.data.size(), 16u + 8 * 12);
  PxConvexMesh* mesh = pxtest::Physics().createConvexMesh(stream);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getNbVertices(), 8u);
  PxMaterial* material = pxtest::Physics().createMaterial(0.5f, 0.5f, 0.0f);
  PxRigidDynamic* body = pxtest::Physics().createRigidDynamic(PxTransform());
  body->createShape(PxConvexMeshGeometry(mesh), *material);
  ASSERT_TRUE(PxRigidBodyExt::updateMassAndInertia(*body, 2.0f));
  EXPECT_NEAR(body->getMass(), 16.0f, 1e-3f) << "a 2 m cube at density 2";
  // A solid box has m(a² + b²)/12 about an axis: 16 * (4 + 4) / 12, about 10.67.
  EXPECT_NEAR(body->getMassSpaceInertiaTensor().x, 16.0f * 8.0f / 12.0f, 1e-2f);
  mesh->release();  // the shape keeps it alive
  body->release();
  material->release();
}

TEST(PxCookedMesh, TriangleMeshIsAGroundForBoxes) {
  const PxVec3 quad[4] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
  // Both triangles are wound so that their normals point up, towards the falling box and the ray.
  const PxU32 triangles[6] = {0, 2, 1, 0, 3, 2};
  Bytes stream;
  ASSERT_TRUE(PxCookTriangleMesh(quad, 4, triangles, 2, stream));
  PxTriangleMesh* mesh = pxtest::Physics().createTriangleMesh(stream);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getNbTriangles(), 2u);
  PxScene* scene = pxtest::MakeScene();
  PxMaterial* material = pxtest::Physics().createMaterial(0.5f, 0.5f, 0.0f);
  PxRigidStatic* ground = pxtest::Physics().createRigidStatic(PxTransform());
  ground->createShape(PxTriangleMeshGeometry(mesh), *material);
  mesh->release();
  scene->addActor(*ground);
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 2, 0)));
  for (int i = 0; i < 120; ++i) {
    pxtest::Step(*scene);
  }
  // The box is 1 high and the mesh lies at 0, so its centre comes to rest at 0.5.
  EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.03f);
  PxRaycastHit hit;
  ASSERT_TRUE(scene->raycastSingle(PxVec3(3, 5, 3), PxVec3(0, -1, 0), 10, 7, hit));
  EXPECT_EQ(&hit.shape->getActor(), ground);
  EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
  pxtest::ReleaseScene(scene);
  material->release();
}

TEST(PxCookedMesh, BadStreamsAreReportedAndMakeNoMesh) {
  Bytes good;
  ASSERT_TRUE(PxCookConvexMesh(kCube, 8, good));
  // The edits count on the version at byte 4, the point count at 8 and the points from 16 on. A
  // count of 200 would need 2416 bytes where 112 exist. The huge count tests the size sum as well:
  // in 32 bits 0xFFFFFFFF * 12 + 16 wraps round to 4, which would look small enough.
  struct Case {
    const char* what;
    void (*spoil)(Bytes&);
  } cases[] = {
      {"empty", [](Bytes& b) { b.data.clear(); }},
      {"short header", [](Bytes& b) { b.data.resize(10); }},
      {"wrong tag", [](Bytes& b) { b.data[3] = 'M'; }},
      {"wrong version", [](Bytes& b) { PutU32(b, 4, 2); }},
      {"count beyond the bytes", [](Bytes& b) { PutU32(b, 8, 200); }},
      {"huge count", [](Bytes& b) { PutU32(b, 8, 0xFFFFFFFFu); }},
      {"too few points", [](Bytes& b) { PutU32(b, 8, 3); }},
      {"trailing bytes", [](Bytes& b) { b.data.push_back(0); }},
      {"truncated", [](Bytes& b) { b.data.pop_back(); }},
      {"not a number", [](Bytes& b) { PutU32(b, 16, 0x7FC00000u); }},
      {"flat points",
       [](Bytes& b) {
         for (int i = 0; i < 8; ++i) {
           // Byte 8 of a point is its z, so all eight fall into one plane and enclose no volume.
           PutU32(b, 16 + i * 12 + 8, 0);
         }
       }},
  };
  for (const Case& c : cases) {
    // Each case spoils a fresh copy; the good stream is never read, so the copy's cursor is at 0.
    Bytes bad = good;
    c.spoil(bad);
    pxtest::Errors().Clear();
    EXPECT_EQ(pxtest::Physics().createConvexMesh(bad), nullptr) << c.what;
    ASSERT_EQ(pxtest::Errors().codes.size(), 1u) << c.what;
    EXPECT_EQ(pxtest::Errors().codes[0], PxErrorCode::eINVALID_PARAMETER);
  }
  const PxVec3 tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  const PxU32 indices[3] = {0, 1, 2};
  Bytes mesh;
  ASSERT_TRUE(PxCookTriangleMesh(tri, 3, indices, 1, mesh));
  // 16 bytes of header and 36 for three points lead to the indices; 8 more is the third one. Valid
  // indices are 0 to 2.
  PutU32(mesh, 16 + 36 + 8, 3);  // an index past the vertices
  pxtest::Errors().Clear();
  EXPECT_EQ(pxtest::Physics().createTriangleMesh(mesh), nullptr);
  EXPECT_EQ(pxtest::Errors().codes.size(), 1u);
  Bytes convexAsTriangles;
  ASSERT_TRUE(PxCookConvexMesh(kCube, 8, convexAsTriangles));
  // The stream is sound as a convex mesh, yet the triangle reader has to refuse it.
  EXPECT_EQ(pxtest::Physics().createTriangleMesh(convexAsTriangles), nullptr);
}

}  // namespace
