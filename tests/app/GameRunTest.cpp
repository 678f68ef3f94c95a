// The game run in this process as a player runs it, headless: the game's entry and turn loop,
// with the mouse moved and clicked and keys tapped as window events between turns. A fresh
// player starts in the front end, skips its intro, makes a profile and reaches the main menu,
// whose buttons answer the keys, the pointer, a click within one frame and xdotool's clicks
// and lead on; closing the window or "Quit" asks the menus' question. The city, started
// directly, drives its cars with its park in view and sets off its blast. The turns are bounded
// (an automated run's stepping clock and turn limit) and every wait is counted in turns. The
// game's process-wide objects and its interpreter start once per process, so each test runs in
// a process of its own (ctest runs the program once per test).
#include <SDL.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FrontEndRunSteps.h"
#include "anim/play/PAniPlayer.h"
#include "app/AppSound.h"
#include "app/QuitFlag.h"
#include "game/frontend/PMain.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "physics/PLevelPhysicsRay.h"
#include "render/device/RenderGL.h"
#include "render/rw/RwCamera.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/level/PScreenGroup.h"
#include "scene/world/PLevelContents.h"
#include "services/input/PControllerMaster.h"
#include "support/CityBodies.h"
#include "support/LoopbackAL.h"
#include "support/LoopbackSound.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"
#include "support/TestEnv.h"
#include "support/XServer.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/TestCityWriter.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuCursor.h"
#include "gfx/text/P3DText.h"
#include "ui/menu/PMenuDialogs.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"

// Last: it brings the X11 headers, whose macros would clash with the headers above.
#include <SDL_syswm.h>

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 1000;  // the automated run's bound; the game must end well before
constexpr int kReturnKey = 28;    // Return's key code in the controller master
// Large enough for the captions' glyphs to be counted.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A frame read back after a turn, with the screen camera's view and projection of it.
struct SFrame {
  std::vector<uint8_t> pixels;
  std::array<float, 16> viewProjection{};
};

// What a run does at the main menu: hovers every button and quits through "Quit" (kNo); or
// presses "Campaign" by the keyboard, by a click that goes down and up within one turn of a
// slow clock, or by xdotool through an X server; or plays the city, started in it directly.
enum class EPlay { kNo, kKeys, kShortClick, kXdotool, kCity };

// What the turns saw, step by step.
struct SRun : gamerun::SSteps {
  int quitTurn = -1;                 // the turn at whose end the quit flag was first seen
  int pressTurn = -1;                // the turn after which the last click's button went down
  int turnsAfterQuit = 0;            // turns that began after it
  int menuShownTurn = -1;            // the main menu current and shown (the city: its first frame)
  int dialogTurns[2] = {-1, -1};     // the quit dialog shown, first and second question
  int menuBackTurn = -1;             // "no" gave the menu back
  int menuGoneTurn = -1;             // "Campaign" took the menu away for the city list
  EPlay play = EPlay::kNo;           // what the run does
  int64_t turnMicros = 1000000;      // the clock's step from one turn to the next
  int target = 0;                    // the item of the current step's walk
  std::string firstHighlighted;      // the main menu's highlight as it showed
  std::string hovered;               // what the cursor hovered when the click went down
  std::string dialogTitle;           // the head of the question closing the window asked
  std::vector<std::string> buttons;  // the main menu's shown buttons, top to bottom
  std::vector<PVec3> buttonPlaces;   // and where they stand
  SFrame menuFrame;                  // a frame of the main menu before the cursor moves
  SFrame dialogFrame;                // a frame while the dialog shows
  std::vector<PVec3> carsEarly;      // the city's cars' bodies early, and later
  std::vector<PVec3> carsLater;
  int bangsLater = -1;             // the park's blast heard in the city, and in the front end's run
  std::string parkView;            // what the city's camera fails to show of the park
  std::vector<int> returnDowns;    // the turns after which Return went down
  std::vector<int> returnPressed;  // the turns whose frame saw Return's key pressed
};
SRun g_run;

PMenuHelper* Helper() { return GetLevelMenuHelper(); }

// The sources that have played the blast's bang so far.
int Bangs() { return int(testenv::StartedSources("explosion").size()); }

PLevelScreens* Screens() {
  PLevel* level = GetGlobalMainGroup() != nullptr ? GetGlobalMainGroup()->GetLevel() : nullptr;
  return level != nullptr ? level->GetLevelScreens() : nullptr;
}

