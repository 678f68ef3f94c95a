/*
 * Queues context dialogs and shows them one at a time on the level location's dialog HUD. A
 * PContextDialog puts itself on the context HUD's info button while its entity is highlighted, and
 * StartDialog queues it and hands out its reward items; ShowDialogByName queues listed dialogs,
 * normally once per profile. PDialogHUD::FrameMove enables the HUD when a dialog waits,
 * OnStateChanged fills the parts from the front of the queue as the fade-in starts, and CloseFirst
 * removes it. Pausing dialogs wait for the player, others close by time. The same HUD pages
 * through the browsable dialogs, with the help menu as page 0.
 */
#include "game/frontend/PDialogHUD.h"

#include <algorithm>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "core/PDataPaths.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PTextFormat.h"
#include "engine/typenames/PTypeLists.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/frontend/PContextHUD.h"
#include "game/frontend/PMenuHelp.h"
#include "game/world/PActionItem.h"
#include "game/world/POstrelInventory.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "physics/level/PLevelPhysics.h"
#include "render/stream/PStream.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuItem.h"

PNODE_DESCRIPTION(PContextDialog) {
  using T = PContextDialog;
  // The boolean script setters take an int and treat every non-zero value as true. DialogText may
  // hold a text key or plain text; FillFromFirst tries it as a key first.
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_dialogText, &T::m_dialogText>("DialogText").Listed(0),
      Attr::String<&T::m_dialogAnim, &T::m_dialogAnim>("DialogAnim").Listed(1),
      Attr::String<&T::m_dialogAudioShow, &T::m_dialogAudioShow>("DialogAudioShow").Listed(2),
      Attr::String<&T::m_dialogAudioHide, &T::m_dialogAudioHide>("DialogAudioHide").Listed(3),
      Attr::Int<&T::m_rewardType, &T::m_rewardType>("RewardType").Listed(4),
      Attr::Int<&T::m_rewardQty, &T::m_rewardQty>("RewardQty").Listed(5),
      Attr::Bool<&T::m_giveReward, &T::m_giveReward>("GiveReward").Listed(6),
      Attr::Bool<&T::m_pauseGameplay, &T::m_pauseGameplay>("PauseGameplay").Listed(7),
      Attr::String<&T::m_itemSwitch, &T::m_itemSwitch>("ItemSwitch").Listed(8),
      Attr::Bool<&T::m_showInBrowser, &T::m_showInBrowser>("ShowInBrowser").Listed(9),
      Script::Method<&T::GetDialogText>("GetDialogText"),
      Script::Action<&T::SetDialogText>("SetDialogText"),
      Script::Method<&T::GetDialogAnim>("GetDialogAnim"),
      Script::Action<&T::SetDialogAnim>("SetDialogAnim"),
      Script::Method<&T::GetDialogAudioShow>("GetDialogAudioShow"),
      Script::Action<&T::SetDialogAudioShow>("SetDialogAudioShow"),
      Script::Method<&T::GetDialogAudioHide>("GetDialogAudioHide"),
      Script::Action<&T::SetDialogAudioHide>("SetDialogAudioHide"),
      Script::Method<&T::GetRewardType>("GetRewardType"),
      Script::Action<&T::SetRewardType>("SetRewardType"),
      Script::Method<&T::GetRewardQty>("GetRewardQty"),
      Script::Action<&T::SetRewardQty>("SetRewardQty"),
      Script::Method<+[](T& dialog) { return dialog.m_giveReward; }>("GetGiveReward"),
      Script::Action<+[](T& dialog, int on) { dialog.SetGiveReward(on != 0); }>("SetGiveReward"),
      Script::Method<+[](T& dialog) { return dialog.m_pauseGameplay; }>("GetPauseGameplay"),
      Script::Action<+[](T& dialog, int on) { dialog.SetPauseGameplay(on != 0); }>(
          "SetPauseGameplay"),
      Script::Method<&T::GetItemSwitch>("GetItemSwitch"),
      Script::Action<&T::SetItemSwitch>("SetItemSwitch"),
      Script::Action<&T::StartDialog>("StartDialog"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ContextDialog",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PContextDialog);

PNODE_DESCRIPTION(PDialogHUD) {
  static constexpr PClassDescription kDescription{.typeName = "DialogHUD", .scratchGets = true};
};
PNODE_DEFINE(PDialogHUD);

namespace dialoghud {

PController* Controller() {
  PControllerMaster* master = GetControllerMaster();
  return master != nullptr ? master->GetActiveController() : nullptr;
}

// True if at least one of the listed buttons was pressed; without an active controller it is
// false.
bool Pressed(std::initializer_list<int> buttons) {
  PController* controller = Controller();
  if (controller == nullptr) {
    return false;
  }
  for (int button : buttons) {
    if (controller->WasButtonPressed(button) != 0) {
      return true;
    }
  }
  return false;
}

// The voice is checked before the sound is requested, so an empty or unknown name gives null,
// which Play accepts.
PSoundFX* SoundOf(const char* name) {
  PAudioMaster* audio = GetAudioMaster();
  if (name == nullptr || name[0] == '\0' || audio == nullptr ||
      audio->GetVoiceInfo(name) == nullptr) {
    return nullptr;
  }
  return audio->GetSoundFX(name, 0);
}

void Play(PSoundFX* sound) {
  if (sound != nullptr) {
    sound->SetPlay(1);
  }
}

PMissionLevelLocation* MissionLocation() {
  return dynamic_cast<PMissionLevelLocation*>(GetLevelLocation());
}

bool IsGameplayActive() {
  PMissionLevelLocation* location = MissionLocation();
  return location != nullptr && location->IsGameplayRunning();
}

POstrelMission* CurrentMission() {
  POstrelGameState* state = GetOstrelGameState();
  return state != nullptr ? state->GetMissionManager().GetCurrentMission() : nullptr;
}

// Force overrides the player's help setting but not a mission that forbids dialogs. Without a game
// state dialogs count as off, forced or not.
bool DialogsOff(bool force) {
  POstrelGameState* state = GetOstrelGameState();
  if (state == nullptr || (state->GetShowHelp() == 0 && !force)) {
    return true;
  }
  POstrelMission* mission = CurrentMission();
  return mission != nullptr && mission->GetNoDialogs() != 0;
}

// Points into the current profile's preferences, so it is fetched anew for each use and is null
// without a profile.
PStdArray<int>* ShownFlags() {
  PKWProfile* profile = GetCurrentProfile();
  return profile != nullptr ? &profile->GetPreferences().GetTutorialMessagesDisplayed() : nullptr;
}

void SaveProfile() {
  if (PKWProfileManager* profiles = GetProfileManager()) {
    profiles->SaveCurrentProfile();
  }
}

// The flags grown with zeros to count entries; saved when they grew (not on consoles).
void GrowShownFlags(int count) {
  PStdArray<int>* flags = ShownFlags();
  // Returning early when there are enough flags also avoids a needless save. With 5 flags and a
  // count of 8, three zeros are added and the existing five keep their values.
  if (flags == nullptr || flags->GetCount() >= count) {
    return;
  }
  while (flags->GetCount() < count) {
    flags->Add(0);
  }
  if (GetSettings()->GetPlatformTarget() != 2) {
    SaveProfile();
  }
}

P3DText* TextOf(PObject* object) {
  return object != nullptr ? dynamic_cast<P3DText*>(object->GetShape()) : nullptr;
}

template <class T>
T* FindIn(PCharacter* character, const char* name) {
  return character != nullptr ? dynamic_cast<T*>(character->GetObjectByName(name)) : nullptr;
}

}  // namespace dialoghud

// --- PContextDialog ---

PContextDialog::~PContextDialog() = default;

// The clone carries the sounds as well: a copied dialog sounds like its original.
PNode* PContextDialog::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

int PContextDialog::GetStreamSize(PStream* stream) {
  // The extra four bytes are the active state that WriteToStream puts after the base data as an
  // int. Size, writing and reading must change together.
  return PStateMachine::GetStreamSize(stream) + 4;
}

int PContextDialog::WriteToStream(PStream* stream) {
  const int written = PStateMachine::WriteToStream(stream);
  stream->WriteInt(GetActive() ? 1 : 0);
  return written;
}

int PContextDialog::ReadFromStream(PStream* stream) {
  // The base data comes first in the stream. If it fails to read, the active state is not read and
  // the dialog keeps the one it has.
  if (PStateMachine::ReadFromStream(stream) == 0) {
    return 0;
  }
  m_activeAtLoad = stream->ReadInt() != 0;
  SetActive(m_activeAtLoad);
  return 1;
}

// Debris is no inventory item, so a debris reward spawns nothing and is not given out by
// StartDialog.
bool PContextDialog::HasItemReward() const {
  return m_rewardQty > 0 && m_rewardType != kDebrisReward;
}

void PContextDialog::PreInitOnce(PDNode* group) {
  PStateMachine::PreInitOnce(group);
  // The items can be spawned only once the inventory is set up, so the dialog waits for that
  // event. The handle test prevents a second registration.
  if (HasItemReward() && m_inventory.Get() == nullptr) {
    if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
      inventory->RegisterEventIdListener(eOstrelItemEvent::eInventorySetup, this);
      m_inventory = inventory;
    }
  }
}

void PContextDialog::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  m_contextHUD = PContextHUD::GetCurrent();
  m_dialogHUD = PDialogHUD::GetCurrent();
  // Remembered for ResetPhysics, which returns the dialog to this state.
  m_activeAtLoad = GetActive();
  if (m_activeAtLoad) {
    // A dialog that is already active gets its highlight listeners here; OnActivate skips the
    // registration if this entity is already listened to.
    OnActivate();
  }
  m_showSound = dialoghud::SoundOf(m_dialogAudioShow.c_str());
  m_hideSound = dialoghud::SoundOf(m_dialogAudioHide.c_str());
}

