#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PStateMachine.h"
#include "ui/menu/PMenuInput.h"

class PMenu;
class PMenuHelper;
class PMenuItemStyle;
class PObject;

// One entry of a 3D menu: a state machine with the four states of an entry (enabled,
// highlighted, pressed, disabled) and an ordered list of child items. It passes the highlight
// down and up its tree, moves the highlight on controller input (paced by the menu helper's
// key repeat), presses items, resolves its caption from the localised texts and drives a
// style that shows the look of each state. An item placed in a menu scene joins the menu
// named like the char ref that shows the scene (or the node its ParentItemName names); its
// style is a second character, loaded by a char ref beside the menu's. Events of group 10018
// (highlight changed, current item changed, button pressed) travel up the tree, since a
// parent listens to every child it adopts. Main thread only.
//
// Block: Text, TextKey, Visible, Highlightable, StyleName, IconTexture, ParentItemName,
// IconUVs (four floats), PlaysSounds, Layout (52 bytes and the five strings).
class PMenuItem : public PStateMachine {
  PNODE_CLASS(PMenuItem, PStateMachine)

 public:
  enum State { ENABLED = 0, HIGHLIGHTED = 1, PRESSED = 2, DISABLED = 3 };
  enum LayoutKind { kHorizontal = 0, kVertical = 1 };

  // The four states, no current state.
  PMenuItem();
  // Frees its own data only; children and the style are not deleted.
  ~PMenuItem() override;

  // A new item of the same name unless a target is given; copies Text, TextKey, Visible,
  // StyleName (bound when the clone is initialised), IconTexture, IconUVs and PlaysSounds.
  PNode* Clone(PNode* target) override;
  // No highlighted child, no style; the machine's clean-up; the children are no longer
  // listened to; those of a parent group leave the list, the others are cleaned up.
  void FinalCleanup() override;
  // The behaviour's pass, then joins a menu or a parent item, binds the style and refreshes
  // the caption.
  void PostInitOnce(PDNode* group) override;
  // The machine's step, the pending update, the children outside a group, the kept-pressed
  // child, the style's placement and the end of a press whose button is up.
  void FrameMove(float dt) override;
  // Refused (1) while the item's own menu is set and inactive; else the behaviour's, then
  // RefreshVisibility.
  void SetActive(bool active) override;
  void OnDeactivate() override;
  void OnActivate() override;
  // The leave hook of the previous state, the enter hook of the current one, the style's
  // state, Dirty.
  void OnStateChanged() override;

  // Children first, then SetActive, then the script's "MenuActivated" / "MenuDeactivated".
  virtual void MenuActivated();
  virtual void MenuDeactivated();
  // The script's "Update"; with a style its placement and the icon.
  virtual void Update();
  // State hooks.
  virtual void OnEnabled();
  virtual void OnHighlighted();
  virtual void OnPressed();
  virtual void OnDisabled() {}
  virtual void OnLeaveEnabled() {}
  virtual void OnHighlightChanged();
  virtual void OnLeavePressed() {}
  virtual void OnLeaveDisabled() {}
  // Carries the menu down the tree: initialises the item when it is not, makes it ENABLED
  // when it has no state, deactivates it.
  virtual void AttachToMenu(PMenu* menu);
  virtual void Show();
  virtual void Hide();
  // Navigation; the item that handled the input, or null.
  virtual PMenuItem* HandleInput(const PMenuInput& input, float dt);
  // 1 when the pressed child changed.
  virtual int PressChild(int index);
  // Whether the child stays PRESSED without its button held (the pressed child).
  virtual bool KeepsChildPressed(const PMenuItem* child) const {
    return child != nullptr && Get(m_pressedIndex) == child;
  }

  // --- Tree ---
  void AddMenuItem(PMenuItem* item);
  void RemoveMenuItem(PMenuItem* item);
  // Re-links only: the new parent's list does not get this item.
  void SetParentItem(PMenuItem* item);
  PBaseArray<PMenuItem>& GetMenuItems() { return m_menuItems; }
  // Null outside the list.
  PMenuItem* Get(int index) const;
  int GetSize() const { return m_menuItems.GetCount(); }
  PMenuItem* GetParentItem() const { return m_parentItem; }
  const char* GetParentItemName() const { return m_parentItemName.c_str(); }
  void SetParentItemName(const char* name) { m_parentItemName = name != nullptr ? name : ""; }
  // The own menu, else the nearest parent item's, else null.
  PMenu* GetParentMenuNode() const;
  PMenu* GetMenu() const { return m_menu; }
  // The first direct child of the type, else the first match depth first.
  PMenuItem* FindItemOfType(int typeId) const;

  // --- State ---
  void SetEnabled(int enabled);
  int IsEnabled() const { return GetStateIndex() != DISABLED ? 1 : 0; }
  void SetHighlighted(int highlighted);
  void SetHighlightable(int flag);
  int GetHighlightable() const { return m_highlightable; }
  void SetPressable(int flag);
  int GetPressable() const { return m_pressable; }
  void PressWithButton(int button);
  void ReleasePress();
  int GetPressButton() const { return m_pressButton; }
  void SetTouchHeld(int flag) { m_touchHeld = flag; }
  int GetTouchHeld() const { return m_touchHeld; }
  bool IsTouchHeldPressed() const { return m_touchHeld != 0 && GetStateIndex() == PRESSED; }
  // Set while a menu cursor's pick found this scroll arrow under the pointer; cleared at the
  // start of every pick that tests the item.
  void SetPointerPressed(int flag) { m_pointerPressed = flag != 0 ? 1 : 0; }
  int GetPointerPressed() const { return m_pointerPressed; }

