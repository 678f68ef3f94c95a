#pragma once
#include "core/PBaseArray.h"
#include "core/PStdArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "scene/chars/PCharInfoDNode.h"

class PCementGrid;
class PCharacter;
class POCharRef;

// What the level editor may place, as data of "resources/cement/chardefs.xml": categories of
// definitions, and the definitions that say how objects of a character (or a prefab layer) are
// selected, moved, snapped, turned and laid out on the smart placement grid. Main thread only.

// A char category of the editor. Block after the category's: SnapToZeroY (int32), MoveSnap
// (float32), RandomRotation (int32), VisibilityLayer (string), ShowInCharRefBrowser (int32).
class PCementCharCategory : public PCharInfoCategory {
  PNODE_CLASS(PCementCharCategory, PCharInfoCategory)

 public:
  // The cells on each side of a level grid: 200 of 5 units over the edit area.
  static constexpr int kLevelGridSize = 200;

  PCementCharCategory() = default;
  // The level grid goes.
  ~PCementCharCategory() override;

  // Into the given category or a new one of the same name: SnapToZeroY, MoveSnap,
  // RandomRotation and VisibilityLayer (not the lists or the grid).
  PNode* Clone(PNode* target) override;
  // The category's binding; then, while a custom level plays (or the editor mode is on and
  // Steam runs), a category with a patterned definition gets its level grid.
  void BindDefinitions() override;

  int GetSnapToZeroY() const { return m_snapToZeroY; }
  float GetMoveSnap() const { return m_moveSnap; }
  int GetRandomRotation() const { return m_randomRotation; }
  int GetShowInCharRefBrowser() const { return m_showInCharRefBrowser; }
  void SetSnapToZeroY(int flag) { m_snapToZeroY = flag; }
  void SetMoveSnap(float step) { m_moveSnap = step; }
  PStringArray& GetGridsToObey() { return m_gridsToObey; }
  PStringArray& GetDontClearGrids() { return m_dontClearGrids; }
  // The grid of the category's placed pieces (200 x 200 cells), owned; null without patterned
  // definitions.
  PCementGrid* GetLevelGrid() const { return m_levelGrid; }
  // Whether a definition of the category has a footprint pattern.
  bool HasPatternedDefinition() const;
  // The level grid again from the edited layer's placed pieces of the category, each in the
  // orientation its transform shows.
  void RebuildGrid();

 private:
  friend struct PNodeDescriptionOf<PCementCharCategory>;
  int m_snapToZeroY = 0;
  float m_moveSnap = -1.0f;
  int m_randomRotation = 0;
  int m_showInCharRefBrowser = 1;
  PStringArray m_gridsToObey;
  PStringArray m_dontClearGrids;
  PCementGrid* m_levelGrid = nullptr;
};

// A definition of the editor: how objects of the character of its node name move, snap and
// turn, and which layer shows them. Block after the char info's: MoveSnap (float32),
// RandomRotation (int32), RandomRotationDegree (float32), VisibilityLayer (string),
// ShowInCharRefBrowser (int32).
class PCementNodeDef : public PCharInfoDNode {
  PNODE_CLASS(PCementNodeDef, PCharInfoDNode)

 public:
  PCementNodeDef() = default;

  // The char info's copy and the five values; RandomRotation counts as given.
  PNode* Clone(PNode* target) override;

  // The own step when not negative, else the editor category's; -1 without one.
  float GetMoveSnap() const;
  // The own flag when given, else the editor category's; 0 without one.
  int GetRandomRotation() const;
  // The own layer when not empty, else the editor category's.
  const char* GetVisibilityLayer() const;
  float GetRandomRotationDegree() const { return m_randomRotationDegree; }
  int GetShowInCharRefBrowser() const { return m_showInCharRefBrowser; }
  // Stores the flag and marks it given.
  void SetRandomRotation(int flag);
  void SetMoveSnap(float step) { m_moveSnap = step; }
  void SetVisibilityLayer(const char* layer) { m_visibilityLayer = layer != nullptr ? layer : ""; }
  bool IsRandomRotationGiven() const { return m_randomRotationGiven; }

 protected:
  // The category when it is an editor category, else null.
  PCementCharCategory* GetCementCategory() const;

 private:
  friend struct PNodeDescriptionOf<PCementNodeDef>;
  float m_moveSnap = -1.0f;
  int m_randomRotation = 0;
  float m_randomRotationDegree = 0.0f;
  PString m_visibilityLayer;
  int m_showInCharRefBrowser = 1;
  bool m_randomRotationGiven = false;
};

// A definition whose node name names a prefab layer of the level.
class PCementLayerDef : public PCementNodeDef {
  PNODE_CLASS(PCementLayerDef, PCementNodeDef)

 public:
  PCementLayerDef() = default;
  PNode* Clone(PNode* target) override;
};

// A definition of a placeable character. Block after the node definition's: Entities (string
// list), AttachesToDynamic, Deleteable, Selectable, Cloneable, Scalable, SmartGridUpdate
// (int32 each), AttachOffsetAngleY, PaintDistanceFactor (float32), CellPattern, CellChecks,
// Styles (string lists), CheckPriority, Stackable (int32).
class PCementCharDef : public PCementNodeDef {
  PNODE_CLASS(PCementCharDef, PCementNodeDef)

 public:
  // The width of a grid cell in world units.
  static constexpr float kCellSize = 5.0f;

  PCementCharDef() = default;
  // The patterns go.
  ~PCementCharDef() override;