// Goes through inactive first, so that a dialog ending up active is activated afresh.
void PContextDialog::ResetPhysics() {
  SetActive(false);
  SetActive(m_activeAtLoad);
}

void PContextDialog::OnActivate() {
  PStateMachine::OnActivate();
  PDNode* entity = GetEntity();
  if (entity != nullptr && m_listenedEntity.Get() != entity) {
    entity->RegisterEventIdListener(eOstrelMissionEvent::eHighlightStart, this);
    entity->RegisterEventIdListener(eOstrelMissionEvent::eHighlightEnd, this);
    // The entity is stored so that OnDeactivate removes the listeners from the same one they were
    // added to.
    m_listenedEntity = entity;
  }
}

void PContextDialog::OnDeactivate() {
  if (PDNode* entity = m_listenedEntity.Get()) {
    entity->DeregisterEventIdListener(eOstrelMissionEvent::eHighlightStart, this);
    entity->DeregisterEventIdListener(eOstrelMissionEvent::eHighlightEnd, this);
  }
  m_listenedEntity.Reset();
  PStateMachine::OnDeactivate();
}

int PContextDialog::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == eOstrelMissionEvent::eHighlightStart ||
      eventId == eOstrelMissionEvent::eHighlightEnd) {
    PContextHUD* hud = m_contextHUD.Get();
    if (hud == nullptr) {
      hud = PContextHUD::GetCurrent();
      m_contextHUD = hud;
    }
    if (hud != nullptr) {
      if (eventId == eOstrelMissionEvent::eHighlightEnd) {
        // Ending the highlight empties the info button whatever the input mode, while the dialog
        // is offered there only without touch input.
        hud->SetButtonOption(kInfoButton, nullptr);
      } else if (GetSettings()->GetUseTouchInput() == 0) {
        hud->SetButtonOption(kInfoButton, this);
      }
    }
    return 1;
  }
  if (eventId == eOstrelItemEvent::eInventorySetup && HasItemReward()) {
    if (auto* inventory = dynamic_cast<POstrelInventory*>(m_inventory.Get())) {
      // Cleared first so that a repeated setup does not add to the earlier items. With a quantity
      // of 3 up to three items are spawned and held here; StartDialog moves them into the
      // inventory.
      m_rewardItems.Clear();
      for (int i = 0; i < m_rewardQty; ++i) {
        if (PActionItem* item = inventory->SpawnItemOfType(m_rewardType)) {
          m_rewardItems.Add(item);
        }
      }
    }
    return 0;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

PDialogHUD* PContextDialog::DialogHUD() {
  // The HUD may not have existed at post-init, so the lookup is repeated until it succeeds.
  if (m_dialogHUD.Get() == nullptr) {
    m_dialogHUD = PDialogHUD::GetCurrent();
  }
  return m_dialogHUD.Get();
}

void PContextDialog::StartDialog() {
  if (PDialogHUD* hud = DialogHUD()) {
    hud->QueueDialog(this, nullptr);
  }
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  // The reward doesn't depend on the dialog being shown: it is given even without a HUD or when
  // the dialog is already queued.
  if (m_giveReward == 0 || !HasItemReward() || inventory == nullptr) {
    return;
  }
  for (PActionItem* item : m_rewardItems) {
    if (item != nullptr) {
      inventory->AddItem(item, true, false, false);
    }
  }
  // Emptying the list makes this a one-time reward: starting the dialog again gives nothing until
  // the next inventory setup spawns new items.
  m_rewardItems.Clear();
}

PString PContextDialog::GetEntityNameText() const {
  PString text;
  PDNode* entity = GetEntity();
  if (entity == nullptr) {
    return text;
  }
  PString key;
  // An entity named crane is looked up as /global/entityNames/crane. Without an entity the text
  // stays empty, and FillFromFirst then leaves out the speaker's name.
  key.Format("/global/entityNames/%s", entity->GetName());
  FormatTextKey(text, key.c_str(), {});
  return text;
}

void PContextDialog::GetContextText(int button, PString& text) {
  text = "";
  if (button == kInfoButton) {
    FormatTextKey(text, kInfoText, {PTextArg(GetEntityNameText())});
  }
}

void PContextDialog::ActivateContext(int button) {
  if (button == kInfoButton) {
    StartDialog();
  }
}

// --- PDialogHUD ---

PDialogHUD::~PDialogHUD() {
  // The queue goes first, since it may hold temporary dialogs that are deleted as they are popped.
  // Listed dialogs with a parent are left to it; those without one are deleted here.
  ClearQueue();
  for (PNodeHandle<PContextDialog>& listed : m_listed) {
    if (PContextDialog* dialog = listed.Get();
        dialog != nullptr && dialog->GetParent() == nullptr) {
      delete dialog;
    }
  }
}

PNode* PDialogHUD::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PDialogHUD* PDialogHUD::GetCurrent() {
  PLevelLocation* location = GetLevelLocation();
  PMenuCharacter* menu = location != nullptr ? location->GetMenuCharacterByType(s_typeId) : nullptr;
  return static_cast<PDialogHUD*>(menu);
}

void PDialogHUD::PreInitOnce(PDNode* group) {
  PMenuCharacter::PreInitOnce(group);
  LoadDialogList(group);
}

void PDialogHUD::LoadDialogList(PDNode* group) {
  PString binary = GetDataRootPath();
  binary.Append(kListBinary);
  PBaseArray<PNode> nodes;
  if (PRessourceMaster* master = GetRessourceMaster()) {
    master->LoadConfig(binary.c_str(), kListSource, nodes, 0);
  }
  for (PNode* node : nodes) {
    auto* dialog = dynamic_cast<PContextDialog*>(node);
    // Nodes of another type are logged and deleted here, because nothing else takes them over.
    if (dialog == nullptr) {
      if (node != nullptr) {
        PENGINE_ERROR("dialog list: %s '%s' is no context dialog; refused", node->GetTypeName(),
                      node->GetName());
        delete node;
      }
      continue;
    }
    // Two dialogs of one name are both kept in this list for deletion, while the name refers to
    // the later one and appears once in the browser.
    m_listed.emplace_back(dialog);
    if (group != nullptr) {
      group->AddChild(dialog);
    }
    m_dialogs[dialog->GetName()] = dialog;
    if (dialog->GetShowInBrowser() &&
        std::find(m_browser.begin(), m_browser.end(), dialog->GetName()) == m_browser.end()) {
      m_browser.emplace_back(dialog->GetName());
    }
  }
  // Sized by distinct names, as IndexOfDialog numbers the entries of m_dialogs.
  dialoghud::GrowShownFlags(int(m_dialogs.size()));
}

void PDialogHUD::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  PCharacter* character = GetCharacter();
  m_dialogText = dialoghud::FindIn<PObject>(character, "dialogText");
  m_rewardText = dialoghud::FindIn<PObject>(character, "rewardText");
  m_rewardIcon = dialoghud::FindIn<PObject>(character, "rewardIcon");
  // The material is looked up once and may be null if the icon or its shape is missing;
  // FillFromFirst tests it before setting a texture.
  PShape* icon = m_rewardIcon.Get() != nullptr ? m_rewardIcon->GetShape() : nullptr;
  m_rewardMaterial = icon != nullptr ? icon->GetMainMaterial() : nullptr;
  m_itemSwitch = dialoghud::FindIn<PObjSwitch>(character, "dialogItemSwitchGroup");
  m_contextHUD = PContextHUD::GetCurrent();
  SetPartVisible("btnPrev", false);
  SetPartVisible("btnNext", false);
}

