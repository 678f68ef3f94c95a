/*
 * Writes the campaign select menu and two pop-up characters as files, and places refs to them in
 * the screen layer together with the spots for the city info. A separate function adds the menu's
 * waypoints to another layer. Names join the parts: a ref asks for its file by character name, and
 * a waypoint's name is the menu's character name, an underscore and the entry's name. The
 * scroller, its row places and its waypoints share one row count, so they grow together.
 */
#include "tools/levelgen/FrontEndCampaignWriter.h"

#include <string>

#include "game/frontend/PMenuCampaignSelect.h"
#include "game/frontend/PTextPopups.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/PWaypoints.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObject.h"
#include "tools/levelgen/WriterKit.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace citygen {

namespace {

constexpr float kCampaignListX = 2.3f;
constexpr int kListRows = 3;
constexpr float kListTop = 0.95f;
// The rows stand at 0.95, 0.5 and 0.05. The "browserUp" place at 1.4 is one spacing above the
// first, but is a literal and does not follow a change of top or spacing.
constexpr float kListSpacing = 0.45f;
// The pop-ups stand left of the menus, over the globe's lower half.
const PVec3 kPopupAt{-1.4f, -1.2f, 0.2f};
// The city info's places: one per city a campaign lists, left to right under the globe.
constexpr int kCityInfoPlaces = 3;

PObject* AddCampaignPlace(PLayer* layer, const std::string& name, const PVec3& at) {
  auto* object = new PObject;
  object->SetName(name.c_str());
  object->CreateFrame();
  object->SetPosition(at);
  layer->AddChild(object);
  return object;
}

// The instance's name and the character's may differ: the campaign info's ref takes its name from
// PMenuCampaignSelect, the other two reuse the character's.
void AddCampaignCharRef(PLayer* layer, const char* name, const char* character, const PVec3& at) {
  POCharRef* charRef = POCharRef::CreateNamed(name);
  charRef->CreateFrame();
  charRef->SetCharFileName(character);
  charRef->SetPosition(at);
  layer->AddChild(charRef);
}

bool WriteCampaignSelect(const std::string& folder) {
  auto* browser = PMenuItemGridScroller::CreateNamed("browser");
  browser->SetSizeX(1);
  browser->SetSizeY(kListRows);
  browser->SetStyleName("menuButton");
  browser->SetButtonStyleUp("menuButton");
  browser->SetButtonStyleDown("menuButton");
  auto* menu = PMenuCampaignSelect::CreateNamed("campaignSelectMenu");
  menu->SetTitle("/global/campaignSelectMenu/title");
  std::vector<SKitText> texts = {{"txtTitle", PVec3{1.7f, 1.75f, 0.0f}, 1.4f},
                                 {"txtSelected", PVec3{1.7f, -0.55f, 0.0f}, 0.8f},
                                 {"browserUp", PVec3{kCampaignListX, 1.4f, 0.0f}, 0.0f},
                                 {PMenuCampaignSelect::kInfoPlace, kPopupAt, 0.0f}};
  // Each row needs its name here: raising kListRows alone would leave null entries at the end.
  static const char* const kRows[kListRows] = {"browser0", "browser1", "browser2"};
  for (int i = 0; i < kListRows; ++i) {
    texts.push_back(
        {kRows[i], PVec3{kCampaignListX, kListTop - kListSpacing * float(i), 0.0f}, 0.0f});
  }
  return WriteKitMenu(
      folder, kCampaignSelectCharacter,
      {{"btnNext", "/global/campaignSelectMenu/next", "next", PVec3{kCampaignListX, -1.4f, 0.0f}},
       {"btnBack", "/global/campaignSelectMenu/back", "back", PVec3{kCampaignListX, -1.9f, 0.0f}}},
      texts, {browser}, menu);
}

}  // namespace

bool WriteFrontEndCampaignScreens(const std::string& folder, PLayer* screens) {
  bool ok = WriteCampaignSelect(folder);
  ok = WriteKitPopup(folder, kCampaignInfoCharacter, 1.5f, 0.35f,
                     PAnimatedTextToolTip::CreateNamed(PMenuCampaignSelect::kToolTip)) &&
       ok;
  ok = WriteKitPopup(folder, kCityInfoCharacter, 1.5f, 0.35f,
                     PKWMenuCityInfo::CreateNamed("kWMenuCityInfo")) &&
       ok;
  // The refs and places are added even when a write has failed, so the layer is filled whatever
  // the result.
  AddCampaignCharRef(screens, kCampaignSelectCharacter, kCampaignSelectCharacter, PVec3{});
  AddCampaignCharRef(screens, PMenuCampaignSelect::kInfoRef, kCampaignInfoCharacter, kPopupAt);
  AddCampaignCharRef(screens, kCityInfoCharacter, kCityInfoCharacter, kPopupAt);
  // The places step right by 0.3 from the pop-ups' spot: x is -1.4, -1.1 and -0.8.
  for (int i = 0; i < kCityInfoPlaces; ++i) {
    AddCampaignPlace(screens, "infoPos" + std::to_string(i),
                     PVec3{kPopupAt.x + 0.3f * float(i), kPopupAt.y, kPopupAt.z});
  }
  return ok;
}

void AddFrontEndCampaignWaypoints(PLayer* main) {
  for (int i = 0; i < kListRows; ++i) {
    auto* waypoint = new PWayPointBox;
    waypoint->SetName(
        (std::string(kCampaignSelectCharacter) + "_browser" + std::to_string(i)).c_str());
    waypoint->CreateFrame();
    // The heights are 0.6, 0.35 and 0.1, set apart from the menu's own row spacing. A fifth row
    // would land at -0.4, below the back button's spot at -0.3.
    waypoint->SetPosition(PVec3{1.1f, 0.6f - 0.25f * float(i), 1.4f});
    main->AddChild(waypoint);
  }
  auto* back = new PWayPointBox;
  back->SetName((std::string(kCampaignSelectCharacter) + "_btnBack").c_str());
  back->CreateFrame();
  back->SetPosition(PVec3{1.1f, -0.3f, 1.4f});
  main->AddChild(back);
}

}  // namespace citygen
