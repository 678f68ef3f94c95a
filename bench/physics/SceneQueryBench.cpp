// A frame of the game cursor's scene queries in a city of box buildings and cars: a box swept
// down onto the ground point (first blocking hit), a sphere swept down the highlight column and
// one from the camera to the point (all hits, at most 100, each with the hit shape of the frame
// before as its cache), and 100 box overlaps about the point (at most 64 shapes each). Through
// the physics layer against Bullet's own convex sweeps and contact tests on the layer's world
// (no masks, every hit kept), in a city of 1,000 actors; the layer's frame at 16,000 actors
// against that at 1,000 (the city's blocks the same, only more of them).
#include <btBulletCollisionCommon.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/px/PxBullet.h"
#include "support/PxBenchCallbacks.h"
#include "support/Ratio.h"

namespace {

constexpr int kSmall = 1000;
constexpr int kLarge = 16000;
constexpr float kBlock = 12.0f;  // one actor per 12 m square
constexpr int kBuildingGroup = 13;
constexpr int kCarGroup = 19;
constexpr PxU32 kPickMask = 0xfeff7fdfu;
constexpr PxU32 kHighlightMask = 0x82000u;
constexpr PxU32 kOccluderMask = 0xffee63dfu;

PxPhysics& ThePhysics() {
  static BenchAllocator allocator;
  static QuietErrors errors;
  static PxPhysics* physics = [] {
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    return PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
  }();
  return *physics;
}

PxDefaultCpuDispatcher* Dispatcher() {
  static PxDefaultCpuDispatcher* dispatcher = PxDefaultCpuDispatcherCreate(1, nullptr);
  return dispatcher;
}

// count actors on a square grid: static buildings of several heights, every tenth a car.
struct City {
  explicit City(int count) {
    PxPhysics& physics = ThePhysics();
    PxSceneDesc desc(physics.getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = PxDefaultSimulationFilterShader;
    desc.cpuDispatcher = Dispatcher();
    scene = physics.createScene(desc);
    material = physics.createMaterial(0.5f, 0.5f, 0.1f);
    side = int(std::ceil(std::sqrt(float(count))));
    for (int i = 0; i < count; ++i) {
      const float x = kBlock * float(i % side);
      const float z = kBlock * float(i / side);
      PxRigidActor* actor = nullptr;
      PxShape* shape = nullptr;
      if (i % 10 == 9) {
        PxRigidDynamic* car = physics.createRigidDynamic(PxTransform(PxVec3(x + 5.0f, 0.8f, z)));
        car->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        shape = car->createShape(PxBoxGeometry(2.0f, 0.8f, 1.0f), *material);
        shape->setQueryFilterData(PxFilterData(1u << kCarGroup, 0, 0, 0));
        actor = car;
      } else {
        const float height = 4.0f + float((i * 7) % 5) * 4.0f;
        actor = physics.createRigidStatic(PxTransform(PxVec3(x, height, z)));
        shape = actor->createShape(PxBoxGeometry(4.0f, height, 4.0f), *material);
        shape->setQueryFilterData(PxFilterData(1u << kBuildingGroup, 0, 0, 0));
      }
      scene->addActor(*actor);
      actors.push_back(actor);
    }
    // The world takes the actors at the first query.
    PxShape* none = nullptr;
    scene->overlapMultiple(PxSphereGeometry(0.1f), PxTransform(PxVec3(-100, -100, -100)), &none, 1);
  }
  ~City() {
    for (PxRigidActor* actor : actors) {
      actor->release();
    }
    scene->release();
    material->release();
  }
  btCollisionWorld& World() { return static_cast<PxSceneImpl*>(scene)->World(); }
  // The cursor's ground point of the frame, walking the city.
  PxVec3 Point(int frame) const {
    const float extent = kBlock * float(side);
    return PxVec3(std::fmod(37.0f + 7.3f * float(frame), extent), 0.0f,
                  std::fmod(53.0f + 3.1f * float(frame), extent));
  }

  PxScene* scene = nullptr;
  PxMaterial* material = nullptr;
  std::vector<PxRigidActor*> actors;
  int side = 0;
};

struct Frame {
  PxVec3 point;
  PxVec3 eye;
  PxVec3 toPoint;  // unit
  float eyeDistance;
};

Frame FrameAt(const City& city, int frame) {
  Frame f;
  f.point = city.Point(frame);
  f.eye = f.point + PxVec3(-30.0f, 40.0f, -30.0f);
  const PxVec3 d = f.point - f.eye;
  f.eyeDistance = d.magnitude();
  f.toPoint = d * (1.0f / f.eyeDistance);
  return f;
}

// Where overlap k of the frame stands: on a ring about the point.
PxVec3 OverlapAt(const Frame& f, int k) {
  const float angle = 0.0628f * float(k);
  const float r = 2.0f + 0.2f * float(k);
  return f.point + PxVec3(r * std::cos(angle), 1.5f, r * std::sin(angle));
}

void BM_LayerSceneQueries(benchmark::State& state) {
  City city(int(state.range(0)));
  static PxSweepHit hits[100];
  static PxShape* shapes[64];
  PxSceneQueryCache highlight;
  PxSceneQueryCache occluder;
  const PxBoxGeometry pickBox(0.5f, 0.5f, 0.5f);
  const PxSphereGeometry ball(2.0f);
  const PxBoxGeometry probe(1.0f, 1.0f, 1.0f);
  const PxU32 flags = PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eDISTANCE;
  const PxU32 both = PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC;
  int frame = 0;
  long found = 0;
  for (auto _ : state) {
    const Frame f = FrameAt(city, frame++);
    PxSweepHit pick;
    found += city.scene->sweepSingle(
        pickBox, PxTransform(f.point + PxVec3(0, 500, 0)), PxVec3(0, -1, 0), 750.0f, flags, pick,
        PxSceneQueryFilterData(PxFilterData(kPickMask, 0, 0, 0), both));
    bool blocking = false;
    PxI32 n = city.scene->sweepMultiple(
        ball, PxTransform(PxVec3(f.point.x, f.eye.y, f.point.z)), PxVec3(0, -1, 0), f.eye.y, flags,
        hits, 100, blocking, PxSceneQueryFilterData(PxFilterData(kHighlightMask, 0, 0, 0), both),
        nullptr, &highlight);
    highlight.shape = n > 0 ? hits[0].shape : nullptr;
    found += n;
    n = city.scene->sweepMultiple(
        ball, PxTransform(f.eye), f.toPoint, f.eyeDistance, flags, hits, 100, blocking,
        PxSceneQueryFilterData(PxFilterData(kOccluderMask, 0, 0, 0), both), nullptr, &occluder);
    occluder.shape = n > 0 ? hits[0].shape : nullptr;
    found += n;
    for (int k = 0; k < 100; ++k) {
      found += city.scene->overlapMultiple(probe, PxTransform(OverlapAt(f, k)), shapes, 64);
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["hits_per_frame"] = double(found) / double(std::max<long>(frame, 1));
}

// Every hit of a convex sweep, nearest first.
class AllConvexHits : public btCollisionWorld::ConvexResultCallback {
 public:
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
    hits.push_back({result.m_hitCollisionObject, result.m_hitFraction});
    return m_closestHitFraction;
  }
  struct Hit {
    const btCollisionObject* object;
    float fraction;
  };
  std::vector<Hit> hits;
};

// The distinct objects touching the query object, at most 64.
class Touching : public btCollisionWorld::ContactResultCallback {
 public:
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper* other, int, int) override {
    if (point.getDistance() <= 0.0f && count < 64 &&
        std::find(objects, objects + count, other->getCollisionObject()) == objects + count) {
      objects[count++] = other->getCollisionObject();
    }
    return 0.0f;
  }
  const btCollisionObject* objects[64] = {};
  int count = 0;
};

btTransform At(const PxVec3& p) { return btTransform(btQuaternion::getIdentity(), ToBt(p)); }

void BM_BulletSceneQueries(benchmark::State& state) {
  City city(int(state.range(0)));
  btCollisionWorld& world = city.World();
  btBoxShape pickBox(btVector3(0.5f, 0.5f, 0.5f));
  btSphereShape ball(2.0f);
  btBoxShape probe(btVector3(1.0f, 1.0f, 1.0f));
  AllConvexHits all;
  int frame = 0;
  long found = 0;
  for (auto _ : state) {
    const Frame f = FrameAt(city, frame++);
    btCollisionWorld::ClosestConvexResultCallback pick(btVector3(0, 0, 0), btVector3(0, 0, 0));
    world.convexSweepTest(&pickBox, At(f.point + PxVec3(0, 500, 0)),
                          At(f.point + PxVec3(0, -250, 0)), pick);
    found += pick.hasHit() ? 1 : 0;
    auto sweepAll = [&](const PxVec3& from, const PxVec3& to) {
      all.hits.clear();
      world.convexSweepTest(&ball, At(from), At(to), all);
      std::sort(all.hits.begin(), all.hits.end(),
                [](const AllConvexHits::Hit& a, const AllConvexHits::Hit& b) {
                  return a.fraction < b.fraction;
                });
      found += long(std::min<std::size_t>(all.hits.size(), 100));
    };
    sweepAll(PxVec3(f.point.x, f.eye.y, f.point.z), f.point);
    sweepAll(f.eye, f.point);
    for (int k = 0; k < 100; ++k) {
      btCollisionObject query;
      query.setCollisionShape(&probe);
      query.setWorldTransform(At(OverlapAt(f, k)));
      Touching touching;
      world.contactTest(&query, touching);
      found += touching.count;
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["hits_per_frame"] = double(found) / double(std::max<long>(frame, 1));
}

BENCHMARK(BM_LayerSceneQueries)->Arg(kSmall)->Arg(kLarge)->MeasureProcessCPUTime();
BENCHMARK(BM_BulletSceneQueries)->Arg(kSmall)->MeasureProcessCPUTime();
KORVANTA_RATIO("scene_queries_vs_bullet", "BM_LayerSceneQueries/1000/process_time",
               "BM_BulletSceneQueries/1000/process_time");
KORVANTA_RATIO("scene_queries_large_vs_small", "BM_LayerSceneQueries/16000/process_time",
               "BM_LayerSceneQueries/1000/process_time");
KORVANTA_GROWTH("scene_queries", "BM_LayerSceneQueries/1000/process_time",
                "BM_LayerSceneQueries/16000/process_time", 16);

}  // namespace
