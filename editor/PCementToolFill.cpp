// The fill tool (rectangles of painted cells and the smart placement around them) and the
// layers tool (the placed objects shown and hidden by their definitions' visibility layers).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/PMath.h"
#include "editor/PCementControllerMapping.h"
#include "editor/PCementCursor.h"
#include "editor/PCementDefs.h"
#include "editor/PCementGrid.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodePlain.h"
#include "gfx/PRessourceMaster.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "services/input/PControllerMaster.h"

namespace cement_fill {

constexpr int kFillButton = 16;
constexpr const char* kClear = "clear";

struct SStyle {
  const char* category;
  const char* style;
};
// The row position is the option index: the constructor copies both columns into arrays read with
// the same index, so reordering rows reorders the options. The kClear row names no category to
// paint; ApplyFill treats it as erasing.
constexpr SStyle kStyles[PCementToolFill::kStyleCount] = {
    {"platform", "tunnel"},
    {"platform", "default"},
    {"pavement", "green"},
    {"pavement", "pavement"},
    {"pavement", "sidewalk"},
    {"ground", "asphalt"},
    {kClear, ""},
};

// The cell line of a snapped coordinate from the grid origin's.
int CellOf(float value, float origin) {
  // Adding 0.5 before the cast rounds an offset at or above zero to the nearest whole unit, so
  // float noise cannot drop a point into the previous cell: 11.9999 becomes 12, not 11. The
  // division is then truncated to a cell line.
  return int(float(int(value - origin + 0.5f)) / PCementCharDef::kCellSize);
}

}  // namespace cement_fill

using namespace cement_fill;

PNODE_PLAIN_DEFINE(PCementToolFill, PCementTool, "CementToolFill");

PCementToolFill::PCementToolFill() {
  for (const SStyle& entry : kStyles) {
    m_categories.Add(entry.category);
    m_styles.Add(entry.style);
  }
  // The initial choice is looked up by style name, so renaming that row in the table requires the
  // same change here.
  m_current = m_styles.Find("asphalt");
}

// An index outside the list gives an empty string, never null, so the result can go straight to
// strcmp or a format.
const char* PCementToolFill::GetCategoryName(int index) const {
  return index >= 0 && index < m_categories.GetCount() ? m_categories[index].c_str() : "";
}

const char* PCementToolFill::GetStyleName(int index) const {
  return index >= 0 && index < m_styles.GetCount() ? m_styles[index].c_str() : "";
}

// The selected entry carries the mark: with the asphalt row current, its text is "ground-asphalt
// [X]" and the other rows end in " [ ]".
PString PCementToolFill::GetOptionText(int index) {
  if (index < 0 || index >= m_categories.GetCount()) {
    return PString();
  }
  PString text;
  text.Format("%s-%s%s", GetCategoryName(index), GetStyleName(index),
              index == m_current ? " [X]" : " [ ]");
  return text;
}

void PCementToolFill::SelectOption(int index) {
  if (index >= 0 && index < m_categories.GetCount()) {
    m_current = index;
  }
}

PVec3 PCementToolFill::SnapToGround(const PVec3& point) {
  PVec3 p = point;
  // Projection comes before snapping so that the final x and z are the ones lying on the kSnap
  // steps.
  ProjectToHeight(p, 0.0f);
  p.x = SnapToStep(p.x, kSnap);
  p.z = SnapToStep(p.z, kSnap);
  return p;
}

void PCementToolFill::PressAt(const PVec3& point) { m_start = SnapToGround(point); }

void PCementToolFill::DragTo(const PVec3& point) {
  // The end corner is stored before the size test, so ApplyFill sees the latest position even when
  // no outline is drawn.
  m_end = SnapToGround(point);
  // Both sides must exceed 0.1. Dragging from (4, 4) to (4, 8) leaves the x side at 0, so no
  // rectangle appears.
  if (!(std::fabs(m_start.x - m_end.x) > 0.1f && std::fabs(m_start.z - m_end.z) > 0.1f)) {
    return;
  }
  DrawRectangle(m_start, m_end);
}

