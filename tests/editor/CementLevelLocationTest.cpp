// The editor level location: its selection, deleting it (grid pieces, curve points and plain
// objects), the placed pieces on a category grid, its states with the bloom and the controls
// switch, and the walkability boundary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/PCementDefs.h"
#include "editor/PCementGrid.h"
#include "editor/PCementHistory.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "gamemodule/GameStateFixture.h"
#include "gfx/queues/PShaderParam.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObject.h"

namespace {

// Counts the selection events of the location.
class SelectionListener : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (groupId == eCementEvent::kGroupId && eventId == eCementEvent::eNodeSelectionChanged) {
      ++changes;
    }
    return 1;
  }
  int changes = 0;
};

class CementLevelLocationTest : public GameStateFixture {
 protected:
  void SetUp() override {
    GameStateFixture::SetUp();
    // Categories make their level grids while a custom level plays.
    m_state->SetPlayingCementLevel(1);
    m_location = PCementLevelLocation::CreateNamed("editor");
    m_layer = PLayer::Create("edited");
    m_location->SetEditLayer(m_layer);
    m_location->RegisterEventIdListener(eCementEvent::eNodeSelectionChanged, &m_listener);
    m_history = PCementHistoryManager::CreateNamed("history");
    m_category = PCementCharCategory::CreateNamed("pavement");
    // A patterned template gives the category its grid.
    auto* tile = PCementCharDef::CreateNamed("tile");
    tile->GetCellPattern().Add("1");
    m_category->AddCharDef(tile);
    m_category->BindDefinitions();
    ASSERT_NE(m_category->GetLevelGrid(), nullptr);
    m_location->AddCharCategory(m_category);
  }
  void TearDown() override {
    delete m_history;
    m_layer->FinalCleanup();
    delete m_layer;
    delete m_location;
    delete m_category;
    PCementLevelLocation::ResetBloomStore();
    GameStateFixture::TearDown();
  }

  PCementGrid& Grid() { return *m_category->GetLevelGrid(); }

  // A plain placed object with a character of its own.
  POCharRef* Place(const char* name, const char* file = "crate") {
    POCharRef* object = POCharRef::CreateNamed(name);
    object->CreateFrame();
    object->SetCharFileName(file);
    m_layer->AddChild(object);
    PCharacter::CreateNamed(file)->AttachCharRef(object);
    return object;
  }

  // A grid piece of width x height cells whose box corner stands at the cell, its pattern
  // all '1', painting style "road".
  POCharRef* PlacePiece(const char* name, int column, int row, int width, int height) {
    POCharRef* object = POCharRef::CreateNamed(name);
    object->CreateFrame();
    object->SetCharFileName("piece");
    const PVec3 origin = m_location->GetGridOrigin();
    object->SetPosition(PVec3{origin.x + 5.0f * column, 0.0f, origin.z + 5.0f * row});
    m_layer->AddChild(object);
    PCharacter* character = PCharacter::CreateNamed("piece");
    PObject* root = PObject::CreateNamed("root");
    root->CreateFrame();
    root->SetLocalBoxFrozen(1);
    root->GetLocalBoundingBox()->Set(PVec3{0.1f, 0.0f, 0.1f},
                                     PVec3{5.0f * width - 0.1f, 1.0f, 5.0f * height - 0.1f});
    character->AddChild(root);
    auto* definition = PCementCharDef::CreateNamed("piece");
    for (int i = 0; i < width * height; ++i) {
      definition->GetCellPattern().Add("1");
    }
    definition->GetStyles().Add("road");
    definition->SetCategory(m_category);
    definition->BuildCellGridsForBox(5.0f * width, 5.0f * height);
    character->AddChild(definition);
    character->SetCharInfo(definition);
    definition->SetOwner(character);
    character->AttachCharRef(object);
    return object;
  }

  int TypeAt(int column, int row) { return Grid().GetCell(column, row)->GetType(); }

  PCementLevelLocation* m_location = nullptr;
  PLayer* m_layer = nullptr;
  PCementHistoryManager* m_history = nullptr;
  PCementCharCategory* m_category = nullptr;
  SelectionListener m_listener;
};

