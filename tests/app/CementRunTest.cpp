// The level editor in the running game: the game started headless in this process, with an
// "init.py" of the test's own beside the program that sets StartCement (and the level to
// edit, from the environment), on a fixed step. The turns are watched; the log is read after
// the run. The game's process-wide objects start once per process: one run per process.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "core/PLogOutput.h"
#include "core/PackTestFiles.h"
#include "editor/PCementBrowsers.h"
#include "editor/PCementCamera.h"
#include "editor/PCementCursor.h"
#include "editor/PCementDefs.h"
#include "editor/PCementTools.h"
#include "editor/PCementGrid.h"
#include "editor/PCementHUDs.h"
#include "editor/PCementHistory.h"
#include "editor/PCementLevel.h"
#include "engine/PEventParameter.h"
#include "engine/PNodeFactory.h"
#include "engine/TorvaMaster.h"
#include "game/campaign/PKWCementLevelLocation.h"
#include "game/campaign/POstrelGameState.h"
#include "gfx/queues/PShaderParam.h"
#include "gfx/text/P3DText.h"
#include "render/device/CPNGImage.h"
#include "render/device/RenderGL.h"
#include "scene/level/PLayer.h"
#include "services/input/PControllerMaster.h"
#include "services/steam/CSteamManager.h"
#include "ui/menu/PMenuDialogs.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemAttrEditor.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"
#include "FrontEndRunSteps.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

namespace fs = std::filesystem;

// A 16:9 window, so that the thumbnail is 512 x 288.
constexpr int kWidth = 256;
constexpr int kHeight = 144;
constexpr int kTurnLimit = 500;  // the automated run's bound; the runs quit well before
constexpr const char* kLevelVariable = "KORVANTA_TEST_CEMENT_LEVEL";
constexpr const char* kCustomLevel = "_cementRunTown";

// The start-up script: the level editor, on the level the environment names (none: a new one).
constexpr const char* kInitScript = R"(import os
import torva
settings = torva.GetSettings()
settings.SetStartCement(1)
settings.SetLoadLevel(os.environ.get('KORVANTA_TEST_CEMENT_LEVEL', ''))
)";

// A custom level as the editor saves it: its record, its mission and its layer of three
// objects, one at each of three places.
std::string CustomLevelText() {
  std::string objects;
  for (int i = 1; i <= 3; ++i) {
    objects += "<node name=\"houseMarker" + std::to_string(i) +
               "\" type=\"OCharRef\"><ObjPosition>" + std::to_string(10 * i) +
               ".0, 0.0, 5.0</ObjPosition><CharFileName>walkabilityMarker</CharFileName>"
               "<InitialVisibility>1</InitialVisibility></node>";
  }
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><") + kCustomLevel +
         "><node name=\"" + kCustomLevel +
         "\" type=\"CementLevel\"><LongName>Test Town</LongName><Layers>templateEmptyMission"
         "</Layers><AuthorName>tester</AuthorName></node><node name=\"" +
         kCustomLevel +
         "\" type=\"OstrelMission\"><MissionType>1</MissionType></node><node name=\"" +
         kCustomLevel + "\" type=\"Layer\"><Children>" + objects + "</Children></node></" +
         kCustomLevel + ">";
}

// What the turns saw.
struct SRun : gamerun::SSteps {
  bool customLevel = false;  // the run edits the saved custom level
  bool levelWritten = false;
  int editorTurn = -1;   // the game's editor location runs
  int editingTurn = -1;  // it reached EDITING
  int boundaryCount = -1;
  std::string record;  // the current level record's name, custom flag and long name
  std::vector<std::string> editedObjects;  // children of the edited layer
  std::string thumbnail;                   // the path the thumbnail request wrote
  bool screenshotState = false;            // TAKE_SCREENSHOT was entered
  int lastFrameRed = -1;                   // red pixels of the last frame read back
  std::string bloom;                       // the current bloom's layer and intensity in EDITING
  std::vector<std::string> tiles;          // the pieces a painted square placed: name and turn
  int code4Shown = -1;                     // publish code 4 brought up the hint
  std::vector<std::string> publishErrors;  // per code 1-3: the hint's head and message
  int navyBefore = -1;                     // the dialog panel's navy pixels, before and shown
  int navyShown = -1;
  int quitTurn = -1;
  // The editor's view under injected input.
  float eyeBefore[3] = {0, 0, 0};  // "playerCamera" before W, after it, zoom before and after
  float eyeAfterW[3] = {0, 0, 0};
  float zoomBefore = -1.0f;
  float zoomAfter = -1.0f;
  std::vector<std::string> cursorPoints;  // the cursor object's place at two pointer places
  std::string currentTool;                // before and after the shortcut key "2"
  // The tools under injected pointer input (the tools run).
  bool tools = false;
  std::vector<std::string> toolsChosen;  // the current tool after each shortcut key
  std::vector<std::string> filledTiles;  // the pieces the fill drag placed
  int filledCells = -1;                  // cells painted asphalt in the ground grid
  std::vector<std::string> selected;     // the selection after the click
  float markerStart[3] = {0, 0, 0};      // the clicked marker before the move, after, undone
  float markerMoved[3] = {0, 0, 0};
  float markerUndone[3] = {0, 0, 0};
  std::vector<std::string> layerOptions;  // the layers tool's options once editing
  int undoButton = -1;                    // ctrl + Z reached the editor's undo button
  std::vector<std::string> undoTooltips;  // the tools HUD's undo tooltip: moved, undone
  int moveRecords = -1;
  // The creator, its browsers and the mission set-up (the creator run).
  bool create = false;
  std::string createTool;               // the current tool once Space showed the categories
  std::vector<std::string> categories;  // each browser's entries: name=text
  std::vector<std::string> definitions;
  std::vector<std::string> entityTypes;
  std::vector<std::string> attributes;        // the attribute editor's entries, before and
  std::vector<std::string> attributesEdited;  // after the plus
  std::string cancelled;                      // the object made for the attributes that "back" left
  std::string afterCancel;          // then: the creator's state and whether the object is gone
  std::string carried;              // what the painter carries after Return
  std::vector<std::string> placed;  // the item boxes after the clicks and the undos
  std::vector<std::string> afterUndo;
  std::vector<std::string> setupEntries;  // the mission set-up's entries
  int rewardBefore = -1;                  // the mission's contract reward, before and after
  int rewardAfter = -1;
  float boxMoved[3] = {0, 0, 0};  // the second box after the mover's drag
  int saveButton = -1;            // ctrl + S reached the editor's save button
  std::string savedFile;          // the level file the save wrote
};
SRun g_run;

void PushPointer(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
}

void PushWheel(int notches) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = notches;
  SDL_PushEvent(&event);
}

// The object's world position (nothing without an object).
void Place(PObject* object, float out[3]) {
  if (object == nullptr) {
    return;
  }
  const PVec3 at = object->GetWorldPositionValue();
  out[0] = at.x;
  out[1] = at.y;
  out[2] = at.z;
}