void PCementToolFill::FrameMove(float dt) {
  PCementTool::FrameMove(dt);
  if (GetStateIndex() != SELECTED) {
    return;
  }
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  PCementCursor* cursor = PCementCursor::GetInstance();
  // These conditions gate the release as well as the press: letting go over a menu item or with
  // the pointer outside applies nothing.
  if (controller == nullptr || cursor == nullptr || cursor->IsCursorVisible() == 0 ||
      controller->IsPointerInside() == 0 ||
      PCementControllerMapping::IsMenuItemUnderCursor(controller)) {
    return;
  }
  // The press frame only fixes the start corner; the end corner follows in later frames while the
  // button is held.
  if (controller->WasButtonPressed(kFillButton) != 0) {
    PressAt(cursor->GetWorldPoint());
  } else if (controller->IsButtonDown(kFillButton) != 0) {
    DragTo(cursor->GetWorldPoint());
  }
  // Tested apart from the press and hold chain, so a release is handled even in a frame that also
  // reports one of those.
  if (controller->WasButtonReleased(kFillButton) != 0) {
    ApplyFill();
  }
}

// Turns the two stored corners into a cell rectangle, paints or clears it, then rebuilds the
// objects around it. Every early return comes before other grids or placed objects are touched.
void PCementToolFill::ApplyFill() {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (location == nullptr || m_current < 0 || m_current >= m_categories.GetCount()) {
    return;
  }
  const char* categoryName = GetCategoryName(m_current);
  const PVec3 origin = location->GetGridOrigin();
  const int c0 = CellOf(m_start.x, origin.x), r0 = CellOf(m_start.z, origin.z);
  const int c1 = CellOf(m_end.x, origin.x), r1 = CellOf(m_end.z, origin.z);
  // Sorting the corners lets the drag go in any direction: columns 7 to 3 become 3 to 7.
  const int colMin = std::min(c0, c1), colMax = std::max(c0, c1);
  const int rowMin = std::min(r0, r1), rowMax = std::max(r0, r1);

  // Stays null for a clearing rectangle, and is handed on that way to the calls at the end.
  PCementCharCategory* painted = nullptr;
  int area[4] = {colMin, rowMin, colMax, rowMax};
  if (std::strcmp(categoryName, kClear) != 0) {
    for (PCementCharCategory* category : location->GetCharCategories()) {
      if (category != nullptr && std::strcmp(category->GetName(), categoryName) == 0) {
        painted = category;
        break;
      }
    }
    PCementGrid* grid = painted != nullptr ? painted->GetLevelGrid() : nullptr;
    if (grid == nullptr) {
      return;
    }
    // Emptied first, so that the dirty rectangle read afterwards describes this fill alone.
    grid->EmptyDirtyRect();
    grid->FillRect(GetStyleName(m_current), colMin, rowMin, colMax, rowMax, true);
    // No cell painted (a click, or a rectangle wholly outside the grid): nothing to update.
    if (grid->IsDirtyRectEmpty()) {
      return;
    }
    // When painting, the update area becomes the dirty rectangle instead of the dragged one. The
    // min and max put each pair in order whichever way the grid reports it.
    area[0] = std::min(grid->GetDirtyMinColumn(), grid->GetDirtyMaxColumn());
    area[1] = std::min(grid->GetDirtyMinRow(), grid->GetDirtyMaxRow());
    area[2] = std::max(grid->GetDirtyMinColumn(), grid->GetDirtyMaxColumn());
    area[3] = std::max(grid->GetDirtyMinRow(), grid->GetDirtyMaxRow());
  } else {
    // A clearing rectangle with no cell inside the grids frees nothing and updates nothing.
    constexpr int kSize = PCementCharCategory::kLevelGridSize;
    // The upper bounds are exclusive. Columns 3 to 3 cover nothing, and columns -4 to 0 clip to 0
    // and 0, which is empty too.
    if (std::max(colMin, 0) >= std::min(colMax, kSize) ||
        std::max(rowMin, 0) >= std::min(rowMax, kSize)) {
      return;
    }
  }
  // Takes the dragged rectangle, not the update area, which is widened only afterwards.
  location->ClearOtherGridsInRect(colMin, rowMin, colMax, rowMax, painted);
  // The margin brings neighbouring cells into the update, since their placement can depend on the
  // cells just changed.
  area[0] -= kUpdateMargin;
  area[1] -= kUpdateMargin;
  area[2] += kUpdateMargin;
  area[3] += kUpdateMargin;
  // Release must precede the update: both cover the same area, and the reverse order would release
  // what had just been placed.
  location->ReleaseObjectsInRect(area, true);
  location->UpdateTilesByPriority(painted, area);
}

