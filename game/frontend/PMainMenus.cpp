/*
 * Menu characters of the front end: the main menu, the profile list, the name entry, the console
 * profile choice and the splash. A pressed button reaches a menu's OnEvent as a command string,
 * and the menu typically disables itself and switches the state of PMain, which brings up the next
 * menu. Questions go through the level's menu helper, and the answer comes back by name in
 * EventIn, where the menu is enabled again or the action is carried out. The profile manager is
 * the state these menus share: the list, the name entry and the main menu's way back set the
 * current profile in it before they switch.
 */
#include "game/frontend/PMainMenus.h"

#include <cctype>
#include <cstring>
#include <string>

#include "editor/PCementLevel.h"
#include "engine/IShell.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/frontend/FrontEndTargets.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/PSocialHelper.h"
#include "game/frontend/PMain.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/InputSwitches.h"
#include "services/input/PControllerMaster.h"
#include "services/save/CSaveSlot.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuInput.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"

// The last line of the macro has no semicolon, so each use below supplies its own.
#define PLAIN_DESCRIPTION(Class, TypeName)                                                      \
  PNODE_DESCRIPTION(Class) {                                                                    \
    static constexpr PClassDescription kDescription{.typeName = TypeName, .scratchGets = true}; \
  };                                                                                            \
  PNODE_DEFINE(Class)

PLAIN_DESCRIPTION(PKWMenuMain, "KWMenuMain");
PLAIN_DESCRIPTION(PKWMenuProfileSelect, "KWMenuProfileSelect");
PLAIN_DESCRIPTION(PKWMenuNewProfile, "KWMenuNewProfile");
PLAIN_DESCRIPTION(PKWMenuProfileSelectPS3, "KWMenuProfileSelectPS3");
PLAIN_DESCRIPTION(PKWMenuSplash, "KWMenuSplash");

namespace {

// The front end's level location's state, directly or through a named transition.
void SetMainState(int state, const char* transition = nullptr) {
  PMain::SwitchState(state, transition);
}

// Gives an empty string, not null, for an event without a string parameter, so such an event
// matches none of the commands.
const char* ButtonCommand(PEventParameter* parameter) {
  PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
  return text != nullptr ? text->GetText() : "";
}

// A missing character, a missing object and a shape that is not a 3D text all end in null, so
// callers need a single test.
P3DText* TextOf(PCharacter* character, const char* name) {
  auto* object =
      character != nullptr ? dynamic_cast<PObject*>(character->GetObjectByName(name)) : nullptr;
  return object != nullptr ? dynamic_cast<P3DText*>(object->GetShape()) : nullptr;
}

// Null also when a node of that name exists but is not a menu item; levels may leave out buttons,
// and callers skip those.
PMenuItem* ItemOf(PMenuCharacter& menu, const char* name) {
  PCharacter* character = menu.GetCharacter();
  return character != nullptr ? dynamic_cast<PMenuItem*>(character->GetDependencyNodeByName(name))
                              : nullptr;
}

// The yes and no strings are event names, not texts: the menu gets one of them in its EventIn.
// Callers disable the menu before asking, so the EventIn branch for the answer has to enable it
// again if the menu stays in use.
void Question(PMenuCharacter& menu, const char* title, const char* message, const char* yes,
              const char* no) {
  if (PMenuHelper* helper = GetLevelMenuHelper()) {
    helper->ShowDialogMenu(title, message, &menu, yes, no, menu.GetMenu(), "/global/menu_hint/ok",
                           "/global/menu_hint/yes", "/global/menu_hint/no");
  }
}

// An exact, case-sensitive comparison in which a null name matches nothing.
bool Named(const char* name, const char* expected) {
  return name != nullptr && std::strcmp(name, expected) == 0;
}

}  // namespace

// --- Main menu ---

PNode* PKWMenuMain::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

