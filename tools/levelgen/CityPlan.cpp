#include "tools/levelgen/CityPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace citygen {

static_assert(SCityScale{}.carsPerLane == kCarsPerLane, "the default scale is the bundled city");

namespace {

SCityScale g_scale;

// The park's block index along each axis.
int ParkBlock() { return g_scale.blocks / 2; }

// Start of cell i along one axis.
float CellStart(int i) {
  const int blocksBefore = i / 2;
  const int streetsBefore = (i + 1) / 2;
  return blocksBefore * kBlockSize + streetsBefore * kStreetWidth;
}

float CellSize(int i) { return (i % 2 == 0) ? kStreetWidth : kBlockSize; }

}  // namespace

const SCityScale& GetCityScale() { return g_scale; }

void SetCityScale(const SCityScale& scale) {
  g_scale.blocks = std::max(scale.blocks, 1);
  g_scale.carsPerLane = std::max(scale.carsPerLane, 1);
  g_scale.walkers = std::max(scale.walkers, 1);
  g_scale.buildingsPerBlock = std::max(scale.buildingsPerBlock, 1);
}

float GetCitySize() {
  return float(g_scale.blocks) * kBlockSize + float(g_scale.blocks + 1) * kStreetWidth;
}

PVec3 GetSignPosition() {
  const float centre = CellStart(2 * ParkBlock() + 1) + kBlockSize * 0.5f;
  return PVec3{centre, 0.0f, centre};
}

std::vector<SCell> GetCells() {
  std::vector<SCell> cells;
  const int count = 2 * g_scale.blocks + 1;
  for (int j = 0; j < count; ++j) {
    for (int i = 0; i < count; ++i) {
      const bool streetX = (j % 2) == 0;  // a band of constant z: the street runs along x
      const bool streetZ = (i % 2) == 0;
      ECellKind kind = ECellKind::kBlock;
      if (streetX && streetZ) {
        kind = ECellKind::kCrossing;
      } else if (streetX) {
        kind = ECellKind::kStreetAlongX;
      } else if (streetZ) {
        kind = ECellKind::kStreetAlongZ;
      }
      const float x0 = CellStart(i);
      const float z0 = CellStart(j);
      cells.push_back(SCell{kind, x0, z0, x0 + CellSize(i), z0 + CellSize(j)});
    }
  }
  return cells;
}

std::vector<SBuilding> GetBuildings() {
  // Footprints and heights per block, row by row; the middle block is the park.
  struct SShape {
    float halfX, halfZ, height;
    unsigned char wall[3];
  };
  static const SShape kShapes[kBlocks * kBlocks] = {
      {14, 12, 24, {176, 160, 140}}, {12, 15, 36, {150, 150, 160}}, {16, 14, 18, {190, 120, 96}},
      {13, 13, 48, {120, 130, 150}}, {0, 0, 0, {0, 0, 0}},          {15, 12, 30, {200, 190, 170}},
      {12, 16, 21, {160, 110, 90}},  {14, 14, 60, {140, 150, 140}}, {16, 12, 27, {180, 170, 190}},
  };
  // Blocks beyond the first three on an axis repeat the pattern; the park's slot of it gives
  // the shape of the block across the pattern's middle, except for the park itself.
  const int blocks = g_scale.blocks;
  const int lots = int(std::ceil(std::sqrt(double(g_scale.buildingsPerBlock)) - 1e-9));
  const float lot = kBlockSize / float(lots);
  std::vector<SBuilding> buildings;
  for (int bz = 0; bz < blocks; ++bz) {
    for (int bx = 0; bx < blocks; ++bx) {
      if (bx == ParkBlock() && bz == ParkBlock()) {
        continue;
      }
      int pattern = (bz % kBlocks) * kBlocks + bx % kBlocks;
      if (kShapes[pattern].height <= 0.0f) {
        pattern = kBlocks * kBlocks - 1 - pattern + ((bx + bz) % 2 == 0 ? 1 : -1);
      }
      const SShape& shape = kShapes[pattern];
      for (int n = 0; n < g_scale.buildingsPerBlock; ++n) {
        SBuilding b;
        char name[32];
        std::snprintf(name, sizeof name, "building%02d", int(buildings.size()) + 1);
        b.name = name;
        const float cx = CellStart(2 * bx + 1) + lot * (float(n % lots) + 0.5f);
        const float cz = CellStart(2 * bz + 1) + lot * (float(n / lots) + 0.5f);
        b.position = PVec3{cx, 0.0f, cz};
        // One building keeps its footprint; more share the block, a street's width of the lot
        // between them.
        const float fit = lots == 1 ? 1.0f : (lot - kStreetWidth * 0.25f) / kBlockSize;
        b.halfX = shape.halfX * fit;
        b.halfZ = shape.halfZ * fit;
        b.height = shape.height;
        for (int c = 0; c < 3; ++c) {
          b.wall[c] = shape.wall[c];
        }
        buildings.push_back(b);
      }
    }
  }
  return buildings;
}

