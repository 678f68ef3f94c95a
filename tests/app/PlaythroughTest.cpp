// The play-through: the game's application object run in this process, headless, started in a
// mission, on a fixed step, from the briefing through the results and the end dialog back to
// "main", with the saved profile read back from disk. Between turns a script of the player's input (pointer positions,
// mouse buttons, keys) is pushed as window events, and the run's state is read; after the run
// the log is read. The game's process-wide objects and its interpreter start once per process:
// one run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/CGameApp.h"
#include "app/FramePacer.h"
#include "app/ProcessObjects.h"
#include "app/QuitFlag.h"
#include "app/WinMain.h"
#include "core/PLogChannel.h"
#include "core/PLogMaster.h"
#include "core/PLogOutput.h"
#include "core/PackTestFiles.h"
#include "game/master/OstrelMaster.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/world/PActionItem.h"
#include "game/world/POstrelInventory.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMusicPlayer.h"
#include "gfx/PMaterial.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/level/PScreenGroup.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/text/P3DText.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "support/PlatformLeakSuppressions.h"
#include "support/GameRun.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 2400;  // the automated run's bound; the run quits well before
constexpr int kWidth = gamerun::kWidth;
constexpr int kHeight = gamerun::kHeight;
constexpr const char* kMission = "m1";

// One input of the script: at a turn counted from the step that queued it.
struct SInput {
  enum Kind { kPointer, kButtonDown, kButtonUp, kKeyDown, kKeyUp } kind;
  int x = 0;  // pointer position in window pixels
  int y = 0;
  int code = SDL_BUTTON_LEFT;  // mouse button or SDL key code
};

void Push(const SInput& input) {
  static int lastX = 0, lastY = 0;
  SDL_Event event{};
  switch (input.kind) {
    case SInput::kPointer:
      event.type = SDL_MOUSEMOTION;
      event.motion.x = input.x;
      event.motion.y = input.y;
      event.motion.xrel = input.x - lastX;
      event.motion.yrel = input.y - lastY;
      lastX = input.x;
      lastY = input.y;
      break;
    case SInput::kButtonDown:
    case SInput::kButtonUp:
      event.type = input.kind == SInput::kButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      event.button.button = Uint8(input.code);
      event.button.state = input.kind == SInput::kButtonDown ? SDL_PRESSED : SDL_RELEASED;
      event.button.x = lastX;
      event.button.y = lastY;
      break;
    case SInput::kKeyDown:
    case SInput::kKeyUp:
      event.type = input.kind == SInput::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.state = input.kind == SInput::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.sym = input.code;
      event.key.keysym.scancode = SDL_GetScancodeFromKey(input.code);
      break;
  }
  SDL_PushEvent(&event);
}

int g_turnForLog = 0;
// The engine's errors and warnings, as the log master formats them.
struct SRecordingChannel : PLogChannel {
  std::vector<std::string>* lines = nullptr;
  void Write(const char* text) override {
    const std::string line = text;
    if (line.find("ERROR: ") != std::string::npos || line.find("WARNING: ") != std::string::npos ||
        line.find("ASSERT: ") != std::string::npos) {
      lines->push_back("turn " + std::to_string(g_turnForLog) + ": " + line);
    }
  }
};

