#pragma once
#include "core/PRefCount.h"
#include "core/PVector.h"

class PStream;

// A growable, reference-counted array of three-float vectors (the sampled points of curves).
// When an append needs room the storage becomes count + 20 vectors.
class PVecArray : public PRefCount {
 public:
  PVecArray() = default;
  ~PVecArray() override;

  // Appends v and returns the stored copy.
  PVec3& Add(const PVec3& v);
  // Element i = v; an index outside the array changes nothing (0).
  int Set(int i, const PVec3& v);
  // Removes element i keeping the order; an index outside the array changes nothing.
  void RemoveAt(int i);
  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  // Count 0, storage kept.
  void Clear() { m_count = 0; }
  // Frees the storage and allocates n zeroed vectors: capacity n, count 0.
  void Reset(int n);
  int GetCapacityBytes() const { return m_capacity * 12; }

  PVec3& operator[](int i) { return m_items[i]; }
  const PVec3& operator[](int i) const { return m_items[i]; }
  PVec3* GetData() { return m_items; }
  const PVec3* GetData() const { return m_items; }

  // int32 count, then count vectors of three floats.
  int Write(PStream* stream) const;
  // Count and capacity become the stored count, with exactly that many vectors (none for a
  // count of 0 or below). A count beyond the bytes left is refused (0, empty array).
  int Read(PStream* stream);
  int GetStreamSize() const { return 4 + 12 * m_count; }

 private:
  bool Allocate(int n);

  int m_capacity = 0;
  int m_count = 0;
  PVec3* m_items = nullptr;
};
