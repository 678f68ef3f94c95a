/*
 * Takes the player from a grid of cities to a grid of the chosen city's missions and on to the
 * loading state. Each of the two menus owns a node list, fills it in BeginRefill and lends it to
 * the PCementMenuNodeBrowser base, which shows it through the grid. The city menu's OnNext passes
 * its city to the mission menu with SetCity, which calls back into the city menu's ShowCity, so
 * the order of hand-over and Disable matters there. State changes drive the rest: TRANSITION_IN
 * refills and sets up, TRANSITION_OUT and DISABLED undo it. Both menus also listen for a change of
 * campaign, on which they drop their selection and refill. Profile, mission manager and earth are
 * looked up on each use and may be null.
 */
#include "game/frontend/PSelectMenus.h"

#include <array>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "audio/PAudioMaster.h"
#include "audio/PVoiceInfo.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PTextFormat.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "game/frontend/FrontEndTargets.h"
#include "game/frontend/IMainEarthDisplay.h"
#include "game/frontend/PMain.h"
#include "game/frontend/PMenuLeaderboards.h"
#include "game/frontend/PTextPopups.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMusicPlayer.h"
#include "engine/IResourceMaster.h"
#include "gfx/queues/PShaderParam.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/level/PLevel.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PTouchMaster.h"
#include "services/input/PTouchStroke.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuInput.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"

// For node classes whose description holds no more than the type name and the scratchGets flag; it
// expands to both the description and PNODE_DEFINE, so a class is listed here once.
#define PLAIN_DESCRIPTION(Class, TypeName)                                                      \
  PNODE_DESCRIPTION(Class) {                                                                    \
    static constexpr PClassDescription kDescription{.typeName = TypeName, .scratchGets = true}; \
  };                                                                                            \
  PNODE_DEFINE(Class)

PLAIN_DESCRIPTION(PKWMenuCitySelect, "KWMenuCitySelect");
PLAIN_DESCRIPTION(PKWMenuMissionSelect, "KWMenuMissionSelect");

