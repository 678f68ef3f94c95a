#pragma once
#include "core/PString.h"
#include "gamemodule/PMenuCharacter.h"

class IContextOption;

// One context button: the ContextButton it shows.
class PContextHUDOption : public PMenuCharacter {
  PNODE_CLASS(PContextHUDOption, PMenuCharacter)

 public:
  PNode* Clone(PNode* target) override;
  // Stores the button and empties its text.
  void SetUseButton(int button);
  int GetUseButton() const { return m_useButton; }
  const char* GetButtonText() const { return m_buttonText.c_str(); }

 private:
  friend struct PNodeDescriptionOf<PContextHUDOption>;
  int m_useButton = 0;
  PString m_buttonText;
};

// The column of option buttons beside the play area: each of the 14 context buttons shows the
// option some game object assigned to it, and the controller button bound to it carries the
// option out while it is offered and enabled. The HUD writes each shown option's text into
// its character's "contextText<button>" object. Main thread only.
class PContextHUD : public PMenuCharacter {
  PNODE_CLASS(PContextHUD, PMenuCharacter)

 public:
  static constexpr int kButtonCount = 14;
  // The controller button of each context button (-1: shown only, never triggered).
  static constexpr int kControllerButtons[kButtonCount] = {77, 84, 82, 90, 81, 83, 11,
                                                           13, 88, 87, -1, -1, -1, -1};

  PNode* Clone(PNode* target) override;
  ~PContextHUD() override;
  // The menu's, then, while enabled, the pressed buttons' options carried out and the texts
  // of the shown ones refreshed.
  void FrameMove(float dt) override;

  // The option of one button (null withdraws it); buttons outside 0-13 are ignored.
  void SetButtonOption(int button, IContextOption* option);
  IContextOption* GetButtonOption(int button) const;
  // The text a button shows now ("" while it shows nothing).
  const char* GetShownText(int button) const;
  // The context HUD of the current level location (null without one).
  static PContextHUD* GetCurrent();

 private:
  IContextOption* m_options[kButtonCount] = {};
  PString m_texts[kButtonCount];
};
