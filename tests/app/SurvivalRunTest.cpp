// A survival run in the game: the game's application object run in this process, headless,
// started in the first mission of the bundled survival city on a fixed step. The script awards
// points as the player's blasts would, completes the first mission as its last target building
// would, carries the run over through the survival results into the second mission, ends the
// run from the pause menu, reads the run's results and the profile on disk and replays the run
// from the end dialog. One run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "core/PackTestFiles.h"
#include "engine/PEventTypes.h"
#include "game/campaign/PMenuMissionOptions.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMenuSurvivalMissionResults.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "game/frontend/PMenuPlaceItemsHUD.h"
#include "game/world/PActionItem.h"
#include "game/world/POstrelInventory.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "support/GameRun.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"
#include "support/TestEnv.h"

extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 3000;  // the automated run's bound; the run quits well before
constexpr const char* kCity = "harbourSurvival";

// What the turns saw.
struct SSurvivalRun : gamerun::SSteps {
  int playMode = 0;
  std::string firstMission;
  PLevelLocation* firstLocation = nullptr;
  float timeout = 0.0f;
  std::string timerAt15 = "unset";  // the countdown's text with 15 s or less left
  std::string timerAt10 = "unset";  // and with 10 s or less
  std::string warning;              // the army's warning, queued at 10 s
  float refilled = -1.0f;           // the time left after scoring at under 10 s
  int firstTotal = -1;              // the first mission's total when it was completed
  int carriedPoints = -1;
  int survivedAfterFirst = -1;
  std::string resultsPoints;  // the survival results' points texts, counted up
  std::string secondMission;
  int briefingTotal = -1;  // the second mission's points total at its briefing
  int nails = -1, barrels = -1, bombs = -1;
  std::vector<std::string> states;
  std::string bonusText, totalText;  // the run's results screen
  int survived = -1;
  int endDialogTurn = -1;
  // After the end dialog's replay: the restarted run.
  std::string restartedMission;
  int restartedPoints = -1, restartedSurvived = -1, restartedTotal = -1;
};
SSurvivalRun g_run;

void Next() {
  std::printf("survival run: step %d done at turn %d\n", g_run.step, g_run.turn);
  ++g_run.step;
  g_run.stepTurn = g_run.turn;
}

void Fail(const std::string& what) {
  if (g_run.failure.empty()) {
    g_run.failure = what + " (step " + std::to_string(g_run.step) + ", turn " +
                    std::to_string(g_run.turn) + ")";
  }
  RequestQuit();
}

PSurvivalLevelLocation* Location() {
  auto* location = dynamic_cast<PSurvivalLevelLocation*>(GetLevelLocation());
  return location != nullptr && location->GetActive() ? location : nullptr;
}

int State() {
  PSurvivalLevelLocation* location = Location();
  if (location == nullptr) {
    return -1;
  }
  const std::string name = location->GetStateName();
  if (g_run.states.empty() || g_run.states.back() != name) {
    g_run.states.push_back(name);
  }
  return location->GetStateIndex();
}

