/*
 * Runs the editor's menus: the main menu, the name entry, the template chooser and the level
 * browser. Button presses arrive in each menu's OnEvent as command strings, and a menu hands over
 * to another by disabling itself and enabling the next, or by setting the location's state. In the
 * browser, s_workshopView chooses between the save folder's levels and the workshop's, and each
 * refill rebuilds the custom records in the game state's level array and the list shown. A refill
 * deletes records, so the selected record must not be used across one. Playing and editing are not
 * done here but requested by an event that carries the chosen record.
 */
#include "editor/PCementMenus.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>

#include "core/PFileUtils.h"
#include "editor/PCementLevel.h"
#include "editor/PCementLevelLocation.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PTextFormat.h"
#include "engine/game/PGameStateBase.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PSteamWorkshopManager.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/PTexture.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "services/input/InputSwitches.h"
#include "services/input/PControllerMaster.h"
#include "services/save/SaveFolder.h"
#include "services/steam/CSteamManager.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace {

namespace fs = std::filesystem;

// Gives "" and never null for a missing or non-text parameter, so callers can compare the result
// without a test.
const char* EventName(PEventParameter* parameter) {
  PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
  return text != nullptr ? text->GetText() : "";
}

// The localised text of the key, "" when missing.
const char* Text(const char* key) {
  PRessourceMaster* texts = GetRessourceMaster();
  const char* text = texts != nullptr ? texts->GetText(key, 0) : nullptr;
  return text != nullptr ? text : "";
}

bool HasText(const char* key) {
  PRessourceMaster* texts = GetRessourceMaster();
  return texts != nullptr && texts->IsTextKeyExisting(key);
}

// The level location's menu of that type, or null.
PMenuCharacter* LocationMenu(int typeId) {
  PLevelLocation* location = GetLevelLocation();
  return location != nullptr ? location->GetMenuCharacterByType(typeId) : nullptr;
}

void BackToEditing() {
  if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    location->SetStateIndex(PCementLevelLocation::EDITING);
  }
}

// Null stands both for no node and for a node of another type. The browser relies on this, as its
// entry for a new level is a null node.
PCementLevel* AsRecord(PNode* node) {
  return node != nullptr && node->IsOfType(PCementLevel::s_typeId)
             ? static_cast<PCementLevel*>(node)
             : nullptr;
}

const char* SaveFolder() {
  // The path is built on first use and then kept in the global buffer; an empty first character
  // means it has not been built yet.
  if (g_SaveFolderPath[0] == '\0') {
    BuildSaveFolderPath(g_SaveFolderPath);
  }
  return g_SaveFolderPath;
}

// The file's last-write time in seconds since 1970; false when it cannot be read.
bool LastWriteSeconds(const std::string& path, int64_t& seconds) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return false;
  }
  seconds = int64_t(info.st_mtime);
  return true;
}

// The file name without folder and extension.
PString BaseNameOf(const char* path) {
  PString name = PString(path).GetFileName();
  name.CutExtension();
  return name;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Main menu

PNODE_DESCRIPTION(PCementMenuMain) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenuMain",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementMenuMain);

PNode* PCementMenuMain::Clone(PNode* target) { return PCloneFromRows<PCementMenu>(*this, target); }

int PCementMenuMain::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == kMenuEventGroup && eventId == eButtonPressed) {
    const char* command = EventName(parameter);
    // Zero means the command is not one of this menu's, and the event then goes on to the base
    // class.
    const int opens = std::strcmp(command, "new_level") == 0 ? int(PCementMenuNewLevel::s_typeId)
                      : std::strcmp(command, "load_level") == 0
                          ? int(PCementMenuLoadLevel::s_typeId)
                          : 0;
    if (opens != 0) {
      Disable();
      if (PMenuCharacter* menu = LocationMenu(opens)) {
        menu->Enable();
      }
      return 1;
    }
  }
  return PCementMenu::OnEvent(groupId, eventId, sender, parameter);
}

// ---------------------------------------------------------------------------------------
// Name entry

PNODE_DESCRIPTION(PCementMenuNewLevel) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenuNewLevel",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementMenuNewLevel);

PNode* PCementMenuNewLevel::Clone(PNode* target) {
  return PCloneFromRows<PCementMenu>(*this, target);
}

void PCementMenuNewLevel::ShowName() { SetText("txtName", m_name.c_str()); }

void PCementMenuNewLevel::SetNameText(const char* name) {
  m_name = "";
  // A stored name takes the same path as typed text, so the length limit and the filter for
  // control characters hold for it too.
  AppendTyped(name);
}

void PCementMenuNewLevel::AppendTyped(const char* text) {
  for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
    // The byte is compared as unsigned, because with a signed char all bytes from 0x80 up would be
    // negative and fall below 0x20. The two UTF-8 bytes of an e with acute accent, 0xC3 and 0xA9,
    // pass this way.
    const auto byte = static_cast<unsigned char>(*c);
    if (byte < 0x20 || byte == 0x7F) {
      continue;  // control characters never reach the name
    }
    // Once the limit is reached, the rest of the text is dropped and what is already there stays.
    if (m_name.GetLength() >= kMaxNameLength) {
      break;
    }
    const char one[2] = {*c, '\0'};
    m_name += one;
  }
}

