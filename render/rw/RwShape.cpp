/*
 * Copies shapes and moves them between frames: a move detaches the shape from its old frame before
 * it links and attaches the new one, under a temporary reference of its own.
 */
#include "render/rw/RwShape.h"

#include "render/rw/RwFrame.h"

RwObject* RwShape::CopyInto(RwObject* target) const {
  if (target == nullptr) {
    target = new RwShape();
  }
  return RwObject::CopyInto(target);
}

void RwShape::SetFrame(RwShape* shape, RwFrame* frame) {
  if (shape == nullptr || shape->m_frame == frame) {
    return;
  }
  shape->AddRef();  // the old frame may hold the last reference
  if (shape->m_frame != nullptr) {
    RwFrame::DetachShape(shape->m_frame, shape);
  }
  shape->m_frame = frame;
  if (frame != nullptr) {
    RwFrame::AttachShape(frame, shape);
    shape->FrameChanged();
  }
  shape->DropRef();
}