TEST_F(CementLevelLocationTest, TheSelectionKeepsOrderAndThrowsOncePerChange) {
  POCharRef* a = Place("a");
  POCharRef* b = Place("b");
  POCharRef* c = Place("c");
  m_location->AddToSelection(a, false);
  m_location->AddToSelection(a, false);
  m_location->AddToSelection(b, false);
  m_location->AddToSelection(c, false);
  EXPECT_EQ(m_listener.changes, 3);
  EXPECT_EQ(m_location->GetLastSelectedCharRef(), c);
  m_location->ClearSelectionExcept(b);
  EXPECT_EQ(m_listener.changes, 5);
  EXPECT_EQ(m_location->GetSelectionCount(), 1);
  EXPECT_TRUE(m_location->IsSelected(b));
  m_location->RemoveFromSelection(a);  // not selected: no event
  EXPECT_EQ(m_listener.changes, 5);
  // Hidden char refs, and those whose definition is not selectable, only when forced.
  c->SetVisible(0);
  m_location->AddToSelection(c, false);
  EXPECT_FALSE(m_location->IsSelected(c));
  m_location->AddToSelection(c, true);
  EXPECT_TRUE(m_location->IsSelected(c));
  EXPECT_EQ(m_location->GetLastSelected(), c);
}

// Deleting curve point x takes xCurvePoint1 and xCurvePoint2 with it, and no undo record;
// a plain object goes into the history, where undo brings it back.
TEST_F(CementLevelLocationTest, DeletingACurvePointTakesItsFurtherPointsWithoutUndo) {
  POCharRef* x = Place("x", "curvePoint");
  PObject* first = PObject::CreateNamed("xCurvePoint1");
  PObject* second = PObject::CreateNamed("xCurvePoint2");
  PObject* other = PObject::CreateNamed("xCurvePoint4");
  for (PObject* point : {first, second, other}) {
    point->CreateFrame();
    m_layer->AddChild(point);
  }
  POCharRef* crate = Place("crate");
  PNodeHandle<POCharRef> xHandle(x);
  // A move of the curve point recorded earlier must not reach it once it is gone.
  PCementHistoryManager::RecordMove(x, PVec3{0, 0, 0}, PVec3{5, 0, 0});
  m_location->AddToSelection(x, false);
  m_location->AddToSelection(crate, false);
  PCementLevelLocation::DeleteSelection(false);
  EXPECT_EQ(xHandle.Get(), nullptr);
  EXPECT_EQ(m_layer->GetObjectByName("xCurvePoint1"), nullptr);
  EXPECT_EQ(m_layer->GetObjectByName("xCurvePoint2"), nullptr);
  EXPECT_EQ(m_layer->GetObjectByName("xCurvePoint4"), other);
  EXPECT_EQ(m_location->GetSelectionCount(), 0);
  EXPECT_EQ(crate->GetParent(), nullptr);
  ASSERT_EQ(m_history->GetRecordCount(), 2);
  EXPECT_STREQ(m_history->GetCurrentRecord()->GetDescription(), "Deleted crate");
  m_history->UndoHistory();
  EXPECT_EQ(crate->GetParent(), m_layer);
  m_history->UndoHistory();  // the move of the destroyed curve point: nothing
  EXPECT_EQ(m_history->GetCurrentIndex(), -1);
}

TEST_F(CementLevelLocationTest, DeletingAGridPieceFreesOrKeepsItsCells) {
  for (bool keepCells : {false, true}) {
    POCharRef* piece = PlacePiece("piece", 10, 20, 2, 1);
    Grid().FillRect("road", 10, 20, 12, 21, false);
    Grid().Stamp(GetCementCharDef(piece), true);
    ASSERT_EQ(Grid().GetCell(11, 20)->GetOwner(), GetCementCharDef(piece)) << keepCells;
    EXPECT_TRUE(m_location->SelectionHasGridPiece() == false);
    m_location->AddToSelection(piece, false);
    EXPECT_TRUE(m_location->SelectionHasGridPiece());
    PCementLevelLocation::DeleteSelection(keepCells);
    EXPECT_EQ(m_layer->GetObjectByName("piece"), nullptr);
    EXPECT_EQ(m_history->GetRecordCount(), 0) << "a grid piece is not undoable";
    EXPECT_EQ(TypeAt(10, 20), keepCells ? 1 : 0);
    EXPECT_EQ(TypeAt(11, 20), keepCells ? 1 : 0);
    EXPECT_FALSE(Grid().GetCell(10, 20)->HasOwner());
    Grid().ClearAll();
  }
}

