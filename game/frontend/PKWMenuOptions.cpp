/*
 * Lets the player step through option values and keeps the changes in m_pending until they are
 * confirmed or dropped. Choosing a category refills m_shown, which supplies both the browser's
 * entries and the rows behind the step buttons. Events arrive in OnEvent, are mapped to an option
 * and a direction, and end in ChangeValue, which records the new value and rewrites the entry's
 * text. OnNext applies and saves the pending values, while OnBack discards them and restores the
 * options. Entering TRANSITION_IN must take the snapshot first, since OnBack relies on it.
 */
#include "game/frontend/PKWMenuOptions.h"

#include <cstdlib>
#include <cstring>

#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodePlain.h"
#include "engine/PSettings.h"
#include "engine/game/PGameStateBase.h"
#include "game/campaign/PMenuMissionOptions.h"
#include "game/frontend/FrontEndTargets.h"
#include "game/frontend/MenuNames.h"
#include "game/frontend/PMain.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/POptions.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"

PNODE_PLAIN_DEFINE(PKWMenuOptions, PCementMenuNodeBrowser, "KWMenuOptions");

namespace {

PMenuItem* ItemNamed(PMenuCharacter& menu, const char* name) {
  PCharacter* character = menu.GetCharacter();
  return character != nullptr ? dynamic_cast<PMenuItem*>(character->GetDependencyNodeByName(name))
                              : nullptr;
}

PString Numbered(const char* format, int n) {
  PString name;
  name.AppendFormat(format, n);
  return name;
}

PString TitleKey(const char* name) {
  PString key;
  key.AppendFormat("/global/menuOptions/%s/title", name != nullptr ? name : "");
  return key;
}

// The text of the key, or the fallback when the texts do not have it.
const char* TextOr(const PString& key, const char* fallback) {
  PRessourceMaster* texts = GetRessourceMaster();
  const char* text = texts != nullptr ? texts->GetText(key.c_str(), 0) : nullptr;
  return text != nullptr ? text : fallback;
}

int CountInMenu(POptionCategory* category) {
  int count = 0;
  for (POptionDef* def : category->GetOptionDefs()) {
    count += def != nullptr && def->GetInMenu() != 0 ? 1 : 0;
  }
  return count;
}

bool Begins(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

PString PKWMenuOptions::VersionText() {
  PString text;
  // __DATE__ and __TIME__ are fixed when this source is compiled, so they tell the age of this
  // object file and not of the last link.
  text.AppendFormat("%s %s\n", __DATE__, __TIME__);
  text += GetVersionString();
  return text;
}

void PKWMenuOptions::PostInitOnce(PDNode* group) {
  POptionsMaster* options = GetOptionsMaster();
  PBaseArray<POptionCategory>* categories =
      options != nullptr ? &options->GetCategories() : nullptr;
  m_firstCategoryButton = nullptr;
  // Buttons are numbered from 0 without gaps: the first missing number ends the loop, so with
  // "btnCat0", "btnCat1" and "btnCat3" the last one is not set up.
  for (int n = 0;; ++n) {
    PMenuItem* button = ItemNamed(*this, Numbered("btnCat%d", n).c_str());
    if (button == nullptr) {
      break;
    }
    POptionCategory* category =
        categories != nullptr && n < categories->GetCount() ? categories->GetAt(n) : nullptr;
    // A button without a category, or whose category has no option marked for the menu, is hidden,
    // so it can't lead to an empty list.
    const bool visible = category != nullptr && CountInMenu(category) > 0;
    button->SetVisible(visible ? 1 : 0);
    if (!visible) {
      continue;
    }
    button->SetText(TextOr(TitleKey(category->GetName()), category->GetName()));
    if (m_firstCategoryButton == nullptr) {
      m_firstCategoryButton = button;
    }
    // On this target the button takes over the position of a placeholder object: "btnCat2" moves
    // to where "btnCat2IOS" stands. If either object is missing, the button stays where it is.
    if (FrontEndTarget() == 5 && GetCharacter() != nullptr) {
      PString iosName = Numbered("btnCat%d", n);
      iosName += "IOS";
      auto* ios = dynamic_cast<PObject*>(GetCharacter()->GetObjectByName(iosName.c_str()));
      auto* own = dynamic_cast<PObject*>(GetCharacter()->GetObjectByName(button->GetName()));
      if (ios != nullptr && own != nullptr) {
        own->SetPosition(ios->GetPosition());
      }
    }
  }
  m_category = categories != nullptr && categories->GetCount() > 0 ? categories->GetAt(0) : nullptr;
  // The browser is given the address of m_shown, so BeginRefill can change the contents in place
  // without handing the list over again.
  SetNodeList(&m_shown);
  PCementMenuNodeBrowser::PostInitOnce(group);
  SetText("txtVersion", VersionText().c_str());
}

void PKWMenuOptions::BeginRefill() {
  // Clearing comes before the category check, so having no category leaves an empty list and not
  // the previous category's options.
  m_shown.Clear();
  if (m_category == nullptr) {
    return;
  }
  for (POptionDef* def : m_category->GetOptionDefs()) {
    if (def != nullptr && def->GetInMenu() != 0) {
      m_shown.Add(def);
    }
  }
}

void PKWMenuOptions::Refill() {
  PCementMenuNodeBrowser::Refill();
  UpdateStepButtons();
}

POptionDef* PKWMenuOptions::RowDef(int row) const {
  // The cast relies on BeginRefill putting nothing but POptionDef nodes into m_shown. Rows outside
  // the list, including the -1 that OnEvent uses for an unknown sender, give null, which
  // ChangeValue ignores.
  return row >= 0 && row < m_shown.GetCount() ? static_cast<POptionDef*>(m_shown.GetAt(row))
                                              : nullptr;
}

POptionDef* PKWMenuOptions::DefOfEntry(const char* name) const {
  return static_cast<POptionDef*>(FindNode(name));
}

void PKWMenuOptions::UpdateStepButtons() {
  // The list is filled anew only through the browser, so the rows follow the category.
  if (GetBrowser() == nullptr) {
    BeginRefill();
  }
  for (int row = 0; row < kStepRows; ++row) {
    POptionDef* def = RowDef(row);
    // With exactly two values both directions wrap to the same other value, so separate buttons
    // would add nothing.
    const int visible = def != nullptr && def->GetOptions().GetCount() > 2 ? 1 : 0;
    for (const char* format : {"btnIncrease%d", "btnDecrease%d"}) {
      if (PMenuItem* button = ItemNamed(*this, Numbered(format, row).c_str())) {
        button->SetVisible(visible);
      }
    }
  }
}

const char* PKWMenuOptions::GetPendingValue(const char* name) const {
  const auto found = m_pending.find(name != nullptr ? name : "");
  // The pointer refers to the string inside m_pending and is good only until that entry is changed
  // or the map is cleared.
  return found != m_pending.end() ? found->second.c_str() : nullptr;
}

PString PKWMenuOptions::GetValueText(POptionDef* def) const {
  if (def == nullptr) {
    return PString();
  }
  const char* pending = GetPendingValue(def->GetName());
  const char* value = pending != nullptr ? pending : def->GetValue();
  // An empty value would build the key "/global/menuOptions//title", so it is returned without a
  // lookup. The value itself must not be null, as its first character is read here.
  if (value[0] == '\0') {
    return PString(value);
  }
  return PString(TextOr(TitleKey(value), value));
}

PString PKWMenuOptions::EntryText(POptionDef* def, const char* valueText) {
  PString text;
  text.AppendFormat("%s - %s", TextOr(TitleKey(def->GetName()), def->GetName()), valueText);
  return text;
}

const char* PKWMenuOptions::GetNodeText(PNode* node) {
  auto* def = dynamic_cast<POptionDef*>(node);
  // The text is kept in a member because the caller gets a bare pointer; the next call overwrites
  // it.
  m_entryText = def != nullptr ? EntryText(def, GetValueText(def).c_str()) : PString();
  return m_entryText.c_str();
}

void PKWMenuOptions::SetEntryTextOf(POptionDef* def, const PString& text) {
  PMenuItemGridScroller* browser = GetBrowser();
  if (browser != nullptr && def != nullptr) {
    const int index = browser->GetEntryIndex(def->GetName());
    // The option may belong to a category that isn't listed now, in which case there is no entry
    // to rewrite.
    if (index >= 0) {
      browser->SetEntryText(index, text.c_str());
    }
  }
}

void PKWMenuOptions::ChangeValue(POptionDef* def, int step) {
  if (def == nullptr) {
    return;
  }
  PStringArray& values = def->GetOptions();
  const int count = values.GetCount();
  if (count == 0) {
    return;
  }
  const char* pending = GetPendingValue(def->GetName());
  // Stepping starts from the pending value, so repeated presses add up. With four values, 3 + 1 =
  // 4 wraps to 0 and 0 - 1 = -1 wraps to 3. A value not found counts as -1, so +1 leads to the
  // first value and -1 gives -2, which wraps to the last.
  int i = values.Find(pending != nullptr ? pending : def->GetValue()) + step;
  if (i >= count) {
    i = 0;
  } else if (i < 0) {
    i = count - 1;
  }
  // The pending value has to be stored before the entry text is built, because GetValueText looks
  // it up there.
  m_pending[def->GetName()] = values.GetAt(i).c_str();
  SetEntryTextOf(def, EntryText(def, GetValueText(def).c_str()));
  POptionsMaster* options = GetOptionsMaster();
  if (def->GetUpdateValueImmediately() == 0 || options == nullptr) {
    return;
  }
  // Setting one option can hand back a different one that it affected, whose entry then needs new
  // text as well.
  POptionDef* affected = options->SetOptionValue(def->GetName(), values.GetAt(i).c_str(), 0);
  if (affected != nullptr && affected != def) {
    SetEntryTextOf(affected, EntryText(affected, affected->GetValue()));
  }
}

void PKWMenuOptions::SelectCategory(int index, bool highlight) {
  POptionsMaster* options = GetOptionsMaster();
  if (options == nullptr || index < 0 || index >= options->GetCategories().GetCount()) {
    return;
  }
  m_category = options->GetCategories().GetAt(index);
  Refill();
  // Selecting the first entry moves the player into the list, so callers that only preview a
  // category pass false.
  if (highlight && GetBrowser() != nullptr) {
    GetBrowser()->SelectEntry(0);
  }
}

void PKWMenuOptions::OnNext() {
  POptionsMaster* options = GetOptionsMaster();
  bool restart = false;
  if (options != nullptr) {
    for (const auto& [name, value] : m_pending) {
      // Values are applied in the order of the option names, since std::map is sorted by key, and
      // not in the order the player changed them. The call stands apart from the || below so that
      // it still runs once a restart is known to be needed.
      POptionDef* def = options->SetOptionValue(name.c_str(), value.c_str(), 1);
      restart = restart || (def != nullptr && def->GetNeedsRestart() != 0);
    }
  }
  m_pending.clear();
  // A failed save is only logged: the values stay applied and the menu closes as usual.
  if (options != nullptr && !options->SaveOptionsFile()) {
    PENGINE_ERROR("options menu: the options file could not be saved");
  }
  Disable();
  PMenuHelper* helper = GetLevelMenuHelper();
  // When the hint opens, the return to the caller waits for its answer, which arrives in EventIn
  // as kRestartAnswer. If it can't be opened, the menu returns straight away.
  if (restart && helper != nullptr &&
      helper->ShowHintMenu("/global/menuOptions/restartDialog/title",
                           "/global/menuOptions/restartDialog/text", this, kRestartAnswer, nullptr,
                           "/global/menu_hint/ok") != 0) {
    return;
  }
  ReturnToCaller();
}

void PKWMenuOptions::OnBack() {
  m_pending.clear();
  if (POptionsMaster* options = GetOptionsMaster()) {
    // Dropping the pending values isn't enough, because ChangeValue has already applied the
    // options that update immediately.
    options->ApplyAllOptions();
  }
  Disable();
  ReturnToCaller();
}

void PKWMenuOptions::ReturnToCaller() {
  PLevelLocation* location = GetLevelLocation();
  if (location == nullptr) {
    return;
  }
  // The same menu serves two places: the front end goes back to its main menu state, other
  // locations get their pause menu enabled again. If no such menu exists, nothing is opened.
  if (location->IsOfType(PMain::s_typeId)) {
    location->SetStateIndex(PMain::MAIN_MENU);
  } else if (PMenuCharacter* pause =
                 location->GetMenuCharacterByType(PMenuMissionOptions::s_typeId)) {
    pause->Enable();
  }
}

void PKWMenuOptions::EventIn(const char* name, PDNode* sender) {
  PCementMenuNodeBrowser::EventIn(name, sender);
  if (name != nullptr && std::strcmp(name, kRestartAnswer) == 0) {
    Disable();
    ReturnToCaller();
  }
}

int PKWMenuOptions::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId != eMenuEvent::kGroupId || IsEnabled() == 0) {
    return PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
  }
  PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
  const char* command = text != nullptr ? text->GetText() : "";
  PMenuItemGridScroller* browser = GetBrowser();
  if (eventId == eMenuEvent::eButtonPressed) {
    const bool right = std::strcmp(command, "key_right") == 0;
    // Left and right change a value only while the list has the highlight. This branch doesn't
    // return, so the base class still receives the key.
    if ((right || std::strcmp(command, "key_left") == 0) && browser != nullptr &&
        browser->GetStateIndex() == PMenuItem::HIGHLIGHTED) {
      ChangeValue(DefOfEntry(browser->GetEntryName(browser->GetHighlightedEntryIndex())),
                  right ? 1 : -1);
    } else if (Begins(command, "cat_")) {
      // The number at the end of the command is the category's index counted from 0, so "cat_2"
      // picks the third one. With a gamepad the highlight moves on to the first entry.
      SelectCategory(TrailingNumber(command), GetSettings()->GetUseGamePad() != 0);
      return 1;
    } else if (std::strcmp(command, "increase") == 0 || std::strcmp(command, "decrease") == 0) {
      auto* button = dynamic_cast<PMenuItem*>(sender);
      const int row = button != nullptr ? TrailingNumber(button->GetName()) : -1;
      // The row comes from the button's name, so "btnIncrease3" steps row 3. Only two commands get
      // here, and their first letter tells them apart.
      ChangeValue(RowDef(row), command[0] == 'i' ? 1 : -1);
    }
  } else if (eventId == eMenuEvent::eScrollItemSelected) {
    ChangeValue(DefOfEntry(command), 1);
    return 1;
  } else if (eventId == eMenuEvent::eHighlightChanged && GetSettings()->GetUseGamePad() != 0) {
    auto* button = dynamic_cast<PMenuItemButton*>(sender);
    if (button != nullptr && Begins(button->GetPressedEvent(), "cat_")) {
      // With a gamepad, merely moving over a category button already shows its options; false
      // leaves the highlight on the buttons.
      SelectCategory(TrailingNumber(button->GetPressedEvent()), false);
      return 1;
    }
  }
  return PCementMenuNodeBrowser::OnEvent(groupId, eventId, sender, parameter);
}

void PKWMenuOptions::OnStateChanged() {
  PCementMenuNodeBrowser::OnStateChanged();
  if (GetStateIndex() != TRANSITION_IN) {
    return;
  }
  if (POptionsMaster* options = GetOptionsMaster()) {
    // The snapshot must precede the first ChangeValue, or OnBack would restore values that were
    // already altered.
    options->StoreInitialValues();
  }
  m_pending.clear();
  Refill();
  if (m_firstCategoryButton != nullptr) {
    if (PMenuItemGridScroller* browser = GetBrowser()) {
      browser->SetHighlightedChildIndex(1);
    }
    if (PMenu* menu = GetMenu()) {
      menu->SetCurrentItem(m_firstCategoryButton);
    }
  }
}
