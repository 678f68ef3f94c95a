#pragma once
#include "core/PString.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemTouch.h"

class PSoundFX;

// A push button: confirming it (or pressing its shortcut controller button from anywhere in
// the menu) sends its pressed event as a named event and as 190003 with the event's name;
// while it stays PRESSED it throws 190004 every frame. Sliders, attribute editors and grid
// scrollers make buttons for their arrows. Main thread only.
//
// Block after the item's: PressedEvent, ShortCutButtonID, PressedSound (12 bytes and the two
// strings).
class PMenuItemButton : public PMenuItem, public PMenuItemTouch {
  PNODE_CLASS(PMenuItemButton, PMenuItem)

 public:
  // Seconds between two shortcut presses of any button.
  static constexpr float kShortcutRate = 0.35f;

  PMenuItemButton() = default;
  ~PMenuItemButton() override = default;

  // The item's copy, then PressedEvent, ShortCutButtonID (when not 0) and PressedSound.
  PNode* Clone(PNode* target) override;
  // The behaviour's; the shared shortcut time becomes the level time.
  void InitOnce(PDNode* group) override;
  // The pressed sound effect is made, then the item's; in touch input mode the button joins
  // the touch master.
  void PostInitOnce(PDNode* group) override;
  // The item's; the button leaves the touch master.
  void FinalCleanup() override;
  // The item's; 190004 while PRESSED; the shortcut while visible.
  void FrameMove(float dt) override;
  // Presses the button on confirm when it is usable and has no shortcut; the button itself,
  // else null. Input never reaches children of a button.
  PMenuItem* HandleInput(const PMenuInput& input, float dt) override;

  // The named pressed event, then 190003 with its name; when a listener took it, the active
  // controller's input is marked consumed.
  void Press();
  // Presses the button when its shortcut controller button is down and the shared rate
  // allows.
  void CheckShortcut();

  void SetPressedEvent(const char* name) { m_pressedEvent = name != nullptr ? name : ""; }
  const char* GetPressedEvent() const { return m_pressedEvent.c_str(); }
  // 0 is ignored (the old value stays).
  void SetShortCutButtonID(int id);
  int GetShortCutButtonID() const { return m_shortCutButtonID; }
  void SetPressedSound(const char* name) { m_pressedSound = name != nullptr ? name : ""; }
  const char* GetPressedSound() const { return m_pressedSound.c_str(); }
  PSoundFX* GetPressedSoundFX() const { return m_pressedSoundFX; }
  const char* GetButtonStyle() const { return GetStyleName(); }
  void SetButtonStyle(const char* name) { SetStyleName(name); }

  // Touch input, with points in the screen layer: a touch on the style holds the button
  // PRESSED (1 when taken); moving off lets go of it; ending a held touch presses it.
  int TouchBegin(int id, const PVec3& point) override;
  void TouchMove(int id, const PVec3& point) override;
  void TouchEnd(int id) override;
  int GetTouchId() const { return m_touchId; }
  // The char ref that shows the item's character and every object above it are visible.
  static bool IsShownInHierarchy(const PMenuItem& item);

  // The clock the shortcut rate reads: the current level's time (tests may set their own;
  // null restores the level's).
  static void SetShortcutClock(float (*clock)());
  static float GetShortcutTime() { return s_shortcutTime; }

 protected:
  // The pressed sound when it was made, else the helper's select sound when the item plays
  // sounds.
  void PlayPressSound();

 private:
  static float Now();

  static inline float s_shortcutTime = 0.0f;
  static inline float (*s_clock)() = nullptr;

  PString m_pressedEvent{"pressed"};
  int m_shortCutButtonID = -1;
  PString m_pressedSound;
  PSoundFX* m_pressedSoundFX = nullptr;
  int m_touchId = -1;
};

// An option selector: a button whose left and right input step its current option through
// 0 .. NumOptions - 1 ("curr_option_changed" to listeners on every change); its caption shows
// "%d / %d" of the option's number and the count, and two arrow styles beside it light up
// while their direction is held and show DISABLED at the ends. Main thread only.
//
// Block after the button's: ArrowStyleLeft, ArrowStyleRight (8 bytes and the two strings).
class PMenuItemArrowButton : public PMenuItemButton {
  PNODE_CLASS(PMenuItemArrowButton, PMenuItemButton)

 public:
  // Controller buttons of the held direction.
  enum Direction { kNone = -1, kLeft = 2, kRight = 3, kUp = 4, kDown = 5 };

  PMenuItemArrowButton() = default;
  ~PMenuItemArrowButton() override = default;

  // The button's copy and the two arrow style names.
  PNode* Clone(PNode* target) override;
  // The arrow styles are forgotten, then the item's clean-up.
  void FinalCleanup() override;
  // The button's, then the two arrow styles are bound at the objects name + "Left" / "Right".
  void PostInitOnce(PDNode* group) override;
  // Lets go of a released direction, places the arrows, then the button's frame.
  void FrameMove(float dt) override;
  // The item's, then the arrows' states.
  void OnStateChanged() override;
  // The item's, the arrows' placement and the caption.
  void Update() override;
  void Show() override;
  void Hide() override;
  // The item's navigation first; then left and right step the option. Always null after a
  // step, so the parent may still move.
  PMenuItem* HandleInput(const PMenuInput& input, float dt) override;

  // Clamped to the options; a change marks the item dirty and throws "curr_option_changed".
  void SetCurrOption(int option);
  int GetCurrOption() const { return m_currOption; }
  // Stores only.
  void SetNumOptions(int count) { m_numOptions = count; }
  int GetNumOptions() const { return m_numOptions; }
  void SetArrowStyleLeft(const char* name) { m_arrowStyleLeft = name != nullptr ? name : ""; }
  const char* GetArrowStyleLeft() const { return m_arrowStyleLeft.c_str(); }
  void SetArrowStyleRight(const char* name) { m_arrowStyleRight = name != nullptr ? name : ""; }
  const char* GetArrowStyleRight() const { return m_arrowStyleRight.c_str(); }
  PMenuItemStyle* GetLeftArrow() const { return m_leftArrow; }
  PMenuItemStyle* GetRightArrow() const { return m_rightArrow; }
  int GetHeldDirection() const { return m_heldDirection; }

  // The caption "%d / %d" of (option + 1, count), then the arrows.
  void RefreshLabel();
  // The arrow states from the option, the button's state and the held direction.
  void RefreshArrows();
  // The state an arrow shows: DISABLED at its end, PRESSED while lit, else the button's.
  static int ArrowState(bool lit, bool atEnd, int buttonState);

 private:
  void PlaceArrows();
  void ShowArrows(int visible);

  PString m_arrowStyleLeft;
  PString m_arrowStyleRight;
  PMenuItemStyle* m_leftArrow = nullptr;
  PMenuItemStyle* m_rightArrow = nullptr;
  int m_currOption = 0;
  int m_numOptions = 10;
  int m_heldDirection = kNone;
};