// What the turns saw.
struct SRun {
  int turn = 0;
  int step = 0;
  int stepTurn = 0;
  std::vector<std::string> engineProblems;
  int enteredTurn = -1;  // the mission's level location runs
  std::string currentMission;
  int playMode = 0;
  std::vector<std::string> missingLayers;
  int roads = 0;                     // materials of the texture "groundAsphalt"
  int projectedRoads = 0;            // of them, those with texture projection on
  bool hudInitialized = false;       // the points HUD of "commonActionScreens"
  std::string hudPoints;             // its "pointsText"
  bool scoreServerFound = false;     // its floating score's server
  int pointerX = -1, pointerY = -1;  // controller 0's pointer after the injected move
  bool pressSeen = false;            // the button set down read as a press
  bool releaseSeen = false;
  PLevelLocation* firstLocation = nullptr;
  int reloadedTurn = -1;  // a new level location of the mission after the forced reload
  int quitTurn = -1;
  float musicBefore = 0.0f;  // the music's fade when it was suspended
  float musicAfter = 1.0f;   // and three turns later
  // The item templates of "itemLayer" the inventory found, bound to a char ref and hidden.
  std::vector<std::string> boundHiddenTemplates;
  PActionItem* barrel = nullptr;  // the barrel the placement test puts down
  int barrelInBuilding = -1;      // its placement test inside a building (1: free)
  int barrelOnStreet = -1;        // and on a street crossing
  // The end of the mission: its states as they came, the results' total, the level after the
  // end dialog.
  std::vector<std::string> missionStates;
  int hudTotal = -1;         // the points HUD's total at the completion
  std::string resultsTotal;  // the results screen's "txtTotalPoints"
  int completedTurn = -1;    // MISSION_COMPLETED reached
  int resultsTurn = -1;      // the results screen enabled
  int endDialogTurn = -1;    // the end dialog enabled
  int mainTurn = -1;         // the level "main" runs
  std::string failure;
};
SRun g_run;

void Next() {
  ++g_run.step;
  g_run.stepTurn = g_run.turn;
}

void Fail(const std::string& what) {
  if (g_run.failure.empty()) {
    g_run.failure = what + " (turn " + std::to_string(g_run.turn) + ")";
  }
  RequestQuit();
}

PController* Controller() { return GetControllerMaster()->GetController(0); }

// The mission's level with its level location, loaded and running.
bool MissionRunning() {
  PLevelLocation* location = GetLevelLocation();
  PLevel* level = GetGlobalMainGroup() != nullptr ? GetGlobalMainGroup()->GetLevel() : nullptr;
  return location != nullptr && level != nullptr && location->GetName() == std::string(kMission) &&
         location->GetActive();
}

void CheckMissionLevel() {
  POstrelMissionManager* manager = GetMissionManager();
  POstrelMission* mission = manager != nullptr ? manager->GetCurrentMission() : nullptr;
  g_run.currentMission = mission != nullptr ? mission->GetName() : "";
  g_run.playMode = manager != nullptr ? manager->GetPlayMode() : 0;
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  for (const char* layer : {"commonFXLayer", "commonMissionLayer", "itemLayer"}) {
    if (level->GetLayerByName(layer) == nullptr) {
      g_run.missingLayers.push_back(layer);
    }
  }
  PMenuCharacter* hud = GetLevelLocation()->GetMenuCharacterByType(PMenuPointsHUD::s_typeId);
  if (hud != nullptr && hud->GetCharacter() != nullptr) {
    g_run.hudInitialized = hud->IsInitialized();
    PSpecialFXTrigger* trigger = static_cast<PMenuPointsHUD*>(hud)->GetScoreFXTrigger();
    g_run.scoreServerFound = trigger != nullptr && trigger->GetServer() != nullptr;
    auto* text = dynamic_cast<PObject*>(hud->GetCharacter()->GetObjectByName("pointsText"));
    PShape* shape = text != nullptr ? text->GetShape() : nullptr;
    if (shape != nullptr && shape->IsOfType(P3DText::s_typeId)) {
      g_run.hudPoints = static_cast<P3DText*>(shape)->GetText();
    }
  }
  for (const char* screen :
       {"commonActionScreens", "commonSurvivalScreens", "commonOstrelMissionsScreens"}) {
    if (level->GetLevelScreens()->GetScreenGroupByName(screen) == nullptr) {
      g_run.missingLayers.push_back(screen);
    }
  }
  // The road surfaces of the game's level location on the level's materials.
  if (auto* characters = dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters())) {
    for (int c = 0; c < characters->GetCharacters().GetCount(); ++c) {
      PCharacter* character = characters->GetCharacters().Get(c);
      if (character == nullptr) {
        continue;
      }
      for (PMaterial* material : character->GetMaterials()) {
        if (material != nullptr && std::string(material->GetTextureName()) == "groundAsphalt") {
          g_run.projectedRoads += material->GetProjection() != 0 ? 1 : 0;
          g_run.roads += 1;
        }
      }
    }
  }
}