void PDialogHUD::FinalCleanup() { PMenuCharacter::FinalCleanup(); }

PMenuCharacter* PDialogHUD::LocationMenu(const char* className) const {
  PLevelLocation* location = GetLevelLocation();
  return location != nullptr ? location->GetMenuCharacterByType(PTypeIdOf(className)) : nullptr;
}

PContextDialog* PDialogHUD::FindDialog(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  const auto found = m_dialogs.find(name);
  return found != m_dialogs.end() ? found->second.Get() : nullptr;
}

// The index is the position in the iteration order of m_dialogs, not the load order. It selects
// the dialog's flag in the profile, so the flags fit only as long as the set of names stays the
// same.
int PDialogHUD::IndexOfDialog(const char* name) const {
  if (name == nullptr) {
    return -1;
  }
  const auto found = m_dialogs.find(name);
  return found != m_dialogs.end() ? int(std::distance(m_dialogs.begin(), found)) : -1;
}

PContextDialog* PDialogHUD::GetFirstQueued() const {
  return m_queue.empty() ? nullptr : m_queue.front().dialog.Get();
}

int PDialogHUD::IndexOfQueued(const PContextDialog* dialog) const {
  for (std::size_t i = 0; i < m_queue.size(); ++i) {
    // The null test matters: an entry whose dialog is gone also reads as null and must not count
    // as a match.
    if (dialog != nullptr && m_queue[i].dialog.Get() == dialog) {
      return int(i);
    }
  }
  return -1;
}

