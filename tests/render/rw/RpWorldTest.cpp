/*
 * Checks that sectors and whole worlds survive being written to a record and read back, down to
 * identical bytes when written again. Small worlds are assembled by hand, written, and read into
 * new objects whose boxes, materials, collision trees and octree are then inspected. Records that
 * are cut short or name a missing material must give no world. The last test covers the world's
 * lists, where adding takes a reference, removing gives it back, and a null result ends a walk.
 */
#include "render/rw/RpWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwRecordBytes.h"
#include "render/rw/RwWorldFixture.h"
#include "render/rw/TxLevelOctreeSceneManager.h"

namespace {

// Copies bytes instead of casting the pointer, since the offset need not be aligned for floats.
// Nothing checks the range, so the caller must make sure that offset plus 4 times count stays
// within the record.
std::vector<float> FloatsAt(const std::vector<uint8_t>& bytes, size_t offset, int count) {
  std::vector<float> out(static_cast<size_t>(count));
  std::memcpy(out.data(), bytes.data() + offset, 4 * size_t(count));
  return out;
}

// The caller owns the returned reference. The red value serves as a label that tells the materials
// apart after reading.
RpMaterial* Material(uint8_t red) {
  RpMaterial* material = RpMaterial::Create();
  const uint8_t colour[4] = {red, 20, 30, 255};
  RpMaterial::SetColor(material, colour);
  return material;
}

// Two sectors (a floor of material 1 and a block using materials 0 and 2) and three materials.
RpWorld* MakeWorld() {
  RpWorld* world = RpWorld::Create();
  RpWorldSector* floor = FloorSector(0, 10, 0, 10, 0);
  for (int t = 0; t < 2; ++t) {
    RpWorldSector::GetTriangles(floor)[t].matIndex = 1;
  }
  RpWorldSector* block =
      MeshSector({{2, 1, 2}, {4, 1, 2}, {2, 3, 2}, {4, 3, 7}}, {{0, 1, 2}, {1, 3, 2}}, 2);
  // The block's first triangle keeps material 2 and its second gets 0. This descending order lets
  // the round trip test tell triangle order from sorted order.
  RpWorldSector::GetTriangles(block)[1].matIndex = 0;
  for (RpWorldSector* sector : {floor, block}) {
    RpGeometry* g = RpWorldSector::GetGeometry(sector);
    g->SetFlags(g->GetFlags() | kGeometryWorldSector);  // as reading sets it
    RpWorld::AddWorldSector(world, sector);
  }
  // The world holds its own references by now, so the ones from creation can be given up.
  RpWorldSector::Release(floor);
  RpWorldSector::Release(block);
  // Materials are numbered in the order they are added, so red 10, 11 and 12 become indices 0, 1
  // and 2, which the triangles above already name.
  for (uint8_t red : {10, 11, 12}) {
    RpMaterial* material = Material(red);
    RpWorld::AddMaterial(world, material);
    RpMaterial::Release(material);
  }
  RpWorld::SetFlags(world, 0x21);
  RpWorld::SetCollision(world);
  return world;
}

TEST(RpWorldSectorTest, RecordStoresTheLowerCornerFirstAndItsSizeIsExact) {
  // No single vertex is a corner of the box. The lowest values come from all three vertices
  // together, giving (-1, 0, 2), and the highest give (3, 5, 4).
  RpWorldSector* sector = MeshSector({{-1, 5, 4}, {3, 0, 2}, {0, 1, 3}}, {{0, 1, 2}});
  *RpWorldSector::GetBoundingBox(sector) = RwBBox{};  // recomputed when written
  const std::vector<uint8_t> bytes = WriteRecord(*sector);
  ASSERT_EQ(int32_t(bytes.size()), sector->StreamSize());
  // The record ends with a 4-byte flag and six floats of 4 bytes each, 28 bytes in all.
  const size_t flagAt = bytes.size() - 28;
  // Starts at -1 so that the 0 expected below can only come from the record.
  int32_t flag = -1;
  std::memcpy(&flag, bytes.data() + flagAt, 4);
  EXPECT_EQ(flag, 0);  // no user data: the box follows at once
  EXPECT_EQ(FloatsAt(bytes, flagAt + 4, 6), (std::vector<float>{-1, 0, 2, 3, 5, 4}));

  RpWorldSector* read = RpWorldSector::Create();
  ASSERT_TRUE(ReadRecord(*read, bytes));
  // The cast to const picks the overload that returns a reference; the one used above on a
  // non-const sector returns a pointer.
  const RwBBox& box = RpWorldSector::GetBoundingBox(static_cast<const RpWorldSector*>(read));
  EXPECT_EQ(box.upper.x, 3);
  EXPECT_EQ(box.upper.y, 5);
  EXPECT_EQ(box.upper.z, 4);
  EXPECT_EQ(box.lower.x, -1);
  EXPECT_EQ(box.lower.y, 0);
  EXPECT_EQ(box.lower.z, 2);
  EXPECT_EQ(RpWorldSector::GetNumVertices(read), 3);
  EXPECT_EQ(RpWorldSector::GetNumTriangles(read), 1);
  EXPECT_EQ(WriteRecord(*read), bytes);
  RpWorldSector::Release(read);
  RpWorldSector::Release(sector);
}

TEST(RpWorldSectorTest, UserDataChainsAndEmptySectorsRoundTrip) {
  RpWorldSector* sector = FloorSector(0, 1, 0, 1, 0);
  // The return value is the index of the new array, which later calls use to fetch it.
  EXPECT_EQ(RpWorldSector::AddUserDataArray(sector, "fade", RpUserDataArray::kFormatFloat, 2), 0);
  EXPECT_EQ(RpWorldSector::AddUserDataArray(sector, "ids", RpUserDataArray::kFormatInt, 1), 1);
  RpUserDataArray::SetFloat(RpWorldSector::GetUserDataArray(sector, 0), 1, 0.25f);
  RpUserDataArray::SetInt(RpWorldSector::GetUserDataArray(sector, 1), 0, 42);
  EXPECT_EQ(RpWorldSector::GetUserDataArray(sector, 2), nullptr);
  const std::vector<uint8_t> bytes = WriteRecord(*sector);
  EXPECT_EQ(int32_t(bytes.size()), sector->StreamSize());
  RpWorldSector* read = RpWorldSector::Create();
  ASSERT_TRUE(ReadRecord(*read, bytes));
  ASSERT_EQ(RpWorldSector::GetUserDataArrayCount(read), 2);
  EXPECT_EQ(RpUserDataArray::GetFloat(RpWorldSector::GetUserDataArray(read, 0), 1), 0.25f);
  EXPECT_EQ(RpUserDataArray::GetInt(RpWorldSector::GetUserDataArray(read, 1), 0), 42);
  RpWorldSector::Release(read);
  RpWorldSector::Release(sector);

  // No vertices (or no geometry at all) writes the zero box; the record still reads.
  for (bool withGeometry : {true, false}) {
    // The sector starts with a box from -3 to 3, so the zeros found at the end of the record
    // cannot be a copy of the stored box.
    RpWorldSector* empty = BoxSector(PVec3{-3, -3, -3}, PVec3{3, 3, 3});
    if (withGeometry) {
      ASSERT_TRUE(RpWorldSector::CreateGeometry(empty, 0, 0, kGeometryPositions));
    }
    const std::vector<uint8_t> zero = WriteRecord(*empty);
    EXPECT_EQ(int32_t(zero.size()), empty->StreamSize());
    EXPECT_EQ(FloatsAt(zero, zero.size() - 24, 6), std::vector<float>(6, 0.0f));
    RpWorldSector* back = RpWorldSector::Create();
    EXPECT_TRUE(ReadRecord(*back, zero));
    RpWorldSector::Release(back);
    RpWorldSector::Release(empty);
  }
}

TEST(RpWorldTest, WorldsRoundTripTheirRecords) {
  RpWorld* world = MakeWorld();
  const std::vector<uint8_t> bytes = WriteRecord(*world);
  // For a world the stream size is an upper bound, while for a sector it must match the record
  // exactly.
  EXPECT_LE(int32_t(bytes.size()), world->StreamSize());
  RpWorld* read = ReadWorldRecord(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetType(), RpWorld::kObjectType);
  EXPECT_EQ(RpWorld::GetFlags(read), 0x21u);
  EXPECT_EQ(RpWorld::GetCollision(read), 1);
  ASSERT_EQ(RpWorld::GetNumWorldSectors(read), 2);
  ASSERT_EQ(RpWorld::GetNumMaterials(read), 3);
  EXPECT_EQ(RpMaterial::GetColor(RpWorld::GetMaterial(read, 2))[0], 12);

  // The box is the union of the sector boxes.
  const RwBBox& box = RpWorld::GetBoundingBox(read);
  // The block reaches only x 4 and z 7 but rises to y 3, so it sets the upper y and the floor sets
  // the rest.
  EXPECT_EQ(box.upper.x, 10);
  EXPECT_EQ(box.upper.y, 3);
  EXPECT_EQ(box.upper.z, 10);
  EXPECT_EQ(box.lower.x, 0);
  EXPECT_EQ(box.lower.y, 0);
  EXPECT_EQ(box.lower.z, 0);

  // Each sector geometry: flag 0x40, its world materials in triangle order, a collision tree.
  RpGeometry* block = RpWorldSector::GetGeometry(RpWorld::GetWorldSector(read, 1));
  EXPECT_NE(block->GetFlags() & kGeometryWorldSector, 0u);
  // Each geometry lists only the materials its triangles use, in order of first use. The block's
  // triangles name 2 and then 0, so local index 0 is world material 2, while the lookup by world
  // index still finds material 0.
  ASSERT_EQ(block->GetNumMaterials(), 2);
  EXPECT_EQ(block->GetMaterial(0), RpWorld::GetMaterial(read, 2));
  EXPECT_EQ(block->FindMaterialByWorldIndex(0), RpWorld::GetMaterial(read, 0));
  EXPECT_TRUE(block->HasCollisionTree());

  // Every sector is in the octree, whose root spans the world's box.
  TxLevelOctreeSceneManager* octree = RpWorld::GetOctree(read);
  ASSERT_NE(octree, nullptr);
  EXPECT_EQ(octree->GetRoot()->GetCount(), 2);
  // The half extent equals the full width of the 0 to 10 box, not half of it.
  EXPECT_EQ(octree->GetRoot()->GetHalfExtent().x, 10);
  EXPECT_EQ(WriteRecord(*read), bytes);
  RpWorld::Release(read);
  RpWorld::Release(world);
}

TEST(RpWorldTest, EmptyAndRefusedRecords) {
  RpWorld* empty = RpWorld::Create();
  RpWorld* read = ReadWorldRecord(WriteRecord(*empty));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(RpWorld::GetBoundingBox(read).upper.x, 0);
  ASSERT_NE(RpWorld::GetOctree(read), nullptr);
  // With no sectors the octree still exists, but its root has no size.
  EXPECT_EQ(RpWorld::GetOctree(read)->GetRoot()->GetHalfExtent().x, 0);
  RpWorld::Release(read);
  RpWorld::Release(empty);

  // A triangle naming a material the world does not have.
  RpWorld* world = MakeWorld();
  // Three materials make 0 to 2 the valid indices, so 3 is the first one out of range. Writing
  // accepts it, and the reader is what refuses the record.
  RpWorldSector::GetTriangles(RpWorld::GetWorldSector(world, 0))[1].matIndex = 3;
  const std::vector<uint8_t> bad = WriteRecord(*world);
  EXPECT_EQ(ReadWorldRecord(bad), nullptr);

  // Every cut of a good record is refused.
  RpWorldSector::GetTriangles(RpWorld::GetWorldSector(world, 0))[1].matIndex = 1;
  const std::vector<uint8_t> good = WriteRecord(*world);
  // Steps of 7 keep the loop short and still cut at every offset within a 4-byte field: 0, 7, 14
  // and 21 leave remainders 0, 3, 2 and 1. The full length is never tried, as cut stays below it.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    EXPECT_EQ(ReadWorldRecord(std::vector<uint8_t>(good.begin(), good.begin() + cut)), nullptr)
        << cut;
  }
  RpWorld::Release(world);
}