// Fits the buttons to the target once, after the base's setup. The branches exclude each other, so
// targets 0, 2 and 3 do not reach the touch rules, and a target that fits no branch keeps its
// buttons as the level has them.
void PKWMenuMain::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  m_toolTip = TextOf(GetCharacter(), "txtToolTip");
  const auto visible = [this](const char* name, int flag) {
    if (PMenuItem* item = ItemOf(*this, name)) {
      item->SetVisible(flag);
    }
  };
  const int target = FrontEndTarget();
  if (target == 0) {
    visible("btnAchievements", 0);
  } else if (target == 2 || target == 3) {
    visible("btnAchievements", 0);
    visible("btnQuit", 0);
    visible("btnCustom", 0);
  } else if (IsTouchTarget()) {
    if (GetSettings()->GetInputControls() == 0) {
      visible("btnAchievements", 0);
    }
    // Here the achievements button takes over the text and the pressed event of the credits
    // button, which is hidden, so pressing it runs the credits command. This comes after the test
    // above and shows the button again even if that test has just hidden it. Unless both buttons
    // exist, neither is changed.
    if (target == 4) {
      auto* credits = dynamic_cast<PMenuItemButton*>(ItemOf(*this, "btnCredits"));
      auto* achievements = dynamic_cast<PMenuItemButton*>(ItemOf(*this, "btnAchievements"));
      if (credits != nullptr && achievements != nullptr) {
        achievements->SetText(credits->GetText());
        achievements->SetPressedEvent(credits->GetPressedEvent());
        credits->SetVisible(0);
        achievements->SetVisible(1);
      }
    }
    visible("btnQuit", 0);
    visible("btnCustom", 0);
  }
  if (PMenuItem* change = ItemOf(*this, "btnChangeCampaign")) {
    POstrelMissionManager* missions = GetMissionManager();
    // A choice needs at least two campaigns: with one campaign, or without a mission manager, the
    // button is hidden.
    change->SetVisible(missions != nullptr && missions->GetCampaigns().GetCount() > 1 ? 1 : 0);
  }
}

// The text key is built from the name of the current item, so "btnQuit" looks up
// "/global/mainmenu/btnQuit". A new button gets a tip by adding a text under its name; without
// one, or with nothing highlighted or pressed, the tip is emptied.
void PKWMenuMain::UpdateToolTip() {
  if (m_toolTip == nullptr) {
    return;
  }
  PMenu* menu = GetMenu();
  PMenuItem* item = menu != nullptr ? menu->GetCurrentLeafItem() : nullptr;
  const int state = item != nullptr ? item->GetStateIndex() : -1;
  if (item != nullptr && (state == PMenuItem::HIGHLIGHTED || state == PMenuItem::PRESSED)) {
    // On touch targets the custom button looks up the bare prefix "/global/mainmenu/" and not a
    // key of its own, so its usual tip is not shown there.
    const bool emptyName = IsTouchTarget() && std::strcmp(item->GetName(), "btnCustom") == 0;
    PString key;
    key.AppendFormat("/global/mainmenu/%s", emptyName ? "" : item->GetName());
    PRessourceMaster* texts = GetRessourceMaster();
    if (texts != nullptr && texts->IsTextKeyExisting(key.c_str())) {
      m_toolTip->SetTextKey(key.c_str());
      return;
    }
  }
  m_toolTip->SetTextKey("");
  m_toolTip->SetText("");
}

void PKWMenuMain::OnStateChanged() {
  PMenuCharacter::OnStateChanged();
  PMenu* menu = GetMenu();
  if (GetStateIndex() != ENABLED || menu == nullptr) {
    return;
  }
  PMenuItem* container = menu->GetItemContainer();
  // A pad needs a highlighted item to move from, so the first one is lit when none is. A highlight
  // that is already there is kept.
  if (GetSettings()->GetUseGamePad() != 0 && container->GetHighlightedChild() == nullptr &&
      container->GetSize() > 0) {
    container->Get(0)->SetHighlighted(1);
  }
}