// The world position of the editor's camera object.
void CameraEye(float out[3]) {
  PCementCamera* camera = PCementCamera::GetInstance();
  PCamera* shape = camera != nullptr ? camera->GetCameraShape() : nullptr;
  Place(shape != nullptr ? shape->GetOwnerObject() : nullptr, out);
}

// The cursor object's world position and the cursor's point, "x y z / x y z"; "-" without it.
std::string CursorPlace() {
  PCementCursor* cursor = PCementCursor::GetInstance();
  PObject* object = cursor != nullptr ? cursor->GetVisualObject() : nullptr;
  if (object == nullptr) {
    return "-";
  }
  const PVec3 at = object->GetWorldPositionValue();
  const PVec3 point = cursor->GetWorldPoint();
  char text[160];
  std::snprintf(text, sizeof text, "%.1f %.1f %.1f / %.1f %.1f %.1f shown=%d", at.x, at.y, at.z,
                point.x, point.y, point.z, object->GetVisible());
  return text;
}

std::string CurrentTool() {
  PCementToolManager* manager = PCementToolManager::GetInstance();
  PCementTool* tool = manager != nullptr ? manager->GetCurrentTool() : nullptr;
  return tool != nullptr ? tool->GetName() : "none";
}

PKWCementLevelLocation* Editor() {
  PLevelLocation* location = GetLevelLocation();
  return location != nullptr && location->IsOfType(PKWCementLevelLocation::s_typeId) &&
                 location->GetActive()
             ? static_cast<PKWCementLevelLocation*>(location)
             : nullptr;
}

// The custom level saved where the game looks for it: the save folder that the platform layer
// names, asked here as the game asks it at its start.
void SaveCustomLevel() {
  ASSERT_EQ(g_SteamManager.Init(GetSteamAppId(), 10000), 1);
  const PString path = PCementLevel::GetFilePath(kCustomLevel, true);
  g_SteamManager.Shutdown();
  ASSERT_FALSE(path.IsEmpty());
  std::error_code error;
  fs::create_directories(fs::path(path.c_str()).parent_path(), error);
  packtest::WriteText(path.c_str(), CustomLevelText());
  g_run.levelWritten = fs::exists(path.c_str());
}

void RecordEditor(PKWCementLevelLocation& editor) {
  if (PCementLevel* record = PCementLevelLocation::GetCurrentCementLevel()) {
    g_run.record = std::string(record->GetName()) +
                   " custom=" + std::to_string(record->GetCustom()) + " " + record->GetLongName();
  }
  if (PLayer* layer = editor.GetEditLayer()) {
    for (int i = 0; i < layer->GetNumChildren(); ++i) {
      g_run.editedObjects.push_back(layer->GetChild(i)->GetName());
    }
  }
}

// The first cell of the painted square: in the middle of the category grids.
constexpr int kSquareColumn = 98;
constexpr int kSquareRow = 98;

// A 3 x 3 square of the style "sidewalk" painted in the category "pavement" as the fill tool
// paints it, then the smart update's passes over it and its surroundings; the pieces they
// placed, with their turns.
void PaintSquare(PKWCementLevelLocation& editor) {
  PCementCharDef* full = PCementLevelLocation::FindCharDef("tilePavementSidewalkFull");
  PCharInfoCategory* info = full != nullptr ? full->GetCategory() : nullptr;
  auto* category = info != nullptr && info->IsOfType(PCementCharCategory::s_typeId)
                       ? static_cast<PCementCharCategory*>(info)
                       : nullptr;
  PCementGrid* grid = category != nullptr ? category->GetLevelGrid() : nullptr;
  if (grid == nullptr) {
    g_run.Fail("the pavement tile set has no level grid");
    return;
  }
  const int c0 = kSquareColumn, r0 = kSquareRow;
  grid->EmptyDirtyRect();
  grid->FillRect("sidewalk", c0, r0, c0 + 3, r0 + 3, true);
  int area[4] = {grid->GetDirtyMinColumn() - 12, grid->GetDirtyMinRow() - 12,
                 grid->GetDirtyMaxColumn() + 12, grid->GetDirtyMaxRow() + 12};
  editor.ClearOtherGridsInRect(c0, r0, c0 + 3, r0 + 3, category);
  editor.ReleaseObjectsInRect(area, true);
  editor.UpdateTilesByPriority(category, area);
  if (PLayer* layer = editor.GetEditLayer()) {
    for (int i = 0; i < layer->GetNumChildren(); ++i) {
      PNode* child = layer->GetChild(i);
      if (std::string(child->GetName()).find("TileRef_") == std::string::npos) {
        continue;
      }
      PCementCharDef* placed = child->IsOfType(POCharRef::s_typeId)
                                   ? GetCementCharDef(static_cast<POCharRef*>(child))
                                   : nullptr;
      g_run.tiles.push_back(std::string(child->GetName()) + " " +
                            (placed != nullptr ? std::to_string(placed->GetOrientation()) : "-"));
    }
  }
}

// Pixels of the frame read back that pass the test.
template <class Test>
int CountPixels(Test test) {
  std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
  g_GL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  int count = 0;
  for (size_t i = 0; i < frame.size(); i += 4) {
    count += test(frame[i], frame[i + 1], frame[i + 2]) ? 1 : 0;
  }
  return count;
}

int NavyPixels() {
  return CountPixels([](int r, int g, int b) { return b > 80 && r < 60 && g < 70; });
}

// The publish error of that code shown: the hint's head and message, "-" when no hint is up.
std::string ShowPublishError(PKWCementLevelLocation& editor, PMenuHelper& helper, int code) {
  editor.ShowPublishError(code);
  PMenuHint& hint = helper.GetHintMenu();
  if (helper.IsHintMenuActive() == 0 || hint.GetHeadText() == nullptr ||
      hint.GetMessageText() == nullptr) {
    return "-";
  }
  return std::string(hint.GetHeadText()->GetText()) + ": " + hint.GetMessageText()->GetText();
}

// The hint's OK pressed, as its button sends it.
void AnswerHint(PMenuHelper& helper) {
  PMenuHint& hint = helper.GetHintMenu();
  hint.EventIn("pressed", hint.GetButton(0));
}

// The first step of a run: once the editor's level is up after the loading screens, its
// objects noted and the controls hint's OK given, as its button sends it.
void EditorUp(PKWCementLevelLocation* editor, int waited) {
  if (editor != nullptr && editor->GetStateIndex() != PCementLevelLocation::START) {
    g_run.editorTurn = g_run.turn;
    RecordEditor(*editor);
    editor->EventIn("controls_ok", nullptr);
    g_run.Next();
  } else if (waited > 400) {
    g_run.Fail("the editor never ran");
  }
}

void PushButton(int x, int y, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}

// Where the world point shows in the window; false when the camera does not see it.
bool ScreenOf(const PVec3& world, int* x, int* y) {
  PCementCamera* camera = PCementCamera::GetInstance();
  PCamera* shape = camera != nullptr ? camera->GetCameraShape() : nullptr;
  PVec2 at{};
  if (shape == nullptr || shape->WorldToScreen(world, at) == 0) {
    return false;
  }
  *x = int(std::lround(at.x));
  *y = int(std::lround(at.y));
  return *x >= 0 && *y >= 0 && *x < kWidth && *y < kHeight;
}