// The helpers of the two menus (named apart from the other menus' helpers).
namespace sm {
namespace {

// Null without a level location, and also when the location is not a PMain, so the result has to
// be tested.
PMain* Main() { return dynamic_cast<PMain*>(GetLevelLocation()); }

// Fetched anew on each call instead of being kept, so a change of the current profile counts from
// the next call on.
PKWProfile* Profile() {
  PKWProfileManager* profiles = GetProfileManager();
  return profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
}

int PlayMode() {
  POstrelMissionManager* missions = GetMissionManager();
  return missions != nullptr ? missions->GetPlayMode() : 0;
}

bool UsesTouch() { return GetSettings()->GetUseTouchInput() != 0; }
bool UsesPad() { return GetSettings()->GetUseGamePad() != 0; }

// A missing profile or city counts as locked. Callers rely on this: a true result also proves that
// the profile is not null.
bool IsUnlocked(PKWProfile* profile, POstrelCity* city) {
  return profile != nullptr && city != nullptr && profile->IsCityUnlocked(city->GetName());
}

// A missing text becomes an empty one, so the result can go straight into formatting or be
// appended without a null check.
const char* Text(const char* key) {
  const char* text = ResourceMaster().GetText(key, 0);
  return text != nullptr ? text : "";
}

// A null first name matches nothing; the second must not be null, since it goes to strcmp
// unchecked.
bool Named(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// A missing parameter, or one that carries no string, gives an empty command, which matches none
// of the menus' commands.
const char* ButtonCommand(PEventParameter* parameter) {
  PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
  return text != nullptr ? text->GetText() : "";
}

IMainEarthDisplay* EarthDisplay() {
  PMain* main = Main();
  return main != nullptr ? main->GetEarthDisplay() : nullptr;
}

template <class T>
T* MenuOfType() {
  // The location finds the menu by its type id; the cast then turns a menu of another class, or
  // none, into null.
  PLevelLocation* location = GetLevelLocation();
  return location != nullptr ? dynamic_cast<T*>(location->GetMenuCharacterByType(T::s_typeId))
                             : nullptr;
}

// The loading screen's title: the loading text and the mission's name.
void SetLoadingTitle(POstrelMission* mission) {
  PString title;
  // A null mission leaves just the loading text with the separating space after it.
  FormatText(title, "%s %s",
             {Text("/global/loading"), mission != nullptr ? mission->GetDisplayName() : ""});
  if (PModuleLoadingScreen* loading = GetLoadingScreen()) {
    loading->SetTitleText(title.c_str());
  }
}

// The music of the current campaign.
void PlayCampaignMusic() {
  PMusicPlayer* music = GetMusicPlayer();
  POstrelMissionManager* missions = GetMissionManager();
  POstrelCampaign* campaign = missions != nullptr ? missions->GetCurrentCampaign() : nullptr;
  if (music == nullptr) {
    return;
  }
  // Without a campaign neither name below matches, so a random track is played.
  const char* name = campaign != nullptr ? campaign->GetName() : "";
  if (Named(name, "classic")) {
    music->StartTrack("cheezyCopFlick_qMusic", 1);
  } else if (Named(name, "DLC1")) {
    music->StartTrack("new_recruits", 1);
  } else {
    music->PlayRandomTrackForLevel(1);
  }
}

// The animation player among the children of the grid item's object, or of the item.
PAniPlayer* ItemPlayer(PMenuCharacter& menu, PMenuItem* item) {
  if (item == nullptr) {
    return nullptr;
  }
  PCharacter* character = menu.GetCharacter();
  // A grid item and the character's object that draws it share one name, which is how the one is
  // found from the other.
  PDNode* object = character != nullptr ? character->GetObjectByName(item->GetName()) : nullptr;
  // The object's own children come first and the item's second, so a player under the object wins
  // when both have one. A missing owner is skipped by the loop's condition.
  for (PDNode* owner : {object, static_cast<PDNode*>(item)}) {
    for (int i = 0; owner != nullptr && i < owner->GetNumChildren(); ++i) {
      if (auto* player = dynamic_cast<PAniPlayer*>(owner->GetChild(i))) {
        return player;
      }
    }
  }
  return nullptr;
}

// The grid item's object's child of that name, or null.
PObject* ItemPart(PMenuCharacter& menu, PMenuItem* item, const char* name) {
  PCharacter* character = menu.GetCharacter();
  auto* object = character != nullptr && item != nullptr
                     ? dynamic_cast<PObject*>(character->GetObjectByName(item->GetName()))
                     : nullptr;
  return object != nullptr ? dynamic_cast<PObject*>(object->GetChildByName(name)) : nullptr;
}

// The node listens to the catalogue's campaign changes (on) or no longer (off), once.
void ListenToCampaigns(PDNode* node, bool& listening, bool on) {
  // The flag belongs to the calling menu and keeps registrations in pairs: a second call with the
  // same value registers or deregisters nothing.
  POstrelMissionManager* missions = GetMissionManager();
  if (missions != nullptr && on && !listening) {
    missions->RegisterEventIdListener(eOstrelMissionEvent::eCampaignChanged, node);
  } else if (missions != nullptr && !on && listening) {
    missions->DeregisterEventIdListener(eOstrelMissionEvent::eCampaignChanged, node);
  }
  listening = on;
}

// The bloom's values in the order of PKWMenuMissionSelect::kBloom.
std::array<float*, 5> BloomValues(PBloom& bloom) {
  // These are pointers into the bloom itself, so writing through them changes it, and they are
  // good only as long as it lives. SaveBloom and RestoreBloom pair them by index with kBloom and
  // m_savedBloom; a change of order here must be made there too.
  return {&bloom.m_baseIntensity, &bloom.m_baseSaturation, &bloom.m_intensity, &bloom.m_saturation,
          &bloom.m_threshold};
}

POstrelCity* AsCity(PNode* node) { return dynamic_cast<POstrelCity*>(node); }
POstrelMission* AsMission(PNode* node) { return dynamic_cast<POstrelMission*>(node); }

}  // namespace
}  // namespace sm

// --- City select ---

PKWMenuCitySelect::PKWMenuCitySelect() { SetFrameMoveMode(kFrameMoveFirst2); }

PNode* PKWMenuCitySelect::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PKWMenuCitySelect::PostInitOnce(PDNode* group) {
  if (FrontEndTarget() == 2) {
    SetBackButton(0);
  }
  // The base gets the address of the member, not a copy, so BeginRefill can change the contents
  // later without setting the list again. FinalCleanup takes the address back.
  SetNodeList(&m_cities);
  PCementMenuNodeBrowser::PostInitOnce(group);
  if (PAudioMaster* audio = GetAudioMaster()) {
    m_unlockSound = audio->GetVoiceInfo(kUnlockSound);
  }
  PLevel* level = GetCurrentLevel();
  auto* characters =
      level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
  // The info panel belongs to another character of the level, "cityInfo". A level without it
  // leaves m_cityInfo null, and ShowCityInfo then does nothing.
  PCharacter* info = characters != nullptr ? characters->GetCharacterByName("cityInfo") : nullptr;
  m_cityInfo = info != nullptr
                   ? dynamic_cast<PDNode*>(info->GetDependencyNodeByName("kWMenuCityInfo"))
                   : nullptr;
  sm::ListenToCampaigns(this, m_listening, true);
  // While the menu is not yet enabled this runs ShowCity's disabled path: the list is filled, the
  // info panel is emptied and the earth is told that no city is shown.
  ShowCity(nullptr);
}

// Withdraws this menu from all that may still hold its address (touch master, clip player, mission
// manager, earth) before the base cleans up.
void PKWMenuCitySelect::FinalCleanup() {
  ShowTouchHandler(false);
  ListenToPlayer(nullptr);
  sm::ListenToCampaigns(this, m_listening, false);
  // The earth's list is cleared only if it is still this menu's, so a list set by someone else in
  // the meantime stays.
  if (IMainEarthDisplay* earth = sm::EarthDisplay();
      earth != nullptr && earth->GetCityList() == &m_cities) {
    earth->SetCityList(nullptr);
  }
  SetNodeList(nullptr);
  PCementMenuNodeBrowser::FinalCleanup();
}

void PKWMenuCitySelect::BeginRefill() {
  m_cities.Clear();
  POstrelMissionManager* missions = GetMissionManager();
  PKWProfile* profile = sm::Profile();
  if (missions != nullptr) {
    // Lists the unlocked cities and also a locked one that directly follows an unlocked one, so
    // the player sees what comes next. With A unlocked and B and C locked, A and B are listed: B
    // because A before it is unlocked, C not because B is locked.
    bool previousUnlocked = false;
    for (POstrelCity* city : missions->GetCities()) {
      const bool unlocked = sm::IsUnlocked(profile, city);
      if (unlocked || previousUnlocked) {
        m_cities.Add(city);
      }
      previousUnlocked = unlocked;
    }
  }
  if (IMainEarthDisplay* earth = sm::EarthDisplay()) {
    // The earth gets the address of the same list the grid uses, so both work on the same cities
    // in the same order.
    earth->SetCityList(&m_cities);
  }
}

// The text usually lives in m_text, which GetSelectedText writes as well, so a returned pointer is
// good only until the next call of either. "?" stands for a missing profile or a node that is no
// city, a blank for a locked city.
const char* PKWMenuCitySelect::GetNodeText(PNode* node) {
  PKWProfile* profile = sm::Profile();
  POstrelCity* city = sm::AsCity(node);
  if (profile == nullptr || city == nullptr) {
    return "?";
  }
  if (!sm::IsUnlocked(profile, city)) {
    return " ";
  }
  FormatTextKey(
      m_text, "/global/citySelectMenu/cityName",
      {city->GetDisplayName(), profile->GetCityStars(city->GetName()), city->GetMaxStars()});
  return m_text.c_str();
}

const char* PKWMenuCitySelect::GetSelectedText(PNode* node) {
  PKWProfile* profile = sm::Profile();
  POstrelCity* city = sm::AsCity(node);
  // Cleared first, so that a missing profile or city gives an empty text and not the one left by
  // an earlier call.
  m_text = "";
  if (profile == nullptr || city == nullptr) {
    return m_text.c_str();
  }
  const bool rampage = sm::PlayMode() == POstrelMissionManager::kPlayRampage;
  if (sm::IsUnlocked(profile, city)) {
    FormatTextKey(m_text,
                  rampage ? "/global/citySelectMenu/cityHighlightRampage"
                          : "/global/citySelectMenu/cityHighlight",
                  {city->GetDisplayName()});
    return m_text.c_str();
  }
  if (rampage) {
    FormatTextKey(m_text, "/global/citySelectMenu/cityHighlightLockedRampage", {});
    return m_text.c_str();
  }
  POstrelMissionManager* missions = GetMissionManager();
  POstrelCity* previous = missions != nullptr ? missions->GetPreviousCity(city) : nullptr;
  const char* previousName = previous != nullptr ? previous->GetDisplayName() : "";
  // The hint depends on the city before this one. If that is locked too, no condition is named. If
  // its mission count is negative, the text asks for the previous city to be completed. Otherwise
  // the count is shown: a value of 3 gives the previous city's name and 3.
  if (previous != nullptr && !sm::IsUnlocked(profile, previous)) {
    FormatTextKey(m_text, "/global/citySelectMenu/cityHighlightLockedWithoutComment", {});
  } else if (previous != nullptr && previous->GetMissionsToUnlockNext() < 0) {
    FormatTextKey(m_text, "/global/citySelectMenu/cityHighlightLockedCompletePrevious",
                  {previousName});
  } else {
    const int missionsToUnlock = previous != nullptr ? previous->GetMissionsToUnlockNext() : 0;
    FormatTextKey(m_text, "/global/citySelectMenu/cityHighlightLocked",
                  {previousName, missionsToUnlock});
  }
  return m_text.c_str();
}

void PKWMenuCitySelect::SetSelectedNode(PNode* node) {
  PCementMenuNodeBrowser::SetSelectedNode(node);
  ShowCity(sm::AsCity(node));
}

// Works in two ways. With the menu enabled it presents the city: info panel, earth and the clip on
// its grid item. With the menu disabled it merely refills the list and moves the grid and the
// remembered position to the city, for the next time the menu opens.
void PKWMenuCitySelect::ShowCity(POstrelCity* city) {
  const bool enabled = IsEnabled() != 0;
  // An enabled menu keeps showing what it has when it is given no city.
  if (city == nullptr && enabled) {
    return;
  }
  bool unlocked = false;
  if (enabled) {
    unlocked = sm::IsUnlocked(sm::Profile(), city);
  } else {
    Refill();
    POstrelMissionManager* missions = GetMissionManager();
    // A null city or a missing manager gives -1, which leaves the grid's selection and
    // m_listPosition as they are.
    const int position =
        missions != nullptr && city != nullptr ? missions->GetCities().IndexOf(city) : -1;
    if (position >= 0 && GetBrowser() != nullptr) {
      GetBrowser()->SelectEntry(position);
      m_listPosition = position;
    }
    // From here on the disabled path has no city, so the info panel is emptied, the earth gets
    // null and no clip is started.
    city = nullptr;
  }
  ShowCityInfo(unlocked ? city : nullptr);
  if (IMainEarthDisplay* earth = sm::EarthDisplay()) {
    earth->ShowCity(city, enabled);
  }
  if (city != nullptr) {
    UpdateCityClip(city);
  }
}

// Listens to at most one player. The old one is let go before the new one is registered, the same
// player again changes nothing, and null just stops listening.
void PKWMenuCitySelect::ListenToPlayer(PAniPlayer* player) {
  if (m_unlockPlayer == player) {
    return;
  }
  if (m_unlockPlayer != nullptr) {
    m_unlockPlayer->DeregisterEventListener(this);
  }
  m_unlockPlayer = player;
  if (player != nullptr) {
    player->RegisterEventListener(this);
  }
}

void PKWMenuCitySelect::UpdateCityClip(POstrelCity* city) {
  PKWProfile* profile = sm::Profile();
  PKWProfileCityData* record =
      profile != nullptr && city != nullptr ? profile->FindCityData(city->GetName()) : nullptr;
  // Chooses among three clips: "locked" without a record or unlock, "unlocked" once the unlock has
  // been shown, and "unlocking" in between. While the menu is still in TRANSITION_IN a fresh
  // unlock stays on "locked", so neither its clip nor its sound starts during the transition.
  const char* clip = "locked";
  if (record != nullptr && record->GetUnlocked() != 0) {
    if (record->GetUnlockShown()) {
      clip = "unlocked";
    } else if (GetStateIndex() != TRANSITION_IN) {
      clip = "unlocking";
      // The sound comes before the search for the grid item, so it plays even if the city's item
      // or its player is not found.
      if (auto* sound = m_unlockSound.Get()) {
        sound->PlayRandomSound();
      }
      ++m_unlockSoundsPlayed;
    }
  }
  PMenuItemGridScroller* grid = GetBrowser();
  PMenuItem* item =
      grid != nullptr && city != nullptr ? grid->GetItemOfEntryName(city->GetName()) : nullptr;
  PAniPlayer* player = sm::ItemPlayer(*this, item);
  if (player == nullptr) {
    return;
  }
  player->PlayOnce(clip, 0.0f, 1.0f);
  // Only the end of "unlocking" needs a follow-up in EventIn. For the other clips null is passed,
  // which also drops a player still listened to from an earlier city.
  ListenToPlayer(sm::Named(clip, "unlocking") ? player : nullptr);
}

void PKWMenuCitySelect::EventIn(const char* name, PDNode* sender) {
  PCementMenuNodeBrowser::EventIn(name, sender);
  auto* player = dynamic_cast<PAniPlayer*>(sender);
  // Reacts only to the end of a clip on the player now listened to; the end of a clip on another
  // city's item is ignored.
  if (!sm::Named(name, "clipEnd") || player == nullptr || player != m_unlockPlayer) {
    return;
  }
  const char* clip = player->GetClipName();
  // The end of "unlocking" moves on to the resting clip but does not mark the unlock as shown. The
  // mark is set in the "activate" branch below or in OnNext.
  if (sm::Named(clip, "unlocking")) {
    player->PlayOnce("unlocked", 0.0f, 1.0f);
  } else if (sm::Named(clip, "activate")) {
    player->PlayLoopNoRewind("enabledClip");
    PKWProfile* profile = sm::Profile();
    POstrelCity* city = sm::AsCity(GetSelectedNode());
    if (PKWProfileCityData* record = profile != nullptr && city != nullptr
                                         ? profile->FindCityData(city->GetName())
                                         : nullptr) {
      record->SetUnlockShown(true);
    }
  }
  // Both follow-up clips need no further event, so the player is let go here.
  ListenToPlayer(nullptr);
}

void PKWMenuCitySelect::OnNext() {
  POstrelCity* city = sm::AsCity(GetSelectedNode());
  PKWProfile* profile = sm::Profile();
  // Since IsUnlocked is false for a null profile, the profile can be used below without another
  // check.
  if (city == nullptr || !sm::IsUnlocked(profile, city)) {
    return;
  }
  if (GetBrowser() != nullptr) {
    // Remembered before the menu closes; on the next TRANSITION_IN a pad user gets this entry
    // highlighted again.
    m_listPosition = GetBrowser()->GetSelectedEntry();
  }
  if (PKWProfileCityData* record = profile->FindCityData(city->GetName())) {
    // Entering the city counts as having seen its unlock, so the "unlocking" clip does not play
    // for it again.
    record->SetUnlockShown(true);
  }
  // A survival city has no mission choice: the play mode is set and the game goes straight to
  // loading, with the first mission's name in the title if there is one.
  if (city->IsOfType(POstrelSurvivalCity::s_typeId)) {
    if (POstrelMissionManager* missions = GetMissionManager()) {
      missions->SetPlayMode(POstrelMissionManager::kPlaySurvival);
    }
    sm::SetLoadingTitle(city->GetMissions().IsEmpty() ? nullptr : city->GetMissions()[0]);
    PMain::SwitchState(PMain::START_MISSION, "loading");
    return;
  }
  // Must come before Disable. SetCity calls this menu's ShowCity, which with IsEnabled at 0 would
  // refill the list and tell the earth of no city instead of showing this one.
  if (auto* missionSelect = sm::MenuOfType<PKWMenuMissionSelect>()) {
    missionSelect->SetCity(city);
  }
  Disable();
  PMain::SwitchState(PMain::SELECT_MISSION);
}

void PKWMenuCitySelect::OnBack() {
  if (GetBrowser() != nullptr) {
    m_listPosition = GetBrowser()->GetSelectedEntry();
  }
  Disable();
  PMain::SwitchState(PMain::MAIN_MENU);
  if (IMainEarthDisplay* earth = sm::EarthDisplay()) {
    earth->SetStateIndex(0);
  }
}

void PKWMenuCitySelect::Refill() {
  PMenuItemGridScroller* grid = GetBrowser();
  // Read before the base refills, because the selection may be gone afterwards.
  const int remembered = grid != nullptr ? grid->GetSelectedEntry() : -1;
  PCementMenuNodeBrowser::Refill();
  // With the menu disabled the list is renewed but the selection is left alone; ShowCity sets it
  // itself in that case.
  if (grid == nullptr || IsEnabled() == 0) {
    return;
  }
  PKWProfile* profile = sm::Profile();
  // The first city that is unlocked but whose unlock was not shown yet. It goes before the
  // remembered selection, so the player is led to the new city.
  int unlocking = -1;
  for (int i = 0; profile != nullptr && i < m_cities.GetCount(); ++i) {
    PKWProfileCityData* record = profile->FindCityData(m_cities[i]->GetName());
    if (record != nullptr && record->GetUnlocked() != 0 && !record->GetUnlockShown()) {
      unlocking = i;
      break;
    }
  }
  // Without a new city, the remembered entry is used if the base left none selected and it still
  // fits the list. With entry 4 remembered and 3 cities left, 4 is refused and the step below
  // selects entry 0.
  if (unlocking >= 0) {
    grid->SelectEntry(unlocking);
  } else if (grid->GetSelectedEntry() < 0 && remembered >= 0 && remembered < m_cities.GetCount()) {
    grid->SelectEntry(remembered);
  }
  if (grid->GetSelectedEntry() < 0 && !m_cities.IsEmpty()) {
    grid->SelectEntry(0);
  }
}

void PKWMenuCitySelect::FrameMove(float dt) {
  PCementMenuNodeBrowser::FrameMove(dt);
  PMenuItemGridScroller* grid = GetBrowser();
  if (grid == nullptr) {
    return;
  }
  // The grid moves its highlight on its own, so it is polled here each frame and turned into a
  // selection. The comparison with the selected node keeps ShowCity, and with it the unlock sound,
  // from running again every frame for the same city.
  const int highlighted = grid->GetHighlightedEntryIndex();
  PNode* city = highlighted >= 0 ? FindNode(grid->GetEntryName(highlighted)) : nullptr;
  if (city != nullptr && city != GetSelectedNode() && IsEnabled() != 0) {
    SetSelectedNode(city);
  }
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  // The grid's up and down arrows mirror the pad's left and right page buttons: pressed while the
  // button is held, enabled otherwise or without a controller.
  const struct {
    PMenuItem* arrow;
    int button;
  } arrows[] = {{grid->GetUpButton(), kPageLeftButton}, {grid->GetDownButton(), kPageRightButton}};
  for (const auto& a : arrows) {
    if (a.arrow == nullptr) {
      continue;
    }
    a.arrow->SetVisible(1);
    const bool held = controller != nullptr && controller->IsButtonDown(a.button) != 0;
    const int state = held ? PMenuItem::PRESSED : PMenuItem::ENABLED;
    // Set only on a change, so the arrow's state is not entered anew each frame.
    if (a.arrow->GetStateIndex() != state) {
      a.arrow->SetStateIndex(state);
    }
  }
}

int PKWMenuCitySelect::OnEvent(int groupId, int eventId, PDNode* sender,
                               PEventParameter* parameter) {
  // The "play" command ends here and is not passed to the base.
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed &&
      sm::Named(sm::ButtonCommand(parameter), "play")) {
    return 1;
  }
  if (groupId == eOstrelMissionEvent::kGroupId &&
      eventId == eOstrelMissionEvent::eCampaignChanged) {
    // The base's version is called on purpose: this class's override would go on to ShowCity while
    // the list still holds the old campaign's cities.
    PCementMenuNodeBrowser::SetSelectedNode(nullptr);
    Refill();
    ShowCity(nullptr);
    return 1;
  }
  return PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
}

