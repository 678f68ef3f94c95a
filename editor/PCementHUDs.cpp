/*
 * Runs two HUDs of the level editor: one to pick tools, their options and commands, one to show
 * the selection and the level's name. Both register as listeners in PostInitOnce, keep handles to
 * the nodes they listen to, and deregister from those in FinalCleanup. Command buttons reach
 * RunCommand through OnEvent, shortcuts through FrameMove; it acts on the current level location
 * or parks the command in m_pending until the level characters' post-frame event. List entries and
 * tools are matched by name. The selection HUD rebuilds its text or camera preview from the
 * location when the selection changes.
 */
#include "editor/PCementHUDs.h"

#include <cstring>

#include "editor/PCementBrowsers.h"
#include "editor/PCementHistory.h"
#include "editor/PCementLevel.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/PTextFormat.h"
#include "engine/game/PGameStateBase.h"
#include "gfx/text/P3DText.h"
#include "gfx/targets/PRenderTarget.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PControllerMaster.h"
#include "services/steam/CSteamManager.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace {

// The result is an empty string, not null, when the event has no parameter or one that is not a
// string, so that OnEvent can read the first character without a check.
const char* EventText(PEventParameter* parameter) {
  PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
  return text != nullptr ? text->GetText() : "";
}

// GetTrailingNumber answers -1 for a text that ends in no number. A command that ends in one picks
// a tool option by index: "option2" would mean option 2, whatever stands before the number.
bool HasTrailingNumber(const char* command) { return PString(command).GetTrailingNumber() != -1; }

PCementToolManager* Manager() { return PCementToolManager::GetInstance(); }

PCementTool* CurrentTool() {
  PCementToolManager* manager = Manager();
  return manager != nullptr ? manager->GetCurrentTool() : nullptr;
}

// Compares with GetName, which FillToolList also gives to the list entries, so an entry's name
// leads back to its tool. A null name or a missing manager finds nothing, and null tools are
// passed over.
PCementTool* FindToolByName(const char* name) {
  PCementToolManager* manager = Manager();
  for (int i = 0; manager != nullptr && name != nullptr && i < manager->GetToolCount(); ++i) {
    PCementTool* tool = manager->GetTool(i);
    if (tool != nullptr && std::strcmp(tool->GetName(), name) == 0) {
      return tool;
    }
  }
  return nullptr;
}

bool PlaysCementLevel() {
  PGameStateBase* state = GetCurrentGameState();
  return state != nullptr && state->GetPlayingCementLevel() != 0;
}

// The level hands out a plain PNode, but listeners are registered on a PDNode, hence the type
// check before the cast. Null means no level, no characters or a node of another type.
PDNode* LevelCharacters() {
  PLevel* level = GetCurrentLevel();
  PNode* characters = level != nullptr ? level->GetLevelCharacters() : nullptr;
  return characters != nullptr && characters->IsOfType(PDNode::s_typeId)
             ? static_cast<PDNode*>(characters)
             : nullptr;
}

