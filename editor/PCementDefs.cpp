/*
 * Describes the placeable definitions of the level editor and their categories as attribute rows,
 * and turns a definition's text patterns into grids of 5-unit cells. A node definition answers for
 * move snap, random rotation and visibility layer itself, or passes the question to its category.
 * A char definition builds pattern and check grids for four quarter turns from its character's
 * box. It then maps between the placed object's position and a column, row and turn. Building
 * needs a custom level in play and a character found under the definition's name; until then the
 * grid pointers stay null and the turn cannot be selected.
 */
#include "editor/PCementDefs.h"

#include <cmath>

#include "core/PMath.h"
#include "editor/PCementGrid.h"
#include "engine/PNodeDescription.h"
#include "editor/PCementLevelLocation.h"
#include "engine/PSettings.h"
#include "engine/game/PGameStateBase.h"
#include "gfx/PMaterial.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PShape.h"

namespace {

// Without a current game state the answer is false, so code that runs before a game exists builds
// no grids.
bool PlaysCustomLevel() {
  PGameStateBase* state = GetCurrentGameState();
  return state != nullptr && state->GetPlayingCementLevel() != 0;
}

// The registered check priorities, ascending, each once.
PStdArray<int>& CheckPriorities() {
  // One list shared by all char definitions, created on the first call, so a definition may
  // register at any point of start-up.
  static PStdArray<int> priorities;
  return priorities;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Category

PNODE_DESCRIPTION(PCementCharCategory) {
  using T = PCementCharCategory;
  static void SetLayer(T & category, const char* layer) { category.SetVisibilityLayer(layer); }
  // The qualified call reads the category's own layer and bypasses any override; Clone reads it
  // the same way.
  static const char* GetLayer(T & category) {
    return category.PCharInfoCategory::GetVisibilityLayer();
  }
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::m_snapToZeroY, &T::m_snapToZeroY>("SnapToZeroY").Listed(3),
      Attr::Float<&T::m_moveSnap, &T::m_moveSnap>("MoveSnap").Listed(4),
      Attr::Bool<&T::m_randomRotation, &T::m_randomRotation>("RandomRotation").Listed(5),
      Attr::String<&GetLayer, &SetLayer>("VisibilityLayer").Listed(6),
      Attr::Bool<&T::m_showInCharRefBrowser, &T::m_showInCharRefBrowser>("ShowInCharRefBrowser")
          .Listed(7),
      Script::Method<+[](T& category) { return &category.m_gridsToObey; }>("GetGridsToObey"),
      Script::Method<+[](T& category) { return &category.m_dontClearGrids; }>("GetDontClearGrids"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementCharCategory", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementCharCategory);

// The category owns its level grid. Clone does not hand the pointer to the copy, as two owners
// would delete the same grid.
PCementCharCategory::~PCementCharCategory() { delete m_levelGrid; }

// A null target means a new node with the same name. A target of another type still gets the base
// part and is returned without the fields of this class.
PNode* PCementCharCategory::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PCharInfoCategory::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto& copy = static_cast<PCementCharCategory&>(*target);
    copy.m_snapToZeroY = m_snapToZeroY;
    copy.m_moveSnap = m_moveSnap;
    copy.m_randomRotation = m_randomRotation;
    copy.SetVisibilityLayer(PCharInfoCategory::GetVisibilityLayer());
  }
  return target;
}

// One definition with a non-empty cell pattern is enough. Null slots and definitions of other
// types are skipped, which also guards the cast.
bool PCementCharCategory::HasPatternedDefinition() const {
  for (int i = 0; i < GetCharDefCount(); ++i) {
    PCharInfoDNode* definition = GetCharDef(i);
    if (definition != nullptr && definition->IsOfType(PCementCharDef::s_typeId) &&
        static_cast<PCementCharDef*>(definition)->GetCellPattern().GetCount() > 0) {
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Node definition

PNODE_DESCRIPTION(PCementNodeDef) {
  using T = PCementNodeDef;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_moveSnap, &T::m_moveSnap>("MoveSnap").Listed(14),
      Attr::Bool<&T::m_randomRotation, &T::SetRandomRotation>("RandomRotation").Listed(15),
      Attr::Float<&T::m_randomRotationDegree, &T::m_randomRotationDegree>("RandomRotationDegree")
          .Listed(16),
      Attr::String<&T::m_visibilityLayer, &T::m_visibilityLayer>("VisibilityLayer").Listed(17),
      Attr::Bool<&T::m_showInCharRefBrowser, &T::m_showInCharRefBrowser>("ShowInCharRefBrowser")
          .Listed(18),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementNodeDef", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementNodeDef);

PNode* PCementNodeDef::Clone(PNode* target) {
  // The copy counts its rotation flag as given, so GetRandomRotation on it answers from its own
  // field and no longer asks the category.
  return PCloneFromRows<PCharInfoDNode>(*this, target, [](PCementNodeDef&, PCementNodeDef& copy) {
    copy.m_randomRotationGiven = true;
  });
}

// Setting the flag to 0 also counts as given; that is how a definition turns random rotation off
// under a category that has it on.
void PCementNodeDef::SetRandomRotation(int flag) {
  m_randomRotation = flag;
  m_randomRotationGiven = true;
}

PCementCharCategory* PCementNodeDef::GetCementCategory() const {
  PCharInfoCategory* category = GetCategory();
  return category != nullptr && category->IsOfType(PCementCharCategory::s_typeId)
             ? static_cast<PCementCharCategory*>(category)
             : nullptr;
}

// A negative snap means not set. Zero is a value of its own and hides the category's: own 0 with
// category 5 gives 0, own -1 with category 5 gives 5. Without a cement category the negative value
// itself is returned.
float PCementNodeDef::GetMoveSnap() const {
  if (m_moveSnap >= 0.0f) {
    return m_moveSnap;
  }
  PCementCharCategory* category = GetCementCategory();
  return category != nullptr ? category->GetMoveSnap() : m_moveSnap;
}

int PCementNodeDef::GetRandomRotation() const {
  if (m_randomRotationGiven) {
    return m_randomRotation;
  }
  PCementCharCategory* category = GetCementCategory();
  return category != nullptr ? category->GetRandomRotation() : m_randomRotation;
}

// An empty layer counts as not set and falls back to the category's own layer, then to an empty
// string. The pointer may lead into this definition's string, so do not keep it across a change of
// the layer.
const char* PCementNodeDef::GetVisibilityLayer() const {
  if (!m_visibilityLayer.IsEmpty()) {
    return m_visibilityLayer.c_str();
  }
  PCementCharCategory* category = GetCementCategory();
  return category != nullptr ? category->PCharInfoCategory::GetVisibilityLayer() : "";
}

PNODE_DESCRIPTION(PCementLayerDef) {
  static constexpr PClassDescription kDescription{.typeName = "CementLayerDef",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementLayerDef);

PNode* PCementLayerDef::Clone(PNode* target) {
  return PCloneFromRows<PCementNodeDef>(*this, target);
}

// ---------------------------------------------------------------------------------------
// Char definition

PNODE_DESCRIPTION(PCementCharDef) {
  using T = PCementCharDef;
  // Reading goes through the getter while writing sets the field directly, so a read need not
  // return the raw field.
  static int ReportAttaches(T & definition) { return definition.GetAttachesToDynamic(); }
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&T::m_entities, &T::m_entities>("Entities").Listed(19),
      Attr::Bool<&ReportAttaches, &T::m_attachesToDynamic>("AttachesToDynamic").Listed(20),
      Attr::Bool<&T::m_deleteable, &T::m_deleteable>("Deleteable").Listed(21),
      Attr::Bool<&T::m_selectable, &T::m_selectable>("Selectable").Listed(22),
      Attr::Bool<&T::m_cloneable, &T::m_cloneable>("Cloneable").Listed(23),
      Attr::Bool<&T::m_scalable, &T::m_scalable>("Scalable").Listed(24),
      Attr::Bool<&T::m_smartGridUpdate, &T::m_smartGridUpdate>("SmartGridUpdate").Listed(25),
      Attr::Float<&T::m_attachOffsetAngleY, &T::m_attachOffsetAngleY>("AttachOffsetAngleY")
          .Listed(26),
      Attr::Float<&T::m_paintDistanceFactor, &T::m_paintDistanceFactor>("PaintDistanceFactor")
          .Listed(27),
      Attr::StringList<&T::m_cellPattern, &T::m_cellPattern>("CellPattern").Listed(28),
      Attr::StringList<&T::m_cellChecks, &T::m_cellChecks>("CellChecks").Listed(29),
      Attr::StringList<&T::m_styles, &T::m_styles>("Styles").Listed(30),
      Attr::Int<&T::m_checkPriority, &T::SetCheckPriority>("CheckPriority").Listed(31),
      Attr::Bool<&T::m_stackable, &T::m_stackable>("Stackable").Listed(32),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementCharDef", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementCharDef);

PCementCharDef::~PCementCharDef() { ReleaseGrids(); }

// Deletes the eight grids of the two arrays. The current pointers only alias entries of those
// arrays, so they are cleared and not deleted; a null m_patternGrid also lets the grids be built
// again.
void PCementCharDef::ReleaseGrids() {
  for (int k = 0; k < 4; ++k) {
    delete m_patternGrids[k];
    delete m_checksGrids[k];
    m_patternGrids[k] = nullptr;
    m_checksGrids[k] = nullptr;
  }
  m_patternGrid = nullptr;
  m_checksGrid = nullptr;
}

namespace {
// The target is emptied first, so the two lists must be different objects.
void CopyList(const PStringArray& from, PStringArray& to) {
  to.Clear();
  for (int i = 0; i < from.GetCount(); ++i) {
    to.Add(from[i].c_str());
  }
}
}  // namespace

// By hand: copying the rows would set CheckPriority, which registers it.
PNode* PCementCharDef::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PCementNodeDef::Clone(target);
  if (!target->IsOfType(s_typeId)) {
    return target;
  }
  auto& copy = static_cast<PCementCharDef&>(*target);
  CopyList(m_entities, copy.m_entities);
  // Stores the getter's answer in the copy, not the raw field.
  copy.m_attachesToDynamic = GetAttachesToDynamic();
  copy.m_deleteable = m_deleteable;
  copy.m_selectable = m_selectable;
  copy.m_cloneable = m_cloneable;
  copy.m_scalable = m_scalable;
  copy.m_smartGridUpdate = m_smartGridUpdate;
  copy.m_stackable = m_stackable;
  copy.m_attachOffsetAngleY = m_attachOffsetAngleY;
  copy.m_paintDistanceFactor = m_paintDistanceFactor;
  // Outside a custom level the copy keeps the cell lists it had. The grids are not copied in
  // either case: each definition deletes its own, and the copy builds them from its lists.
  if (PlaysCustomLevel()) {
    CopyList(m_cellChecks, copy.m_cellChecks);
    CopyList(m_cellPattern, copy.m_cellPattern);
    CopyList(m_styles, copy.m_styles);
  }
  return target;
}

void PCementCharDef::SetCheckPriority(int priority) {
  m_checkPriority = priority;
  RegisterCheckPriority();
}

// Keeps the list sorted and free of duplicates. With 1 and 5 registered, 3 passes 1, meets 5 and
// goes in at index 1, giving 1, 3, 5; a second 3 changes nothing.
void PCementCharDef::RegisterCheckPriority() const {
  PStdArray<int>& priorities = CheckPriorities();
  const int n = priorities.GetCount();
  // Handles the empty list and a new highest value. Past this point the last entry is at least the
  // new priority, so the loop below always ends in one of its returns.
  if (n == 0 || priorities[n - 1] < m_checkPriority) {
    priorities.Add(m_checkPriority);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (priorities[i] == m_checkPriority) {
      return;
    }
    if (priorities[i] > m_checkPriority) {
      priorities.Insert(i, m_checkPriority);
      return;
    }
  }
}

const PStdArray<int>& PCementCharDef::GetRegisteredCheckPriorities() { return CheckPriorities(); }

void PCementCharDef::ResetRegisteredCheckPriorities() { CheckPriorities().Clear(); }

int PCementCharDef::FootprintCells(float extent) { return int(extent + 0.5f) / 5; }

// Takes the x and z of the object's turned x axis and returns the quarter turn 0 to 3: (1, 0) is
// 0, (0, -1) is 1, (-1, 0) is 2 and (0, 1) is 3. The order of the tests settles diagonals: (-0.7,
// 0.7) gives 3 because z is tested first.
int PCementCharDef::OrientationOfAxis(float vx, float vz) {
  if (vz > 0.5f) {
    return 3;
  }
  if (vx < -0.5f) {
    return 2;
  }
  if (vz < -0.5f) {
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// Binding, footprints and placed objects

void PCementCharCategory::BindDefinitions() {
  PCharInfoCategory::BindDefinitions();
  const bool custom = PlaysCustomLevel();
  const bool editorMode = GetSettings()->GetStartCement() != 0;
  // An existing grid ends the call here, so the grid is made once and a repeated bind does not
  // register the category again.
  if ((!custom && !editorMode) || m_levelGrid != nullptr || !HasPatternedDefinition()) {
    return;
  }
  m_levelGrid = PCementGrid::CreateNamed(GetName());
  if (m_levelGrid != nullptr) {
    m_levelGrid->SetWidth(kLevelGridSize);
    m_levelGrid->SetHeight(kLevelGridSize);
    m_levelGrid->Allocate();
  }
  // In editor mode without a custom level the grid is made but not added to the level location.
  if (custom && m_levelGrid != nullptr) {
    if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
      location->AddCharCategory(this);
    }
  }
}

void PCementCharDef::InitOnce(PDNode* group) {
  PCementNodeDef::InitOnce(group);
  BuildCellGrids();
}

PCharacter* PCementCharDef::FindCharacter() const {
  PLevel* level = GetCurrentLevel();
  PNode* node = level != nullptr ? level->GetLevelCharacters() : nullptr;
  if (node == nullptr || !node->IsOfType(PLevelCharacters::s_typeId)) {
    return nullptr;
  }
  return static_cast<PLevelCharacters*>(node)->GetCharacterByName(GetName());
}

// Each early return leaves m_patternGrid null, so a later call can try again once the level and
// its character exist; PlaceAtCell relies on this.
void PCementCharDef::BuildCellGrids() {
  if (!PlaysCustomLevel() || m_cellPattern.GetCount() == 0 || m_patternGrid != nullptr) {
    return;
  }
  PCharacter* character = FindCharacter();
  if (character == nullptr) {
    return;
  }
  PBoundingBox* box = nullptr;
  if (PDNode* bbox = character->GetObjectByName("characterBBox")) {
    if (bbox->IsOfType(PObject::s_typeId)) {
      box = static_cast<PObject*>(bbox)->GetLocalBoundingBox();
    }
  }
  // The object named characterBBox decides the footprint when it has a box; the root object's box
  // is the fallback.
  if (box == nullptr && character->GetRootObject() != nullptr) {
    box = character->GetRootObject()->GetLocalBoundingBox();
  }
  if (box == nullptr) {
    return;
  }
  BuildCellGridsForBox(box->GetMax().x - box->GetMin().x, box->GetMax().z - box->GetMin().z);
}

// Sizes are in world units. A box of 10 by 15 gives a pattern grid of 2 by 3 cells and a checks
// grid of 4 by 5. Does nothing when the grids are already built, so new sizes need ReleaseGrids
// first.
void PCementCharDef::BuildCellGridsForBox(float sizeX, float sizeZ) {
  if (m_cellPattern.GetCount() == 0 || m_patternGrid != nullptr) {
    return;
  }
  m_footprintWidth = FootprintCells(sizeX);
  m_footprintHeight = FootprintCells(sizeZ);
  m_checksType3 = false;
  for (int i = 0; i < m_cellChecks.GetCount(); ++i) {
    m_checksType3 = m_checksType3 || m_cellChecks[i].Contains("2");
  }
  RegisterCheckPriority();
  const auto make = [this](int width, int height, const PStringArray& texts) {
    PCementGrid* grid = PCementGrid::CreateNamed(GetName());
    grid->SetWidth(width);
    grid->SetHeight(height);
    grid->Allocate();
    grid->FillFromPattern(texts, this);
    return grid;
  };
  m_patternGrids[0] = make(m_footprintWidth, m_footprintHeight, m_cellPattern);
  m_checksGrids[0] = make(m_footprintWidth + 2, m_footprintHeight + 2, m_cellChecks);
  // Each grid is the previous one turned once more, so index k holds k quarter turns and the loop
  // must run upwards. The footprint width and height stay those of turn 0.
  for (int k = 1; k < 4; ++k) {
    m_patternGrids[k] = m_patternGrids[k - 1]->CloneRotated(true);
    m_checksGrids[k] = m_checksGrids[k - 1]->CloneRotated(true);
  }
  m_orientation = 0;
  m_patternGrid = m_patternGrids[0];
  m_checksGrid = m_checksGrids[0];
}

// A turn outside 0 to 3, or one whose grids are not built, leaves the current orientation and
// grids as they were.
void PCementCharDef::SelectOrientation(int k) {
  if (k < 0 || k > 3 || m_patternGrids[k] == nullptr) {
    return;
  }
  m_orientation = k;
  m_patternGrid = m_patternGrids[k];
  m_checksGrid = m_checksGrids[k];
}

// The parent group is tried only when there is no owner. An owner that is not a character gives
// null.
PCharacter* PCementCharDef::GetOwnerCharacter() const {
  // The level characters' copies hang in their character without an owner of their own.
  PNode* owner = GetOwner();
  if (owner == nullptr) {
    owner = const_cast<PCementCharDef*>(this)->GetParentGroup();
  }
  return owner != nullptr && owner->IsOfType(PCharacter::s_typeId) ? static_cast<PCharacter*>(owner)
                                                                   : nullptr;
}

// A non-null result implies that GetOwnerCharacter is non-null too; the methods below use the
// character on that basis.
POCharRef* PCementCharDef::GetPlacedObject() const {
  PCharacter* character = GetOwnerCharacter();
  return character != nullptr ? character->GetCharRef() : nullptr;
}

namespace {
PVec3 GridOrigin() {
  if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    return location->GetEditArea().GetMin();
  }
  return PCementLevelLocation::kEditAreaMin;
}
}  // namespace

// The distance from the object's position to the low x and z corner of its character's box,
// snapped to steps of 2.5, half a cell. It depends on how the object is turned, so read it again
// after a rotation.
PVec3 PCementCharDef::GetAnchorOffset() const {
  POCharRef* object = GetPlacedObject();
  if (object == nullptr) {
    return PVec3{};
  }
  PCharacter* character = GetOwnerCharacter();
  PBoundingBox box;
  character->GetBoundingBox(box);
  const PVec3& p = object->GetPosition();
  return PVec3{SnapToStep(box.GetMin().x - p.x, 2.5f), 0.0f,
               SnapToStep(box.GetMin().z - p.z, 2.5f)};
}

// Finds the cell of the box's low corner, not of the object's position. With the origin at 0,
// position 17.5 and offset -7.5 the sum is 10.5, which truncates to 10 and gives column 2. The
// half unit absorbs small float errors just below a cell border. Without a placed object the
// result is also 0, so 0 alone does not prove a placement.
int PCementCharDef::GetGridColumn() const {
  POCharRef* object = GetPlacedObject();
  if (object == nullptr) {
    return 0;
  }
  return int(object->GetPosition().x - GridOrigin().x + GetAnchorOffset().x + 0.5f) / 5;
}

int PCementCharDef::GetGridRow() const {
  POCharRef* object = GetPlacedObject();
  if (object == nullptr) {
    return 0;
  }
  return int(object->GetPosition().z - GridOrigin().z + GetAnchorOffset().z + 0.5f) / 5;
}

// The inverse of GetGridColumn and GetGridRow: subtracting the offset puts the box's low corner on
// the cell's corner. With the origin at 0, 5-unit cells, column 2 and offset -7.5, x becomes 10 +
// 7.5 = 17.5. The height is set to the origin's.
void PCementCharDef::PlaceAtCell(int column, int row, int k) {
  POCharRef* object = GetPlacedObject();
  if (object == nullptr) {
    return;
  }
  PMatrix rotation;
  MatrixRotationY(rotation, float(k) * 1.5707964f);
  object->SetRotationMatrix(rotation);
  // The turn needs the grids: a fresh copy builds them on first need.
  if (!HasCellGrids()) {
    BuildCellGrids();
  }
  SelectOrientation(k);
  // Taken after the rotation, because a quarter turn of an oblong object moves the low corner
  // relative to its position.
  const PVec3 o = GetAnchorOffset();
  const PVec3 origin = GridOrigin();
  object->SetPosition(PVec3{origin.x + kCellSize * float(column) - o.x, origin.y,
                            origin.z + kCellSize * float(row) - o.z});
}

// Brings the selected grids in line with an object that was turned by other means than
// PlaceAtCell. It has no effect until the grids are built.
void PCementCharDef::UpdateOrientationFromTransform() {
  POCharRef* object = GetPlacedObject();
  if (object == nullptr) {
    return;
  }
  const PMatrix& world = object->GetWorldMatrix();
  SelectOrientation(OrientationOfAxis(world.m[0], world.m[2]));
}

void PCementCharDef::HideFadeInShapes() {
  PCharacter* character = GetOwnerCharacter();
  // This check also covers a null character, since a placed object is reached through it; it must
  // stay ahead of the first use of the character.
  if (GetPlacedObject() == nullptr) {
    return;
  }
  PNodeHandleArray<PShape>& shapes = character->GetShapes();
  for (int i = 0; i < shapes.GetCount(); ++i) {
    PShape* shape = shapes.Get(i);
    PMaterial* material = shape != nullptr ? shape->GetMainMaterial() : nullptr;
    // Matches the end of the material name, so any prefix is accepted. Shapes without a main
    // material keep their visibility.
    if (material != nullptr && PString(material->GetName()).EndsWith("fadeIn")) {
      shape->SetVisible(0);
    }
  }
}