// The window pixel (y down) where the screen camera draws a point of the screen world, by the
// transform the frames are drawn with (the one the kept frames are checked with).
bool DrawnAt(float x, float y, float z, int* px, int* py) {
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  PCamera* camera = level != nullptr ? GetLevelContents().GetScreenCamera(*level) : nullptr;
  if (camera == nullptr || camera->GetRwCamera() == nullptr) {
    return false;
  }
  const float* m = RwCamera::GetViewProjection(camera->GetRwCamera()).m;
  float clip[4];
  for (int j = 0; j < 4; ++j) {
    clip[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
  }
  if (clip[3] <= 0.0f) {
    return false;
  }
  *px = int((clip[0] / clip[3] * 0.5f + 0.5f) * float(kWidth) + 0.5f);
  *py = int((0.5f - clip[1] / clip[3] * 0.5f) * float(kHeight) + 0.5f);
  return true;
}

// Where the camera that draws the city puts a world point: inside its frame (both clip
// coordinates within the unit square, in front of the eye) or not.
bool InCityFrame(const PVec3& p) {
  PCamera* camera = GetCameraMaster() != nullptr ? GetCameraMaster()->GetCurrentCamera() : nullptr;
  if (camera == nullptr || camera->GetRwCamera() == nullptr) {
    return false;
  }
  const float* m = RwCamera::GetViewProjection(camera->GetRwCamera()).m;
  float clip[4];
  for (int j = 0; j < 4; ++j) {
    clip[j] = p.x * m[j] + p.y * m[4 + j] + p.z * m[8 + j] + m[12 + j];
  }
  return clip[3] > 0.0f && std::abs(clip[0]) < clip[3] && std::abs(clip[1]) < clip[3];
}

std::string Text(const PVec3& p) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
  return text;
}

// The park's objects; the blast throws all but the first three about the city.
const std::vector<const char*> kParkModels = {citygen::kSignModel,   citygen::kKioskModel,
                                              citygen::kWalkerModel, citygen::kFenceModel,
                                              citygen::kBinModel,    citygen::kCrateModel};

// What the city's camera fails to show of the park's objects of these models: an object missing from the level, outside
// the frame, or hidden from the eye by something outside the park's block (a ray through the
// physics scene); the walking figure, which goes round the park, only
// outside the frame. Empty when the camera shows it all.
std::string ParkViewFaults(const std::vector<const char*>& models) {
  PLevelCharacters* list = GetCurrentLevelCharacters();
  if (list == nullptr) {
    return "no level";
  }
  const citygen::SCell park =
      citygen::GetCells()[size_t(citygen::kCells / 2) * (citygen::kCells + 1)];
  const PVec3 eye = citygen::GetCameraEye();
  std::string faults;
  for (const char* model : models) {
    int found = 0;
    for (PCharacter* character : list->GetCharacters()) {
      if (character == nullptr || std::strcmp(character->GetFileName(), model) != 0) {
        continue;
      }
      ++found;
      // Where its first body is (the blast moves them), else its char ref, a little above
      // the ground.
      PVec3 centre{};
      character->GetCharRefPosition(centre);
      if (character->GetActors().GetCount() > 0 && character->GetActors()[0] != nullptr) {
        character->GetActors()[0]->GetWorldPosition(centre);
      }
      centre.y = std::max(centre.y, 0.3f);
      if (std::strcmp(model, citygen::kWalkerModel) != 0) {
        PPhysicsRayHitData hit;
        if (RayCastSegment(eye, centre, hit, nullptr) &&
            (hit.position.x < park.x0 || hit.position.x > park.x1 || hit.position.z < park.z0 ||
             hit.position.z > park.z1)) {
          faults += std::string(model) + " at " + Text(centre) + " hidden by " +
                    (hit.node != nullptr ? hit.node->GetName() : "?") + " at " +
                    Text(hit.position) + "; ";
        }
      }
      if (!InCityFrame(centre)) {
        faults += std::string(model) + " at " + Text(centre) + " outside the frame; ";
      }
    }
    if (found == 0) {
      faults += std::string("no ") + model + "; ";
    }
  }
  return faults;
}

// Moves the X server's pointer to the window pixel, as a player's mouse does.
bool XdotoolMove(int x, int y) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  return testenv::RunProgram({"xdotool", "mousemove", "--sync", "--window",
                              std::to_string(info.info.x11.window), std::to_string(x),
                              std::to_string(y)});
}

void PushKey(SDL_Scancode key, bool down) {
  if (key == SDL_SCANCODE_RETURN && down) {
    g_run.returnDowns.push_back(g_run.turn);
  }
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = key;
  SDL_PushEvent(&event);
}

void PushMouse(Uint32 type, int x, int y) {
  SDL_Event event{};
  event.type = type;
  static int lastX = 0, lastY = 0;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = x - lastX;
    event.motion.yrel = y - lastY;
    lastX = x;
    lastY = y;
  } else {
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
  }
  SDL_PushEvent(&event);
}

PMain* Main() {
  auto* main = dynamic_cast<PMain*>(GetLevelLocation());
  return main != nullptr && main->GetActive() ? main : nullptr;
}