  // The node definition's copy, the flags and factors (AttachesToDynamic as reported), and the
  // three pattern lists only while a custom level plays; not CheckPriority or the patterns.
  PNode* Clone(PNode* target) override;
  // The char info's initialisation, then BuildCellGrids.
  void InitOnce(PDNode* group) override;

  // AttachesToDynamic or Stackable.
  int GetAttachesToDynamic() const { return m_attachesToDynamic != 0 || m_stackable != 0; }
  int GetDeleteable() const { return m_deleteable; }
  int GetSelectable() const { return m_selectable; }
  int GetCloneable() const { return m_cloneable; }
  int GetScalable() const { return m_scalable; }
  int GetSmartGridUpdate() const { return m_smartGridUpdate; }
  int GetStackable() const { return m_stackable; }
  void SetSelectable(int flag) { m_selectable = flag; }
  void SetDeleteable(int flag) { m_deleteable = flag; }
  float GetAttachOffsetAngleY() const { return m_attachOffsetAngleY; }
  float GetPaintDistanceFactor() const { return m_paintDistanceFactor; }
  int GetCheckPriority() const { return m_checkPriority; }
  // Stores the priority and registers it.
  void SetCheckPriority(int priority);
  PStringArray& GetEntities() { return m_entities; }
  PStringArray& GetCellPattern() { return m_cellPattern; }
  PStringArray& GetCellChecks() { return m_cellChecks; }
  PStringArray& GetStyles() { return m_styles; }

  // Adds CheckPriority to the process-wide ascending list of priorities, once.
  void RegisterCheckPriority() const;
  static const PStdArray<int>& GetRegisteredCheckPriorities();
  // Tests: the list empties.
  static void ResetRegisteredCheckPriorities();

  // While a custom level plays, a definition with a CellPattern and no patterns yet: the
  // footprint of its character's box in cells, the pattern and the checks (one cell larger on
  // every side) in four orientations, each a quarter turn from the one before; orientation 0
  // current.
  void BuildCellGrids();
  // The same for a given character box (x and z extents in world units).
  void BuildCellGridsForBox(float sizeX, float sizeZ);
  // T(extent + 0.5) / 5 in whole numbers, T truncating toward zero.
  static int FootprintCells(float extent);
  bool HasCellGrids() const { return m_patternGrid != nullptr; }
  // Orientation k (0 to 3) becomes current; nothing without patterns or outside 0..3.
  void SelectOrientation(int k);
  int GetOrientation() const { return m_orientation; }
  // The footprint and the checks grid of the current orientation (null without patterns).
  PCementGrid* GetPatternGrid() const { return m_patternGrid; }
  PCementGrid* GetChecksGrid() const { return m_checksGrid; }
  // The footprint of the character's box in cells (0 before BuildCellGrids).
  int GetFootprintWidth() const { return m_footprintWidth; }
  int GetFootprintHeight() const { return m_footprintHeight; }
  // Some CellChecks text holds a "2".
  bool UsesCheckType3() const { return m_checksType3; }

  // The character the definition describes: its owner, else the character it hangs in.
  PCharacter* GetOwnerCharacter() const;
  // The placed object that instances the definition's character; null when none.
  POCharRef* GetPlacedObject() const;
  // The offset of the placed object's box corner from its position, each of x and z rounded to
  // a multiple of 2.5; zero without an object.
  PVec3 GetAnchorOffset() const;
  // The placed object's cell from the edit area's minimum corner; 0, 0 without an object.
  int GetGridColumn() const;
  int GetGridRow() const;
  // The object turned k quarter turns about y, orientation k, its box corner at the cell.
  void PlaceAtCell(int column, int row, int k);
  // The orientation from where the object's x axis points.
  void UpdateOrientationFromTransform();
  // The orientation whose index the turned x axis (vx, vz) gives: 3 for z > 0.5, 2 for
  // x < -0.5, 1 for z < -0.5, else 0.
  static int OrientationOfAxis(float vx, float vz);
  // The shapes drawn with the character's materials whose names end in "fadeIn" are hidden.
  void HideFadeInShapes();
  // HideFadeInShapes, the stamp into the category's level grid, then the other categories'
  // grids cleared under the footprint.
  void StampIntoGrids(bool deleteDisplaced);
  // The footprint freed in the category's level grid (cells kept with keepCells).
  void ClearFromGrid(bool deleteDisplaced, bool keepCells);
  // The editor category's level grid, null without one.
  PCementGrid* GetCategoryGrid() const;

 private:
  friend struct PNodeDescriptionOf<PCementCharDef>;
  // The character of the definition's name in the level's characters, null when none.
  PCharacter* FindCharacter() const;
  void ReleaseGrids();

  PStringArray m_entities;
  int m_attachesToDynamic = 0;
  int m_deleteable = 1;
  int m_selectable = 1;
  int m_cloneable = 1;
  int m_scalable = 0;
  int m_smartGridUpdate = 1;
  float m_attachOffsetAngleY = 0.0f;
  float m_paintDistanceFactor = 1.5f;
  PStringArray m_cellPattern;
  PStringArray m_cellChecks;
  PStringArray m_styles;
  int m_checkPriority = 0;
  int m_stackable = 0;

  // The four orientations of the footprint and of the checks grid (owned), and the current.
  PCementGrid* m_patternGrids[4] = {};
  PCementGrid* m_checksGrids[4] = {};
  PCementGrid* m_patternGrid = nullptr;
  PCementGrid* m_checksGrid = nullptr;
  int m_orientation = 0;
  int m_footprintWidth = 0;
  int m_footprintHeight = 0;
  bool m_checksType3 = false;
};
