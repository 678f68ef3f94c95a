#pragma once
#include "core/PInstalled.h"
#include "core/PString.h"

class PNullMissionFrontEnd;

// One dialog of the dialog HUD as the mission flow makes it: its text, the dialog character's
// animation, the voice played as it shows, the item picture, whether it pauses the play and
// the reward it shows.
struct SMissionDialog {
  PString name;
  PString text;
  PString anim;
  PString audioShow;
  PString itemSwitch;
  int pauseGameplay = 1;
  int rewardType = -1;  // the reward shown: an item type, 27 debris
  int rewardQty = -1;   // negative shows no reward
};

// What the mission level location reaches of the game's front end and in-game HUDs: the
// dialog HUD's queue and named dialogs, the place-items HUD's title, timer and fail countdown
// texts, the context HUD's help button, the in-mission help and the main menu's next start
// state. The front end installs its provider at start-up. Main thread only.
class IMissionFrontEnd {
 public:
  using Null = PNullMissionFrontEnd;  // the default while no provider is installed
  virtual ~IMissionFrontEnd() = default;

  // The dialog HUD queues a dialog made from the record.
  virtual void QueueDialog(const SMissionDialog& dialog) = 0;
  // The dialog HUD is readied and shows the named dialog (an argument after a '$'); without
  // force a dialog shows once per profile.
  virtual void ShowDialogByName(const char* name, bool force) = 0;
  // The dialog HUD closes its dialogs and forgets the pending ones.
  virtual void CloseDialogs() = 0;
  // The place-items HUD's timer text and title (null clears).
  virtual void SetTimerText(const char* text) = 0;
  virtual void SetTitleText(const char* text) = 0;
  // The place-items HUD's fail countdown: the seconds left before the arrived army fails the
  // mission (null or empty hides it).
  virtual void SetFailCountdownText(const char* text) = 0;
  // The help option on the context HUD's button 13, labelled with the text.
  virtual void SetHelpOption(const char* label) = 0;
  // The state the front end starts in next (4 main menu, 5 city select, 6 mission select,
  // 10 custom levels).
  virtual void SetMainMenuStartState(int state) = 0;
  // The in-mission help opens on its controls page, with its page browser.
  virtual void ShowHelpControls() = 0;
};
inline IMissionFrontEnd& MissionFrontEnd() { return PInstalled<IMissionFrontEnd>::Get(); }

// The default IMissionFrontEnd, in place while no provider is installed: no dialog shows and
// no HUD text changes.
class PNullMissionFrontEnd : public IMissionFrontEnd {
 public:
  void QueueDialog(const SMissionDialog& dialog) override {}
  void ShowDialogByName(const char* name, bool force) override {}
  void CloseDialogs() override {}
  void SetTimerText(const char* text) override {}
  void SetTitleText(const char* text) override {}
  void SetFailCountdownText(const char* text) override {}
  void SetHelpOption(const char* label) override {}
  void SetMainMenuStartState(int state) override {}
  void ShowHelpControls() override {}
};
