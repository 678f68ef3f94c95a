/*
 * Runs the leaderboards menu on two levels. A board fetches a world and a friends list for one
 * board name, keeps both, and copies the one picked by the shared friends flag into its five rows.
 * The menu turns a mission plus the play mode into board names, hands them to its boards through
 * ShowMission, and ticks the boards from FrameMove. Toggling, stepping and opening without a
 * mission all end in ShowMission, so the loading rows, mission title and requests stay in step. A
 * counter of pending requests makes FrameMove ask again and blocks further toggles until it
 * reaches 0.
 */
#include "game/frontend/PMenuLeaderboards.h"

#include <algorithm>
#include <cstring>

#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodePlain.h"
#include "engine/PSettings.h"
#include "game/campaign/PCheatHelper.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/PSocialHelper.h"
#include "game/frontend/FrontEndTargets.h"
#include "game/frontend/PMain.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/shapes/PShapePlane.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/input/InputSwitches.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuItem.h"

PNODE_PLAIN_DEFINE(PLeaderboard, PBehaviour, "Leaderboard");
PNODE_PLAIN_DEFINE(PMenuLeaderboards, PMenuCharacter, "MenuLeaderboards");

namespace {

PObject* ObjectOf(PDNode* group, const char* name) {
  auto* character = dynamic_cast<PGroup*>(group);
  return character != nullptr ? dynamic_cast<PObject*>(character->GetObjectByName(name)) : nullptr;
}

// Looks at direct children only, so an object nested deeper in the panel is not found.
PObject* ChildNamed(PObject* parent, const char* name) {
  if (parent == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < parent->GetChildObjectCount(); ++i) {
    PObject* child = parent->GetChildObject(i);
    if (child != nullptr && std::strcmp(child->GetName(), name) == 0) {
      return child;
    }
  }
  return nullptr;
}

P3DText* TextShape(PObject* object) {
  return object != nullptr ? dynamic_cast<P3DText*>(object->GetShape()) : nullptr;
}

// One active cheat is enough to turn a submission into a plain download in ShowMission.
bool AnyCheatUsed() {
  PCheatHelper* cheats = GetCheatHelper();
  for (int cheat = 0; cheats != nullptr && cheat < PCheatHelper::kCheatCount; ++cheat) {
    if (cheats->IsCheatActive(cheat, 0)) {
      return true;
    }
  }
  return false;
}

// Without a mission manager the campaign rules apply, so board names get no mode suffix.
int PlayMode() {
  POstrelMissionManager* missions = GetMissionManager();
  return missions != nullptr ? missions->GetPlayMode() : POstrelMissionManager::kPlayCampaign;
}

bool UsesGamePad() { return GetSettings()->GetUseGamePad() != 0; }

}  // namespace

// --- One board ---

PLeaderboard::~PLeaderboard() { DeleteLists(); }

// m_current only points at one of the two owned lists, so it has to be cleared along with them;
// Update would otherwise read a deleted list.
void PLeaderboard::DeleteLists() {
  PSocialHelper::DeleteLeaderboard(m_global);
  PSocialHelper::DeleteLeaderboard(m_friends);
  m_global = nullptr;
  m_friends = nullptr;
  m_current = nullptr;
}

// The node's name is its kind and drives the lookups: "score" finds the panel "scoreLeaderboard"
// and the title key ending in "scoreLeaderboardTitle". A missing panel leaves m_panel null, and
// the row writes then do nothing.
void PLeaderboard::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  PString panel;
  panel.AppendFormat("%sLeaderboard", GetName());
  m_panel = ObjectOf(group, panel.c_str());
  if (P3DText* title = TextShape(ChildNamed(m_panel, "title"))) {
    PString key;
    key.AppendFormat("/global/menuLeaderboards/%sLeaderboardTitle", GetName());
    title->SetTextKey(key.c_str());
  }
}

