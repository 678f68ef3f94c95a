/*
 * Adds up a finished mission's points, writes them to the result rows, and derives credits, score
 * and rank from the total. ShowResults does the sums and has to run before the screen is shown for
 * the credits to count up: it notes the old balance before paying, and OnStateChanged turns the
 * difference into a rate that FrameMove plays out. Rank animations follow the states: idle while
 * coming in, showRanking once enabled, then a loop. An item-used event sets a cap that holds the
 * score below the first rank score and keeps the leaderboards closed.
 */
#include "game/campaign/PMenuMissionResults.h"

#include <cstdio>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "engine/PConsolePrint.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/campaign/CementLevelRecords.h"
#include "game/campaign/PCheatHelper.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/PMissionMenus.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "game/campaign/PSocialHelper.h"
#include "engine/PTextFormat.h"
#include "game/campaign/PTextFill.h"
#include "game/world/PActionItem.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PMenuMissionResults) {
  static constexpr PClassDescription kDescription{.typeName = "MenuMissionResults",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMenuMissionResults);

namespace {

bool IsCustomLevel(const POstrelMission* mission) {
  return mission != nullptr && mission->GetLevelRecord() != nullptr;
}

int RankScoreAt(PStdArray<int>& scores, int index) {
  return index >= 0 && index < scores.GetCount() ? scores[index] : 0;
}

}  // namespace

PNode* PMenuMissionResults::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

void PMenuMissionResults::InitOnce(PDNode* group) {
  PMenuCharacter::InitOnce(group);
  if (PCharacter* character = GetCharacter()) {
    m_rankSwitch = dynamic_cast<PObjSwitch*>(character->GetObjectByName("rankSwitch"));
    m_player = dynamic_cast<PAniPlayer*>(character->GetChildByName("aniPlayer"));
    POstrelGameState* state = GetOstrelGameState();
    // Without the market the handle stays empty, and FrameMove skips the credit display because of
    // that.
    if (state != nullptr && state->GetEnableBlackCowMarket() != 0) {
      m_accountText = dynamic_cast<PObject*>(character->GetObjectByName("txtAccount"));
    }
  }
  if (m_player.Get() == nullptr) {
    m_player = GetAniPlayer();
  }
  if (PAniPlayer* player = m_player.Get()) {
    player->SetFlags(kRunsWhileHeld, true);
  }
  PKWProfile* profile = GetCurrentProfile();
  m_creditsShown = profile != nullptr ? float(profile->GetSpacebucks()) : 0.0f;
  if (POstrelGameState* state = GetOstrelGameState()) {
    state->RegisterEventIdListener(eOstrelMissionEvent::eBlackCowItemUsed, this);
    // Kept so that FinalCleanup deregisters from the very state it registered with, even if
    // another is current by then.
    m_listenedState = state;
  }
}

void PMenuMissionResults::FinalCleanup() {
  if (PDNode* state = m_listenedState.Get()) {
    state->DeregisterEventIdListener(eOstrelMissionEvent::eBlackCowItemUsed, this);
  }
  m_listenedState = nullptr;
  PMenuCharacter::FinalCleanup();
}

// The count is in hundredths of a second: 1250 is 12.5 seconds and earns 12.5 times the rate per
// second. The cast drops any fraction of a point.
int PMenuMissionResults::TimePoints(int timeCount) {
  const float seconds = float(timeCount) / 100.0f;
  return int(double(seconds) * double(kTimePointsPerSecond));
}

// The two text names are built from the row name: Time writes to txtTimeCount and txtTimePoints.
// The points name has to be copied before Count is appended.
void PMenuMissionResults::ShowRow(const char* name, int count, int unit, int points) {
  PString countName = "txt";
  countName += name;
  PString pointsName = countName;
  countName += "Count";
  pointsName += "Points";
  if (std::strcmp(name, "Item") == 0 && CurrentPlayMode() == POstrelMissionManager::kPlayRampage) {
    SetText(pointsName.c_str(), "-");
    SetText(countName.c_str(), " --- ");
    return;
  }
  PString money;
  SetText(pointsName.c_str(), FormatMoney(money, points).c_str());
  PString unitText;
  FormatThousands(unitText, unit);
  char line[96];
  if (std::strcmp(name, "Time") == 0) {
    std::snprintf(line, sizeof line, "%.2fx$%s", double(count) / 100.0, unitText.c_str());
  } else {
    std::snprintf(line, sizeof line, "%dx$%s", count, unitText.c_str());
  }
  SetText(countName.c_str(), line);
}

