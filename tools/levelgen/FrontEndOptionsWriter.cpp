/*
 * Writes the options menu, the leaderboards and the credits roll as menu characters, adds their
 * refs to a screen layer, and places the options menu's waypoints in the main layer. Each menu is
 * described by lists of buttons and texts that hold bare name pointers, so generated names are
 * parked in a static vector that is reserved up front. Row heights come from one helper, which
 * keeps the step buttons, the list's places and its arrows in line. The roll also brings a camera
 * for its layer.
 */
#include "tools/levelgen/FrontEndOptionsWriter.h"

#include <string>
#include <vector>

#include "game/frontend/PFrontEndMenus.h"
#include "gfx/camera/PCamera.h"
#include "game/frontend/PKWMenuOptions.h"
#include "game/frontend/PMenuLeaderboards.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/PWaypoints.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObject.h"
#include "tools/levelgen/TestCityWriter.h"
#include "tools/levelgen/WriterKit.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace citygen {

namespace {

// One name serves as both the ref's and the character's, so it must be the name the menu was
// written under.
void AddScreenCharRef(PLayer* layer, const char* name) {
  POCharRef* charRef = POCharRef::CreateNamed(name);
  charRef->CreateFrame();
  charRef->SetCharFileName(name);
  charRef->SetPosition(PVec3{0.0f, 0.0f, 0.0f});
  layer->AddChild(charRef);
}

// The names live as long as the writer runs (the kit keeps pointers).
const char* Keep(std::vector<std::string>& names, std::string name) {
  // Growing past the reserved capacity would move the strings, and a short string keeps its
  // characters inside the object, so pointers handed out earlier would dangle. Callers reserve
  // enough before the first call.
  names.push_back(std::move(name));
  return names.back().c_str();
}

constexpr float kRowsTop = 0.8f;
constexpr float kRowSpacing = 0.36f;
constexpr float kOptionsListX = 1.1f;

// Rows count downward from 0: row 0 is at 0.8 and row 2 at 0.08. Row -1 and the row after the last
// are where the list's arrows go.
float RowY(int row) { return kRowsTop - kRowSpacing * float(row); }

}  // namespace

void AddFrontEndOptionsWaypoints(PLayer* mainLayer) {
  const auto add = [mainLayer](const std::string& name, const PVec3& at) {
    auto* waypoint = new PWayPointBox;
    waypoint->SetName(name.c_str());
    waypoint->CreateFrame();
    waypoint->SetPosition(at);
    mainLayer->AddChild(waypoint);
  };
  const std::string menu = std::string(kOptionsMenuCharacter) + "_";
  for (int i = 0; i < kOptionsCategoryButtons; ++i) {
    add(menu + "btnCat" + std::to_string(i), PVec3{-0.4f + 0.5f * float(i), 1.1f, 1.2f});
  }
  // The list's buttons: its up arrow, the rows, its down arrow.
  for (int i = 0; i < kOptionsRows + 2; ++i) {
    // The numbers here count buttons, the up arrow being 0, so the list's first row is button 1,
    // at 1.0 - 0.22 = 0.78. The menu's text places differ: there "browser0" is the first row.
    add(menu + "browser" + std::to_string(i), PVec3{-0.9f, 1.0f - 0.22f * float(i), 1.2f});
  }
  add(menu + "btnNext", PVec3{1.2f, -0.9f, 1.2f});
  add(menu + "btnBack", PVec3{1.2f, -1.1f, 1.2f});
}

