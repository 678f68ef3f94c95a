/*
 * Keeps track of which cells of a level grid are painted, in which style and by which placed
 * piece, and of the small pattern grids that describe a piece's shape. Pattern texts become typed
 * cells, rotated copies give the other orientations, and Match compares such patterns with a level
 * grid. Placing or clearing a piece starts at its definition, which finds its category's level
 * grid and hands itself over; the grid then reads the piece's current footprint and cell position
 * back from it. Stamping and painting collect the owners in the way first, have the editor delete
 * them, and only then write cells. A grid's size must be set before Allocate, and a piece's
 * orientation before it is stamped or cleared.
 */
#include "editor/PCementGrid.h"

#include <cstring>

#include "core/PStringArray.h"
#include "editor/PCementDefs.h"
#include "editor/PCementLevelLocation.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "scene/chars/PCharacter.h"
#include "scene/level/PLayer.h"
#include "scene/chars/POCharRef.h"

PCell::PCell() { ++s_live; }

// Written out so that copies are counted too: the destructor lowers the count for copied cells as
// well, and a generated copy constructor would leave the total too low.
PCell::PCell(const PCell& other)
    : m_type(other.m_type), m_style(other.m_style), m_owner(other.m_owner) {
  ++s_live;
}

PCell::~PCell() { --s_live; }

void PCell::Free() {
  m_type = kFree;
  m_style = "";
  m_owner.Reset();
}

PNODE_DESCRIPTION(PCementGrid) {
  static constexpr PClassDescription kDescription{.typeName = "CementGrid"};
};
PNODE_DEFINE(PCementGrid);

PCementGrid::PCementGrid() { ++s_live; }

PCementGrid::~PCementGrid() { --s_live; }

PNode* PCementGrid::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  return PNode::Clone(target);
}

void PCementGrid::Allocate() {
  // Clearing first destroys the old cells, so pointers taken earlier from GetCell dangle after
  // this. Cells are separate heap objects.
  m_rows.clear();
  m_rows.resize(std::size_t(m_height));
  for (auto& row : m_rows) {
    row.reserve(std::size_t(m_width));
    for (int c = 0; c < m_width; ++c) {
      row.push_back(std::make_unique<PCell>());
    }
  }
}

PCell* PCementGrid::GetCell(int column, int row) const {
  // The size can be set before Allocate has run, so the real row and column storage is tested
  // besides the nominal width and height. Callers rely on null for positions off the grid.
  if (!IsInside(column, row) || std::size_t(row) >= m_rows.size() ||
      std::size_t(column) >= m_rows[std::size_t(row)].size()) {
    return nullptr;
  }
  return m_rows[std::size_t(row)][std::size_t(column)].get();
}

PCementGrid* PCementGrid::CloneRotated(bool rotate) const {
  PCementGrid* grid = CreateNamed(GetName());
  // The rotation counts up without wrapping at 4. Further grids and the dirty rectangle are not
  // carried over.
  grid->m_rotation = rotate ? m_rotation + 1 : m_rotation;
  grid->SetWidth(rotate ? m_height : m_width);
  grid->SetHeight(rotate ? m_width : m_height);
  grid->Allocate();
  for (int row = 0; row < grid->m_height; ++row) {
    for (int column = 0; column < grid->m_width; ++column) {
      // Example with an old grid 3 wide and 2 high: the new one is 2 wide and 3 high, new (0, 0)
      // reads old (2, 0), and new (1, 2) reads old (0, 1). The copied cell keeps its type, style
      // and owner.
      const PCell* from = rotate ? GetCell(m_width - 1 - row, column) : GetCell(column, row);
      if (from != nullptr) {
        *grid->GetCell(column, row) = *from;
      }
    }
  }
  return grid;
}

void PCementGrid::ClearAll() {
  for (auto& row : m_rows) {
    for (auto& cell : row) {
      cell->Free();
    }
  }
}

void PCementGrid::ExpandDirtyRect(int column, int row) {
  // The stored bounds mean nothing while the flag is set, so the first cell replaces them rather
  // than being merged with old values.
  if (m_dirtyEmpty) {
    m_dirtyEmpty = false;
    m_dirtyMinColumn = m_dirtyMaxColumn = column;
    m_dirtyMinRow = m_dirtyMaxRow = row;
    return;
  }
  if (column < m_dirtyMinColumn) {
    m_dirtyMinColumn = column;
  }
  if (column > m_dirtyMaxColumn) {
    m_dirtyMaxColumn = column;
  }
  if (row < m_dirtyMinRow) {
    m_dirtyMinRow = row;
  }
  if (row > m_dirtyMaxRow) {
    m_dirtyMaxRow = row;
  }
}

