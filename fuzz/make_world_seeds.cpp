// Writes the seed files of fuzz_rw_world through the world's and the sector's own writers: a
// world of two sectors (one with a user-data chain) and two materials, and the sector alone.
//   make_world_seeds <folder>
#include <cstdint>
#include <string>

#include "fuzz/RwSeedFile.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"

namespace {

// A quad of two triangles at height y, its triangles using material.
RpWorldSector* Quad(float x0, float y, uint16_t material) {
  RpWorldSector* sector = RpWorldSector::Create();
  RpWorldSector::CreateGeometry(sector, 4, 2, kGeometryPositions | kGeometryWorldSector);
  RpGeometry* g = RpWorldSector::GetGeometry(sector);
  float* p = g->GetMorphTarget(0)->GetVertices();
  const float corners[4][3] = {{x0, y, 0}, {x0 + 4, y, 0}, {x0, y, 4}, {x0 + 4, y, 4}};
  for (int v = 0; v < 4; ++v) {
    for (int k = 0; k < 3; ++k) {
      p[3 * v + k] = corners[v][k];
    }
  }
  g->GetMorphTarget(0)->CalcBoundingSphere();
  g->GetTriangles()[0] = RpTriangle{{0, 2, 1}, material};
  g->GetTriangles()[1] = RpTriangle{{1, 2, 3}, material};
  return sector;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  const std::string dir = argv[1];
  RpWorld* world = RpWorld::Create();
  RpWorldSector* a = Quad(0, 0, 0);
  RpWorldSector* b = Quad(6, 2, 1);
  const int index = RpWorldSector::AddUserDataArray(b, "fade", RpUserDataArray::kFormatFloat, 2);
  RpUserDataArray::SetFloat(RpWorldSector::GetUserDataArray(b, index), 0, 0.5f);
  RpUserDataArray::SetFloat(RpWorldSector::GetUserDataArray(b, index), 1, 1.0f);
  RpWorld::AddWorldSector(world, a);
  RpWorld::AddWorldSector(world, b);
  for (int m = 0; m < 2; ++m) {
    RpMaterial* material = RpMaterial::Create();
    RpWorld::AddMaterial(world, material);
    RpMaterial::Release(material);
  }
  RpWorld::SetCollision(world);
  bool ok = SaveRwSeed(dir + "/world.bsx", 0, *world);
  ok = SaveRwSeed(dir + "/sector.bin", 1, *b) && ok;
  RpWorldSector::Release(a);
  RpWorldSector::Release(b);
  RpWorld::Release(world);
  return ok ? 0 : 1;
}