void PCementMenuNewLevel::OnStateChanged() {
  // The menu character's only: the location keeps its save-as or rename state.
  PMenuCharacter::OnStateChanged();
  // Each opening starts from the current level's long name, so a name that was typed and then
  // abandoned with "back" does not return.
  if (GetStateIndex() == TRANSITION_IN) {
    PCementLevel* record = PCementLevelLocation::GetCurrentCementLevel();
    SetNameText(record != nullptr ? record->GetLongName() : "");
    ShowName();
    // The keyboard mapping is off while the name is being typed, and the DISABLED branch below
    // turns it on again.
    SetKeyboardMapping(0);
    m_eraseTimer = 0.0f;
  } else if (GetStateIndex() == DISABLED) {
    SetKeyboardMapping(1);
  }
}

void PCementMenuNewLevel::FrameMove(float dt) {
  PCementMenu::FrameMove(dt);
  PMenuHelper* helper = GetLevelMenuHelper();
  // While a hint menu is up the keys are left to it, so a Return meant for the hint does not also
  // accept the name.
  if (IsDisabled() != 0 || (helper != nullptr && helper->IsHintMenuActive() != 0)) {
    return;
  }
  m_eraseTimer -= dt;
  const PString before = m_name;
  PControllerMaster* keys = GetControllerMaster();
  // WasKeyPressed catches a short tap, and IsKeyDown keeps the erasing going while a key is held.
  const bool erase = keys->WasKeyPressed(kKeyDelete) != 0 || keys->IsKeyDown(kKeyDelete) != 0 ||
                     keys->WasKeyPressed(kKeyBackspace) != 0 || keys->IsKeyDown(kKeyBackspace) != 0;
  // A held key removes one character per kEraseRepeat. While the timer still runs, control falls
  // to the branches below, where a backspace (0x08) or delete (0x7F) in the typed text is dropped
  // by AppendTyped.
  if (erase && m_eraseTimer <= 0.0f) {
    m_eraseTimer = kEraseRepeat;
    if (m_name.GetLength() > 0) {
      // Shortens the name by its last byte, "abc" to "ab". The temporary string lives until the
      // end of the statement, so the pointer is valid during the assignment.
      m_name = std::string(m_name.c_str(), size_t(m_name.GetLength() - 1)).c_str();
    }
  } else if (keys->IsKeyDown(kKeyReturn) != 0) {
    Accept();
    return;
  } else {
    AppendTyped(keys->GetTypedText().c_str());
  }
  if (!(m_name == before)) {
    ShowName();
  }
}

// Takes the entered name for the level and saves it. The order counts: the name and, for save-as,
// the new file name must be set before saving, as the save works from them. An empty name does
// nothing and leaves the menu open.
void PCementMenuNewLevel::Accept() {
  if (m_name.IsEmpty()) {
    return;
  }
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (location == nullptr) {
    return;
  }
  location->RenameLevel(m_name.c_str());
  // Mode 0 is save-as, so the level gets a file of its own and the earlier file stays. In rename
  // mode the same file is written again.
  if (m_renameMode == 0) {
    if (PCementLevel* record = PCementLevelLocation::GetCurrentCementLevel()) {
      record->MakeNewFileName();
    }
  }
  location->SaveLevelOrHint();
  Disable();
  location->SetStateIndex(PCementLevelLocation::EDITING);
}

int PCementMenuNewLevel::OnEvent(int groupId, int eventId, PDNode* sender,
                                 PEventParameter* parameter) {
  if (groupId == kMenuEventGroup && eventId == eButtonPressed) {
    const char* command = EventName(parameter);
    if (std::strcmp(command, "next") == 0) {
      Accept();
      return 1;
    }
    if (std::strcmp(command, "back") == 0) {
      // Nothing has to be undone here, since the typed name reaches the level only through Accept.
      Disable();
      BackToEditing();
      return 1;
    }
  }
  return PCementMenu::OnEvent(groupId, eventId, sender, parameter);
}

// ---------------------------------------------------------------------------------------
// Template chooser

PNODE_DESCRIPTION(PCementMenuSelectTemplate) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenuSelectTemplate",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementMenuSelectTemplate);

PNode* PCementMenuSelectTemplate::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PCementMenuSelectTemplate::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  if (GetStateIndex() == TRANSITION_IN) {
    Refill();
    SetSelectedNode(nullptr);
  }
}

const char* PCementMenuSelectTemplate::GetNodeText(PNode* node) {
  return node != nullptr ? node->GetName() : "";
}

const char* PCementMenuSelectTemplate::GetSelectedText(PNode* node) {
  if (node != nullptr && node->IsOfType(PCementLevelTemplate::s_typeId)) {
    // The text is kept in a member so that the pointer returned below stays valid after the call,
    // until the next one replaces it.
    m_selectedText = static_cast<PCementLevelTemplate*>(node)->GetInfoText();
  } else {
    m_selectedText = "None selected";
  }
  return m_selectedText.c_str();
}

