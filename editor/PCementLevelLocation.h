#pragma once
#include "core/PBaseArray.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PLevelLocation.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PBoundingBox.h"

class PCementCharCategory;
class PCementLevel;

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

  // The edit area: kEditAreaMin to kEditAreaMax.
  PCementLevelLocation();

  // Into the given location or a new one of the same name, then the level location's copy.
  PNode* Clone(PNode* target) override;

  // Left to the game's subclass: nothing here.
  virtual void PlayLevel() {}
  virtual void SaveLevel() {}
  virtual void RenameLevel(const char* longName) {}
  virtual void QuitEditor() {}
  // The record's file base name without extension names the record, the edited layer and
  // this location.
  virtual void UpdateNodeNames();
  // 0: publishable.
  virtual int CheckPublishable() { return 0; }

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

 private:
  PBaseArray<PCementCharCategory> m_charCategories;
  PNodeHandle<PLayer> m_editLayer;
  PBoundingBox m_editArea;
  int m_screenshotRequested = 0;
};
