#include "game/frontend/PHUDs.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PMenuPlaceItemsHUD, PMenuCharacter, "MenuPlaceItemsHUD");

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

PNODE_PLAIN_DEFINE(PContextHUD, PMenuCharacter, "ContextHUD");

PNODE_PLAIN_DEFINE(PRadialMenuHUD, PMenuCharacter, "RadialMenuHUD");

PNODE_PLAIN_DEFINE(PCoinRadar, PParticleField, "CoinRadar");

PNODE_PLAIN_DEFINE(PItemHighlighter, PStateMachine, "ItemHighlighter");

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

PNODE_PLAIN_DEFINE(PDialogHUD, PMenuCharacter, "DialogHUD");

PNODE_PLAIN_DEFINE(PHUDItem, PMenuCharacter, "HUDItem");

PNODE_PLAIN_DEFINE(PHUDItemTouch, PMenuCharacter, "HUDItemTouch");

PNODE_PLAIN_DEFINE(PCarControllerHUD, PMenuCharacter, "CarControllerHUD");

PNODE_PLAIN_DEFINE(PHUDTouch, PMenuCharacter, "HUDTouch");
