// World and world-sector records are outside input (world files): any bytes must read or be
// rejected without reading out of bounds. The first byte picks the reader (even: world, odd:
// sector). A world that reads answers line, sphere and box queries and a cull through its
// octree without a fault, measures at least what it writes, and what it writes reads back to
// the same bytes; a sector writes exactly what it measures.
#include <cstdint>
#include <vector>

#include "fuzz/RwFuzzRecord.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwCore.h"
#include "render/rw/TxLevelOctreeSceneManager.h"

namespace {

void* Count(RpQueryShape* shape, RpWorldSector*, const PVec3*, float, void* data) {
  ++*static_cast<int*>(data);
  return shape;
}

RpWorld* ReadWorld(const uint8_t* data, uint32_t size) {
  RwMemoryBlock block{const_cast<uint8_t*>(data), size};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  FuzzCheck(stream != nullptr);
  RpWorld* world = RpWorld::StreamReadNew(stream);
  FuzzCheck((world != nullptr) == !stream->HasError());
  RwStream::Close(stream);
  return world;
}

void Query(RpWorld* world) {
  const RwBBox box = RpWorld::GetBoundingBox(world);
  PVec3 centre;
  RwBoxCentre(box, centre);
  int hits = 0;
  RpQueryShape shapes[] = {
      RpQueryShape::Line(box.lower, box.upper), RpQueryShape::Line(centre, centre),
      RpQueryShape::Sphere(centre, RwBoxRadius(box) * 0.5f), RpQueryShape::Box(box)};
  for (RpQueryShape& shape : shapes) {
    RpWorld::ForAllSectorIntersections(world, &shape, Count, &hits);
  }
  RpWorld::GetOctree(world)->Cull(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) {
    return 0;
  }
  const uint8_t* record = data + 1;
  const auto length = uint32_t(size - 1);
  if ((data[0] & 1) == 0) {
    RpWorld* world = ReadWorld(record, length);
    if (world == nullptr) {
      return 0;
    }
    Query(world);
    const std::vector<uint8_t> once = FuzzWrite(*world);
    FuzzCheck(int32_t(once.size()) <= world->StreamSize());
    RpWorld* again = ReadWorld(once.data(), uint32_t(once.size()));
    FuzzCheck(again != nullptr);
    FuzzCheck(FuzzWrite(*again) == once);
    RpWorld::Release(again);
    RpWorld::Release(world);
    return 0;
  }
  RpWorldSector* sector = RpWorldSector::Create();
  if (FuzzRead(sector, record, length)) {
    const std::vector<uint8_t> once = FuzzWrite(*sector);
    FuzzCheck(int32_t(once.size()) == sector->StreamSize());
    RpWorldSector* again = RpWorldSector::Create();
    FuzzCheck(FuzzRead(again, once.data(), uint32_t(once.size())));
    FuzzCheck(FuzzWrite(*again) == once);
    RpWorldSector::Release(again);
  }
  RpWorldSector::Release(sector);
  return 0;
}