// A fill that cuts through a placed piece deletes it; with release first the piece's cells
// outside the rectangle stay painted, without it they become free.
TEST_F(CementLevelLocationTest, AFillCuttingAPieceDeletesIt) {
  for (bool release : {false, true}) {
    POCharRef* piece = PlacePiece("piece", 3, 3, 2, 1);
    PNodeHandle<POCharRef> handle(piece);
    Grid().FillRect("road", 3, 3, 5, 4, false);
    Grid().Stamp(GetCementCharDef(piece), true);
    Grid().EmptyDirtyRect();
    Grid().FillRect("grass", 4, 3, 6, 5, release);
    EXPECT_EQ(handle.Get(), nullptr) << release;
    EXPECT_EQ(TypeAt(3, 3), release ? 1 : 0) << release;
    EXPECT_EQ(Grid().GetCell(4, 3)->GetStyle(), "grass");
    EXPECT_EQ(TypeAt(5, 4), 1);
    // The deleted piece's own cell widens the dirty rectangle either way.
    EXPECT_EQ(Grid().GetDirtyMinColumn(), 3);
    EXPECT_EQ(Grid().GetDirtyMaxRow(), 4);
    Grid().ClearAll();
  }
}

// A stamp over an owned cell displaces (deletes) the owner; a footprint that is owned no
// longer matches.
TEST_F(CementLevelLocationTest, AStampDisplacesWhatStoodThere) {
  Grid().FillRect("road", 0, 0, 10, 10, false);
  POCharRef* wide = PlacePiece("wide", 2, 2, 2, 1);
  Grid().Stamp(GetCementCharDef(wide), true);
  PCementCharDef* wideDef = GetCementCharDef(wide);
  EXPECT_EQ(Grid().Match(2, 1, *wideDef->GetPatternGrid(), *wideDef->GetChecksGrid(),
                         wideDef->GetStyles()),
            -1);
  PNodeHandle<POCharRef> handle(wide);
  POCharRef* small = PlacePiece("small", 3, 2, 1, 1);
  Grid().Stamp(GetCementCharDef(small), true);
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(Grid().GetCell(3, 2)->GetOwner(), GetCementCharDef(small));
  // The displaced piece's other cell stays painted, free of owners.
  EXPECT_EQ(TypeAt(2, 2), 1);
  EXPECT_FALSE(Grid().GetCell(2, 2)->HasOwner());
}

// A pattern piece of the category: 1 x 1, painting "road", with the checks rows given from
// the smallest z, in check pass 1 (only a matching neighbourhood counts).
PCementCharDef* AddTile(PCementCharCategory* category, const char* name,
                        std::initializer_list<const char*> checks) {
  auto* tile = PCementCharDef::CreateNamed(name);
  tile->GetCellPattern().Add("1");
  for (const char* row : checks) {
    for (const char* c = row; *c != '\0'; ++c) {
      const char cell[2] = {*c, '\0'};
      tile->GetCellChecks().Add(cell);
    }
  }
  tile->GetStyles().Add("road");
  tile->SetCheckPriority(1);
  tile->BuildCellGridsForBox(5.0f, 5.0f);
  category->AddCharDef(tile);
  return tile;
}

