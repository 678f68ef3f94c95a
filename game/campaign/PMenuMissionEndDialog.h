#pragma once
#include <cstdint>

#include "engine/PNodeHandle.h"
#include "gamemodule/PMenuCharacter.h"
#include "platform/steam/SteamCallbacks.h"

#include "ui/menu/PMenuItem.h"
class PMenuMissionEndDialog;

// The one receiver of the answer to a vote-details request of the end dialog: it reports the
// player's vote to the dialog that asked, once. A new request replaces a pending one; a
// dialog that goes away first is forgotten and its request cancelled. Main thread only.
class PUserVoteDetailsHandler {
 public:
  // The handler every end dialog uses.
  static PUserVoteDetailsHandler& Get();

  // Asks remote storage for the player's vote on the file, for the dialog.
  void Request(PMenuMissionEndDialog* dialog, uint64_t publishedFileId);
  // The dialog goes: it is forgotten and its pending request cancelled.
  void Forget(PMenuMissionEndDialog* dialog);
  PMenuMissionEndDialog* GetDialog() const { return m_dialog; }
  bool IsPending() const { return m_result.IsActive(); }

  // An answer: with result OK the dialog's vote buttons follow the vote; in every case the
  // dialog is forgotten, so a later answer changes nothing.
  void OnVoteDetails(const RemoteStorageUserVoteDetails_t* details, bool ioFailure);

 private:
  PMenuMissionEndDialog* m_dialog = nullptr;
  SteamCallResult<PUserVoteDetailsHandler, RemoteStorageUserVoteDetails_t> m_result;
};

// The last screen of a mission: replay it or go on, and for a workshop level vote it up or
// down. Showing it saves the profile; finishing a workshop level reports it as completed and
// unlocks the achievement for playing a published level. Main thread only.
class PMenuMissionEndDialog : public PMenuCharacter {
  PNODE_CLASS(PMenuMissionEndDialog, PMenuCharacter)

 public:
  static constexpr int kPlayedPublishedLevelAchievement = 36;
  static constexpr int kWorkshopCompleted = 2;
  static constexpr float kEndingTransition = 1.0f;
  static constexpr float kTransition = 0.3f;

  PNode* Clone(PNode* target) override;
  // The request for the player's vote is forgotten, then the base's.
  void FinalCleanup() override;
  // The buttons; the vote buttons shown for a workshop level, whose vote is asked for.
  void PostInitOnce(PDNode* group) override;
  // "replay_mission", "next_mission", "voteUp" and "voteDown"; others to the base.
  void EventIn(const char* name, PDNode* sender) override;
  // The base; with keys or pad the menu's second item is highlighted.
  void OnActivate() override;
  // Showing: the profile saved, the highlight, the workshop report (see the .cpp).
  void OnStateChanged() override;

  // The vote buttons follow the player's vote: 1 up, 2 down, anything else both open.
  void ApplyVote(int vote);
  // The player votes the level up or down.
  void Vote(bool up);

  PMenuItem* GetVoteUp() const { return m_voteUp.Get(); }
  PMenuItem* GetVoteDown() const { return m_voteDown.Get(); }
  PMenuItem* GetReplay() const { return m_replay.Get(); }
  PMenuItem* GetNext() const { return m_next.Get(); }

 private:
  // The highlight on next: next's parent in its parent, next in its parent.
  void HighlightNext();
  void ReportWorkshopCompletion();

  PNodeHandle<PMenuItem> m_voteUp;
  PNodeHandle<PMenuItem> m_voteDown;
  PNodeHandle<PMenuItem> m_replay;
  PNodeHandle<PMenuItem> m_next;
};
