/*
 * Runs side missions as small state machines that start ACTIVE and end COMPLETED or FAILED. The
 * base creates the three dialogs, watches the model character on its own entity and fails the
 * mission when that character dies. Each derived class listens for one mission event and calls
 * Complete when its condition holds. State changes then lead through OnStateChanged to the
 * matching result dialog. Listeners are registered during initialisation and have to be removed in
 * FinalCleanup, derived part first, then the base.
 */
#include "game/campaign/PSideMissions.h"

#include <cmath>
#include <cstring>

#include "engine/IGameState.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "game/campaign/ISideMissionDialogs.h"
#include "game/campaign/PTextFill.h"
#include "game/world/POstrelCharacters.h"
#include "game/world/WorldQueries.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/nodes/PObject.h"

using namespace gameworld;

namespace {

bool EditorLevel() { return GameState().PlayingCementLevel(); }

// Looks the key up with no values to fill in, for texts without placeholders.
PString TextOf(const PString& key) {
  PString text;
  FillTextKey(text, key.c_str(), {});
  return text;
}

}  // namespace

// --- base ---

PNODE_DESCRIPTION(PSideMission) {
  using T = PSideMission;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_textKeyPath, &T::m_textKeyPath>("TextKeyPath").Listed(0),
      Attr::Int<&T::m_rewardItem, &T::m_rewardItem>("RewardItem").Listed(1),
      Attr::Int<&T::m_rewardItemQuantity, &T::m_rewardItemQuantity>("RewardItemQuantity").Listed(2),
      Script::Method<&T::m_textKeyPath>("GetTextKeyPath"),
      Script::Action<&T::m_textKeyPath>("SetTextKeyPath"),
      Script::Method<&T::m_rewardItem>("GetRewardItem"),
      Script::Action<&T::m_rewardItem>("SetRewardItem"),
      Script::Method<&T::m_rewardItemQuantity>("GetRewardItemQuantity"),
      Script::Action<&T::m_rewardItemQuantity>("SetRewardItemQuantity"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "SideMission",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PSideMission);

// The order of these calls has to match the ACTIVE, COMPLETED and FAILED indices that
// SetStateIndex and OnStateChanged use.
PSideMission::PSideMission() {
  AddState("PSideMission::ACTIVE");
  AddState("PSideMission::COMPLETED");
  AddState("PSideMission::FAILED");
}

PNode* PSideMission::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

// Goes through the node handle on each call, so callers must expect null when no character is
// being watched.
POstrelModelCharacter* PSideMission::GetWatchedCharacter() const {
  return As<POstrelModelCharacter>(m_watched.Get());
}
PBehaviour* PSideMission::GetBriefingDialog() const { return As<PBehaviour>(m_briefing.Get()); }
PBehaviour* PSideMission::GetCompletedDialog() const { return As<PBehaviour>(m_completed.Get()); }
PBehaviour* PSideMission::GetFailedDialog() const { return As<PBehaviour>(m_failed.Get()); }

PString PSideMission::GetBriefingText() { return m_textKeyPath + "briefing"; }

// Builds one dialog named after the mission, so a mission "demo" with the suffix "failed" gives
// "demo_failed". The reward item and quantity go into every record, but the reward flag decides
// which dialog is marked to give them. The dialog is attached to the mission's entity and to the
// group where these exist. Null means the dialog could not be created, and the caller's handle
// then stays empty.
PBehaviour* PSideMission::AddDialog(PDNode* group, const char* suffix, const char* text,
                                    const char* anim, const char* voice, bool reward) {
  const PString name = PString(GetName()) + "_" + suffix;
  SSideMissionDialog record;
  record.name = name.c_str();
  record.text = text;
  record.anim = anim;
  record.audioShow = voice;
  record.rewardType = m_rewardItem;
  record.rewardQty = m_rewardItemQuantity;
  record.giveReward = reward;
  PBehaviour* dialog = SideMissionDialogs().CreateDialog(record);
  if (dialog == nullptr) {
    return nullptr;
  }
  auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity());
  dialog->SetEntity(entity);
  if (entity != nullptr) {
    entity->AddBehaviour(dialog);
  }
  if (group != nullptr) {
    group->AddChild(dialog);
  }
  return dialog;
}