// The front end's main menu current, shown and in the main menu's state.
bool MainMenuShown() {
  PMain* main = Main();
  PMenuHelper* helper = Helper();
  return main != nullptr && helper != nullptr && main->GetStateIndex() == PMain::MAIN_MENU &&
         frontendrun::MenuReady(main->GetMainMenu()) &&
         helper->GetCurrentMenu() == main->GetMainMenu()->GetMenu();
}

// Where a button of the main menu stands in the screen world; false without it.
bool ButtonPlace(const std::string& name, PVec3* at) {
  PMain* main = Main();
  PCharacter* menu = main != nullptr && main->GetMainMenu() != nullptr
                         ? main->GetMainMenu()->GetCharacter()
                         : nullptr;
  auto* object =
      menu != nullptr ? dynamic_cast<PObject*>(menu->GetObjectByName(name.c_str())) : nullptr;
  if (object == nullptr) {
    return false;
  }
  *at = object->GetWorldPositionValue();
  return true;
}

// The main menu's shown buttons, top to bottom.
std::vector<std::string> ShownButtons() {
  std::vector<std::string> names;
  PMain* main = Main();
  PMenu* menu =
      main != nullptr && main->GetMainMenu() != nullptr ? main->GetMainMenu()->GetMenu() : nullptr;
  PMenuItem* container = menu != nullptr ? menu->GetItemContainer() : nullptr;
  for (int i = 0; container != nullptr && i < container->GetSize(); ++i) {
    PMenuItem* item = container->Get(i);
    PVec3 at{};
    if (item != nullptr && item->GetVisible() != 0 && ButtonPlace(item->GetName(), &at)) {
      names.emplace_back(item->GetName());
    }
  }
  return names;
}

void KeepFrame(SFrame& frame) {
  frame.pixels.resize(size_t(kWidth) * kHeight * 4);
  g_GL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  PCamera* camera = level != nullptr ? GetLevelContents().GetScreenCamera(*level) : nullptr;
  if (camera != nullptr) {
    const float* m = RwCamera::GetViewProjection(camera->GetRwCamera()).m;
    std::copy(m, m + 16, frame.viewProjection.begin());
  }
}

std::string Hovered() {
  PMenuCursor* cursor = Screens()->GetMenuCursorCount() > 0
                            ? dynamic_cast<PMenuCursor*>(Screens()->GetMenuCursor(0))
                            : nullptr;
  PMenuItem* hovered = cursor != nullptr ? cursor->GetHoveredItem() : nullptr;
  return hovered != nullptr ? hovered->GetName() : "";
}

// Clicks where the screen camera draws the point (x, y, z) over the turns after from: moves
// there, then the button goes down and up; a short click goes down and up within one turn.
// Answers true once the click is done.
bool Click(float x, float y, float z, int from, bool shortClick = false) {
  const int t = g_run.turn - from - 1;
  int px = 0, py = 0;
  if (!DrawnAt(x, y, z, &px, &py)) {
    g_run.Fail("no screen camera");
    return false;
  }
  if (t == 0) {
    PushMouse(SDL_MOUSEMOTION, px, py);
  } else if (t == 2) {
    g_run.hovered = Hovered();
    PushMouse(SDL_MOUSEBUTTONDOWN, px, py);
    g_run.pressTurn = g_run.turn;
    if (shortClick) {
      PushMouse(SDL_MOUSEBUTTONUP, px, py);
    }
  } else if (t == 3 && !shortClick) {
    PushMouse(SDL_MOUSEBUTTONUP, px, py);
  }
  return t >= 4;
}

// Taps the key over the turns after from (down, then up the turn after; or both between the
// same two turns); true two turns on.
bool Tap(SDL_Scancode key, int from, bool withinOneTurn = false) {
  const int t = g_run.turn - from - 1;
  if (t == 0 && withinOneTurn) {
    PushKey(key, true);
    PushKey(key, false);
  } else if (t == 0 || t == 1) {
    PushKey(key, t == 0);
  }
  return t >= 3;
}

bool Expect(const std::string& what, const std::string& seen, const std::string& wanted) {
  if (seen != wanted) {
    g_run.Fail(what + ": '" + seen + "', not '" + wanted + "'");
    return false;
  }
  return true;
}

std::string Highlighted() {
  PMenu* menu = Helper() != nullptr ? Helper()->GetCurrentMenu() : nullptr;
  PMenuItem* item = menu != nullptr ? menu->GetHighlightedItem() : nullptr;
  return item != nullptr ? item->GetName() : "";
}

// The question shown: its turn (the first or the second question) and its title kept; false
// while it is not.
bool QuestionShown(int which) {
  PMenuHelper* helper = Helper();
  if (helper == nullptr || helper->IsHintMenuActive() == 0) {
    return false;
  }
  g_run.dialogTurns[which] = g_run.turn;
  PMenuHint& hint = helper->GetHintMenu();
  g_run.dialogTitle = hint.GetHeadText() != nullptr ? hint.GetHeadText()->GetText() : "";
  g_run.target = 0;
  return true;
}

