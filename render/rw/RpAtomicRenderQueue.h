#pragma once

class RpAtomic;

// One draw-list group of a batch: the atomics pushed this frame that share one geometry
// draw list.
class IDrawListInfoRenderQueue {
 public:
  virtual ~IDrawListInfoRenderQueue() = default;
  virtual int GetAtomicCount() = 0;
  virtual RpAtomic* GetAtomic(int index) = 0;
};

// A batch the back end draws with one material set-up: its draw-list groups, each group's
// atomics (instanced where the geometry carries instance data), then its own atomics.
class RpAtomicRenderQueue {
 public:
  explicit RpAtomicRenderQueue(int materialIndex) : m_materialIndex(materialIndex) {}
  virtual ~RpAtomicRenderQueue() = default;
  virtual int GetDrawListCount() = 0;
  // Null for an empty entry.
  virtual IDrawListInfoRenderQueue* GetDrawList(int index) = 0;
  virtual int GetAtomicCount() = 0;
  virtual RpAtomic* GetAtomic(int index) = 0;

  int GetMaterialIndex() const { return m_materialIndex; }

 private:
  int m_materialIndex;
};