// The fill drag's corners and the moved marker, in world units.
constexpr PVec3 kFillFrom{-36.0f, 0.0f, -26.0f};
constexpr PVec3 kFillTo{-24.0f, 0.0f, -14.0f};
constexpr const char* kClickedMarker = "houseMarker2";
constexpr float kMoveBy = 7.3f;

struct SPointer {
  int x = 0;
  int y = 0;
};
SPointer g_pointer;

// Moves the pointer over the world point; a failure when the window does not show it.
bool PointTo(const PVec3& world) {
  if (!ScreenOf(world, &g_pointer.x, &g_pointer.y)) {
    g_run.Fail("the camera does not show the point");
    return false;
  }
  PushPointer(g_pointer.x, g_pointer.y);
  return true;
}

// A shortcut key held for two turns; the tool current after it noted two turns later (a
// step's first turn waited 1).
bool ChooseTool(SDL_Scancode key, int waited) {
  if (waited == 1) {
    gamerun::ScanKey(key, true);
  } else if (waited == 3) {
    gamerun::ScanKey(key, false);
  } else if (waited == 5) {
    g_run.toolsChosen.push_back(CurrentTool());
    return true;
  }
  return false;
}

// "2" takes the mover, which drags what lies at the point along x by that much in two
// moves; true at the step's turn after the release.
bool MoverDrag(const PVec3& from, float by, int waited) {
  if (waited <= 5) {
    ChooseTool(SDL_SCANCODE_2, waited);
  } else if (waited == 6) {
    PointTo(from);
  } else if (waited == 9) {
    PushButton(g_pointer.x, g_pointer.y, true);
  } else if (waited == 12) {
    PointTo(PVec3{from.x + by / 2, 0, from.z});
  } else if (waited == 15) {
    PointTo(PVec3{from.x + by, 0, from.z});
  } else if (waited == 18) {
    PushButton(g_pointer.x, g_pointer.y, false);
  }
  return waited == 21;
}

// The tools HUD's tooltip of its undo command.
std::string UndoTooltip() {
  PCementHUDTools* hud = PCementHUDTools::GetInstance();
  return hud != nullptr ? hud->CommandToolTip("undo").c_str() : "no tools HUD";
}

// The tools run: the fill tool drags a rectangle, the selector clicks a marker, the mover drags
// it, ctrl + Z puts it back.
void ToolsTurn(PKWCementLevelLocation* editor, int waited) {
  POCharRef* marker = editor != nullptr ? editor->FindEditedNode(kClickedMarker) : nullptr;
  switch (g_run.step) {
    case 0:
      EditorUp(editor, waited);
      break;
    case 1:
      if (editor != nullptr && editor->GetStateIndex() == PCementLevelLocation::EDITING) {
        PushPointer(kWidth / 2, kHeight / 2);
        PCementToolManager* manager = PCementToolManager::GetInstance();
        PCementTool* layers =
            manager != nullptr ? manager->FindToolByType(PCementToolLayers::s_typeId) : nullptr;
        for (int i = 0; layers != nullptr && i < layers->GetOptionCount(); ++i) {
          g_run.layerOptions.push_back(layers->GetOptionText(i).c_str());
        }
        g_run.Next();
      } else if (waited > 20) {
        g_run.Fail("the editor did not reach EDITING");
      }
      break;
    case 2:  // "4": the fill tool, then a drag from one corner to the other
      if (waited <= 5) {
        ChooseTool(SDL_SCANCODE_4, waited);
      } else if (waited == 6) {
        PointTo(kFillFrom);
      } else if (waited == 9) {
        PushButton(g_pointer.x, g_pointer.y, true);
      } else if (waited == 12) {
        PointTo(PVec3{(kFillFrom.x + kFillTo.x) / 2, 0, (kFillFrom.z + kFillTo.z) / 2});
      } else if (waited == 15) {
        PointTo(kFillTo);
      } else if (waited == 18) {
        PushButton(g_pointer.x, g_pointer.y, false);
      } else if (waited == 22 && editor != nullptr) {
        if (PLayer* layer = editor->GetEditLayer()) {
          for (int i = 0; i < layer->GetNumChildren(); ++i) {
            const std::string name = layer->GetChild(i)->GetName();
            if (name.find("TileRef_x") != std::string::npos) {
              g_run.filledTiles.push_back(name);
            }
          }
        }
        PCementCharDef* tile = PCementLevelLocation::FindCharDef("tileGroundAsphaltFull");
        PCharInfoCategory* info = tile != nullptr ? tile->GetCategory() : nullptr;
        PCementGrid* grid = info != nullptr && info->IsOfType(PCementCharCategory::s_typeId)
                                ? static_cast<PCementCharCategory*>(info)->GetLevelGrid()
                                : nullptr;
        if (grid != nullptr) {
          g_run.filledCells = 0;
          for (int c = 0; c < grid->GetWidth(); ++c) {
            for (int r = 0; r < grid->GetHeight(); ++r) {
              const PCell* cell = grid->GetCell(c, r);
              g_run.filledCells +=
                  cell->GetType() == PCell::kPainted && cell->GetStyle() == PString("asphalt");
            }
          }
        }
        g_run.Next();
      }
      break;
    case 3:  // "1": the selector, then a click on the marker
      if (waited <= 5) {
        ChooseTool(SDL_SCANCODE_1, waited);
      } else if (waited == 6 && marker != nullptr) {
        Place(marker, g_run.markerStart);
        PointTo(marker->GetWorldPositionValue());
      } else if (waited == 10) {
        PushButton(g_pointer.x, g_pointer.y, true);
      } else if (waited == 13) {
        PushButton(g_pointer.x, g_pointer.y, false);
      } else if (waited == 16 && editor != nullptr) {
        for (int i = 0; i < editor->GetSelectionCount(); ++i) {
          g_run.selected.push_back(editor->GetSelected(i)->GetName());
        }
        g_run.Next();
      } else if (waited > 7 && marker == nullptr) {
        g_run.Fail("no marker to click");
      }
      break;
    case 4: {  // "2": the mover, then a drag of the selected marker
      if (MoverDrag(PVec3{g_run.markerStart[0], 0, g_run.markerStart[2]}, kMoveBy, waited)) {
        Place(marker, g_run.markerMoved);
        PCementHistoryManager* history = PCementHistoryManager::GetCurrent();
        g_run.moveRecords = history != nullptr ? history->GetRecordCount() : -1;
        g_run.undoTooltips.push_back(UndoTooltip());
        g_run.Next();
      }
      break;
    }
    case 5: {  // ctrl + Z
      PControllerMaster* master = GetControllerMaster();
      PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
      if (waited == 1) {
        gamerun::ScanKey(SDL_SCANCODE_LCTRL, true);
        gamerun::ScanKey(SDL_SCANCODE_Z, true);
      } else if (g_run.undoButton < 0 && controller != nullptr &&
                 controller->WasButtonPressed(67) != 0) {
        // The tools HUD runs the undo this button asks for at the level characters' next
        // post-frame event.
        g_run.undoButton = g_run.turn;
      } else if (waited == 8) {
        gamerun::ScanKey(SDL_SCANCODE_Z, false);
        gamerun::ScanKey(SDL_SCANCODE_LCTRL, false);
      } else if (waited == 11) {
        Place(marker, g_run.markerUndone);
        g_run.undoTooltips.push_back(UndoTooltip());
        g_run.Next();
      }
      break;
    }
    default:
      if (waited >= 3) {
        g_run.quitTurn = g_run.turn;
        RequestQuit();
      }
      break;
  }
}

