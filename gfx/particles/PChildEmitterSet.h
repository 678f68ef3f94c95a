#pragma once
#include <cstdint>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

class PParticleEmitter;

// Gives every particle of its parent emitter an emitter of its own: when the parent attaches
// it, one clone of a template emitter (a random one of the shapes of the objects named in
// EmitterNames) is made per parent particle on a new object beside the template's; clone k
// follows the parent's particle k and plays, stops or bursts by that particle's age. The
// templates are hidden and stopped. Main thread.
//
// Block: EmitterNames (string list), PlayStartTime, PlayEndTime, TriggerExplosionTime (floats),
// InheritPosition (int32).
class PChildEmitterSet : public PBehaviour {
  PNODE_CLASS(PChildEmitterSet, PBehaviour)

 public:
  PChildEmitterSet() = default;

  PNode* Clone(PNode* target) override;

  // Once: the parent, the templates by name from the set's group, and the clones.
  void Attach(PParticleEmitter* emitter);
  // One clone per parent particle (ParticleCount); then the templates stop and hide. Nothing
  // is made without a template.
  void CreateChildEmitters();
  // Clone k follows the parent's particle k: stopped once the particle died, a burst in the
  // step its age passes TriggerExplosionTime, else playing while PlayStartTime < age <=
  // PlayEndTime.
  void Update();

  PStringArray& GetEmitterNames() { return m_emitterNames; }
  float GetPlayStartTime() const { return m_playStartTime; }
  void SetPlayStartTime(float t) { m_playStartTime = t; }
  float GetPlayEndTime() const { return m_playEndTime; }
  void SetPlayEndTime(float t) { m_playEndTime = t; }
  float GetTriggerExplosionTime() const { return m_triggerExplosionTime; }
  void SetTriggerExplosionTime(float t) { m_triggerExplosionTime = t; }
  int GetInheritPosition() const { return m_inheritPosition; }
  void SetInheritPosition(int flag) { m_inheritPosition = flag; }
  PParticleEmitter* GetParentEmitter() const;
  // Clone k, or null when it is gone or k is out of range.
  PParticleEmitter* GetEmitter(int k) const;
  int GetEmitterCount() const { return int(m_emitters.size()); }
  PBaseArray<PDNode>& GetSourceChildEmitters() { return m_sources; }
  // The clones still alive, as an array made again at each call.
  PBaseArray<PDNode>& GetEmitters();
  // Entry index of EmitterNames (the list grows with empty names); a negative index is ignored.
  void SetEmitterNameAt(int index, const char* name);

 private:
  PStringArray m_emitterNames;
  float m_playStartTime = -1.0f;
  float m_playEndTime = -1.0f;
  float m_triggerExplosionTime = -1.0f;
  std::int32_t m_inheritPosition = 1;
  PNodeHandle<PDNode> m_parent;
  std::vector<PNodeHandle<PDNode>> m_emitters;
  PBaseArray<PDNode> m_sources;
  PBaseArray<PDNode> m_emitterView;
};
