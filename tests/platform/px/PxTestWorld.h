#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/px/PxPhysics.h"

// The process's foundation and physics object for the layer's tests, with reports kept.
class PxTestAllocator : public PxAllocatorCallback {
 public:
  void* allocate(std::size_t size, const char*, const char*, int) override {
    return std::aligned_alloc(16, (size + 15) & ~std::size_t{15});
  }
  void deallocate(void* ptr) override { std::free(ptr); }
};

class PxTestErrors : public PxErrorCallback {
 public:
  void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override {
    codes.push_back(code);
    messages.push_back(message);
  }
  void Clear() {
    codes.clear();
    messages.clear();
  }
  std::vector<int> codes;
  std::vector<std::string> messages;
};

namespace pxtest {
PxTestErrors& Errors();
PxPhysics& Physics();
PxDefaultCpuDispatcher& Dispatcher();
// A scene with gravity (0, -9.81, 0), active transforms, the default filter shader and the
// test dispatcher (or none: each step then runs inside simulate).
PxScene* MakeScene(bool withDispatcher = true);
// Releases every actor of the scene, then the scene.
void ReleaseScene(PxScene* scene);
// One step of dt: simulate, then a blocking fetch.
void Step(PxScene& scene, float dt = 1.0f / 60.0f);
// A static plane whose normal is +Y through the origin.
PxRigidStatic* AddGround(PxScene& scene, PxMaterial& material);
// A dynamic box of the half extent at the pose, mass from density 20.
PxRigidDynamic* AddBox(PxScene& scene, PxMaterial& material, const PxTransform& pose,
                       float half = 0.5f);
}  // namespace pxtest