void PKWMenuCitySelect::ShowTouchHandler(bool on) {
  PTouchMaster* touch = GetTouchMaster();
  // m_touchAdded mirrors the registration, so the handler is neither added twice nor removed
  // without having been added.
  if (touch == nullptr || on == m_touchAdded) {
    return;
  }
  if (on) {
    touch->AddHandler(this, true);
  } else {
    touch->RemoveHandler(this);
  }
  m_touchAdded = on;
}

void PKWMenuCitySelect::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  const int state = GetStateIndex();
  if (state == TRANSITION_IN) {
    m_secondIndex = -1;
    if (sm::UsesTouch()) {
      ShowTouchHandler(true);
    }
    POstrelMissionManager* missions = GetMissionManager();
    POstrelCampaign* campaign = missions != nullptr ? missions->GetCurrentCampaign() : nullptr;
    PString title;
    // The title is a text key made from the campaign's name, for example
    // "/global/campaigns/classic".
    title.AppendFormat("/global/campaigns/%s", campaign != nullptr ? campaign->GetName() : "");
    SetTitle(title.c_str());
    Refill();
    sm::PlayCampaignMusic();
    PMenuItemGridScroller* grid = GetBrowser();
    // The remembered entry gets its highlight back only for pad users; it is skipped when the grid
    // has no item for it.
    if (sm::UsesPad() && m_listPosition >= 0 && grid != nullptr) {
      if (PMenuItem* item = grid->GetItemOfEntryIndex(m_listPosition)) {
        item->SetHighlighted(1);
      }
    }
  } else if (state == DISABLED || state == TRANSITION_OUT) {
    // m_touchAdded is tested too, so a handler added earlier is still removed if touch input has
    // been switched off since.
    if (sm::UsesTouch() || m_touchAdded) {
      ShowTouchHandler(false);
    }
    // The info panel stays through TRANSITION_OUT and is emptied when the menu is fully disabled.
    if (state == DISABLED) {
      ShowCityInfo(nullptr);
    }
  } else if (state == ENABLED) {
    // Needed besides the refill in TRANSITION_IN: Refill chooses a city only when IsEnabled holds,
    // so the selection may have to wait for this state.
    Refill();
  }
}