// The question's "Yes" clicked at its centre, from three turns after the step began; true once
// the click is done.
bool ClickYes() {
  const auto& yes = citygen::GetDialogButtons()[1];
  if (!Click(yes.x, citygen::kDialogButtonY, citygen::kDialogDepth, g_run.stepTurn + 3)) {
    return false;
  }
  Expect("hovered at the centre of the dialog's yes", g_run.hovered, yes.name);
  return true;
}

// The question's steps, shared by the runs that close the window: it shows, then "Yes" by the
// keys (left from "No", then Return) in the keyboard's and the city's runs, else clicked.
void AnswerTheQuestion(int waited) {
  const auto& yes = citygen::GetDialogButtons()[1];
  switch (g_run.step) {
    case 13:
      if (QuestionShown(0)) {
        g_run.Next();
      } else if (waited > 30) {
        g_run.Fail("closing the window asked no question in the game");
      }
      break;
    case 14:
      if (g_run.play == EPlay::kKeys || g_run.play == EPlay::kCity) {
        if (g_run.target >= 0 && Tap(SDL_SCANCODE_LEFT, g_run.stepTurn + 3)) {
          Expect("highlighted after left in the question", Highlighted(), yes.name);
          g_run.target = -1;
          g_run.stepTurn = g_run.turn;
        } else if (g_run.target < 0 && Tap(SDL_SCANCODE_RETURN, g_run.stepTurn)) {
          g_run.Next();
        }
        if (g_run.target < 0 && g_run.turn - g_run.stepTurn == 1) {
          g_run.pressTurn = g_run.turn;  // Return went down after this turn
        }
      } else if (waited >= 3 && ClickYes()) {
        g_run.Next();
      }
      break;
    default:
      if (waited > 30) {
        g_run.Fail("yes did not quit");
      }
      break;
  }
}

void CloseTheWindow() {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&event);
}

// The city started directly: its cars drive and its park is in view; the blast goes off; then
// the window's close button.
constexpr int kCarsAt = 130;  // turns after the city came
void PlayTheCity(int waited) {
  switch (g_run.step) {
    case 0:
      if (gamerun::Running("testCity") && GetCurrentLevelCharacters() != nullptr) {
        g_run.menuShownTurn = g_run.turn;
        g_run.Next();
      } else if (waited > 400) {
        g_run.Fail("the city never came");
      }
      break;
    case 1:  // the cars, which start from rest, at their speed after a while
      if (waited == kCarsAt) {
        g_run.carsEarly = testenv::BodyPositions(citygen::kCarModel);
      }
      if (waited == kCarsAt + 28) {
        g_run.carsLater = testenv::BodyPositions(citygen::kCarModel);
        g_run.bangsLater = Bangs();
        g_run.parkView = ParkViewFaults({kParkModels.begin(), kParkModels.begin() + 3});
      }
      if (waited > kCarsAt + 28) {
        CloseTheWindow();
        g_run.step = 13;
        g_run.stepTurn = g_run.turn;
      }
      break;
    default:
      AnswerTheQuestion(waited);
      break;
  }
}