  // --- Highlight ---
  // The child (null for none) becomes the highlighted one; its index, -1 for none.
  int SetHighlightedChild(PMenuItem* child);
  void SetHighlightedChildIndex(int index);
  PMenuItem* GetHighlightedChild() const { return Get(m_highlightedIndex); }
  int GetHighlightedChildIndex() const { return m_highlightedIndex; }
  int GetPreviousHighlightedChildIndex() const { return m_previousHighlightedIndex; }
  int GetPressedChildIndex() const { return m_pressedIndex; }
  void HighlightFirstAvailable();
  PMenuItem* GetHighlightedLeafMenuItem();
  int GetHighlightedLeafMenuItemIndex();
  PMenuItem* GetActiveLeafItem();
  // Presses this item as the confirm button would in the current menu; whether it was found
  // among its parent's children.
  int SimulatePress();

  // --- Look ---
  void SetText(const char* text);
  const char* GetText() const { return m_text.c_str(); }
  void SetTextKey(const char* key);
  const char* GetTextKey() const { return m_textKey.c_str(); }
  void SetHelpText(const char* text) { m_helpText = text != nullptr ? text : ""; }
  const char* GetHelpText() const { return m_helpText.c_str(); }
  void RefreshText();
  void SetVisible(int visible);
  int GetVisible() const { return m_visible; }
  void SetVisibleRecursive(int visible);
  void RefreshVisibility();
  void SetStyleName(const char* name);
  const char* GetStyleName() const { return m_styleName.c_str(); }
  void SetStyle(PMenuItemStyle* style);
  PMenuItemStyle* GetStyle() const { return m_style; }
  // Loads the style character through a new char ref; its first style behaviour, or null.
  PMenuItemStyle* BindStyle(const char* styleName);
  int BindStyleByName(const char* styleName);
  // A second style attached at the object item name + suffix, not the item's own style.
  PMenuItemStyle* BindNamedStyle(const char* suffix, const char* styleName);
  void SetMenuItemTransform(PObject* object);
  void SetIconTexture(const char* name);
  const char* GetIconTexture() const { return m_iconTexture.c_str(); }
  void SetIconUVs(float umin, float vmin, float umax, float vmax);
  // (umin, vmin, umax, vmax).
  const PVec4& GetIconUVs() const { return m_iconUVs; }
  void RefreshIcon();
  void SetAllDirty();
  int GetDirty() const { return m_dirty; }
  void SetDirty(int dirty) { m_dirty = dirty; }
  void SetNumItemsX(int n) { m_numItemsX = n; }
  int GetNumItemsX() const { return m_numItemsX; }
  void SetNumItemsY(int n) { m_numItemsY = n; }
  int GetNumItemsY() const { return m_numItemsY; }
  void SetLayout(int layout) { m_layout = layout; }
  int GetLayout() const { return m_layout; }
  void SetPlaysSounds(int flag) { m_playsSounds = flag; }
  int GetPlaysSounds() const { return m_playsSounds; }

  // The helper of the item's menu, else the current level's; null without either.
  PMenuHelper* FindMenuHelper() const;

 protected:
  // HIGHLIGHTED when highlightable, else back from HIGHLIGHTED to ENABLED.
  void HighlightOrUnhighlight(bool highlight);
  // From HIGHLIGHTED back to ENABLED; nothing in another state.
  void Unhighlight();
  bool IsUsable(const PMenuItem* child, bool needsHighlightable) const;
  // Stores the pressed child's index only.
  void SetPressedChildIndex(int index) { m_pressedIndex = index; }

 private:
  void SetIconUVsValue(const PVec4& uvs) { SetIconUVs(uvs.x, uvs.y, uvs.z, uvs.w); }
  void AppendMenuItemEntry(PMenuItem* item);
  PMenuItem* MoveTo(int candidate);
  PMenuItem* OwnMove(const PMenuInput& input);
  void JoinMenu(PDNode* group);

  PString m_text;
  PString m_textKey;
  int m_visible = 1;
  int m_pressable = 1;
  int m_highlightable = 1;
  int m_touchHeld = 0;
  int m_pointerPressed = 0;
  PBaseArray<PMenuItem> m_menuItems;
  int m_highlightedIndex = -1;
  int m_previousHighlightedIndex = -1;
  int m_pressedIndex = -1;
  int m_numItemsX = 1;
  int m_numItemsY = 1;
  PString m_styleName;
  PMenuItemStyle* m_style = nullptr;
  int m_layout = kVertical;
  PMenuItem* m_parentItem = nullptr;
  PMenu* m_menu = nullptr;
  PString m_helpText;
  int m_dirty = 0;
  int m_playsSounds = 1;
  PString m_iconTexture;
  PVec4 m_iconUVs{0.0f, 0.0f, 1.0f, 1.0f};
  int m_pressButton = -1;
  PString m_parentItemName;
};
