#pragma once
#include "core/PString.h"
#include "game/campaign/IMissionFrontEnd.h"
#include "game/campaign/ISideMissionDialogs.h"
#include "game/world/IContextOption.h"
#include "game/world/IGameplayHUDs.h"

// The plain context option: a label and an icon name, always offered and enabled, nothing
// done when pressed (the mission's help button).
class PContextOption : public IContextOption {
 public:
  PString GetContextIcon(int button) override { return m_icon; }
  void GetContextText(int button, PString& text) override { text = m_label; }
  bool IsContextEnabled(int button) override { return true; }
  bool IsContextOffered(int button) override { return true; }
  void ActivateContext(int button) override {}

  void SetLabel(const char* label) { m_label = label != nullptr ? label : ""; }
  void SetIcon(const char* icon) { m_icon = icon != nullptr ? icon : ""; }

 private:
  PString m_label;
  PString m_icon;
};

// The front end's providers of what the mission flow and the place-items gameplay reach of
// the in-game HUDs: the current level location's dialog, place-items and context HUDs.
IMissionFrontEnd& MissionFrontEndProvider();
IGameplayHUDs& GameplayHUDsProvider();
// The side missions' context dialogs.
ISideMissionDialogs& SideMissionDialogsProvider();

// The state the front end starts in when "main" loads next (-1: the intro).
int GetMainMenuStartState();
