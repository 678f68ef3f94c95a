#pragma once
#include <cstdint>

#include "core/PVector.h"
#include "services/input/ITouchHandler.h"

class PTouchStroke;

// The touch side of the menu items that take touches (buttons, sliders, grid scrollers): the
// touch master's strokes, their screen points mapped into the screen layer, become the item's
// TouchBegin, TouchMove and TouchEnd. The item joins the touch master while it is set up and
// leaves it at its clean-up (at the latest when it is destroyed). Main thread only.
class PMenuItemTouch : public ITouchHandler {
 public:
  ~PMenuItemTouch() override;

  // A new stroke, taken when the item's TouchBegin takes its point.
  int ClaimStroke(PTouchStroke* stroke) override;
  void OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) override;
  void OnStrokeEnded(int id) override;

  // Points in the screen layer; TouchBegin answers 1 when the item takes the touch.
  virtual int TouchBegin(int id, const PVec3& point) = 0;
  virtual void TouchMove(int id, const PVec3& point) = 0;
  virtual void TouchEnd(int id) = 0;

  // Joins the touch master once (at the end of its list); leaves it.
  void JoinTouchMaster();
  void LeaveTouchMaster();
  bool IsInTouchMaster() const { return m_joined; }

  // A screen point (pixels) in the current level's screen layer; false without a screen camera.
  static bool MapToLayer(float x, float y, PVec3& out);

 private:
  bool m_joined = false;
};