void PDialogHUD::QueueDialog(PContextDialog* dialog, const char* argument) {
  // A dialog already waiting is not queued twice, and the argument of the second request is
  // dropped.
  if (dialog == nullptr || IndexOfQueued(dialog) >= 0) {
    return;
  }
  SQueuedDialog queued;
  queued.dialog = dialog;
  queued.argument = argument != nullptr ? argument : "";
  m_queue.push_back(queued);
}

void PDialogHUD::ShowDialogByName(const char* name, bool force) {
  if (name == nullptr || dialoghud::DialogsOff(force)) {
    return;
  }
  PString plain = name;
  PString argument;
  // Text after the first dollar sign is the argument: newPart$beam gives the dialog newPart and
  // the argument beam. A dollar sign in first place does not split, so the dialog name can't come
  // out empty.
  if (const char* dollar = std::strchr(name, '$'); dollar != nullptr && dollar > name) {
    plain = "";
    plain.AppendN(name, int(dollar - name));
    argument = dollar + 1;
  }
  PContextDialog* dialog = FindDialog(plain.c_str());
  if (dialog == nullptr) {
    return;
  }
  const int index = IndexOfDialog(plain.c_str());
  // Makes sure the flag at this index exists before it is read; index 4 needs at least five flags.
  // Without a profile there are no flags and the dialog counts as not shown.
  dialoghud::GrowShownFlags(index + 1);
  PStdArray<int>* flags = dialoghud::ShownFlags();
  const bool shown = flags != nullptr && index < flags->GetCount() && (*flags)[index] != 0;
  if (shown && !force) {
    return;
  }
  QueueDialog(dialog, argument.c_str());
  // Marked when queued, not when displayed, so a second request does nothing unless forced. Paging
  // through the browser leaves the flags alone. The change is made in memory and not saved here.
  if (!IsBrowsing() && flags != nullptr && index < flags->GetCount()) {
    (*flags)[index] = 1;
  }
}