// --- The creator run ---

// Where the three item boxes are put down, and where the second one is dragged to.
constexpr PVec3 kPaintAt[3] = {{-20.0f, 0.0f, -10.0f}, {0.0f, 0.0f, -10.0f}, {20.0f, 0.0f, -10.0f}};
constexpr float kBoxMoveBy = 6.0f;
constexpr const char* kMovedBox = "cementItemBox_PaintbrushRef2";

template <class Menu>
Menu* EditorMenu() {
  PLevelLocation* location = GetLevelLocation();
  PMenuCharacter* menu =
      location != nullptr ? location->GetMenuCharacterByType(Menu::s_typeId) : nullptr;
  return static_cast<Menu*>(menu);
}

bool Shown(PMenuCharacter* menu) {
  return menu != nullptr && menu->GetStateIndex() == PMenuCharacter::ENABLED;
}

std::vector<std::string> Entries(PCementMenuNodeBrowser* menu) {
  std::vector<std::string> entries;
  PMenuItemGridScroller* grid = menu != nullptr ? menu->GetBrowser() : nullptr;
  for (int i = 0; grid != nullptr && i < grid->GetNumEntries(); ++i) {
    entries.push_back(std::string(grid->GetEntryName(i)) + "=" + grid->GetEntry(i)->text.c_str());
  }
  return entries;
}

// The entry chosen as the list's confirm chooses it: selected, and its event thrown.
void ChooseEntry(PCementMenuNodeBrowser* menu, const char* name) {
  PMenuItemGridScroller* grid = menu != nullptr ? menu->GetBrowser() : nullptr;
  const int index = grid != nullptr ? grid->GetEntryIndex(name) : -1;
  if (index < 0) {
    g_run.Fail(std::string("no entry ") + name);
    return;
  }
  grid->SelectEntry(index);
  PStringEventParameter parameter(name);
  grid->ThrowEventId(kMenuEventGroup, eScrollItemSelected, grid, &parameter);
}

// The row's plus button pressed, as the button sends it.
void PressPlus(PMenuItemAttrEditor* row) {
  PMenuItemButton* plus = row != nullptr ? row->GetPlusButton() : nullptr;
  if (plus == nullptr) {
    g_run.Fail("the row has no plus button");
    return;
  }
  PStringEventParameter parameter("attributePlus");
  row->OnEvent(kMenuEventGroup, eButtonPressed, plus, &parameter);
}

// Return tapped: down at the step's first turn, up two turns later.
void TapReturn(int waited) {
  if (waited == 1 || waited == 3) {
    gamerun::ScanKey(SDL_SCANCODE_RETURN, waited == 1);
  }
}

int ContractReward() {
  PCementLevel* record = PCementLevelLocation::GetCurrentCementLevel();
  PNode* mission = record != nullptr ? record->GetMission() : nullptr;
  const void* value =
      mission != nullptr ? GetNodeFactory()->GetAttribute(mission, "ContractReward") : nullptr;
  return value != nullptr ? *static_cast<const int*>(value) : -1;
}

std::vector<std::string> PlacedBoxes(PKWCementLevelLocation* editor) {
  std::vector<std::string> boxes;
  PLayer* layer = editor != nullptr ? editor->GetEditLayer() : nullptr;
  for (int i = 0; layer != nullptr && i < layer->GetNumChildren(); ++i) {
    PDNode* child = layer->GetChild(i);
    if (child->IsOfType(POCharRef::s_typeId) &&
        std::string(static_cast<POCharRef*>(child)->GetCharFileName()) == "cementItemBox") {
      boxes.push_back(child->GetName());
    }
  }
  return boxes;
}

// The creator, when it is the current tool.
PCementToolCreator* Creator() {
  PCementToolManager* manager = PCementToolManager::GetInstance();
  PCementTool* tool = manager != nullptr ? manager->GetCurrentTool() : nullptr;
  return tool != nullptr && tool->IsOfType(PCementToolCreator::s_typeId)
             ? static_cast<PCementToolCreator*>(tool)
             : nullptr;
}

// Whether the level's main group holds a node of that name.
bool InLevel(const std::string& name) {
  PLevel* level = GetCurrentLevel();
  PLayer* main = level != nullptr ? level->GetMainGroup() : nullptr;
  return main != nullptr && main->GetObjectByName(name.c_str()) != nullptr;
}

// Waits for the menu to show; a failure after a while.
bool WaitShown(PMenuCharacter* menu, int waited, const char* what) {
  if (Shown(menu)) {
    return true;
  }
  if (waited > 60) {
    g_run.Fail(std::string(what) + " never showed");
  }
  return false;
}

