#pragma once
#include "core/PBaseArray.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PNodeKeyedList.h"
#include "scene/nodes/PBoundingBox.h"

class PCementCharCategory;
class PCementCharDef;
class PCementLevel;
class PMenu;

// The level location of the level editor: it runs while a custom level is edited, keeps the
// layer of the edited objects and the edit area, and is asked for a thumbnail when a saved
// level has none. The game derives the class that supplies play, save, rename and quit. At
// most one exists (the current level location while the game state plays a level record).
// Main thread only.
class PCementLevelLocation : public PLevelLocation {
  PNODE_CLASS(PCementLevelLocation, PLevelLocation)

 public:
  static constexpr PVec3 kEditAreaMin{-500.0f, 0.0f, -500.0f};
  static constexpr PVec3 kEditAreaMax{500.0f, 60.0f, 500.0f};

  // The eight states; the edit area: kEditAreaMin to kEditAreaMax.
  PCementLevelLocation();

  // Into the given location or a new one of the same name, then the level location's copy.
  PNode* Clone(PNode* target) override;

  // Left to the game's subclass: nothing here.
  virtual void PlayLevel() {}
  // 1 when the level was written (nothing to write here), 0 when the write failed.
  virtual int SaveLevel() { return 1; }
  virtual void RenameLevel(const char* longName) {}
  virtual void QuitEditor() {}
  // The record's file base name without extension names the record, the edited layer and
  // this location.
  virtual void UpdateNodeNames();
  // SaveLevel; a failed save shows the hint "/global/cement/saveFailed/...". Whether it was
  // written.
  bool SaveLevelOrHint();
  // 0: publishable.
  virtual int CheckPublishable() { return 0; }
  // After each edit of the level (a change recorded, undone or redone): nothing here; the
  // game's subclass brings what the edit touched up to date.
  virtual void OnLevelEdited() {}
  // OnLevelEdited of the current editor level location, when there is one.
  static void NotifyLevelEdited();

  // The current level location when it is an editor level location, else null.
  static PCementLevelLocation* GetCurrent();
  // The game state's current level when it is a level record, else null.
  static PCementLevel* GetCurrentCementLevel();

  // The registered char categories with a level grid, in order (not owned).
  void AddCharCategory(PCementCharCategory* category);
  const PBaseArray<PCementCharCategory>& GetCharCategories() const { return m_charCategories; }

  PLayer* GetEditLayer() const { return m_editLayer.Get(); }
  void SetEditLayer(PLayer* layer) { m_editLayer = layer; }
  int GetScreenshotRequested() const { return m_screenshotRequested; }
  void SetScreenshotRequested(int requested) { m_screenshotRequested = requested; }
  const PBoundingBox& GetEditArea() const { return m_editArea; }

  // The state indices, in the order the states are added.
  enum State {
    START = 0,
    MENU = 1,
    EDITING = 2,
    SAVE_AS = 3,
    RENAME = 4,
    TAKE_SCREENSHOT = 5,
    PUBLISH = 6,
    CONTROLS_SWITCHED_DIALOG = 7,
  };
  // The bloom of the dialogs and the values EDITING first gets.
  static constexpr float kDimmedBloom[5] = {0.02f, 1.0f, 1.0f, 0.7f, 0.0f};
  static constexpr float kEditingBloom[5] = {0.921f, 0.7f, 0.913f, 0.7f, 0.314f};
  // The thumbnail's width; its height is the width over the screen's aspect ratio.
  static constexpr int kThumbnailWidth = 512;
  // Seconds the HUDs take to hide before the thumbnail is taken.
  static constexpr float kHudFadeTime = 0.3f;

  // The edited layer, the HUD lists, render helpers on, no fog, curves shown, the category
  // grids linked.
  void PostInitOnce(PDNode* group) override;
  // The edit area's outline, the state's frame work, the boundary and selection axes; the
  // location draws its helpers in this frame.
  void FrameMove(float dt) override;
  // "controls_ok", "publisherror_ok" and "savefailed_ok" go to EDITING; then the state
  // machine's.
  void EventIn(const char* name, PDNode* sender) override;
  void OnStateChanged() override;
  // The level location's; game-pad controls again when the editor switched them.
  void FinalCleanup() override;
  // The selected nodes' boxes in red, with depth test and writes on.
  void DrawDebug() override;
  // An object's box (a char ref's character's) drawn in red.
  static void DrawNodeBox(PDNode* node);