void PKWMenuCitySelect::ShowCityInfo(POstrelCity* city) {
  if (auto* panel = dynamic_cast<PKWMenuCityInfo*>(m_cityInfo)) {
    panel->ShowCity(city);
  }
}

void PKWMenuCitySelect::Swipe(float distance) {
  PMenuItemGridScroller* grid = GetBrowser();
  // A movement of up to and including kSwipeDistance either way is no swipe, so a slightly shaky
  // touch does not scroll.
  if (grid == nullptr || (distance >= -kSwipeDistance && distance <= kSwipeDistance)) {
    return;
  }
  if (distance < -kSwipeDistance) {
    grid->ScrollDown();
  } else {
    grid->ScrollUp();
  }
  // Scrolling can leave nothing highlighted. The first scrollable child then takes the highlight,
  // provided the grid has that many, so that a city can be selected below.
  if (grid->GetHighlightedChild() == nullptr && grid->GetSize() > grid->GetFirstScrollableItem()) {
    grid->SetHighlightedChildIndex(grid->GetFirstScrollableItem());
  }
  const int highlighted = grid->GetHighlightedEntryIndex();
  if (highlighted >= 0) {
    SetSelectedNode(FindNode(grid->GetEntryName(highlighted)));
  }
}

// Decides whether a new touch may become a swipe of the list; 1 claims it. Only one stroke is
// followed at a time, and m_strokeId is -1 while there is none.
int PKWMenuCitySelect::ClaimStroke(PTouchStroke* stroke) {
  PLevelScreens* screens = GetCurrentLevelScreens();
  PMenuItemGridScroller* grid = GetBrowser();
  if (stroke == nullptr || screens == nullptr || m_strokeId != -1 || IsEnabled() == 0) {
    return 0;
  }
  const PVec3 screen = stroke->GetLastPoint();
  PVec3 ground{};
  // Positions are kept in the layer's coordinates, not the screen's. A touch that does not map to
  // the layer is not claimed.
  if (screens->ScreenToLayer(PVec2{screen.x, screen.y}, ground) == 0) {
    return 0;
  }
  // A touch on a city entry is left unclaimed, so that it does not turn into a swipe.
  if (grid != nullptr && grid->EntryAtPoint(ground) >= 0) {
    return 0;
  }
  PMenuItem* back = GetBackButtonItem();
  if (back != nullptr && back->GetStateIndex() == PMenuItem::HIGHLIGHTED) {
    return 0;  // the pointer is on the back button
  }
  m_strokeId = stroke->GetId();
  m_strokeStart = ground;
  m_strokeLast = ground;
  return 1;
}