// The creator run: Space takes the creator, its browsers are walked to the large item box,
// "back" in its attributes returns to the types and the walk is made again, its attributes
// edited, three clicks put boxes down, the mover drags the second one, two
// undos, the mission set-up raises the contract reward, ctrl + S saves.
void CreateTurn(PKWCementLevelLocation* editor, int waited) {
  switch (g_run.step) {
    case 0:
      EditorUp(editor, waited);
      break;
    case 1:
      if (editor != nullptr && editor->GetStateIndex() == PCementLevelLocation::EDITING) {
        PushPointer(kWidth / 2, kHeight / 2);
        g_run.rewardBefore = ContractReward();
        g_run.Next();
      } else if (waited > 20) {
        g_run.Fail("the editor did not reach EDITING");
      }
      break;
    case 2:  // Space: the creator, which shows the categories
      if (waited == 1 || waited == 3) {
        gamerun::ScanKey(SDL_SCANCODE_SPACE, waited == 1);
      } else if (waited > 3 &&
                 WaitShown(EditorMenu<PCementMenuCategoryBrowser>(), waited, "the categories")) {
        g_run.createTool = CurrentTool();
        g_run.categories = Entries(EditorMenu<PCementMenuCategoryBrowser>());
        ChooseEntry(EditorMenu<PCementMenuCategoryBrowser>(), "cementGadgets");
        g_run.Next();
      }
      break;
    case 3:  // the gadgets' definitions: the box through its twin
      if (WaitShown(EditorMenu<PCementMenuCharrefBrowser>(), waited, "the definitions")) {
        g_run.definitions = Entries(EditorMenu<PCementMenuCharrefBrowser>());
        ChooseEntry(EditorMenu<PCementMenuCharrefBrowser>(), "cementItemBoxBrowser");
        g_run.Next();
      }
      break;
    case 4:  // the box's two entities
      if (WaitShown(EditorMenu<PCementMenuEntityBrowser>(), waited, "the entity types")) {
        g_run.entityTypes = Entries(EditorMenu<PCementMenuEntityBrowser>());
        ChooseEntry(EditorMenu<PCementMenuEntityBrowser>(), "cementItemBoxLarge");
        g_run.Next();
      }
      break;
    case 5: {  // its attributes: first "back", then again, one more item and Return
      auto* attributes = EditorMenu<PCementMenuAttributeEditor>();
      if (g_run.cancelled.empty()) {
        if (WaitShown(attributes, waited, "the attribute editor")) {
          PCementToolCreator* creator = Creator();
          POCharRef* created = creator != nullptr ? creator->GetCreated() : nullptr;
          g_run.cancelled = created != nullptr ? created->GetName() : "-";
          if (!frontendrun::Press("btnBack")) {
            g_run.Fail("no btnBack in the attribute editor");
          }
          g_run.stepTurn = g_run.turn;
        }
      } else if (g_run.afterCancel.empty()) {
        // Back in the entity types once the object is gone; the walk goes on from there.
        auto* entities = EditorMenu<PCementMenuEntityBrowser>();
        if (waited >= 3 && Shown(entities)) {
          PCementToolCreator* creator = Creator();
          g_run.afterCancel =
              std::string(creator != nullptr ? creator->GetStateName() : "no creator") +
              ", object " + (InLevel(g_run.cancelled) ? "kept" : "gone");
          ChooseEntry(entities, "cementItemBoxLarge");
          g_run.step = 3;  // the definitions again: the types were reached from the attributes
          g_run.stepTurn = g_run.turn;
        } else if (waited > 60) {
          g_run.Fail("back in the attribute editor did not lead to the entity types");
        }
      } else if (waited < 100 && g_run.attributes.empty() &&
                 WaitShown(attributes, waited, "the attribute editor")) {
        g_run.attributes = Entries(attributes);
        ChooseEntry(attributes, "NumItems");
        PressPlus(attributes->GetRow());
        g_run.attributesEdited = Entries(attributes);
        g_run.stepTurn = g_run.turn;
      } else if (!g_run.attributes.empty()) {
        TapReturn(waited);
        if (waited > 3 && CurrentTool() == "CementToolPainter") {
          PCementToolPainter* painter = PCementToolPainter::GetInstance();
          PDNode* carried = painter != nullptr && painter->GetCarried().GetCount() > 0
                                ? painter->GetCarried().Get(0)
                                : nullptr;
          g_run.carried = carried != nullptr ? carried->GetName() : "-";
          g_run.Next();
        } else if (waited > 60) {
          g_run.Fail("the painter never carried the box");
        }
      }
      break;
    }
    case 6:
    case 7:
    case 8: {  // three clicks, each at its place
      const PVec3& at = kPaintAt[g_run.step - 6];
      if (waited == 2) {
        PointTo(at);
      } else if (waited == 6) {
        PushButton(g_pointer.x, g_pointer.y, true);
      } else if (waited == 8) {
        PushButton(g_pointer.x, g_pointer.y, false);
      } else if (waited == 11) {
        g_run.placed = PlacedBoxes(editor);
        g_run.Next();
      }
      break;
    }
    case 9:  // "1": the selector (the painter drops what it carries), a click on the second box
      if (waited <= 5) {
        ChooseTool(SDL_SCANCODE_1, waited);
      } else if (waited == 6) {
        PointTo(PVec3{kPaintAt[1].x, 0.8f, kPaintAt[1].z});
      } else if (waited == 10) {
        PushButton(g_pointer.x, g_pointer.y, true);
      } else if (waited == 13) {
        PushButton(g_pointer.x, g_pointer.y, false);
      } else if (waited == 16) {
        g_run.Next();
      }
      break;
    case 10: {  // "2": the mover drags it
      if (MoverDrag(kPaintAt[1], kBoxMoveBy, waited)) {
        Place(editor != nullptr ? editor->FindEditedNode(kMovedBox) : nullptr, g_run.boxMoved);
        PCementHistoryManager* history = PCementHistoryManager::GetCurrent();
        g_run.moveRecords = history != nullptr ? history->GetRecordCount() : -1;
        // The tools HUD's undo, twice: the move and the third box.
        for (int i = 0; i < 2 && history != nullptr; ++i) {
          history->UndoHistory();
        }
        g_run.afterUndo = PlacedBoxes(editor);
        g_run.Next();
      }
      break;
    }
    case 11: {  // the mission set-up, opened as its HUD would: the reward one step up
      auto* setup = EditorMenu<PCementMenuMissionSetup>();
      if (g_run.rewardAfter < 0 && waited == 1 && setup != nullptr && editor != nullptr) {
        editor->SetStateIndex(PCementLevelLocation::MENU);
        setup->Enable();
      } else if (g_run.rewardAfter < 0 && waited > 1 &&
                 WaitShown(setup, waited, "the mission set-up")) {
        g_run.setupEntries = Entries(setup);
        ChooseEntry(setup, "ContractReward");
        PressPlus(setup->GetRow(0));
        g_run.rewardAfter = ContractReward();
        g_run.stepTurn = g_run.turn;
      } else if (g_run.rewardAfter >= 0) {
        TapReturn(waited);
        if (waited > 3 && editor != nullptr &&
            editor->GetStateIndex() == PCementLevelLocation::EDITING && !Shown(setup)) {
          g_run.Next();
        } else if (waited > 60) {
          g_run.Fail("the mission set-up did not close");
        }
      }
      break;
    }
    case 12: {  // ctrl + S: the tools HUD's save, which this button runs
      PControllerMaster* master = GetControllerMaster();
      PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
      if (waited == 1) {
        gamerun::ScanKey(SDL_SCANCODE_LCTRL, true);
        gamerun::ScanKey(SDL_SCANCODE_S, true);
      } else if (g_run.saveButton < 0 && controller != nullptr &&
                 controller->WasButtonPressed(70) != 0 && editor != nullptr) {
        g_run.saveButton = g_run.turn;  // the tools HUD saves on this button
        if (PCementLevel* record = PCementLevelLocation::GetCurrentCementLevel()) {
          g_run.savedFile = record->GetRecordFilePath().c_str();
        }
      } else if (waited == 6) {
        gamerun::ScanKey(SDL_SCANCODE_S, false);
        gamerun::ScanKey(SDL_SCANCODE_LCTRL, false);
      } else if (waited > 6 && editor != nullptr &&
                 editor->GetStateIndex() == PCementLevelLocation::EDITING) {
        g_run.Next();
      } else if (waited > 80) {
        g_run.Fail("the save did not return to EDITING");
      }
      break;
    }
    default:
      if (waited >= 3) {
        g_run.quitTurn = g_run.turn;
        RequestQuit();
      }
      break;
  }
}

