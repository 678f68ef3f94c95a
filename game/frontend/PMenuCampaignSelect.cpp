/*
 * Fills a browser with the mission manager's campaigns and turns the player's choice into the
 * current campaign. The list of borrowed campaign nodes is rebuilt on TRANSITION_IN, and a node's
 * position in it is the number given to the animated tooltip. Confirming hands the choice to the
 * mission manager, stores it in the current profile if there is one, disables the menu and moves
 * the level location to its main menu state. Back does only the last two.
 */
#include "game/frontend/PMenuCampaignSelect.h"

#include <string>

#include "engine/PNodeDescription.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/frontend/FrontEndTargets.h"
#include "game/frontend/PMain.h"
#include "game/frontend/PTextPopups.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"

PNODE_DESCRIPTION(PMenuCampaignSelect) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuCampaignSelect",
      .chain = kChainTo<PMenuCharacter>,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PMenuCampaignSelect);

namespace {

// The campaign's title, "/global/campaigns/<name>", or its name without that text.
const char* CampaignTitleOf(PNode* campaign) {
  const std::string key = std::string("/global/campaigns/") + campaign->GetName();
  PRessourceMaster* texts = GetRessourceMaster();
  // A missing text master, a missing text and an empty text all end in the campaign's own name.
  const char* title = texts != nullptr ? texts->GetText(key.c_str(), 0) : nullptr;
  return title != nullptr && title[0] != '\0' ? title : campaign->GetName();
}

void ReturnToMainMenu() {
  if (PLevelLocation* location = GetLevelLocation()) {
    location->SetStateIndex(PMain::MAIN_MENU);
  }
}

}  // namespace

PNode* PMenuCampaignSelect::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

// The back button number is set before the base's set-up, while the back and next items are looked
// up after it.
void PMenuCampaignSelect::PostInitOnce(PDNode* group) {
  if (FrontEndTarget() == 2) {
    SetBackButton(0);
  }
  PCementMenuNodeBrowser::PostInitOnce(group);
  FindToolTip();
  if (GetControllerMaster()->GetInputControls() == PControllerMaster::kPad) {
    if (PMenuItem* back = GetBackButtonItem()) {
      back->SetHighlightable(0);
    }
  }
  if (PMenuItem* next = GetNextButtonItem()) {
    next->SetVisible(0);
  }
}

// A failed search leaves m_toolTip null, so the next TRANSITION_IN tries again. Once it is found,
// the first check returns at once, which keeps the text keys and the place from being added twice.
void PMenuCampaignSelect::FindToolTip() {
  if (m_toolTip != nullptr) {
    return;
  }
  auto* ref = dynamic_cast<POCharRef*>(FindObjectNear(GetCharacter(), kInfoRef));
  PCharacter* info = ref != nullptr ? ref->GetCharacter() : nullptr;
  if (info == nullptr) {
    return;
  }
  PDNode* node = info->GetDependencyNodeByName(kToolTip);
  // The child is looked for only when no dependency node has the name. A node of another type
  // gives null.
  m_toolTip =
      dynamic_cast<PAnimatedTextToolTip*>(node != nullptr ? node : info->GetChildByName(kToolTip));
  if (m_toolTip != nullptr) {
    // ShowInfo later receives a campaign's position in m_listed, so the order of these keys
    // belongs together with the order of the campaigns.
    m_toolTip->AddTextKey("/global/other/email");
    m_toolTip->AddTextKey("/global/other/emailDLC");
    m_toolTip->AddPlace(dynamic_cast<PObject*>(FindObjectNear(GetCharacter(), kInfoPlace)));
  }
}

void PMenuCampaignSelect::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  switch (GetStateIndex()) {
    case TRANSITION_IN:
      // The tooltip's character may load after this menu's.
      FindToolTip();
      // m_listed is rebuilt first, so that the refill works on the mission manager's present
      // campaigns.
      BeginRefill();
      Refill();
      break;
    case DISABLED:
      if (m_toolTip != nullptr) {
        m_toolTip->SetStateIndex(PAnimatedTextToolTip::HIDDEN);
        // No item stays current, so the same campaign shows again when the menu comes back.
        m_toolTip->ShowInfo(-1);
      }
      break;
    case TRANSITION_OUT:
      if (m_toolTip != nullptr) {
        m_toolTip->SetStateIndex(PAnimatedTextToolTip::TRANSITION_OUT);
      }
      break;
    default:
      break;
  }
}

// A node counts only while the grid itself is highlighted; otherwise the base and the tooltip are
// told that there is none. For example, the third campaign gives ShowInfo(2), and the same node
// with the grid not highlighted gives ShowInfo(-1).
void PMenuCampaignSelect::SetSelectedNode(PNode* node) {
  PMenuItemGridScroller* grid = GetBrowser();
  const bool highlighted = grid != nullptr && grid->GetStateIndex() == PMenuItem::HIGHLIGHTED;
  if (!highlighted) {
    node = nullptr;
  }
  PCementMenuNodeBrowser::SetSelectedNode(node);
  if (m_toolTip != nullptr) {
    m_toolTip->ShowInfo(node != nullptr ? m_listed.IndexOf(node) : -1);
  }
}

// Without a mission manager the browser gets an empty list instead of the old entries.
void PMenuCampaignSelect::BeginRefill() {
  m_listed.Clear();
  if (POstrelMissionManager* missions = GetMissionManager()) {
    for (POstrelCampaign* campaign : missions->GetCampaigns()) {
      m_listed.Add(campaign);
    }
  }
  SetNodeList(&m_listed);
}

// The result points into m_text, which GetSelectedText shares, so it holds only until the next
// call of either method.
const char* PMenuCampaignSelect::GetNodeText(PNode* node) {
  m_text = node != nullptr ? CampaignTitleOf(node) : "";
  return m_text.c_str();
}

const char* PMenuCampaignSelect::GetSelectedText(PNode* node) {
  if (node == nullptr) {
    return "";
  }
  m_text = CampaignTitleOf(node);
  PRessourceMaster* texts = GetRessourceMaster();
  const char* play =
      texts != nullptr ? texts->GetText("/global/campaigns/clickToPlay", 0) : nullptr;
  // The two texts are joined without a separator, so a gap between them has to be part of the
  // "clickToPlay" text.
  m_text += play != nullptr ? play : "";
  return m_text.c_str();
}

void PMenuCampaignSelect::OnNext() {
  auto* campaign = dynamic_cast<POstrelCampaign*>(GetSelectedNode());
  POstrelMissionManager* missions = GetMissionManager();
  // With nothing selected the menu stays open and nothing is stored.
  if (campaign == nullptr || missions == nullptr) {
    return;
  }
  missions->SetCurrentCampaign(campaign);
  PKWProfileManager* profiles = GetProfileManager();
  // The campaign is already switched at this point; without a current profile the choice is just
  // not remembered.
  if (PKWProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr) {
    profile->GetPreferences().SetLastCampaign(campaign->GetName());
    profiles->SaveCurrentProfile();
  }
  Disable();
  ReturnToMainMenu();
}

// Leaves the current campaign and the profile as they were.
void PMenuCampaignSelect::OnBack() {
  Disable();
  ReturnToMainMenu();
}
