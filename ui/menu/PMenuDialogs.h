#pragma once
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "ui/menu/PMenu.h"

class P3DText;
class PCharacter;
class PMenuItem;
class PObjSwitch;

// The game's modal message box, embedded in the level's menu helper: the level character
// "menuDialog" with a head text ("textHead"), a message text ("textMessage") and either one
// OK button ("btn0") or yes/no buttons ("btn1", "btn2"). A pressed button returns to the menu
// that opened the dialog and sends the button's event name to the target node; "menu_exit"
// does not close it. Without the character the dialog stays uninitialised and refuses to
// show. Main thread only.
class PMenuHint : public PMenu {
 public:
  static constexpr int kButtonCount = 3;

  PMenuHint() = default;

  // The character hidden; texts and buttons found (buttons laid out horizontally); the
  // menu's own set-up. Uninitialised without "menuDialog".
  void Setup() override;
  // The menu's activation, then the character is shown.
  void Activate() override;
  // The menu's deactivation, the character hidden, no return menu.
  void DeActivate() override;
  // A button's "pressed": back to the return menu, then the target gets the button's event.
  // "menu_exit" is ignored; other events go to the menu's.
  void EventIn(const char* name, PDNode* sender) override;
  // Back (Escape, pad B) answers as the "no" button does, or as OK in a dialog of one button;
  // other input goes to the menu's.
  int HandleInput(const PMenuInput& input, float dt) override;
  // A plain item's eButtonPressed from one of the buttons answers as its "pressed" does.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // Stores target and events, sets texts, enables the buttons of the kind and captions them
  // (text keys when the yes text holds "global", else literal). 0 (target and events
  // cleared) when not initialised.
  int Show(const char* head, const char* message, PDNode* target, const char* okEvent,
           const char* yesEvent, const char* noEvent, int twoButtons, const char* okText,
           const char* yesText, const char* noText, int defaultNo);
  // Show with head and message looked up by key (an empty head key: "/global/menu_hint/
  // title"); 0 for an empty message key.
  int ShowByTextKeys(const char* headKey, const char* messageKey, PDNode* target,
                     const char* okEvent, const char* yesEvent, const char* noEvent, int twoButtons,
                     const char* okText, const char* yesText, const char* noText, int defaultNo);
  // The helper switches to the return menu without sound, or finishes without one.
  void ReturnToMenu();
  // Message flow-box width := stored width x factor.
  void ScaleMessageWidth(float factor);

  int IsDialogInitialized() const { return m_character.Get() != nullptr ? 1 : 0; }
  PMenuItem* GetButton(int index) const;
  P3DText* GetHeadText() const;
  P3DText* GetMessageText() const;
  PDNode* GetTarget() const { return m_target.Get(); }

 private:
  PNodeHandle<PDNode> m_target;
  PString m_events[kButtonCount];
  PNodeHandle<PMenuItem> m_buttons[kButtonCount];
  PNodeHandle<PNode> m_character;  // PCharacter
  PNodeHandle<PNode> m_head;       // P3DText
  PNodeHandle<PNode> m_message;    // P3DText
  // While the dialog is the current menu: back to the return menu, then the event of the
  // button to the target; false for a sender that is none of the buttons.
  bool AnswerButton(PDNode* sender);

  float m_messageWidth = 1.0f;
};

// A warning panel of the menu helper: the level character "menuWarning" with a head and a
// message text and an icon switch ("iconSwitch"); no buttons, never the current menu. The
// helper draws its background before the screen layer and its texts after it.
// Main thread only.
class PMenuWarning : public PMenu {
 public:
  PMenuWarning() = default;

  // Nothing.
  void FrameMove(float dt) override {}
  void EventIn(const char* name, PDNode* sender) override {}
  // The character hidden; texts and icon switch found; the menu's own set-up.
  void Setup() override;

  // 0 when not initialised; else both texts ("" for null), 1.
  int SetTexts(const char* head, const char* message);
  // Texts by key (an empty head key: "/global/menu_warning/title"); 0 for an empty message
  // key or when not initialised.
  int SetTextsByKeys(const char* headKey, const char* messageKey);
  // The icon switch shows its child of that name.
  void SetIcon(const char* name);
  // The character shown, every shape of it in the render-pass mask drawn (through the current
  // camera, which the helper sets to this one), the character hidden again.
  void RenderBackground(PNode* camera);
  // The message and the head text drawn with the camera.
  void DrawTexts(PNode* camera);

  int IsPanelInitialized() const { return m_character.Get() != nullptr ? 1 : 0; }
  P3DText* GetHeadText() const;
  P3DText* GetMessageText() const;
  PObjSwitch* GetIconSwitch() const;

 private:
  void ShowCharacter(int visible);

  PNodeHandle<PNode> m_character;  // PCharacter
  PNodeHandle<PNode> m_head;       // P3DText
  PNodeHandle<PNode> m_message;    // P3DText
  PNodeHandle<PNode> m_icon;       // PObjSwitch
};