bool WriteFrontEndOptionsMenus(const std::string& folder, PLayer* screenLayer) {
  // Static, so the pointers stay valid after the function returns, until the next call clears the
  // names. The credits roll has a vector of its own and does not disturb these.
  static std::vector<std::string> names;
  names.clear();
  // Two names go in per category, three per options row, and one plus three per row for each of
  // the two leaderboards, which makes 32 with five rows. The total has to stay within this
  // reserve.
  names.reserve(256);
  // The options: a row of category buttons, the list with a step pair per row, the version
  // line and confirm / back.
  std::vector<SKitButton> buttons;
  for (int i = 0; i < kOptionsCategoryButtons; ++i) {
    buttons.push_back({Keep(names, "btnCat" + std::to_string(i)), "",
                       Keep(names, "cat_" + std::to_string(i)),
                       PVec3{-0.6f + 1.6f * float(i), 1.45f, 0.0f}, "categoryButtons"});
  }
  // Each pair shares its row's height with the list's place and stands 2.2 to either side of it,
  // at x -1.1 and 3.3.
  for (int row = 0; row < kOptionsRows; ++row) {
    buttons.push_back({Keep(names, "btnDecrease" + std::to_string(row)),
                       "/global/menuOptions/decrease", "decrease",
                       PVec3{kOptionsListX - 2.2f, RowY(row), 0.0f}});
    buttons.push_back({Keep(names, "btnIncrease" + std::to_string(row)),
                       "/global/menuOptions/increase", "increase",
                       PVec3{kOptionsListX + 2.2f, RowY(row), 0.0f}});
  }
  buttons.push_back({"btnNext", "/global/menuOptions/confirm", "next",
                     PVec3{kOptionsListX - 1.0f, -1.75f, 0.0f}, "backNextButtons"});
  buttons.push_back({"btnBack", "/global/menuOptions/back", "back",
                     PVec3{kOptionsListX + 1.0f, -1.75f, 0.0f}, "backNextButtons"});
  std::vector<SKitText> texts = {
      {"txtTitle", PVec3{-2.6f, 1.95f, 0.0f}, 1.4f},
      {"txtVersion", PVec3{-2.9f, -1.95f, 0.0f}, 0.6f},
      {"browserUp", PVec3{kOptionsListX, RowY(0) + kRowSpacing, 0.0f}, 0.0f}};
  for (int row = 0; row < kOptionsRows; ++row) {
    texts.push_back({Keep(names, "browser" + std::to_string(row)),
                     PVec3{kOptionsListX, RowY(row), 0.0f}, 0.0f});
  }
  // The down arrow takes the first height below the last row, as "browserUp" takes the one above
  // the first. Seven rows would bring it to -1.72, level with the confirm and back buttons at
  // -1.75.
  texts.push_back({"browserDown", PVec3{kOptionsListX, RowY(kOptionsRows), 0.0f}, 0.0f});
  auto* browser = PMenuItemGridScroller::CreateNamed("browser");
  browser->SetSizeX(1);
  // The scroller's row count must match the number of "browser" places written above; both come
  // from kOptionsRows.
  browser->SetSizeY(kOptionsRows);
  browser->SetStyleName("menuButton");
  browser->SetButtonStyleUp("menuButton");
  browser->SetButtonStyleDown("menuButton");
  auto* options = PKWMenuOptions::CreateNamed("optionsMenu");
  options->SetTitle("/global/menuOptions/title");
  bool ok = WriteKitMenu(folder, kOptionsMenuCharacter, buttons, texts, {browser}, options);

  // The leaderboards: the mission's name, the toggle, the two boards of five rows.
  std::vector<SKitText> boards = {{"txtTitle", PVec3{-2.6f, 1.95f, 0.0f}, 1.4f},
                                  {"txtMissionName", PVec3{-2.6f, 1.6f, 0.0f}, 1.0f},
                                  {"txtToggleLeaderboard", PVec3{-2.6f, -1.75f, 0.0f}, 0.8f}};
  for (const char* kind : {"score", "time"}) {
    // The first letter picks the side: "score" goes left at -2.8, "time" right at 0.4.
    const float x = kind[0] == 's' ? -2.8f : 0.4f;
    const char* panel = Keep(names, std::string(kind) + "Leaderboard");
    // The panel is pushed before the texts that name it as parent. Their positions are relative to
    // it, and both panels repeat the same child names, so only the parent tells the two boards
    // apart.
    boards.push_back({panel, PVec3{x, 1.1f, 0.0f}, 1.0f, "", "", true});
    boards.push_back({"title", PVec3{0.0f, 0.0f, 0.0f}, 1.0f, "", panel});
    // Rows start at 1 because the title holds height 0. The fifth row is at -2.25 within the
    // panel, or 1.1 - 2.25 = -1.15 in the menu, just above the buttons at -1.3.
    for (int row = 1; row <= PLeaderboard::kRows; ++row) {
      const float y = -0.45f * float(row);
      boards.push_back(
          {Keep(names, "placesText" + std::to_string(row)), PVec3{0.0f, y, 0.0f}, 0.8f, "", panel});
      boards.push_back(
          {Keep(names, "nameText" + std::to_string(row)), PVec3{0.5f, y, 0.0f}, 0.8f, "", panel});
      boards.push_back(
          {Keep(names, "scoreText" + std::to_string(row)), PVec3{2.0f, y, 0.0f}, 0.8f, "", panel});
    }
  }
  ok =
      WriteKitMenu(
          folder, kLeaderboardsCharacter,
          {{"btnPrev", "/global/menuLeaderboards/prevMission", "prevMission",
            PVec3{-1.6f, -1.3f, 0.0f}},
           {"btnNext", "/global/menuLeaderboards/nextMission", "nextMission",
            PVec3{1.6f, -1.3f, 0.0f}},
           {"btnToggleFriends", "/global/menuLeaderboards/toggleToFriends", "togglefriends",
            PVec3{-1.6f, -1.75f, 0.0f}},
           {"btnContinue", "/global/menuLeaderboards/back", "continue", PVec3{1.6f, -1.75f, 0.0f}}},
          boards, {}, PMenuLeaderboards::CreateNamed("leaderboardsMenu")) &&
      ok;
  // The refs are added even if a write failed; only the result tells the caller.
  for (const char* menu : {kOptionsMenuCharacter, kLeaderboardsCharacter}) {
    AddScreenCharRef(screenLayer, menu);
  }
  return ok;
}