// ---------------------------------------------------------------------------------------
// The layers tool

PNODE_PLAIN_DEFINE(PCementToolLayers, PCementTool, "CementToolLayers");

void PCementToolLayers::InitOnce(PDNode* group) {
  PCementTool::InitOnce(group);
  BuildLayerNames();
}

void PCementToolLayers::BuildLayerNames() {
  if (PLevelCharacters* characters = GetCurrentLevelCharacters()) {
    BuildLayerNames(characters->GetCharDefCategories());
  } else {
    // Without level characters the list is still built, holding only the kOther entry.
    BuildLayerNames(PBaseArray<PCharInfoCategory>());
  }
}

// Names and flags are filled in step and share an index. Rebuilding sets every flag back to
// visible. Definitions with layers "a", none, "b", "a" give kOther, "a", "b".
void PCementToolLayers::BuildLayerNames(const PBaseArray<PCharInfoCategory>& categories) {
  m_optionNames.Clear();
  m_visible.clear();
  m_optionNames.Add(kOther);
  m_visible.push_back(1);
  for (PCharInfoCategory* category : categories) {
    for (int i = 0; category != nullptr && i < category->GetCharDefCount(); ++i) {
      PCharInfoDNode* info = category->GetCharDef(i);
      // The type check is what makes the cast below valid; other kinds of definition add no layer.
      if (info == nullptr || !info->IsOfType(PCementNodeDef::s_typeId)) {
        continue;
      }
      const char* layer = static_cast<PCementNodeDef*>(info)->GetVisibilityLayer();
      if (layer != nullptr && *layer != 0 && !m_optionNames.Contains(layer)) {
        m_optionNames.Add(layer);
        m_visible.push_back(1);
      }
    }
  }
}

bool PCementToolLayers::IsLayerVisible(int index) const {
  return index >= 0 && index < int(m_visible.size()) && m_visible[std::size_t(index)] != 0;
}

PString PCementToolLayers::GetOptionText(int index) {
  if (index < 0 || index >= m_optionNames.GetCount()) {
    return PString();
  }
  const char* name = m_optionNames[index].c_str();
  PString key;
  key.Format("/global/cement/layerName/%s", name);
  PRessourceMaster* resources = GetRessourceMaster();
  const char* localised = resources != nullptr ? resources->GetText(key.c_str(), 0) : nullptr;
  // The raw layer name is shown when there is no resource master or no text for the key.
  PString text(localised != nullptr ? localised : name);
  text += IsLayerVisible(index) ? " [x]" : " [ ]";
  return text;
}

// Flips one flag and pushes it to the matching direct children of the edit layer. Objects of other
// layers keep their state, and the flag flips even when there is no edit layer.
void PCementToolLayers::SelectOption(int index) {
  if (index < 0 || index >= m_optionNames.GetCount() || index >= int(m_visible.size())) {
    return;
  }
  int& flag = m_visible[std::size_t(index)];
  flag = flag != 0 ? 0 : 1;
  const char* name = m_optionNames[index].c_str();
  const bool other = std::strcmp(name, kOther) == 0;
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  PLayer* edited = location != nullptr ? location->GetEditLayer() : nullptr;
  for (int i = 0; edited != nullptr && i < edited->GetNumChildren(); ++i) {
    PDNode* child = edited->GetChild(i);
    if (child == nullptr || !child->IsOfType(POCharRef::s_typeId)) {
      continue;
    }
    auto* charRef = static_cast<POCharRef*>(child);
    PCharacter* character = charRef->GetCharacter();
    PCharInfoDNode* info = character != nullptr ? character->GetCharInfo() : nullptr;
    // Objects without a cement definition are skipped here, so not even kOther toggles them.
    if (info == nullptr || !info->IsOfType(PCementNodeDef::s_typeId)) {
      continue;
    }
    const char* layer = static_cast<PCementNodeDef*>(info)->GetVisibilityLayer();
    const bool empty = layer == nullptr || *layer == 0;
    // kOther gathers the definitions with no layer; any other option needs an exact,
    // case-sensitive name match.
    if ((other && empty) || (!empty && std::strcmp(layer, name) == 0)) {
      charRef->SetVisible(flag);
    }
  }
}
