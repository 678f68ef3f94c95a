/*
 * Runs the closing screen of a mission and the workshop voting on it. PostInitOnce finds the
 * buttons and, for a published level, asks Steam for the player's earlier vote; the answer comes
 * back later through the one shared handler, which calls ApplyVote. Entering TRANSITION_IN saves
 * the profile, places the highlight and reports a completed workshop level. Button events end in a
 * restart, in the next location state or in Vote. The handler keeps a bare pointer to the dialog,
 * so FinalCleanup has to withdraw it before the dialog goes.
 */
#include "game/campaign/PMenuMissionEndDialog.h"

#include <cstring>

#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "editor/PCementLevel.h"
#include "game/campaign/CementLevelRecords.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/PMissionMenus.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/PSocialHelper.h"
#include "gamemodule/PSteamWorkshopManager.h"
#include "scene/chars/PCharacter.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuItem.h"

PNODE_DESCRIPTION(PMenuMissionEndDialog) {
  static constexpr PClassDescription kDescription{.typeName = "MenuMissionEndDialog",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMenuMissionEndDialog);

namespace {

// The vote buttons exist on these platform targets only.
bool HasVoteButtons() {
  const int platform = GetSettings()->GetPlatformTarget();
  return platform == 0 || platform == 1;
}

// The highlight is kept by the parent, so an item deeper in the menu needs its parent highlighted
// as well; HighlightNext does both steps.
void Highlight(PMenuItem* child) {
  PMenuItem* parent = child != nullptr ? child->GetParentItem() : nullptr;
  if (parent != nullptr) {
    parent->SetHighlightedChild(child);
  }
}

}  // namespace

// --- The vote-details handler ---

PUserVoteDetailsHandler& PUserVoteDetailsHandler::Get() {
  static PUserVoteDetailsHandler handler;
  return handler;
}

void PUserVoteDetailsHandler::Request(PMenuMissionEndDialog* dialog, uint64_t publishedFileId) {
  // The old request is cancelled before the dialog changes, or its answer would be given to the
  // new dialog. Without remote storage the call is 0, which is Steam's invalid call handle.
  m_result.Cancel();
  m_dialog = dialog;
  ISteamRemoteStorage* storage = SteamRemoteStorage();
  const SteamAPICall_t call =
      storage != nullptr ? storage->GetUserPublishedItemVoteDetails(publishedFileId) : 0;
  m_result.Set(call, this, &PUserVoteDetailsHandler::OnVoteDetails);
}

void PUserVoteDetailsHandler::Forget(PMenuMissionEndDialog* dialog) {
  // Only the dialog that asked may withdraw the request; another dialog's cleanup leaves it
  // pending.
  if (m_dialog == dialog) {
    m_result.Cancel();
    m_dialog = nullptr;
  }
}

void PUserVoteDetailsHandler::OnVoteDetails(const RemoteStorageUserVoteDetails_t* details,
                                            bool ioFailure) {
  PMenuMissionEndDialog* dialog = m_dialog;
  // Cleared before the vote is applied, so the pointer is dropped on failed answers too and a
  // request made from within ApplyVote would keep its dialog.
  m_dialog = nullptr;
  if (dialog != nullptr && !ioFailure && details != nullptr && details->result == kSteamResultOK) {
    dialog->ApplyVote(details->vote);
  }
}

// --- The dialog ---

PNode* PMenuMissionEndDialog::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

void PMenuMissionEndDialog::FinalCleanup() {
  PUserVoteDetailsHandler::Get().Forget(this);
  PMenuCharacter::FinalCleanup();
}

void PMenuMissionEndDialog::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  PNode* record = CurrentLevelRecord();
  // An id of 0 stands for a level that cannot be voted on: it hides the vote buttons and
  // suppresses the request.
  const uint64_t id = IsWorkshopLevel(record) ? PublishedFileIdOf(record) : 0;
  if (HasVoteButtons()) {
    m_voteUp = FindMenuItem(this, group, "btnVoteUp");
    m_voteDown = FindMenuItem(this, group, "btnVoteDown");
    for (PMenuItem* vote : {m_voteUp.Get(), m_voteDown.Get()}) {
      if (vote != nullptr) {
        vote->SetVisible(id != 0 ? 1 : 0);
      }
    }
    PMenuItem* parent = m_voteDown.Get() != nullptr ? m_voteDown.Get()->GetParentItem() : nullptr;
    PMenuItem* root = GetMenu() != nullptr ? GetMenu()->GetItemContainer() : nullptr;
    // The group around the vote buttons is hidden with them, except when they sit directly in the
    // menu's root, where hiding it would take the other buttons along.
    if (parent != nullptr && parent != root) {
      parent->SetVisible(id != 0 ? 1 : 0);
    }
  }
  if (id != 0) {
    PUserVoteDetailsHandler::Get().Request(this, id);
  }
  m_replay = FindMenuItem(this, group, "btnReplay");
  m_next = FindMenuItem(this, group, "btnNext");
}

void PMenuMissionEndDialog::ApplyVote(int vote) {
  // Without vote buttons (other platform targets) nothing is looked up and nothing changes.
  PMenuItem* up = m_voteUp.Get();
  PMenuItem* down = m_voteDown.Get();
  if (up != nullptr) {
    // The button of the vote already cast is closed and the other stays open, so the player can
    // only change the vote, not repeat it.
    up->SetEnabled(vote == kWorkshopVoteFor ? 0 : 1);
  }
  if (down != nullptr) {
    down->SetEnabled(vote == kWorkshopVoteAgainst ? 0 : 1);
  }
}