void PDialogHUD::ShowCarBlockedDialog() {
  POstrelGameState* state = GetOstrelGameState();
  if (state == nullptr || state->GetMissionManager().IsPlayingCementMission() ||
      GetSettings()->GetUseTouchInput() != 0 || dialoghud::DialogsOff(false)) {
    return;
  }
  ShowDialogByName(kCarBlockedDialog, false);
}

void PDialogHUD::ResetTutorialMessagesDisplayed() {
  if (PStdArray<int>* flags = dialoghud::ShownFlags()) {
    for (int& flag : *flags) {
      flag = 0;
    }
    dialoghud::SaveProfile();
  }
}

void PDialogHUD::ClearQueue() {
  while (!m_queue.empty()) {
    PopFirst();
  }
}

void PDialogHUD::Reset() {
  ClearQueue();
  // The state is set directly, so the HUD is off at once without a fade.
  SetStateIndex(DISABLED);
}

void PDialogHUD::UpdateRewardText() {
  PContextDialog* first = GetFirstQueued();
  PString text;
  // A quantity of 3 reads x3; zero, a negative quantity or an empty queue clears the text.
  if (first != nullptr && first->GetRewardQty() > 0) {
    text.Format("x%d", first->GetRewardQty());
  }
  if (P3DText* shape = dialoghud::TextOf(m_rewardText.Get())) {
    shape->SetText(text.c_str());
  }
}

const char* PDialogHUD::GetShownText() const {
  P3DText* shape = dialoghud::TextOf(m_dialogText.Get());
  return shape != nullptr ? shape->GetText() : "";
}

const char* PDialogHUD::GetRewardText() const {
  P3DText* shape = dialoghud::TextOf(m_rewardText.Get());
  return shape != nullptr ? shape->GetText() : "";
}

void PDialogHUD::SetPartVisible(const char* name, bool on) {
  PCharacter* character = GetCharacter();
  if (character == nullptr) {
    return;
  }
  // A menu item of that name takes precedence and is switched through its own method. Only if
  // there is none is a plain object tried, together with its children.
  for (int i = 0; i < character->GetDependencyNodeCount(); ++i) {
    PBehaviour* node = character->GetDependencyNode(i);
    if (node != nullptr && node->IsOfType(PMenuItem::s_typeId) &&
        std::strcmp(node->GetName(), name) == 0) {
      static_cast<PMenuItem*>(node)->SetVisible(on ? 1 : 0);
      return;
    }
  }
  if (auto* object = dialoghud::FindIn<PObject>(character, name)) {
    object->SetVisibleIncludeChilds(on ? 1 : 0);
  }
}

void PDialogHUD::SetBrowserVisible(bool on) {
  m_browserShown = on;
  SetPartVisible("btnPrev", on);
  SetPartVisible("btnNext", on);
  PString text;
  if (on) {
    // The help menu counts as page 0, so both numbers are one higher: on page 2 of 5 browsable
    // dialogs the text is 3/6.
    text.Format("%d/%d", m_page + 1, int(m_browser.size()) + 1);
  }
  SetText("txtBrowser", text.c_str());
}