// A fresh player's way into the main menu: the intro skipped (Return in the keyboard's run,
// else a click), a new profile and its name typed, then Return. Steps 0 to 6; step 10 follows.
void ReachTheMainMenu(int waited) {
  PMain* main = Main();
  switch (g_run.step) {
    case 0:
      if (main != nullptr && main->GetStateIndex() == PMain::INTRO_CUTSCENE &&
          main->GetIntroPlayer() != nullptr && main->GetIntroPlayer()->GetPlay()) {
        g_run.Next();
      } else if (waited > 900) {
        g_run.Fail("the front end's intro did not play");
      }
      break;
    case 1:
      if (g_run.play == EPlay::kKeys) {
        if (Tap(SDL_SCANCODE_RETURN, g_run.stepTurn + 2)) {
          g_run.Next();
        }
      } else if (waited == 3 || waited == 4) {
        gamerun::Mouse(waited == 3);
        if (waited == 4) {
          g_run.Next();
        }
      }
      break;
    case 2:
      if (main != nullptr && main->GetStateIndex() == PMain::SELECT_PROFILE &&
          frontendrun::MenuReady(main->GetProfileMenu())) {
        if (!frontendrun::Press("btnNewProfile")) {
          g_run.Fail("no \"btnNewProfile\" in the profile list");
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the intro did not lead to the profile list");
      }
      break;
    case 3:
      if (main != nullptr && main->GetStateIndex() == PMain::CREATE_PROFILE &&
          frontendrun::MenuReady(main->GetNewProfileMenu())) {
        frontendrun::PushText("Player");
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("\"newProfile\" did not open the name entry");
      }
      break;
    case 4:  // Return down and up within one turn
      if (Tap(SDL_SCANCODE_RETURN, g_run.stepTurn + 1, true)) {
        g_run.Next();
      }
      break;
    case 5:
      if (MainMenuShown()) {
        g_run.menuShownTurn = g_run.turn;
        g_run.firstHighlighted = Highlighted();
        g_run.buttons = ShownButtons();
        for (const std::string& name : g_run.buttons) {
          PVec3 at{};
          ButtonPlace(name, &at);
          g_run.buttonPlaces.push_back(at);
        }
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the name entry did not lead to the main menu");
      }
      break;
    case 6:  // a few frames of the menu, one kept
      if (waited == 5) {
        KeepFrame(g_run.menuFrame);
        g_run.step = 10;
        g_run.stepTurn = g_run.turn;
        g_run.target = 0;
      }
      break;
    default:
      break;
  }
}

// "Campaign" pressed by the keys (the arrows walk the menu, Return presses it), by a click
// within one turn or by xdotool's click; the menu leaves for the city list; then the window's
// close button. Steps 10 to 12, then the question's.
void PressCampaign(int waited) {
  PMain* main = Main();
  PVec3 campaign{};
  switch (g_run.step) {
    case 10:
      if (!ButtonPlace("btnCampaign", &campaign)) {
        g_run.Fail("no \"btnCampaign\" in the main menu");
        break;
      }
      if (g_run.play == EPlay::kShortClick) {
        if (Click(campaign.x, campaign.y, campaign.z, g_run.stepTurn, true)) {
          Expect("hovered", g_run.hovered, "btnCampaign");
          g_run.Next();
        }
      } else if (g_run.play == EPlay::kXdotool) {
        // The pointer to the centre of "Campaign", and a click there a few turns later.
        int px = 0, py = 0;
        if (waited == 1 &&
            (!DrawnAt(campaign.x, campaign.y, campaign.z, &px, &py) || !XdotoolMove(px, py))) {
          g_run.Fail("xdotool could not move the pointer");
        } else if (waited == 4) {
          if (!testenv::RunProgram({"xdotool", "click", "1"})) {
            g_run.Fail("xdotool could not click");
          }
          g_run.Next();
        }
      } else {
        // Keys some turns apart, as a player's are: the menus block a repeat within a moment.
        static const struct {
          SDL_Scancode key;
          int highlighted;                   // the button after the key, -1 for none
        } walk[] = {{SDL_SCANCODE_DOWN, 0},  // the first key highlights the first button
                    {SDL_SCANCODE_DOWN, 1}, {SDL_SCANCODE_DOWN, 2},   {SDL_SCANCODE_UP, 1},
                    {SDL_SCANCODE_UP, 0},   {SDL_SCANCODE_RETURN, -1}};
        const auto& step = walk[size_t(g_run.target)];
        if (Tap(step.key, g_run.stepTurn + 3)) {
          if (step.highlighted < 0) {
            g_run.Next();
          } else {
            Expect("highlighted after key " + std::to_string(g_run.target), Highlighted(),
                   size_t(step.highlighted) < g_run.buttons.size()
                       ? g_run.buttons[size_t(step.highlighted)]
                       : "");
            ++g_run.target;
            g_run.stepTurn = g_run.turn;
          }
        }
      }
      break;
    case 11:  // the main menu gives way to the city list
      if (main != nullptr && main->GetStateIndex() == PMain::SELECT_CITY &&
          frontendrun::MenuReady(main->GetCityMenu()) &&
          !frontendrun::MenuReady(main->GetMainMenu())) {
        g_run.menuGoneTurn = g_run.turn;
        g_run.Next();
      } else if (waited > 120) {
        g_run.Fail("\"Campaign\" did not lead to the city list");
      }
      break;
    case 12:
      if (waited > 5) {
        CloseTheWindow();
        g_run.Next();
      }
      break;
    default:
      AnswerTheQuestion(waited);
      break;
  }
}

// Every shown button of the main menu found by the pointer at its centre; "Quit" by a click
// within one turn asks the question, whose "No" the pointer finds and Escape answers; the menu
// comes back, and "Quit" again, "Yes". Steps 10 to 17.
void QuitFromTheMainMenu(int waited) {
  PMenuHelper* helper = Helper();
  const auto& dialog = citygen::GetDialogButtons();
  const float dialogZ = citygen::kDialogDepth, buttonY = citygen::kDialogButtonY;
  PVec3 quit{};
  ButtonPlace("btnQuit", &quit);
  switch (g_run.step) {
    case 10: {
      if (g_run.buttons.empty()) {
        g_run.Fail("the main menu shows no button");
        break;
      }
      const std::string& name = g_run.buttons[size_t(g_run.target)];
      PVec3 at{};
      const int t = g_run.turn - g_run.stepTurn - 1;
      int px = 0, py = 0;
      if (t == 0 && ButtonPlace(name, &at) && DrawnAt(at.x, at.y, at.z, &px, &py)) {
        PushMouse(SDL_MOUSEMOTION, px, py);
      } else if (t == 2) {
        Expect("hovered at the centre of " + name, Hovered(), name);
        ++g_run.target;
        g_run.stepTurn = g_run.turn;
      }
      if (g_run.target == int(g_run.buttons.size())) {
        g_run.Next();
      }
      break;
    }
    case 11:  // "Quit", by a click that goes down and up within one turn
    case 15:
      if (Click(quit.x, quit.y, quit.z, g_run.stepTurn, g_run.step == 11)) {
        Expect("hovered", g_run.hovered, "btnQuit");
        g_run.Next();
      }
      break;
    case 12:  // the question shows
    case 16:
      if (QuestionShown(g_run.step == 12 ? 0 : 1)) {
        g_run.Next();
      } else if (waited > 30) {
        g_run.Fail("no quit question after the click");
      }
      break;
    case 13:  // a few frames of it, one of them kept; the pointer finds "No"; Escape answers
      if (waited == 5 && g_run.dialogFrame.pixels.empty()) {
        KeepFrame(g_run.dialogFrame);
      }
      if (waited >= 6 && g_run.target >= 0) {
        int px = 0, py = 0;
        if (waited == 6 && DrawnAt(dialog[2].x, buttonY, dialogZ, &px, &py)) {
          PushMouse(SDL_MOUSEMOTION, px, py);
        } else if (waited == 8) {
          Expect("hovered at the centre of the dialog's no", Hovered(), dialog[2].name);
          g_run.target = -1;
          g_run.stepTurn = g_run.turn;
        }
      } else if (g_run.target < 0 && Tap(SDL_SCANCODE_ESCAPE, g_run.stepTurn)) {
        g_run.Next();
      }
      break;
    case 14:  // Escape gives the menu back, as "No" does
      if (MainMenuShown() && helper->IsHintMenuActive() == 0) {
        g_run.menuBackTurn = g_run.turn;
        g_run.Next();
      } else if (waited > 60) {
        g_run.Fail("escape did not give the menu back");
      }
      break;
    case 17:  // "Yes"
      if (waited >= 3 && ClickYes()) {
        g_run.Next();
      }
      break;
    default:
      AnswerTheQuestion(waited);  // past its steps: the game must have ended
      break;
  }
}

// After each turn's render: what the player would do next.
void AfterTurn() {
  ++g_run.turn;
  if (GetControllerMaster()->WasKeyPressed(kReturnKey) != 0) {
    g_run.returnPressed.push_back(g_run.turn);
  }
  // The turn's sound mixed, so that what the menus started ends as it would on a device.
  if (ALCdevice* device = testenv::LoopbackSound().device) {
    const int frames = int(g_run.turnMicros * 44100 / 1000000);
    std::vector<float> out(size_t(frames) * 2);
    testenv::RenderLoopback(device, out.data(), frames);
  }
  if (IsQuitRequested()) {
    if (g_run.quitTurn < 0) {
      g_run.quitTurn = g_run.turn;
    }
    return;
  }
  if (g_run.quitTurn >= 0) {
    ++g_run.turnsAfterQuit;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  if (g_run.play == EPlay::kCity) {
    PlayTheCity(waited);
  } else if (g_run.step < 10) {
    ReachTheMainMenu(waited);
  } else if (g_run.play == EPlay::kNo) {
    QuitFromTheMainMenu(waited);
  } else {
    PressCampaign(waited);
  }
}

int64_t TurnClock() {
  AfterTurn();
  // Each reading a turn's step on: no turn is ever early, so nothing waits.
  return int64_t(g_run.turn) * g_run.turnMicros;
}

// The colour at a point of the plane z through the kept frame's camera.
std::array<int, 3> ColourAt(const SFrame& frame, float x, float y, float z) {
  const auto& m = frame.viewProjection;
  float clip[4];
  for (int j = 0; j < 4; ++j) {
    clip[j] = x * m[size_t(j)] + y * m[size_t(4 + j)] + z * m[size_t(8 + j)] + m[size_t(12 + j)];
  }
  const int px = int((clip[0] / clip[3] * 0.5f + 0.5f) * float(kWidth));
  const int py = int((clip[1] / clip[3] * 0.5f + 0.5f) * float(kHeight));
  if (clip[3] == 0.0f || px < 0 || py < 0 || px >= kWidth || py >= kHeight) {
    return {-1, -1, -1};
  }
  const uint8_t* p = &frame.pixels[(size_t(py) * size_t(kWidth) + size_t(px)) * 4];
  return {p[0], p[1], p[2]};
}

// Points of a box of the plane z in the kept frame whose colour passes the test.
template <typename Test>
int Count(const SFrame& frame, float z, float x0, float x1, float y0, float y1, Test test) {
  int count = 0;
  for (float y = y0; y <= y1; y += 0.01f) {
    for (float x = x0; x <= x1; x += 0.01f) {
      count += test(ColourAt(frame, x, y, z)) ? 1 : 0;
    }
  }
  return count;
}

// Glyph pixels (light, unlike the dialog's navy panel) inside a box of the dialog's plane.
int Glyphs(float x0, float x1, float y0, float y1) {
  return Count(g_run.dialogFrame, citygen::kDialogDepth, x0, x1, y0, y1,
               [](const std::array<int, 3>& c) { return c[0] > 150 && c[1] > 150; });
}

// A button's caption in the kept frame: dark glyph pixels (unlike the button's grey, yellow or
// orange looks) from where the caption starts, within the height of its box, and none in the
// button left of it, where its look shows. Empty when it is so.
std::string CaptionFault(const SFrame& frame, float z, float x, float y) {
  const auto dark = [](const std::array<int, 3>& c) {
    return c[0] >= 0 && c[0] < 70 && c[1] < 70 && c[2] < 70;
  };
  const auto look = [](const std::array<int, 3>& c) { return c[0] >= 90; };
  const float h = citygen::kCaptionHalfHeight;
  const float start = x + citygen::kCaptionX;
  const float left = x - 0.7f, end = start - 0.05f, y0 = y - 0.15f, y1 = y + 0.15f;
  const int inside = Count(frame, z, start, x + 0.7f, y - h, y + h, dark);
  const int before = Count(frame, z, left, end, y0, y1, dark);
  const int shown = Count(frame, z, left, end, y0, y1, look);
  if (inside <= 20 || before != 0 || shown < 100) {
    return std::to_string(inside) + " glyph points in the caption's box, " +
           std::to_string(before) + " left of it, " + std::to_string(shown) + " of the look there";
  }
  return "";
}

// Runs the game as a player starts it, in its front end (the city with kCity), on a small
// window, until the turns end it; with a display, in a window of that X server instead of the
// headless one.
void RunTheGame(const std::string& display = "") {
  gamerun::SStart start{.level = g_run.play == EPlay::kCity ? "testCity" : "",
                        .logLevel = nullptr,
                        .width = kWidth,
                        .height = kHeight};
  if (!display.empty()) {
    start.env = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display}};
  }
  start.prepare = [] { SetSoundDeviceCalls(&testenv::LoopbackSoundCalls()); };
  // Neither "-local" nor "-package": the build's game folder with its pack and data. The video
  // layer and the GL library stay for the whole process (see the suppressions).
  EXPECT_EQ(gamerun::RunGame(start, kTurnLimit, &TurnClock, &g_run), 0) << SDL_GetError();
  SetSoundDeviceCalls(nullptr);
}

