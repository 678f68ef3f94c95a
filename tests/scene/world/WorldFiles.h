#pragma once
// World files for the world-node and level tests, written through the Rw world writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "render/rw/RwWorldFixture.h"

// A world of a 200 x 200 floor at y = 0 and one block up to y = 30, one material.
inline RpWorld* MakeTownWorld() {
  RpWorld* world = RpWorld::Create();
  RpWorldSector* floor = FloorSector(-100, 100, -100, 100, 0);
  RpWorldSector* block =
      MeshSector({{2, 0, 2}, {4, 0, 2}, {2, 30, 2}, {4, 30, 7}}, {{0, 1, 2}, {1, 3, 2}});
  for (RpWorldSector* sector : {floor, block}) {
    RpGeometry* g = RpWorldSector::GetGeometry(sector);
    g->SetFlags(g->GetFlags() | kGeometryWorldSector);
    RpWorld::AddWorldSector(world, sector);
    RpWorldSector::Release(sector);
  }
  RpMaterial* material = RpMaterial::Create();
  RpWorld::AddMaterial(world, material);
  RpMaterial::Release(material);
  return world;
}

// Writes the world record to path (a ".bwi" or ".bsx" file).
inline void WriteWorldFile(const std::string& path, RpWorld* world) {
  RwStream* stream = RwStream::Open(RwStream::kKindFile, RwStream::kModeWrite, path.c_str());
  ASSERT_NE(stream, nullptr) << path;
  EXPECT_TRUE(world->StreamWrite(stream));
  RwStream::Close(stream);
}

// Both files of the world "name" in folder: name + ".bwi" and name + "_C.bsx".
inline void WriteTownFiles(const std::string& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  RpWorld* world = MakeTownWorld();
  WriteWorldFile(folder + name + ".bwi", world);
  RpWorld::SetCollision(world);
  WriteWorldFile(folder + name + "_C.bsx", world);
  RpWorld::Release(world);
}