// The entity of a char ref when it is an action camera or its target, else null.
PEntity* ActionCameraEntity(PDNode* node) {
  // Each step from the node to its entity leaves null when it fails, and the next step tests for
  // it, so a selected node of any type, or null, can be passed in.
  POCharRef* charRef = node != nullptr && node->IsOfType(POCharRef::s_typeId)
                           ? static_cast<POCharRef*>(node)
                           : nullptr;
  PDNode* entity = charRef != nullptr ? charRef->GetEntity() : nullptr;
  if (entity == nullptr || !entity->IsOfType(PEntity::s_typeId)) {
    return nullptr;
  }
  auto* found = static_cast<PEntity*>(entity);
  PStringArray& names = found->GetExtendedEntityNames();
  for (int i = 0; i < names.GetCount(); ++i) {
    if (names[i] == PString("ActionCamera") || names[i] == PString("ActionCameraTarget")) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Tools HUD

PNODE_DESCRIPTION(PCementHUDTools) {
  static constexpr PClassDescription kDescription{.typeName = "CementHUDTools",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementHUDTools);

PCementHUDTools::PCementHUDTools() { s_instance = this; }

// The check matters when another HUD was constructed after this one: s_instance then points to the
// later one and must survive this destructor.
PCementHUDTools::~PCementHUDTools() {
  if (s_instance == this) {
    s_instance = nullptr;
  }
}

PNode* PCementHUDTools::Clone(PNode* target) { return PCloneFromRows<PCementHUD>(*this, target); }

void PCementHUDTools::FinalCleanup() {
  PCementHUD::FinalCleanup();
  StopWaiting();
  // The listeners are taken off the nodes they were put on, which the handles remember. The
  // current manager or location may be another one by now, so asking for it again could miss the
  // old registration.
  if (PDNode* manager = m_managerHeard.Get()) {
    manager->DeregisterEventIdListener(eCementEvent::eCurrentToolChanged, this);
  }
  if (PDNode* location = m_locationHeard.Get()) {
    location->DeregisterEventIdListener(eCementEvent::eNodeSelectionChanged, this);
  }
  m_managerHeard = nullptr;
  m_locationHeard = nullptr;
}

// The order of the steps counts: the list must be filled and the option buttons collected before
// HighlightCurrentTool, which looks up the tool's item in the list and then refreshes those
// buttons.
void PCementHUDTools::PostInitOnce(PDNode* group) {
  PCementHUD::PostInitOnce(group);
  PMenuItem* list = FindNamedItem("toolsSelector");
  m_toolList = list != nullptr && list->IsOfType(PMenuItemGridScroller::s_typeId)
                   ? static_cast<PMenuItemGridScroller*>(list)
                   : nullptr;
  if (PCementToolManager* manager = Manager()) {
    manager->RegisterEventIdListener(eCementEvent::eCurrentToolChanged, this);
    m_managerHeard = manager;
  }
  if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    location->RegisterEventIdListener(eCementEvent::eNodeSelectionChanged, this);
    m_locationHeard = location;
  }
  FillToolList();
  m_optionButtons.Clear();
  // The search ends at the first missing number, so a button's place in m_optionButtons equals the
  // number in its name. With buttons 0, 1 and 3 in the menu, only 0 and 1 are collected; numbering
  // must have no gap.
  for (int i = 0;; ++i) {
    PString name;
    name.Format("toolOptionsButton%d", i);
    PMenuItem* button = FindNamedItem(name.c_str());
    if (button == nullptr) {
      break;
    }
    button->SetVisible(0);
    m_optionButtons.Add(button);
  }
  HighlightCurrentTool(CurrentTool());
}

// Button i shows option i. With 5 buttons and a tool of 3 options, buttons 0 to 2 get text and 3
// and 4 are hidden; options beyond the last button are not shown. Without a tool the count is 0,
// so the null tool is not reached.
void PCementHUDTools::RefreshToolOptions() {
  PCementTool* tool = CurrentTool();
  const int count = tool != nullptr ? tool->GetOptionCount() : 0;
  for (int i = 0; i < m_optionButtons.GetCount(); ++i) {
    PMenuItem* button = m_optionButtons[i];
    if (i < count) {
      button->SetVisible(1);
      button->SetText(tool->GetOptionText(i).c_str());
    } else {
      button->SetVisible(0);
    }
  }
}

void PCementHUDTools::RefreshInstanceOptions() {
  if (s_instance != nullptr) {
    s_instance->RefreshToolOptions();
  }
}

void PCementHUDTools::FillToolList() {
  if (m_toolList == nullptr) {
    return;
  }
  // m_currentItem points to an item of this list, so it is dropped before the entries are reset.
  // After a refill no tool is marked until HighlightCurrentTool runs again.
  m_currentItem = nullptr;
  m_toolList->ResetEntries();
  PCementToolManager* manager = Manager();
  for (int i = 0; manager != nullptr && i < manager->GetToolCount(); ++i) {
    PCementTool* tool = manager->GetTool(i);
    if (tool != nullptr && tool->GetHidden() == 0) {
      // The first argument is the key by which the entry is found again, in HighlightCurrentTool
      // and when it is selected; the second is the text for display. Passing the display name as
      // the key would break both lookups.
      m_toolList->AddEntry(tool->GetName(), tool->GetDisplayName().c_str(), "", 0.0f, 0.0f, 1.0f,
                           1.0f, 1);
    }
  }
  m_toolList->RefreshItems();
}

// The old item is released first, so at most one item is held by this HUD. A null tool, or a
// hidden one that has no entry in the list, leaves no item marked, but the texts and option
// buttons are still brought up to date.
void PCementHUDTools::HighlightCurrentTool(PCementTool* tool) {
  if (m_currentItem != nullptr) {
    m_currentItem->SetTouchHeld(0);
    m_currentItem = nullptr;
  }
  if (tool != nullptr && m_toolList != nullptr) {
    if (PMenuItem* item = m_toolList->GetItemOfEntryName(tool->GetName())) {
      item->SetTouchHeld(1);
      item->SetStateIndex(PMenuItem::PRESSED);
      m_currentItem = item;
    }
  }
  SetText("txtSelected", "");
  RefreshToolOptions();
}

// Built in up to three parts: the command's text, for undo and redo the description of the record
// concerned, and the shortcut's keys. If the last record created "Box", which has no entity, the
// line for "undo" is its text, then "Created Box", then "(CTRL+Z)".
PString PCementHUDTools::CommandToolTip(const char* command) const {
  PString line = CementPrefixedText("/global/cement/tooltip/", command);
  const bool undo = std::strcmp(command, "undo") == 0;
  if (undo || std::strcmp(command, "redo") == 0) {
    PCementHistoryManager* history = PCementHistoryManager::GetCurrent();
    // Undo would act on the current record and redo on the one after it, the same two that
    // UndoHistory and RedoHistory start with, so the tooltip names what the command will really
    // touch.
    PCementHistoryNode* record = history == nullptr ? nullptr
                                 : undo             ? history->GetCurrentRecord()
                                                    : history->GetNextRecord();
    if (record != nullptr) {
      PString text;
      text.Format("%s %s", line.c_str(), record->GetDescription());
      line = text;
    } else {
      // Without a manager or a record in that direction, another text replaces the whole line. The
      // shortcut's keys are still added below.
      line = CementPrefixedText("/global/cement/tooltip/", undo ? "noUndo" : "noRedo");
    }
  }
  for (const SShortcut& shortcut : kShortcuts) {
    if (std::strcmp(command, shortcut.command) == 0) {
      // The keys in the table begin with a space, so no separator is added here.
      line += shortcut.keys;
    }
  }
  return line;
}

void PCementHUDTools::ShowCommandToolTip(const char* command) {
  SetText("txtToolTip", CommandToolTip(command != nullptr ? command : "").c_str());
}

// A highlighted tool in the list goes before the menu's current item. Only when the list gives no
// known tool is the leaf item asked, and anything but a button empties the line.
void PCementHUDTools::UpdateToolTip() {
  if (m_toolList != nullptr) {
    const int highlighted = m_toolList->GetHighlightedEntryIndex();
    if (PCementTool* tool = FindToolByName(m_toolList->GetEntryName(highlighted))) {
      SetText("txtToolTip", tool->GetToolTipWithShortcut().c_str());
      return;
    }
  }
  PMenu* menu = GetMenu();
  PMenuItem* leaf = menu != nullptr ? menu->GetCurrentLeafItem() : nullptr;
  if (leaf == nullptr || !leaf->IsOfType(PMenuItemButton::s_typeId)) {
    SetText("txtToolTip", "");
    return;
  }
  const char* command = static_cast<PMenuItemButton*>(leaf)->GetPressedEvent();
  // Option buttons carry a number in their command and have no tooltip text of their own, so the
  // line is emptied instead of looking up a key for them.
  if (HasTrailingNumber(command)) {
    SetText("txtToolTip", "");
  } else {
    ShowCommandToolTip(command);
  }
}

// No location counts as not saved, which keeps "play", "menu" and "publish" from going on.
bool PCementHUDTools::Save() {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  return location != nullptr && location->SaveLevelOrHint();
}

// "delete", "undo" and "redo" are sorted out before the location is tested, since they are only
// stored here. All commands below that test may use the location without checking it again.
void PCementHUDTools::RunCommand(const char* command) {
  if (command == nullptr) {
    return;
  }
  const PString name(command);
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (name == PString("delete") || name == PString("undo") || name == PString("redo")) {
    Postpone(command);
  } else if (location == nullptr) {
    return;
  } else if (name == PString("play")) {
    // In SAVE_AS the name entry is open: the save is all "play" does then.
    if (Save() && location->GetStateIndex() != PCementLevelLocation::SAVE_AS) {
      location->PlayLevel();
    }
  } else if (name == PString("save")) {
    Save();
  } else if (name == PString("saveAs")) {
    location->SetStateIndex(PCementLevelLocation::SAVE_AS);
  } else if (name == PString("rename")) {
    location->SetStateIndex(PCementLevelLocation::RENAME);
  } else if (name == PString("thumbnail")) {
    location->SetScreenshotRequested(1);
  } else if (name == PString("setup")) {
    if (PMenuCharacter* setup =
            location->GetMenuCharacterByType(PCementMenuMissionSetup::s_typeId)) {
      setup->Enable();
    }
  } else if (name == PString("menu")) {
    // The editor is left only after a successful save; a failed one keeps it open so that the
    // edits are not lost. "publish" waits for the save in the same way.
    if (Save()) {
      location->QuitEditor();
    }
  } else if (name == PString("publish")) {
    if (Save()) {
      location->SetStateIndex(PCementLevelLocation::PUBLISH);
    }
  } else if (name == PString("editEntity")) {
    POCharRef* charRef = location->GetLastSelectedCharRef();
    PDNode* entity = charRef != nullptr ? charRef->GetEntity() : nullptr;
    // The cast relies on the type asked for in the call, and a null result stays null. The menu
    // opens only if the last selected char ref has a real PEntity; otherwise the command does
    // nothing.
    auto* editor = static_cast<PCementMenuAttributeEditor*>(
        location->GetMenuCharacterByType(PCementMenuAttributeEditor::s_typeId));
    if (entity != nullptr && entity->IsOfType(PEntity::s_typeId) && editor != nullptr) {
      editor->SetEntity(static_cast<PEntity*>(entity));
      editor->Enable();
    }
  } else if (name == PString("help")) {
    g_SteamManager.OpenWebPage(kHelpPage);
  }
}

// There is one slot, not a queue: "delete" followed by "undo" before the event runs only "undo".
void PCementHUDTools::Postpone(const char* command) {
  m_pending = command;
  PDNode* characters = LevelCharacters();
  if (characters == nullptr) {
    return;
  }
  // Already listening to these characters means nothing to register, so the event comes once. If
  // the level characters have changed, the old registration is removed before the new one is made.
  if (m_waitingOn.Get() != characters) {
    StopWaiting();
    characters->RegisterEventIdListener(eLevelCharacterEvent::ePostFrameMove, this);
    m_waitingOn = characters;
  }
}

void PCementHUDTools::StopWaiting() {
  if (PDNode* characters = m_waitingOn.Get()) {
    characters->DeregisterEventIdListener(eLevelCharacterEvent::ePostFrameMove, this);
  }
  m_waitingOn = nullptr;
}

void PCementHUDTools::RunPending() {
  // The command is copied and the slot and the listener are cleared before anything runs. If that
  // came afterwards, a command postponed during the run would be wiped out and its listener
  // removed.
  const PString command = m_pending;
  m_pending = "";
  StopWaiting();
  // Deleting does not ask for a history manager here; undo and redo are dropped quietly when there
  // is none.
  if (command == PString("delete")) {
    PCementLevelLocation::DeleteSelection(false);
  } else if (PCementHistoryManager* history = PCementHistoryManager::GetCurrent()) {
    if (command == PString("undo")) {
      history->UndoHistory();
    } else if (command == PString("redo")) {
      history->RedoHistory();
    }
  }
}

void PCementHUDTools::FrameMove(float dt) {
  PCementHUD::FrameMove(dt);
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  if (controller == nullptr) {
    return;
  }
  for (const SShortcut& shortcut : kShortcuts) {
    // The return ends the search, so two shortcuts pressed in one frame run only the earlier one
    // in the table: with buttons 66 and 67 both down, "delete" runs and "undo" does not.
    if (controller->WasButtonPressed(shortcut.button) != 0) {
      RunCommand(shortcut.command);
      return;
    }
  }
}

// Returns 1 for events dealt with here and hands the others to the base. Highlight and current
// item changes do both: they refresh the tooltip and then still go on to the base.
int PCementHUDTools::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eCementEvent::kGroupId && eventId == eCementEvent::eCurrentToolChanged) {
    PNode* node = parameter != nullptr && parameter->GetKind() == PEventParameter::kNode
                      ? static_cast<PNodeEventParameter*>(parameter)->GetValue()
                      : nullptr;
    // A parameter that is missing or is not a tool becomes null, which clears the mark in the list
    // rather than keeping the old one.
    HighlightCurrentTool(node != nullptr && node->IsOfType(PCementTool::s_typeId)
                             ? static_cast<PCementTool*>(node)
                             : nullptr);
    UpdateToolTip();
    return 1;
  }
  if (groupId == eLevelCharacterEvent::kGroupId &&
      eventId == eLevelCharacterEvent::ePostFrameMove) {
    RunPending();
    return 1;
  }
  if (groupId == kMenuEventGroup) {
    if (eventId == eHighlightChanged || eventId == eCurrentItemChanged) {
      UpdateToolTip();
    } else if (eventId == eButtonPressed && sender != nullptr &&
               sender->IsOfType(PMenuItemButton::s_typeId)) {
      const char* command = EventText(parameter);
      // A button without a command is still taken as handled, so the press does not reach the
      // base.
      if (command[0] == '\0') {
        return 1;
      }
      const int option = PString(command).GetTrailingNumber();
      if (option == -1) {
        RunCommand(command);
      } else if (PCementTool* tool = CurrentTool()) {
        tool->SelectOption(option);
        // The text is read again after SelectOption because choosing an option may change what it
        // says. Only the pressed button is updated here; a tool that changes its other options
        // calls RefreshInstanceOptions.
        static_cast<PMenuItem*>(sender)->SetText(tool->GetOptionText(option).c_str());
      }
      return 1;
    } else if (eventId == eScrollItemSelected) {
      if (PCementTool* tool = FindToolByName(EventText(parameter))) {
        // Manager() needs no check, as FindToolByName could only find the tool through it. The
        // list's mark is not moved here; that happens when eCurrentToolChanged arrives.
        Manager()->SetCurrentTool(tool);
      }
      UpdateToolTip();
      return 1;
    }
  }
  return PCementHUD::OnEvent(groupId, eventId, sender, parameter);
}