void PCementGrid::AddFurtherGrid(PCementGrid* grid) {
  if (grid != nullptr && grid != this) {
    m_furtherGrids.Add(grid);
  }
}

// Looks only in the further grids; Match asks only after finding the cell free in this grid.
bool PCementGrid::IsPaintedForChecks(int column, int row) const {
  for (const PCementGrid* further : m_furtherGrids) {
    const PCell* cell = further->GetCell(column, row);
    if (cell != nullptr && cell->GetType() == PCell::kPainted) {
      return true;
    }
  }
  return false;
}

int PCementGrid::Match(int column, int row, const PCementGrid& pattern, const PCementGrid& checks,
                       const PStringArray& styles) const {
  for (int j = 0; j < pattern.m_height; ++j) {
    for (int i = 0; i < pattern.m_width; ++i) {
      // The offset of 1 is the border by which the checks grid surrounds the pattern. For a 2 by 1
      // pattern the checks are 4 by 3, and a match at (10, 10) puts the footprint on (11, 11) and
      // (12, 11).
      const PCell* here = GetCell(column + 1 + i, row + 1 + j);
      // Tested before the pattern cell is looked at, so even an unpainted corner of the pattern's
      // rectangle has to lie on the grid.
      if (here == nullptr) {
        return -1;
      }
      const PCell* wanted = pattern.GetCell(i, j);
      if (wanted != nullptr && wanted->GetType() == PCell::kPainted &&
          (here->GetType() != PCell::kPainted || here->HasOwner() ||
           !styles.Contains(here->GetStyle().c_str()))) {
        return -1;
      }
    }
  }
  int score = 0;
  for (int j = 0; j < checks.m_height; ++j) {
    for (int i = 0; i < checks.m_width; ++i) {
      const PCell* here = GetCell(column + i, row + j);
      const PCell* check = checks.GetCell(i, j);
      // Neighbours beyond the edge neither fail nor score, so a piece can fit at the border with a
      // lower score than the same piece further in.
      if (here == nullptr || check == nullptr || check->GetType() == PCell::kAny) {
        continue;
      }
      if (check->GetType() == PCell::kForeignStyle) {
        if (here->GetType() != PCell::kPainted || styles.Contains(here->GetStyle().c_str())) {
          return -1;
        }
      } else {
        int type = here->GetType();
        // A cell free here but painted in a further grid compares as painted: it meets a "1" check
        // and fails a "0" check. The foreign style check above does not consult further grids.
        if (type == PCell::kFree && IsPaintedForChecks(column + i, row + j)) {
          type = PCell::kPainted;
        }
        if (type != check->GetType()) {
          return 0;
        }
      }
      ++score;
    }
  }
  return score;
}

// ---------------------------------------------------------------------------------------
// Cells owned by placed pieces

PCementCharDef* PCell::GetOwner() const { return static_cast<PCementCharDef*>(m_owner.Get()); }

// The only way in for an owner other than copying a cell, and it takes a PCementCharDef, which is
// why GetOwner may cast the plain node handle back without a type test.
void PCell::SetOwner(PCementCharDef* owner) { m_owner = owner; }

PCementCharDef* GetCementCharDef(POCharRef* charRef) {
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  PCharInfoDNode* info = character != nullptr ? character->GetCharInfo() : nullptr;
  return info != nullptr && info->IsOfType(PCementCharDef::s_typeId)
             ? static_cast<PCementCharDef*>(info)
             : nullptr;
}

bool HasFootprintGrid(POCharRef* charRef) {
  PCementCharDef* definition = GetCementCharDef(charRef);
  if (definition == nullptr) {
    return false;
  }
  // Patterns are built on demand, but BuildCellGrids can leave none, for instance when no custom
  // level plays, so the result is tested again afterwards.
  if (!definition->HasCellGrids()) {
    definition->BuildCellGrids();
  }
  return definition->GetPatternGrid() != nullptr;
}

namespace {

// The piece's footprint grid of its current orientation, built first when missing.
PCementGrid* FootprintOf(PCementCharDef* piece) {
  if (piece == nullptr) {
    return nullptr;
  }
  if (!piece->HasCellGrids()) {
    piece->BuildCellGrids();
  }
  return piece->GetPatternGrid();
}

}  // namespace

