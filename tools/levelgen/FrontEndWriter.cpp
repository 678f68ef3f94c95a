#include "tools/levelgen/FrontEndWriter.h"

#include <cmath>
#include <string>
#include <vector>

#include "anim/play/PAniPlayer.h"
#include "core/PQuat.h"
#include "game/frontend/PMain.h"
#include "game/frontend/PMainMenus.h"
#include "gfx/camera/PCamera.h"
#include "gfx/queues/PShaderParam.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/PWaypoints.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObject.h"
#include "tools/levelgen/FrontEndSelectWriter.h"
#include "tools/levelgen/FrontEndCampaignWriter.h"
#include "tools/levelgen/FrontEndOptionsWriter.h"
#include "tools/levelgen/TestCityWriter.h"
#include "tools/levelgen/WriterKit.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace citygen {

namespace {

constexpr float kTurn = 6.2831853f;
const PVec3 kYAxis{0.0f, 1.0f, 0.0f};
const PVec3 kZAxis{0.0f, 0.0f, 1.0f};

PAniPlayer* Player(const char* name, bool loop = false) {
  auto* player = PAniPlayer::CreateNamed(name);
  player->SetAniControlTarget("aniControl");
  player->SetLoop(loop);
  return player;
}

// A short nod of the part about the axis over each clip.
SKitTurn Nods(const char* target, const PVec3& axis, const std::vector<SKitClip>& clips,
              float angle) {
  SKitTurn turn{target, axis, {}};
  for (const SKitClip& clip : clips) {
    turn.keys.push_back({clip.start, 0.0f});
    turn.keys.push_back({(clip.start + clip.end) * 0.5f, angle});
    turn.keys.push_back({clip.end, 0.0f});
  }
  return turn;
}

// The intro: a screen with the e-mail on it; eight short clips, the sixth waits (it loops)
// until the player goes on.
bool WriteIntro(const std::string& folder) {
  std::vector<SKitClip> clips;
  for (int i = 0; i < PMain::kIntroClipCount; ++i) {
    static const char* const kNames[] = {"introStart", "introSpace", "introZoom",  "introEmail",
                                         "introRead",  "introWait",  "introHappy", "introEnd"};
    clips.push_back({kNames[i], float(i) * 12.0f, float(i) * 12.0f + 12.0f});
  }
  const std::vector<SKitPart> parts = {
      {SKitPart::kBox, "introScreen", -1, PVec3{0.0f, 0.0f, 1.2f}, PVec3{0.9f, 0.55f, 0.02f}, 0},
      {SKitPart::kBox, "emailText", 0, PVec3{-0.2f, 0.1f, 0.03f}, PVec3{0.5f, 0.25f, 0.01f}, 1},
  };
  return WriteKitModel(folder, PMain::kIntroCharacter, parts, {{20, 30, 60}, {220, 225, 235}},
                       clips, {Nods("introScreen", kYAxis, clips, 0.12f)}, {Player("aniPlayer")});
}

// vorek at his desk beside the globe: sitting and tapping, hearing the e-mail, happy.
bool WriteVorek(const std::string& folder) {
  const std::vector<SKitClip> clips = {
      {"sittingTapping", 0, 20}, {"vorekHearsEmail", 20, 40}, {"vorekHappy", 40, 60}};
  const std::vector<SKitPart> parts = {
      {SKitPart::kBox, "vorekBody", -1, PVec3{0.0f, 0.0f, 0.0f}, PVec3{0.12f, 0.2f, 0.1f}, 0},
      {SKitPart::kGlobe, "vorekHead", 0, PVec3{0.0f, 0.3f, 0.0f}, PVec3{0.11f, 0.0f, 0.0f}, 1},
  };
  return WriteKitModel(folder, "vorek", parts, {{90, 60, 140}, {120, 200, 110}}, clips,
                       {Nods("vorekHead", kZAxis, clips, 0.25f)}, {Player("aniPlayer", true)});
}

bool WriteUfo(const std::string& folder) {
  const std::vector<SKitPart> parts = {
      {SKitPart::kBox, "ufoDisc", -1, PVec3{0.0f, 0.0f, 0.0f}, PVec3{0.16f, 0.03f, 0.16f}, 0},
      {SKitPart::kGlobe, "ufoDome", 0, PVec3{0.0f, 0.05f, 0.0f}, PVec3{0.07f, 0.0f, 0.0f}, 1},
  };
  return WriteKitModel(folder, "UFOChar", parts, {{170, 175, 185}, {120, 220, 240}}, {}, {}, {});
}

// Where the dots sit on the globe (latitude, longitude in turns) and the orientation that
// shows each one.
struct SCitySpot {
  float latitude, longitude;
};
constexpr SCitySpot kCitySpots[] = {{0.08f, 0.05f}, {0.12f, 0.2f}, {-0.05f, 0.35f}};
constexpr int kCityCount = int(sizeof kCitySpots / sizeof kCitySpots[0]);
constexpr float kGlobeRadius = 1.0f;

PVec3 SpotOnGlobe(const SCitySpot& spot, float radius) {
  const float lat = spot.latitude * kTurn;
  const float lon = spot.longitude * kTurn;
  return PVec3{radius * std::cos(lat) * std::sin(lon), radius * std::sin(lat),
               radius * std::cos(lat) * std::cos(lon)};
}

// The globe: earthRoot > rotEarth (turned by the spin) > earthInverseTransform > the globe and
// the dots' locators.
bool WriteEarth(const std::string& folder) {
  std::vector<SKitPart> parts = {
      {SKitPart::kNone, "earthRoot", -1, PVec3{0.0f, 0.0f, 0.0f}},
      {SKitPart::kNone, "rotEarth", 0, PVec3{0.0f, 0.0f, 0.0f}},
      {SKitPart::kNone, "earthInverseTransform", 1, PVec3{0.0f, 0.0f, 0.0f}},
      {SKitPart::kGlobe, "earthGlobe", 2, PVec3{0.0f, 0.0f, 0.0f}, PVec3{kGlobeRadius, 0.0f, 0.0f},
       0},
      {SKitPart::kBox, "earthLand", 2, PVec3{0.3f, 0.35f, 0.82f}, PVec3{0.3f, 0.22f, 0.12f}, 1},
  };
  std::vector<std::string> names;
  for (int i = 0; i < kCityCount; ++i) {
    names.push_back("cityDotLocator" + std::to_string(i));
  }
  for (int i = 0; i < kCityCount; ++i) {
    parts.push_back({SKitPart::kNone, names[i].c_str(), 2, SpotOnGlobe(kCitySpots[i], 1.02f)});
  }
  const std::vector<SKitClip> clips = {{"spin", 0, 240}};
  SKitTurn spin{"rotEarth", kYAxis, {}};
  for (int k = 0; k <= 4; ++k) {
    spin.keys.push_back({60.0f * float(k), kTurn * float(k) / 4.0f});
  }
  return WriteKitModel(folder, "earth", parts, {{30, 70, 160}, {60, 140, 70}}, clips, {spin},
                       {Player("earthAniPlayer", true)});
}

// A city dot: the dot, the glow of a fully completed city and the connection toward the next
// dot (one unit along z from its origin, half a unit high); four clips.
bool WriteCityDot(const std::string& folder) {
  const std::vector<SKitClip> clips = {{"lockedClip", 0, 10},
                                       {"enabledClip", 10, 20},
                                       {"highlightedClip", 20, 40},
                                       {"activate", 40, 60}};
  const std::vector<SKitPart> parts = {
      {SKitPart::kBox, "dot", -1, PVec3{0.0f, 0.0f, 0.0f}, PVec3{0.03f, 0.03f, 0.03f}, 0},
      {SKitPart::kBox, "cityFullyCompleteGlowGroup", -1, PVec3{0.0f, 0.0f, 0.0f},
       PVec3{0.05f, 0.05f, 0.01f}, 1},
      {SKitPart::kBox, "connection", -1, PVec3{0.0f, 0.0f, 0.0f}, PVec3{0.005f, 0.005f, 0.5f}, 2},
  };
  return WriteKitModel(folder, "cityDot", parts, {{250, 210, 60}, {255, 255, 255}, {250, 150, 40}},
                       clips, {Nods("dot", kZAxis, clips, 0.8f)}, {Player("aniPlayer", true)});
}

void AddFrontEndCharRef(PLayer* layer, const char* name, const char* character, const PVec3& at) {
  POCharRef* charRef = POCharRef::CreateNamed(name);
  charRef->CreateFrame();
  charRef->SetCharFileName(character);
  charRef->SetPosition(at);
  layer->AddChild(charRef);
}

PObject* AddObject(PLayer* layer, PObject* object, const char* name, const PVec3& at) {
  object->SetName(name);
  object->CreateFrame();
  object->SetPosition(at);
  layer->AddChild(object);
  return object;
}

// The main menu's buttons, top to bottom, at x = kMenuX of the screen layer.
constexpr float kMenuX = 2.3f;
struct SMainButton {
  const char* name;
  const char* command;
};
constexpr SMainButton kMainButtons[] = {{"btnCampaign", "campaign"},
                                        {"btnFreeplay", "freeplay"},
                                        {"btnOptions", "options"},
                                        {"btnLeaderboards", "leaderboards"},
                                        {"btnChangeCampaign", "changeCampaign"},
                                        {"btnCustom", "custom"},
                                        {"btnCredits", "credits"},
                                        {"btnBack", "back"},
                                        {"btnQuit", "quit"}};
constexpr float kMainTop = 1.55f;
// The screen camera's distance from the menus.
constexpr float kFrontEndScreenDistance = 6.6f;
constexpr float kMainSpacing = 0.45f;

// The level's own layer "main": the level location, the characters, the dots and the globe's
// orientations, a waypoint per state and per main-menu button, and the camera shapes.
bool WriteMainLayer(const std::string& folder) {
  PLayer* layer = PLayer::Create(kFrontEndLayer);
  layer->AddChild(PMain::CreateNamed(kFrontEndLayer));
  // A faint fog of the space's colour: without one the level takes the device's default,
  // which is thick enough to turn the lit models black a few metres from the camera.
  auto* fog = PFog::CreateNamed("mainFog");
  fog->m_fogColor = PVec4{4.0f / 255.0f, 6.0f / 255.0f, 16.0f / 255.0f, 1.0f};
  fog->m_fogDensity = 0.002f;
  layer->AddChild(fog);
  AddFrontEndCharRef(layer, "earth", "earth", PVec3{0.0f, 0.0f, 0.0f});
  AddFrontEndCharRef(layer, PMain::kIntroCharacter, PMain::kIntroCharacter,
                     PVec3{0.0f, 0.0f, 0.0f});
  AddFrontEndCharRef(layer, "vorek", "vorek", PVec3{1.2f, -0.9f, 0.6f});
  AddFrontEndCharRef(layer, "UFOChar", "UFOChar", PVec3{-1.2f, 0.8f, 0.8f});
  for (int i = 0; i < kCityCount; ++i) {
    AddFrontEndCharRef(layer, ("cityDotRef" + std::to_string(i)).c_str(), "cityDot",
                       SpotOnGlobe(kCitySpots[i], 1.02f));
    // The globe's root turned so that the dot faces the viewer (+z).
    PObject* orientation =
        AddObject(layer, new PObject, ("earth_" + std::to_string(i)).c_str(), PVec3{});
    PQuat q;
    QuatFromAxisAngle(q, kYAxis, -kCitySpots[i].longitude * kTurn);
    orientation->SetQuaternion(q);
  }
  // The UFO's spots: one per state, one per main-menu button.
  for (int state = 0; state < PMain::kStateCount; ++state) {
    static const char* const kStates[] = {
        "SELECT_PROFILE", "CREATE_PROFILE",  "INTRO_CUTSCENE",      "CHECK_FACEBOOK_LOGIN",
        "MAIN_MENU",      "SELECT_CITY",     "SELECT_MISSION",      "OPTIONS",
        "LEADERBOARDS",   "CREDITS",         "CUSTOM_LEVEL_MENU",   "START_MISSION",
        "RESERVED",       "CHANGE_CAMPAIGN", "CHECK_SOCIAL_SIGNIN", "CHECK_USE_GAMEPAD"};
    const float a = kTurn * float(state) / float(PMain::kStateCount);
    AddObject(layer, new PWayPointBox, (std::string("PMain_") + kStates[state]).c_str(),
              PVec3{1.5f * std::cos(a), 0.9f + 0.3f * std::sin(a), 0.9f});
  }
  int row = 0;
  for (const SMainButton& button : kMainButtons) {
    AddObject(layer, new PWayPointBox,
              (std::string(kMainMenuCharacter) + "_" + button.name).c_str(),
              PVec3{1.35f, 0.9f - 0.25f * float(row++), 1.2f});
  }
  AddFrontEndCampaignWaypoints(layer);
  AddFrontEndOptionsWaypoints(layer);
  const struct {
    const char* name;
    PVec3 at;
  } cameras[] = {{"profileSelectCamera", PVec3{1.0f, 0.2f, 4.6f}},
                 {"mainSelectCamera", PVec3{1.1f, 0.1f, 4.4f}},
                 {"citySelectCamera", PVec3{0.4f, 0.0f, 3.4f}},
                 {"zoneSelectCamera", PVec3{0.3f, 0.0f, 3.0f}},
                 {"optionsCamera", PVec3{1.3f, 0.3f, 4.8f}},
                 {"leaderboardsCamera", PVec3{-0.9f, 0.2f, 4.6f}}};
  for (const auto& camera : cameras) {
    PObject* object = AddObject(layer, new PObject, camera.name, camera.at);
    object->SetShape(CreatePCamera((std::string(camera.name) + "Shape").c_str()));
  }
  AddSelectWaypoints(layer);
  return WriteKitLayer(folder, layer);
}

// "mainAtmosphere": the space around the globe and its player ("coldSpace" in the intro,
// "mainMenu" at the menus, "gameIntroEnd" as the intro ends).
bool WriteAtmosphereLayer(const std::string& folder) {
  PLayer* layer = PLayer::Create(PMain::kAtmosphereLayer);
  layer->AddChild(Player("aniPlayer"));
  return WriteKitLayer(folder, layer);
}

// The level's screen layer: the screen camera, the main menu, the profile list and the name
// entry, with the dialogs and the cursor in front.
bool WriteScreens(const std::string& folder) {
  // The captions' keys live as long as the writer runs.
  static std::vector<std::string> keys;
  keys.clear();
  for (const SMainButton& button : kMainButtons) {
    keys.push_back(std::string("/global/mainmenu/caption/") + button.name);
  }
  std::vector<SKitButton> buttons;
  float y = kMainTop;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    buttons.push_back(
        {kMainButtons[i].name, keys[i].c_str(), kMainButtons[i].command, PVec3{kMenuX, y, 0.0f}});
    y -= kMainSpacing;
  }
  bool ok = WriteKitMenu(folder, kMainMenuCharacter, buttons,
                         {{"txtToolTip", PVec3{-2.9f, -1.75f, 0.0f}, 1.0f}}, {},
                         PKWMenuMain::CreateNamed("mainMenu"));
  // The profile list: three entries of the list "browser" with its scroll buttons, the title,
  // the selected profile's line and the buttons.
  auto* browser = PMenuItemGridScroller::CreateNamed("browser");
  browser->SetSizeX(1);
  browser->SetSizeY(3);
  browser->SetStyleName("menuButton");
  browser->SetButtonStyleUp("menuButton");
  browser->SetButtonStyleDown("menuButton");
  auto* profiles = PKWMenuProfileSelect::CreateNamed("profileSelectMenu");
  profiles->SetTitle("/global/profileSelectMenu/title");
  ok = WriteKitMenu(
           folder, kProfileMenuCharacter,
           {{"btnNewProfile", "/global/profileSelectMenu/newProfile", "newProfile",
             PVec3{kMenuX, -0.9f, 0.0f}},
            {"btnNext", "/global/profileSelectMenu/next", "next", PVec3{kMenuX, -1.4f, 0.0f}},
            {"btnBack", "/global/profileSelectMenu/back", "back", PVec3{kMenuX, -1.9f, 0.0f}}},
           {{"txtTitle", PVec3{1.7f, 1.75f, 0.0f}, 1.4f},
            {"txtSelected", PVec3{1.7f, -0.55f, 0.0f}, 0.8f},
            {"browserUp", PVec3{kMenuX, 1.4f, 0.0f}, 0.0f},
            {"browser0", PVec3{kMenuX, 0.95f, 0.0f}, 0.0f},
            {"browser1", PVec3{kMenuX, 0.5f, 0.0f}, 0.0f},
            {"browser2", PVec3{kMenuX, 0.05f, 0.0f}, 0.0f}},
           {browser}, profiles) &&
       ok;
  ok =
      WriteKitMenu(
          folder, kNewProfileMenuCharacter,
          {{"btnNext", "/global/newProfileMenu/create", "next", PVec3{kMenuX, -0.4f, 0.0f}},
           {"btnBack", "/global/newProfileMenu/back", "back", PVec3{kMenuX, -0.9f, 0.0f}}},
          {{"txtTitle", PVec3{1.7f, 1.0f, 0.0f}, 1.4f}, {"txtName", PVec3{1.7f, 0.4f, 0.0f}, 1.2f}},
          {}, PKWMenuNewProfile::CreateNamed("newProfileMenu")) &&
      ok;
  PLayer* layer = PLayer::Create("commonScreenLayer");
  // The screen camera stands further back than the city's, so that the taller menus fit.
  PObject* camera = AddObject(layer, new PObject, citygen::kScreenCamera,
                              PVec3{0.0f, 0.0f, kFrontEndScreenDistance});
  camera->SetShape(CreatePCamera((std::string(citygen::kScreenCamera) + "Shape").c_str()));
  for (const char* menu : {kMainMenuCharacter, kProfileMenuCharacter, kNewProfileMenuCharacter}) {
    AddFrontEndCharRef(layer, menu, menu, PVec3{0.0f, 0.0f, 0.0f});
  }
  ok = WriteSelectMenus(folder, layer) && ok;
  ok = WriteFrontEndCampaignScreens(folder, layer) && ok;
  ok = WriteFrontEndOptionsMenus(folder, layer) && ok;
  ok = WriteKitDialogs(folder, layer) && ok;
  return WriteKitLayer(folder, layer) && ok;
}

}  // namespace

bool WriteFrontEnd(const std::string& folder) {
  // The scene camera sees the globe as the profile list does.
  bool ok = WriteKitBackdrop(folder, {4, 6, 16}, PVec3{1.0f, 0.2f, 4.6f}, PVec3{1.0f, 0.2f, 0.0f});
  ok = WriteIntro(folder) && ok;
  ok = WriteVorek(folder) && ok;
  ok = WriteUfo(folder) && ok;
  ok = WriteEarth(folder) && ok;
  ok = WriteCityDot(folder) && ok;
  ok = WriteMainLayer(folder) && ok;
  ok = WriteAtmosphereLayer(folder) && ok;
  return WriteScreens(folder) && ok;
}

}  // namespace citygen
