// The editor level location's selection, its deletion and the smart-grid passes over the
// char categories.
#include <algorithm>
#include <cstring>

#include "editor/PCementDefs.h"
#include "editor/PCementGrid.h"
#include "editor/PCementHistory.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "physics/level/PLevelPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

namespace {

// The char categories of the current level's characters, null without them.
PLevelCharacters* LevelCharacters() { return GetCurrentLevelCharacters(); }

}  // namespace

// Does nothing without a level or when its physics is no ILevelPhysics, so callers need no check
// of their own.
void PCementLevelLocation::PausePhysics(bool pause) {
  PLevel* level = GetCurrentLevel();
  auto* physics =
      level != nullptr ? dynamic_cast<ILevelPhysics*>(level->GetLevelPhysics()) : nullptr;
  if (physics == nullptr) {
    return;
  }
  physics->SetPause(pause ? 1 : 0);
  // Setting the pause does not end a step that is already running. While the scene cannot be
  // modified, a frame of zero length lets that step finish without advancing time, so the caller
  // may then change the scene.
  if (pause && !physics->CanModifyScene()) {
    physics->FrameMove(0.0f);
  }
}

// ---------------------------------------------------------------------------------------
// Selection

PDNode* PCementLevelLocation::GetLastSelected() const {
  const int count = m_selection.GetCount();
  return count > 0 ? m_selection.Get(count - 1) : nullptr;
}

POCharRef* PCementLevelLocation::GetLastSelectedCharRef() const {
  PDNode* node = GetLastSelected();
  return node != nullptr && node->IsOfType(POCharRef::s_typeId) ? static_cast<POCharRef*>(node)
                                                                : nullptr;
}

bool PCementLevelLocation::IsSelected(PDNode* node) const { return m_selection.Contains(node); }

void PCementLevelLocation::AddToSelection(PDNode* node, bool force) {
  if (node == nullptr) {
    return;
  }
  if (!force && node->IsOfType(POCharRef::s_typeId)) {
    auto* charRef = static_cast<POCharRef*>(node);
    PCementCharDef* definition = GetCementCharDef(charRef);
    // A char ref without an editor definition is judged by its visibility alone. With force
    // neither test runs, which the deletion needs to reach curve points that may be hidden.
    if ((definition != nullptr && definition->GetSelectable() == 0) || charRef->GetVisible() == 0) {
      return;
    }
  }
  // The event goes out only when the node was really added; selecting a node twice stays silent.
  if (m_selection.AddOnce(node)) {
    ThrowEventId(eCementEvent::kGroupId, eCementEvent::eNodeSelectionChanged, this, nullptr);
  }
}

void PCementLevelLocation::RemoveFromSelection(PDNode* node) {
  if (m_selection.Remove(node)) {
    ThrowEventId(eCementEvent::kGroupId, eCementEvent::eNodeSelectionChanged, this, nullptr);
  }
}

void PCementLevelLocation::ClearSelectionExcept(PDNode* keep) {
  // Runs backwards because each removal shifts the later entries down. Going through
  // RemoveFromSelection gives listeners one event for each node that leaves.
  for (int i = m_selection.GetCount() - 1; i >= 0; --i) {
    PDNode* node = m_selection.Get(i);
    if (node != keep) {
      RemoveFromSelection(node);
    }
  }
}

void PCementLevelLocation::SelectNodes(const PBaseArray<POCharRef>& nodes, bool force) {
  ClearSelectionExcept(nullptr);
  for (POCharRef* node : nodes) {
    AddToSelection(node, force);
  }
}

bool PCementLevelLocation::SelectionHasGridPiece() const {
  for (PDNode* node : m_selection) {
    if (node != nullptr && node->IsOfType(POCharRef::s_typeId) &&
        HasFootprintGrid(static_cast<POCharRef*>(node))) {
      return true;
    }
  }
  return false;
}