  // --- Selection ---
  PDNode* GetLastSelected() const;
  POCharRef* GetLastSelectedCharRef() const;
  bool IsSelected(PDNode* node) const;
  // Unless forced, a char ref that is hidden or whose definition is not selectable is not
  // added; a node is added once. eNodeSelectionChanged for each added node.
  void AddToSelection(PDNode* node, bool force);
  void RemoveFromSelection(PDNode* node);
  // Every selected node but keep goes, last first.
  void ClearSelectionExcept(PDNode* keep);
  void SelectNodes(const PBaseArray<POCharRef>& nodes, bool force);
  int GetSelectionCount() const { return m_selection.GetCount(); }
  PDNode* GetSelected(int index) const { return m_selection.Get(index); }
  // Whether a selected char ref is a grid piece.
  bool SelectionHasGridPiece() const;
  // Deletes the current location's selection with the physics paused: grid pieces free their
  // cells (unless keepCells) and, with curve points and their further points, are destroyed
  // after the next frame; other placed objects go into the undo history.
  static void DeleteSelection(bool keepCells);
  // The current level's physics paused (a step in flight finished first) or resumed.
  static void PausePhysics(bool pause);

  // The first char ref of the edited layer of that name.
  POCharRef* FindEditedNode(const char* name) const;
  // The first editor definition of that exact name in the level's categories.
  static PCementCharDef* FindCharDef(const char* name);

  // --- Smart grid ---
  void RebuildCategoryGrids();
  void ClearOtherGridsForDef(PCementCharDef* definition);
  void ClearOtherGridsInRect(int c0, int r0, int c1, int r1, PCementCharCategory* category);
  // rect: minimum column, minimum row, maximum column, maximum row (inclusive), widened in
  // place by what the released pieces covered.
  void ReleaseObjectsInRect(int rect[4], bool onlySmart);
  PCementCharDef* FindBestTileDef(PCementCharCategory* category, int column, int row,
                                  int& orientation, int checkPriority);
  void UpdateTile(PCementCharCategory* category, int column, int row, int checkPriority);
  void UpdateTilesInRect(PCementCharCategory* category, const int rect[4], int checkPriority);
  void UpdateTilesByPriority(PCementCharCategory* category, const int rect[4]);
  // The edit area's minimum corner.
  PVec3 GetGridOrigin() const { return m_editArea.GetMin(); }

  // --- Dialogs ---
  void TakeScreenshot();
  void ShowPublishError(int code);
  void CopyDefaultMissionElements();
  void CollectWalkabilityBoundary();
  void DrawWalkabilityBoundary();
  void DrawSelectionAxes();
  int GetControlsSwitched() const { return m_controlsSwitched; }
  int GetWalkabilityBoundaryCount() const { return m_walkabilityBoundary.GetCount(); }
  int GetCementHUDCount() const { return m_cementHUDs.GetCount(); }
  // Whether the menu is one of the Cement HUDs' (null: no).
  bool IsHUDMenu(const PMenu* menu) const;
  // The bloom store holds the first editing values again (tests).
  static void ResetBloomStore();

 private:
  // Every Cement HUD enabled or disabled.
  void SetHUDsShown(bool shown);
  // The tools and selection HUDs, with the HUD fade time.
  void SetEditingHUDsShown(bool shown);
  // A copy of the node in the edited layer, named like the node with the next free number.
  void CloneIntoEditLayer(PDNode* node);

  PNodeKeyedList<PMenuCharacter> m_cementHUDs;
  PNodeKeyedList<PDNode> m_selection;
  PNodeHandle<PMenuCharacter> m_newLevelMenu;
  int m_controlsSwitched = 0;
  PNodeKeyedList<POCharRef> m_walkabilityBoundary;
  PBaseArray<PCementCharCategory> m_charCategories;
  PNodeHandle<PLayer> m_editLayer;
  PBoundingBox m_editArea;
  int m_screenshotRequested = 0;
};