// The turns, step by step: each step waits for what it needs, acts, and moves on.
void AfterTurn() {
  ++g_run.turn;
  if (IsQuitRequested()) {
    if (g_run.quitTurn < 0) {
      g_run.quitTurn = g_run.turn;
    }
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  PKWCementLevelLocation* editor = Editor();
  if (g_run.tools) {
    ToolsTurn(editor, waited);
    return;
  }
  if (g_run.create) {
    CreateTurn(editor, waited);
    return;
  }
  switch (g_run.step) {
    case 0:  // the editor's level comes up after the loading screens
      EditorUp(editor, waited);
      break;
    case 1:
      if (editor != nullptr && editor->GetStateIndex() == PCementLevelLocation::EDITING) {
        g_run.editingTurn = g_run.turn;
        g_run.boundaryCount = editor->GetWalkabilityBoundaryCount();
        if (PBloom* bloom = PBloom::GetCurrent()) {
          PDNode* layer = bloom->GetParentGroup();
          g_run.bloom = std::string(layer != nullptr ? layer->GetName() : "") + " " +
                        std::to_string(bloom->m_intensity);
        }
        PaintSquare(*editor);
        if (PCementLevel* record = PCementLevelLocation::GetCurrentCementLevel()) {
          g_run.thumbnail = record->GetThumbnailPath().c_str();
        }
        // Saving a level without a thumbnail asks the editor for one.
        editor->SaveLevel();
        g_run.Next();
      } else if (waited > 20) {
        g_run.Fail("the editor did not reach EDITING");
      }
      break;
    case 2:  // the thumbnail is taken once the HUDs are hidden, then back to editing
      if (editor == nullptr) {
        g_run.Fail("the editor went away");
        break;
      }
      if (editor->GetStateIndex() == PCementLevelLocation::TAKE_SCREENSHOT) {
        g_run.screenshotState = true;
      } else if (g_run.screenshotState &&
                 editor->GetStateIndex() == PCementLevelLocation::EDITING) {
        g_run.Next();
      } else if (waited > 60) {
        g_run.Fail("no thumbnail was taken");
      }
      break;
    case 3: {  // the publish errors: code 4 shows nothing, 1-3 the hint with their texts
      PMenuHelper* helper = GetLevelMenuHelper();
      if (editor == nullptr || helper == nullptr) {
        g_run.Fail("no editor or menu helper for the publish errors");
        break;
      }
      g_run.navyBefore = NavyPixels();
      editor->ShowPublishError(4);
      g_run.code4Shown = helper->IsHintMenuActive();
      for (int code = 1; code <= 3; ++code) {
        g_run.publishErrors.push_back(ShowPublishError(*editor, *helper, code));
        if (code < 3) {
          AnswerHint(*helper);
        }
      }
      g_run.Next();
      break;
    }
    case 4:  // the last one drawn over the level, then answered
      if (waited >= 3) {
        g_run.navyShown = NavyPixels();
        if (PMenuHelper* helper = GetLevelMenuHelper()) {
          AnswerHint(*helper);
        }
        g_run.Next();
      }
      break;
    case 5:
      if (editor != nullptr && editor->GetStateIndex() == PCementLevelLocation::EDITING) {
        // The pointer in the middle of the window, clear of the scrolling edges.
        PushPointer(kWidth / 2, kHeight / 2);
        g_run.Next();
      } else if (waited > 20) {
        g_run.Fail("the publish error's OK did not return to EDITING");
      }
      break;
    case 6:  // W held for a while moves the camera forward
      if (waited == 3) {
        CameraEye(g_run.eyeBefore);
        gamerun::ScanKey(SDL_SCANCODE_W, true);
      } else if (waited == 13) {
        gamerun::ScanKey(SDL_SCANCODE_W, false);
      } else if (waited == 15) {
        CameraEye(g_run.eyeAfterW);
        PCementCamera* camera = PCementCamera::GetInstance();
        g_run.zoomBefore = camera != nullptr ? camera->GetZoom() : -1.0f;
        PushWheel(1);
        g_run.Next();
      }
      break;
    case 7:  // the wheel zooms
      if (waited == 3) {
        PCementCamera* camera = PCementCamera::GetInstance();
        g_run.zoomAfter = camera != nullptr ? camera->GetZoom() : -1.0f;
        PushPointer(kWidth / 2 - 30, kHeight / 2 + 20);
        g_run.Next();
      }
      break;
    case 8:  // the cursor object follows the pointer over the ground
      if (waited == 3) {
        g_run.cursorPoints.push_back(CursorPlace());
        PushPointer(kWidth / 2 + 40, kHeight / 2 - 10);
      } else if (waited == 6) {
        g_run.cursorPoints.push_back(CursorPlace());
        g_run.currentTool = CurrentTool();
        gamerun::ScanKey(SDL_SCANCODE_2, true);
      } else if (waited == 8) {
        gamerun::ScanKey(SDL_SCANCODE_2, false);
      } else if (waited == 10) {
        g_run.currentTool += " " + CurrentTool();
        g_run.Next();
      }
      break;
    default:  // a few frames of editing, the last one read back, then the player quits
      if (waited >= 5) {
        g_run.lastFrameRed =
            CountPixels([](int r, int g, int b) { return r > 170 && g < 80 && b < 80; });
        g_run.quitTurn = g_run.turn;
        RequestQuit();
      }
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  // Each reading a fixed step on: no turn is ever early, so nothing waits.
  return int64_t(g_run.turn) * 1000000;
}

// The size of a PNG the game wrote; false when it cannot be read.
bool PngSize(const std::string& path, int* width, int* height) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  CPNGImage png;
  if (png.ReadPNGMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != IMAGE_OK) {
    return false;
  }
  *width = png.GetWidth();
  *height = png.GetHeight();
  return true;
}

// Runs the game once with the test's own "init.py" beside the program.
void RunEditor(const std::string& dir) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const fs::path script = fs::path(self).parent_path() / "init.py";
  // The same text from every run, put in place whole: parallel runs read a complete file.
  const std::string temporary = script.string() + "." + std::to_string(getpid());
  packtest::WriteText(temporary, kInitScript);
  fs::rename(temporary, script);

  const gamerun::SStart start{.logLevel = nullptr,
                              .width = kWidth,
                              .height = kHeight,
                              .dir = dir,
                              .prepare = g_run.customLevel ? &SaveCustomLevel : nullptr};
  EXPECT_EQ(gamerun::RunGame(start, kTurnLimit, &TurnClock, &g_run), 0) << SDL_GetError();
}