void PDialogHUD::FillFromFirst() {
  PContextDialog* dialog = GetFirstQueued();
  if (dialog == nullptr) {
    return;
  }
  // This refers into the front queue entry, so the queue must not be popped before the method is
  // done with it.
  const PString& argument = m_queue.front().argument;
  PRessourceMaster* master = GetRessourceMaster();
  const char* key = dialog->GetDialogText();
  const char* localised = key[0] != '\0' && master != nullptr ? master->GetText(key, 0) : nullptr;
  const bool fromKey = localised != nullptr;
  // If the key has no localised text, the key itself is shown as the text.
  PString text = fromKey ? localised : key;
  const PString entity = dialog->GetEntityNameText();
  if (!entity.IsEmpty()) {
    PString named = entity;
    named += ": ";
    named += text;
    text = named;
  }
  if (!argument.IsEmpty()) {
    POstrelInventory* inventory = POstrelInventory::GetGlobal();
    if (PActionItem* item =
            inventory != nullptr ? inventory->GetItemTemplateByName(argument.c_str()) : nullptr) {
      // When the argument names an item, the dialog presents that item: type set and quantity 0,
      // which shows its icon without a count. The change stays on the dialog after it closes. The
      // item's display name is put into the text.
      dialog->SetRewardQty(0);
      dialog->SetRewardType(item->GetItemType());
      PString filled;
      FormatText(filled, text.c_str(), {PTextArg(item->GetDisplayName())});
      text = filled;
    }
  }
  if (P3DText* shape = dialoghud::TextOf(m_dialogText.Get())) {
    // The shape can take the key itself only if nothing was added to the text. Otherwise the key
    // is cleared first and the composed text set after it.
    if (fromKey && argument.IsEmpty() && entity.IsEmpty()) {
      shape->SetTextKey(key);
    } else {
      shape->SetTextKey("");
      shape->SetText(text.c_str());
    }
  }
  if (dialog->GetDialogAnim()[0] != '\0') {
    if (PAniPlayer* player = GetAniPlayer()) {
      player->SetLoop(true);
      player->SetClipByName(dialog->GetDialogAnim());
      player->SetPlay(true);
    }
  }
  // A dialog made at run time has not looked its sound up.
  dialoghud::Play(dialog->GetShowSound() != nullptr
                      ? dialog->GetShowSound()
                      : dialoghud::SoundOf(dialog->GetDialogAudioShow()));
  // The reward: nothing shown for a negative quantity.
  P3DText* reward = dialoghud::TextOf(m_rewardText.Get());
  // A negative quantity hides the icon and the count, zero shows the icon alone, and 3 shows the
  // icon with x3.
  if (dialog->GetRewardQty() < 0) {
    if (reward != nullptr) {
      reward->SetText("");
    }
    if (PObject* icon = m_rewardIcon.Get()) {
      icon->SetVisible(0);
    }
  } else {
    PString count;
    if (dialog->GetRewardQty() > 0) {
      count.Format("x%d", dialog->GetRewardQty());
    }
    if (reward != nullptr) {
      reward->SetText(count.c_str());
    }
    if (PObject* icon = m_rewardIcon.Get()) {
      icon->SetVisible(1);
    }
    const int type = dialog->GetRewardType();
    // The range test comes before the icon lookup. Debris has its own icon, and other types
    // outside the range get an empty texture name.
    const char* texture =
        type >= 0 && type < PActionItem::kTypeCount
            ? PActionItem::ItemTypeToIconName(type)
            : (type == PContextDialog::kDebrisReward ? PContextDialog::kDebrisIcon : "");
    if (m_rewardMaterial != nullptr) {
      m_rewardMaterial->SetTextureName(texture);
    }
  }
  const bool pauses = dialog->GetPauseGameplay();
  if (pauses) {
    // Physics and the game pause setting are stopped together; CloseFirst releases both.
    if (PLevelPhysics* physics = GetCurrentLevelPhysics()) {
      physics->SetPause(1);
    }
    GetSettings()->SetGamePause(1);
  }
  if (GetSettings()->GetUseTouchInput() != 0) {
    SetPartVisible("btnApply", pauses);
  } else {
    SetPartVisible("pauseDialogGroup", pauses);
  }
  if (PObjSwitch* items = m_itemSwitch.Get()) {
    const char* item = dialog->GetItemSwitch();
    // A dialog without its own picture shows pauseDefault if it pauses and empty if not.
    items->SetWhichByName(item[0] != '\0' ? item : (pauses ? "pauseDefault" : "empty"));
  }
  // Thrown last, when text, reward and pause are already in place for the listeners.
  dialog->ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eDialogDisplayed, dialog,
                       nullptr);
}