// Every cell of a painted 3 x 3 area gets the piece and turn its neighbourhood asks for: the
// middle the full tile, the sides a side turned outward, the corners a corner.
TEST_F(CementLevelLocationTest, APaintedSquareChoosesItsPiecesAndTurns) {
  AddTile(m_category, "full", {"111", "111", "111"});
  AddTile(m_category, "side", {"x0x", "111", "x1x"});
  AddTile(m_category, "corner", {"x0x", "011", "x1x"});
  Grid().FillRect("road", 10, 10, 13, 13, false);
  struct Expected {
    int column, row;
    const char* piece;
    int turn;
  };
  const Expected expected[] = {
      {10, 10, "corner", 0}, {11, 10, "side", 0}, {12, 10, "corner", 3},
      {10, 11, "side", 1},   {11, 11, "full", 0}, {12, 11, "side", 3},
      {10, 12, "corner", 1}, {11, 12, "side", 2}, {12, 12, "corner", 2},
  };
  for (const Expected& e : expected) {
    int turn = -1;
    PCementCharDef* piece = m_location->FindBestTileDef(m_category, e.column, e.row, turn, 1);
    ASSERT_NE(piece, nullptr) << e.column << "," << e.row;
    EXPECT_STREQ(piece->GetName(), e.piece) << e.column << "," << e.row;
    EXPECT_EQ(turn, e.turn) << e.column << "," << e.row;
  }
  // Outside the square nothing fits in pass 1; pass 0 has no pieces here.
  int turn = -1;
  EXPECT_EQ(m_location->FindBestTileDef(m_category, 13, 11, turn, 1), nullptr);
  EXPECT_EQ(turn, 0);
  EXPECT_EQ(m_location->FindBestTileDef(m_category, 11, 11, turn, 0), nullptr);
}

TEST_F(CementLevelLocationTest, PatternTextsFillTheCellsAndShortListsReadAsFree) {
  PlacePiece("piece", 0, 0, 1, 1);
  PCementGrid grid;
  grid.SetWidth(2);
  grid.SetHeight(2);
  grid.Allocate();
  auto* definition = PCementCharDef::CreateNamed("def");
  definition->GetStyles().Add("road");
  definition->GetStyles().Add("dirt");
  PStringArray texts;
  texts.Add("1");
  texts.Add("x");
  texts.Add("2");  // the fourth entry is missing
  grid.GetCell(1, 1)->SetType(1);
  grid.FillFromPattern(texts, definition);
  EXPECT_EQ(grid.GetCell(0, 0)->GetType(), 1);
  EXPECT_EQ(grid.GetCell(0, 0)->GetStyle(), "road");
  EXPECT_EQ(grid.GetCell(1, 0)->GetType(), 2);
  EXPECT_EQ(grid.GetCell(0, 1)->GetType(), 3);
  EXPECT_EQ(grid.GetCell(0, 1)->GetStyle(), "");
  EXPECT_EQ(grid.GetCell(1, 1)->GetType(), 0);
  EXPECT_EQ(grid.GetCell(1, 1)->GetOwner(), definition);
  delete definition;
  EXPECT_EQ(grid.GetCell(0, 0)->GetOwner(), nullptr) << "cells do not keep a gone owner";
}

// A rectangle wholly outside the grids widens nothing, whatever an earlier operation left in
// the grids' dirty corners.
TEST_F(CementLevelLocationTest, ReleasingOutsideTheGridsKeepsTheRectangle) {
  Grid().ExpandDirtyRect(0, 0);
  Grid().ExpandDirtyRect(150, 150);
  int outside[4] = {300, 300, 310, 305};
  m_location->ReleaseObjectsInRect(outside, false);
  EXPECT_EQ(outside[0], 300);
  EXPECT_EQ(outside[1], 300);
  EXPECT_EQ(outside[2], 310);
  EXPECT_EQ(outside[3], 305);
  // Inside, a released piece that reaches beyond the rectangle widens it.
  Grid().FillRect("road", 0, 0, 10, 10, false);
  POCharRef* wide = PlacePiece("wide", 4, 4, 3, 1);
  Grid().Stamp(GetCementCharDef(wide), true);
  int rect[4] = {4, 4, 4, 4};
  m_location->ReleaseObjectsInRect(rect, false);
  EXPECT_EQ(m_layer->GetObjectByName("wide"), nullptr);
  EXPECT_EQ(rect[2], 6);
  EXPECT_EQ(TypeAt(6, 4), 1);
}