bool PLeaderboard::Request(const char* name, int value, bool submit) {
  const char* board = name != nullptr ? name : "";
  const bool friends = PSocialHelper::GetLeaderboardShowFriends() != 0;
  const bool same = m_boardName == board;
  // Update drops m_current once the rows are filled, so reuse only has to point it at a list again
  // and the next Update refills the rows. Both lists must exist: the name is stored before they
  // are created, so after a failed creation the same name must not count as downloaded.
  if (same && !submit && m_global != nullptr && m_friends != nullptr) {
    m_current = friends ? m_friends : m_global;
    return true;
  }
  DeleteLists();
  m_boardName = board;
  if (m_global == nullptr) {
    m_global = PSocialHelper::CreateLeaderboard();
  }
  if (m_friends == nullptr) {
    m_friends = PSocialHelper::CreateLeaderboard();
  }
  if (m_global == nullptr || m_friends == nullptr) {
    return false;
  }
  if (submit && value >= 1) {
    // The upload goes out in the scope shown; the other list only downloads.
    (friends ? m_friends : m_global)->SubmitScore(board, value);
    (friends ? m_global : m_friends)->RequestScores(board, friends ? 0 : 1);
  } else {
    m_global->RequestScores(board, 0);
    m_friends->RequestScores(board, 1);
  }
  // The pointer is set last, when both requests are out; from here on Update waits for this list
  // to become ready.
  m_current = friends ? m_friends : m_global;
  return true;
}

PObject* PLeaderboard::Child(const char* format, int row) const {
  PString name;
  name.AppendFormat(format, row);
  return ChildNamed(m_panel, name.c_str());
}

void PLeaderboard::SetRowText(const char* format, int row, const char* text) {
  if (P3DText* shape = TextShape(Child(format, row))) {
    shape->SetText(text);
  }
}

// The picture may cover only part of its texture, so the plane's right and bottom edges are cut at
// u and v: 0.5 and 0.5 show the upper left quarter. A missing texture name hides the icon, which
// is how ShowLoading and FillRows clear it.
void PLeaderboard::SetAvatar(int row, const char* texture, float u, float v) {
  PObject* icon = Child("avatarIcon%d", row);
  if (icon == nullptr) {
    return;
  }
  auto* plane = dynamic_cast<PShapePlane*>(icon->GetShape());
  if (texture == nullptr || texture[0] == '\0' || plane == nullptr) {
    icon->SetVisible(0);
    return;
  }
  plane->SetTextureName(texture);
  plane->uLeft = 0.0f;
  plane->vTop = 0.0f;
  plane->uRight = u;
  plane->vBottom = v;
  plane->UpdateUVs();
  icon->SetVisible(1);
}

void PLeaderboard::ShowLoading() {
  for (int row = 1; row <= kRows; ++row) {
    const char* loading = "";
    if (row == 1) {
      PRessourceMaster* texts = GetRessourceMaster();
      const char* text = texts != nullptr ? texts->GetText("/global/loading", 0) : nullptr;
      loading = text != nullptr ? text : "";
    }
    SetRowText("scoreText%d", row, "");
    SetRowText("nameText%d", row, loading);
    SetRowText("placesText%d", row, "");
    SetAvatar(row, nullptr, 1.0f, 1.0f);
  }
}

// The value is divided as a double so the hundredths survive: 1234 gives "12.34s" and 5 gives
// "0.05s".
PString PLeaderboard::FormatScore(const char* kind, int value) {
  PString text;
  if (kind != nullptr && std::strcmp(kind, "time") == 0) {
    text.AppendFormat("%.02fs", double(value) / 100.0);
    return text;
  }
  PString digits;
  if (FormatThousands(digits, value).IsEmpty()) {
    // No separator in the texts: the digits as they are.
    digits.AppendFormat("%d", value);
  }
  text = "$";
  text += digits;
  return text;
}

// Entries count from 0 in the list but from 1 in the panel, so entry 0 goes to "scoreText1". Each
// row is written on every call, either with an entry or blank, so no text of an earlier board or
// of the loading state remains.
void PLeaderboard::FillRows() {
  ILeaderboardAPI* list = m_current;
  for (int i = 0; i < kRows; ++i) {
    const int row = i + 1;
    const bool available = list != nullptr && list->IsServiceAvailable();
    const int rank = available ? list->GetEntryRank(i) : -2;
    const PString name = available ? PString(list->GetEntryName(i)) : PString();
    // A row past the downloaded entries reads rank 0 and no name: it stays empty.
    if (!available || rank < -1 || (rank == 0 && name.IsEmpty())) {
      SetRowText("scoreText%d", row, "");
      SetRowText("nameText%d", row, "");
      SetRowText("placesText%d", row, "");
      SetAvatar(row, nullptr, 1.0f, 1.0f);
      continue;
    }
    SetRowText("scoreText%d", row, FormatScore(GetName(), list->GetEntryScore(i)).c_str());
    SetRowText("nameText%d", row, name.c_str());
    PString place;
    // Ranks -1 and 0 belong to entries without a place and show a dash; rank 3 shows "3.".
    if (rank < 1) {
      place = "   -";
    } else {
      place.AppendFormat("%d.", rank);
    }
    SetRowText("placesText%d", row, place.c_str());
    float u = 1.0f;
    float v = 1.0f;
    list->GetAvatarScale(u, v);
    SetAvatar(row, list->GetEntryAvatarName(i), u, v);
  }
}

