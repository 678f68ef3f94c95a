#pragma once
#include <memory>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"

class PCementCharDef;
class POCharRef;
class PStringArray;

// One cell of a smart placement grid. In a level grid: free (0) or painted (1) with a style,
// and the definition of the placed piece that occupies it, if any (not owned). In a piece's
// pattern grid: part of the footprint (1) or not (0). In a checks grid: the condition on the
// neighbour cell (0 free, 1 painted, 2 anything, 3 painted with a foreign style).
class PCell {
 public:
  enum Type { kFree = 0, kPainted = 1, kAny = 2, kForeignStyle = 3 };

  PCell();
  PCell(const PCell& other);
  PCell& operator=(const PCell& other) = default;
  ~PCell();

  // Type 0, the empty style, no owner.
  void Free();

  int GetType() const { return m_type; }
  void SetType(int type) { m_type = type; }
  const PString& GetStyle() const { return m_style; }
  void SetStyle(const char* style) { m_style = style != nullptr ? style : ""; }
  // The owning piece while it lives, else null.
  PCementCharDef* GetOwner() const;
  void SetOwner(PCementCharDef* owner);
  bool HasOwner() const { return m_owner.Get() != nullptr; }

  // Cells alive now (diagnostics).
  static int GetLiveCount() { return s_live; }

 private:
  int m_type = kFree;
  PString m_style;
  PNodeHandle<PNode> m_owner;

  static inline int s_live = 0;
};

// The smart placement grid: a level grid of 5 by 5 unit cells per char category (200 by 200
// over the edit area), or the footprint and checks patterns of one grid piece in one of its
// four orientations. Cell (column, row): column 0 is the smallest x, row 0 the smallest z.
// Operations on positions outside the grid skip them. The grid keeps the rectangle of cells
// changed since it was last emptied. Reference counted: the definitions hold their grids.
class PCementGrid : public PNode {
  PNODE_CLASS(PCementGrid, PNode)

 public:
  static constexpr const char* kPatternCharacters = "01x2";

  PCementGrid();
  ~PCementGrid() override;

  // A grid of this name, empty (its cells are not copied).
  PNode* Clone(PNode* target) override;

  void SetWidth(int width) { m_width = width > 0 ? width : 0; }
  void SetHeight(int height) { m_height = height > 0 ? height : 0; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetRotation() const { return m_rotation; }

  // Height rows of width new cells each (earlier cells go).
  void Allocate();
  PCell* GetCell(int column, int row) const;
  bool IsInside(int column, int row) const {
    return column >= 0 && row >= 0 && column < m_width && row < m_height;
  }

  // Entry column + row * width of texts sets that cell: its first character's position in
  // "01x2" is the type (another character keeps the type and style), the style is the
  // definition's first style for type 1, else empty; every cell's owner becomes definition.
  // Entries past the end of a short list read as '0', with one warning.
  void FillFromPattern(const PStringArray& texts, PCementCharDef* definition);
  // A new grid of new cells. Without rotate a copy; with rotate a quarter turn: width and
  // height swap, new (c, r) is old (width - 1 - r, c), rotation + 1.
  PCementGrid* CloneRotated(bool rotate) const;
  // Frees every cell; the dirty rectangle stays.
  void ClearAll();

  // Where pattern P fits with checks K at (column, row) (P one cell in): -1 when P leaves
  // the grid or a footprint cell is not painted free in one of styles (or K's type-3 cell is
  // not painted in a foreign style), 0 when a neighbour differs, else the number of neighbour
  // cells compared.
  int Match(int column, int row, const PCementGrid& pattern, const PCementGrid& checks,
            const PStringArray& styles) const;

  // Takes the piece's footprint: displaced pieces are deleted (their ownership freed first
  // with deleteDisplaced), then its pattern cells are copied in with the piece as owner.
  void Stamp(PCementCharDef* piece, bool deleteDisplaced);
  // Frees the piece's footprint: owners found there lose their cells (deleted with
  // deleteDisplaced); unless keepCells, cells that had an owner (or any, with freeUnowned)
  // become free.
  void ClearObject(PCementCharDef* piece, bool deleteDisplaced, bool keepCells, bool freeUnowned);
  // Paints [c0, c1) x [r0, r1) with style; pieces there are deleted (their footprints released
  // in their grids first with releaseFirst, so cells outside stay painted).
  void FillRect(const char* style, int c0, int r0, int c1, int r1, bool releaseFirst);
  // ClearObject over the painted cells of [c0, c1) x [r0, r1).
  void ClearRect(int c0, int r0, int c1, int r1, bool deleteDisplaced, bool keepCells,
                 bool freeUnowned);

  // The dirty rectangle (inclusive); empty after construction and after EmptyDirtyRect.
  void ExpandDirtyRect(int column, int row);
  void EmptyDirtyRect() { m_dirtyEmpty = true; }
  bool IsDirtyRectEmpty() const { return m_dirtyEmpty; }
  int GetDirtyMinColumn() const { return m_dirtyMinColumn; }
  int GetDirtyMinRow() const { return m_dirtyMinRow; }
  int GetDirtyMaxColumn() const { return m_dirtyMaxColumn; }
  int GetDirtyMaxRow() const { return m_dirtyMaxRow; }

  // Grids whose painted cells count as painted for free cells of this one in Match (not
  // owned).
  void AddFurtherGrid(PCementGrid* grid);
  const PBaseArray<PCementGrid>& GetFurtherGrids() const { return m_furtherGrids; }

  // Grids alive now (diagnostics).
  static int GetLiveCount() { return s_live; }

 private:
  // Whether the cell is painted here or in a further grid.
  bool IsPaintedForChecks(int column, int row) const;
  // The placed object of the piece's definition, once in displaced.
  static void AddDisplaced(PBaseArray<POCharRef>& displaced, PCementCharDef* owner);
  // The editor selects the displaced objects and deletes them.
  static void DeleteDisplaced(PBaseArray<POCharRef>& displaced, bool keepCells);
  // Clearing over the cells that test selects.
  template <class CellTest>
  void ClearCells(int c0, int r0, int c1, int r1, const CellTest& test, bool deleteDisplaced,
                  bool keepCells, bool freeUnowned);

  int m_rotation = 0;
  int m_width = 0;
  int m_height = 0;
  std::vector<std::vector<std::unique_ptr<PCell>>> m_rows;
  bool m_dirtyEmpty = true;
  int m_dirtyMinColumn = 0;
  int m_dirtyMinRow = 0;
  int m_dirtyMaxColumn = 0;
  int m_dirtyMaxRow = 0;
  PBaseArray<PCementGrid> m_furtherGrids;

  static inline int s_live = 0;
};

// The editor definition of the char ref's character, or null.
PCementCharDef* GetCementCharDef(POCharRef* charRef);
// Whether the char ref is a grid piece: its definition has a footprint (built when missing).
bool HasFootprintGrid(POCharRef* charRef);