// Returns true for every command it knows, even when the target makes it do nothing, as with
// "back" on targets other than 0. OnEvent then ends the event there; false hands it to the base.
bool PKWMenuMain::RunCommand(const char* command) {
  POstrelMissionManager* missions = GetMissionManager();
  const auto playMode = [missions](int mode) {
    if (missions != nullptr) {
      missions->SetPlayMode(mode);
    }
  };
  // Both commands lead to the same city selection and differ only in the play mode, which is set
  // before the switch.
  if (Named(command, "campaign") || Named(command, "freeplay")) {
    Disable();
    playMode(Named(command, "campaign") ? POstrelMissionManager::kPlayCampaign
                                        : POstrelMissionManager::kPlayRampage);
    SetMainState(PMain::SELECT_CITY);
  } else if (Named(command, "leaderboards")) {
    Disable();
    SetMainState(PMain::LEADERBOARDS);
  } else if (Named(command, "options")) {
    Disable();
    SetMainState(PMain::OPTIONS);
  } else if (Named(command, "changeCampaign")) {
    Disable();
    SetMainState(PMain::CHANGE_CAMPAIGN);
  } else if (Named(command, "credits")) {
    Disable();
    SetMainState(PMain::CREDITS, "loading");
  } else if (Named(command, "custom")) {
    Disable();
    playMode(POstrelMissionManager::kPlayCampaign);
    // Touch targets skip the custom level menu and start the one record "editorm" directly. The
    // play mode stays at campaign until that record has loaded, and becomes the mobile editor's
    // before the level is started.
    if (IsTouchTarget()) {
      PCementLevel* record =
          PCementLevel::Load(PCementLevel::GetFilePath("editorm", false).c_str(), "editorm", false);
      if (record != nullptr) {
        playMode(POstrelMissionManager::kPlayEditorMobile);
        if (auto* main = dynamic_cast<PMain*>(GetLevelLocation())) {
          main->StartCustomLevel(record);
        }
      }
    } else {
      SetMainState(PMain::CUSTOM_LEVEL_MENU);
    }
  } else if (Named(command, "quit")) {
    Disable();
    Question(*this, "/global/quitDialog/title", "/global/quitDialog/text", "quit_confirm",
             "quit_cancel");
  } else if (Named(command, "back")) {
    if (FrontEndTarget() == 0) {
      Disable();
      // The profile is given up before the profile list comes up, so no profile is current while
      // the player chooses.
      if (PKWProfileManager* profiles = GetProfileManager()) {
        profiles->SetCurrentProfile(nullptr);
      }
      SetMainState(PMain::SELECT_PROFILE, "blank");
    }
  } else if (Named(command, "achievements")) {
    // The overlay opens over the menu, which stays enabled; only the way through the sign-in
    // leaves it.
    if (PSocialHelper::IsSignedIn()) {
      PSocialHelper::ShowAchievementsOverlay();
    } else {
      SetMainState(PMain::CHECK_SOCIAL_SIGNIN, "blank");
      Disable();
    }
  } else {
    return false;
  }
  return true;
}

// Highlight changes refresh the tip and still go on to the base, while a button press that
// RunCommand knows stops here with 1.
int PKWMenuMain::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eMenuEvent::kGroupId &&
      (eventId == eMenuEvent::eHighlightChanged || eventId == eMenuEvent::eCurrentItemChanged)) {
    UpdateToolTip();
  } else if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed &&
             RunCommand(ButtonCommand(parameter))) {
    return 1;
  }
  return PMenuCharacter::OnEvent(groupId, eventId, sender, parameter);
}

// Cancelling enables the menu that the "quit" command disabled. Both answers are passed on to the
// base as well.
void PKWMenuMain::EventIn(const char* name, PDNode* sender) {
  if (Named(name, "quit_confirm")) {
    Shell().RequestQuit();
  } else if (Named(name, "quit_cancel")) {
    Enable();
  }
  PMenuCharacter::EventIn(name, sender);
}

// --- Profile list ---

PNode* PKWMenuProfileSelect::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PKWMenuProfileSelect::InitOnce(PDNode* group) {
  // Set ahead of the base's InitOnce, so the value is in place while the base initialises.
  SetBackButton(0);
  PCementMenuNodeBrowser::InitOnce(group);
}

// Rebuilds the list from the manager's profiles; without a manager it is empty. The base gets the
// address of m_listed, which is why it is a member and not a local.
void PKWMenuProfileSelect::BeginRefill() {
  m_listed.Clear();
  if (PKWProfileManager* profiles = GetProfileManager()) {
    for (PKWProfile* profile : profiles->GetProfiles()) {
      m_listed.Add(profile);
    }
  }
  SetNodeList(&m_listed);
}

