#pragma once
#include <cstdint>

class PTouchStroke;

// A client of touch input: offered every new stroke in turn, it claims the strokes it wants
// and then receives their movements and their end.
class ITouchHandler {
 public:
  virtual ~ITouchHandler() = default;
  // Nonzero to take the stroke.
  virtual int ClaimStroke(PTouchStroke* stroke) = 0;
  virtual void OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) {}
  virtual void OnStrokeEnded(int id) {}
};