void PCementMenuSelectTemplate::OnBack() {
  Disable();
  if (PMenuCharacter* entry = LocationMenu(PCementMenuNewLevel::s_typeId)) {
    entry->Enable();
  }
}

// ---------------------------------------------------------------------------------------
// Level browser

PNODE_DESCRIPTION(PCementMenuLoadLevel) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenuLoadLevel",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementMenuLoadLevel);

// The base browser is given a pointer to this list, so what BeginRefill puts into it is seen
// without setting it again.
PCementMenuLoadLevel::PCementMenuLoadLevel() { SetNodeList(&m_records); }

PNode* PCementMenuLoadLevel::Clone(PNode* target) {
  return PCloneFromRows<PCementMenuNodeBrowser>(*this, target);
}

void PCementMenuLoadLevel::FinalCleanup() {
  PCementMenuNodeBrowser::FinalCleanup();
  // The listener is removed from the manager it was registered with, which m_workshopHeard
  // remembers, and not from whatever GetWorkshopManager returns by now.
  if (PDNode* workshop = m_workshopHeard.Get()) {
    workshop->DeregisterEventIdListener(PSteamWorkshopManager::kEventUpdateFinished, this);
  }
  m_workshopHeard = nullptr;
}

void PCementMenuLoadLevel::PostInitOnce(PDNode* group) {
  PCementMenuNodeBrowser::PostInitOnce(group);
  PCharacter* character = GetCharacter();
  auto* icon = character != nullptr
                   ? dynamic_cast<PObject*>(character->GetObjectByName("iconThumbnail"))
                   : nullptr;
  // If a link in the chain from icon to shape to material is missing, the material stays null and
  // SetThumbnail does nothing.
  PShape* shape = icon != nullptr ? icon->GetShape() : nullptr;
  m_thumbnail = shape != nullptr ? shape->GetMainMaterial() : nullptr;
  m_toggle = FindItem("btnWorkshopToggle");
  m_refresh = FindItem("btnRefresh");
  m_delete = FindItem("btnDelete");
  m_play = FindItem("btnPlay");
  m_edit = FindItem("btnEdit");
  m_highscores = FindItem("btnHighscores");
  m_loadingText = FindText("txtWorkshopLoading");
  // This has to come after the lookups above, since it changes the texts, buttons and thumbnail
  // found there.
  ShowLevel(nullptr);
  if (PSteamWorkshopManager* workshop = GetWorkshopManager()) {
    workshop->RegisterEventIdListener(PSteamWorkshopManager::kEventUpdateFinished, this);
    m_workshopHeard = workshop;
  }
  PreCacheTexture("iconCementNoThumb");
  PreCacheTexture("iconCementNewLevel");
}

void PCementMenuLoadLevel::SetButtonEnabled(PMenuItem* item, int enabled) {
  if (item != nullptr) {
    item->SetEnabled(enabled);
  }
}

void PCementMenuLoadLevel::SetThumbnail(const char* texture) {
  if (m_thumbnail != nullptr) {
    m_thumbnail->SetTextureName(texture);
  }
}

// Fills the list with path and time pairs for the current view, newest first. False means there is
// nothing to load: the workshop is absent or busy, or the local folder cannot be read or holds no
// level.
bool PCementMenuLoadLevel::GetLevelFiles(std::vector<SLevelFile>& files) {
  files.clear();
  if (s_workshopView != 0) {
    PSteamWorkshopManager* workshop = GetWorkshopManager();
    // While the manager is busy its list is not used. The event for the finished update causes
    // another refill.
    if (workshop == nullptr || workshop->IsBusy() != 0) {
      return false;
    }
    for (PSteamWorkshopFile* file : workshop->GetFiles()) {
      files.emplace_back(file->path.c_str(), int64_t(file->updated));
    }
  } else {
    const fs::path folder = fs::path(SaveFolder()) / "customLevels";
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
      return false;
    }
    for (const fs::directory_entry& entry : it) {
      std::error_code entryError;
      // Only files ending in exactly ".xml" count as levels. The error code overload keeps an
      // entry that cannot be examined from throwing.
      if (entry.is_directory(entryError) || entry.path().extension() != ".xml") {
        continue;
      }
      int64_t seconds = 0;
      // A file whose time cannot be read is left out, since the time decides its place in the
      // list.
      if (LastWriteSeconds(entry.path().string(), seconds)) {
        files.emplace_back(entry.path().string(), seconds);
      }
    }
    if (files.empty()) {
      return false;
    }
  }
  OrderNewestFirst(files);
  return true;
}

void PCementMenuLoadLevel::OrderNewestFirst(std::vector<SLevelFile>& files) {
  // The sort is stable: files with times 100, 300 and 300 come out as 300, 300, 100, with the two
  // equal ones in the order they had.
  std::stable_sort(files.begin(), files.end(),
                   [](const SLevelFile& a, const SLevelFile& b) { return a.second > b.second; });
}

