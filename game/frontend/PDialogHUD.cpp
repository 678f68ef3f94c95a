#include "game/frontend/PDialogHUD.h"

#include <cstring>
#include <set>
#include <string>

#include "engine/PNodeDescription.h"
#include "game/campaign/PKWProfile.h"
#include "game/world/PActionItem.h"
#include "game/world/POstrelInventory.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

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

PNODE_DESCRIPTION(PDialogHUD) {
  static constexpr PClassDescription kDescription{.typeName = "DialogHUD", .scratchGets = true};
};
PNODE_DEFINE(PDialogHUD);

namespace {

// The named dialogs each profile has seen, by profile name.
std::set<std::string>& ShownDialogs() {
  static std::set<std::string> shown;
  return shown;
}

std::string ShownKey(const char* name) {
  PKWProfile* profile = GetCurrentProfile();
  return std::string(profile != nullptr ? profile->GetName() : "") + "/" + name;
}

// The text of the key (the key itself when the texts lack it), its "%s" filled.
PString DialogText(const char* key, const char* argument) {
  PRessourceMaster* master = GetRessourceMaster();
  const char* text = master != nullptr && key[0] != '\0' ? master->GetText(key, 0) : nullptr;
  if (text == nullptr) {
    text = key;
  }
  PString out;
  const char* at = std::strstr(text, "%s");
  if (at == nullptr) {
    out = text;
    return out;
  }
  out.AppendN(text, int(at - text));
  out += argument;
  out += at + 2;
  return out;
}

}  // namespace

PNode* PContextDialog::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

void PContextDialog::StartDialog() {
  if (PDialogHUD* hud = PDialogHUD::GetCurrent()) {
    SQueuedDialog dialog;
    dialog.name = GetName();
    dialog.text = DialogText(m_dialogText.c_str(), "");
    dialog.anim = m_dialogAnim;
    dialog.audioShow = m_dialogAudioShow;
    dialog.itemSwitch = m_itemSwitch;
    dialog.pauseGameplay = m_pauseGameplay;
    hud->QueueDialog(dialog);
  }
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  if (m_giveReward == 0 || m_rewardQty <= 0 || m_rewardType < 0 || m_rewardType >= kNoReward ||
      inventory == nullptr) {
    return;
  }
  for (int i = 0; i < m_rewardQty; ++i) {
    if (PActionItem* item = inventory->SpawnItemOfType(m_rewardType)) {
      inventory->AddItem(item, true, false, false);
    }
  }
}

PNode* PDialogHUD::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PDialogHUD* PDialogHUD::GetCurrent() {
  PLevelLocation* location = GetLevelLocation();
  PMenuCharacter* menu = location != nullptr ? location->GetMenuCharacterByType(s_typeId) : nullptr;
  return static_cast<PDialogHUD*>(menu);
}

void PDialogHUD::ForgetShownDialogs() { ShownDialogs().clear(); }

void PDialogHUD::QueueDialog(const SQueuedDialog& dialog) {
  m_queue.push_back(dialog);
  if (m_queue.size() == 1) {
    ShowFront();
  }
}

bool PDialogHUD::ShowDialogByName(const char* name, const char* argument, bool force) {
  if (name == nullptr || name[0] == '\0') {
    return false;
  }
  PString plain = name;
  PString given = argument != nullptr ? argument : "";
  if (const char* dollar = std::strchr(name, '$')) {
    plain = "";
    plain.AppendN(name, int(dollar - name));
    given = dollar + 1;
  }
  PContextDialog* definition = FindDialog(plain.c_str());
  if (definition == nullptr) {
    return false;
  }
  const std::string key = ShownKey(plain.c_str());
  if (!force && ShownDialogs().count(key) != 0) {
    return false;
  }
  ShownDialogs().insert(key);
  SQueuedDialog dialog;
  dialog.name = plain;
  dialog.text = DialogText(definition->GetDialogText(), given.c_str());
  dialog.anim = definition->GetDialogAnim();
  dialog.audioShow = definition->GetDialogAudioShow();
  dialog.itemSwitch = definition->GetItemSwitch();
  dialog.pauseGameplay = definition->GetPauseGameplay();
  QueueDialog(dialog);
  return true;
}

PContextDialog* PDialogHUD::FindDialog(const char* name) {
  if (PDNode* entity = GetEntity(); entity != nullptr && entity->IsOfType(PEntity::s_typeId)) {
    for (PBehaviour* behaviour : static_cast<PEntity*>(entity)->GetBehaviours()) {
      if (behaviour != nullptr && behaviour->IsOfType(PContextDialog::s_typeId) &&
          std::strcmp(behaviour->GetName(), name) == 0) {
        return static_cast<PContextDialog*>(behaviour);
      }
    }
  }
  PLevel* level = GetCurrentLevel();
  PDNode* node = level != nullptr ? level->GetDNodeByName(name) : nullptr;
  return node != nullptr && node->IsOfType(PContextDialog::s_typeId)
             ? static_cast<PContextDialog*>(node)
             : nullptr;
}

int PDialogHUD::IndexOfDialog(const char* name) const {
  for (std::size_t i = 0; i < m_queue.size(); ++i) {
    if (name != nullptr && m_queue[i].name == name) {
      return int(i);
    }
  }
  return -1;
}

const char* PDialogHUD::GetShownText() const {
  return m_queue.empty() ? "" : m_queue.front().text.c_str();
}

void PDialogHUD::ShowFront() {
  if (m_queue.empty()) {
    Disable();
    return;
  }
  SetText("dialogText", m_queue.front().text.c_str());
  if (IsEnabled() == 0) {
    Enable();
  }
}

void PDialogHUD::CloseShown() {
  if (!m_queue.empty()) {
    m_queue.pop_front();
  }
  ShowFront();
}

void PDialogHUD::ClearQueue() {
  if (m_queue.size() > 1) {
    m_queue.erase(m_queue.begin() + 1, m_queue.end());
  }
}

void PDialogHUD::Reset() {
  m_queue.clear();
  Disable();
}

void PDialogHUD::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  if (m_queue.empty() || IsEnabled() == 0) {
    return;
  }
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  if (controller != nullptr && controller->WasButtonPressed(kAdvanceButton) != 0) {
    controller->ConsumeButton(kAdvanceButton);
    CloseShown();
  }
}
