#pragma once
#include <cstdint>

#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PNode.h"

// The value record of a clip track: which clip plays, its local time (0..1) and its weight.
struct PTRACKVALUE {
  std::int32_t clipIndex;
  float localTime;
  float weight;
};

// Carries the value a track evaluated to the attribute its channel drives, with two blend
// slots that keep saved poses. The base answers null or 0 to every accessor and blends
// nothing; each subclass holds one value type.
class PValuePtr : public PNode {
  PNODE_CLASS(PValuePtr, PNode)

 public:
  virtual void* GetValueAddress() { return nullptr; }
  virtual PQuat* GetQuat() { return nullptr; }
  virtual PVec4* GetVec4() { return nullptr; }
  virtual PVec3* GetVec3() { return nullptr; }
  virtual int GetInt() { return 0; }
  virtual float GetFloat() { return 0.0f; }
  // Address of blend slot i (0 or 1).
  virtual void* GetBlendSlot(int i) { return nullptr; }
  // Blend slot i := value.
  virtual void StoreSlot(int i) {}
  // value := the blend of the values at a and b (of the value's type) by weight w: b when
  // w is not above 0 (or not a number), a at w = 1. The mode is not used.
  virtual void Blend(float w, const void* a, const void* b, int mode) {}
};

// A float value: b × (1 − w) + w × a.
class PFloatPtr : public PValuePtr {
  PNODE_CLASS(PFloatPtr, PValuePtr)

 public:
  void* GetValueAddress() override { return &m_value; }
  float GetFloat() override { return m_value; }
  void* GetBlendSlot(int i) override { return &m_slots[i]; }
  void StoreSlot(int i) override { m_slots[i] = m_value; }
  void Blend(float w, const void* a, const void* b, int mode) override;
  void SetValue(float v) { m_value = v; }

 private:
  float m_value = 0.0f;
  float m_slots[2] = {};
};

// An integer value: the blend computed in floating point and truncated toward zero.
class PIntPtr : public PValuePtr {
  PNODE_CLASS(PIntPtr, PValuePtr)

 public:
  void* GetValueAddress() override { return &m_value; }
  int GetInt() override { return m_value; }
  void* GetBlendSlot(int i) override { return &m_slots[i]; }
  void StoreSlot(int i) override { m_slots[i] = m_value; }
  void Blend(float w, const void* a, const void* b, int mode) override;
  void SetValue(int v) { m_value = v; }

 private:
  std::int32_t m_value = 0;
  std::int32_t m_slots[2] = {};
};

// A boolean value (an int, 0 false): it always takes b, and its slots are the value itself.
class PBoolPtr : public PValuePtr {
  PNODE_CLASS(PBoolPtr, PValuePtr)

 public:
  void* GetValueAddress() override { return &m_value; }
  void* GetBlendSlot(int i) override { return &m_value; }
  void Blend(float w, const void* a, const void* b, int mode) override;
  void SetValue(int v) { m_value = v; }

 private:
  std::int32_t m_value = 0;
};

// A vector value: b + w × (a − b) per component.
class PVec3Ptr : public PValuePtr {
  PNODE_CLASS(PVec3Ptr, PValuePtr)

 public:
  void* GetValueAddress() override { return &m_value; }
  PVec3* GetVec3() override { return &m_value; }
  // The value with a fourth component 1.0, in one block shared by every vector value
  // pointer: the next call of any of them overwrites it.
  PVec4* GetVec4() override;
  void* GetBlendSlot(int i) override { return &m_slots[i]; }
  void StoreSlot(int i) override { m_slots[i] = m_value; }
  void Blend(float w, const void* a, const void* b, int mode) override;
  void SetValue(const PVec3& v) { m_value = v; }

 private:
  PVec3 m_slots[2] = {};
  PVec3 m_value{0.0f, 0.0f, 0.0f};
};

// A rotation value: spherical interpolation from b to a by w, not normalised.
class PQuatPtr : public PValuePtr {
  PNODE_CLASS(PQuatPtr, PValuePtr)

 public:
  void* GetValueAddress() override { return &m_value; }
  PQuat* GetQuat() override { return &m_value; }
  void* GetBlendSlot(int i) override { return &m_slots[i]; }
  void StoreSlot(int i) override { m_slots[i] = m_value; }
  void Blend(float w, const void* a, const void* b, int mode) override;
  void SetValue(const PQuat& q) { m_value = q; }

 private:
  PQuat m_value{0.0f, 0.0f, 0.0f, 1.0f};
  PQuat m_slots[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
};

// The address of a clip track's value record, held by the track that produced it (not owned);
// a blend takes b, the address itself.
class PTrackValuePtr : public PValuePtr {
  PNODE_CLASS(PTrackValuePtr, PValuePtr)

 public:
  void* GetValueAddress() override { return m_value; }
  void Blend(float w, const void* a, const void* b, int mode) override;
  void SetValue(PTRACKVALUE* record) { m_value = record; }

 private:
  PTRACKVALUE* m_value = nullptr;
};
