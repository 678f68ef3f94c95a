#pragma once
#include "core/PString.h"
#include "engine/PStateMachine.h"
#include "gamemodule/PMenuCharacter.h"
#include "gfx/particles/PParticleField.h"
#include "scene/nodes/PObject.h"

// The in-game HUDs: context buttons and options, dialogs, item HUDs, the radial menu, the touch
// and car-control HUDs, the place-items HUD, the item highlighter and the coin radar.

// The place-items HUD.
class PMenuPlaceItemsHUD : public PMenuCharacter {
  PNODE_CLASS(PMenuPlaceItemsHUD, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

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
class PContextHUD : public PMenuCharacter {
  PNODE_CLASS(PContextHUD, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The radial item menu.
class PRadialMenuHUD : public PMenuCharacter {
  PNODE_CLASS(PRadialMenuHUD, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The coin radar.
class PCoinRadar : public PParticleField {
  PNODE_CLASS(PCoinRadar, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;
};

// Highlights the items the player may use.
class PItemHighlighter : public PStateMachine {
  PNODE_CLASS(PItemHighlighter, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
};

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
class PDialogHUD : public PMenuCharacter {
  PNODE_CLASS(PDialogHUD, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// An item HUD.
class PHUDItem : public PMenuCharacter {
  PNODE_CLASS(PHUDItem, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The item HUD of touch devices.
class PHUDItemTouch : public PMenuCharacter {
  PNODE_CLASS(PHUDItemTouch, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The car-control HUD.
class PCarControllerHUD : public PMenuCharacter {
  PNODE_CLASS(PCarControllerHUD, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};

// The touch HUD.
class PHUDTouch : public PMenuCharacter {
  PNODE_CLASS(PHUDTouch, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
};
