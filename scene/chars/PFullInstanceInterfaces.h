#pragma once
#include "core/PVector.h"

class PObject;

// The capability of a behaviour that keeps per-char-ref state for the shared parts of its
// character: before a char ref is drawn, that char ref's state is loaded into the parts.
class PRenderFullInstancePreProcessInterface {
 public:
  virtual ~PRenderFullInstancePreProcessInterface() = default;
  // The char ref is about to be drawn from a camera at that world position.
  virtual void RenderPreProcess(PObject* charRef, const PVec3& cameraPosition) = 0;
};