// Takes the selected nodes out of the scene in one pass, then empties the selection. Nodes the
// pass skips, such as entities or char refs whose definition is not deleteable, stay in the scene
// but are deselected too.
void PCementLevelLocation::DeleteSelection(bool keepCells) {
  PCementLevelLocation* location = GetCurrent();
  if (location == nullptr) {
    return;
  }
  // The pass skips nodes with continue and has no return before the matching PausePhysics(false)
  // at the end. A return added in between would leave the physics paused.
  PausePhysics(true);
  PLevelCharacters* characters = LevelCharacters();
  PNodeKeyedList<PDNode>& selection = location->m_selection;
  PBaseArray<POCharRef> unscheduled;
  // The selection grows while curve points bring their further points.
  for (int i = 0; i < selection.GetCount(); ++i) {
    PDNode* node = selection.Get(i);
    if (node == nullptr) {
      continue;
    }
    PDNode* parent = node->GetParent();
    if (!node->IsOfType(POCharRef::s_typeId)) {
      if (node->IsOfType(PEntity::s_typeId) || parent == nullptr) {
        continue;
      }
      // A layer keeps what it loses until its next unload, so nothing holds a freed node.
      if (parent->IsOfType(PLayer::s_typeId) && node->IsOfType(PObject::s_typeId)) {
        static_cast<PLayer*>(parent)->RetireObject(static_cast<PObject*>(node));
      } else {
        parent->RemoveChild(node);
      }
      continue;
    }
    auto* charRef = static_cast<POCharRef*>(node);
    PCementCharDef* definition = GetCementCharDef(charRef);
    // This test comes before the char ref is hidden, so one that may not be deleted keeps its
    // visibility and its cells.
    if (definition != nullptr && definition->GetDeleteable() == 0) {
      continue;
    }
    charRef->SetVisible(0);
    const bool curvePoint = std::strcmp(charRef->GetCharFileName(), "curvePoint") == 0;
    if (curvePoint) {
      if (PGroup* group = charRef->GetOwnerGroup()) {
        PString name;
        // Further points are found by name, counting from 1: a point "road" brings
        // "roadCurvePoint1", "roadCurvePoint2" and so on up to the first number not found, so a
        // gap in the numbering hides the points behind it. They join the end of the selection,
        // where the outer loop still reaches them; a point already selected is not added again.
        for (int n = 1;; ++n) {
          name.Format("%sCurvePoint%d", charRef->GetName(), n);
          PDNode* further = group->GetObjectByName(name.c_str());
          if (further == nullptr) {
            break;
          }
          location->AddToSelection(further, true);
        }
      }
    }
    const bool piece = HasFootprintGrid(charRef);
    if (piece) {
      definition->ClearFromGrid(false, keepCells);
    }
    // The entity is taken from its own parent, which need not be the parent of the char ref, so
    // removing the char ref below would not be enough.
    if (PDNode* entity = charRef->GetEntity()) {
      if (PDNode* entityParent = entity->GetParent()) {
        entityParent->RemoveChild(entity);
      }
    }
    if (parent != nullptr) {
      parent->RemoveChild(charRef);
    }
    if (PCharacter* character = charRef->GetCharacter()) {
      character->AttachCharRef(charRef);
    }
    // Decides who holds the char ref now that it has left its parent. An ordinary object goes to
    // the history, which needs it for undo; grid pieces and curve points get no history entry and
    // are destroyed later.
    if (!piece && !curvePoint) {
      PCementHistoryManager::RecordDelete(charRef);
    } else if (characters != nullptr) {
      characters->ScheduleDelete(charRef);
    } else {
      // No level characters to wait for: destroyed once the pass is over.
      unscheduled.Add(charRef);
    }
  }
  // The selection is emptied before anything is destroyed, so it holds no char ref that is about
  // to go and its events are thrown while the nodes still exist.
  location->ClearSelectionExcept(nullptr);
  for (POCharRef* charRef : unscheduled) {
    PLevelCharacters::DestroyCharRef(charRef);
  }
  PausePhysics(false);
}

POCharRef* PCementLevelLocation::FindEditedNode(const char* name) const {
  PLayer* layer = GetEditLayer();
  if (layer == nullptr || name == nullptr) {
    return nullptr;
  }
  // Looks at the layer's direct children only; a char ref inside a group of the layer is not
  // found.
  for (int i = 0; i < layer->GetNumChildren(); ++i) {
    PDNode* child = layer->GetChild(i);
    if (child != nullptr && child->IsOfType(POCharRef::s_typeId) &&
        PString(child->GetName()) == name) {
      return static_cast<POCharRef*>(child);
    }
  }
  return nullptr;
}

PCementCharDef* PCementLevelLocation::FindCharDef(const char* name) {
  PLevelCharacters* characters = LevelCharacters();
  if (characters == nullptr || name == nullptr) {
    return nullptr;
  }
  // Categories are searched in the level's order, so when two definitions share a name the one in
  // the earlier category wins.
  for (PCharInfoCategory* category : characters->GetCharDefCategories()) {
    for (int i = 0; category != nullptr && i < category->GetCharDefCount(); ++i) {
      PCharInfoDNode* definition = category->GetCharDef(i);
      if (definition != nullptr && definition->IsOfType(PCementCharDef::s_typeId) &&
          std::strcmp(definition->GetName(), name) == 0) {
        return static_cast<PCementCharDef*>(definition);
      }
    }
  }
  return nullptr;
}

void PCementLevelLocation::CloneIntoEditLayer(PDNode* node) {
  PCementToolSelector::CloneNode(node, GetEditLayer());
}