// Puts the workshop's title, id, time, score, owner and played state over what the record read
// from its file. A record without a matching workshop file keeps its own values and is not marked
// as a workshop level.
void PCementMenuLoadLevel::ApplyWorkshopInfo(PCementLevel* record) {
  PSteamWorkshopManager* workshop = GetWorkshopManager();
  PSteamWorkshopFile* file =
      workshop != nullptr ? workshop->FindFileByLevelName(record->GetFileBaseName()) : nullptr;
  if (file == nullptr) {
    return;
  }
  record->SetLongName(file->title.c_str());
  PString id;
  id.Format("%lld", static_cast<long long>(file->publishedFileId));
  record->SetPublishedFileID(id.c_str());
  const time_t updated = time_t(file->updated);
  char stamp[64] = "";
  if (const char* text = std::ctime(&updated)) {
    // The text is copied at once because ctime returns a buffer that later calls overwrite. If it
    // returns null, the stamp stays empty.
    std::snprintf(stamp, sizeof stamp, "%s", text);
  }
  record->SetLastEditTimestamp(stamp);
  record->SetRating(file->score);
  record->SetOwner(file->owner);
  record->SetWorkshopLevel(1);
  record->SetWorkshopGroup(file->playedState);
}

// Rebuilds the list in three steps: the old custom records are removed and deleted, the files of
// the current view are loaded as new ones, and m_records is filled from the level array. The list
// and the selection are cleared first because both point at records the first step may delete.
void PCementMenuLoadLevel::BeginRefill() {
  m_records.Clear();
  m_selectedRecord = nullptr;
  auto* state = dynamic_cast<PGameState*>(GetCurrentGameState());
  if (state != nullptr) {
    PArray<PLevelInfo>& levels = state->GetLevelArray();
    // The loop runs backwards so that a removal moves only entries already visited. Removing entry
    // 2 of four moves entry 3 to place 2, and the loop goes on with 1.
    for (int i = levels.GetCount() - 1; i >= 0; --i) {
      PCementLevel* record = AsRecord(levels[i]);
      // The record named "cement" and the current level are kept, as the current one is still in
      // use. Records that are not custom stay too, since they do not come from these files.
      if (record != nullptr && record->GetCustom() != 0 &&
          std::strcmp(record->GetName(), "cement") != 0 && record != state->GetCurrentLevel()) {
        levels.RemoveAt(i);
        record->FinalCleanup();
        delete record;
      }
    }
    std::vector<SLevelFile> files;
    std::vector<PCementLevel*> byState[3];
    if (GetLevelFiles(files)) {
      for (const SLevelFile& file : files) {
        const PString name = BaseNameOf(file.first.c_str());
        std::error_code error;
        if (!fs::exists(file.first, error)) {
          if (s_workshopView != 0) {
            RefreshWorkshop();
            break;
          }
          continue;
        }
        // A workshop file whose base name is not plain is logged and left out. Files of the local
        // folder are not put to this test.
        if (s_workshopView != 0 && !IsPlainBaseName(name.c_str())) {
          PENGINE_ERROR("level browser: workshop file '%s' refused: %s", file.first.c_str(),
                        ContentPathRefusal(false));
          continue;
        }
        PCementLevel* record = PCementLevel::Load(file.first.c_str(), name.c_str(), true);
        if (record == nullptr) {
          continue;
        }
        record->SetCustom(1);
        if (s_workshopView != 0) {
          ApplyWorkshopInfo(record);
        }
        // The group is used as an index into three lists, so it is forced into 0 to 2: a 5 lands
        // in list 2 and a -1 in list 0.
        const int played = std::clamp(record->GetWorkshopGroup(), 0, 2);
        byState[played].push_back(record);
      }
    }
    // The groups follow each other from 0 to 2, each still newest first. With A (group 1, time
    // 30), B (group 0, time 20) and C (group 0, time 10) the order is B, C, A.
    for (auto& list : byState) {
      for (PCementLevel* record : list) {
        state->AddLevelInfo(record);
      }
    }
  }
  m_records.Add(nullptr);  // the new-level entry
  // Regular levels are listed only in the local view and only when the setting allows it.
  const bool regular = GetSettings()->GetAllowCementRegularLevels() != 0 && s_workshopView == 0;
  PArray<PLevelInfo>* levels = state != nullptr ? &state->GetLevelArray() : nullptr;
  for (int i = 0; levels != nullptr && i < levels->GetCount(); ++i) {
    PLevelInfo* info = (*levels)[i];
    PCementLevel* record = AsRecord(info);
    if (record != nullptr && std::strcmp(record->GetName(), "cement") != 0) {
      if (record->GetCustom() != 0 || regular) {
        // A record without a long name takes its plain name, so its entry is not blank.
        if (record->GetLongName()[0] == '\0') {
          record->SetLongName(record->GetName());
        }
        // The record gets a clone of the mission, not the game state's own node. ShowHighscores
        // does nothing for a record that has none.
        if (record->GetMission() == nullptr) {
          if (PNode* mission = state->FindMissionForLevel(record->GetName())) {
            record->SetMission(mission->Clone(nullptr));
          }
        }
        m_records.Add(record);
      }
      continue;
    }
    // A level is passed over when its name is already listed or when it is the current one; the
    // current level's info must not be deleted by the replacement below.
    if (!regular || info == nullptr || FindNode(info->GetName()) != nullptr ||
        info == state->GetCurrentLevel()) {
      continue;
    }
    PNode* mission = state->FindMissionForLevel(info->GetName());
    if (mission == nullptr) {
      continue;
    }
    auto* made = PCementLevel::CreateNamed(info->GetName());
    // With custom at 0 the record survives the removal at the next refill, and EventIn refuses to
    // delete a file for it.
    made->SetCustom(0);
    made->SetLongName(info->GetName());
    made->SetFileBaseName(info->GetName());
    made->SetMission(mission->Clone(nullptr));
    // Name, mission and layers have to be carried over here, since the level info is deleted
    // further down.
    for (int l = 0; l < info->GetLayers().GetCount(); ++l) {
      made->GetLayers().Add(info->GetLayers()[l].c_str());
    }
    state->PrepareLevelRecord(made);
    // The record takes the level info's place in the array.
    levels->RemoveAt(i);
    info->FinalCleanup();
    delete info;
    // AddLevelInfo puts the record at the end, from where it is moved to place i. Replacing B in
    // A, B, C goes: A, C, then A, C, M, then A, C, then A, M, C. The count is unchanged, so the
    // loop goes on correctly with C.
    state->AddLevelInfo(made);
    levels->RemoveAt(levels->GetCount() - 1);
    levels->Insert(i, made);
    m_records.Add(made);
  }
  ShowLevel(nullptr);
}