// Started into the editor from "init.py": a new level, the controls hint answered, EDITING,
// the walkable area's boundary collected and drawn in red, a save without a thumbnail
// writes one of 512 x 288 (the window is 16:9), and the publish errors show their hint.
TEST(CementRun, TheEditorStartsANewLevelDrawsItsBoundaryAndWritesItsThumbnail) {
  RunEditor(testenv::FreshDir());

  EXPECT_EQ(g_run.failure, "");
  EXPECT_GT(g_run.editorTurn, 0) << "the editor's level ran";
  EXPECT_EQ(g_run.record.substr(0, 1), "_") << g_run.record;
  EXPECT_NE(g_run.record.find(" custom=1 "), std::string::npos) << g_run.record;
  EXPECT_GT(g_run.editingTurn, g_run.editorTurn);
  std::string edited;
  for (const std::string& name : g_run.editedObjects) {
    edited += name + " ";
  }
  EXPECT_EQ(g_run.boundaryCount, 4) << "the four markers of the new level: " << edited;
  EXPECT_TRUE(g_run.screenshotState);
  ASSERT_FALSE(g_run.thumbnail.empty());
  int width = 0, height = 0;
  EXPECT_TRUE(PngSize(g_run.thumbnail, &width, &height)) << g_run.thumbnail;
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 288);
  EXPECT_FALSE(fs::exists(g_run.thumbnail + ".tmp"));
  EXPECT_TRUE(fs::exists(fs::path(g_run.thumbnail).replace_extension(".xml"))) << "the level";
  EXPECT_GT(g_run.lastFrameRed, 40) << "the boundary's red lines in the last frame";
  EXPECT_EQ(g_run.bloom, "cementLayer " + std::to_string(0.913f)) << "the editor's bloom";
  // The painted square: corners, sides turned outward and the full tile in the middle, each
  // named after its cell; nothing placed around it.
  std::vector<std::string> expected;
  const char* shapes[3][3] = {{"Corner 0", "Side 0", "Corner 3"},
                              {"Side 1", "Full 0", "Side 3"},
                              {"Corner 1", "Side 2", "Corner 2"}};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const std::string shape = shapes[row][column];
      expected.push_back("tilePavementSidewalk" + shape.substr(0, shape.find(' ')) + "TileRef_x" +
                         std::to_string(kSquareColumn + column) + "y" +
                         std::to_string(kSquareRow + row) + shape.substr(shape.find(' ')));
    }
  }
  std::sort(expected.begin(), expected.end());
  std::sort(g_run.tiles.begin(), g_run.tiles.end());
  EXPECT_EQ(g_run.tiles, expected);
  // A new level cannot be published: each code's hint over the level, none for code 4.
  EXPECT_EQ(g_run.code4Shown, 0) << "publish code 4 shows nothing";
  EXPECT_EQ(g_run.publishErrors,
            (std::vector<std::string>{
                "Cannot publish: Place at least one building before publishing.",
                "Cannot publish: Place at least one item before publishing.",
                "Cannot publish: Give the level a name of its own before publishing."}));
  EXPECT_GT(g_run.navyShown, g_run.navyBefore + 500) << "the dialog's navy panel drawn";
  std::printf(
      "CEMENT view: eye z %.2f -> %.2f after W, zoom %.2f -> %.2f after a notch, "
      "cursor %s | %s, tools %s\n",
      g_run.eyeBefore[2], g_run.eyeAfterW[2], g_run.zoomBefore, g_run.zoomAfter,
      g_run.cursorPoints.size() > 0 ? g_run.cursorPoints[0].c_str() : "-",
      g_run.cursorPoints.size() > 1 ? g_run.cursorPoints[1].c_str() : "-",
      g_run.currentTool.c_str());
  // Injected input: W moves "playerCamera" forward (towards -z at the start's yaw), the wheel
  // zooms, the cursor object stands where the pointer meets the ground, "2" takes the mover.
  EXPECT_LT(g_run.eyeAfterW[2], g_run.eyeBefore[2] - 5.0f)
      << g_run.eyeBefore[2] << " -> " << g_run.eyeAfterW[2];
  EXPECT_FLOAT_EQ(g_run.eyeAfterW[1], g_run.eyeBefore[1]) << "the same height";
  EXPECT_FLOAT_EQ(g_run.zoomBefore, 100.0f);
  EXPECT_LT(g_run.zoomAfter, g_run.zoomBefore) << "the wheel zoomed in";
  ASSERT_EQ(g_run.cursorPoints.size(), 2u);
  EXPECT_NE(g_run.cursorPoints[0], g_run.cursorPoints[1]);
  for (const std::string& place : g_run.cursorPoints) {
    float x = 0, y = 1, z = 0, px = 0, py = 1, pz = 0;
    int shown = 0;
    ASSERT_EQ(std::sscanf(place.c_str(), "%f %f %f / %f %f %f shown=%d", &x, &y, &z, &px, &py, &pz,
                          &shown),
              7)
        << place;
    EXPECT_NEAR(y, 0.0f, 0.2f) << "on the ground: " << place;
    EXPECT_NEAR(x, px, 0.05f) << place;
    EXPECT_NEAR(z, pz, 0.05f) << place;
    EXPECT_EQ(shown, 1) << place;
  }
  EXPECT_EQ(g_run.currentTool, "none cementToolMover");
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