// Both lists are ticked until done, not just the shown one, so that a later toggle finds the other
// scope downloaded. The rows are refilled on each call while the shown list is ready but its
// request still runs, and one last time when it is done.
void PLeaderboard::Update(float dt) {
  for (ILeaderboardAPI* list : {m_global, m_friends}) {
    if (list != nullptr && !list->IsRequestDone()) {
      list->Update(dt);
    }
  }
  if (m_current != nullptr && m_current->IsReady()) {
    FillRows();
    if (m_current->IsRequestDone()) {
      // Stops the refilling only; the list itself stays owned by m_global or m_friends for reuse
      // by Request.
      m_current = nullptr;
    }
  }
}

// --- The menu ---

PMenuLeaderboards::~PMenuLeaderboards() {
  for (PLeaderboard* board : m_boards) {
    delete board;
  }
  m_boards.Clear();
}

bool PMenuLeaderboards::InFrontEnd() const {
  PLevelLocation* location = GetLevelLocation();
  return location != nullptr && location->IsOfType(PMain::s_typeId);
}

PMenuItem* PMenuLeaderboards::Item(const char* name) const {
  PCharacter* character = GetCharacter();
  return character != nullptr ? dynamic_cast<PMenuItem*>(character->GetDependencyNodeByName(name))
                              : nullptr;
}

// The set of boards is fixed here from the play mode at this moment. Where no time board is made,
// its panel is hidden and ShowMission skips it, while ToggleFriends counts the boards that really
// exist.
void PMenuLeaderboards::InitOnce(PDNode* group) {
  PMenuCharacter::InitOnce(group);
  const auto add = [this, group](const char* kind) {
    auto* board = PLeaderboard::CreateNamed(kind);
    board->InitOnce(group);
    m_boards.Add(board);
  };
  add("score");
  if (FrontEndTarget() == 5 || PlayMode() == POstrelMissionManager::kPlaySurvival) {
    if (PObject* time = ObjectOf(group, "timeLeaderboard")) {
      time->SetVisibleIncludeChilds(0);
    }
  } else {
    add("time");
  }
  m_toggle = Item("btnToggleFriends");
  m_next = Item("btnNext");
  m_previous = Item("btnPrev");
  const int arrows = !UsesGamePad() && InFrontEnd() ? 1 : 0;
  for (PMenuItem* arrow : {m_next, m_previous}) {
    if (arrow != nullptr) {
      arrow->SetVisible(arrows);
    }
  }
  UpdateToggleTexts();
}

// The title names the scope being shown, the toggle texts the one a press would switch to. With a
// game pad the button is hidden, as FrameMove reads kToggleButton instead.
void PMenuLeaderboards::UpdateToggleTexts() {
  const bool friends = PSocialHelper::GetLeaderboardShowFriends() != 0;
  SetText("txtTitle",
          friends ? "/global/menuLeaderboards/titleFriends" : "/global/menuLeaderboards/title");
  SetText("txtToggleLeaderboard",
          friends ? "/global/menuLeaderboards/showWorld" : "/global/menuLeaderboards/showFriends");
  if (m_toggle != nullptr) {
    m_toggle->SetTextKey(friends ? "/global/menuLeaderboards/toggleToGlobal"
                                 : "/global/menuLeaderboards/toggleToFriends");
    m_toggle->SetVisible(UsesGamePad() ? 0 : 1);
  }
  HideElement("txtToggleLeaderboard", UsesGamePad() ? 1 : 0);
}