TEST(RpWorldTest, ListsReleaseWhatTheyRemoveAndWalksStopEarly) {
  RpWorld* world = MakeWorld();
  // There is a slot for each of the two sectors, so a walk that failed to stop would fail the
  // count check without writing past the array.
  RpWorldSector* walked[2] = {};
  struct Walk {
    RpWorldSector** seen;
    int count;
  } walk{walked, 0};
  RpWorld::ForAllWorldSectors(
      world,
      [](RpWorldSector* sector, void* data) -> RpWorldSector* {
        auto* w = static_cast<Walk*>(data);
        w->seen[w->count++] = sector;
        return nullptr;  // stops after the first
      },
      &walk);
  EXPECT_EQ(walk.count, 1);
  EXPECT_EQ(walked[0], RpWorld::GetWorldSector(world, 0));

  // Removing a clump that is not in the world releases nothing; one that is gives its
  // reference back.
  RpClump* clump = RpClump::Create();
  RpClump* stranger = RpClump::Create();
  RpWorld::AddClump(world, clump);
  EXPECT_EQ(clump->GetRefCount(), 2);
  RpWorld::RemoveClump(world, stranger);
  // The count of 1 is the test's own reference, which the release further down still needs.
  EXPECT_EQ(stranger->GetRefCount(), 1);
  EXPECT_EQ(RpWorld::GetNumClumps(world), 1);
  RpWorld::RemoveClump(world, clump);
  EXPECT_EQ(clump->GetRefCount(), 1);
  EXPECT_EQ(RpWorld::GetNumClumps(world), 0);
  RpClump::Release(stranger);
  RpClump::Release(clump);
  RpWorld::Release(world);
}

}  // namespace