const char* PKWMenuProfileSelect::GetNodeText(PNode* node) {
  auto* profile = dynamic_cast<PKWProfile*>(node);
  return profile != nullptr ? profile->GetProfileName() : "";
}

// The text is the same for whichever profile is selected; the node only decides whether there is
// one at all.
const char* PKWMenuProfileSelect::GetSelectedText(PNode* node) {
  if (node == nullptr) {
    return "";
  }
  PRessourceMaster* texts = GetRessourceMaster();
  const char* text = texts != nullptr
                         ? texts->GetText("global/profileSelectMenu/profileHighlightText", 0)
                         : nullptr;
  return text != nullptr ? text : "";
}

// Without a selected profile the command does nothing and the list stays up. Otherwise the profile
// becomes current before the switch, so the main menu starts with it.
void PKWMenuProfileSelect::OnNext() {
  auto* profile = dynamic_cast<PKWProfile*>(GetSelectedNode());
  PKWProfileManager* profiles = GetProfileManager();
  if (profile == nullptr || profiles == nullptr) {
    return;
  }
  profiles->SetCurrentProfile(profile);
  Disable();
  SetMainState(PMain::MAIN_MENU, "blank");
}

void PKWMenuProfileSelect::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  if (GetStateIndex() != TRANSITION_IN) {
    return;
  }
  // Refilled each time the menu comes in, so profiles created or deleted since the last visit are
  // taken into account.
  BeginRefill();
  Refill();
  PMenu* menu = GetMenu();
  // Picks where the input starts: with at least one profile it is the list, with none it is the
  // new-profile button, as an empty list offers nothing to select.
  if (GetSettings()->GetInputControls() == 0 && menu != nullptr) {
    PKWProfileManager* profiles = GetProfileManager();
    const bool entries = profiles != nullptr && !profiles->GetProfiles().IsEmpty();
    PMenuItem* current =
        entries ? reinterpret_cast<PMenuItem*>(GetBrowser()) : ItemOf(*this, "btnNewProfile");
    if (current != nullptr) {
      menu->SetCurrentItem(current);
    }
  }
}

void PKWMenuProfileSelect::FrameMove(float dt) {
  PCementMenuNodeBrowser::FrameMove(dt);
  if (GetStateIndex() != ENABLED) {
    return;
  }
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  // Looked at only while enabled. Disabling before the question takes the menu out of that state,
  // so another press does not open a second dialog over the first.
  if (controller != nullptr && controller->WasButtonPressed(kDeleteButton) != 0) {
    Disable();
    Question(*this, "/global/deleteProfileDialog/title", "/global/deleteProfileDialog/text",
             "deleteProfile", "cancelDeleteProfile");
  }
}

void PKWMenuProfileSelect::EventIn(const char* name, PDNode* sender) {
  if (Named(name, "deleteProfile")) {
    auto* profile = dynamic_cast<PKWProfile*>(GetSelectedNode());
    PKWProfileManager* profiles = GetProfileManager();
    if (profile != nullptr && profiles != nullptr) {
      // The selection is cleared before the manager deletes the profile, so it does not go on
      // pointing at it. The profile is looked up only now, when the answer arrives, and with no
      // selection nothing is deleted.
      SetSelectedNode(nullptr);
      profiles->DeleteProfile(profile);
    }
    Enable();
    return;
  }
  if (Named(name, "cancelDeleteProfile")) {
    Enable();
    return;
  }
  PCementMenuNodeBrowser::EventIn(name, sender);
}

int PKWMenuProfileSelect::OnEvent(int groupId, int eventId, PDNode* sender,
                                  PEventParameter* parameter) {
  // The command counts only while the menu is enabled, so a press during a transition or an open
  // question goes to the base and does not switch the state.
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed &&
      IsEnabled() != 0 && Named(ButtonCommand(parameter), "newProfile")) {
    Disable();
    SetMainState(PMain::CREATE_PROFILE);
    return 1;
  }
  return PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
}

// --- Name entry ---

PNode* PKWMenuNewProfile::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