TEST_F(CementLevelLocationTest, TheStatesSwitchControlsAndDimTheBloom) {
  PObject parent;
  auto* bloom = PBloom::CreateNamed("bloom");
  bloom->SetParentGroup(&parent);
  bloom->SetNodeState(PNode::kInitialized);
  bloom->ActivateNow();
  bloom->m_intensity = 5.0f;
  GetSettings()->SetInputControls(0);
  m_location->SetNodeState(PNode::kInitialized);  // state entries run from now on
  m_location->SetStateIndex(PCementLevelLocation::START);
  m_location->FrameMove(0.016f);
  EXPECT_EQ(GetSettings()->GetInputControls(), 1);
  EXPECT_EQ(m_location->GetStateIndex(), PCementLevelLocation::CONTROLS_SWITCHED_DIALOG);
  m_location->EventIn("controls_ok", nullptr);
  EXPECT_EQ(m_location->GetStateIndex(), PCementLevelLocation::EDITING);
  EXPECT_FLOAT_EQ(bloom->m_intensity, 0.913f) << "the first editing values";
  bloom->m_intensity = 0.5f;
  m_location->SetStateIndex(PCementLevelLocation::SAVE_AS);
  EXPECT_FLOAT_EQ(bloom->m_baseIntensity, 0.02f);
  EXPECT_FLOAT_EQ(bloom->m_threshold, 0.0f);
  m_location->EventIn("PCementLevelLocation::MENU", nullptr);
  EXPECT_EQ(m_location->GetStateIndex(), PCementLevelLocation::MENU);
  EXPECT_FLOAT_EQ(bloom->m_intensity, 1.0f);
  m_location->SetStateIndex(PCementLevelLocation::EDITING);
  EXPECT_FLOAT_EQ(bloom->m_intensity, 0.5f) << "the values from before SAVE_AS";
  // Publishing is allowed here: the state stays PUBLISH for the dialog.
  m_location->SetStateIndex(PCementLevelLocation::PUBLISH);
  EXPECT_EQ(m_location->GetStateIndex(), PCementLevelLocation::PUBLISH);
  m_location->FinalCleanup();
  EXPECT_EQ(GetSettings()->GetInputControls(), 0) << "the pad again";
  delete bloom;
  PBloom::ResetGlobals();
}

TEST_F(CementLevelLocationTest, CreatingBinariesGoesStraightToEditing) {
  GetSettings()->SetCreateBinaries(1);
  GetSettings()->SetInputControls(0);
  m_location->SetStateIndex(PCementLevelLocation::START);
  m_location->FrameMove(0.016f);
  EXPECT_EQ(m_location->GetStateIndex(), PCementLevelLocation::EDITING);
  EXPECT_EQ(GetSettings()->GetInputControls(), 0);
  EXPECT_EQ(m_location->GetControlsSwitched(), 0);
}

// A screenshot request in EDITING hides the HUDs; without a record there is no thumbnail
// path, so the request is only cleared and EDITING comes back.
TEST_F(CementLevelLocationTest, AScreenshotWithoutAPathReturnsToTheState) {
  m_location->SetStateIndex(PCementLevelLocation::EDITING);
  m_location->SetScreenshotRequested(1);
  m_location->FrameMove(0.016f);
  EXPECT_EQ(m_location->GetStateIndex(), PCementLevelLocation::TAKE_SCREENSHOT);
  m_location->FrameMove(0.2f);
  EXPECT_EQ(m_location->GetStateIndex(), PCementLevelLocation::TAKE_SCREENSHOT);
  m_location->FrameMove(0.2f);
  EXPECT_EQ(m_location->GetStateIndex(), PCementLevelLocation::EDITING);
  EXPECT_EQ(m_location->GetScreenshotRequested(), 0);
}

TEST_F(CementLevelLocationTest, TheBoundaryNeedsAllFourMarkers) {
  const char* names[4] = {"walkabilityBoundaryRefUp", "walkabilityBoundaryRefRight",
                          "walkabilityBoundaryRefDown", "walkabilityBoundaryRefLeft"};
  Place(names[0]);
  Place(names[1]);
  Place(names[3]);
  m_location->CollectWalkabilityBoundary();
  EXPECT_EQ(m_location->GetWalkabilityBoundaryCount(), 2);
  Place(names[2]);
  m_location->CollectWalkabilityBoundary();
  EXPECT_EQ(m_location->GetWalkabilityBoundaryCount(), 4);
  EXPECT_EQ(m_location->FindEditedNode(names[2])->GetName(), std::string(names[2]));
}

