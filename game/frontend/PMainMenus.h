#pragma once
#include "core/PString.h"
#include "gamemodule/PCementMenuBases.h"
#include "gamemodule/PMenuCharacter.h"

class P3DText;

// The front end's main menu: its buttons send the front end's level location into the
// campaign, free play, the options and the other sub-menus, back to the profile choice or out
// of the game (after a question). The tooltip "txtToolTip" shows "/global/mainmenu/<button>"
// for the highlighted button, or nothing without that text. Main thread only.
class PKWMenuMain : public PMenuCharacter {
  PNODE_CLASS(PKWMenuMain, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
  // The base's; the tooltip; the buttons of the platform target; the campaign switch.
  void PostInitOnce(PDNode* group) override;
  // "quit_confirm" sets the quit flag, "quit_cancel" gives the menu back; then the base's.
  void EventIn(const char* name, PDNode* sender) override;
  // Highlight changes update the tooltip; the commands of the buttons.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // On ENABLED the first navigable item is the first; with a pad the first is highlighted.
  void OnStateChanged() override;

  // Runs a command; false for one the menu does not know.
  bool RunCommand(const char* command);
  P3DText* GetToolTip() const { return m_toolTip; }

 private:
  void UpdateToolTip();

  P3DText* m_toolTip = nullptr;
};

// The profile list (state SELECT_PROFILE): confirms a profile for the main menu, leads to the
// name entry, and deletes the selected profile after a question (button 91). Main thread only.
class PKWMenuProfileSelect : public PCementMenuNodeBrowser {
  PNODE_CLASS(PKWMenuProfileSelect, PCementMenuNodeBrowser)

 public:
  static constexpr int kDeleteButton = 91;

  PNode* Clone(PNode* target) override;
  // No back button; the base's.
  void InitOnce(PDNode* group) override;
  // The delete question while ENABLED.
  void FrameMove(float dt) override;
  // The delete question's answers.
  void EventIn(const char* name, PDNode* sender) override;
  // "newProfile"; the rest to the browser.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // On TRANSITION_IN the list is filled anew (with a pad the list or "btnNewProfile" current).
  void OnStateChanged() override;

  void BeginRefill() override;
  const char* GetNodeText(PNode* node) override;
  const char* GetSelectedText(PNode* node) override;
  void OnNext() override;
  void OnBack() override {}

 private:
  PBaseArray<PNode> m_listed;  // the profile manager's profiles, borrowed
};

// The name entry (state CREATE_PROFILE): typed letters make the name (at most 20 characters),
// Enter or "next" creates the profile, Escape or "back" returns to the list. Main thread only.
class PKWMenuNewProfile : public PMenuCharacter {
  PNODE_CLASS(PKWMenuNewProfile, PMenuCharacter)

 public:
  static constexpr int kMaxNameLength = 20;
  static constexpr float kBlinkSeconds = 0.4f;
  static constexpr int kKeyEscape = 1;
  static constexpr int kKeyEnter = 28;

  PNode* Clone(PNode* target) override;
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  // A new profile of the name, made current, then the main menu; nothing for an empty name.
  void CreateProfile();
  // "txtName" shows the name, with "_" while the cursor shows.
  void ShowName();
  // The typed characters applied to the name in order (backspace, blanks, the letter rule),
  // kept to kMaxNameLength.
  static PString ApplyTyped(const PString& name, const char* typed);
  // "Korvanta%d" with the smallest free number from 1.
  static PString DefaultProfileName();

  const PString& GetTypedName() const { return m_name; }
  void SetTypedName(const char* name) { m_name = name != nullptr ? name : ""; }

 private:
  PString m_name;
  float m_blink = kBlinkSeconds;
  bool m_cursorShown = false;
};

// The console profile choice: loads, creates or deletes the save slot's profiles, and leaves
// for the main menu once a profile is current. Main thread only.
class PKWMenuProfileSelectPS3 : public PMenuCharacter {
  PNODE_CLASS(PKWMenuProfileSelectPS3, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
};

// The splash: the back button leads to the profile list. Main thread only.
class PKWMenuSplash : public PMenuCharacter {
  PNODE_CLASS(PKWMenuSplash, PMenuCharacter)

 public:
  static constexpr int kBackButton = 78;

  PNode* Clone(PNode* target) override;
  void FrameMove(float dt) override;
};