bool WriteCreditsRoll(const std::string& folder, PLayer* screenLayer) {
  static std::vector<std::string> names;
  names.clear();
  // Two group names and one name per line are kept: 20 lines need 22 of the 40 places reserved.
  names.reserve(kCreditsRollLines * 2);
  // The roll's lines below "animatedGroup", in two columns of nested groups so that the
  // numbering shows the depth-first order.
  std::vector<SKitText> texts = {{"animatedGroup", PVec3{-2.6f, 1.8f, 0.0f}, 1.0f, "", "", true}};
  for (int column = 0; column < 2; ++column) {
    const char* group = Keep(names, "creditsColumn" + std::to_string(column));
    texts.push_back(
        {group, PVec3{2.8f * float(column), 0.0f, 0.0f}, 1.0f, "", "animatedGroup", true});
    for (int line = 0; line < kCreditsRollLines / 2; ++line) {
      texts.push_back({Keep(names, "creditsLine" + std::to_string(column) + std::to_string(line)),
                       PVec3{0.0f, -0.45f * float(line), 0.0f}, 0.8f, "", group});
    }
  }
  const bool ok = WriteKitMenu(folder, kCreditsRollCharacter, {}, texts, {},
                               PMenuCredits::CreateNamed("creditsRollMenu"));
  // The screen layer's camera, as far from the roll as the front end's from its menus.
  auto* camera = new PObject;
  camera->SetName(kScreenCamera);
  camera->CreateFrame();
  camera->SetPosition(PVec3{0.0f, 0.0f, 6.6f});
  camera->SetShape(CreatePCamera((std::string(kScreenCamera) + "Shape").c_str()));
  screenLayer->AddChild(camera);
  AddScreenCharRef(screenLayer, kCreditsRollCharacter);
  return ok;
}

}  // namespace citygen
