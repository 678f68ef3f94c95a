#pragma once
#include <string>

#include "core/PBaseArray.h"
#include "gamemodule/PCementMenuBases.h"

class PAnimatedTextToolTip;

// The campaign switch (state CHANGE_CAMPAIGN): lists the catalogue's campaigns, shows the
// highlighted one's info page in the animated tooltip of "campaignInfoRef", and on confirm
// makes the chosen campaign current and stores it in the current profile (saved at once).
// Confirm and back return to the main menu. By name its attributes answer as a plain menu's.
// Main thread only.
class PMenuCampaignSelect : public PCementMenuNodeBrowser {
  PNODE_CLASS(PMenuCampaignSelect, PCementMenuNodeBrowser)

 public:
  static constexpr const char* kInfoRef = "campaignInfoRef";
  static constexpr const char* kToolTip = "animatedTextToolTip";
  static constexpr const char* kInfoPlace = "campaignInfoTextTransform";

  PNode* Clone(PNode* target) override;
  // No back button on consoles; the base's; the tooltip with the info pages and its place;
  // no next button.
  void PostInitOnce(PDNode* group) override;
  // TRANSITION_IN lists the campaigns afresh; the tooltip hides with the menu.
  void OnStateChanged() override;

  // While the list is highlighted the node and its info page; otherwise none.
  void SetSelectedNode(PNode* node) override;
  void BeginRefill() override;
  const char* GetNodeText(PNode* node) override;
  const char* GetSelectedText(PNode* node) override;
  void OnNext() override;
  void OnBack() override;
  int ChoosesOnSelect() override { return 1; }

  PAnimatedTextToolTip* GetToolTip() const { return m_toolTip; }

 private:
  // The tooltip of "campaignInfoRef"'s character with the info pages and their place, once.
  void FindToolTip();

  PAnimatedTextToolTip* m_toolTip = nullptr;
  PBaseArray<PNode> m_listed;  // the catalogue's campaigns, borrowed
  std::string m_text;          // the last entry or selected text handed out
};
