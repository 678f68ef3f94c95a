#pragma once
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "gfx/particles/PParticleField.h"
#include "scene/chars/POCharRef.h"

class PParticleEmitter;
class PPlaceItemsAction;

// The coin radar: a particle field that puts one particle of the world cursor's emitter
// "coinRadarParticleEmitter" around the cursor for each piece of debris the place-items
// gameplay tracks, in the piece's direction (nearer pieces closer in, none beyond 0.8 x the
// collect radius), while the collect button (84) is held; and the nearest coin or debris as
// the radar's target. Main thread only.
class PCoinRadar : public PParticleField {
  PNODE_CLASS(PCoinRadar, PBehaviour)

 public:
  static constexpr const char* kCursorCharacter = "worldCursor";
  static constexpr const char* kEmitterObject = "coinRadarParticleEmitter";
  static constexpr int kCollectButton = 84;
  // The distance of the debris target when there is none.
  static constexpr float kNoDebrisDistance = 200.0f;
  // Particles stand in the debris' direction: at most this share of the collect radius away,
  // nearer pieces closer in, out to this distance.
  static constexpr float kRadiusShare = 0.8f;
  static constexpr float kFarDistance = 100.0f;
  static constexpr float kParticleHeight = 1.0f;

  PCoinRadar();
  PNode* Clone(PNode* target) override;
  // The behaviour's; the world cursor and its emitter found, the radar made the emitter's
  // field and the emitter started.
  void PostInitOnce(PDNode* group) override;
  // The behaviour's; the radar target recomputed (without touch input, or while the touch
  // toolbar collects debris); the emitter emits while the collect button is held.
  void FrameMove(float dt) override;
  // The emitter's particles placed around the cursor, one per debris piece.
  void UpdateField(float dt) override;

  // The cursor and the emitter the radar serves: the radar becomes the emitter's field, which
  // stands still until the collect button is held.
  void Bind(POCharRef* cursor, PParticleEmitter* emitter);

  // The nearest coin or debris piece of the last frame (null when none) and its place.
  PNode* GetTarget() const { return m_target.Get(); }
  const PVec3& GetTargetPosition() const { return m_targetPosition; }
  POCharRef* GetCursor() const { return m_cursor.Get(); }
  PParticleEmitter* GetEmitter() const;

 private:
  void FindTarget(PPlaceItemsAction* gameplay);

  PNodeHandle<POCharRef> m_cursor;
  PNodeHandle<PDNode> m_emitterShape;
  PNodeHandle<PNode> m_target;
  PVec3 m_targetPosition{0.0f, 0.0f, 0.0f};
  bool m_emitting = false;
};
