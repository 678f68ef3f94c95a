#pragma once
#include "render/rw/RwObject.h"

class RpClump;
class RwFrame;

// Common base of everything that hangs on a frame: atomics, lights and cameras. The frame
// holds the reference to its shapes; the clump is only pointed to.
class RwShape : public RwObject {
 public:
  // Object kinds of the shapes.
  static constexpr int kKindAtomic = 1;
  static constexpr int kKindLight = 3;
  static constexpr int kKindCamera = 4;

  // A null target gives a new plain shape; name and type as RwObject::CopyInto.
  RwObject* CopyInto(RwObject* target) const override;

  // The frame's world matrix was recomputed or the shape moved to another frame.
  virtual void FrameChanged() {}
  // Runs at the end of an atomic's StreamRead.
  virtual void AfterRead() {}
  virtual void SetClump(RpClump* clump) { m_clump = clump; }

  // Moves the shape to frame (none detaches it): the old frame detaches it, the new one
  // attaches it and the shape is told that its frame changed.
  static void SetFrame(RwShape* shape, RwFrame* frame);

  RwFrame* GetFrame() const { return m_frame; }
  RpClump* GetClump() const { return m_clump; }

 private:
  friend class RwFrame;  // a frame that goes away clears the link of the shapes it held

  RwFrame* m_frame = nullptr;
  RpClump* m_clump = nullptr;
};