void PDialogHUD::OnStateChanged() {
  const int state = GetStateIndex();
  if (state == TRANSITION_IN) {
    SetBrowserVisible(IsBrowsing());
    PContextDialog* first = GetFirstQueued();
    m_firstPauses = first != nullptr && first->GetPauseGameplay();
    // The other HUD menus are cleared away for a pausing dialog, if the location is an action
    // level.
    if (m_firstPauses) {
      if (auto* action = dynamic_cast<PActionLevelLocation*>(dialoghud::MissionLocation())) {
        action->HideHudMenus();
      }
    }
  } else if (state == DISABLED) {
    SetPartVisible("btnPrev", false);
    SetPartVisible("btnNext", false);
    m_browserShown = false;
  }
  PMenuCharacter::OnStateChanged();
  // The state is read again because the base call may have changed it; the parts are filled only
  // if the fade-in still holds.
  if (GetStateIndex() == TRANSITION_IN) {
    FillFromFirst();
  }
  if (GetStateIndex() == ENABLED) {
    // Restarted here so that the fade-in counts neither towards the display time nor towards the
    // closing guard.
    m_enabledSeconds = 0.0f;
  }
}

int PDialogHUD::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed) {
    PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
    const char* command = text != nullptr ? text->GetText() : "";
    if (std::strcmp(command, "back") == 0) {
      // Only noted here; FrameMove decides whether the dialog has been up long enough to close.
      // Paging commands act at once.
      m_backPressed = true;
      return 1;
    }
    if (std::strcmp(command, "prev") == 0) {
      PreviousPage();
      return 1;
    }
    if (std::strcmp(command, "next") == 0) {
      NextPage();
      return 1;
    }
  }
  return PMenuCharacter::OnEvent(groupId, eventId, sender, parameter);
}

void PDialogHUD::DeleteIfTemporary(PContextDialog* dialog) {
  if (dialog != nullptr && dialog->GetDeleteWhenClosed()) {
    // Cleanup must run before the delete, while the dialog is still whole.
    dialog->FinalCleanup();
    delete dialog;
  }
}

void PDialogHUD::PopFirst() {
  if (!m_queue.empty()) {
    // The pointer is taken before the entry is removed and the dialog deleted after it, so the
    // queue holds no entry for it while it is being destroyed.
    PContextDialog* first = m_queue.front().dialog.Get();
    m_queue.pop_front();
    DeleteIfTemporary(first);
  }
}

void PDialogHUD::CloseFirst(bool pausing) {
  PContextDialog* first = GetFirstQueued();
  if (pausing) {
    m_backPressed = false;
    if (PController* controller = dialoghud::Controller()) {
      // Consumed so that the press that closes the dialog does not also trigger something else; 77
      // is the controller button of context button 0.
      for (int button : {77, 78, 79}) {
        controller->ConsumeButton(button);
      }
    }
    // The hide sound belongs to listed dialogs: the name must lead back to this very object. It is
    // left out while browsing.
    if (!IsBrowsing() && first != nullptr && FindDialog(first->GetName()) == first) {
      dialoghud::Play(first->GetHideSound());
    }
    // The pause is lifted only if gameplay is running; otherwise it stays as it is.
    if (dialoghud::IsGameplayActive()) {
      if (PLevelPhysics* physics = GetCurrentLevelPhysics()) {
        physics->SetPause(0);
      }
      GetSettings()->SetGamePause(0);
    }
    if (GetSettings()->GetUseTouchInput() == 0) {
      if (PContextHUD* context = m_contextHUD.Get()) {
        context->UpdateVisibility();
      }
    }
  }
  // A temporary dialog is deleted here, so the first pointer must not be used after this call.
  PopFirst();
  Disable();
  if (IsBrowsing()) {
    // Closing a page ends the browsing altogether and returns the location to the state it was in
    // before.
    m_page = -1;
    if (PMissionLevelLocation* location = dialoghud::MissionLocation()) {
      location->RestorePreviousState();
    }
  }
}

