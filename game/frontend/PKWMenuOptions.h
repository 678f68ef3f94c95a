#pragma once
#include <map>
#include <string>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "gamemodule/PCementMenuBases.h"

class POptionCategory;
class POptionDef;

// The options menu: the options master's categories on the buttons "btnCat%d", the current
// category's options (those shown in the menu) in the list "browser" as "title - value", each
// stepped through its allowed values with wrap-around ("btnIncrease%d" / "btnDecrease%d" for
// the rows 0 to 5 of options with more than two values; the entry itself, or left and right,
// for any). Changes wait as pending values until "next" applies them all and saves the options
// file; options that update immediately are applied at once and rolled back by "back". A
// changed option that needs a restart shows a hint first. The menu returns to its caller: the
// front end's main menu, or a mission's pause menu. Main thread only.
class PKWMenuOptions : public PCementMenuNodeBrowser {
  PNODE_CLASS(PKWMenuOptions, PCementMenuNodeBrowser)

 public:
  static constexpr int kStepRows = 6;
  static constexpr const char* kRestartAnswer = "restart_dialog_ok";

  PNode* Clone(PNode* target) override;
  // The category buttons, the first category current, the browser's, the version line.
  void PostInitOnce(PDNode* group) override;
  // "restart_dialog_ok" after the base's: disable and return.
  void EventIn(const char* name, PDNode* sender) override;
  // Categories, stepping and entry choice; the rest to the browser.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // TRANSITION_IN: snapshot, pending cleared, list refilled, first category button current.
  void OnStateChanged() override;

  void BeginRefill() override;
  const char* GetNodeText(PNode* node) override;
  const char* GetSelectedText(PNode* node) override { return GetNodeText(node); }
  // Applies every pending value (forced), saves the options file; the restart hint or back.
  void OnNext() override;
  // Pending values dropped, every option back to its snapshot; back to the caller.
  void OnBack() override;
  // The browser's refill, then the step buttons.
  void Refill() override;

  // The category of that index becomes current (nothing past the last); with highlight the
  // list's first entry is selected.
  void SelectCategory(int index, bool highlight);
  // The rows' step buttons shown only for an option with more than two values.
  void UpdateStepButtons();
  // The pending or current value, as its text when "/global/menuOptions/<value>/title" exists.
  PString GetValueText(POptionDef* def) const;
  // Steps the option's value (pending) by +1 or -1 with wrap-around; a value not in the list
  // counts as -1. An immediate option is applied at once.
  void ChangeValue(POptionDef* def, int step);
  // The front end's main menu, else the level location's pause menu.
  void ReturnToCaller();

  POptionCategory* GetCurrentCategory() const { return m_category; }
  const PBaseArray<PNode>& GetShownDefs() const { return m_shown; }
  // The pending value of the option, or null.
  const char* GetPendingValue(const char* name) const;
  int GetPendingCount() const { return int(m_pending.size()); }
  // "<build date> <build time>\n<version>", as "txtVersion" shows it.
  static PString VersionText();

 private:
  // The shown option of that list row, or null.
  POptionDef* RowDef(int row) const;
  POptionDef* DefOfEntry(const char* name) const;
  // "title - value" of the option with that value text.
  static PString EntryText(POptionDef* def, const char* valueText);
  void SetEntryTextOf(POptionDef* def, const PString& text);

  POptionCategory* m_category = nullptr;
  PBaseArray<PNode> m_shown;  // the category's definitions (borrowed)
  std::map<std::string, std::string> m_pending;
  PMenuItem* m_firstCategoryButton = nullptr;
  PString m_entryText;
};