const char* PCementMenuLoadLevel::GetNodeText(PNode* node) {
  PCementLevel* record = AsRecord(node);
  return record != nullptr ? record->GetLongName() : "Create a new Level";
}

const char* PCementMenuLoadLevel::GetSelectedText(PNode* node) {
  PCementLevel* record = AsRecord(node);
  if (record == nullptr) {
    return "Create a new Level.";
  }
  // The name is passed as an argument and not as the format, so a percent sign in it is harmless.
  // The returned pointer holds until the next call.
  m_selectedText.Format("%s", record->GetLongName());
  return m_selectedText.c_str();
}

void PCementMenuLoadLevel::AddNodeEntry(PNode* node) {
  PMenuItemGridScroller* browser = GetBrowser();
  if (browser == nullptr) {
    return;
  }
  PCementLevel* record = AsRecord(node);
  PString icon("iconCementNewLevel");
  if (record != nullptr) {
    icon = record->HasThumbnail() ? record->GetThumbnailPath() : PString("iconCementNoThumb");
  }
  // The entry is keyed by the record's name, by which UpdateNewBadges finds the record again.
  browser->AddEntry(record != nullptr ? record->GetName() : "newLevel", GetNodeText(node),
                    icon.c_str(), 0.0f, 0.0f, 1.0f, 1.0f, 1);
  // The new entry is taken to be the last one, at count minus one. ShowNewBadge ignores it if no
  // item stands for that entry.
  ShowNewBadge(browser->GetItemOfEntryIndex(browser->GetNumEntries() - 1), record);
}

void PCementMenuLoadLevel::ShowNewBadge(PMenuItem* item, PCementLevel* record) {
  PCharacter* character = GetCharacter();
  if (item == nullptr || character == nullptr) {
    return;
  }
  PString badge;
  // The badge object is found by the item's name with "new" added: the item "slot3" has the badge
  // "slot3new". It shows only in the workshop view, for a record of group 0.
  badge.Format("%snew", item->GetName());
  if (auto* object = dynamic_cast<PObject*>(character->GetObjectByName(badge.c_str()))) {
    object->SetVisible(s_workshopView != 0 && record != nullptr && record->GetWorkshopGroup() == 0);
  }
}

// A badge belongs to an item and not to an entry. When the list moves to another line, an item can
// stand for a different entry, so each badge is worked out again from the entry it now shows.
void PCementMenuLoadLevel::UpdateNewBadges() {
  PMenuItemGridScroller* browser = GetBrowser();
  for (int i = 0; browser != nullptr && i < browser->GetNumEntries(); ++i) {
    if (PMenuItem* item = browser->GetItemOfEntryIndex(i)) {
      ShowNewBadge(item, AsRecord(FindNode(browser->GetEntryName(i))));
    }
  }
}

void PCementMenuLoadLevel::SetSelectedNode(PNode* node) {
  PCementMenuNodeBrowser::SetSelectedNode(node);
  ShowLevel(AsRecord(node));
}

