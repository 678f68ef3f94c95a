// Culling the sectors of a city-sized world (2 km square, buildings up to 60 m high, a few
// large blocks; 20,000 and 320,000 sectors, the argument) against a street-level camera with a
// 60 degree view: through the world octree (its depth chosen from the sector count, as worlds
// build it) against testing every sector's bounding sphere against the frustum. Both give the
// same sectors; the views turn around the city between iterations. A third cull follows moves of
// one sector in a hundred since the one before (pieces of debris shifting back and forth, the
// moves themselves not timed), against the cull of the unchanged city.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "core/PMatrix.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwFrame.h"
#include "render/rw/TxLevelOctreeSceneManager.h"
#include "support/Ratio.h"

namespace {

// A City holds the sectors, the octree items that refer to them and a ring of cameras, and TheCity
// keeps one per sector count for the whole process. The benchmarks step through the same cameras,
// one per iteration, and either ask the octree manager for its visible list or test each item's
// sphere in turn. They add up what was seen and report the average as "visible", which lets the
// two methods be compared. The moving variant edits the shared large city in place.
constexpr int kSmall = 20000;
constexpr int kLarge = 320000;
constexpr int kViews = 16;
const RwBBox kWorld{PVec3{1000, 60, 1000}, PVec3{-1000, 0, -1000}};

struct City {
  explicit City(int count)
      : manager(kWorld, TxLevelOctreeSceneManager::DepthLimitFor(count, kWorld)) {
    // The fixed seed gives the same city in each run. Boxes and cameras draw from one sequence, so
    // an added or removed draw changes everything after it.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> ground(-990.0f, 990.0f);
    std::uniform_real_distribution<float> size(4.0f, 30.0f);
    std::uniform_real_distribution<float> height(3.0f, 60.0f);
    for (int i = 0; i < count; ++i) {
      const float x = ground(rng);
      const float z = ground(rng);
      // Every 500th sector is a 150 m block, 40 of them in 20,000, and it skips the size draw.
      const float s = i % 500 == 0 ? 150.0f : size(rng);
      const float h = height(rng);
      // A centre may lie at 990, so a large block can reach 990 + 75 = 1065, past the 1000 of
      // kWorld; the octree has to cope with items that cross its edge.
      RpWorldSector* sector = RpWorldSector::Create();
      *RpWorldSector::GetBoundingBox(sector) =
          RwBBox{PVec3{x + s * 0.5f, h, z + s * 0.5f}, PVec3{x - s * 0.5f, 0.0f, z - s * 0.5f}};
      TxOctreeItem* item = manager.CreateItem();
      item->SetObject(sector);
      // Comes after the box and the object are set, since the item is placed by them.
      item->Update();
      sectors.push_back(sector);
      items.push_back(item);
    }
    for (int v = 0; v < kViews; ++v) {
      RwCamera* camera = RwCamera::Create();
      // Half sizes at unit distance: tan(30 degrees) = 0.57735 upwards, and 16/9 of that sideways,
      // about 91.5 degrees across.
      const float window[2] = {0.57735f * 16.0f / 9.0f, 0.57735f};  // 60 degrees high
      RwCamera::SetViewWindow(camera, window);
      RwCamera::SetFarClipPlane(camera, 400.0f);
      RwFrame* frame = RwFrame::Create();
      PMatrix& m = frame->GetModelling();
      // Successive views turn by 360 / 16 = 22.5 degrees.
      MatrixRotationY(m, 6.2831853f * float(v) / kViews);
      m.m[12] = ground(rng) * 0.8f;
      m.m[13] = 1.8f;
      m.m[14] = ground(rng) * 0.8f;
      RwShape::SetFrame(camera, frame);
      // Must follow both the matrix edits and SetFrame, so that the attached camera takes up the
      // new pose before culling.
      RwFrame::UpdateObjects(frame);
      cameras.push_back(camera);
      frames.push_back(frame);
    }
  }
  ~City() {
    for (size_t v = 0; v < cameras.size(); ++v) {
      // The camera is detached first so that it does not point to a destroyed frame.
      RwShape::SetFrame(cameras[v], nullptr);
      RwFrame::Destroy(frames[v]);
      RwCamera::Release(cameras[v]);
    }
    // Items go before the sectors they refer to; the manager, being a member, is still alive here.
    for (TxOctreeItem* item : items) {
      manager.DestroyItem(item);
    }
    for (RpWorldSector* sector : sectors) {
      RpWorldSector::Release(sector);
    }
  }

