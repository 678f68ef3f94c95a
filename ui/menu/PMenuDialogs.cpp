/*
 * Binds two message panels to characters of the current level: a modal box with an OK button or a
 * yes/no pair, and a warning panel without buttons. Setup finds the character by name, hides it
 * and keeps handles to its parts; without a character, Show and SetTexts return 0. For the box,
 * Show stores target and event names before the menu helper activates it, and a press or Back ends
 * in AnswerButton, which leaves the dialog first and sends the event last. The warning panel is
 * drawn by the helper in two steps around the level's queues.
 */
#include "ui/menu/PMenuDialogs.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "gfx/PRessourceMaster.h"
#include "gfx/camera/PCamera.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "ui/menu/IMenuLayerRender.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"

namespace {

// The level character of that name in the current level, or null.
PCharacter* FindLevelCharacter(const char* name) {
  PMainGroup* main = GetGlobalMainGroup();
  PLevel* level = main != nullptr ? main->GetLevel() : nullptr;
  PNode* node = level != nullptr ? LevelContents().GetLevelNode(*level, ILevelContents::kCharacters)
                                 : nullptr;
  // The characters node arrives as a plain PNode, so its type id is checked before the static_cast
  // below.
  if (node == nullptr || !node->IsOfType(PLevelCharacters::s_typeId)) {
    return nullptr;
  }
  return static_cast<PLevelCharacters*>(node)->GetCharacterByName(name);
}

// The character's char ref shows or hides the character.
void SetCharacterVisible(PCharacter* character, int visible) {
  if (POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr) {
    charRef->SetVisible(visible);
  }
}

// The 3D text of the character's object of that name, emptied; null when there is none.
P3DText* FindText(PCharacter* character, const char* name) {
  // The character must not be null here; both Setup functions check it first. A missing node needs
  // no check of its own, as dynamic_cast turns null into null.
  auto* object = dynamic_cast<PObject*>(character->GetNodeByName(name));
  auto* text = object != nullptr ? dynamic_cast<P3DText*>(object->GetShape()) : nullptr;
  if (text != nullptr) {
    text->SetTextKey("");
    text->SetText("");
  }
  return text;
}

// Both texts shown ("" for null), where there are shapes.
void ShowTexts(P3DText* headText, const char* head, P3DText* messageText, const char* message) {
  for (auto [shape, text] : {std::pair{headText, head}, std::pair{messageText, message}}) {
    if (shape != nullptr) {
      shape->SetText(text != nullptr ? text : "");
    }
  }
}

// The text of the key, "" for a missing one.
const char* TextOfKey(const char* key) {
  const char* text = key != nullptr ? GetRessourceMaster()->GetText(key, 0) : nullptr;
  return text != nullptr ? text : "";
}

// The head of a dialog: the key's text, or the dialog's own "title" without a key.
PString HeadText(const char* headKey, const char* dialogName) {
  if (headKey != nullptr && headKey[0] != '\0') {
    return PString(TextOfKey(headKey));
  }
  PString key;
  // The dialog's name becomes part of the key, so SetName must have run first: "menu_warning"
  // gives "/global/menu_warning/title".
  key.Format("/global/%s/title", dialogName);
  return PString(TextOfKey(key.c_str()));
}

// The node of the handle as the class it was stored as.
template <class T>
T* As(const PNodeHandle<PNode>& handle) {
  // The cast is unchecked and relies on Setup having stored a node of class T in that handle. An
  // empty handle gives null.
  return static_cast<T*>(handle.Get());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// PMenuHint

P3DText* PMenuHint::GetHeadText() const { return As<P3DText>(m_head); }
P3DText* PMenuHint::GetMessageText() const { return As<P3DText>(m_message); }

void PMenuHint::Setup() {
  PCharacter* character = FindLevelCharacter("menuDialog");
  m_character = character;
  if (character != nullptr) {
    SetCharacterVisible(character, 0);
    m_head = FindText(character, "textHead");
    m_message = FindText(character, "textMessage");
    for (int i = 0; i < kButtonCount; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "btn%d", i);
      PNode* node = character->GetNodeByName(name);
      // A node of that name but of another type counts as missing, and its slot stays null. The
      // later loops over the buttons therefore test each slot.
      auto* button = node != nullptr && node->IsOfType(PMenuItem::s_typeId)
                         ? static_cast<PMenuItem*>(node)
                         : nullptr;
      m_buttons[i] = button;
      if (button != nullptr) {
        AddMenuItem(button);
        button->SetLayout(PMenuItem::kHorizontal);
      }
    }
    if (P3DText* message = GetMessageText()) {
      // This is the unscaled width: ScaleMessageWidth multiplies it and Show restores it. Without
      // a message text the member keeps its default of 1.
      m_messageWidth = message->GetFlowBoxWidth();
    }
    GetItemContainer()->SetLayout(PMenuItem::kHorizontal);
  }
  PMenu::Setup();
}

PMenuItem* PMenuHint::GetButton(int index) const {
  return index >= 0 && index < kButtonCount ? m_buttons[index].Get() : nullptr;
}

void PMenuHint::Activate() {
  PMenu::Activate();
  SetCharacterVisible(As<PCharacter>(m_character), 1);
}

void PMenuHint::DeActivate() {
  PMenu::DeActivate();
  SetCharacterVisible(As<PCharacter>(m_character), 0);
  SetCurrentContextMenu(nullptr);
}

int PMenuHint::Show(const char* head, const char* message, PDNode* target, const char* okEvent,
                    const char* yesEvent, const char* noEvent, int twoButtons, const char* okText,
                    const char* yesText, const char* noText, int defaultNo) {
  if (IsDialogInitialized() == 0) {
    // A refused show also forgets the previous target and event names, so nothing of an earlier
    // dialog stays stored.
    m_target = nullptr;
    for (PString& event : m_events) {
      event = "";
    }
    return 0;
  }
  m_target = target;
  // A null event name is stored as "". AnswerButton still sends that empty name to the target.
  m_events[0] = okEvent != nullptr ? okEvent : "";
  m_events[1] = yesEvent != nullptr ? yesEvent : "";
  m_events[2] = noEvent != nullptr ? noEvent : "";
  ShowTexts(GetHeadText(), head, GetMessageText(), message);
  // Indexed like the buttons, OK, yes, no: one button gives {1, 0, 0}, two give {0, 1, 1}.
  const int enabled[kButtonCount] = {twoButtons != 0 ? 0 : 1, twoButtons != 0 ? 1 : 0,
                                     twoButtons != 0 ? 1 : 0};
  for (int i = 0; i < kButtonCount; ++i) {
    if (PMenuItem* button = m_buttons[i].Get()) {
      button->SetEnabled(enabled[i]);
      button->SetVisible(enabled[i]);
      button->SetActive(enabled[i] != 0);
    }
  }
  // The start button is 2 (no) or 1 (yes) in a two-button dialog, depending on defaultNo. With one
  // button it is 0, whatever defaultNo says.
  SetCurrentItem(GetButton(twoButtons != 0 ? (defaultNo != 0 ? 2 : 1) : 0));
  const bool keys = yesText != nullptr && std::strstr(yesText, "global") != nullptr;
  const char* captions[kButtonCount] = {okText, yesText, noText};
  for (int i = 0; i < kButtonCount; ++i) {
    PMenuItem* button = m_buttons[i].Get();
    if (button == nullptr) {
      continue;
    }
    const char* caption = captions[i] != nullptr ? captions[i] : "";
    if (keys) {
      button->SetTextKey(caption);
    } else {
      button->SetText(caption);
    }
  }
  if (P3DText* text = GetMessageText()) {
    // Undoes a ScaleMessageWidth made for an earlier message.
    text->SetFlowBoxWidth(m_messageWidth);
  }
  return 1;
}

int PMenuHint::ShowByTextKeys(const char* headKey, const char* messageKey, PDNode* target,
                              const char* okEvent, const char* yesEvent, const char* noEvent,
                              int twoButtons, const char* okText, const char* yesText,
                              const char* noText, int defaultNo) {
  // Refused before anything is touched: unlike a Show without a character, this keeps the stored
  // target and events.
  if (messageKey == nullptr || messageKey[0] == '\0') {
    return 0;
  }
  const PString head = HeadText(headKey, GetName());
  const PString message(TextOfKey(messageKey));
  return Show(head.c_str(), message.c_str(), target, okEvent, yesEvent, noEvent, twoButtons, okText,
              yesText, noText, defaultNo);
}

void PMenuHint::ReturnToMenu() {
  PMenuHelper* helper = GetMenuHelper();
  if (helper == nullptr) {
    return;
  }
  // The return menu is read before the switch, because the switch can deactivate this dialog and
  // DeActivate clears it.
  if (PMenu* back = GetCurrentContextMenu()) {
    helper->SwitchToMenu(back, 0);
  } else {
    helper->SetFinished();
  }
}

void PMenuHint::ScaleMessageWidth(float factor) {
  if (P3DText* text = GetMessageText()) {
    // The factor applies to the stored width, not to the current one, so scaling by 0.5 twice
    // still gives half the width and not a quarter.
    text->SetFlowBoxWidth(m_messageWidth * factor);
  }
}

int PMenuHint::HandleInput(const PMenuInput& input, float dt) {
  if ((input.flags & PMenuInput::kBack) == 0 || !GetActive()) {
    return PMenu::HandleInput(input, dt);
  }
  PMenuItem* no = GetButton(2);
  // Show leaves button 2 active in a two-button dialog alone, so its active state tells the two
  // kinds apart: Back means no there and OK otherwise.
  PMenuItem* answer = no != nullptr && no->GetActive() ? no : GetButton(0);
  if (answer == nullptr || !answer->GetActive()) {
    return PMenu::HandleInput(input, dt);
  }
  AnswerButton(answer);
  return 1;
}

bool PMenuHint::AnswerButton(PDNode* sender) {
  int index = -1;
  for (int i = 0; i < kButtonCount; ++i) {
    // The null test matters: a null sender would otherwise equal the empty slot of a missing
    // button and count as a press of it.
    if (sender != nullptr && sender == m_buttons[i].Get()) {
      index = i;
    }
  }
  if (index < 0) {
    return false;
  }
  // A button that sends both its press events answers once: the first leaves the dialog.
  PMenuHelper* helper = GetMenuHelper();
  if (helper == nullptr || helper->GetCurrentMenu() != this) {
    // True means that the sender is one of the buttons, not that an event was sent. The callers
    // then treat a repeated press as handled.
    return true;
  }
  // The event name outlives the return: a handler may show the dialog again.
  const PString event = m_events[index];
  // The target is read before the return for the same reason as the event name: the menu change
  // calls script and throws an event, and either may lead to a new Show.
  PDNode* target = m_target.Get();
  ReturnToMenu();
  // Without a target the dialog still closes, and no event is sent.
  if (target != nullptr) {
    target->EventIn(event.c_str(), sender);
  }
  return true;
}

void PMenuHint::EventIn(const char* name, PDNode* sender) {
  if (name != nullptr && std::strcmp(name, "pressed") == 0 && AnswerButton(sender)) {
    return;
  }
  // Swallowed so that the dialog cannot be left without an answer. Back gets its answer in
  // HandleInput instead.
  if (name != nullptr && std::strcmp(name, "menu_exit") == 0) {
    return;
  }
  PMenu::EventIn(name, sender);
}

int PMenuHint::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == kMenuEventGroup && eventId == eButtonPressed && AnswerButton(sender)) {
    return 1;
  }
  return PMenu::OnEvent(groupId, eventId, sender, parameter);
}