// ---------------------------------------------------------------------------------------
// Selection HUD

PNODE_DESCRIPTION(PCementHUDSelection) {
  static constexpr PClassDescription kDescription{.typeName = "CementHUDSelection",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementHUDSelection);

PNode* PCementHUDSelection::Clone(PNode* target) {
  return PCloneFromRows<PCementHUD>(*this, target);
}

void PCementHUDSelection::FinalCleanup() {
  PCementHUD::FinalCleanup();
  // Both registrations are removed from the location that was heard at the start, even if another
  // one is current by now.
  if (PDNode* location = m_locationHeard.Get()) {
    location->DeregisterEventIdListener(eCementEvent::eNodeSelectionChanged, this);
    location->DeregisterEventIdListener(eCementEvent::eLevelNameChanged, this);
  }
  m_locationHeard = nullptr;
}

// Every part of the HUD may be missing or of another type. It is then kept as null, and each later
// use tests for that, so a reduced layout still works with what it has.
void PCementHUDSelection::PostInitOnce(PDNode* group) {
  PCementHUD::PostInitOnce(group);
  m_selectedText = FindText("txtSelected");
  PCharacter* character = GetCharacter();
  PDNode* info = character != nullptr ? character->GetObjectByName("infoSwitch") : nullptr;
  m_infoSwitch = info != nullptr && info->IsOfType(PObjSwitch::s_typeId)
                     ? static_cast<PObjSwitch*>(info)
                     : nullptr;
  m_canvas = character != nullptr ? character->GetMaterialByName("canvasMat") : nullptr;
  if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    location->RegisterEventIdListener(eCementEvent::eNodeSelectionChanged, this);
    location->RegisterEventIdListener(eCementEvent::eLevelNameChanged, this);
    m_locationHeard = location;
  }
  // Outside a playing editor level the texts are left alone here and are first filled by the
  // selection and name events.
  if (PlaysCementLevel()) {
    UpdateSelectionInfo();
    UpdateLevelName();
  }
}