void PKWMenuCitySelect::OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) {
  PLevelScreens* screens = GetCurrentLevelScreens();
  PVec3 ground{};
  // Other strokes are ignored, and a point that does not map to the layer is dropped, so the last
  // good position stays for the end of the stroke.
  if (id == m_strokeId && screens != nullptr && screens->ScreenToLayer(PVec2{x, y}, ground) != 0) {
    m_strokeLast = ground;
  }
}

void PKWMenuCitySelect::OnStrokeEnded(int id) {
  if (id != m_strokeId) {
    return;
  }
  // Freed before the swipe is handled, so the next stroke can be claimed. Only the sideways way
  // counts: from x = 2 to x = -1 gives -3, which scrolls down if it is beyond kSwipeDistance.
  m_strokeId = -1;
  Swipe(m_strokeLast.x - m_strokeStart.x);
}

// --- Mission select ---

PNode* PKWMenuMissionSelect::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PKWMenuMissionSelect::PostInitOnce(PDNode* group) {
  if (FrontEndTarget() == 2) {
    SetBackButton(0);
  }
  SetNodeList(&m_missions);
  // Pad users open the leaderboards with a controller button, polled in FrameMove, so the
  // on-screen button is hidden for them.
  if (sm::UsesPad()) {
    HideElement("btnLB", 0);
  }
  PCementMenuNodeBrowser::PostInitOnce(group);
  PCharacter* character = GetCharacter();
  m_leaderboardsButton = character != nullptr
                             ? dynamic_cast<PMenuItem*>(character->GetDependencyNodeByName("btnLB"))
                             : nullptr;
  // Keeps the highlight off the back button for pad users, since SetSelectedNode accepts a mission
  // only while the grid is highlighted.
  if (sm::UsesPad() && GetBackButtonItem() != nullptr) {
    GetBackButtonItem()->SetHighlightable(0);
  }
  sm::ListenToCampaigns(this, m_listening, true);
}