// Takes the lowest free number from 1 up: with "Korvanta1" and "Korvanta3" present the result is
// "Korvanta2". The loop ends because the profiles are finite in number; without a manager the
// first name is free at once.
PString PKWMenuNewProfile::DefaultProfileName() {
  PKWProfileManager* profiles = GetProfileManager();
  for (int n = 1;; ++n) {
    PString name;
    name.AppendFormat("Korvanta%d", n);
    bool taken = false;
    if (profiles != nullptr) {
      for (PKWProfile* profile : profiles->GetProfiles()) {
        taken = taken || std::strcmp(profile->GetProfileName(), name.c_str()) == 0;
      }
    }
    if (!taken) {
      return name;
    }
  }
}

// Applies typed characters one by one to a copy of the name. Blanks and punctuation become "_",
// and so does a digit in first place, so typing "7a b" into an empty name gives "_a_b". Bytes
// above 128 are kept as they are.
PString PKWMenuNewProfile::ApplyTyped(const PString& name, const char* typed) {
  std::string work = name.c_str();
  for (const char* p = typed != nullptr ? typed : ""; *p != '\0'; ++p) {
    // The character functions need a non-negative value; a plain char may be negative for bytes
    // above 127, which would be undefined behaviour.
    const unsigned char c = static_cast<unsigned char>(*p);
    // Backspace arrives as character 8 in the typed text; on an empty name it has no effect.
    if (c == 8) {
      if (!work.empty()) {
        work.pop_back();
      }
    } else if (c == ' ') {
      work += '_';
    } else if (c <= 128) {
      const bool letter = std::isalpha(c) != 0;
      const bool keep = letter || (!work.empty() && std::isalnum(c) != 0);
      work += keep ? char(c) : '_';
    } else {
      work += char(c);
    }
  }
  // Cut only after all the text is applied, so a Backspace in the same text can still bring an
  // overlong name back within the limit. The limit counts bytes.
  if (int(work.size()) > kMaxNameLength) {
    work.resize(kMaxNameLength);
  }
  return PString(work.c_str());
}

// The cursor is added to a copy, so the blinking "_" does not get into m_name or a profile created
// from it.
void PKWMenuNewProfile::ShowName() {
  PString shown = m_name;
  if (m_cursorShown) {
    shown += "_";
  }
  SetText("txtName", shown.c_str());
}

void PKWMenuNewProfile::OnStateChanged() {
  PMenuCharacter::OnStateChanged();
  PControllerMaster* master = GetControllerMaster();
  if (GetStateIndex() == TRANSITION_IN) {
    // A keyboard user starts with an empty name; on a pad, or without a controller master, a free
    // default name is offered, so the entry can be confirmed without typing.
    if (master != nullptr && master->GetInputControls() != PControllerMaster::kPad) {
      m_name = "";
      if (GetSettings()->GetInputControls() == 1) {
        // The mapping is off while a name is typed and comes back on once the menu is DISABLED,
        // below. A new way out of this menu has to pass through that state too, or the mapping
        // stays off.
        SetKeyboardMapping(0);
      }
    } else {
      m_name = DefaultProfileName();
    }
    ShowName();
  } else if (GetStateIndex() == DISABLED && GetSettings()->GetInputControls() == 1 &&
             master != nullptr) {
    SetKeyboardMapping(1);
  }
}

void PKWMenuNewProfile::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  const int state = GetStateIndex();
  PMenuHelper* helper = GetLevelMenuHelper();
  PControllerMaster* master = GetControllerMaster();
  // Typing stops while the menu is leaving or a hint menu is up, so keys meant for a dialog do not
  // change the name.
  if (state == DISABLED || state == TRANSITION_OUT || state < 0 || master == nullptr ||
      (helper != nullptr && helper->IsHintMenuActive() != 0)) {
    return;
  }
  // Flips the cursor at most once a frame; the timer restarts at the full interval, so time beyond
  // it is not carried over.
  m_blink -= dt;
  if (m_blink < 0.0f) {
    m_blink = kBlinkSeconds;
    m_cursorShown = !m_cursorShown;
  }
  // The keyboard's typed text carries Return and Escape as control characters too; what was
  // typed before them counts.
  const std::string typed = master->GetTypedText().c_str();
  // Only the first control character counts. With "ab\rcd" it is at index 2: "ab" goes into the
  // name, the entry is confirmed and "cd" is dropped. Without one the index is npos and the whole
  // text is taken.
  const size_t control = typed.find_first_of("\r\x1b");
  const PString work = ApplyTyped(m_name, typed.substr(0, control).c_str());
  if (std::strcmp(work.c_str(), m_name.c_str()) != 0) {
    m_name = work;
  }
  const bool enter = master->WasKeyPressed(kKeyEnter) != 0 ||
                     (control != std::string::npos && typed[control] == '\r');
  const bool escape = master->WasKeyPressed(kKeyEscape) != 0 ||
                      (control != std::string::npos && typed[control] == '\x1b');
  // The typed text is already in m_name here, so characters that arrive in the same frame as
  // Return belong to the new profile. When both keys come in one frame, Return wins.
  if (enter) {
    CreateProfile();
  } else if (escape) {
    Disable();
    SetMainState(PMain::SELECT_PROFILE);
  }
  ShowName();
}