// Builds the part of the name shared by both boards. The campaign prefix is added only for front
// end target 0 and a mission without a level record, so campaign "A" and mission "B" give "A_B".
// Survival is ranked per city, so the city's name replaces the mission's. The mission must not be
// null.
PString PMenuLeaderboards::BaseName(POstrelMission* mission) const {
  PString name;
  POstrelMissionManager* missions = GetMissionManager();
  if (FrontEndTarget() == 0 && mission->GetLevelRecord() == nullptr && missions != nullptr &&
      missions->GetCurrentCampaign() != nullptr) {
    name += missions->GetCurrentCampaign()->GetName();
    name += "_";
  }
  if (PlayMode() == POstrelMissionManager::kPlaySurvival) {
    POstrelCity* city = mission->GetCity();
    name += city != nullptr ? city->GetName() : "";
  } else {
    name += mission->GetName();
  }
  return name;
}

PString PMenuLeaderboards::ScoreBoardName(POstrelMission* mission) const {
  PString name = BaseName(mission);
  if (PlayMode() == POstrelMissionManager::kPlayRampage) {
    name += "Rampage";
  } else if (PlayMode() == POstrelMissionManager::kPlaySurvival) {
    name += "Survival";
  }
  return name;
}

// "Time" comes before the mode, as in "A_BTimeRampage". Survival needs no suffix, since InitOnce
// makes no time board for it.
PString PMenuLeaderboards::TimeBoardName(POstrelMission* mission) const {
  PString name = BaseName(mission);
  name += "Time";
  if (PlayMode() == POstrelMissionManager::kPlayRampage) {
    name += "Rampage";
  }
  return name;
}

void PMenuLeaderboards::ShowMission(POstrelMission* mission,
                                    const SLeaderboardSubmission* submission) {
  m_mission = mission;
  if (mission == nullptr) {
    return;
  }
  if (InFrontEnd()) {
    // This overrides the visibility set by InitOnce. It matters for the controller too, because
    // FrameMove steps through missions only while m_next is visible.
    const int arrows = mission->GetLevelRecord() == nullptr ? 1 : 0;
    for (PMenuItem* arrow : {m_next, m_previous}) {
      if (arrow != nullptr) {
        arrow->SetVisible(arrows);
      }
    }
  }
  // Set anew on each call, so a repeat from FrameMove or a toggle, which pass no submission,
  // cannot upload the kept m_score and m_time a second time.
  m_submit = submission != nullptr && !AnyCheatUsed();
  if (submission != nullptr) {
    m_score = submission->score;
    m_time = submission->time;
  }
  for (PLeaderboard* board : m_boards) {
    board->ShowLoading();
  }
  const bool survival = PlayMode() == POstrelMissionManager::kPlaySurvival;
  POstrelCity* city = mission->GetCity();
  SetText("txtMissionName",
          survival && city != nullptr ? city->GetDisplayName() : mission->GetDisplayName());
  if (PLeaderboard* score = GetBoard("score");
      score != nullptr && score->Request(ScoreBoardName(mission).c_str(), m_score, m_submit)) {
    --m_pending;
  }
  // Request uploads only values of at least 1, so a time of 0 is raised to 1, that is 0.01
  // seconds. The score is passed as it is, and a score of 0 is not uploaded.
  if (PLeaderboard* time = GetBoard("time");
      time != nullptr &&
      time->Request(TimeBoardName(mission).c_str(), std::max(m_time, 1), m_submit)) {
    --m_pending;
  }
  // Only ToggleFriends raises the counter, while each successful request lowers it. A plain show
  // with two boards would go from 0 to -2, and the next toggle would then count wrongly.
  m_pending = std::max(m_pending, 0);
}

void PMenuLeaderboards::ToggleFriends() {
  if (m_pending > 0) {
    return;
  }
  // The flag has to change before ShowMission, because Request reads it to choose the list. With
  // both lists already there the toggle needs no new download.
  PSocialHelper::SetLeaderboardShowFriends(PSocialHelper::GetLeaderboardShowFriends() != 0 ? 0 : 1);
  m_pending += m_boards.GetCount();
  UpdateToggleTexts();
  ShowMission(m_mission, nullptr);
  UpdateToggleTexts();
}