void PKWMenuMissionSelect::FinalCleanup() {
  sm::ListenToCampaigns(this, m_listening, false);
  SetNodeList(nullptr);
  PCementMenuNodeBrowser::FinalCleanup();
}

void PKWMenuMissionSelect::SetCity(POstrelCity* city) {
  // The position is reset only for a different city; coming back to the same one, or passing null,
  // keeps it.
  if (city != nullptr && city != m_city) {
    m_scrollIndex = 0;
  }
  m_city = city;
  if (city != nullptr) {
    PKWProfile* profile = sm::Profile();
    // A mission gives up to 3 stars, so a city with 10 missions is shown with a maximum of 30.
    // Without a profile the stars won count as 0.
    FormatTextKey(
        m_text, "/global/missionSelectMenu/cityName",
        {city->GetDisplayName(), profile != nullptr ? profile->GetCityStars(city->GetName()) : 0,
         3 * city->GetMissions().GetCount()});
    SetTitle(m_text.c_str());
  }
  if (auto* citySelect = sm::MenuOfType<PKWMenuCitySelect>()) {
    citySelect->ShowCity(city);
  }
  // On this target the button is shown only if at least one of the city's missions has
  // leaderboards.
  if (FrontEndTarget() == 5 && m_leaderboardsButton != nullptr && city != nullptr) {
    bool boards = false;
    for (POstrelMission* mission : city->GetMissions()) {
      boards = boards || mission->GetNoLeaderboards() == 0;
    }
    m_leaderboardsButton->SetVisible(boards ? 1 : 0);
  }
}

void PKWMenuMissionSelect::BeginRefill() {
  m_missions.Clear();
  if (m_city != nullptr) {
    // Locked missions are listed too; their state shows in the text and the clip. Without a city
    // the list stays empty.
    for (POstrelMission* mission : m_city->GetMissions()) {
      m_missions.Add(mission);
    }
  }
}

void PKWMenuMissionSelect::SetSelectedNode(PNode* node) {
  PMenuItemGridScroller* grid = GetBrowser();
  // A mission counts as selected only while the grid itself is highlighted. Otherwise the
  // selection is cleared, and OnNext then starts nothing.
  const bool highlighted = grid != nullptr && grid->GetStateIndex() == PMenuItem::HIGHLIGHTED;
  PCementMenuNodeBrowser::SetSelectedNode(highlighted ? node : nullptr);
}