// Shared by the Return key and the "next" button. With an empty name, or when the manager creates
// no profile, it returns before Disable, so the menu stays up and the player can try another name.
void PKWMenuNewProfile::CreateProfile() {
  PKWProfileManager* profiles = GetProfileManager();
  if (m_name.IsEmpty() || profiles == nullptr) {
    return;
  }
  // The key is the name without blanks, through the manager's plain-name rule.
  std::string key;
  for (const char* p = m_name.c_str(); *p != '\0'; ++p) {
    if (*p != ' ') {
      key += *p;
    }
  }
  PKWProfile* profile = profiles->CreateProfile(m_name.c_str(), key.c_str());
  if (profile == nullptr) {
    return;
  }
  Disable();
  profiles->SetCurrentProfile(profile);
  SetMainState(PMain::MAIN_MENU, "blank");
}

int PKWMenuNewProfile::OnEvent(int groupId, int eventId, PDNode* sender,
                               PEventParameter* parameter) {
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed) {
    const char* command = ButtonCommand(parameter);
    if (Named(command, "next")) {
      CreateProfile();
      return 1;
    }
    if (Named(command, "back")) {
      Disable();
      SetMainState(PMain::SELECT_PROFILE);
      return 1;
    }
  }
  return PMenuCharacter::OnEvent(groupId, eventId, sender, parameter);
}

// --- Console profile choice ---

PNode* PKWMenuProfileSelectPS3::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

// None of the commands switches the state or ends the event: each acts on the profiles or the save
// slot, and the event goes on to the base. Moving on is left to FrameMove, which waits for a
// current profile.
int PKWMenuProfileSelectPS3::OnEvent(int groupId, int eventId, PDNode* sender,
                                     PEventParameter* parameter) {
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed) {
    const char* command = ButtonCommand(parameter);
    PKWProfileManager* profiles = GetProfileManager();
    if (Named(command, "loadProfile") && profiles != nullptr) {
      profiles->LoadAll();
    } else if (Named(command, "newProfile") && profiles != nullptr) {
      profiles->SelectLastProfile(true);
    } else if (Named(command, "deleteProfile")) {
      // Deletes the application's save slot, not a single profile out of it.
      if (CSaveSlot* slot = GetApplicationSaveSlot()) {
        slot->Delete();
      }
    }
  }
  return PMenuCharacter::OnEvent(groupId, eventId, sender, parameter);
}

void PKWMenuProfileSelectPS3::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  PKWProfileManager* profiles = GetProfileManager();
  // Checked each frame, so it does not matter which command, or what else, made a profile current.
  // If one is current already when the menu becomes enabled, the menu leaves at once.
  if (GetStateIndex() == ENABLED && profiles != nullptr &&
      profiles->GetCurrentProfile() != nullptr) {
    Disable();
    SetMainState(PMain::MAIN_MENU, "blank");
  }
}

// --- Splash ---

PNode* PKWMenuSplash::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

void PKWMenuSplash::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  if (GetStateIndex() == ENABLED && controller != nullptr &&
      controller->WasButtonPressed(kBackButton) != 0) {
    // The fade time is set before Disable, so it is already in place when the menu starts to
    // leave.
    SetFadeTime(0.3f);
    Disable();
    SetMainState(PMain::SELECT_PROFILE);
  }
}