// What ends every run: closing the window (or "Quit") asked the menus' question, whose "Yes"
// ended the game in the frame that saw it pressed, and nothing went wrong on the way.
void ExpectTheQuestionEndedTheGame() {
  EXPECT_EQ(g_run.failure, "");
  EXPECT_EQ(g_run.dialogTitle, "Quit game") << "the menus' question";
  EXPECT_GT(g_run.quitTurn, g_run.dialogTurns[0]) << "yes ended the game";
  // "Yes" answers as it is pressed: the frame that sees the button go down sets the flag, so
  // the release that follows finds the game ending.
  EXPECT_EQ(g_run.quitTurn - g_run.pressTurn, 1) << "frames from yes's press to the quit";
  EXPECT_EQ(g_run.turnsAfterQuit, 0) << "the loop ended with that turn";
  EXPECT_LT(g_run.quitTurn, kTurnLimit) << "long before the automated run's end";
  EXPECT_EQ(g_run.engineProblems, std::vector<std::string>{});
}

// What a run that presses "Campaign" shows: the main menu gave way to the city list, then
// closing the window asked the question.
void ExpectTheCampaignPressed() {
  EXPECT_GT(g_run.menuShownTurn, 0) << "the main menu showed";
  EXPECT_GT(g_run.menuGoneTurn, g_run.menuShownTurn) << "campaign took it away";
  EXPECT_GT(g_run.dialogTurns[0], g_run.menuGoneTurn) << "closing the window asked";
  ExpectTheQuestionEndedTheGame();
}

