#pragma once
#include "core/PString.h"
#include "render/paths/PSmoothDampValue.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemTouch.h"

class PMenuItemButton;
class PMenuItemSliderStyle;
class PObject;

// A menu item that edits a value between two integer bounds: left and right input, and two
// optional arrow buttons (made from the objects slider name + "Up" / "Down" of its scene),
// step it; a slider with markers clamps its value to the range, a wheel (EnableMarker 0)
// lets it wrap. Every change throws 190007 with the value truncated toward zero. In touch
// input mode a dragged point moves the value along the style's axis, a short tap jumps to
// the tapped position and a fling keeps moving after the release. Main thread only.
//
// Block after the item's: RangeLower, RangeUpper, InitValue (truncated), EnableMarker,
// ButtonStyleUp, ButtonStyleDown (24 bytes and the two strings).
class PMenuItemSlider : public PMenuItem, public PMenuItemTouch {
  PNODE_CLASS(PMenuItemSlider, PMenuItem)

 public:
  static constexpr float kWheelDegreesPerUnit = 0.35f;
  static constexpr float kMarkerDegreesPerUnit = 1.1f;
  static constexpr float kTapSeconds = 0.3f;
  static constexpr float kTapFling = 0.1f;
  static constexpr float kFlingStep = 0.1f;

  PMenuItemSlider();
  ~PMenuItemSlider() override = default;

  // The item's copy, then the bounds, the value truncated and the button style names.
  PNode* Clone(PNode* target) override;
  // The item's; binds the button styles, the slider style and the marker mode; the display;
  // joins the touch master (in every input mode).
  void PostInitOnce(PDNode* group) override;
  // The item's; the slider leaves the touch master.
  void FinalCleanup() override;
  // The item's; in touch input mode the drag, tap and fling.
  void FrameMove(float dt) override;
  // "slideUp" steps up, "slideDown" down; then the machine's.
  void EventIn(const char* name, PDNode* sender) override;
  // The item's; then the arrow buttons of the scene's "Up" / "Down" objects (once).
  void AttachToMenu(PMenu* menu) override;
  // Right steps up, left down (the slider takes the input either way); else the item's.
  PMenuItem* HandleInput(const PMenuInput& input, float dt) override;

  // Clamped unless the slider wraps; nothing when equal; the display and 190007.
  void SetValue(float x);
  float GetValue() const { return m_value; }
  // The smaller bound lower, the larger upper; the value clamped into them; the display and
  // 190007, also when nothing changed.
  void SetRange(int a, int b);
  // 0 is ignored.
  void SetStepSize(int step);
  int GetStepSize() const { return m_stepSize; }
  // The wrap flag and the style's marker mode from EnableMarker.
  void ApplyEnableMarker();
  void SetEnableMarker(int flag);
  int GetEnableMarker() const { return m_enableMarker; }
  // Below the upper bound: the slider sound, one step (clamped), the display and 190007.
  void StepUp();
  // Above the lower bound: likewise down.
  void StepDown();
  // The normalised value (wrapped on a wheel) and the wheel rotation to the style.
  void UpdateDisplay();
  // A point of the screen layer projected on the style's axis, in value units (0 without a
  // style or with a zero axis).
  float ProjectTouch(const PVec3& point) const;
  // 1 when the touch moved the value this frame.
  int IsMoving() const { return m_moved; }

  // Touch input in the screen layer: a press on the style starts a drag (1 when taken).
  int TouchBegin(int id, const PVec3& point) override;
  void TouchMove(int id, const PVec3& point) override;
  void TouchEnd(int id) override;
  int GetTouchId() const { return m_touchId; }
  float GetFlingVelocity() const { return m_fling.value; }

  // Stored only (no re-clamping).
  void SetRangeLower(int value) { m_rangeLower = value; }
  int GetRangeLower() const { return m_rangeLower; }
  void SetRangeUpper(int value) { m_rangeUpper = value; }
  int GetRangeUpper() const { return m_rangeUpper; }
  // The value truncated toward zero; set stores without clamping, display or event.
  int GetInitValue() const { return int(m_value); }
  void SetInitValue(int value) { m_value = float(value); }
  void SetButtonStyleUp(const char* name) { m_buttonStyleUp = name != nullptr ? name : ""; }
  const char* GetButtonStyleUp() const { return m_buttonStyleUp.c_str(); }
  void SetButtonStyleDown(const char* name) { m_buttonStyleDown = name != nullptr ? name : ""; }
  const char* GetButtonStyleDown() const { return m_buttonStyleDown.c_str(); }
  float GetNormalizedValue() const { return m_normalized; }
  int GetWraps() const { return m_wrap; }
  PMenuItemButton* GetUpButton() const { return m_upButton; }
  PMenuItemButton* GetDownButton() const { return m_downButton; }
  PMenuItemSliderStyle* GetSliderStyle() const { return m_sliderStyle; }

 private:
  void ThrowValue();
  void BindButtonStyles();
  PMenuItemButton* MakeButton(const char* suffix, const char* format, const char* event,
                              PObject** transform);
  void SetInitValueFloat(float value) { m_value = value; }
  void SetEnableMarkerAttr(int flag) { SetEnableMarker(flag); }

  int m_rangeLower = 0;
  int m_rangeUpper = 100;
  float m_value = 50.0f;
  int m_stepSize = 1;
  float m_normalized = 0.5f;
  int m_enableMarker = 1;
  int m_wrap = 0;
  PString m_buttonStyleUp;
  PString m_buttonStyleDown;
  PMenuItemButton* m_upButton = nullptr;
  PMenuItemButton* m_downButton = nullptr;
  PObject* m_upTransform = nullptr;
  PObject* m_downTransform = nullptr;
  PMenuItemSliderStyle* m_sliderStyle = nullptr;
  PVec3 m_touchPoint{0.0f, 0.0f, 0.0f};
  int m_touchId = -1;
  PSmoothDampValue m_fling;
  float m_lastProjected = 0.0f;
  float m_holdTime = -1.0f;
  int m_moved = 0;
};
