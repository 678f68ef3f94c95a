#pragma once
#include "core/PVector.h"
#include "engine/PNodeHandle.h"

class POCharRef;
class PNode;

// What the gameplay camera and the cursor need of a steered object they follow: where it is,
// its char ref and how far above it the camera looks. Implemented by the steered items'
// controllers and the player characters. Main thread only.
class PPositionedCharacter {
 public:
  virtual ~PPositionedCharacter() = default;

  // False (out unchanged) when the object has no position.
  virtual bool GetPosition(PVec3& out) { return false; }
  virtual void SetPositionHint(const PVec3& position) {}
  virtual void SetVelocityHint(const PVec3& velocity) {}
  virtual POCharRef* GetCharRef() { return nullptr; }
  // The camera raises its eye and its look-at point by this offset's y.
  virtual PVec3 GetCameraOffset() { return PVec3{0.0f, 0.0f, -6.0f}; }
  void SetReferenceNode(PNode* node) { m_reference = node; }
  PNode* GetReferenceNode() const { return m_reference.Get(); }
  virtual bool IsPositionLocked() { return false; }

 private:
  PNodeHandle<PNode> m_reference;
};