// The templates of "itemLayer" as the mission's inventory holds them, and the barrel the
// placement test moves: the selected one in stock, else a new one of the template.
void CheckItems() {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  if (inventory == nullptr) {
    return;
  }
  for (const char* name : {"PlaceableExplosiveBarrel", "EarthquakeBombItem", "ArmyStopperItem"}) {
    PActionItem* item = inventory->GetItemTemplateByName(name);
    if (item != nullptr && item->GetCharRef() != nullptr && item->GetCharRef()->GetVisible() == 0) {
      g_run.boundHiddenTemplates.push_back(name);
    }
  }
  PInventoryItem* slot = inventory->GetSlot(PActionItem::kExplosiveBarrel);
  g_run.barrel = slot != nullptr ? slot->GetFirstItem() : nullptr;
  if (g_run.barrel == nullptr) {
    g_run.barrel = inventory->SpawnItemByName("PlaceableExplosiveBarrel");
  }
}

// The barrel, held, over the ground point of the named object of the level.
bool HoldBarrelAt(const char* objectName) {
  PDNode* node = GetGlobalMainGroup()->GetLevel()->GetObjectByName(objectName);
  if (g_run.barrel == nullptr || node == nullptr || !node->IsOfType(PObject::s_typeId)) {
    return false;
  }
  const PVec3 at = static_cast<PObject*>(node)->GetWorldPositionValue();
  g_run.barrel->Grab();
  g_run.barrel->SetGrabbedVisible(true);
  g_run.barrel->SetPlacedPosition(PVec3{at.x, 0.0f, at.z});
  return true;
}

int BarrelPlacementTest() {
  g_run.barrel->UpdateCanUse();
  return g_run.barrel->GetCanUse() ? 1 : 0;
}

PMissionLevelLocation* MissionLocation() {
  auto* location = dynamic_cast<POstrelLevelLocation*>(GetLevelLocation());
  return location != nullptr ? location->GetMissionLevelLocation() : nullptr;
}

// The mission's menu of that slot, when its level location runs.
PMenuCharacter* MissionMenu(PMissionLevelLocation::MenuSlot slot) {
  PMissionLevelLocation* location = MissionLocation();
  return location != nullptr ? location->GetMenu(slot) : nullptr;
}

bool MenuShown(PMissionLevelLocation::MenuSlot slot) {
  PMenuCharacter* menu = MissionMenu(slot);
  return menu != nullptr && menu->GetStateIndex() == PMenuCharacter::ENABLED;
}

// The state of the mission's level location, -1 without one; each new one is recorded.
int MissionState() {
  PMissionLevelLocation* location = MissionLocation();
  if (location == nullptr) {
    return -1;
  }
  const std::string name = location->GetStateName();
  if (g_run.missionStates.empty() || g_run.missionStates.back() != name) {
    g_run.missionStates.push_back(name);
  }
  return location->GetStateIndex();
}

std::string TextOf(PMenuCharacter* menu, const char* name) {
  PCharacter* character = menu != nullptr ? menu->GetCharacter() : nullptr;
  auto* object =
      character != nullptr ? dynamic_cast<PObject*>(character->GetObjectByName(name)) : nullptr;
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  return shape != nullptr && shape->IsOfType(P3DText::s_typeId)
             ? static_cast<P3DText*>(shape)->GetText()
             : "";
}

// Return goes down now and up two turns later: the confirm button 23, and with it the
// advance button 78, pressed and then released.
void TapReturn(int waited, int since) {
  if (waited == since || waited == since + 2) {
    SDL_Event event{};
    event.type = waited == since ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = waited == since ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&event);
  }
}

