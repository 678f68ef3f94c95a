#pragma once
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "game/world/IItemRadialMenu.h"
#include "gamemodule/PMenuCharacter.h"
#include "scene/nodes/PObject.h"

class IOstrelInventory;
class PController;
class PInventoryItem;
class PMaterial;
class PMenuItem;
class PMenuItemGridScroller;
class PVoiceInfo;

// Whether the in-mission HUDs that take the gameplay's input may show now: gameplay runs in the
// current mission level location, the game is not paused, and the location is not in its item
// control state (14).
bool IsItemHUDTime();

// What the item HUDs show or hide on, heard by hud or no longer: the input kind on the
// settings, every menu character shown or hidden (global listeners), the level location's
// state changes (location keeps the location heard).
void ListenForItemHUDVisibility(PDNode* hud, PNodeHandle<PDNode>& location, bool on);
enum class EItemHUDEvent { kOther, kMenuShownOrHidden, kLocationStateChanged };
// Which of them the event is. A menu character shown or hidden is answered by the HUD and
// never passed on: the base would throw it to the global listeners again.
EItemHUDEvent ItemHUDVisibilityEvent(int groupId, int eventId, const PDNode* sender,
                                     const PDNode* location);

// The desktop item HUD: the item in hand on its button "itemButton" (the icon and "x<count>",
// or "$<price>" for a priced slot; without an item the hint "openInventoryHelpText" while the
// inventory holds something), the pause button on touch input, and the commands
// "item_selected" (toggles the inventory's radial menu), "restart" and "pause". Shown while
// the gameplay takes input and no radial menu is open; never on touch input. Main thread only.
class PHUDItem : public PMenuCharacter {
  PNODE_CLASS(PHUDItem, PMenuCharacter)

 public:
  static constexpr const char* kItemButton = "itemButton";
  static constexpr const char* kPauseButton = "pauseButton";
  static constexpr const char* kHelpText = "openInventoryHelpText";

  PNode* Clone(PNode* target) override;
  // Every listener it added removed, then the menu's.
  void FinalCleanup() override;
  // The menu's; the item button and the hint found, the listeners added, the button filled.
  void PostInitOnce(PDNode* group) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The menu's; the pause button shown on touch input only.
  void OnActivate() override;

  // Shows or hides the HUD by the rules above.
  void UpdateVisibility();
  // The button shows the item (null empties it).
  void ShowItem(PNode* item);
  PMenuItem* GetItemButton() const;
  PObject* GetHelpText() const { return m_helpText.Get(); }

 private:
  void Listen(bool on);
  void ShowPauseButton();
  void ShowHelpText(bool shown);

  PNodeHandle<PDNode> m_itemButton;
  PNodeHandle<PObject> m_helpText;
  PNodeHandle<PDNode> m_inventory;
  PNodeHandle<PDNode> m_location;
  bool m_listening = false;
};

// The radial item menu: it opens over the placement (level-location state 13), pauses the game
// and lists the item types held on the grid scroller "radialScroller", one entry per stocked
// slot (named by the slot's position, "<count>x" and the type's icon); the highlighted entry's
// name, count, price and info show in "contextInfos". With a game pad it is open while button
// 83 is held; with keyboard and mouse 83 toggles it and a click (23) closes it; on touch input
// 83 held opens it. Closing uses the selection with a game pad, or when button 9 or 30 was
// released or 9 or 16 is held then: the slot goes on context button 0 as the inventory's
// current item and "selectItem" plays. Main thread only.
class PRadialMenuHUD : public PMenuCharacter, public IItemRadialMenu {
  PNODE_CLASS(PRadialMenuHUD, PMenuCharacter)

 public:
  enum { kPlacementState = 13 };
  static constexpr int kOpenButton = 83;
  static constexpr int kClickButton = 23;
  static constexpr int kPadSelect = 9;
  static constexpr int kPointerPress = 30;
  static constexpr int kPointerLeft = 16;
  // The click that closes the menu uses no context button.
  static constexpr int kUseButton = 77;
  static constexpr const char* kScrollerName = "radialScroller";
  static constexpr const char* kSelectSound = "selectItem";
  // The menu cursor picks the entry lying its way from the radial centre once it is this far
  // from it (screen layer units).
  static constexpr float kCursorDeadZone = 0.05f;

  PNode* Clone(PNode* target) override;
  // Listeners removed, then the menu's.
  void FinalCleanup() override;
  // The menu's; it listens on the inventory to its item events.
  void PreInitOnce(PDNode* group) override;
  // The menu's; the scroller and the info display found.
  void InitOnce(PDNode* group) override;
  // The menu's; the level location's state changes heard; the menu joins the inventory's
  // radial menus.
  void PostInitOnce(PDNode* group) override;
  // Opening and closing in the placement, the scroller following the menu cursor, the menu's.
  void FrameMove(float dt) override;
  // "currentItem_changed" shows the highlighted entry's info.
  void EventIn(const char* name, PDNode* sender) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // TRANSITION_IN fills the entries and pauses the game; ENABLED and TRANSITION_OUT give the
  // dialog HUD back; then the menu's.
  void OnStateChanged() override;

  // IItemRadialMenu: the scroller's columns x rows.
  int GetSlotCapacity() const override;

  // Disabled, the game resumed, the selection used.
  void Close();
  // The selected slot (or, with none, the scroller's selected entry) as the current item.
  void UseSelection();
  void FillEntries();
  // The info of the slot at that position of the inventory (-1 hides it and clears the
  // selection).
  void ShowInfo(int index);

  PMenuItemGridScroller* GetScroller() const;
  int GetSelectedIndex() const { return m_selected; }
  PInventoryItem* GetSelectedSlot() const;
  bool IsOpenedByHold() const { return m_openedByHold; }
  bool GetSelectOnClose() const { return m_selectOnClose; }
  // The inventory slot at that position (null outside the slots).
  PInventoryItem* SlotAt(int index) const;

 private:
  void ListenToInventory();
  void Listen(bool on);
  bool WantsOpen(PController* controller, int kind);
  void FollowMenuCursor();
  void OfferContextItem(bool offer);
  void ShowDialogHUD();

  PNodeHandle<PDNode> m_scroller;
  PNodeHandle<PDNode> m_infos;
  PNodeHandle<PObject> m_iconPlane;
  PNodeHandle<PDNode> m_inventory;
  PNodeHandle<PDNode> m_location;
  PVoiceInfo* m_selectSound = nullptr;
  int m_selected = -1;
  bool m_openedByHold = false;
  bool m_selectOnClose = false;
  bool m_listening = false;
};