void PSideMission::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  // The flag stops a second pass from creating the dialogs and registering the listener again. In
  // an editor level the flag stays false, so ResetPhysics does not activate a mission that was
  // never set up.
  if (EditorLevel() || m_setUp) {
    return;
  }
  m_setUp = true;
  const PString completed = TextOf(m_textKeyPath + "completed");
  const PString failed = TextOf(m_textKeyPath + "failed");
  const PString briefing = GetBriefingText();
  // This is the one dialog created with the reward flag, so failing or merely being briefed does
  // not grant the item.
  m_completed = AddDialog(group, "completed", completed.c_str(), "good", kCompleteVoice, true);
  m_failed = AddDialog(group, "failed", failed.c_str(), "bad", kFailVoice, false);
  PBehaviour* brief = AddDialog(group, "briefing", briefing.c_str(), "good", kFailVoice, false);
  m_briefing = brief;
  if (brief != nullptr) {
    // The briefing is switched on here and stays on until StartDialog turns it off for a result.
    brief->SetActive(true);
  }
  auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity());
  POstrelModelCharacter* watched =
      entity != nullptr ? FirstBehaviour<POstrelModelCharacter>(*entity) : nullptr;
  // The handle is set before the state becomes ACTIVE, so code run by the state change already
  // finds the character. It stays empty when the entity has no such behaviour, and the mission
  // then cannot fail through a death.
  m_watched = watched;
  SetStateIndex(ACTIVE);
  if (watched != nullptr) {
    watched->RegisterEventIdListener(eStateMachineEvent::eStateChanged, this);
  }
}

// The listener is removed through the handle before the base cleans up. Clearing the handle makes
// a repeated call skip the deregistration.
void PSideMission::FinalCleanup() {
  if (PDNode* watched = m_watched.Get()) {
    watched->DeregisterEventIdListener(eStateMachineEvent::eStateChanged, this);
  }
  m_watched = nullptr;
  PStateMachine::FinalCleanup();
}

void PSideMission::ResetPhysics() {
  PStateMachine::ResetPhysics();
  if (m_setUp) {
    // A finished mission becomes ACTIVE again, which lets Complete or the character's death decide
    // it anew.
    SetStateIndex(ACTIVE);
  }
}