// The script of the turns, step by step: each step waits for what it needs, acts, and moves on.
void AfterTurn() {
  ++g_run.turn;
  g_turnForLog = g_run.turn;
  if (IsQuitRequested()) {
    if (g_run.quitTurn < 0) {
      g_run.quitTurn = g_run.turn;
    }
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  switch (g_run.step) {
    case 0:  // the start mission's level comes up after the loading screens
      if (MissionRunning()) {
        g_run.enteredTurn = g_run.turn;
        g_run.firstLocation = GetLevelLocation();
        CheckMissionLevel();
        CheckItems();
        if (!HoldBarrelAt("building01")) {
          Fail("no barrel to hold over building01");
        }
        Next();
      } else if (waited > 400) {
        Fail("the mission's level never ran");
      }
      break;
    case 1:  // the barrel's box has followed it into the building; then to a street crossing
      if (waited >= 2) {
        g_run.barrelInBuilding = BarrelPlacementTest();
        if (!HoldBarrelAt("crossing01")) {
          Fail("no crossing01");
        }
        Next();
      }
      break;
    case 2:
      if (waited >= 2) {
        g_run.barrelOnStreet = BarrelPlacementTest();
        Next();
      }
      break;
    case 3:  // the pointer moves to a point of the window
      Push({SInput::kPointer, kWidth / 3, kHeight / 4});
      Next();
      break;
    case 4:  // it is read there; the button goes down
      if (waited >= 2) {
        const float* pointer = Controller()->GetPointerPosition();
        g_run.pointerX = int(pointer[0]);
        g_run.pointerY = int(pointer[1]);
        Push({SInput::kButtonDown});
        Next();
      }
      break;
    case 5:  // a button set down is a press; then it goes up
      if (Controller()->WasButtonPressed(PController::kPointerLeft) != 0) {
        g_run.pressSeen = true;
        Push({SInput::kButtonUp});
        Next();
      } else if (waited > 3) {
        Fail("the button set down was not read as a press");
      }
      break;
    case 6:
      if (Controller()->WasButtonReleased(PController::kPointerLeft) != 0) {
        g_run.releaseSeen = true;
        // The same level again: the game master unloads and loads it.
        GetOstrelGameState()->SetForceNextLevel(1);
        Next();
      } else if (waited > 3) {
        Fail("the button's release was not read");
      }
      break;
    case 7:  // the forced reload gives the mission a new level location
      if (MissionRunning() && GetLevelLocation() != g_run.firstLocation &&
          GetOstrelGameState()->GetForceNextLevel() == 0) {
        g_run.reloadedTurn = g_run.turn;
        Next();
      } else if (waited > 200) {
        Fail("the forced reload did not bring the mission's level back");
      }
      break;
    case 8:  // the music is suspended: the mission's level location fades it out
      g_run.musicBefore = GetMusicPlayer()->GetFade().GetValue();
      GetMusicPlayer()->SetSuspended(1);
      Next();
      break;
    case 9:  // a few turns of it, then the music comes back
      if (waited >= 3) {
        g_run.musicAfter = GetMusicPlayer()->GetFade().GetValue();
        GetMusicPlayer()->SetSuspended(0);
        Next();
      }
      break;
    case 10:  // the briefing shows: Return (78) signs the contract
      MissionState();
      if (MenuShown(PMissionLevelLocation::kBriefingMenu)) {
        Next();
      } else if (waited > 400) {
        Fail("the briefing never showed");
      }
      break;
    case 11:  // the gameplay starts once the signing clip has played
      TapReturn(waited, 1);
      if (MissionState() == PMissionLevelLocation::GAMEPLAY_START &&
          MissionLocation()->IsGameplayRunning()) {
        // The last target building falls: the points HUD, shown as the placement shows it,
        // completes the mission.
        auto* hud = static_cast<PMenuPointsHUD*>(MissionMenu(PMissionLevelLocation::kPointsHUD));
        hud->Enable();
        PDNode* building = GetGlobalMainGroup()->GetLevel()->GetObjectByName("building01");
        hud->AddPoints(building, 12345);
        hud->ClearBuildingList();
        hud->AddBuilding(building);
        hud->CountDestroyedBuilding();
        g_run.hudTotal = hud->GetTotal();
        Next();
      } else if (waited > 600) {
        Fail("the signed contract did not start the gameplay");
      }
      break;
    case 12:  // completed: the click's release (23) shows the results
      if (MissionState() == PMissionLevelLocation::MISSION_COMPLETED) {
        if (g_run.completedTurn < 0) {
          g_run.completedTurn = g_run.turn;
        }
        TapReturn(g_run.turn - g_run.completedTurn, 1);
      }
      if (MenuShown(PMissionLevelLocation::kResultsMenu)) {
        g_run.resultsTurn = g_run.turn;
        g_run.resultsTotal =
            TextOf(MissionMenu(PMissionLevelLocation::kResultsMenu), "txtTotalPoints");
        Next();
      } else if (waited > 600) {
        Fail("the completed mission showed no results");
      }
      break;
    case 13:  // advance (78) closes the results; the end dialog follows
      TapReturn(waited, 1);
      MissionState();
      if (MenuShown(PMissionLevelLocation::kEndDialogMenu)) {
        g_run.endDialogTurn = g_run.turn;
        Next();
      } else if (waited > 300) {
        Fail("the results did not lead to the end dialog");
      }
      break;
    case 14: {  // Return presses the highlighted "next": the game goes back to "main"
      TapReturn(waited, 1);
      MissionState();
      PLevelLocation* location = GetLevelLocation();
      if (location != nullptr && location->GetName() == std::string("main") &&
          location->GetActive()) {
        g_run.mainTurn = g_run.turn;
        Next();
      } else if (waited > 600) {
        Fail("the end dialog's next did not lead to main");
      }
      break;
    }
    default:  // a few turns of "main", then the player quits
      if (waited >= 3) {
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
void NoSleep(int64_t) {}

std::string ReadLog() {
  std::ifstream file(GetLogFilePath().c_str(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(Playthrough, MissionM1StartsReloadsAndTakesTheInput) {
  const std::string dir = testenv::FreshDir();
  packtest::WriteText(dir + "/config/Tesmaro/Korvanta/registry.ini",
                      gamerun::RegistryText(kWidth, kHeight));
  gamerun::InProcessRun run(dir, CGameApp::kTurnsVariable, kTurnLimit);
  testenv::ScopedEnv mission(OstrelMaster::kStartMissionVariable, kMission);
  testenv::ScopedEnv logLevel("KORVANTA_LOG_LEVEL", "3");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_GL_LoadLibrary(nullptr);

  CFramePacer pacer(&TurnClock, &NoSleep);
  SetTurnPacer(&pacer);
  CreateProcessObjects();
  // The log master owns its channels and deletes this one at its clean-up.
  auto* recorder = new SRecordingChannel;
  recorder->lines = &g_run.engineProblems;
  GetLogMaster()->AddChannel(recorder);
  gamerun::CommandLine words;
  EXPECT_EQ(GameMain(words.Count(), words.Words()), 0);
  SetTurnPacer(nullptr);

  EXPECT_EQ(g_run.failure, "");
  EXPECT_GT(g_run.enteredTurn, 0) << "the mission's level ran";
  EXPECT_EQ(g_run.currentMission, kMission);
  EXPECT_EQ(g_run.playMode, POstrelMissionManager::kPlayCampaign);
  EXPECT_EQ(g_run.missingLayers, std::vector<std::string>{}) << "the mission's layers";
  EXPECT_GT(g_run.roads, 0);
  EXPECT_EQ(g_run.projectedRoads, g_run.roads) << "the road surfaces";
  EXPECT_TRUE(g_run.hudInitialized) << "the points HUD of the action screens";
  EXPECT_EQ(g_run.hudPoints, "$0");
  EXPECT_TRUE(g_run.scoreServerFound) << "scoreFX|specialFXCharServer";
  EXPECT_EQ(g_run.boundHiddenTemplates,
            std::vector<std::string>(
                {"PlaceableExplosiveBarrel", "EarthquakeBombItem", "ArmyStopperItem"}))
      << "the templates of itemLayer, bound and hidden";
  EXPECT_EQ(g_run.barrelInBuilding, 0) << "a building blocks the barrel";
  EXPECT_EQ(g_run.barrelOnStreet, 1) << "the street is free";
  EXPECT_EQ(g_run.pointerX, kWidth / 3);
  EXPECT_EQ(g_run.pointerY, kHeight / 4);
  EXPECT_TRUE(g_run.pressSeen);
  EXPECT_TRUE(g_run.releaseSeen);
  EXPECT_GT(g_run.reloadedTurn, g_run.enteredTurn) << "the forced reload";
  EXPECT_GT(g_run.quitTurn, g_run.reloadedTurn);
  EXPECT_LT(g_run.musicAfter, g_run.musicBefore) << "the level location moves the music";
  EXPECT_EQ(g_run.engineProblems, std::vector<std::string>{}) << "no engine error or warning";

  // The end of the mission: completed, its results, the end dialog, back to "main".
  const std::vector<std::string> ending = {
      "PMissionLevelLocation::GAMEPLAY_START",     "PMissionLevelLocation::COMPLETION_CUTSCENE",
      "PMissionLevelLocation::MISSION_COMPLETED",  "PMissionLevelLocation::RESULTS",
      "PMissionLevelLocation::MISSION_END_DIALOG", "PMissionLevelLocation::MISSION_FINISHED"};
  std::vector<std::string> seen;
  for (const std::string& state : g_run.missionStates) {
    if (seen.size() < ending.size() && state == ending[seen.size()]) {
      seen.push_back(state);
    }
  }
  EXPECT_EQ(seen, ending) << testing::PrintToString(g_run.missionStates);
  EXPECT_GT(g_run.resultsTurn, g_run.completedTurn);
  EXPECT_GT(g_run.endDialogTurn, g_run.resultsTurn);
  EXPECT_GT(g_run.mainTurn, g_run.endDialogTurn);
  EXPECT_GT(g_run.hudTotal, 0);

  // The profile on disk, read by a plain XML parser: the mission's score is the results'
  // total, and the spacebucks grew by it from the new profile's 0.
  std::string list;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/home")) {
    if (entry.path().filename() == "profiles.xml") {
      list = entry.path().string();
    }
  }
  ASSERT_FALSE(list.empty()) << "no profiles.xml";
  const std::string script = dir + "/profile.py";
  packtest::WriteText(script, R"(import os, sys, xml.etree.ElementTree as E
folder = os.path.dirname(sys.argv[1])
key = (E.parse(sys.argv[1]).getroot().text or '').split(',')[0]
path = os.path.join(folder, key + '.xml')
profile = E.parse(path).getroot()[0]
score = [n.findtext('MissionScore') for n in profile.iter('node')
         if n.get('type') == 'KWProfileMissionData' and n.get('name') == 'm1']
print(score[0] if score else -1, profile.findtext('Spacebucks') or 0, path)
)");
  FILE* pipe = popen(("/usr/bin/python3 " + script + " " + list + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  EXPECT_EQ(pclose(pipe), 0) << out;
  long long score = -1, spacebucks = -1;
  char file[400] = "";
  ASSERT_EQ(std::sscanf(out.c_str(), "%lld %lld %399s", &score, &spacebucks, file), 3) << out;
  std::string digits;
  for (char c : g_run.resultsTotal) {
    if (c >= '0' && c <= '9') {
      digits += c;
    }
  }
  const long long total = digits.empty() ? -1 : std::stoll(digits);
  EXPECT_GT(total, 0) << g_run.resultsTotal;
  EXPECT_EQ(score, total) << out;
  EXPECT_EQ(spacebucks, total) << out;

  // The save folder stays for a look: build/ci/playthrough/.
  const std::filesystem::path kept = KORVANTA_PLAYTHROUGH_FOLDER;
  std::error_code error;
  std::filesystem::remove_all(kept, error);
  std::filesystem::create_directories(kept, error);
  std::filesystem::copy(std::filesystem::path(list).parent_path(), kept,
                        std::filesystem::copy_options::recursive, error);
  EXPECT_FALSE(error) << error.message();
  const std::string keptFile = (kept / std::filesystem::path(file).filename()).string();
  std::printf("PLAYTHROUGH m1 results total=%lld MissionScore=%lld Spacebucks=%lld profile=%s\n",
              total, score, spacebucks, keptFile.c_str());

  const std::string log = ReadLog();
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  EXPECT_NE(log.find("-----Starting mission: 'm1' of type 1-----"), std::string::npos) << log;
  EXPECT_NE(log.find("Loading level m1"), std::string::npos) << log;
  EXPECT_NE(log.find("m1 Load: "), std::string::npos) << log;
  // The level location's music: the track of the list that names the level.
  EXPECT_NE(log.find("Starting track track01 from file cityMusic"), std::string::npos) << log;
}

}  // namespace
