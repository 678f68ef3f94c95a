#pragma once
#include <cstdlib>

#include "platform/px/PxFoundation.h"

// The allocator and the silent error callback that the physics benchmarks hand the layer.
class BenchAllocator : public PxAllocatorCallback {
 public:
  void* allocate(std::size_t size, const char*, const char*, int) override {
    return std::aligned_alloc(16, (size + 15) & ~std::size_t{15});
  }
  void deallocate(void* ptr) override { std::free(ptr); }
};

class QuietErrors : public PxErrorCallback {
 public:
  void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};
