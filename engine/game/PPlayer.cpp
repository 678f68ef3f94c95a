/*
 * Gives a player its controller and passes named events on to its listeners. Listeners are checked
 * for the dynamic node type when they register, so ThrowEvent can call EventIn on each living
 * entry without a further test.
 */
#include "engine/game/PPlayer.h"

#include "services/input/PControllerMaster.h"
#include "engine/PDNode.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PPlayer) {
  using S = PPlayer;
  // SetActive and the Send methods are virtual, so script calls reach the overrides of a game's
  // player class.
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_BOOL, "Active", &PPlayer::GetActive, &PPlayer::SetActive>(),
      Script::Action<&S::DeregisterEventListener>("DeregisterEventListener"),
      Script::Action<&S::RegisterEventListener>("RegisterEventListener"),
      Script::Action<&S::SendMessage>("SendMessage"),
      Script::Action<&S::SendWarning>("SendWarning"),
      Script::Action<&S::SendSuccess>("SendSuccess"),
      Script::Action<&S::SendMissionSuccess>("SendMissionSuccess"),
      Script::Action<&S::SendMissionFailure>("SendMissionFailure"),
      Script::Action<&S::SendHint>("SendHint"),
      Script::Action<&S::SendSideMissionSuccess>("SendSideMissionSuccess"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Player",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PPlayer);

// The controller master must exist by now. A later change of the active controller does not reach
// this player; SetController does that.
PPlayer::PPlayer() : m_controller(GetControllerMaster()->GetActiveController()) {}

void PPlayer::Init() { SetNodeState(kInitialized); }

void PPlayer::RegisterEventListener(PNode* listener) {
  if (listener == nullptr) {
    return;
  }
  if (!listener->IsOfType(PDNode::s_typeId)) {
    PENGINE_WARNING("player '%s': %s '%s' cannot listen to events; refused", GetName(),
                    listener->GetTypeName(), listener->GetName());
    return;
  }
  // A node registered twice gets each event twice and needs two deregistrations.
  m_listeners.Append(static_cast<PDNode*>(listener));
}

void PPlayer::DeregisterEventListener(PNode* listener) {
  if (listener != nullptr && listener->IsOfType(PDNode::s_typeId)) {
    m_listeners.Remove(static_cast<PDNode*>(listener));
  }
}

void PPlayer::ThrowEvent(const char* name, PDNode* sender) {
  PNodeHandle<PPlayer> self(this);
  for (int i = 0; i < m_listeners.GetCount(); ++i) {
    if (PDNode* listener = m_listeners.Get(i)) {
      listener->EventIn(name, sender);
    }
    // A listener may destroy this player during its event. This test has to come before the loop
    // condition, which reads m_listeners again.
    if (self.Get() == nullptr) {
      return;
    }
  }
}