// Makes the record the selected one and fits the texts, buttons and thumbnail to it. Null stands
// for the new-level entry, for which play, delete and highscores are disabled while edit stays
// usable, because EditLevel then creates a level.
void PCementMenuLoadLevel::ShowLevel(PCementLevel* record) {
  m_selectedRecord = record;
  const bool workshop = s_workshopView != 0;
  if (record != nullptr) {
    SetText("txtLevelName", record->GetLongName());
    SetText("txtDescription", record->GetInfoText().c_str());
    if (m_edit != nullptr) {
      // In the workshop view the button is labelled as a copy, because EditLevel copies the level
      // to the custom levels there and does not open it.
      m_edit->SetTextKey(workshop ? "/global/customLevelMenu/copy"
                                  : "/global/customLevelMenu/edit");
    }
    for (PMenuItem* item : {m_play, m_delete, m_highscores}) {
      SetButtonEnabled(item, 1);
    }
    if (record->HasThumbnail()) {
      PString texture = record->GetThumbnailPath();
      // The material gets the path without its extension, "thumbs/a" for "thumbs/a.png", while
      // AddNodeEntry hands the browser the full path.
      texture.CutExtension();
      SetThumbnail(texture.c_str());
    } else {
      SetThumbnail("iconCementNoThumb");
    }
  } else {
    SetText("txtLevelName", "/global/customLevelMenu/newLevel");
    SetText("txtDescription", "/global/customLevelMenu/newLevelText");
    if (m_edit != nullptr) {
      m_edit->SetTextKey("/global/customLevelMenu/edit");
    }
    for (PMenuItem* item : {m_play, m_delete, m_highscores}) {
      SetButtonEnabled(item, 0);
    }
    SetThumbnail("iconCementNewLevel");
  }
  // In the workshop view highscores are offered only for a record marked as a workshop level. In
  // the local view SetWorkshopView hides the button, and it is left alone here.
  if (m_highscores != nullptr && workshop) {
    const int shown = record != nullptr && record->GetWorkshopLevel() != 0 ? 1 : 0;
    m_highscores->SetVisible(shown);
    m_highscores->SetEnabled(shown);
  }
}

// The refresh button and the loading text exclude each other in the workshop view, and in the
// local view neither is shown.
void PCementMenuLoadLevel::ShowLoading(bool busy) {
  const bool workshop = s_workshopView != 0;
  if (m_refresh != nullptr) {
    m_refresh->SetVisible(workshop && !busy ? 1 : 0);
  }
  if (PCharacter* character = GetCharacter()) {
    if (auto* text = dynamic_cast<PObject*>(character->GetObjectByName("txtWorkshopLoading"))) {
      text->SetVisible(workshop && busy ? 1 : 0);
    }
  }
}

// Sets the view, its labels and its list. It is also called with the view unchanged, to load the
// list anew when the menu opens or the workshop is refreshed.
void PCementMenuLoadLevel::SetWorkshopView(int workshop) {
  s_workshopView = workshop != 0 ? 1 : 0;
  PSteamWorkshopManager* manager = GetWorkshopManager();
  const bool busy = manager != nullptr && manager->IsBusy() != 0;
  if (s_workshopView != 0) {
    if (m_toggle != nullptr) {
      m_toggle->SetText(Text("/global/customLevelMenu/btnToggleToLocal"));
    }
    if (m_delete != nullptr) {
      m_delete->SetTextKey("/global/customLevelMenu/unsubscribe");
    }
    ShowLoading(busy);
  } else {
    if (m_toggle != nullptr) {
      m_toggle->SetText(Text("/global/customLevelMenu/btnToggleToWorkshop"));
    }
    ShowLoading(false);
    if (m_highscores != nullptr) {
      m_highscores->SetVisible(0);
    }
    if (m_delete != nullptr) {
      m_delete->SetTextKey("/global/customLevelMenu/delete");
    }
    if (m_edit != nullptr) {
      m_edit->SetTextKey("/global/customLevelMenu/edit");
    }
  }
  if (busy) {
    // The first dot is added once this time has run down in FrameMove.
    m_loadingTimer = kLoadingDotTime;
  }
  // The refill comes last, because GetLevelFiles and ShowLevel read the view set above.
  Refill();
}

void PCementMenuLoadLevel::PlayLevel() {
  PCementLevel* record = m_selectedRecord;
  if (IsEnabled() == 0 || record == nullptr) {
    return;
  }
  // The start flag tells playing from editing: EditLevel sets it to 1 before it throws the same
  // event.
  GetSettings()->SetStartCement(0);
  if (record->GetWorkshopLevel() != 0) {
    PSteamWorkshopManager* workshop = GetWorkshopManager();
    PSteamWorkshopFile* file =
        workshop != nullptr ? workshop->FindFileByLevelName(record->GetFileBaseName()) : nullptr;
    if (workshop != nullptr) {
      workshop->SetFilePlayed(record->GetPublishedFileIDValue());
    }
    // The played state is changed both in the record and in the workshop's file entry. The next
    // refill builds new records from the file entries, so a change in the record alone would be
    // lost and the badge would return.
    if (record->GetWorkshopGroup() == PWorkshopFile::kPlayedNone) {
      record->SetWorkshopGroup(PWorkshopFile::kPlayed);
      if (file != nullptr) {
        file->playedState = PWorkshopFile::kPlayed;
      }
    }
  }
  PNodeEventParameter parameter(record);
  ThrowEventId(eCementEvent::kGroupId, eCementEvent::eLoadLevelRequested, this, &parameter);
}