const char* PKWMenuMissionSelect::GetNodeText(PNode* node) {
  POstrelMission* mission = sm::AsMission(node);
  PKWProfile* profile = sm::Profile();
  if (m_city == nullptr || profile == nullptr || mission == nullptr) {
    return "?";
  }
  if (mission->IsUnlocked()) {
    m_text = mission->GetDisplayName();
    if (!sm::UsesTouch()) {
      const int rank = mission->GetRankIndex(profile->GetMissionScore(mission));
      // Rank 0 is the best: ranks 0, 1 and 2 give 3, 2 and 1 stars, and a rank outside that range
      // gives none. With touch input no icons are added to the name.
      const int stars = rank >= 0 && rank <= 2 ? 3 - rank : 0;
      m_text += " ";
      for (int i = 0; i < stars; ++i) {
        m_text += sm::Text("/global/missionSelectMenu/starIcon");
      }
    }
  } else if (sm::PlayMode() == POstrelMissionManager::kPlayRampage) {
    FormatTextKey(m_text, "/global/missionSelectMenu/locked", {});
  } else {
    FormatTextKey(m_text, "/global/missionSelectMenu/unlockText", {mission->GetNumStarsToUnlock()});
  }
  return m_text.c_str();
}

const char* PKWMenuMissionSelect::GetSelectedText(PNode* node) {
  POstrelMission* mission = sm::AsMission(node);
  PKWProfile* profile = sm::Profile();
  m_text = "";
  if (mission == nullptr) {
    return m_text.c_str();
  }
  // Rampage has a text for locked missions only; an unlocked one gives an empty text.
  if (sm::PlayMode() == POstrelMissionManager::kPlayRampage) {
    if (!mission->IsUnlocked()) {
      FormatTextKey(m_text, "/global/missionSelectMenu/unlockTextRampage", {});
    }
    return m_text.c_str();
  }
  // A score above 0 marks a mission as played and comes before the unlock test. Without a profile
  // the choice falls to the locked and unlocked texts below.
  if (profile != nullptr && profile->GetMissionScore(mission) > 0) {
    if (FrontEndTarget() != 2) {
      m_text = mission->GetDisplayName();
    }
    if (!sm::UsesTouch()) {
      m_text += "\n";
      m_text += sm::Text("/global/menuLeaderboards/scoreLeaderboardTitle");
      m_text += sm::Text("/global/controls/pickupCoins");
    }
  } else if (mission->IsUnlocked()) {
    FormatTextKey(m_text, "/global/missionSelectMenu/playableTextCampaign", {});
  } else {
    FormatTextKey(m_text, "/global/missionSelectMenu/unlockTextCampaign",
                  {mission->GetNumStarsToUnlock()});
  }
  return m_text.c_str();
}

void PKWMenuMissionSelect::Refill() {
  PCementMenuNodeBrowser::Refill();
  PMenuItemGridScroller* grid = GetBrowser();
  PKWProfile* profile = sm::Profile();
  if (grid == nullptr || IsEnabled() == 0 || profile == nullptr) {
    return;
  }
  int current = -1;
  POstrelMissionManager* missions = GetMissionManager();
  for (int i = 0; i < m_missions.GetCount(); ++i) {
    auto* mission = sm::AsMission(m_missions[i]);
    // The grid has items just for the visible entries, so each mission is looked up by name and
    // may have none.
    PMenuItem* item = grid->GetItemOfEntryName(mission->GetName());
    if (item == nullptr) {
      continue;  // not on the visible page
    }
    if (PObject* other = sm::ItemPart(*this, item, "other")) {
      other->SetVisible(1);
    }
    const bool unlocked = mission->IsUnlocked();
    // Picks which child of "starsSwitch" is visible: 1 for an unlocked mission that has no score,
    // 0 for the others, locked ones included. The other children are hidden.
    const int which = unlocked && mission->HasNoScore() ? 1 : 0;
    if (PObject* stars = sm::ItemPart(*this, item, "starsSwitch")) {
      for (int c = 0; c < stars->GetNumChildren(); ++c) {
        if (auto* child = dynamic_cast<PObject*>(stars->GetChild(c))) {
          child->SetVisible(c == which ? 1 : 0);
        }
      }
    }
    // Child 0 is the one with the text, so it is written only when that child shows. The cast in
    // the condition makes sure that the shape is a text before it is used as one.
    if (which == 0 && sm::UsesTouch()) {
      if (PObject* text = sm::ItemPart(*this, item, "starsText");
          text != nullptr && dynamic_cast<P3DText*>(text->GetShape()) != nullptr) {
        static_cast<P3DText*>(text->GetShape())->SetText(GetNodeText(mission));
      }
    }
    if (PAniPlayer* player = sm::ItemPlayer(*this, item)) {
      player->PlayOnce(unlocked ? "unlocked" : "locked", 0.0f, 1.0f);
    }
    if (!sm::UsesTouch() && missions != nullptr && missions->GetCurrentMission() == mission) {
      current = i;
    }
  }
  // Only the first refill that gets this far moves a pad user to the current mission; later ones
  // leave the player's choice alone. A refill that returned early, because the menu was disabled
  // or had no profile, does not use up this first time.
  if (m_firstRefresh != 0 && sm::UsesPad() && current >= 0) {
    grid->SelectEntry(current);
    m_scrollIndex = current;
  }
  m_firstRefresh = 0;
}

void PKWMenuMissionSelect::OnNext() {
  POstrelMission* mission = sm::AsMission(GetSelectedNode());
  if (mission == nullptr || !mission->IsUnlocked()) {
    return;
  }
  if (GetBrowser() != nullptr) {
    m_scrollIndex = GetBrowser()->GetScrollRow();
  }
  Disable();
  // The title is set before the switch, so the loading screen already has the mission's name when
  // the loading state starts.
  sm::SetLoadingTitle(mission);
  PMain::SwitchState(PMain::START_MISSION, "loading");
}