void PCementGrid::FillFromPattern(const PStringArray& texts, PCementCharDef* definition) {
  const int needed = m_width * m_height;
  if (texts.GetCount() < needed) {
    PENGINE_WARNING("cement grid '%s': %d pattern texts for %d cells; the missing ones read as '0'",
                    GetName(), texts.GetCount(), needed);
  }
  const char* paintStyle = "";
  if (definition != nullptr && definition->GetStyles().GetCount() > 0) {
    paintStyle = definition->GetStyles()[0].c_str();
  }
  for (int row = 0; row < m_height; ++row) {
    for (int column = 0; column < m_width; ++column) {
      PCell* cell = GetCell(column, row);
      // Set before the text is read, so cells with an unrecognised character get the owner too.
      cell->SetOwner(definition);
      // Texts run row by row: in a grid 3 wide, column 2 of row 1 reads text 5.
      const int index = column + row * m_width;
      const char first = index < texts.GetCount() ? texts[index].c_str()[0] : '0';
      // strchr also finds the terminating zero, so an empty text would give type 4 without this
      // guard. The position is the type: 'x' gives 2 (anything) and '2' gives 3 (foreign style).
      const char* at = first != '\0' ? std::strchr(kPatternCharacters, first) : nullptr;
      if (at == nullptr) {
        continue;
      }
      const int type = int(at - kPatternCharacters);
      cell->SetType(type);
      cell->SetStyle(type == PCell::kPainted && definition != nullptr ? paintStyle : "");
    }
  }
}

void PCementGrid::AddDisplaced(PBaseArray<POCharRef>& displaced, PCementCharDef* owner) {
  POCharRef* object = owner != nullptr ? owner->GetPlacedObject() : nullptr;
  // A piece usually covers several cells and is met once for each, so it is listed only if not
  // there yet.
  if (object != nullptr && displaced.IndexOf(object) < 0) {
    displaced.Add(object);
  }
}

void PCementGrid::DeleteDisplaced(PBaseArray<POCharRef>& displaced, bool keepCells) {
  // The deletion works on the editor's selection, so with nothing displaced it must not run, or it
  // would act on whatever is selected at the time.
  if (displaced.IsEmpty()) {
    return;
  }
  if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    location->SelectNodes(displaced, true);
  }
  PCementLevelLocation::DeleteSelection(keepCells);
}

void PCementGrid::Stamp(PCementCharDef* piece, bool deleteDisplaced) {
  const PCementGrid* footprint = FootprintOf(piece);
  if (footprint == nullptr) {
    return;
  }
  const int c = piece->GetGridColumn();
  const int r = piece->GetGridRow();
  // Only the corner cell has to be inside. In a grid 200 wide, a footprint 3 wide at column 199
  // stamps its first column and the rest is skipped; at column -1 nothing is stamped.
  if (!IsInside(c, r)) {
    return;
  }
  PBaseArray<POCharRef> displaced;
  for (int j = 0; j < footprint->m_height; ++j) {
    for (int i = 0; i < footprint->m_width; ++i) {
      PCell* here = GetCell(c + i, r + j);
      if (here == nullptr || footprint->GetCell(i, j)->GetType() != PCell::kPainted) {
        continue;
      }
      ExpandDirtyRect(c + i, r + j);
      if (PCementCharDef* owner = here->GetOwner()) {
        // Releasing the whole owner with keepCells leaves its cells painted but unowned, including
        // those outside the new footprint. The owner pointer was read beforehand, so it can still
        // be listed.
        if (deleteDisplaced) {
          owner->ClearFromGrid(false, true);
        }
        AddDisplaced(displaced, owner);
      }
    }
  }
  // Deletion comes before the copy below, so that cells it may clear cannot wipe out the new
  // piece.
  DeleteDisplaced(displaced, false);
  for (int j = 0; j < footprint->m_height; ++j) {
    for (int i = 0; i < footprint->m_width; ++i) {
      PCell* here = GetCell(c + i, r + j);
      const PCell* wanted = footprint->GetCell(i, j);
      if (here == nullptr || wanted->GetType() != PCell::kPainted) {
        continue;
      }
      *here = *wanted;
      // The assignment above also copied the pattern cell's owner, so the placed piece is set
      // explicitly.
      here->SetOwner(piece);
    }
  }
}

template <class CellTest>
void PCementGrid::ClearCells(int c0, int r0, int c1, int r1, const CellTest& test,
                             bool deleteDisplaced, bool keepCells, bool freeUnowned) {
  PBaseArray<POCharRef> displaced;
  for (int row = r0; row < r1; ++row) {
    for (int column = c0; column < c1; ++column) {
      PCell* here = GetCell(column, row);
      // The test runs only for cells inside this grid and the given range, which lets ClearObject
      // index the footprint without a null check.
      if (here == nullptr || here->GetType() != PCell::kPainted || !test(column, row)) {
        continue;
      }
      // Remembered before the owner is dropped, because the freeing below depends on it: an owned
      // cell becomes free, while a painted cell without a piece stays unless freeUnowned is set.
      const bool owned = here->HasOwner();
      if (owned) {
        AddDisplaced(displaced, here->GetOwner());
        here->SetOwner(nullptr);
      }
      if (!keepCells && (owned || freeUnowned)) {
        here->Free();
      }
      ExpandDirtyRect(column, row);
    }
  }
  if (deleteDisplaced) {
    DeleteDisplaced(displaced, keepCells);
  }
}