// ---------------------------------------------------------------------------------------
// Smart grid

void PCementLevelLocation::RebuildCategoryGrids() {
  for (PCementCharCategory* category : m_charCategories) {
    if (category != nullptr) {
      category->RebuildGrid();
    }
  }
}

void PCementLevelLocation::ClearOtherGridsForDef(PCementCharDef* definition) {
  PCharInfoCategory* own = definition != nullptr ? definition->GetCategory() : nullptr;
  const char* ownName = own != nullptr ? own->GetName() : "";
  for (PCementCharCategory* category : m_charCategories) {
    // The exemption is read from the category that would be cleared, not from the definition's
    // own: if the list of "fence" names "road", a "road" definition leaves the "fence" grid alone,
    // while the reverse needs an entry in the list of "road".
    if (category == nullptr || category == own || category->GetDontClearGrids().Contains(ownName)) {
      continue;
    }
    if (PCementGrid* grid = category->GetLevelGrid()) {
      grid->ClearObject(definition, true, true, false);
      grid->ClearObject(definition, false, false, true);
    }
  }
}

void PCementLevelLocation::ClearOtherGridsInRect(int c0, int r0, int c1, int r1,
                                                 PCementCharCategory* painting) {
  for (PCementCharCategory* category : m_charCategories) {
    // With no painting category there is nothing to exempt, and each registered category that has
    // a grid is cleared in the rectangle.
    if (category == nullptr || category == painting ||
        (painting != nullptr && category->GetDontClearGrids().Contains(painting->GetName()))) {
      continue;
    }
    if (PCementGrid* grid = category->GetLevelGrid()) {
      grid->ClearRect(c0, r0, c1, r1, true, true, false);
      grid->ClearRect(c0, r0, c1, r1, false, false, true);
    }
  }
}

// Works in two passes. The first releases pieces in each grid within the rectangle as given; only
// the second widens it. Widening during the first pass would make later categories release pieces
// outside the area asked for.
void PCementLevelLocation::ReleaseObjectsInRect(int rect[4], bool onlySmart) {
  for (PCementCharCategory* category : m_charCategories) {
    PCementGrid* grid = category != nullptr ? category->GetLevelGrid() : nullptr;
    if (grid == nullptr) {
      continue;
    }
    grid->EmptyDirtyRect();
    for (int column = rect[0]; column <= rect[2]; ++column) {
      for (int row = rect[1]; row <= rect[3]; ++row) {
        PCell* cell = grid->GetCell(column, row);
        if (cell == nullptr) {
          continue;
        }
        PCementCharDef* owner = cell->GetOwner();
        // With onlySmart, pieces whose definition takes no part in smart-grid updates keep their
        // cells.
        if (owner != nullptr && (!onlySmart || owner->GetSmartGridUpdate() != 0)) {
          owner->ClearFromGrid(true, true);
        }
        // Runs for cells without an owner as well, so the dirty rectangle covers at least the part
        // of the rectangle inside this grid. It stays empty when the rectangle lies wholly
        // outside.
        grid->ExpandDirtyRect(column, row);
      }
    }
  }
  // An empty dirty rectangle adds nothing: its corners are those of an earlier operation.
  for (PCementCharCategory* category : m_charCategories) {
    PCementGrid* grid = category != nullptr ? category->GetLevelGrid() : nullptr;
    if (grid == nullptr || grid->IsDirtyRectEmpty()) {
      continue;
    }
    // The rectangle only grows. From {4, 4, 5, 5}, a dirty rectangle of columns 4 to 7 and rows 4
    // to 6 makes it {4, 4, 7, 6}.
    rect[0] = std::min(rect[0], grid->GetDirtyMinColumn());
    rect[1] = std::min(rect[1], grid->GetDirtyMinRow());
    rect[2] = std::max(rect[2], grid->GetDirtyMaxColumn());
    rect[3] = std::max(rect[3], grid->GetDirtyMaxRow());
  }
}

