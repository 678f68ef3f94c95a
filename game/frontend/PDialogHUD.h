#pragma once
#include <deque>

#include "core/PString.h"
#include "engine/PStateMachine.h"
#include "gamemodule/PMenuCharacter.h"

struct SMissionDialog;

// A tutorial or context dialog: its text, animation, sounds and reward.
class PContextDialog : public PStateMachine {
  PNODE_CLASS(PContextDialog, PStateMachine)

 public:
  static constexpr int kNoReward = 27;

  PNode* Clone(PNode* target) override;
  // Queues the dialog on the dialog HUD; with GiveReward, a quantity above 0 and an item type
  // as RewardType, the reward items go into the inventory.
  void StartDialog();
  void SetDialogText(const char* text) { m_dialogText = text != nullptr ? text : ""; }
  const char* GetDialogText() const { return m_dialogText.c_str(); }
  const char* GetDialogAnim() const { return m_dialogAnim.c_str(); }
  const char* GetDialogAudioShow() const { return m_dialogAudioShow.c_str(); }
  const char* GetItemSwitch() const { return m_itemSwitch.c_str(); }
  int GetPauseGameplay() const { return m_pauseGameplay; }
  void SetDialogAnim(const char* anim) { m_dialogAnim = anim != nullptr ? anim : ""; }
  void SetDialogAudioShow(const char* voice) { m_dialogAudioShow = voice != nullptr ? voice : ""; }
  void SetPauseGameplay(bool on) { m_pauseGameplay = on ? 1 : 0; }
  // The items StartDialog gives: quantity of the type, when give is set.
  void SetReward(int type, int quantity, bool give) {
    m_rewardType = type;
    m_rewardQty = quantity;
    m_giveReward = give ? 1 : 0;
  }

 private:
  friend struct PNodeDescriptionOf<PContextDialog>;
  PString m_dialogText;
  PString m_dialogAnim;
  PString m_dialogAudioShow;
  PString m_dialogAudioHide;
  int m_rewardType = 0;
  int m_rewardQty = 0;
  int m_giveReward = 0;
  int m_pauseGameplay = 0;
  PString m_itemSwitch;
  int m_showInBrowser = 0;
};

// One dialog waiting on the dialog HUD: its name and the text it shows (the key looked up,
// its "%s" filled with the argument).
struct SQueuedDialog {
  PString name;
  PString text;
  PString anim;
  PString audioShow;
  PString itemSwitch;
  int pauseGameplay = 0;
};

// The dialog and tutorial pop-up HUD: dialogs queue and show one after another in its
// character's "dialogText" object; the advance button (78) closes the shown one, and the HUD
// disables itself when none is left. Named dialogs are the level's PContextDialog nodes and
// show once per profile unless forced. Main thread only.
class PDialogHUD : public PMenuCharacter {
  PNODE_CLASS(PDialogHUD, PMenuCharacter)

 public:
  static constexpr int kAdvanceButton = 78;

  PNode* Clone(PNode* target) override;
  // The menu's; while a dialog shows, the advance button closes it.
  void FrameMove(float dt) override;

  void QueueDialog(const SQueuedDialog& dialog);
  // The dialog of that name ("name$argument"), queued; false when the level has no such
  // dialog or, without force, when the profile has seen it.
  bool ShowDialogByName(const char* name, const char* argument, bool force);
  // The dialog definition of that name: among the HUD's own entity, else in the level.
  PContextDialog* FindDialog(const char* name);
  // The index of the named dialog in the queue (-1 when absent).
  int IndexOfDialog(const char* name) const;
  // The shown dialog closes; the next one shows, or the HUD disables itself.
  void CloseShown();
  void ClearQueue();
  // The queue emptied and the HUD disabled.
  void Reset();

  const std::deque<SQueuedDialog>& GetQueue() const { return m_queue; }
  // The text shown now ("" when none).
  const char* GetShownText() const;
  // The dialog HUD of the current level location (null without one).
  static PDialogHUD* GetCurrent();
  // Forgets which named dialogs were shown (a new profile).
  static void ForgetShownDialogs();

 private:
  void ShowFront();

  std::deque<SQueuedDialog> m_queue;
};