// Works directly on the caller's results: points are added onto the total passed in, so a second
// call with the same object would count them twice. The total is written to the screen before the
// cap, which affects only score and rank.
void PMenuMissionResults::ShowResults(SMissionResults& results) {
  PKWProfile* profile = GetCurrentProfile();
  POstrelGameState* state = GetOstrelGameState();
  POstrelMission* mission = CurrentMission();
  PMissionLevelLocation* location = CurrentMissionLocation();
  const int mode = CurrentPlayMode();
  // Taken before the credits are paid below, so the count-up starts from the old balance.
  m_creditsShown = profile != nullptr ? float(profile->GetSpacebucks()) : 0.0f;
  PString money;

  int itemsLeft = 0;
  for (const SPointsEventRef& ref : results.events) {
    SPointsEvent* event = ref.Get();
    if (event == nullptr) {
      continue;
    }
    switch (event->eventId) {
      case eOstrelPointsEvent::eContractCompleted:
        results.totalPoints += event->points;
        SetText("txtContractPoints", FormatMoney(money, event->points).c_str());
        break;
      case eOstrelPointsEvent::eTimeRemaining: {
        results.timeCount = event->count;
        // With mission failure disabled the elapsed time is recorded instead of the event's count;
        // 83.5 elapsed seconds become 8350. The points still come from the event's own count.
        if (state != nullptr && state->GetDisableMissionFail() != 0 && location != nullptr) {
          results.timeCount = int(location->GetElapsedSeconds() * 100.0f);
        }
        const int points = TimePoints(event->count);
        ShowRow("Time", event->count, kTimePointsPerSecond, points);
        results.totalPoints += points;
        break;
      }
      case eOstrelPointsEvent::eItemRemaining: {
        // Several events may report leftover items, so they are only summed here and paid once
        // after the loop.
        itemsLeft += event->count;
        PDNode* subject = event->subject.Get();
        // The cast is allowed only after the type check; a missing subject or another kind of node
        // is printed with kNoType.
        const int type = subject != nullptr && subject->IsOfType(PActionItem::s_typeId)
                             ? static_cast<PActionItem*>(subject)->GetItemType()
                             : PActionItem::kNoType;
        char line[128];
        std::snprintf(line, sizeof line, "Left Item: %d x %s", event->count,
                      PActionItem::ItemTypeToName(type));
        PConsolePrint(line);
        break;
      }
      default:
        break;
    }
  }
  SetText("txtGamePoints", FormatMoney(money, results.gamePoints).c_str());

  // Leftover items pay only in the campaign; in other modes the bonus is 0 though the count is
  // still passed to the row.
  const int itemBonus = mode == POstrelMissionManager::kPlayCampaign ? itemsLeft * kItemBonus : 0;
  results.totalPoints += itemBonus;
  ShowRow("Item", itemsLeft, kItemBonus, itemBonus);
  results.totalPoints += results.gamePoints;

  if (mode == POstrelMissionManager::kPlaySurvival) {
    const int survived = GetSurvivalItemList().survivedMissions;
    results.totalPoints += survived * kSurvivalMissionBonus;
    ShowRow("SurvivalMissions", survived, kSurvivalMissionBonus, survived * kSurvivalMissionBonus);
    // Has to come after the rows were written above, as it blanks the ones a survival run does not
    // show.
    for (const char* text : {"txtItem", "txtItemCount", "txtItemPoints", "txtTime", "txtTimePoints",
                             "txtTimeCount", "txtContract", "txtContractPoints"}) {
      SetText(text, "");
    }
  } else {
    for (const char* text :
         {"txtSurvivalMissions", "txtSurvivalMissionsCount", "txtSurvivalMissionsPoints"}) {
      SetText(text, "");
    }
  }
  SetText("txtTotalPoints", FormatMoney(money, results.totalPoints).c_str());

  PObjSwitch* ranks = m_rankSwitch.Get();
  if (mode == POstrelMissionManager::kPlayRampage) {
    if (ranks != nullptr) {
      ranks->SetVisibleIncludeChilds(0);
    }
    SetText("txtRankingHelp", "");
  } else {
    // Credits are paid from the full total, before the cap below lowers it; custom levels pay
    // none.
    if (state != nullptr && state->GetEnableBlackCowMarket() != 0 && !IsCustomLevel(mission) &&
        profile != nullptr) {
      profile->AddSpacebucks(results.totalPoints);
    }
    bool cappedRanked = false;
    int rank = -1;
    PStdArray<int> noScores;
    // Points at the empty list so that it is never null; with no scores the cap cannot apply.
    PStdArray<int>* scores = &noScores;
    POstrelCity* city = mission != nullptr ? mission->GetCity() : nullptr;
    if (mode == POstrelMissionManager::kPlaySurvival) {
      if (auto* survival = dynamic_cast<POstrelSurvivalCity*>(city)) {
        scores = &survival->GetRankScores();
      }
    } else if (mission != nullptr) {
      scores = &mission->GetRankScores();
    }
    // A capped run ends one point under the first rank score: with 50000 there, a total of 62000
    // becomes 49999. A total already below it is unchanged and gets its normal rank.
    if (m_capped && scores->GetCount() > 0 && results.totalPoints >= (*scores)[0]) {
      results.totalPoints = (*scores)[0] - 1;
      cappedRanked = true;
    }
    if (mode == POstrelMissionManager::kPlaySurvival) {
      if (city != nullptr) {
        if (profile != nullptr) {
          profile->SetCityScore(city, results.totalPoints);
        }
        rank = city->GetRankIndex(results.totalPoints);
      }
    } else if (mission != nullptr) {
      if (profile != nullptr) {
        profile->SetMissionScore(mission, results.totalPoints);
      }
      rank = mission->GetRankIndex(results.totalPoints);
    }
    if (ranks != nullptr) {
      ranks->SetVisibleIncludeChilds(1);
      // The capped rank is a switch child chosen by name, since the lowered total would only give
      // an ordinary rank index.
      if (cappedRanked) {
        ranks->SetWhichByName(kCappedRank);
      } else {
        ranks->SetWhich(rank);
      }
    }
    PString help;
    PString score;
    // The help names the score for the next better rank: rank 1 looks up entry 0, rank 2 entry 1.
    // Any other rank, or a capped one, gets no help text.
    if (!cappedRanked && rank == 1) {
      FormatThousands(score, RankScoreAt(*scores, 0));
      FillTextKey(help, "/global/menuMissionResults/rankingHelp3", {score});
    } else if (!cappedRanked && rank == 2) {
      FormatThousands(score, RankScoreAt(*scores, 1));
      FillTextKey(help, "/global/menuMissionResults/rankingHelp2", {score});
    }
    SetText("txtRankingHelp", help.c_str());
    // The limit is in seconds and the count in hundredths, so a limit of 60 is passed at 6001.
    if (mission != nullptr &&
        double(results.timeCount) > 100.0 * double(mission->GetMissionFailedTimeoutSecs())) {
      if (PCheatHelper* cheats = GetCheatHelper()) {
        cheats->BlockLeaderboards();
      }
    }
  }
  // The leaderboards menu takes the mission and the record once it lands.
}