void PCementGrid::ClearObject(PCementCharDef* piece, bool deleteDisplaced, bool keepCells,
                              bool freeUnowned) {
  const PCementGrid* footprint = FootprintOf(piece);
  if (footprint == nullptr) {
    return;
  }
  const int c = piece->GetGridColumn();
  const int r = piece->GetGridRow();
  if (!IsInside(c, r)) {
    return;
  }
  const auto inFootprint = [footprint, c, r](int column, int row) {
    return footprint->GetCell(column - c, row - r)->GetType() == PCell::kPainted;
  };
  ClearCells(c, r, c + footprint->m_width, r + footprint->m_height, inFootprint, deleteDisplaced,
             keepCells, freeUnowned);
}

void PCementGrid::ClearRect(int c0, int r0, int c1, int r1, bool deleteDisplaced, bool keepCells,
                            bool freeUnowned) {
  ClearCells(
      c0, r0, c1, r1, [](int, int) { return true; }, deleteDisplaced, keepCells, freeUnowned);
}

void PCementGrid::FillRect(const char* style, int c0, int r0, int c1, int r1, bool releaseFirst) {
  PBaseArray<POCharRef> displaced;
  for (int row = r0; row < r1; ++row) {
    for (int column = c0; column < c1; ++column) {
      PCell* here = GetCell(column, row);
      if (here == nullptr) {
        continue;
      }
      ExpandDirtyRect(column, row);
      if (PCementCharDef* owner = here->GetOwner()) {
        if (releaseFirst) {
          owner->ClearFromGrid(false, true);
        }
        AddDisplaced(displaced, owner);
      }
    }
  }
  // As in Stamp, owners are collected and deleted in a first pass and the cells painted in a
  // second, so the paint goes on last.
  DeleteDisplaced(displaced, false);
  for (int row = r0; row < r1; ++row) {
    for (int column = c0; column < c1; ++column) {
      if (PCell* here = GetCell(column, row)) {
        here->SetType(PCell::kPainted);
        here->SetStyle(style);
        here->SetOwner(nullptr);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// The definitions' grid operations

PCementGrid* PCementCharDef::GetCategoryGrid() const {
  PCharInfoCategory* category = GetCategory();
  return category != nullptr && category->IsOfType(PCementCharCategory::s_typeId)
             ? static_cast<PCementCharCategory*>(category)->GetLevelGrid()
             : nullptr;
}

void PCementCharDef::StampIntoGrids(bool deleteDisplaced) {
  // Runs before the grid is looked up, so the shapes are hidden even for a definition without a
  // level grid.
  HideFadeInShapes();
  PCementGrid* grid = GetCategoryGrid();
  if (grid == nullptr) {
    return;
  }
  grid->Stamp(this, deleteDisplaced);
  if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    location->ClearOtherGridsForDef(this);
  }
}

void PCementCharDef::ClearFromGrid(bool deleteDisplaced, bool keepCells) {
  if (PCementGrid* grid = GetCategoryGrid()) {
    // Passing false for freeUnowned leaves painted cells that no piece occupies as they are.
    grid->ClearObject(this, deleteDisplaced, keepCells, false);
  }
}

void PCementCharCategory::RebuildGrid() {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  PLayer* layer = location != nullptr ? location->GetEditLayer() : nullptr;
  if (m_levelGrid == nullptr || layer == nullptr) {
    return;
  }
  // Stamp treats every owner it meets as displaced, the stamped piece included, so old ownership
  // has to go before the pieces are stamped again.
  m_levelGrid->ClearAll();
  for (int i = 0; i < layer->GetNumChildren(); ++i) {
    PDNode* child = layer->GetChild(i);
    if (child == nullptr || !child->IsOfType(POCharRef::s_typeId)) {
      continue;
    }
    PCementCharDef* definition = GetCementCharDef(static_cast<POCharRef*>(child));
    // HasFootprintGrid comes last because it may build the patterns, which is needed only for
    // pieces of this category.
    if (definition == nullptr || definition->GetCategory() != this ||
        !HasFootprintGrid(static_cast<POCharRef*>(child))) {
      continue;
    }
    // Must precede the stamp, which uses the footprint of the current orientation; a piece turned
    // a quarter would otherwise occupy the wrong cells.
    definition->UpdateOrientationFromTransform();
    definition->StampIntoGrids(true);
  }
}
