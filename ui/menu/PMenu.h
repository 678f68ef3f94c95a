#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "ui/menu/PMenuInput.h"
#include "ui/menu/PMenuItem.h"

class PMenuHelper;
class PXMLNodeHandle;

// One screen of the 3D menus: a behaviour that owns the root item ("container") of the
// screen's item tree, keeps the current (highlighted leaf) item, turns controller input into
// navigation or into named key events (190003 with "key_confirm", "back" and the like), hands
// the current item's help text and its legend to the menu helper, and activates or
// deactivates the whole item tree with itself. Menus are owned and switched by the level's
// menu helper. Main thread only.
class PMenu : public PBehaviour {
  PNODE_CLASS(PMenu, PBehaviour)

 public:
  PMenu();
  ~PMenu() override;

  // Nothing for a menu already cleaned up; the behaviour's, stops listening to the child
  // menus and the container, the container's clean-up, the legend goes.
  void FinalCleanup() override;
  // Nothing while inactive; the script's "FrameMove", then the container's.
  void FrameMove(float dt) override;
  void OnDeactivate() override;
  void OnActivate() override;

  // The container highlights its first usable child.
  virtual void ResetHighlight();
  // Inactive, initialised, listening to its container, which takes the menu's name and the
  // menu down its tree.
  virtual void Setup();
  virtual void Activate() { SetActive(true); }
  virtual void DeActivate() { SetActive(false); }
  // 0 while inactive or blocked; 1 when an item or a key event took the input.
  virtual int HandleInput(const PMenuInput& input, float dt);

  static PMenu* CreateWithName(const char* name) { return CreateNamed(name); }

  void AddMenuItem(PMenuItem* item) { m_container.AddMenuItem(item); }
  // The container's child at index (unchecked by the caller's promise).
  PMenuItem* GetMenuItem(int index) { return m_container.Get(index); }
  PMenuItem* GetItemContainer() { return &m_container; }
  PMenuItem* GetHighlightedItem() { return m_container.GetHighlightedLeafMenuItem(); }
  int GetHighlightedItemIndex() { return m_container.GetHighlightedLeafMenuItemIndex(); }
  PMenuItem* GetCurrentLeafItem() { return m_container.GetHighlightedLeafMenuItem(); }
  PMenuItem* GetCurrentItem() const { return m_currentItem; }
  void SetCurrentItem(PMenuItem* item);
  void Refresh();
  // Throws 190003 with the key of the first matching flag pair; 1 when one matched.
  int ThrowKeyEvent(const PMenuInput& input);
  void ShowCurrentHelp();
  // The element of the texts whose path is the menu's name; false when there is none.
  bool FindTextNode(PXMLNodeHandle& out) const;

  void AddLegendEntry(const char* text);
  void ResetLegend();
  PStringArray* GetLegendEntries() const { return m_legend; }
  void ShowLegend() { m_showLegend = 1; }
  void HideLegend() { m_showLegend = 0; }
  int GetShowLegend() const { return m_showLegend; }
  void SetCurrentContextMenu(PMenu* menu) { m_contextMenu = menu; }
  PMenu* GetCurrentContextMenu() const { return m_contextMenu; }

  void AddChildMenu(PMenu* menu);
  PMenu* GetActiveChildMenu();
  PBaseArray<PMenu>& GetChildMenus() { return m_childMenus; }
  void SetMenuHelper(PMenuHelper* helper) { m_helper = helper; }
  PMenuHelper* GetMenuHelper() const { return m_helper; }

  const char* GetExitEventName() const { return m_exitEvent.c_str(); }
  int GetHintValue() const { return m_hintValue; }
  void SetHintValue(int value) { m_hintValue = value; }
  void SetInputBlocked(int flag) { m_inputBlocked = flag; }
  int GetInputBlocked() const { return m_inputBlocked; }
  void SetKeepActive(int flag) { m_keepActive = flag; }
  int GetKeepActive() const { return m_keepActive; }

 private:
  // The legend to the helper and the current help, when there is a level's helper.
  void PassLegendAndHelp();

  PMenuItem m_container;
  PMenuItem* m_currentItem = nullptr;
  PStringArray* m_legend = nullptr;
  int m_showLegend = 1;
  PMenu* m_contextMenu = nullptr;
  PMenuHelper* m_helper = nullptr;
  PBaseArray<PMenu> m_childMenus;
  PString m_exitEvent{"menu_exit"};
  int m_hintValue = 1;
  int m_inputBlocked = 0;
  int m_keepActive = 0;
};
