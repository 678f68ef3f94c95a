#pragma once
#include <map>

#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "game/world/IContextOption.h"
#include "gamemodule/PMenuCharacter.h"

class P3DText;
class PContextHUD;
class PGroup;
class PObjSwitch;
class PObject;
class POCharRef;

// One button of the context HUD: shows the option assigned to its ContextButton (`UseButton`)
// with the marker text of that button, the option's text, its icon and, while the option is
// offered but not usable, the forbidden icon. Pressing the button's controller button carries
// the option out after the physics step of that frame. Main thread only.
class PContextHUDOption : public PMenuCharacter {
  PNODE_CLASS(PContextHUDOption, PMenuCharacter)

 public:
  PContextHUDOption();
  ~PContextHUDOption() override;
  PNode* Clone(PNode* target) override;
  // Listens to the inventory's item events.
  void PreInitOnce(PDNode* group) override;
  // Finds its parts, registers for the post-physics call and finds the context HUD.
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // After the physics step: refreshed while shown, then the pending option carried out.
  void FrameMovePhysics(float dt) override;
  // While shown, a press of the button's controller button makes the option pending.
  void FrameMove(float dt) override;
  // The buttons activate themselves: the level location leaves them alone.
  int IsOwnedByLevelLocation() override { return 0; }

  // Stores the button and empties its button text.
  void SetUseButton(int button);
  int GetUseButton() const { return m_useButton; }
  // No effect for the option already assigned; else stored and refreshed.
  void SetOption(IContextOption* option);
  IContextOption* GetOption() const { return m_option.Get(); }
  IContextOption* GetPendingOption() const { return m_pending.Get(); }
  // Shown while the HUD is and the option is offered; the texts, icons and availability.
  void Refresh();
  // The active controller's press of this button's controller button (never for 10-13).
  bool IsUseButtonPressed() const;
  void SetContextHUD(PContextHUD* hud);
  PContextHUD* GetContextHUD() const { return m_contextHUD.Get(); }

  P3DText* GetItemText() const;
  P3DText* GetButtonText() const;
  PObject* GetForbiddenIcon() const { return m_forbiddenIcon.Get(); }
  PObjSwitch* GetOptionSwitch() const { return m_optionSwitch.Get(); }

 private:
  friend struct PNodeDescriptionOf<PContextHUDOption>;
  PObject* ItemTextObject() const;

  int m_useButton = 0;
  PContextOptionRef m_option;
  PContextOptionRef m_pending;
  PNodeHandle<PObjSwitch> m_optionSwitch;
  PNodeHandle<PObject> m_itemText;
  PNodeHandle<PObject> m_buttonText;
  PNodeHandle<PObject> m_forbiddenIcon;
  PNodeHandle<PContextHUD> m_contextHUD;
  PNodeHandle<PGroup> m_postPhysicsGroup;
  PNodeHandle<PDNode> m_inventory;
  PVec3 m_textPosWithIcon{0.0f, 0.0f, 0.0f};
  PVec3 m_textPosNoIcon{0.0f, 0.0f, 0.0f};
};

// The column of option buttons beside the play area during item placement and control: it
// makes the 14 buttons (one per ContextButton) at post-init, lays the enabled ones out from
// its start anchor in steps of (end anchor - start anchor), and shows itself only in the
// action level location's placement and control states. Game objects offer and withdraw
// options through SetButtonOption. Main thread only.
class PContextHUD : public PMenuCharacter {
  PNODE_CLASS(PContextHUD, PMenuCharacter)

 public:
  static constexpr int kButtonCount = 14;
  // The controller button of each ContextButton (-1: shown only, never triggered).
  static constexpr int kControllerButtons[kButtonCount] = {77, 84, 82, 90, 81, 83, 11,
                                                           13, 88, 87, -1, -1, -1, -1};
  // The action level location's item placement and item control states.
  static constexpr int kPlacementState = 13;
  static constexpr int kControlState = 14;
  static constexpr const char* kOptionCharacter = "contextHUDOption";
  static constexpr const char* kStartAnchor = "contextMenuOptionsStart";
  static constexpr const char* kEndAnchor = "contextMenuOptionsEnd";
  static constexpr const char* kStartAnchorTouch = "contextMenuOptionsStartTouch";
  static constexpr const char* kEndAnchorTouch = "contextMenuOptionsEndTouch";

  PContextHUD();
  ~PContextHUD() override;
  PNode* Clone(PNode* target) override;
  // The 14 buttons made, the anchors found and the options arranged.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void FrameMove(float dt) override;
  // eInputControlsChanged: visibility, anchors and arrangement again.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Every button refreshed and the column arranged.
  void OnStateChanged() override;

  // The button's option (null withdraws it), then the column re-arranged; a button the HUD
  // lacks changes nothing but the arrangement.
  void SetButtonOption(int button, IContextOption* option);
  IContextOption* GetButtonOption(int button) const;
  // The button of that ContextButton (null when none).
  PContextHUDOption* GetOptionButton(int button) const;
  // The button shown by the char ref stored under that key (replacing one of the same key):
  // the first PContextHUDOption of its character, given the key as its UseButton. Null when
  // the char ref has no character or the character no such button.
  PContextHUDOption* AdoptOptionButton(int button, POCharRef* charRef);
  // The anchors for the current input controls, from the group that holds the HUD.
  void FindAnchors();
  // The enabled buttons' root objects at S + k (E - S), in ascending ContextButton order.
  void ArrangeOptions();
  // Shown only in placement and control, without the radial menu or the gameplay pause
  // (with touch input also only while the gameplay cursor shows or 77 or 82 is pressed).
  void UpdateVisibility();

  // The context HUD of the current level location (null without one).
  static PContextHUD* GetCurrent();

 private:
  bool ShouldShow() const;
  void Show(bool show);

  std::map<int, PNodeHandle<PContextHUDOption>> m_options;
  // The char refs made at post-init whose character was not loaded yet.
  std::map<int, PNodeHandle<POCharRef>> m_unadopted;
  PNodeHandle<PDNode> m_anchorGroup;
  PNodeHandle<PObject> m_startAnchor;
  PNodeHandle<PObject> m_endAnchor;
  bool m_listening = false;
};
