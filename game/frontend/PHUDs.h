#pragma once
#include "core/PString.h"
#include "engine/PStateMachine.h"
#include "gamemodule/PMenuCharacter.h"
#include "gfx/particles/PParticleField.h"
#include "scene/nodes/PObject.h"
#include "engine/PNodePlain.h"

// The in-game HUDs: context buttons and options, dialogs, item HUDs, the radial menu, the touch
// and car-control HUDs, the place-items HUD, the item highlighter and the coin radar.

// The place-items HUD.
PNODE_PLAIN_CLASS(PMenuPlaceItemsHUD, PMenuCharacter, PMenuCharacter);

// One context button: the ContextButton it shows.
class PContextHUDOption : public PMenuCharacter {
  PNODE_CLASS(PContextHUDOption, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
  // Stores the button and empties its text.
  void SetUseButton(int button);
  int GetUseButton() const { return m_useButton; }
  const char* GetButtonText() const { return m_buttonText.c_str(); }

 private:
  friend struct PNodeDescriptionOf<PContextHUDOption>;
  int m_useButton = 0;
  PString m_buttonText;
};

// The context HUD.
PNODE_PLAIN_CLASS(PContextHUD, PMenuCharacter, PMenuCharacter);

// The radial item menu.
PNODE_PLAIN_CLASS(PRadialMenuHUD, PMenuCharacter, PMenuCharacter);

// The coin radar.
PNODE_PLAIN_CLASS(PCoinRadar, PParticleField, PBehaviour);

// Highlights the items the player may use.
PNODE_PLAIN_CLASS(PItemHighlighter, PStateMachine, PStateMachine);

// A tutorial or context dialog: its text, animation, sounds and reward.
class PContextDialog : public PStateMachine {
  PNODE_CLASS(PContextDialog, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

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

// The dialog HUD.
PNODE_PLAIN_CLASS(PDialogHUD, PMenuCharacter, PMenuCharacter);

// An item HUD.
PNODE_PLAIN_CLASS(PHUDItem, PMenuCharacter, PMenuCharacter);

// The item HUD of touch devices.
PNODE_PLAIN_CLASS(PHUDItemTouch, PMenuCharacter, PMenuCharacter);

// The car-control HUD.
PNODE_PLAIN_CLASS(PCarControllerHUD, PMenuCharacter, PMenuCharacter);

// The touch HUD.
PNODE_PLAIN_CLASS(PHUDTouch, PMenuCharacter, PMenuCharacter);