// ---------------------------------------------------------------------------------------
// The fill and layers tools over the location's grids

// The fill tool with the location current; its style by option text.
class CementFillTest : public CementLevelLocationTest {
 protected:
  void SetUp() override {
    CementLevelLocationTest::SetUp();
    m_state->SetLevelLocation(m_location);
    m_fill = PCementToolFill::CreateNamed("CementToolFill");
  }
  void TearDown() override {
    delete m_fill;
    m_state->SetLevelLocation(nullptr);
    CementLevelLocationTest::TearDown();
  }
  void Choose(const char* text) {
    for (int i = 0; i < m_fill->GetOptionCount(); ++i) {
      const std::string option = m_fill->GetOptionText(i).c_str();
      if (option.substr(0, option.size() - 4) == text) {
        m_fill->SelectOption(i);
        return;
      }
    }
    FAIL() << text;
  }
  // A drag between two points given from the grid origin, then the release.
  void Drag(float x0, float z0, float x1, float z1) {
    const PVec3 o = m_location->GetGridOrigin();
    m_fill->PressAt(PVec3{o.x + x0, 0, o.z + z0});
    m_fill->DragTo(PVec3{o.x + x1, 0, o.z + z1});
    m_fill->ApplyFill();
  }
  PCementToolFill* m_fill = nullptr;
};

TEST_F(CementFillTest, TheTableMarksTheCurrentStyleAsphaltFirst) {
  ASSERT_EQ(m_fill->GetOptionCount(), 7);
  std::vector<std::string> texts;
  for (int i = 0; i < 7; ++i) {
    texts.push_back(m_fill->GetOptionText(i).c_str());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"platform-tunnel [ ]", "platform-default [ ]",
                                             "pavement-green [ ]", "pavement-pavement [ ]",
                                             "pavement-sidewalk [ ]", "ground-asphalt [X]",
                                             "clear- [ ]"}));
}

TEST_F(CementFillTest, ADragSnapsToFivesAndPaintsTheCellsBetweenTheLines) {
  Choose("pavement-sidewalk");
  Drag(12, 3, 4, 17);
  const PVec3 o = m_location->GetGridOrigin();
  EXPECT_FLOAT_EQ(m_fill->GetStart().x - o.x, 10.0f);
  EXPECT_FLOAT_EQ(m_fill->GetStart().z - o.z, 5.0f);
  EXPECT_FLOAT_EQ(m_fill->GetEnd().x - o.x, 5.0f);
  EXPECT_FLOAT_EQ(m_fill->GetEnd().z - o.z, 15.0f);
  for (int column = 0; column <= 3; ++column) {
    for (int row = 0; row <= 4; ++row) {
      const bool painted = column == 1 && (row == 1 || row == 2);
      EXPECT_EQ(TypeAt(column, row), painted ? 1 : 0) << column << "," << row;
      if (painted) {
        EXPECT_STREQ(Grid().GetCell(column, row)->GetStyle().c_str(), "sidewalk");
      }
    }
  }
  // A click without movement paints nothing.
  Grid().ClearAll();
  Drag(52, 52, 52, 52);
  for (int column = 9; column <= 11; ++column) {
    EXPECT_EQ(TypeAt(column, 10), 0);
  }
}

TEST_F(CementFillTest, AFillWhollyOutsideTheGridsUpdatesNothing) {
  // A smart piece stamped earlier: the grid's dirty rectangle ended around it.
  Grid().FillRect("road", 20, 20, 21, 21, false);
  POCharRef* piece = PlacePiece("piece", 20, 20, 1, 1);
  Grid().Stamp(GetCementCharDef(piece), true);
  Choose("pavement-sidewalk");
  Drag(-60, -60, -30, -40);
  EXPECT_EQ(m_layer->GetObjectByName("piece"), piece) << "not released by a stale rectangle";
  EXPECT_TRUE(Grid().GetCell(20, 20)->HasOwner());
  Choose("clear-");
  Drag(-60, -60, -30, -40);
  EXPECT_EQ(m_layer->GetObjectByName("piece"), piece);
}