void PCementMenuLoadLevel::EditLevel() {
  if (IsEnabled() == 0) {
    return;
  }
  // A workshop level is not edited in place. It is copied, and the local view is opened with the
  // copy among its files; the refill clears the selection and deletes old records, so the method
  // must return without touching the record again.
  if (s_workshopView != 0 && m_selectedRecord != nullptr) {
    m_selectedRecord->CopyToCustomLevels();
    SetWorkshopView(0);
    return;
  }
  GetSettings()->SetStartCement(1);
  PCementLevel* record = m_selectedRecord;
  // With no selection the new-level entry is meant, and a fresh record joins the level array
  // before the event asks for it to be loaded.
  if (record == nullptr) {
    record = PCementLevel::CreateNewLevel();
    if (auto* state = GetCurrentGameState()) {
      state->AddLevelInfo(record);
    }
  }
  // The browser shows the local levels when it is next opened, as the level being edited is a
  // local one.
  s_workshopView = 0;
  PNodeEventParameter parameter(record);
  ThrowEventId(eCementEvent::kGroupId, eCementEvent::eLoadLevelRequested, this, &parameter);
}

void PCementMenuLoadLevel::AskDelete() {
  PCementLevel* record = m_selectedRecord;
  if (record == nullptr) {
    return;
  }
  if (s_workshopView != 0) {
    if (PSteamWorkshopManager* workshop = GetWorkshopManager()) {
      // In the workshop view the button unsubscribes straight away, without the question asked for
      // a local file.
      workshop->Unsubscribe(record->GetFileBaseName());
    }
    return;
  }
  // The browser closes while the question is up. Either answer comes back to EventIn, which
  // enables it again.
  Disable();
  PMenuHelper* helper = GetLevelMenuHelper();
  if (helper == nullptr) {
    return;
  }
  PString title;
  FormatTextKey(title, "/global/customLevelMenu/deleteQueryTitle", {record->GetLongName()});
  helper->ShowDialogMenuWithTexts(title.c_str(), Text("/global/customLevelMenu/deleteQueryText"),
                                  this, "delete_confirm", "delete_cancel", GetMenu(),
                                  "/global/menu_hint/ok", "/global/menu_hint/yes",
                                  "/global/menu_hint/no");
}

void PCementMenuLoadLevel::EventIn(const char* name, PDNode* sender) {
  if (name != nullptr && std::strcmp(name, "delete_confirm") == 0) {
    PCementLevel* record = m_selectedRecord;
    // Only a custom level's own file, inside the save folder's custom levels, is deleted.
    const fs::path folder = fs::path(SaveFolder()) / "customLevels";
    if (record != nullptr && record->GetCustom() != 0 && record->GetWorkshopLevel() == 0 &&
        IsPlainBaseName(record->GetFileBaseName())) {
      const fs::path file = folder / (std::string(record->GetFileBaseName()) + ".xml");
      std::error_code error;
      // The removal also returns false when there was no such file, with no error set, so both
      // results are tested and logged alike.
      if (!fs::remove(file, error) || error) {
        PENGINE_ERROR("level browser: '%s' could not be deleted", file.string().c_str());
      }
    } else if (record != nullptr) {
      PENGINE_WARNING("level browser: '%s' is no custom level of the save folder: not deleted",
                      record->GetName());
    }
    // The keep flag is not set here, so enabling the menu refills the list and the deleted level
    // disappears from it.
    Enable();
  } else if (name != nullptr && std::strcmp(name, "delete_cancel") == 0) {
    // After a cancel nothing has changed, so the list and the selection are kept for the
    // reopening.
    m_keepList = 1;
    Enable();
  }
  PCementMenuNodeBrowser::EventIn(name, sender);
}

void PCementMenuLoadLevel::ShowHighscores() {
  PCementLevel* record = m_selectedRecord;
  if (record == nullptr || record->GetMission() == nullptr) {
    return;
  }
  PNodeEventParameter parameter(record);
  ThrowEventId(eCementEvent::kGroupId, eCementEvent::eHighscoresViewRequested, this, &parameter);
  // Coming back from the highscores, the browser keeps its list and selection and does not load
  // all levels again.
  m_keepList = 1;
}

void PCementMenuLoadLevel::RefreshWorkshop() {
  if (PSteamWorkshopManager* workshop = GetWorkshopManager()) {
    // The enumeration is started before the view is set, so that SetWorkshopView finds the manager
    // busy and shows the loading text. In the local view only the enumeration runs.
    workshop->StartFileEnumeration();
  }
  if (s_workshopView != 0) {
    SetWorkshopView(1);
  }
}