// A custom level saved beforehand and named by "init.py" is edited: its record from the file
// and its layer's objects in the level.
TEST(CementRun, ACustomLevelNamedAsTheStartLevelLoadsWithItsLayersObjects) {
  const std::string dir = testenv::FreshDir();
  testenv::ScopedEnv level(kLevelVariable, kCustomLevel);
  g_run.customLevel = true;
  RunEditor(dir);

  EXPECT_EQ(g_run.failure, "");
  EXPECT_TRUE(g_run.levelWritten);
  EXPECT_GT(g_run.editorTurn, 0) << "the editor's level ran";
  EXPECT_EQ(g_run.record, std::string(kCustomLevel) + " custom=1 Test Town");
  for (const char* name : {"houseMarker1", "houseMarker2", "houseMarker3"}) {
    EXPECT_NE(std::find(g_run.editedObjects.begin(), g_run.editedObjects.end(), name),
              g_run.editedObjects.end())
        << name;
  }
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

// The tools in the running game under injected pointer input, on the saved custom level: the
// fill tool's drag paints ground cells and the smart update puts pieces named after their
// cells in the edited layer; a click selects a marker, the mover's drag moves it by snapped
// steps and ctrl + Z puts it back.
TEST(CementRun, TheToolsFillSelectMoveAndUndoUnderPointerInput) {
  const std::string dir = testenv::FreshDir();
  testenv::ScopedEnv level(kLevelVariable, kCustomLevel);
  g_run.customLevel = true;
  g_run.tools = true;
  RunEditor(dir);

  EXPECT_EQ(g_run.failure, "");
  EXPECT_EQ(g_run.toolsChosen,
            (std::vector<std::string>{"CementToolFill", "cementToolSelector", "cementToolMover"}));
  std::string tiles;
  for (const std::string& name : g_run.filledTiles) {
    tiles += name + " ";
  }
  std::printf(
      "CEMENT tools: %d cells, pieces %s| selected %s | marker %.1f %.1f -> %.1f %.1f -> "
      "%.1f %.1f\n",
      g_run.filledCells, tiles.c_str(), g_run.selected.empty() ? "-" : g_run.selected[0].c_str(),
      g_run.markerStart[0], g_run.markerStart[2], g_run.markerMoved[0], g_run.markerMoved[2],
      g_run.markerUndone[0], g_run.markerUndone[2]);
  // The layers of the definitions, those the editor hides at its start hidden.
  EXPECT_EQ(g_run.layerOptions,
            (std::vector<std::string>{"Other objects [x]", "Curve points [ ]", "Trees [ ]",
                                      "Green islands [ ]", "Mission elements [ ]"}));
  // The drag covers whole cells of 5 between its snapped corners.
  EXPECT_GT(g_run.filledCells, 0);
  EXPECT_FALSE(g_run.filledTiles.empty());
  for (const std::string& name : g_run.filledTiles) {
    EXPECT_EQ(name.rfind("tileGroundAsphalt", 0), 0u) << name;
  }
  EXPECT_EQ(g_run.selected, std::vector<std::string>{kClickedMarker});
  EXPECT_GT(g_run.markerMoved[0], g_run.markerStart[0] + 4.0f) << "moved along x";
  for (float v : {g_run.markerMoved[0], g_run.markerMoved[2]}) {
    EXPECT_NEAR(std::remainder(v, 2.0f), 0.0f, 1e-3f) << "on the 2.0 snap: " << v;
  }
  EXPECT_EQ(g_run.moveRecords, 1);
  EXPECT_GT(g_run.undoButton, 0) << "ctrl + Z reached the undo button";
  EXPECT_EQ(g_run.undoTooltips,
            (std::vector<std::string>{std::string("Undo Moved: ") + kClickedMarker + " (CTRL+Z)",
                                      "Nothing to undo (CTRL+Z)"}));
  // The tools HUD's shortcut undid the move: the test only pressed the keys.
  EXPECT_NEAR(g_run.markerUndone[0], g_run.markerStart[0], 1e-3f);
  EXPECT_NEAR(g_run.markerUndone[2], g_run.markerStart[2], 1e-3f);
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

// The creator in the running game on a new level: Space takes it, its category, definition and
// entity browsers are walked by their lists' confirm, "back" in the attribute editor takes the
// object away and returns to the types, the walk made again, the attribute editor's plus gives the
// box one more item, Return hands the box to the painter, three clicks put it down, the mover
// drags the second one, two undos take back the move and the third box, the mission set-up's
// plus raises the contract reward, and the save holds the boxes, the entity's attribute and
// the reward.
TEST(CementRun, TheCreatorWalksItsBrowsersPaintsBoxesAndTheSaveHoldsThemWithTheReward) {
  g_run.create = true;
  RunEditor(testenv::FreshDir());

  EXPECT_EQ(g_run.failure, "");
  std::string text;
  if (!g_run.savedFile.empty()) {
    std::ifstream file(g_run.savedFile);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  const auto join = [](const std::vector<std::string>& list) {
    std::string joined;
    for (const std::string& entry : list) {
      joined += entry + " | ";
    }
    return joined;
  };
  std::printf(
      "CEMENT create: tool %s\n categories %s\n definitions %s\n entities %s\n attributes %s -> "
      "%s\n carried %s, placed %s, after undo %s, moved to %.1f %.1f, %d records\n setup %s, "
      "reward %d -> %d\n saved %s\n%s\n",
      g_run.createTool.c_str(), join(g_run.categories).c_str(), join(g_run.definitions).c_str(),
      join(g_run.entityTypes).c_str(), join(g_run.attributes).c_str(),
      join(g_run.attributesEdited).c_str(), g_run.carried.c_str(), join(g_run.placed).c_str(),
      join(g_run.afterUndo).c_str(), g_run.boxMoved[0], g_run.boxMoved[2], g_run.moveRecords,
      join(g_run.setupEntries).c_str(), g_run.rewardBefore, g_run.rewardAfter,
      g_run.savedFile.c_str(), text.c_str());
  EXPECT_EQ(g_run.createTool, "cementToolCreator");
  // The gadgets among the categories by their text; the hidden box only through its twin.
  EXPECT_NE(std::find(g_run.categories.begin(), g_run.categories.end(), "cementGadgets=Gadgets"),
            g_run.categories.end());
  EXPECT_EQ(g_run.definitions, (std::vector<std::string>{"cementItemBoxBrowser=Item box",
                                                         "cementTrafficLight=Traffic light"}));
  EXPECT_EQ(g_run.entityTypes, (std::vector<std::string>{"cementItemBoxSmall=Small box",
                                                         "cementItemBoxLarge=Large box"}));
  // "Back" in the attribute editor deletes the object made for it and returns to the types.
  EXPECT_EQ(g_run.cancelled, "cementItemBox_PaintbrushRef");
  EXPECT_EQ(g_run.afterCancel, "PCementToolCreator::ENTITY_SELECT, object gone");
  // The large box's attributes; the plus gives it one more item and its entry shows it.
  EXPECT_EQ(g_run.attributes,
            (std::vector<std::string>{"NumItems=Items: 3", "ItemType=Item: Explosive Barrel"}));
  EXPECT_EQ(g_run.attributesEdited,
            (std::vector<std::string>{"NumItems=Items: 4", "ItemType=Item: Explosive Barrel"}));
  EXPECT_EQ(g_run.carried, "cementItemBox_PaintbrushRef");
  EXPECT_EQ(g_run.placed, (std::vector<std::string>{"cementItemBox_PaintbrushRef1", kMovedBox,
                                                    "cementItemBox_PaintbrushRef3"}));
  EXPECT_NEAR(g_run.boxMoved[0], kPaintAt[1].x + kBoxMoveBy, 1e-3f) << "the mover's drag";
  EXPECT_NEAR(g_run.boxMoved[2], kPaintAt[1].z, 1e-3f);
  EXPECT_EQ(g_run.moveRecords, 4) << "a record for each box and the move";
  EXPECT_EQ(g_run.afterUndo, (std::vector<std::string>{"cementItemBox_PaintbrushRef1", kMovedBox}));
  // The mission set-up: its three values first, then the start items.
  ASSERT_GE(g_run.setupEntries.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(g_run.setupEntries.begin(), g_run.setupEntries.begin() + 3),
            (std::vector<std::string>{"ContractReward=Reward", "RankScores=Rank score",
                                      "MissionFailedTimeoutSecs=Time limit"}));
  EXPECT_EQ(g_run.rewardAfter, g_run.rewardBefore + 100000);
  EXPECT_GT(g_run.saveButton, 0) << "ctrl + S reached the save button";
  // The saved level: the two boxes where they were put, each with its entity and its four
  // items, and the raised reward.
  EXPECT_NE(text.find("<ContractReward>" + std::to_string(g_run.rewardAfter) + "</ContractReward>"),
            std::string::npos);
  for (int i = 0; i < 2; ++i) {
    const std::string name = "cementItemBox_PaintbrushRef" + std::to_string(i + 1);
    char place[96];
    std::snprintf(place, sizeof place, "<ObjPosition>%f, %f, %f</ObjPosition>", kPaintAt[i].x,
                  kPaintAt[i].y, kPaintAt[i].z);
    const size_t node = text.find("<node name=\"" + name + "\" type=\"OCharRef\">");
    ASSERT_NE(node, std::string::npos) << name;
    EXPECT_EQ(text.find(place, node), text.find("<ObjPosition>", node)) << name << " at " << place;
    EXPECT_NE(text.find("<CharRefName>" + name + "</CharRefName>"), std::string::npos) << name;
  }
  EXPECT_EQ(text.find("cementItemBox_PaintbrushRef3"), std::string::npos) << "undone";
  size_t items = 0;
  for (size_t at = text.find("<NumItems>4</NumItems>"); at != std::string::npos;
       at = text.find("<NumItems>4</NumItems>", at + 1)) {
    ++items;
  }
  EXPECT_EQ(items, 2u);
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
