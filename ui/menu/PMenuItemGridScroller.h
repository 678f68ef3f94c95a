#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PContentLimits.h"
#include "engine/PNode.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemTouch.h"

// One entry of a grid scroller: a plain record (name, caption, icon with its UV rectangle,
// enabled and pressable flags), reused from the scroller's pool. Not registered with the
// node factory.
class PGridScrollerEntry : public PNode {
 public:
  // Enabled, pressable, no caption or icon, UVs 0.
  void ResetEntry();
  // A copy of the record under the same name.
  PNode* Clone(PNode* target) override;

  PString text;
  PString iconTexture;
  PVec4 iconUVs{0.0f, 0.0f, 0.0f, 0.0f};
  int enabled = 1;
  int pressable = 1;
};

// A list of entries of any length shown on a fixed page of SizeX x SizeY entry buttons
// (children named the scroller's name followed by their slot), scrolled by rows with two
// scroll buttons (the scene's objects name + "Up" / "Down"), the wheel or moves past the page
// edge; it keeps a selected entry, follows the highlight, throws "scrollitem_selected" and
// 190005 with the entry's name when one is chosen and 190006 when the row changes. With
// RadialMenuEnabled the stick direction picks the button lying that way from a centre.
// Children in order: up button, entry buttons row by row, down button. Main thread only.
//
// Block after the item's: ButtonStyleUp, ButtonStyleDown, SizeX, SizeY, IsCyclic,
// RadialMenuEnabled (24 bytes and the two strings).
class PMenuItemGridScroller : public PMenuItem, public PMenuItemTouch {
  PNODE_CLASS(PMenuItemGridScroller, PMenuItem)

 public:
  // Entries a scroller holds at most, and page slots it makes at most.
  static constexpr int kMaxEntries = 4096;
  static constexpr int kMaxSlots = ContentCountLimit("SizeX");
  static_assert(ContentCountLimit("SizeY") == kMaxSlots);
  // The controller button a confirm holds (the pad's cross/A).
  static constexpr int kConfirmButton = 9;

  PMenuItemGridScroller() = default;
  // The pool's entries go.
  ~PMenuItemGridScroller() override;

  // The item's copy, then the style names, sizes, flags and the entry style as StyleName.
  PNode* Clone(PNode* target) override;
  // The dynamic node's, then the buttons (once: a second pass keeps them).
  void PreInitOnce(PDNode* group) override;
  // The item's; the scroll buttons' styles and transforms, the radial centre; in touch input
  // mode the scroller joins the touch master.
  void PostInitOnce(PDNode* group) override;
  // The item's (unless already cleaned up); the scroller leaves the touch master.
  void FinalCleanup() override;
  // The selection follows the highlight; "scrollUp" / "scrollDown" scroll; else the machine's.
  void EventIn(const char* name, PDNode* sender) override;
  // The item's, then the page is rebuilt.
  void MenuActivated() override;
  // The page, then the item's update.
  void Update() override;
  // Entry 0 selected, the first usable child highlighted, then the item's.
  void AttachToMenu(PMenu* menu) override;
  // Moves over the page and scrolls; confirm chooses the highlighted entry.
  PMenuItem* HandleInput(const PMenuInput& input, float dt) override;
  // Entry buttons only; any other index clears the pressed child (0).
  int PressChild(int index) override;

  // --- Buttons ---
  // The up button, SizeX x SizeY entry buttons and the down button (found in the group or
  // made), FirstScrollableItem 1 with both scroll buttons.
  void CreateItems();
  // Fills the page's buttons from the entries at the scroll row; shows or hides the scroll
  // buttons.
  void RebuildItems();

  // --- Entries ---
  void AddEntry(const char* name, const char* text, const char* icon, float umin, float vmin,
                float umax, float vmax, int pressable);
  void AddEntryByName(const char* name);
  void ResetEntries();
  void SelectEntry(int index);
  void SelectAndPressEntry(int index);
  // Indexes outside the entries are refused (0); 1 when set.
  int SetEntryText(int index, const char* text);
  int SetEntryEnabled(int index, int enabled);
  // The name, or "" outside the entries.
  const char* GetEntryName(int index) const;
  int GetEntryIndex(const char* name) const;
  int GetNumEntries() const { return m_entries.GetCount(); }
  PGridScrollerEntry* GetEntry(int index) const;
  int GetSelectedEntry() const { return m_selected; }
  const char* GetSelectedEntryName() const { return GetEntryName(m_selected); }
  PMenuItem* GetItemOfEntryIndex(int index);
  PMenuItem* GetItemOfEntryName(const char* name);
  int GetHighlightedEntryIndex() const;
  int GetPressedEntryIndex() const;
  void RefreshItems();
  void HighlightPreviousItem();
  void ShuffleEntries();
  void RestorePressedEntry();
  void ScrollUp();
  void ScrollDown();
  void RadialSelect(const PVec3& direction);