PMenuPointsHUD* Points() {
  PSurvivalLevelLocation* location = Location();
  return location != nullptr
             ? static_cast<PMenuPointsHUD*>(location->GetMenu(PMissionLevelLocation::kPointsHUD))
             : nullptr;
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

bool Shown(PMenuCharacter* menu) {
  return menu != nullptr && menu->GetStateIndex() == PMenuCharacter::ENABLED;
}

int Stock(int type) {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  PInventoryItem* slot = inventory != nullptr ? inventory->GetSlot(type) : nullptr;
  return slot != nullptr ? slot->GetStock().GetCount() : 0;
}

std::string Timer() {
  PMenuPlaceItemsHUD* hud = PMenuPlaceItemsHUD::GetCurrent();
  return hud != nullptr ? hud->GetTimerText() : "no HUD";
}

// The key down at `since` turns into the step and up two turns later. Return is the confirm
// button and with it the advance button; Escape the back button.
void Tap(SDL_Scancode key, int waited, int since) {
  if (waited == since || waited == since + 2) {
    SDL_Event event{};
    event.type = waited == since ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = waited == since ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    SDL_PushEvent(&event);
  }
}
void TapReturn(int waited, int since) { Tap(SDL_SCANCODE_RETURN, waited, since); }

void AfterTurn() {
  ++g_run.turn;
  if (IsQuitRequested()) {
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  PSurvivalLevelLocation* location = Location();
  const int state = State();
  switch (g_run.step) {
    case 0:  // the first mission's level runs with the survival location; its briefing starts it
      if (location != nullptr && state == PMissionLevelLocation::BRIEFING) {
        POstrelMissionManager* manager = GetMissionManager();
        g_run.playMode = manager->GetPlayMode();
        g_run.firstMission = manager->GetCurrentMission()->GetName();
        g_run.timeout = manager->GetCurrentMission()->GetMissionFailedTimeoutSecs();
        g_run.firstLocation = location;
        location->SetAutoStartValue(1);
        Next();
      } else if (waited > 600) {
        Fail("the survival mission never reached its briefing");
      }
      break;
    case 1:  // placing: the first award starts the army countdown
      if (state == PActionLevelLocation::ACTION_PLACEMENT && Points() != nullptr) {
        Points()->AddPoints(nullptr, 1000);
        Next();
      } else if (waited > 300) {
        Fail("the placement never began");
      }
      break;
    case 2: {  // the countdown shows only in its last 10 s, with the warning
      const float left = location != nullptr ? location->GetRemainingSeconds() : 0.0f;
      if (left <= 15.0f && g_run.timerAt15 == "unset") {
        g_run.timerAt15 = Timer();
      }
      if (left <= 9.5f) {
        g_run.timerAt10 = Timer();
        g_run.warning = location->GetArmyAlmostArrivedDialog().text.c_str();
        Points()->AddPoints(nullptr, 1000);
        g_run.refilled = location->GetRemainingSeconds();
        Next();
      } else if (waited > 6000) {
        Fail("the countdown never ran down");
      }
      break;
    }
    case 3:  // the last target building down: the points HUD completes the mission
      if (waited == 1) {
        g_run.firstTotal = Points()->GetTotal();
        Points()->ThrowEventId(eOstrelMissionEvent::kGroupId,
                               eOstrelMissionEvent::eMissionCompleted, Points(), nullptr);
        Next();
      }
      break;
    case 4:  // completed: a click on shows the survival results, counted up for a while
      if (state == PMissionLevelLocation::MISSION_COMPLETED) {
        TapReturn(waited % 40, 5);
      }
      if (location != nullptr && Shown(location->GetSurvivalResultsMenu())) {
        SSurvivalItemList& list = GetSurvivalItemList();
        g_run.carriedPoints = list.carriedPoints;
        g_run.survivedAfterFirst = list.survivedMissions;
        Next();
      } else if (waited > 800) {
        Fail("the completed mission showed no survival results");
      }
      break;
    case 5:                 // the contract counted in, advance continues the run to the end dialog
      if (waited == 100) {  // the contract of 100,000 counts in within 2 s (80 turns)
        PMenuSurvivalMissionResults* results = location->GetSurvivalResultsMenu();
        g_run.resultsPoints =
            TextOf(results, "txtGamePointsPrev") + " " + TextOf(results, "txtGamePointsNew");
      }
      if (waited >= 100) {
        TapReturn(waited % 40, 5);
      }
      if (location != nullptr && Shown(location->GetMenu(PMissionLevelLocation::kEndDialogMenu))) {
        Next();
      } else if (waited > 900) {
        Fail("the survival results did not lead to the end dialog");
      }
      break;
    case 6:  // "next" moves the run on: the city's second mission loads, its briefing shows
      if (location != nullptr && location != g_run.firstLocation &&
          state == PMissionLevelLocation::BRIEFING) {
        g_run.secondMission = GetMissionManager()->GetCurrentMission()->GetName();
        g_run.briefingTotal = Points() != nullptr ? Points()->GetTotal() : -1;
        g_run.nails = Stock(PActionItem::kNails);
        g_run.barrels = Stock(PActionItem::kExplosiveBarrel);
        g_run.bombs = Stock(PActionItem::kEarthquakeBomb);
        location->SetAutoStartValue(1);
        Next();
      } else {
        TapReturn(waited % 60, 5);
        if (waited > 1200) {
          Fail("the end dialog's next did not start the second mission");
        }
      }
      break;
    case 7:  // the second mission: one award, then the player pauses
      if (state == PActionLevelLocation::ACTION_PLACEMENT && !location->IsCountdownStarted()) {
        Points()->AddPoints(nullptr, 500);
      }
      if (location != nullptr && location->IsCountdownStarted()) {
        Tap(SDL_SCANCODE_ESCAPE, waited % 40, 10);
      }
      if (state == PMissionLevelLocation::GAMEPLAY_PAUSED &&
          Shown(location->GetMenu(PMissionLevelLocation::kPauseMenu))) {
        Next();
      } else if (waited > 600) {
        Fail("the second mission never paused");
      }
      break;
    case 8: {  // the pause menu's "End run": the run's results
      auto* pause =
          static_cast<PMenuMissionOptions*>(location->GetMenu(PMissionLevelLocation::kPauseMenu));
      if (waited == 1) {
        pause->EventIn("end_survival", nullptr);
      }
      if (state == PSurvivalLevelLocation::SURVIVAL_RESULTS &&
          Shown(location->GetMenu(PMissionLevelLocation::kResultsMenu))) {
        PMenuCharacter* results = location->GetMenu(PMissionLevelLocation::kResultsMenu);
        g_run.survived = GetSurvivalItemList().survivedMissions;
        g_run.bonusText = TextOf(results, "txtSurvivalMissionsPoints");
        g_run.totalText = TextOf(results, "txtTotalPoints");
        Next();
      } else if (waited > 600) {
        Fail("the ended run showed no results");
      }
      break;
    }
    case 9:  // advance closes the results: the end dialog saves the profile
      TapReturn(waited, 5);
      if (state == PMissionLevelLocation::MISSION_END_DIALOG &&
          Shown(location->GetMenu(PMissionLevelLocation::kEndDialogMenu))) {
        g_run.endDialogTurn = g_run.turn;
        Next();
      } else if (waited > 600) {
        Fail("the run's results did not lead to the end dialog");
      }
      break;
    case 10:  // the ended run highlights replay: Return restarts the city with an empty run
      TapReturn(waited, 5);
      if (location != nullptr && state == PMissionLevelLocation::BRIEFING) {
        SSurvivalItemList& list = GetSurvivalItemList();
        g_run.restartedMission = GetMissionManager()->GetCurrentMission()->GetName();
        g_run.restartedPoints = list.carriedPoints;
        g_run.restartedSurvived = list.survivedMissions;
        g_run.restartedTotal = Points() != nullptr ? Points()->GetTotal() : -1;
        Next();
      } else if (waited > 900) {
        Fail("replay did not restart the run");
      }
      break;
    default:
      if (waited >= 3) {
        RequestQuit();
      }
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

// "$" and the value with a comma between each three digits.
std::string Money(long long value) {
  std::string digits = std::to_string(value);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(size_t(at), ",");
  }
  return "$" + digits;
}

long long Digits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    }
  }
  return digits.empty() ? -1 : std::stoll(digits);
}

