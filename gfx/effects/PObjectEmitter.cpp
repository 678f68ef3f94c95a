/*
 * Wakes the idle behaviours of a pool one after another on a countdown. FrameMove runs the
 * countdown, hands one inactive behaviour to EmitBehaviour and restarts the wait. When the pool
 * has none free the countdown stays below zero, so the next frame tries again. OnActivate clears
 * the emission count, so an emitter stopped by its limit can give out the full limit again when
 * restarted.
 */
#include "gfx/effects/PObjectEmitter.h"

#include <limits>

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PObjectEmitter) {
  using E = PObjectEmitter;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&E::GetTrigger, &E::SetTrigger>("Trigger").Listed(6),
      Attr::Bool<&E::GetPlay, &E::SetPlay>("Play").Listed(7),
      Attr::Float<&E::GetObjectsPerSecond, &E::SetObjectsPerSecond>("ObjectsPerSecond").Listed(8),
      Attr::Int<&E::GetObjectLimit, &E::SetObjectLimit>("ObjectLimit").Listed(9),
      Script::Action<&E::DeactivateBehaviours>("DeactivateBehaviours"),
      Script::Method<&E::GetObjectsPerSecond>("GetObjectsPerSecond"),
      Script::Action<&E::SetObjectsPerSecond>("SetObjectsPerSecond"),
      Script::Action<&E::SetObjectLimit>("SetObjectLimit"),
      Script::Method<&E::GetObjectLimit>("GetObjectLimit"),
      Script::Method<&E::GetAvailableBehaviourCount>("GetAvailableBehaviourCount"),
      Script::Method<&E::GetPlay>("GetPlay"),
      Script::Action<&E::SetPlay>("SetPlay"),
      Script::Method<&E::GetTrigger>("GetTrigger"),
      Script::Action<&E::SetTrigger>("SetTrigger"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ObjectEmitter", .rows = kRows};
};
PNODE_DEFINE(PObjectEmitter);

PObjectEmitter::PObjectEmitter() { SetActive(false); }

PNode* PObjectEmitter::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PSharedCharacterServer::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto& copy = static_cast<PObjectEmitter&>(*target);
    copy.SetActive(GetActive());
    copy.m_objectLimit = m_objectLimit;
    copy.m_objectsPerSecond = m_objectsPerSecond;
  }
  return target;
}

void PObjectEmitter::FrameMove(float dt) {
  PSharedCharacterServer::FrameMove(dt);
  m_emitTimer -= dt;
  if (m_emitTimer >= 0.0f) {
    return;
  }
  PBehaviour* free = nullptr;
  PNodeHandleArray<PBehaviour>& pool = GetBehaviours();
  for (int i = 0; i < pool.GetCount() && free == nullptr; ++i) {
    PBehaviour* behaviour = pool.Get(i);
    if (behaviour != nullptr && !behaviour->GetActive()) {
      free = behaviour;
    }
  }
  // Every behaviour busy: the emission stays due for the next frame.
  if (free == nullptr) {
    return;
  }
  EmitBehaviour(free);
  ++m_emittedCount;
  // The test follows the increment: with a limit of 3 the third emission makes the count 3 and
  // stops the emitter in the same frame.
  if (m_objectLimit > 0 && m_emittedCount >= m_objectLimit) {
    SetActive(false);
  }
  // 4 objects a second give a wait of 0.25 s. A rate of 0 gives an infinite wait, which
  // subtracting dt never shortens. A changed rate takes hold only here, at the next emission.
  m_emitTimer = m_objectsPerSecond != 0.0f ? 1.0f / m_objectsPerSecond
                                           : std::numeric_limits<float>::infinity();
}

void PObjectEmitter::OnActivate() {
  PSharedCharacterServer::OnActivate();
  m_emittedCount = 0;
}

void PObjectEmitter::DeactivateBehaviours() {
  SetActive(false);
  PSharedCharacterServer::DeactivateBehaviours();
}

void PObjectEmitter::EmitBehaviour(PBehaviour* behaviour) { behaviour->SetActive(true); }

void PObjectEmitter::SetTrigger(int value) {
  // Repeating the same value does nothing; a second start needs a change, such as 1, 0, 1.
  if (value != m_trigger) {
    if (value != 0) {
      SetActive(true);
    }
    m_trigger = value;
  }
}

int PObjectEmitter::GetAvailableBehaviourCount() {
  int available = 0;
  PNodeHandleArray<PBehaviour>& pool = GetBehaviours();
  for (int i = 0; i < pool.GetCount(); ++i) {
    // The same test as in FrameMove; empty handles do not count.
    PBehaviour* behaviour = pool.Get(i);
    available += behaviour != nullptr && !behaviour->GetActive() ? 1 : 0;
  }
  return available;
}