// ---------------------------------------------------------------------------------------
// PMenuWarning

P3DText* PMenuWarning::GetHeadText() const { return As<P3DText>(m_head); }
P3DText* PMenuWarning::GetMessageText() const { return As<P3DText>(m_message); }
PObjSwitch* PMenuWarning::GetIconSwitch() const { return As<PObjSwitch>(m_icon); }

void PMenuWarning::Setup() {
  PCharacter* character = FindLevelCharacter("menuWarning");
  m_character = character;
  if (character != nullptr) {
    SetCharacterVisible(character, 0);
    m_head = FindText(character, "textHead");
    m_message = FindText(character, "textMessage");
    PNode* icon = character->GetNodeByName("iconSwitch");
    // As<PObjSwitch> casts this handle unchecked later, so a node of another type is stored as
    // null.
    m_icon = icon != nullptr && icon->IsOfType(PObjSwitch::s_typeId)
                 ? static_cast<PObjSwitch*>(icon)
                 : nullptr;
  }
  PMenu::Setup();
}

int PMenuWarning::SetTexts(const char* head, const char* message) {
  if (IsPanelInitialized() == 0) {
    return 0;
  }
  ShowTexts(GetHeadText(), head, GetMessageText(), message);
  return 1;
}

int PMenuWarning::SetTextsByKeys(const char* headKey, const char* messageKey) {
  if (messageKey == nullptr || messageKey[0] == '\0' || IsPanelInitialized() == 0) {
    return 0;
  }
  const PString head = HeadText(headKey, GetName());
  return SetTexts(head.c_str(), TextOfKey(messageKey));
}