int PSideMission::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // Comparing the sender keeps state changes of other machines out of this branch; they go on to
  // the base class.
  if (groupId == eStateMachineEvent::kGroupId && eventId == eStateMachineEvent::eStateChanged &&
      sender != nullptr && sender == m_watched.Get()) {
    POstrelModelCharacter* watched = GetWatchedCharacter();
    // The ACTIVE test keeps a death after completion from turning a won mission into a failed one.
    if (watched != nullptr && watched->GetStateIndex() == POstrelModelCharacter::MODEL_DEAD &&
        GetStateIndex() == ACTIVE) {
      SetStateIndex(FAILED);
    }
    return 0;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

void PSideMission::Complete() {
  // Repeated events, or a condition met after the failure, change nothing, so the completed dialog
  // is not started twice for one attempt.
  if (GetStateIndex() == ACTIVE) {
    SetStateIndex(COMPLETED);
  }
}

void PSideMission::OnStateChanged() {
  PStateMachine::OnStateChanged();
  switch (GetStateIndex()) {
    case ACTIVE:
      OnActive();
      break;
    case COMPLETED:
      OnCompleted();
      break;
    case FAILED:
      OnFailed();
      break;
    default:
      break;
  }
}

// Ends the briefing before the result is shown, so the two do not stay active together. With an
// empty dialog handle the briefing still ends and nothing is started.
void PSideMission::StartDialog(PNodeHandle<PDNode>& dialog) {
  if (PBehaviour* briefing = GetBriefingDialog()) {
    briefing->SetActive(false);
  }
  if (auto* shown = As<PBehaviour>(dialog.Get())) {
    SideMissionDialogs().StartDialog(shown);
  }
}

void PSideMission::OnCompleted() {
  StartDialog(m_completed);
  if (POstrelModelCharacter* watched = GetWatchedCharacter()) {
    // The character fades out on success only; after a failure it is already dead or left as it
    // is.
    watched->FadeOutCharacter();
  }
}

void PSideMission::OnFailed() { StartDialog(m_failed); }

// --- speed demon ---

PNODE_DESCRIPTION(PSpeedDemon) {
  using T = PSpeedDemon;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_driveTime, &T::m_driveTime>("DriveTime").Listed(0),
      Script::Method<&T::m_driveTime>("GetDriveTime"),
      Script::Action<&T::m_driveTime>("SetDriveTime"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "SpeedDemon",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PSpeedDemon);

PNode* PSpeedDemon::Clone(PNode* target) { return PCloneFromRows<PSideMission>(*this, target); }

void PSpeedDemon::InitOnce(PDNode* group) {
  PSideMission::InitOnce(group);
  // This flag is separate from the base's set-up flag and pairs the registration with
  // FinalCleanup, so repeated initialisation does not register the listener twice.
  if (!m_listening) {
    RegisterGlobalEventListener(eOstrelMissionEvent::eCarControlTime, this);
    m_listening = true;
  }
}

void PSpeedDemon::FinalCleanup() {
  if (m_listening) {
    DeregisterGlobalEventListener(eOstrelMissionEvent::eCarControlTime, this);
    m_listening = false;
  }
  PSideMission::FinalCleanup();
}

int PSpeedDemon::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eOstrelMissionEvent::kGroupId && eventId == eOstrelMissionEvent::eCarControlTime) {
    PFloatEventParameter* time = parameter != nullptr ? parameter->AsFloatParameter() : nullptr;
    // The cast drops the fraction: with a DriveTime of 30, a time of 29.9 counts as 29 and is not
    // enough, while 30.0 completes the mission. An event without a float parameter is ignored.
    if (time != nullptr && int(time->GetValue()) >= m_driveTime) {
      Complete();
    }
    return 0;
  }
  return PSideMission::OnEvent(groupId, eventId, sender, parameter);
}

// Fills in the same field that OnEvent compares, so the briefing names the time really required.
// The text is taken while the dialogs are created, so DriveTime has to be set before InitOnce; a
// later change does not reach the briefing.
PString PSpeedDemon::GetBriefingText() {
  PString text;
  FillTextKey(text, (PString(GetTextKeyPath()) + "briefing").c_str(), {m_driveTime});
  return text;
}

// --- zombie killer ---

PNODE_DESCRIPTION(PZombieKiller) {
  static constexpr PClassDescription kDescription{.typeName = "ZombieKiller", .scratchGets = true};
};
PNODE_DEFINE(PZombieKiller);

PNode* PZombieKiller::Clone(PNode* target) { return PCloneFromRows<PSideMission>(*this, target); }

void PZombieKiller::InitOnce(PDNode* group) {
  PSideMission::InitOnce(group);
  // Registered globally, so the event counts whoever throws it; OnEvent does not compare the
  // sender.
  if (!m_listening) {
    RegisterGlobalEventListener(eOstrelMissionEvent::eAllZombiesKilled, this);
    m_listening = true;
  }
}

void PZombieKiller::FinalCleanup() {
  if (m_listening) {
    DeregisterGlobalEventListener(eOstrelMissionEvent::eAllZombiesKilled, this);
    m_listening = false;
  }
  PSideMission::FinalCleanup();
}

