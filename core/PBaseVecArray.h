#pragma once
#include "core/PArrayBlock.h"
#include "core/PRefCount.h"

// Growable array of three-float points. When an append needs room the block becomes
// count + 20 zero-filled records.
class PBaseVecArray : public PRefCount {
 public:
  struct Point {
    float x, y, z;
  };

  PBaseVecArray() = default;
  ~PBaseVecArray() override { PArrayBlock::Free(m_items); }

  void Add(const Point& point) {
    int count = m_count + 1;
    if (count > m_capacity) {
      Point copy = point;  // point may live in the block about to be freed
      auto* block = static_cast<Point*>(PArrayBlock::Alloc(int64_t(count) + 20, sizeof(Point)));
      if (block == nullptr) {
        return;
      }
      std::memset(static_cast<void*>(block), 0, size_t(count + 20) * sizeof(Point));
      if (m_count > 0) {
        std::memcpy(static_cast<void*>(block), m_items, size_t(m_count) * sizeof(Point));
      }
      PArrayBlock::Free(m_items);
      m_items = block;
      m_capacity = count + 20;
      m_items[m_count] = copy;
    } else {
      m_items[m_count] = point;
    }
    m_count = count;
  }
  void Add(float x, float y, float z) { Add(Point{x, y, z}); }

  const Point& GetAt(int i) const { return m_items[i]; }
  const Point& operator[](int i) const { return m_items[i]; }
  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }

 private:
  Point* m_items = nullptr;
  int m_capacity = 0;
  int m_count = 0;
};
