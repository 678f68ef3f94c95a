#include "game/frontend/PHUDs.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PMenuPlaceItemsHUD) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuPlaceItemsHUD",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuPlaceItemsHUD);

PNode* PMenuPlaceItemsHUD::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PContextHUDOption) {
  using T = PContextHUDOption;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_useButton, &T::SetUseButton>("UseButton").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ContextHUDOption",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PContextHUDOption);

PNode* PContextHUDOption::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

void PContextHUDOption::SetUseButton(int button) {
  m_useButton = button;
  m_buttonText = "";
}

PNODE_DESCRIPTION(PContextHUD) {
  static constexpr PClassDescription kDescription{
      .typeName = "ContextHUD",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PContextHUD);

PNode* PContextHUD::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PNODE_DESCRIPTION(PRadialMenuHUD) {
  static constexpr PClassDescription kDescription{
      .typeName = "RadialMenuHUD",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PRadialMenuHUD);

PNode* PRadialMenuHUD::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PCoinRadar) {
  static constexpr PClassDescription kDescription{
      .typeName = "CoinRadar",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCoinRadar);

PNode* PCoinRadar::Clone(PNode* target) { return PCloneFromRows<PParticleField>(*this, target); }

PNODE_DESCRIPTION(PItemHighlighter) {
  static constexpr PClassDescription kDescription{
      .typeName = "ItemHighlighter",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PItemHighlighter);

PNode* PItemHighlighter::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PContextDialog) {
  using T = PContextDialog;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_dialogText, &T::m_dialogText>("DialogText").Listed(0),
      Attr::String<&T::m_dialogAnim, &T::m_dialogAnim>("DialogAnim").Listed(1),
      Attr::String<&T::m_dialogAudioShow, &T::m_dialogAudioShow>("DialogAudioShow").Listed(2),
      Attr::String<&T::m_dialogAudioHide, &T::m_dialogAudioHide>("DialogAudioHide").Listed(3),
      Attr::Int<&T::m_rewardType, &T::m_rewardType>("RewardType").Listed(4),
      Attr::Int<&T::m_rewardQty, &T::m_rewardQty>("RewardQty").Listed(5),
      Attr::Bool<&T::m_giveReward, &T::m_giveReward>("GiveReward").Listed(6),
      Attr::Bool<&T::m_pauseGameplay, &T::m_pauseGameplay>("PauseGameplay").Listed(7),
      Attr::String<&T::m_itemSwitch, &T::m_itemSwitch>("ItemSwitch").Listed(8),
      Attr::Bool<&T::m_showInBrowser, &T::m_showInBrowser>("ShowInBrowser").Listed(9),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ContextDialog",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PContextDialog);

PNode* PContextDialog::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PNODE_DESCRIPTION(PDialogHUD) {
  static constexpr PClassDescription kDescription{
      .typeName = "DialogHUD",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PDialogHUD);

PNode* PDialogHUD::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PNODE_DESCRIPTION(PHUDItem) {
  static constexpr PClassDescription kDescription{
      .typeName = "HUDItem",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PHUDItem);

PNode* PHUDItem::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PNODE_DESCRIPTION(PHUDItemTouch) {
  static constexpr PClassDescription kDescription{
      .typeName = "HUDItemTouch",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PHUDItemTouch);

PNode* PHUDItemTouch::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PNODE_DESCRIPTION(PCarControllerHUD) {
  static constexpr PClassDescription kDescription{
      .typeName = "CarControllerHUD",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCarControllerHUD);

PNode* PCarControllerHUD::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PNODE_DESCRIPTION(PHUDTouch) {
  static constexpr PClassDescription kDescription{
      .typeName = "HUDTouch",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PHUDTouch);

PNode* PHUDTouch::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }
