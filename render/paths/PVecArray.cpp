/*
 * Keeps the vectors in one zero-filled block that is replaced whole when it is too small. Slots
 * from the count up to the capacity are spare. Reset and Read both go through Allocate, which
 * drops the old content first, while Add carries it over.
 */
#include "render/paths/PVecArray.h"

#include <cstring>

#include "core/PArrayBlock.h"
#include "core/PFiniteValues.h"
#include "render/stream/PStream.h"

PVecArray::~PVecArray() { PArrayBlock::Free(m_items); }

bool PVecArray::Allocate(int n) {
  // The fields are cleared along with the block, so a failed allocation leaves a consistent empty
  // array.
  PArrayBlock::Free(m_items);
  m_items = nullptr;
  m_capacity = 0;
  m_count = 0;
  if (n <= 0) {
    return true;
  }
  m_items = static_cast<PVec3*>(PArrayBlock::Alloc(n, sizeof(PVec3)));
  if (m_items == nullptr) {
    return false;
  }
  std::memset(static_cast<void*>(m_items), 0, size_t(n) * sizeof(PVec3));
  m_capacity = n;
  return true;
}

PVec3& PVecArray::Add(const PVec3& v) {
  const int count = m_count + 1;
  if (m_items == nullptr || m_capacity < count) {
    const PVec3 copy = v;  // v may live in the storage about to be freed
    // The first append gives room for 21 vectors; the 22nd moves them to a block of 42.
    auto* block = static_cast<PVec3*>(PArrayBlock::Alloc(int64_t(count) + 20, sizeof(PVec3)));
    if (block == nullptr) {
      // Without memory the array stays unchanged, and the caller gets a shared dummy that the next
      // failed append overwrites.
      static PVec3 lost;
      lost = copy;
      return lost;
    }
    std::memset(static_cast<void*>(block), 0, size_t(count + 20) * sizeof(PVec3));
    if (m_count > 0) {
      std::memcpy(static_cast<void*>(block), m_items, size_t(m_count) * sizeof(PVec3));
    }
    PArrayBlock::Free(m_items);
    m_items = block;
    m_capacity = count + 20;
    m_items[m_count] = copy;
  } else {
    m_items[m_count] = v;
  }
  m_count = count;
  return m_items[m_count - 1];
}

int PVecArray::Set(int i, const PVec3& v) {
  if (i < 0 || i >= m_count) {
    return 0;
  }
  m_items[i] = v;
  return 1;
}

void PVecArray::RemoveAt(int i) {
  if (i < 0 || i >= m_count) {
    return;
  }
  // Removing the last element moves zero bytes; the capacity never shrinks here.
  std::memmove(static_cast<void*>(m_items + i), m_items + i + 1,
               size_t(m_count - i - 1) * sizeof(PVec3));
  --m_count;
}

void PVecArray::Reset(int n) { Allocate(n); }

int PVecArray::Write(PStream* stream) const {
  int ok = stream->WriteInt(m_count);
  for (int i = 0; i < m_count && ok != 0; ++i) {
    ok = stream->WriteVec3(m_items[i]);
  }
  return ok;
}

int PVecArray::Read(PStream* stream) {
  int32_t n = 0;
  if (!stream->ReadCount(n, 12)) {
    Allocate(0);
    return 0;
  }
  if (!Allocate(n)) {
    return 0;
  }
  // The capacity is n here, or 0 when n was 0 or negative, so such counts read no vectors.
  for (int i = 0; i < m_capacity; ++i) {
    const PVec3* v = stream->ReadVec3();
    m_items[i] = v != nullptr ? *v : PVec3{0.0f, 0.0f, 0.0f};
  }
  // Components that are not finite read as 0.
  static_assert(sizeof(PVec3) == 3 * sizeof(float));
  if (m_capacity > 0) {
    ZeroNonFinite(stream->GetFileName().c_str(), "points", &m_items[0].x,
                  3 * std::size_t(m_capacity));
  }
  // Set only after the loop, because Allocate leaves the count at 0.
  m_count = m_capacity;
  return stream->HasError() ? 0 : 1;
}