void PMenuMissionEndDialog::OnActivate() {
  PMenuCharacter::OnActivate();
  if (GetSettings()->GetUseTouchInput() == 0 && GetMenu() != nullptr) {
    GetMenu()->GetItemContainer()->SetHighlightedChildIndex(1);
  }
}

void PMenuMissionEndDialog::HighlightNext() {
  PMenuItem* next = m_next.Get();
  if (next == nullptr) {
    return;
  }
  Highlight(next->GetParentItem());
  Highlight(next);
}

void PMenuMissionEndDialog::OnStateChanged() {
  // The state entered: the base may move on from it (a transition of no time).
  const int entered = GetStateIndex();
  PMenuCharacter::OnStateChanged();
  if (!GetActive()) {
    return;
  }
  // Any other state puts the fade time back to 0.3, since an ending mission raises it to 1.0
  // below.
  if (entered != TRANSITION_IN) {
    SetFadeTime(kTransition);
    return;
  }
  if (PKWProfileManager* profiles = GetProfileManager()) {
    profiles->SaveCurrentProfile();
  }
  PMissionLevelLocation* location = CurrentMissionLocation();
  const bool ending = location != nullptr && location->IsEnding();
  PMenuItem* replay = m_replay.Get();
  PMenuItem* next = m_next.Get();
  if (GetSettings()->GetUseTouchInput() == 0 && next != nullptr) {
    PMenuItem* nextParent = next->GetParentItem();
    Highlight(nextParent);
    // An ending mission offers the replay first: the highlight goes to replay instead of next.
    if (ending) {
      if (replay != nullptr) {
        replay->SetVisible(1);
        if (nextParent != nullptr) {
          nextParent->SetHighlightedChild(replay);
        }
      }
      SetFadeTime(kEndingTransition);
    } else {
      Highlight(next);
    }
  }
  // Survival decides about replay last and also with touch input: it is shown only when the
  // mission location is ending.
  if (CurrentPlayMode() == POstrelMissionManager::kPlaySurvival && replay != nullptr) {
    replay->SetVisible(ending ? 1 : 0);
  }
  if (!ending) {
    ReportWorkshopCompletion();
  }
}

void PMenuMissionEndDialog::ReportWorkshopCompletion() {
  POstrelGameState* state = GetOstrelGameState();
  PNode* record = state != nullptr ? static_cast<PNode*>(state->GetCurrentLevel()) : nullptr;
  if (!IsWorkshopLevel(record)) {
    return;
  }
  const uint64_t id = PublishedFileIdOf(record);
  // A missing storage or an id of 0 skips only the report to Steam; the level's own state, the
  // played state and the achievement below still follow.
  if (ISteamRemoteStorage* storage = SteamRemoteStorage(); storage != nullptr && id != 0) {
    storage->SetUserPublishedFileAction(id, kWorkshopActionCompleted);
  }
  AsCementLevel(record)->SetWorkshopState(kWorkshopCompleted);
  PSteamWorkshopManager* workshop = GetWorkshopManager();
  if (PSteamWorkshopFile* file = workshop != nullptr ? workshop->FindFileById(id) : nullptr) {
    file->playedState = PWorkshopFile::kCompleted;
  }
  PSocialHelper::UnlockAchievement(kPlayedPublishedLevelAchievement, true);
}

void PMenuMissionEndDialog::Vote(bool up) {
  PNode* record = CurrentLevelRecord();
  const uint64_t id = PublishedFileIdOf(record);
  if (id == 0) {
    return;
  }
  if (ISteamRemoteStorage* storage = SteamRemoteStorage()) {
    storage->UpdateUserPublishedItemVote(id, up);
  }
  // The highlight leaves before the buttons change: first to the opposite vote button, which stays
  // enabled, then on to next. Otherwise it could rest on the button disabled below.
  if (GetSettings()->GetInputControls() == 0) {
    Highlight(up ? m_voteDown.Get() : m_voteUp.Get());
    HighlightNext();
  }
  if (PMenuItem* down = m_voteDown.Get()) {
    down->SetEnabled(up ? 1 : 0);
  }
  if (PMenuItem* voteUp = m_voteUp.Get()) {
    voteUp->SetEnabled(up ? 0 : 1);
  }
}

void PMenuMissionEndDialog::EventIn(const char* name, PDNode* sender) {
  PMissionLevelLocation* location = CurrentMissionLocation();
  if (std::strcmp(name, "replay_mission") == 0) {
    if (location != nullptr) {
      location->RestartMission();
    }
    Disable();
  } else if (std::strcmp(name, "next_mission") == 0) {
    // In the mobile editor mode the dialog stays: the action level location's restart with
    // the custom item level menu takes over (it lands with that location).
    if (CurrentPlayMode() != POstrelMissionManager::kPlayEditorMobile) {
      if (location != nullptr) {
        location->SetStateWithTransition(PMissionLevelLocation::MISSION_FINISHED, "loading");
      }
      Disable();
    }
  } else if (std::strcmp(name, "voteUp") == 0 || std::strcmp(name, "voteDown") == 0) {
    Vote(std::strcmp(name, "voteUp") == 0);
  } else {
    PMenuCharacter::EventIn(name, sender);
  }
}