int PZombieKiller::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eOstrelMissionEvent::kGroupId &&
      eventId == eOstrelMissionEvent::eAllZombiesKilled) {
    // Complete does the state check itself, so the event needs no test here and is consumed even
    // when the mission is already over.
    Complete();
    return 0;
  }
  return PSideMission::OnEvent(groupId, eventId, sender, parameter);
}

// --- parking boy ---

PNODE_DESCRIPTION(PParkingBoy) {
  static constexpr PClassDescription kDescription{.typeName = "ParkingBoy", .scratchGets = true};
};
PNODE_DEFINE(PParkingBoy);

PNode* PParkingBoy::Clone(PNode* target) { return PCloneFromRows<PSideMission>(*this, target); }

// Finds the parking lot closest to the watched character and listens to its notifier. This runs
// after InitOnce because it needs the character found there. The candidates are the children of
// the group that holds the character's own reference, so a lot placed in another group is not
// considered.
void PParkingBoy::PostInitOnce(PDNode* group) {
  PSideMission::PostInitOnce(group);
  POstrelModelCharacter* watched = GetWatchedCharacter();
  POCharRef* own = watched != nullptr ? watched->GetCharRef() : nullptr;
  PDNode* lots = own != nullptr ? own->GetParentGroup() : nullptr;
  // A notifier already held means an earlier pass has registered, and a second registration is
  // avoided.
  if (EditorLevel() || lots == nullptr || m_notifier.Get() != nullptr) {
    return;
  }
  const PVec3 at = own->GetWorldPositionValue();
  POCharRef* nearest = nullptr;
  float best = 0.0f;
  for (PDNode* child : lots->GetChildren()) {
    auto* object = dynamic_cast<PObject*>(child);
    POCharRef* charRef = object != nullptr ? object->AsCharRef() : nullptr;
    PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
    if (character == nullptr || character->GetName() == nullptr ||
        std::strcmp(character->GetName(), kParkingLotCharacter) != 0) {
      continue;
    }
    const PVec3 p = charRef->GetWorldPositionValue();
    const float d = std::hypot(p.x - at.x, p.y - at.y, p.z - at.z);
    // The null test lets the first lot in whatever its distance, since no distance is below the
    // initial 0. After lots at 12, 5 and 5 the second one stays, because an equal distance does
    // not replace it.
    if (nearest == nullptr || d < best) {
      nearest = charRef;
      best = d;
    }
  }
  PCharacter* lot = nearest != nullptr ? nearest->GetCharacter() : nullptr;
  if (lot == nullptr) {
    return;
  }
  if (PDNode* notifier = lot->GetDependencyNodeByName(kNotifier)) {
    // The handle is kept for two later uses: OnEvent compares senders with it and FinalCleanup
    // deregisters through it.
    notifier->RegisterEventIdListener(eOstrelMissionEvent::eStreetEmpty, this);
    m_notifier = notifier;
  }
  // Hides the lot's trigger geometry. Each name is tried among the dependency nodes first and then
  // among the children; a name found in neither place is skipped.
  for (const char* name : {"triggerGeo", "triggerGeo1"}) {
    if (auto* geometry = dynamic_cast<PObject*>(lot->GetDependencyNodeByName(name))) {
      geometry->SetVisible(0);
    } else if (auto* child = dynamic_cast<PObject*>(lot->GetChildByName(name))) {
      child->SetVisible(0);
    }
  }
}

// Deregisters before the base cleanup and empties the handle, so a later PostInitOnce may search
// for a lot again.
void PParkingBoy::FinalCleanup() {
  if (PDNode* notifier = m_notifier.Get()) {
    notifier->DeregisterEventIdListener(eOstrelMissionEvent::eStreetEmpty, this);
  }
  m_notifier = nullptr;
  PSideMission::FinalCleanup();
}

int PParkingBoy::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eOstrelMissionEvent::kGroupId && eventId == eOstrelMissionEvent::eStreetEmpty &&
      sender != nullptr && sender == m_notifier.Get()) {
    Complete();
    return 0;
  }
  return PSideMission::OnEvent(groupId, eventId, sender, parameter);
}