bool PMenuMissionResults::CanShowLeaderboards() {
  PMissionLevelLocation* location = CurrentMissionLocation();
  if (m_capped || location == nullptr ||
      location->GetMenu(PMissionLevelLocation::kLeaderboardsMenu) == nullptr) {
    return false;
  }
  POstrelMission* mission = CurrentMission();
  if (IsCustomLevel(mission)) {
    PNode* record = mission->GetLevelRecord();
    if (!IsWorkshopLevel(record)) {
      return false;
    }
  }
  if (GetSettings()->GetPlatformTarget() == 5) {
    // This platform target also needs a mission, which the others may lack, one that allows
    // leaderboards, and a signed-in player.
    if (mission == nullptr || mission->GetNoLeaderboards() != 0 || !PSocialHelper::IsSignedIn()) {
      return false;
    }
  }
  return true;
}

void PMenuMissionResults::Close() {
  Disable();
  if (CanShowLeaderboards()) {
    if (PMissionLevelLocation* location = CurrentMissionLocation()) {
      location->SetStateIndex(kLeaderboardsState);
    }
  }
}

int PMenuMissionResults::OnEvent(int groupId, int eventId, PDNode* sender,
                                 PEventParameter* parameter) {
  if (groupId == eOstrelMissionEvent::kGroupId &&
      eventId == eOstrelMissionEvent::eBlackCowItemUsed) {
    // The cap is for regular missions; in a custom level the event is taken but changes nothing.
    if (!IsCustomLevel(CurrentMission())) {
      m_capped = true;
    }
    return 1;
  }
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed) {
    PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
    // Both buttons do the same; CanShowLeaderboards decides what follows, not the button pressed.
    if (text != nullptr && (std::strcmp(text->GetText(), "leaderboards") == 0 ||
                            std::strcmp(text->GetText(), "continue") == 0)) {
      Close();
    }
    return 1;
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter);
}