// The text is stored even when there is no text item to show it, so GetSelectionText reports it
// either way.
void PCementHUDSelection::SetSelectionText(const char* text) {
  m_text = text;
  if (m_selectedText != nullptr) {
    m_selectedText->SetText(text);
  }
}

void PCementHUDSelection::UpdateSelectionInfo() {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  const int count = location != nullptr ? location->GetSelectionCount() : 0;
  if (count == 0) {
    SetSelectionText(CementPrefixedText("/global/cement/HUDSelection/", "noSelection").c_str());
    return;
  }
  PCementLevelLocation::NotifyLevelEdited();  // the action cameras brought up to date
  PEntity* camera = nullptr;
  // The first action camera in selection order wins and ends the loop. One camera among several
  // selected objects is enough to show the preview instead of the count.
  for (int i = 0; i < count && camera == nullptr; ++i) {
    camera = ActionCameraEntity(location->GetSelected(i));
  }
  if (camera != nullptr) {
    ShowPreview(camera);
    return;
  }
  if (m_infoSwitch != nullptr) {
    // Child 0 replaces the preview, which ShowPreview puts up as child 1.
    m_infoSwitch->SetWhich(0);
  }
  PString text;
  if (count == 1) {
    PDNode* node = location->GetSelected(0);
    FormatTextKey(text, "/global/cement/HUDSelection/selected", {});
    PString line;
    // One object is named with its type: a node "Box" of type "CharRef" gives the translated word,
    // a colon, and "Box (CharRef)" on the next line. Several objects give only their number.
    line.Format(":\n%s (%s)\n", node->GetName(), node->GetTypeName());
    text += line;
  } else {
    FormatTextKey(text, "/global/cement/HUDSelection/selectedObjects", {count});
  }
  SetSelectionText(text.c_str());
}