void PDialogHUD::FrameMove(float dt) {
  PMenuCharacter* help = LocationMenu("PMenuHelp");
  // While the help menu is up the dialog stands still, except that a fade-out already begun may
  // finish.
  if (help != nullptr && help->IsEnabled() != 0 && GetStateIndex() != TRANSITION_OUT) {
    return;
  }
  if (m_browserShown) {
    if (dialoghud::Pressed({10, 31})) {
      PreviousPage();
    } else if (dialoghud::Pressed({12, 32})) {
      NextPage();
    }
  }
  // Read after the paging above, which may have popped the old dialog and queued another.
  PContextDialog* first = GetFirstQueued();
  bool pauses = first != nullptr && first->GetPauseGameplay();
  // Pausing dialogs wait while the player drives.
  PMenuCharacter* driving = LocationMenu("PCarControllerHUD");
  // A waiting pausing dialog is treated as absent for this frame but stays in the queue. One that
  // is already enabled is not affected.
  if (pauses && driving != nullptr && driving->IsEnabled() != 0 && IsEnabled() == 0) {
    first = nullptr;
    pauses = false;
  }
  // If something else paused the game, a dialog that doesn't pause is frozen too, so its display
  // time does not run out unseen.
  if (GetSettings()->GetGamePause() != 0 && GetStateIndex() == ENABLED && !pauses) {
    return;
  }
  const int before = GetStateIndex();
  PMenuCharacter::FrameMove(dt);
  // The base class may have moved the state on; the rest waits for the next frame to act on the
  // new one.
  if (GetStateIndex() != before) {
    return;
  }
  const bool active = dialoghud::IsGameplayActive();
  // With gameplay stopped, a dialog that does not pause is taken down but not popped, so it can be
  // shown again later.
  if (!active && !pauses) {
    if (IsEnabled() != 0) {
      Disable();
    }
    return;
  }
  const int state = GetStateIndex();
  if (state == ENABLED) {
    m_enabledSeconds += dt;
    PAniPlayer* player = GetAniPlayer();
    if (!pauses) {
      if (player != nullptr) {
        player->SetFlags(PAniPlayer::kFlagMoveWhilePaused, false);
      }
      // Dialogs that don't pause close by themselves after this time, without a key press and
      // without touching the pause.
      if (m_enabledSeconds > kShowSeconds) {
        CloseFirst(false);
      }
      return;
    }
    if (player != nullptr) {
      // The dialog has paused the game itself, so its animation needs this flag to keep moving.
      player->SetFlags(PAniPlayer::kFlagMoveWhilePaused, true);
    }
    const bool asked = m_backPressed || (!IsBrowsing() && dialoghud::Pressed({78, 79, 23}));
    // A press soon after opening is ignored, as it may be the one that opened the dialog. While
    // browsing, the guard does not apply.
    if (asked && (m_enabledSeconds >= kCloseGuardSeconds || IsBrowsing())) {
      CloseFirst(true);
    } else if (asked) {
      m_backPressed = false;  // too early: the press that opened it
    }
    return;
  }
  // A new dialog starts only from the fully disabled state, in running and unpaused gameplay or
  // while browsing. Enabling leads through TRANSITION_IN, where the parts are filled.
  if (state == DISABLED && first != nullptr &&
      ((active && GetSettings()->GetGamePause() == 0) || IsBrowsing())) {
    SetFadeTime(kFadeSeconds);
    Enable();
    return;
  }
  // The context options are taken down while a pausing dialog fades in; CloseFirst has their
  // visibility worked out again.
  if (state == TRANSITION_IN && pauses) {
    if (PContextHUD* context = m_contextHUD.Get()) {
      context->Disable();
    }
  }
}

void PDialogHUD::GoToPage(int page) {
  // Page 0 is the help menu: the page mark is cleared, the dialog HUD goes down and the help menu
  // comes back with its paging controls.
  if (page <= 0) {
    m_page = -1;
    Disable();
    if (auto* help = static_cast<PMenuHelp*>(LocationMenu("PMenuHelp"))) {
      help->SetPagingVisible(true);
      help->Show(true);
    }
    return;
  }
  // Set before the dialog is requested, because ShowDialogByName asks IsBrowsing to decide whether
  // to mark it as shown.
  m_page = page;
  if (IsEnabled() != 0) {
    // Taking the HUD down makes FrameMove enable it again, which fills in the new page's dialog.
    Disable();
  }
  // Page 1 is the first browser entry, hence the offset. The request is forced, so dialogs shown
  // before and a help setting that is off don't stop it.
  if (page - 1 < int(m_browser.size())) {
    ShowDialogByName(m_browser[std::size_t(page - 1)].c_str(), true);
  }
}

void PDialogHUD::PreviousPage() {
  // The current page's dialog has to go first, or the new one would queue up behind it.
  PopFirst();
  const int count = int(m_browser.size());
  // No page counts as page 0. With 5 browsable dialogs, going back from page 1 gives 0, the help
  // menu, and going back from page 0 wraps to 5.
  int page = (m_page < 0 ? 0 : m_page) - 1;
  if (page < 0) {
    page = count;
  }
  GoToPage(page);
}

void PDialogHUD::NextPage() {
  PopFirst();
  const int count = int(m_browser.size());
  int page = (m_page < 0 ? 0 : m_page) + 1;
  // With 5 browsable dialogs, page 5 is followed by 6, which wraps to 0 and so to the help menu.
  if (page > count) {
    page = 0;
  }
  GoToPage(page);
}