TEST(GameRunTest, TheKeyboardWalksTheMainMenuIntoTheCityListAndClosingTheWindowAsksTheQuestion) {
  g_run.play = EPlay::kKeys;
  RunTheGame();
  // Each Return, also the name entry's that goes down and up between two turns, is seen as
  // pressed by exactly the frame after it went down.
  std::vector<int> frames;
  for (int turn : g_run.returnDowns) {
    frames.push_back(turn + 1);
  }
  EXPECT_GE(g_run.returnDowns.size(), 4u);
  EXPECT_EQ(g_run.returnPressed, frames) << "the frames that saw Return pressed";
  EXPECT_EQ(g_run.firstHighlighted, "") << "the pointer's menu opens without a highlight";
  EXPECT_FALSE(testenv::StartedSources("uiHighlightButton").empty()) << "the arrows' sound";
  ExpectTheCampaignPressed();
}

// Five turns a second, and the button goes down and up between two of them.
TEST(GameRunTest, AClickWithinOneFrameAtFiveFramesASecondPressesCampaign) {
  g_run.play = EPlay::kShortClick;
  g_run.turnMicros = 200000;
  RunTheGame();
  ExpectTheCampaignPressed();
}

// The pointer moved and clicked by xdotool in an X server's window, as a player's mouse.
TEST(GameRunTest, XdotoolClickingCampaignInAnXServerWindowLeavesTheMainMenu) {
  testenv::XServer x;
  const std::string why = x.Start();
  if (!why.empty()) {
    GTEST_SKIP() << why;
  }
  g_run.play = EPlay::kXdotool;
  RunTheGame(x.Display());
  ExpectTheCampaignPressed();
}