TEST(SurvivalRun, TwoMissionsCarryPointsAndItemsAndTheEndedRunRatesAndStartsOver) {
  const std::string dir = testenv::FreshDir();
  EXPECT_EQ(gamerun::RunGame({.mission = "s1", .logLevel = nullptr, .dir = dir}, kTurnLimit,
                             &TurnClock, &g_run),
            0)
      << SDL_GetError();

  ASSERT_EQ(g_run.failure, "") << testing::PrintToString(g_run.states);
  EXPECT_EQ(g_run.playMode, POstrelMissionManager::kPlaySurvival);
  EXPECT_EQ(g_run.firstMission, "s1");
  // The countdown: hidden with 15 s left, shown in its last 10 s with the warning, and set back
  // to the mission's full time by an award.
  EXPECT_EQ(g_run.timerAt15, "");
  EXPECT_NE(g_run.timerAt10, "");
  EXPECT_NE(g_run.timerAt10, "no HUD");
  EXPECT_NE(g_run.warning, "");
  EXPECT_FLOAT_EQ(g_run.refilled, g_run.timeout);
  // The carry-over: the first mission's total and its contract of 100,000 reach the second
  // mission's briefing, its unused items (three barrels, the bomb) its inventory with the
  // second mission's nails and barrel.
  EXPECT_EQ(g_run.carriedPoints, g_run.firstTotal + 100000);
  EXPECT_EQ(g_run.survivedAfterFirst, 1);
  EXPECT_EQ(g_run.resultsPoints, "+ $0 " + Money(g_run.carriedPoints)) << "counted in";
  EXPECT_EQ(g_run.secondMission, "s2");
  EXPECT_EQ(g_run.briefingTotal, g_run.carriedPoints);
  EXPECT_EQ(g_run.nails, 3);
  EXPECT_EQ(g_run.barrels, 4);
  EXPECT_EQ(g_run.bombs, 1);
  // The run's results: the survived mission's bonus in the total.
  EXPECT_EQ(g_run.survived, 1);
  EXPECT_EQ(Digits(g_run.bonusText), 100000) << g_run.bonusText;
  const long long total = Digits(g_run.totalText);
  EXPECT_GE(total, g_run.carriedPoints + 500 + 100000) << g_run.totalText;
  EXPECT_GT(g_run.endDialogTurn, 0);
  // Replay after the run's end: the city's run starts over, empty, on a reloaded level.
  EXPECT_EQ(g_run.restartedMission, "s2") << "the mission the run ended in";
  EXPECT_EQ(g_run.restartedPoints, 0);
  EXPECT_EQ(g_run.restartedSurvived, 0);
  EXPECT_EQ(g_run.restartedTotal, 0);
  std::printf("PLAYTHROUGH survival missions=%d bonus=%lld total=%lld\n", g_run.survived,
              Digits(g_run.bonusText), total);

  // The city's score in the profile on disk.
  std::string profileText;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/home")) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "profiles.xml" && entry.path().extension() == ".xml") {
      const std::string text = packtest::ReadText(entry.path().string());
      if (text.find(kCity) != std::string::npos) {
        profileText = text;
      }
    }
  }
  const std::string score = "<CityScore>" + std::to_string(total) + "</CityScore>";
  EXPECT_NE(profileText.find(score), std::string::npos) << profileText;

  gamerun::ExpectCleanLog(g_run.engineProblems);
  const std::string log = gamerun::RunLog();
  EXPECT_NE(log.find("-----Starting mission: 's2' of type 1-----"), std::string::npos) << log;
}

}  // namespace