// The argument must be a PEntity, since the cast is not checked; ActionCameraEntity has made sure
// of that for the one caller.
void PCementHUDSelection::ShowPreview(PNode* entity) {
  if (m_infoSwitch != nullptr) {
    m_infoSwitch->SetWhich(1);
  }
  auto* owner = static_cast<PEntity*>(entity);
  // The entity may be the camera or its target. Either behaviour holds the name of the camera in
  // the same attribute, so a selected target previews the camera it names.
  PBehaviour* behaviour = owner->GetBehaviour("actionCam");
  if (behaviour == nullptr) {
    behaviour = owner->GetBehaviour("actionCamTarget");
  }
  const void* value =
      behaviour != nullptr ? GetNodeFactory()->GetAttribute(behaviour, "CameraName") : nullptr;
  const char* cameraName = static_cast<const char*>(value);
  if (m_canvas == nullptr || cameraName == nullptr) {
    return;
  }
  // The canvas material is taken off the old render target before a new one is looked for. If no
  // target bears the camera's name, the material stays on none and m_previewTarget stays null.
  if (PRenderTarget* previous = m_previewTarget.Get()) {
    previous->RemoveMaterial(m_canvas);
  }
  m_previewTarget = nullptr;
  PLevel* level = GetCurrentLevel();
  for (int i = 0; level != nullptr && i < level->GetRenderTargets().GetCount(); ++i) {
    PNode* node = level->GetRenderTargets()[i];
    if (node != nullptr && node->IsOfType(PRenderTarget::s_typeId) &&
        std::strcmp(node->GetName(), cameraName) == 0) {
      m_previewTarget = static_cast<PRenderTarget*>(node);
      m_previewTarget->AddMaterial(m_canvas);
      break;
    }
  }
  const float aspect = GetSettings()->GetScreenAspectRatio();
  PCharacter* character = GetCharacter();
  auto* picture = character != nullptr
                      ? dynamic_cast<PObject*>(character->GetObjectByName("cameraPicture"))
                      : nullptr;
  if (aspect > 0.0f && picture != nullptr) {
    // Only the width is stretched: a 1920 by 1080 screen has a ratio of about 1.78, so the picture
    // becomes 1.78 times as wide as its base size. A ratio of zero or less would flatten or mirror
    // it, hence the test above.
    picture->SetScale(PVec3{aspect, 1.0f, 1.0f});
  }
}

void PCementHUDSelection::UpdateLevelName() {
  PCementLevel* record = PCementLevelLocation::GetCurrentCementLevel();
  SetText("txtLevelName", record != nullptr ? record->GetLongName() : "");
}

int PCementHUDSelection::OnEvent(int groupId, int eventId, PDNode* sender,
                                 PEventParameter* parameter) {
  if (groupId == eCementEvent::kGroupId && eventId == eCementEvent::eNodeSelectionChanged) {
    UpdateSelectionInfo();
    return 1;
  }
  if (groupId == eCementEvent::kGroupId && eventId == eCementEvent::eLevelNameChanged) {
    UpdateLevelName();
    return 1;
  }
  return PCementHUD::OnEvent(groupId, eventId, sender, parameter);
}