void PKWMenuMissionSelect::OnBack() {
  if (GetBrowser() != nullptr) {
    m_scrollIndex = GetBrowser()->GetSelectedEntry();
  }
  Disable();
  PMain::SwitchState(PMain::SELECT_CITY);
}

void PKWMenuMissionSelect::ShowLeaderboards() {
  POstrelMission* mission = nullptr;
  // With a pad the boards of the selected mission are opened, and nothing happens without a
  // selection. Otherwise the city's first mission is used.
  if (sm::UsesPad()) {
    mission = sm::AsMission(GetSelectedNode());
  } else if (m_city != nullptr && !m_city->GetMissions().IsEmpty()) {
    PBaseArray<POstrelMission>& list = m_city->GetMissions();
    mission = list[0];
    const int target = FrontEndTarget();
    // On these two targets a first mission without leaderboards is replaced by the first one that
    // has them. If missions 1 and 2 have none and 3 does, 3 is taken; if none has, the last
    // mission stays.
    if ((target == 0 || target == 5) && mission->GetNoLeaderboards() != 0) {
      mission = list[list.GetCount() - 1];
      for (POstrelMission* next : list) {
        if (next->GetNoLeaderboards() == 0) {
          mission = next;
          break;
        }
      }
    }
  }
  if (mission == nullptr) {
    return;
  }
  if (GetBrowser() != nullptr) {
    m_scrollIndex = GetBrowser()->GetSelectedEntry();
  }
  Disable();
  m_leaderboardMission = mission;
  PLevelLocation* location = GetLevelLocation();
  if (auto* boards = location != nullptr
                         ? dynamic_cast<PMenuLeaderboards*>(
                               location->GetMenuCharacterByType(PMenuLeaderboards::s_typeId))
                         : nullptr) {
    // The leaderboards menu learns its mission before the switch opens it.
    boards->ShowMission(mission, nullptr);
  }
  PMain::SwitchState(PMain::LEADERBOARDS);
}

void PKWMenuMissionSelect::FrameMove(float dt) {
  PCementMenuNodeBrowser::FrameMove(dt);
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  if (IsEnabled() != 0 && controller != nullptr &&
      controller->WasButtonPressed(kLeaderboardsButton) != 0) {
    ShowLeaderboards();
  }
}

int PKWMenuMissionSelect::OnEvent(int groupId, int eventId, PDNode* sender,
                                  PEventParameter* parameter) {
  // Commands count only while the menu is enabled. Those not handled here go on to the base.
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed &&
      IsEnabled() != 0) {
    const char* command = sm::ButtonCommand(parameter);
    if (sm::Named(command, "play")) {
      OnNext();
      return 1;
    }
    if (sm::Named(command, "leaderboards")) {
      ShowLeaderboards();
      return 1;
    }
  }
  if (groupId == eOstrelMissionEvent::kGroupId &&
      eventId == eOstrelMissionEvent::eCampaignChanged) {
    PCementMenuNodeBrowser::SetSelectedNode(nullptr);
    // The city belongs to the old campaign. With null the refill empties the list, and the next
    // TRANSITION_IN takes the city from the current mission.
    m_city = nullptr;
    Refill();
    return 1;
  }
  return PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
}

void PKWMenuMissionSelect::SaveBloom() {
  // Once the values are saved, a second call stays with the same bloom and does not save again.
  // Otherwise the menu's own values would be stored as the originals and RestoreBloom could not
  // bring back the real ones.
  PBloom* bloom = m_bloomSaved ? m_bloom.Get() : PBloom::GetCurrent();
  if (bloom == nullptr) {
    return;
  }
  const std::array<float*, 5> values = sm::BloomValues(*bloom);
  for (size_t i = 0; i < values.size(); ++i) {
    if (!m_bloomSaved) {
      m_savedBloom[i] = *values[i];
    }
    *values[i] = kBloom[i];
  }
  m_bloom = bloom;
  m_bloomSaved = true;
}

void PKWMenuMissionSelect::RestoreBloom() {
  PBloom* bloom = m_bloom.Get();
  // Without a saved state nothing is written back, so the second call, in DISABLED after
  // TRANSITION_OUT, has no effect.
  if (bloom != nullptr && m_bloomSaved) {
    const std::array<float*, 5> values = sm::BloomValues(*bloom);
    for (size_t i = 0; i < values.size(); ++i) {
      *values[i] = m_savedBloom[i];
    }
  }
  // Cleared even if the bloom is gone, so the next SaveBloom starts afresh with the bloom current
  // at that time.
  m_bloom = nullptr;
  m_bloomSaved = false;
}

void PKWMenuMissionSelect::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  const int state = GetStateIndex();
  if (state == TRANSITION_IN) {
    // Happens when the menu opens without a city from the city menu, or after a change of
    // campaign. The city then comes from the current mission, and the music is started here
    // because the city menu may not have done so.
    if (m_city == nullptr) {
      POstrelMissionManager* missions = GetMissionManager();
      POstrelMission* current = missions != nullptr ? missions->GetCurrentMission() : nullptr;
      SetCity(current != nullptr ? current->GetCity() : nullptr);
      sm::PlayCampaignMusic();
    }
    Refill();
    PMenuItemGridScroller* grid = GetBrowser();
    // Comes after the refill, so that the entry exists when it is selected; -1 means that no
    // position is remembered.
    if (sm::UsesPad() && grid != nullptr && m_scrollIndex != -1) {
      grid->SelectEntry(m_scrollIndex);
    }
    SaveBloom();
  } else if (state == TRANSITION_OUT || state == DISABLED) {
    RestoreBloom();
  }
}