// Tries the definitions of exactly this priority in four orientations each and returns the one
// that matches the surroundings best. Null, with orientation 0, means that the cell does not exist
// or nothing fits.
PCementCharDef* PCementLevelLocation::FindBestTileDef(PCementCharCategory* category, int column,
                                                      int row, int& orientation,
                                                      int checkPriority) {
  orientation = 0;
  PCementGrid* grid = category != nullptr ? category->GetLevelGrid() : nullptr;
  const PCell* cell = grid != nullptr ? grid->GetCell(column, row) : nullptr;
  if (cell == nullptr) {
    return nullptr;
  }
  const PString style = cell->GetStyle();
  PCementCharDef* winner = nullptr;
  int best = -1;
  for (int i = 0; i < category->GetCharDefCount(); ++i) {
    PCharInfoDNode* info = category->GetCharDef(i);
    if (info == nullptr || !info->IsOfType(PCementCharDef::s_typeId)) {
      continue;
    }
    auto* definition = static_cast<PCementCharDef*>(info);
    // A cell without a style accepts definitions of any style; otherwise the definition must list
    // the cell's style.
    if (definition->GetCheckPriority() != checkPriority ||
        (!style.IsEmpty() && !definition->GetStyles().Contains(style.c_str()))) {
      continue;
    }
    // The pattern grids are built on first use. The second test drops a definition for which the
    // build produced none, since the match below dereferences them.
    if (!definition->HasCellGrids()) {
      definition->BuildCellGrids();
    }
    if (!definition->HasCellGrids()) {
      continue;
    }
    // Matching turns the definition itself, so its orientation is remembered and put back after
    // the four tries.
    const int current = definition->GetOrientation();
    for (int k = 0; k < 4; ++k) {
      definition->SelectOrientation(k);
      // The match starts one cell before the tile on both axes, so the tile sits one cell in from
      // the pattern's corner and its neighbours count: tile (7, 3) is matched from (6, 2).
      const int score = grid->Match(column - 1, row - 1, *definition->GetPatternGrid(),
                                    *definition->GetChecksGrid(), definition->GetStyles());
      // The strict comparison keeps the first of equal scores: 0, 3, 3, 1 picks orientation 1. As
      // best starts at -1, a score of 0 can win at priority 0 or below, but a positive priority
      // needs a score above 0, so four zeros place nothing there.
      if ((checkPriority <= 0 || score > 0) && score > best) {
        best = score;
        winner = definition;
        orientation = k;
      }
    }
    definition->SelectOrientation(current);
  }
  return winner;
}

void PCementLevelLocation::UpdateTile(PCementCharCategory* category, int column, int row,
                                      int checkPriority) {
  PLayer* layer = GetEditLayer();
  if (layer == nullptr) {
    return;
  }
  int orientation = 0;
  PCementCharDef* definition = FindBestTileDef(category, column, row, orientation, checkPriority);
  if (definition == nullptr) {
    return;
  }
  PString name;
  // The cell is part of the name: a definition "wall" at column 7, row 3 gives "wallTileRef_x7y3".
  name.Format("%sTileRef_x%dy%d", definition->GetName(), column, row);
  POCharRef* piece = PCementToolCreator::CreateCharRef(layer, definition, nullptr, name.c_str());
  // From here on the new piece's own definition is used, not the category's that won the match, so
  // position and orientation belong to this piece alone.
  PCementCharDef* placed = GetCementCharDef(piece);
  if (piece != nullptr && placed == nullptr) {
    PENGINE_WARNING("level editor: the piece '%s' has no definition of its own", name.c_str());
  }
  if (placed == nullptr) {
    return;
  }
  // Placing comes first because the stamping call is given no cell or orientation and depends on
  // what was set here.
  placed->PlaceAtCell(column, row, orientation);
  placed->StampIntoGrids(true);
}

void PCementLevelLocation::UpdateTilesInRect(PCementCharCategory* category, const int rect[4],
                                             int checkPriority) {
  PCementGrid* grid = category != nullptr ? category->GetLevelGrid() : nullptr;
  if (grid == nullptr) {
    return;
  }
  // Goes column by column, and each piece is stamped before the next cell is matched, so the order
  // of the cells can affect which tiles are chosen. Cells outside the grid are skipped, so the
  // rectangle may reach past its edges.
  for (int column = rect[0]; column <= rect[2]; ++column) {
    for (int row = rect[1]; row <= rect[3]; ++row) {
      if (grid->IsInside(column, row)) {
        UpdateTile(category, column, row, checkPriority);
      }
    }
  }
}

void PCementLevelLocation::UpdateTilesByPriority(PCementCharCategory* category, const int rect[4]) {
  const PStdArray<int>& priorities = PCementCharDef::GetRegisteredCheckPriorities();
  // Walks the registered priorities from last to first and finishes one priority in all categories
  // before the next, the given category going first each time. With priorities 0, 1, 2 and
  // categories A (given) and B the order is A2, B2, A1, B1, A0, B0. Without a given category they
  // simply take turns in registration order.
  for (int i = priorities.GetCount() - 1; i >= 0; --i) {
    const int priority = priorities[i];
    if (category != nullptr) {
      UpdateTilesInRect(category, rect, priority);
    }
    for (PCementCharCategory* other : m_charCategories) {
      if (other != nullptr && other != category) {
        UpdateTilesInRect(other, rect, priority);
      }
    }
  }
}