  // --- Touch, with points in the screen layer ---
  // The first entry whose button is on the page and under the point, -1 when none.
  int EntryAtPoint(const PVec3& point);
  // An entry under the point is chosen (1 when taken).
  int TouchBegin(int id, const PVec3& point) override;
  // Dragging over another entry chooses it; off the entries the highlight goes.
  void TouchMove(int id, const PVec3& point) override;
  void TouchEnd(int id) override;
  int GetTouchId() const { return m_touchId; }

  // --- Stored values ---
  int GetScrollRow() const { return m_scrollRow; }
  // Whether a scroll moved the rows and the page does not show them yet (until the next
  // update rebuilds it, its buttons still stand for the old row's entries).
  bool IsScrolling() const { return m_scrollRow != m_builtRow; }
  // Whether the name is that of the up or the down button.
  bool IsArrowName(const char* name) const;
  int GetFirstScrollableItem() const { return m_firstScrollable; }
  PMenuItem* GetUpButton() const { return m_upButton; }
  PMenuItem* GetDownButton() const { return m_downButton; }
  void SetButtonStyleUp(const char* name) { m_buttonStyleUp = name != nullptr ? name : ""; }
  const char* GetButtonStyleUp() const { return m_buttonStyleUp.c_str(); }
  void SetButtonStyleDown(const char* name) { m_buttonStyleDown = name != nullptr ? name : ""; }
  const char* GetButtonStyleDown() const { return m_buttonStyleDown.c_str(); }
  // 0 .. kMaxSlots in all.
  void SetSizeX(int n);
  int GetSizeX() const { return m_sizeX; }
  void SetSizeY(int n);
  int GetSizeY() const { return m_sizeY; }
  void SetIsCyclic(int flag) { m_isCyclic = flag != 0 ? 1 : 0; }
  int GetIsCyclic() const { return m_isCyclic; }
  void SetRadialMenuEnabled(int flag) { m_radial = flag != 0 ? 1 : 0; }
  int GetRadialMenuEnabled() const { return m_radial; }
  const PVec3& GetRadialCentre() const { return m_radialCentre; }
  void SetRadialCentre(const PVec3& centre) { m_radialCentre = centre; }
  const char* GetEntryButtonStyle() const { return m_entryStyle.c_str(); }

 private:
  PGridScrollerEntry* TakeEntry();
  PMenuItem* FindOrMake(PDNode* group, const char* name, bool button);
  int Columns() const { return GetNumItemsX() > 0 ? GetNumItemsX() : 1; }
  int PageSize() const { return GetNumItemsX() * GetNumItemsY(); }
  int Row(int child) const { return (child - m_firstScrollable) / Columns(); }
  int Column(int child) const { return (child - m_firstScrollable) % Columns(); }
  // Back from index to the nearest active child (indexes past the children stay).
  int NearestActive(int index) const;
  bool CanMoveLeft() const;
  bool CanMoveRight() const;
  bool CanMoveDown() const;
  bool CanMoveUp() const;
  void MoveLeft();
  void MoveRight();
  void MoveDown();
  void MoveUp();
  // The selection follows the highlighted button ("scrollitem_highlighted" on a change).
  void FollowHighlight();
  void SetScrollRow(int row);
  bool IsCurrentMenu() const;
  void Chosen();
  // The select sound when the scroller plays sounds, the entry's button highlighted, chosen.
  void TouchChoose(PMenuItem* button);

  int m_scrollRow = 0;
  int m_builtRow = 0;  // the scroll row the page was last built for
  int m_firstScrollable = 0;
  int m_selected = 0;
  int m_lastPressed = -1;
  PBaseArray<PGridScrollerEntry> m_entries;
  PBaseArray<PGridScrollerEntry> m_pool;
  PMenuItem* m_upButton = nullptr;
  PMenuItem* m_downButton = nullptr;
  PString m_buttonStyleUp;
  PString m_buttonStyleDown;
  int m_sizeX = 0;
  int m_sizeY = 0;
  int m_isCyclic = 0;
  int m_radial = 0;
  PVec3 m_radialCentre{0.0f, 0.0f, 0.0f};
  PString m_entryStyle;
  int m_created = 0;
  int m_touchId = -1;
};