// Walks the city's missions in the given direction, wrapping at the ends, and shows the first
// unlocked one. Null entries are passed over, as are missions without leaderboards when the front
// end target is 5. Missions with a level record have no neighbours to step to.
void PMenuLeaderboards::StepMission(int step) {
  if (m_mission == nullptr || m_mission->GetLevelRecord() != nullptr) {
    return;
  }
  POstrelCity* city = m_mission->GetCity();
  if (city == nullptr) {
    return;
  }
  PBaseArray<POstrelMission>& missions = city->GetMissions();
  const int count = missions.GetCount();
  const int start = missions.IndexOf(m_mission);
  if (count == 0 || start < 0) {
    return;
  }
  POstrelMission* found = nullptr;
  for (int k = 1; k <= count && found == nullptr; ++k) {
    // The remainder of a negative number is negative in C++, hence the second addition: with 5
    // missions, start 0 and step -1, -1 % 5 is -1, plus 5 is 4, the last mission. The last k
    // equals count and lands on the start again, so a lone unlocked mission is shown anew.
    POstrelMission* candidate = missions.GetAt(((start + step * k) % count + count) % count);
    if (candidate == nullptr || (FrontEndTarget() == 5 && candidate->GetNoLeaderboards() != 0)) {
      continue;
    }
    if (candidate->IsUnlocked()) {
      found = candidate;
    }
  }
  // Only a forward step falls back to the city's first mission; a backward step without a match
  // changes nothing.
  if (found == nullptr && step > 0) {
    found = missions.GetAt(0);
  }
  if (found != nullptr) {
    ShowMission(found, nullptr);
  }
}

void PMenuLeaderboards::PreviousMission() { StepMission(-1); }

void PMenuLeaderboards::NextMission() { StepMission(1); }

void PMenuLeaderboards::Close() {
  Disable();
  if (PLevelLocation* location = GetLevelLocation(); location != nullptr && InFrontEnd()) {
    location->RestorePreviousState();
  }
}

void PMenuLeaderboards::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  PController* controller = GetControllerMaster()->GetActiveController();
  const auto pressed = [controller](int button) {
    return controller != nullptr && controller->WasButtonPressed(button) != 0;
  };
  if (GetStateIndex() == ENABLED) {
    PMenu* menu = GetMenu();
    PMenuItem* over = menu != nullptr ? menu->GetCurrentLeafItem() : nullptr;
    // Without a game pad the buttons count only while no menu item is current, which leaves the
    // press to that item otherwise.
    if (UsesGamePad() || over == nullptr) {
      if (pressed(kCloseButton)) {
        ConsumeButtonPress(kCloseButton);
        Close();
        return;
      }
      if (m_next != nullptr && m_next->GetVisible() != 0) {
        if (pressed(kPreviousButton)) {
          PreviousMission();
        } else if (pressed(kNextButton)) {
          NextMission();
        }
      }
    }
  }
  // The lists are ticked below this point, so downloads advance only while the menu is enabled and
  // has a mission.
  if (m_mission == nullptr || IsEnabled() == 0) {
    return;
  }
  if (UsesGamePad() && pressed(kToggleButton)) {
    ToggleFriends();
  }
  if (m_pending > 0) {
    // Asks again for requests that failed after a toggle. A board that already has its lists for
    // the name just reuses them.
    ShowMission(m_mission, nullptr);
  }
  for (PLeaderboard* board : m_boards) {
    board->Update(dt);
  }
}

// Acts only when m_mission is still null, so a mission handed over earlier, or left from the last
// opening, is kept. Otherwise the first unlocked mission in city order is taken.
void PMenuLeaderboards::OnStateChanged() {
  PMenuCharacter::OnStateChanged();
  POstrelMissionManager* missions = GetMissionManager();
  if (GetStateIndex() != TRANSITION_IN || m_mission != nullptr || !InFrontEnd() ||
      missions == nullptr) {
    return;
  }
  for (POstrelCity* city : missions->GetCities()) {
    for (POstrelMission* mission : city->GetMissions()) {
      if (mission != nullptr && mission->IsUnlocked()) {
        ShowMission(mission, nullptr);
        return;
      }
    }
  }
}

// The mission steps return 1 and end the handling here; the toggle and "continue" are carried out
// and the event still goes on to PDNode.
int PMenuLeaderboards::OnEvent(int groupId, int eventId, PDNode* sender,
                               PEventParameter* parameter) {
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed &&
      GetStateIndex() == ENABLED) {
    PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
    const char* command = text != nullptr ? text->GetText() : "";
    if (std::strcmp(command, "togglefriends") == 0) {
      ToggleFriends();
    } else if (std::strcmp(command, "continue") == 0) {
      Close();
    } else if (std::strcmp(command, "nextMission") == 0) {
      NextMission();
      return 1;
    } else if (std::strcmp(command, "prevMission") == 0) {
      PreviousMission();
      return 1;
    }
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter);
}