void PMenuMissionResults::ShowAccount() {
  PObject* account = m_accountText.Get();
  if (account == nullptr) {
    return;
  }
  PString credits;
  FormatFixedPoint(credits, int(m_creditsShown), kCreditsUnit, 1, true);
  PString text;
  FillTextKey(text, "/global/shopMenu/credits", {PTextArg::Digits(credits.c_str())});
  PShape* shape = account->GetShape();
  if (shape != nullptr && shape->IsOfType(P3DText::s_typeId)) {
    static_cast<P3DText*>(shape)->SetText(text.c_str());
  }
}

void PMenuMissionResults::FrameMove(float dt) {
  if (GetStateIndex() == ENABLED) {
    if (TakeButtonPress(kAdvanceButton)) {
      Close();
    }
    PAniPlayer* player = m_player.Get();
    // Once showRanking has run out, the idle loop takes over at its own frame rate.
    if (CurrentPlayMode() != POstrelMissionManager::kPlayRampage && player != nullptr &&
        !player->GetPlay()) {
      player->SetFramesPerSecond(kIdleFramesPerSecond);
      player->PlayLoopNoRewind("rankingIdle");
    }
    if (m_accountText.Get() != nullptr) {
      PKWProfile* profile = GetCurrentProfile();
      const float balance = profile != nullptr ? float(profile->GetSpacebucks()) : 0.0f;
      m_creditsShown += m_creditsRate * dt;
      // The rate keeps adding every frame, so the clamp is what stops the count at the balance.
      if (m_creditsShown > balance) {
        m_creditsShown = balance;
      }
      ShowAccount();
    }
  }
  PMenuCharacter::FrameMove(dt);
}

void PMenuMissionResults::OnStateChanged() {
  const int entered = GetStateIndex();
  const bool ranked = CurrentPlayMode() != POstrelMissionManager::kPlayRampage;
  PAniPlayer* player = m_player.Get();
  PObjSwitch* ranks = m_rankSwitch.Get();
  PKWProfile* profile = GetCurrentProfile();
  const float balance = profile != nullptr ? float(profile->GetSpacebucks()) : 0.0f;
  // Showing starts ahead of the base, which may enable the screen at once.
  if (entered == TRANSITION_IN && GetActive()) {
    if (ranked) {
      if (player != nullptr) {
        player->PlayOnceDefault("idle");
      }
      if (ranks != nullptr) {
        ranks->SetVisibleIncludeChilds(0);
      }
    }
    if (balance != m_creditsShown) {
      // Spreads the whole difference over kCountUpSeconds: going from 1000 to 4000 counts 3000
      // divided by that time per second.
      m_creditsRate = (balance - m_creditsShown) / kCountUpSeconds;
    }
  }
  PMenuCharacter::OnStateChanged();
  if (!GetActive()) {
    return;
  }
  // Tests the state read before the base ran, so a base that moves straight on to ENABLED does not
  // start the ranking twice.
  if (entered == ENABLED) {
    if (ranked) {
      if (player != nullptr) {
        player->SetFramesPerSecond(kShowFramesPerSecond);
        player->PlayOnceDefault("showRanking");
      }
      if (ranks != nullptr) {
        ranks->SetVisibleIncludeChilds(1);
      }
    }
  } else if (entered == DISABLED) {
    // The cap is lifted only here, so it covers everything from the item's use until the results
    // are closed.
    m_capped = false;
    m_creditsShown = balance;
  }
}