// Writes the text for the highlighted or pressed item and clears it for any other state, so no old
// tip stays behind when the highlight is gone.
void PCementMenuLoadLevel::UpdateToolTip() {
  PMenu* menu = GetMenu();
  PMenuItem* item = menu != nullptr ? menu->GetHighlightedItem() : nullptr;
  const int state = item != nullptr ? item->GetStateIndex() : -1;
  if (item == nullptr || state == PMenuItem::DISABLED ||
      (state != PMenuItem::HIGHLIGHTED && state != PMenuItem::PRESSED)) {
    SetText("txtTooltip", "");
    return;
  }
  const bool workshop = s_workshopView != 0;
  const char* longName = m_selectedRecord != nullptr ? m_selectedRecord->GetLongName() : nullptr;
  const PString name(item->GetName());
  PString text;
  if (name == PString("btnDelete") && workshop) {
    if (longName != nullptr) {
      FormatTextKey(text, "/global/customLevelMenu/btnUnsubscribe", {longName});
    }
  } else if (name == PString("btnWorkshopToggle")) {
    text = Text(workshop ? "/global/customLevelMenu/btnToggleToLocal"
                         : "/global/customLevelMenu/btnToggleToWorkshop");
  } else if (name == PString("btnEdit") && workshop && longName != nullptr) {
    FormatTextKey(text, "/global/customLevelMenu/btnCopy", {longName});
  } else {
    // Other items use their own name as the key, "/global/customLevelMenu/btnPlay" for "btnPlay".
    // The key is tested first, so an item without a text gets an empty tip.
    PString key("/global/customLevelMenu/");
    key += name.c_str();
    if (HasText(key.c_str())) {
      FormatTextKey(text, key.c_str(),
                    {longName != nullptr ? longName : Text("/global/customLevelMenu/newLevel")});
    }
  }
  SetText("txtTooltip", text.c_str());
}

void PCementMenuLoadLevel::FrameMove(float dt) {
  PCementMenuNodeBrowser::FrameMove(dt);
  if (IsEnabled() == 0) {
    return;
  }
  PSteamWorkshopManager* workshop = GetWorkshopManager();
  const bool busy = workshop != nullptr && workshop->IsBusy() != 0;
  // The block also runs while the timer is above zero and nothing is busy, so that the loading
  // text is taken away once the manager has finished.
  if (m_loadingTimer > 0.0f || busy) {
    m_loadingTimer -= dt;
    if (m_loadingTimer < 0.0f && busy) {
      const char* base = Text("/global/customLevelMenu/workshopLoading");
      m_loadingDots += ".";
      // The dots grow from one to five; the sixth empties the string, and the next step begins
      // again with one.
      if (m_loadingDots.GetLength() > 5) {
        m_loadingDots = "";
      }
      PString text(base);
      text += m_loadingDots.c_str();
      SetText("txtWorkshopLoading", text.c_str());
      ShowLoading(true);
      m_loadingTimer = kLoadingDotTime;
    } else if (!busy) {
      // With the timer at zero and nothing busy, the block is skipped in the following frames.
      m_loadingTimer = 0.0f;
      ShowLoading(false);
    }
  }
  if (GetSettings()->GetInputControls() == PControllerMaster::kPad) {
    PController* pad = GetControllerMaster()->GetActiveController();
    if (pad != nullptr && pad->WasButtonPressed(kPadPlay) != 0) {
      PlayLevel();
    } else if (pad != nullptr && pad->WasButtonPressed(kPadToggle) != 0) {
      ToggleView();
    }
  }
}

int PCementMenuLoadLevel::OnEvent(int groupId, int eventId, PDNode* sender,
                                  PEventParameter* parameter) {
  if (groupId == PSteamWorkshopManager::kWorkshopEventGroup &&
      eventId == PSteamWorkshopManager::kEventUpdateFinished) {
    // The finished update changes only the workshop's list, so in the local view the shown list
    // and the selection are left as they are.
    if (s_workshopView != 0) {
      Refill();
    }
    ShowLoading(false);
    return 1;
  }
  // The event is not used up here; it goes on to the base class at the end.
  if (groupId == kMenuEventGroup && eventId == eCurrentLineChanged) {
    UpdateNewBadges();
  }
  if (groupId == kMenuEventGroup &&
      (eventId == eHighlightChanged || eventId == eCurrentItemChanged)) {
    // The base class handles the event first, so the tip is made from the item and selection as
    // they stand afterwards.
    const int result = PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
    UpdateToolTip();
    return result;
  }
  // Commands are taken only from buttons. Presses sent by other items, such as those of the list,
  // go to the base class.
  if (groupId == kMenuEventGroup && eventId == eButtonPressed && sender != nullptr &&
      sender->IsOfType(PMenuItemButton::s_typeId)) {
    const PString command(EventName(parameter));
    if (command == PString("play")) {
      PlayLevel();
      return 1;
    }
    if (command == PString("edit")) {
      EditLevel();
      return 1;
    }
    if (command == PString("delete")) {
      AskDelete();
      return 1;
    }
    if (command == PString("workshopToggle")) {
      ToggleView();
      return 1;
    }
    if (command == PString("refresh")) {
      RefreshWorkshop();
      return 1;
    }
    if (command == PString("viewWorkshop")) {
      g_SteamManager.OpenWebPage(kWorkshopPage);
      return 1;
    }
    if (command == PString("highscores")) {
      ShowHighscores();
    }
  }
  return PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
}

void PCementMenuLoadLevel::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  if (GetStateIndex() == TRANSITION_IN) {
    // The keep flag holds for one opening only: it is read here and cleared below, so the next
    // opening loads the list again unless the flag has been set anew.
    if (m_keepList == 0) {
      SetWorkshopView(s_workshopView);
    }
    m_keepList = 0;
  }
}

void PCementMenuLoadLevel::OnBack() { Disable(); }

PNODE_PLAIN_DEFINE(PCementMenuPublish, PMenuCharacter, "CementMenuPublish");
