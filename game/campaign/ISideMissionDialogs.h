#pragma once
#include "core/PInstalled.h"

class PBehaviour;
class PNullSideMissionDialogs;

// One dialog of a side mission: its name, its text (a text key the dialog HUD looks up, or a
// text already looked up), the dialog character's animation, the voice it shows with, the
// reward items it gives when started and whether it pauses the play.
struct SSideMissionDialog {
  const char* name = "";
  const char* text = "";
  const char* anim = "";
  const char* audioShow = "";
  int rewardType = 0;
  int rewardQty = 0;
  bool giveReward = false;
  bool pauseGameplay = false;
};

// What the side missions reach of the front end's context dialogs: a dialog node made from a
// record, and a dialog started (queued on the dialog HUD, its reward items given). The front
// end installs its provider at start-up. Main thread only.
class ISideMissionDialogs {
 public:
  using Null = PNullSideMissionDialogs;  // the default while no provider is installed
  virtual ~ISideMissionDialogs() = default;

  // A new inactive dialog behaviour, the caller's to place; null when none can be made.
  virtual PBehaviour* CreateDialog(const SSideMissionDialog& dialog) = 0;
  // The dialog made by CreateDialog shows and gives its reward.
  virtual void StartDialog(PBehaviour* dialog) = 0;
};
inline ISideMissionDialogs& SideMissionDialogs() { return PInstalled<ISideMissionDialogs>::Get(); }

// The default ISideMissionDialogs: no dialog is made.
class PNullSideMissionDialogs : public ISideMissionDialogs {
 public:
  PBehaviour* CreateDialog(const SSideMissionDialog& dialog) override { return nullptr; }
  void StartDialog(PBehaviour* dialog) override {}
};