// South of the city and high enough that the park's ground, from the kiosk to the fence, shows
// between the buildings of the first row; it looks at a point high enough over the park that the
// tallest building's roof stays below the top of the frame, where the sky shows.
PVec3 GetCameraEye() { return PVec3{0.0f, 60.0f, -80.0f}; }

PVec3 GetCameraTarget() {
  const float centre = GetCitySize() * 0.5f;
  return PVec3{centre, 16.0f, centre};
}

PVec3 GetSunDirection() {
  const PVec3 d{0.75f, -0.5f, 0.4f};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return PVec3{d.x / length, d.y / length, d.z / length};
}

PVec3 GetBlastPosition() {
  const SBuilding b = GetBuildings()[1];
  return PVec3{b.position.x, b.position.y + b.height + 2.0f, b.position.z};
}

PVec3 GetPushPosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x + 2.0f, 0.5f, park.z};
}

PVec3 GetSmokePosition() {
  const SBuilding b = GetBuildings().front();
  return PVec3{b.position.x, b.position.y + b.height, b.position.z};
}

PVec3 GetKioskPosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x - 7.0f, kKioskHalfHeight, park.z - 7.0f};
}

PVec3 GetFencePosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x - 4.0f, 1.5f, park.z + 6.0f};
}

PVec3 GetBinPosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x + 4.0f, 0.5f, park.z + 6.0f};
}

std::vector<PVec3> GetWalkerRoute(int walker) {
  // The middle of the streets around the walker's block, corner to corner.
  const int blocks = g_scale.blocks;
  const int block = (ParkBlock() * blocks + ParkBlock() + walker) % (blocks * blocks);
  const float x0 = CellStart(2 * (block % blocks) + 1) - kStreetWidth * 0.5f;
  const float z0 = CellStart(2 * (block / blocks) + 1) - kStreetWidth * 0.5f;
  const float x1 = x0 + kBlockSize + kStreetWidth;
  const float z1 = z0 + kBlockSize + kStreetWidth;
  return {PVec3{x0, 0.0f, z0}, PVec3{x1, 0.0f, z0}, PVec3{x1, 0.0f, z1}, PVec3{x0, 0.0f, z1}};
}

std::string GetHumBuilding() { return GetBuildings().front().name; }

PVec3 GetHazePosition() { return GetBuildings()[2].position; }

float GetHazeHeight() { return GetBuildings()[2].height + 1.0f + kHazeHalfHeight; }

PVec3 GetScreenPosition() { return GetBuildings().back().position; }

float GetScreenHeight() { return GetBuildings().back().height + 1.0f + kScreenHalfHeight; }

std::vector<SLane> GetLanes() {
  // The outer street along the first row of blocks, in the camera's view: one lane each way,
  // each 1.5 m off the middle, so the street's near half shows as asphalt.
  const float east = kStreetWidth * 0.5f - 1.5f;
  const float west = kStreetWidth * 0.5f + 1.5f;
  const float x0 = kStreetWidth * 0.5f - 2.0f;
  const float x1 = GetCitySize() - x0;
  return {SLane{"laneEast", PVec3{x0, kCarHeight, east}, PVec3{x1, kCarHeight, east}},
          SLane{"laneWest", PVec3{x1, kCarHeight, west}, PVec3{x0, kCarHeight, west}}};
}

std::string GetCarRefName(int lane, int car) {
  return std::string(kCarModel) + std::to_string(lane) + std::to_string(car) + "Ref";
}

PVec3 GetCarPosition(int lane, int car) {
  const SLane l = GetLanes()[std::size_t(lane)];
  const float dx = l.end.x - l.start.x;
  const float dz = l.end.z - l.start.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  const float spacing = std::min(45.0f, (length - 40.0f) / float(g_scale.carsPerLane));
  const float along = 20.0f + spacing * float(car);
  return PVec3{l.start.x + dx / length * along, kCarHeight, l.start.z + dz / length * along};
}

}  // namespace citygen
