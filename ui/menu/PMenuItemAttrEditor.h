#pragma once
#include "ui/menu/PMenuItem.h"

class PCementAttribute;
class PMenuItemButton;
class PNode;

// A menu item that shows and edits one integer attribute of a node for the level editor: its
// caption is the attribute name (a list element adds its index), " = " and the value; a plus
// and a minus button, made from the objects "btnAttributePlus" / "btnAttributeMinus" of its
// style's character, step the value by the definition's stepping or through its named values
// (skipping "UNSUPPORTED"), and holding one repeats the step faster and faster. Every change
// throws 190008 with the value. Hidden and disabled until a target is set. Main thread only.
class PMenuItemAttrEditor : public PMenuItem {
  PNODE_CLASS(PMenuItemAttrEditor, PMenuItem)

 public:
  static constexpr float kFirstRepeat = 0.5f;
  static constexpr float kRepeatStart = 0.25f;
  static constexpr float kRepeatShrink = 0.03f;
  static constexpr float kRepeatFloor = 0.025f;
  static constexpr float kRepeatReset = 0.2f;

  PMenuItemAttrEditor() = default;
  ~PMenuItemAttrEditor() override = default;

  // The item's copy into a new attribute editor.
  PNode* Clone(PNode* target) override;
  // The item's; the plus and minus buttons; then no target, disabled and hidden.
  void PostInitOnce(PDNode* group) override;
  // The buttons' presses step the value (consumed); holds repeat them; the rest goes on.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // With a style: a node enables and shows the editor with its value, none disables and
  // hides it.
  void SetTarget(PNode* node, PCementAttribute* definition);
  PNode* GetTarget() const { return m_target; }
  PCementAttribute* GetDefinition() const { return m_definition; }
  // The target's value (0 without a target).
  int GetValue() const;
  // Writes the value, refreshes the caption, throws 190008.
  void SetValue(int value);
  // The caption to the style ("" without a target).
  void RefreshValueText();
  // The caption RefreshValueText gives.
  PString GetValueCaption() const;
  // A named value that the buttons skip.
  static bool IsOptionSkipped(const char* name);
  PMenuItemButton* GetPlusButton() const { return m_plus; }
  PMenuItemButton* GetMinusButton() const { return m_minus; }
  float GetRepeatInterval() const { return m_repeatInterval; }

  // The clock of the hold repeat: GetTimeSeconds (tests may set their own; null restores it).
  static void SetRepeatClock(float (*clock)());

 private:
  static float Now();
  PMenuItemButton* MakeButton(PDNode* character, const char* object, const char* format,
                              const char* event, const char* style);
  void SetButtonsEnabled(int enabled);
  // One step down (-1) or up (1): by the stepping, or to the next named value not skipped.
  void Step(int direction);

  static inline float (*s_clock)() = nullptr;

  PMenuItemButton* m_plus = nullptr;
  PMenuItemButton* m_minus = nullptr;
  PNode* m_target = nullptr;
  PCementAttribute* m_definition = nullptr;
  float m_lastRepeat = 0.0f;
  float m_repeatInterval = kRepeatReset;
};
