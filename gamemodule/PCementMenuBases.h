#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "gamemodule/PMenuCharacter.h"

// The base of the HUDs of the level editor and the game's front end: a menu character with
// nothing of its own (its attributes are the state machine's). Main thread only.
class PCementHUD : public PMenuCharacter {
  PNODE_CLASS(PCementHUD, PMenuCharacter)

 public:
  PCementHUD() = default;
};

// The base of the menus of the level editor and the game's front end: a menu character
// whose start of showing puts an editor level location into its menu state. Main thread only.
class PCementMenu : public PMenuCharacter {
  PNODE_CLASS(PCementMenu, PMenuCharacter)

 public:
  // The editor level location's state index of its menus ("PCementLevelLocation::MENU").
  static constexpr int kLocationMenuState = 1;

  PCementMenu() = default;

  // The menu character's; on TRANSITION_IN an editor level location that is current
  // switches to its menu state.
  void OnStateChanged() override;
};

class P3DText;
class PMenuItem;
class PMenuItemGridScroller;
class PNode;

// A menu that lists a set of nodes (supplied by the subclass, not owned) in its grid scroller
// "browser", shows its title ("txtTitle") and the selected node ("txtSelected") and offers
// the next and back buttons ("btnNext", "btnBack"). The editor's browsers and the front end's
// list menus fill in its hooks. Main thread only.
//
// Block after the menu character's: Title (int32 length, bytes), NextButton, BackButton.
class PCementMenuNodeBrowser : public PCementMenu {
  PNODE_CLASS(PCementMenuNodeBrowser, PCementMenu)

 public:
  // The editor level's keys: Q and numpad 4 go back, E and numpad 6 go next.
  enum Key { kKeyQ = 16, kKeyE = 18, kKeyPad4 = 75, kKeyPad6 = 77 };

  PCementMenuNodeBrowser() = default;

  // The menu's copy, then the title (refreshed), NextButton and BackButton.
  PNode* Clone(PNode* target) override;
  // The menu character's; the browser, buttons and texts; the buttons' visibility; the title;
  // the refill when RefillOnInit.
  void PostInitOnce(PDNode* group) override;
  // The menu character's; with keys, back (Q, numpad 4) or next (E, numpad 6).
  void FrameMove(float dt) override;
  // While enabled: highlight and current-item changes select the entry's node; "next" and
  // "back" presses; a chosen entry. Then the node's.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // --- Hooks ---
  // Selected node := node; the selected text shows its GetSelectedText.
  virtual void SetSelectedNode(PNode* node);
  // With ChoosesOnSelect and a node: OnNext. Without it: no node releases the chosen item.
  virtual void ChooseNode(PNode* node);
  virtual void BeginRefill() {}
  virtual const char* GetNodeText(PNode* node) { return ""; }
  virtual const char* GetSelectedText(PNode* node) { return ""; }
  virtual void OnNext() {}
  virtual void OnBack() {}
  // The browser's entries afresh: one per node of the list, in order.
  virtual void Refill();
  // An entry named like the node with its GetNodeText, no icon, the whole icon, pressable.
  virtual void AddNodeEntry(PNode* node);
  virtual int ChoosesOnSelect() { return 1; }
  virtual int RefillOnInit() { return 1; }
  // Whether the current game state plays an editor level.
  virtual int UsesKeys();

  // Stores the title; with a title text, shows it (as a key when the texts have it).
  void SetTitle(const char* title);
  const char* GetTitle() const { return m_title.c_str(); }
  void SetNextButton(int flag) { m_nextButton = flag != 0 ? 1 : 0; }
  int GetNextButton() const { return m_nextButton; }
  void SetBackButton(int flag) { m_backButton = flag != 0 ? 1 : 0; }
  int GetBackButton() const { return m_backButton; }
  // The nodes the browser lists (not owned; null for none).
  void SetNodeList(PBaseArray<PNode>* nodes) { m_nodes = nodes; }
  PBaseArray<PNode>* GetNodeList() const { return m_nodes; }
  // The first listed node of that name; null for an empty name or without a list.
  PNode* FindNode(const char* name) const;
  // SetSelectedNode of the node named like the browser's selected entry.
  void SelectNodeOfSelectedEntry();
  PNode* GetSelectedNode() const { return m_selected; }
  PMenuItemGridScroller* GetBrowser() const { return m_browser; }
  PMenuItem* GetNextButtonItem() const { return m_next; }
  PMenuItem* GetBackButtonItem() const { return m_back; }
  PMenuItem* GetChosenItem() const { return m_chosen; }

 protected:
  // The character's menu item of that name, or null.
  PMenuItem* FindItem(const char* name) const;

 private:
  void RefreshTitle();
  // Whether the button is used, visible and not disabled.
  static bool IsUsable(PMenuItem* button);
  // The chosen entry button lets go of its kept press.
  void ReleaseChosen();

  PString m_title;
  int m_nextButton = 1;
  int m_backButton = 1;
  PBaseArray<PNode>* m_nodes = nullptr;
  PNode* m_selected = nullptr;
  PMenuItemGridScroller* m_browser = nullptr;
  P3DText* m_titleText = nullptr;
  P3DText* m_selectedText = nullptr;
  PMenuItem* m_next = nullptr;
  PMenuItem* m_back = nullptr;
  PMenuItem* m_chosen = nullptr;
};