void PMenuWarning::SetIcon(const char* name) {
  // A panel without an icon switch, or a null name, leaves the icon as it is.
  if (PObjSwitch* icon = GetIconSwitch(); icon != nullptr && name != nullptr) {
    icon->SetWhichByName(name);
  }
}

void PMenuWarning::ShowCharacter(int visible) {
  SetCharacterVisible(As<PCharacter>(m_character), visible);
}

void PMenuWarning::RenderBackground(PNode* camera) {
  PCharacter* character = As<PCharacter>(m_character);
  if (character == nullptr) {
    return;
  }
  ShowCharacter(1);
  // As the render queues draw a character's shapes: with its char ref as the pass and under
  // the lights of each shape's lighting kind (an unlit panel drawn under the level's lights
  // would come out black).
  POCharRef* charRef = character->GetCharRef();
  const std::uint32_t mask = GetRenderPassMask();
  auto* view = dynamic_cast<PCamera*>(camera);
  PNodeHandleArray<PShape>& shapes = character->GetShapes();
  for (int i = 0; i < shapes.GetCount(); ++i) {
    PShape* shape = shapes.Get(i);
    // Shapes without a flag of the current render pass are skipped.
    if (shape != nullptr && shape->HasSurfaceFlags(mask)) {
      MenuLayerRender().RenderShape(view, shape, charRef);
    }
  }
  // The panel is visible just for the length of this call. The helper draws the level's queues
  // next and then calls DrawTexts, which shows the character again for its own drawing.
  ShowCharacter(0);
}

void PMenuWarning::DrawTexts(PNode* camera) {
  auto* view = dynamic_cast<PCamera*>(camera);
  ShowCharacter(1);
  if (P3DText* text = GetMessageText()) {
    text->Render(view);
  }
  if (P3DText* text = GetHeadText()) {
    text->Render(view);
  }
  ShowCharacter(0);
}