// The city started directly: its cars drive with its park in the camera's view, its blast goes
// off (no menu holds it back), and closing the window asks the question over the streets.
TEST(GameRunTest, TheCityDrivesItsCarsShowsItsParkAndClosingTheWindowAsksTheQuestion) {
  g_run.play = EPlay::kCity;
  RunTheGame();
  ASSERT_FALSE(g_run.carsEarly.empty()) << "the cars";
  ASSERT_EQ(g_run.carsLater.size(), g_run.carsEarly.size());
  for (size_t i = 0; i < g_run.carsEarly.size(); ++i) {
    const PVec3& a = g_run.carsEarly[i];
    const PVec3& b = g_run.carsLater[i];
    EXPECT_GT(std::hypot(b.x - a.x, b.z - a.z), 2.0f) << "car " << i << " drove, in metres";
  }
  EXPECT_EQ(g_run.parkView, "") << "the park in view";
  // (This run's turns of a second each are too coarse for the blast's sphere to reach the
  // crates; the city's reaction test sees them thrown.)
  EXPECT_GT(g_run.bangsLater, 0) << "the blast heard";
  EXPECT_GT(g_run.dialogTurns[0], g_run.menuShownTurn) << "closing the window asked";
  ExpectTheQuestionEndedTheGame();
}

TEST(GameRunTest, EveryShownButtonAnswersAtItsCentreAndTheQuitQuestionEndsTheGame) {
  RunTheGame();
  EXPECT_GT(g_run.menuShownTurn, 0) << "the main menu showed";
  EXPECT_GT(g_run.dialogTurns[0], g_run.menuShownTurn) << "the first question";
  EXPECT_GT(g_run.menuBackTurn, g_run.dialogTurns[0]) << "escape gave the menu back";
  EXPECT_GT(g_run.dialogTurns[1], g_run.menuBackTurn) << "the second question";
  ExpectTheQuestionEndedTheGame();
  EXPECT_EQ(Bangs(), 0) << "the front end has no blast";
  EXPECT_FALSE(testenv::StartedSources("uiClickButton").empty()) << "the clicks' sound";

  // The question's title and message in the kept frame where the dialog's layout puts them,
  // and nothing between them.
  ASSERT_FALSE(g_run.dialogFrame.pixels.empty());
  const float h = citygen::kDialogTextHalfHeight;
  const float x0 = citygen::kDialogTextX;
  const float my = citygen::kDialogMessageY, hy = citygen::kDialogHeadY;
  EXPECT_GT(Glyphs(x0, x0 + 1.6f, my - h, my + h), 5) << "the message";
  EXPECT_GT(Glyphs(x0, x0 + 0.8f, hy - h, hy + h), 5) << "the title";
  const float between = (my + hy) * 0.5f;
  EXPECT_EQ(Glyphs(x0, x0 + 3.2f, between - 0.03f, between + 0.03f), 0)
      << "between the title and the message";
  // The question's two answers, each labelled where the button's style puts its caption.
  for (const auto& button : {citygen::GetDialogButtons()[1], citygen::GetDialogButtons()[2]}) {
    EXPECT_EQ(
        CaptionFault(g_run.dialogFrame, citygen::kDialogDepth, button.x, citygen::kDialogButtonY),
        "")
        << button.text;
  }
  // And the main menu's buttons in the frame kept before the cursor moved.
  ASSERT_FALSE(g_run.menuFrame.pixels.empty());
  ASSERT_EQ(g_run.buttonPlaces.size(), g_run.buttons.size());
  for (size_t i = 0; i < g_run.buttons.size(); ++i) {
    const PVec3& at = g_run.buttonPlaces[i];
    EXPECT_EQ(CaptionFault(g_run.menuFrame, at.z, at.x, at.y), "") << g_run.buttons[i];
  }
}

}  // namespace
