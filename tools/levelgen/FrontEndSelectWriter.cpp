/*
 * Builds the city and mission selection menus on one shared list layout, and the waypoints that go
 * with their items. WriteSelectMenus packs each menu into the folder and hangs its char ref on the
 * screen layer, while AddSelectWaypoints fills the main layer in a separate call. The two meet
 * only in names: the menu characters, button names and slot count must agree for a waypoint to
 * match its item.
 */
#include "tools/levelgen/FrontEndSelectWriter.h"

#include <string>
#include <vector>

#include "game/frontend/PSelectMenus.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/PWaypoints.h"
#include "scene/level/PLayer.h"
#include "tools/levelgen/WriterKit.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace citygen {

namespace {

// The lists stand at the right of the screen, as the profile list does.
constexpr float kListX = 2.3f;
// Sizes the scroller, its frames and the run of waypoints together, so a change here reaches all
// three.
constexpr int kListSlots = 3;

PMenuItemGridScroller* List() { return KitList(kListSlots); }

// The title, the selected entry's line and the list's slots with its page buttons.
std::vector<SKitText> ListTexts() {
  std::vector<SKitText> texts = {{"txtTitle", PVec3{1.7f, 1.75f, 0.0f}, 1.2f},
                                 {"txtSelected", PVec3{1.7f, -0.75f, 0.0f}, 0.7f}};
  for (const SKitText& frame : KitListFrames(kListX, 1.35f, kListSlots)) {
    texts.push_back(frame);
  }
  return texts;
}

void AddCharRef(PLayer* layer, const char* name) {
  POCharRef* charRef = POCharRef::CreateNamed(name);
  charRef->CreateFrame();
  charRef->SetCharFileName(name);
  charRef->SetPosition(PVec3{0.0f, 0.0f, 0.0f});
  layer->AddChild(charRef);
}

}  // namespace

bool WriteSelectMenus(const std::string& folder, PLayer* screenLayer) {
  bool ok =
      WriteKitMenu(folder, kCitySelectCharacter,
                   {{"btnNext", "/global/citySelectMenu/next", "next", PVec3{kListX, -1.3f, 0.0f}},
                    {"btnBack", "/global/citySelectMenu/back", "back", PVec3{kListX, -1.8f, 0.0f}}},
                   ListTexts(), {List()}, PKWMenuCitySelect::CreateNamed("citySelectMenu"));
  std::vector<SKitText> missionTexts = ListTexts();
  missionTexts.push_back({"starsSwitch", PVec3{-2.6f, 1.3f, 0.0f}, 0.6f});
  missionTexts.push_back({"starsText", PVec3{-2.6f, 0.9f, 0.0f}, 0.6f});
  // The call stands left of && so that the mission menu is still written after the city menu
  // failed, while ok keeps that failure.
  ok = WriteKitMenu(
           folder, kMissionSelectCharacter,
           {{"btnNext", "/global/missionSelectMenu/next", "next", PVec3{kListX, -1.3f, 0.0f}},
            {"btnLB", "/global/missionSelectMenu/leaderboards", "leaderboards",
             PVec3{kListX, -1.8f, 0.0f}},
            {"btnBack", "/global/missionSelectMenu/back", "back", PVec3{kListX, -2.3f, 0.0f}}},
           missionTexts, {List()}, PKWMenuMissionSelect::CreateNamed("missionSelectMenu")) &&
       ok;
  // Both refs are added even when a menu's file was not written; only the result reports the
  // failure.
  AddCharRef(screenLayer, kCitySelectCharacter);
  AddCharRef(screenLayer, kMissionSelectCharacter);
  return ok;
}

void AddSelectWaypoints(PLayer* mainLayer) {
  const struct {
    const char* menu;
    std::vector<const char*> items;
  } menus[] = {{kCitySelectCharacter, {"btnNext", "btnBack"}},
               {kMissionSelectCharacter, {"btnNext", "btnLB", "btnBack"}}};
  for (const auto& m : menus) {
    std::vector<std::string> names;
    // The grid's children: its page-up button, the slots, its page-down button.
    for (int i = 0; i < kListSlots + 2; ++i) {
      // The index counts children, not slots: with three slots, browser0 is page-up, browser1 to
      // browser3 are the slots and browser4 is page-down.
      names.push_back(std::string(m.menu) + "_browser" + std::to_string(i));
    }
    for (const char* item : m.items) {
      names.push_back(std::string(m.menu) + "_" + item);
    }
    // Every menu's column starts again at 0.9, so the menus' waypoints overlap and differ by name.
    // The city menu's seven end at -0.6, the mission menu's eight at -0.85.
    float y = 0.9f;
    for (const std::string& name : names) {
      auto* waypoint = PWayPointBox::CreateNamed(name.c_str());
      waypoint->CreateFrame();
      waypoint->SetPosition(PVec3{1.35f, y, 1.2f});
      mainLayer->AddChild(waypoint);
      y -= 0.25f;
    }
  }
}

}  // namespace citygen
