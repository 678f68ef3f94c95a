#pragma once
#include <cstdint>

#include "render/rw/RwObject.h"

class RpGeometry;

// The blend shapes of a geometry read with two or more morph targets: target 0 is drawn, the
// targets after it are shapes named "bs0", "bs1", ... with a weight each, and a last target
// "orig" keeps the rest shape as read. A blend writes orig + sum of weight x shape into
// target 0 and rewrites its vertex buffer; it runs only after a weight moved by more than 0.05.
class RpDMorphAnimation : public RwObject {
 public:
  // A weight change of this much or less is ignored.
  static constexpr float kWeightStep = 0.05f;
  // Shapes weighted this much or less take no part in a blend.
  static constexpr float kMinWeight = 0.001f;

  RpDMorphAnimation() = default;
  ~RpDMorphAnimation() override = default;

  // Appends "orig" as a copy of target 0, turns the shapes' positions into differences from
  // it (while the delta conversion is on) and names the shapes. Nothing for fewer than two
  // targets. A shape position too far from the rest shape to give a finite difference is set
  // to the rest position, logged naming file. False when "orig" cannot be made.
  bool Setup(RpGeometry* geometry, const char* file = nullptr);
  // Shape k is morph target k + 1; nothing when there is no such target.
  void SetWeight(int shape, float weight);
  float GetWeight(int shape) const;
  // Blends into target 0: 0x2 positions, 0x10 normals. Waits (staying dirty) while a shadow-map
  // or canvas pass runs.
  void Apply(uint32_t flags);
  // Releases the geometry's last morph target ("orig" after set-up).
  void RemoveLastTarget();

  RpGeometry* GetGeometry() const { return m_geometry; }
  bool IsDirty() const { return m_dirty != 0; }
  // True once "orig" was appended by Setup.
  bool IsSetUp() const { return m_setUp; }
  // True when Setup turned the shapes' positions into differences.
  bool IsConverted() const { return m_converted; }

  // The conversion of shape positions into differences at set-up; on at start. Loading
  // prepared binaries switches it off.
  static void SetDeltaConversion(int on);
  static int GetDeltaConversion();

 private:
  RpGeometry* m_geometry = nullptr;
  int m_dirty = 1;
  bool m_setUp = false;
  bool m_converted = false;
};