  TxLevelOctreeSceneManager manager;
  std::vector<RpWorldSector*> sectors;
  std::vector<TxOctreeItem*> items;
  std::vector<RwCamera*> cameras;
  std::vector<RwFrame*> frames;
};

City& TheCity(int items) {
  static std::map<int, City*> cities;
  // A reference to the map's slot: a new key starts as null, and the assignment below fills the
  // map itself.
  City*& city = cities[items];
  if (city == nullptr) {
    city = new City(items);
  }
  return *city;
}

void BM_OctreeCull(benchmark::State& state) {
  City& city = TheCity(int(state.range(0)));
  int v = 0;
  size_t seen = 0;
  for (auto _ : state) {
    city.manager.Cull(city.cameras[v]);
    seen += size_t(city.manager.GetVisible().GetCount());
    benchmark::DoNotOptimize(city.manager.GetVisible().begin());
    v = (v + 1) % kViews;
  }
  // An average over the iterations run. Unless their number is a multiple of 16 some views weigh
  // more, so averages of two benchmarks may differ slightly even when each view agrees.
  state.counters["visible"] = double(seen) / double(state.iterations());
}
BENCHMARK(BM_OctreeCull)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

void BM_OctreeCullMoving(benchmark::State& state) {
  City& city = TheCity(int(state.range(0)));
  constexpr std::size_t kEvery = 100;
  int v = 0;
  float step = 0.75f;
  size_t seen = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // In the large city this moves 3,200 sectors, and as 500 is a multiple of 100 the 640 large
    // blocks are among them.
    for (std::size_t i = 0; i < city.items.size(); i += kEvery) {
      RwBBox& box = *RpWorldSector::GetBoundingBox(city.sectors[i]);
      // Both corners shift alike, so the box keeps its size.
      box.upper.x += step;
      box.lower.x += step;
      box.upper.z -= step;
      box.lower.z -= step;
      city.items[i]->Update();
    }
    // The next iteration moves the same sectors back.
    step = -step;
    // Update is left out of the time, but whatever the cull does because of the moves is counted.
    state.ResumeTiming();
    city.manager.Cull(city.cameras[v]);
    seen += size_t(city.manager.GetVisible().GetCount());
    benchmark::DoNotOptimize(city.manager.GetVisible().begin());
    v = (v + 1) % kViews;
  }
  state.counters["visible"] = double(seen) / double(state.iterations());
}
BENCHMARK(BM_OctreeCullMoving)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

void BM_BruteCull(benchmark::State& state) {
  City& city = TheCity(int(state.range(0)));
  std::vector<RpWorldSector*> visible;
  // Room for every sector up front, and clear keeps the capacity, so the timed loop does not
  // allocate for this list.
  visible.reserve(city.items.size());
  int v = 0;
  size_t seen = 0;
  for (auto _ : state) {
    visible.clear();
    const RwCamera* camera = city.cameras[v];
    for (const TxOctreeItem* item : city.items) {
      PVec4 sphere;
      // RwBoxSphere fills the sphere and hands it to the test; a zero result drops the sector,
      // others keep it.
      if (FrustumTestSphere(camera, RwBoxSphere(item->GetBox(), sphere)) != 0) {
        visible.push_back(item->GetObject());
      }
    }
    seen += visible.size();
    benchmark::DoNotOptimize(visible.data());
    v = (v + 1) % kViews;
  }
  state.counters["visible"] = double(seen) / double(state.iterations());
}
BENCHMARK(BM_BruteCull)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

}  // namespace

// The number after the slash is the Arg value and must match kSmall or kLarge.
KORVANTA_RATIO("octree_cull_vs_brute", "BM_OctreeCull/20000", "BM_BruteCull/20000");
KORVANTA_RATIO("octree_cull_vs_brute_320000", "BM_OctreeCull/320000", "BM_BruteCull/320000");
KORVANTA_RATIO("octree_moving_vs_static", "BM_OctreeCullMoving/320000", "BM_OctreeCull/320000");
// 16 is the growth in sectors, 320,000 / 20,000.
KORVANTA_GROWTH("octree_cull", "BM_OctreeCull/20000", "BM_OctreeCull/320000", 16);
KORVANTA_GROWTH("brute_cull", "BM_BruteCull/20000", "BM_BruteCull/320000", 16);