TEST_F(CementFillTest, ClearFreesEveryCategoryAndDeletesWhatStoodThere) {
  auto* ground = PCementCharCategory::CreateNamed("ground");
  auto* tile = PCementCharDef::CreateNamed("groundTile");
  tile->GetCellPattern().Add("1");
  ground->AddCharDef(tile);
  ground->BindDefinitions();
  ASSERT_NE(ground->GetLevelGrid(), nullptr);
  m_location->AddCharCategory(ground);
  Grid().FillRect("road", 4, 4, 6, 6, false);
  ground->GetLevelGrid()->FillRect("asphalt", 0, 0, 10, 10, false);
  POCharRef* piece = PlacePiece("piece", 4, 4, 2, 2);
  Grid().Stamp(GetCementCharDef(piece), true);
  Choose("clear-");
  Drag(20, 20, 30, 30);  // cells 4 and 5 in both directions
  EXPECT_EQ(m_layer->GetObjectByName("piece"), nullptr);
  for (int cell : {4, 5}) {
    EXPECT_EQ(TypeAt(cell, cell), 0);
    EXPECT_EQ(ground->GetLevelGrid()->GetCell(cell, cell)->GetType(), 0);
  }
  EXPECT_EQ(ground->GetLevelGrid()->GetCell(6, 6)->GetType(), 1) << "outside the rectangle";
  delete ground;
}

TEST_F(CementFillTest, LayersToggleByTheirDefinitionsOtherOnlyTheOnesWithout) {
  auto* layers = PCementToolLayers::CreateNamed("CementToolLayers");
  auto* layered = PCementCharCategory::CreateNamed("layered");
  struct Placed {
    const char* name;
    const char* layer;
  };
  std::vector<POCharRef*> objects;
  for (const Placed& p :
       {Placed{"tree", "Trees"}, Placed{"house", ""}, Placed{"point", "CurvePoints"}}) {
    POCharRef* object = Place(p.name, p.name);
    auto* definition = PCementCharDef::CreateNamed(p.name);
    definition->SetVisibilityLayer(p.layer);
    object->GetCharacter()->SetCharInfo(definition);
    layered->AddCharDef(definition);
    object->SetVisible(1);
    objects.push_back(object);
  }
  PBaseArray<PCharInfoCategory> categories;
  categories.Add(layered);
  layers->BuildLayerNames(categories);
  ASSERT_EQ(layers->GetOptionCount(), 3);
  EXPECT_STREQ(layers->GetOptionText(0).c_str(), "Other [x]") << "no text: the raw name";
  EXPECT_STREQ(layers->GetOptionText(1).c_str(), "Trees [x]");
  EXPECT_STREQ(layers->GetOptionText(2).c_str(), "CurvePoints [x]");
  layers->SelectOptionByName("Trees");
  EXPECT_STREQ(layers->GetOptionText(1).c_str(), "Trees [ ]");
  EXPECT_EQ(objects[0]->GetVisible(), 0);
  EXPECT_EQ(objects[1]->GetVisible(), 1);
  EXPECT_EQ(objects[2]->GetVisible(), 1);
  layers->SelectOptionByName("Trees");
  layers->SelectOptionByName("Other");
  EXPECT_STREQ(layers->GetOptionText(0).c_str(), "Other [ ]");
  EXPECT_EQ(objects[0]->GetVisible(), 1);
  EXPECT_EQ(objects[1]->GetVisible(), 0) << "no layer of its own";
  EXPECT_EQ(objects[2]->GetVisible(), 1);
  layers->SelectOption(0);
  EXPECT_EQ(objects[1]->GetVisible(), 1);
  delete layers;
  for (POCharRef* object : objects) {
    object->GetCharacter()->SetCharInfo(nullptr);
  }
  delete layered;
}

}  // namespace
