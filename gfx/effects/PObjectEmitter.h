#pragma once
#include <cstdint>

#include "scene/chars/PSharedCharacter.h"

// Releases pooled scene content at a steady rate: a shared-character server whose pooled
// behaviours it activates one at a time, ObjectsPerSecond of them a second (at most one a
// frame), until ObjectLimit emissions (0 or less: no limit). Its active flag is its Play
// switch; it is created stopped. Main thread.
//
// Block (after the server's): Trigger (int32), Play (int32), ObjectsPerSecond (float),
// ObjectLimit (int32).
class PObjectEmitter : public PSharedCharacterServer {
  PNODE_CLASS(PObjectEmitter, PSharedCharacterServer)

 public:
  PObjectEmitter();

  // The server's clone; the active flag, ObjectLimit and ObjectsPerSecond copied.
  PNode* Clone(PNode* target) override;
  // The emission step: when the timer ran out, the first inactive pooled behaviour is
  // activated and the timer set to the full interval; the limit stops the emitter.
  void FrameMove(float dt) override;
  // The behaviour's activation; the emission count starts again.
  void OnActivate() override;
  // The emitter stops, then every pooled behaviour is deactivated.
  void DeactivateBehaviours() override;
  // Activates the pooled behaviour.
  virtual void EmitBehaviour(PBehaviour* behaviour);

  void SetPlay(int on) { SetActive(on != 0); }
  int GetPlay() { return GetActive() ? 1 : 0; }
  // A changed non-zero value starts the emitter; 0 does not stop it.
  void SetTrigger(int value);
  int GetTrigger() const { return m_trigger; }
  float GetObjectsPerSecond() const { return m_objectsPerSecond; }
  void SetObjectsPerSecond(float rate) { m_objectsPerSecond = rate; }
  int GetObjectLimit() const { return m_objectLimit; }
  void SetObjectLimit(int limit) { m_objectLimit = limit; }
  // The pooled behaviours that are not active.
  int GetAvailableBehaviourCount();
  int GetEmittedCount() const { return m_emittedCount; }
  float GetEmitTimer() const { return m_emitTimer; }

 private:
  std::int32_t m_trigger = 0;
  float m_emitTimer = 0.0f;
  std::int32_t m_objectLimit = 0;
  std::int32_t m_emittedCount = 0;
  float m_objectsPerSecond = 0.0f;
};
