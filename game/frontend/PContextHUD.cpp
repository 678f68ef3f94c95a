/*
 * Runs a column of on-screen context options for the current level location. PContextHUD creates
 * the button characters and places them; a game object hands an option to SetButtonOption, and the
 * PContextHUDOption with that number shows its text and icon. A press is noted in FrameMove and
 * carried out in FrameMovePhysics, so the option acts after the physics step. Button visibility
 * depends on the HUD: Refresh disables a button while the HUD is disabled, and the HUD refreshes
 * its buttons when its own state changes. A button whose character is not there at post-init is
 * adopted later from FrameMove.
 */
#include "game/frontend/PContextHUD.h"

#include <vector>

#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/typenames/PTypeLists.h"
#include "game/world/GameplayView.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

PNODE_DESCRIPTION(PContextHUDOption) {
  using T = PContextHUDOption;
  // The attribute and the script action both write through SetUseButton, so either way the button
  // text is emptied too.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_useButton, &T::SetUseButton>("UseButton").Listed(0),
      Script::Method<&T::GetUseButton>("GetUseButton"),
      Script::Action<&T::SetUseButton>("SetUseButton"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ContextHUDOption",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PContextHUDOption);

PNODE_DESCRIPTION(PContextHUD) {
  static constexpr PClassDescription kDescription{.typeName = "ContextHUD", .scratchGets = true};
};
PNODE_DEFINE(PContextHUD);

namespace contexthud {

// A negative button counts as not pressed, which is how the -1 entries of kControllerButtons stay
// without a trigger. Without a controller master or an active controller the answer is false as
// well.
bool WasPressed(int button) {
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  return button >= 0 && controller != nullptr && controller->WasButtonPressed(button) != 0;
}

// Gives null when the group is no PGroup or when what it finds under the name is not a T, so
// callers have to test the result.
template <class T>
T* FindIn(PDNode* group, const char* name) {
  auto* owner = dynamic_cast<PGroup*>(group);
  return owner != nullptr ? dynamic_cast<T*>(owner->GetObjectByName(name)) : nullptr;
}

P3DText* TextOf(PObject* object) {
  return object != nullptr ? dynamic_cast<P3DText*>(object->GetShape()) : nullptr;
}

}  // namespace contexthud

// --- PContextHUDOption ---

PContextHUDOption::PContextHUDOption() { SetFrameMoveMode(2); }

PContextHUDOption::~PContextHUDOption() = default;

PNode* PContextHUDOption::Clone(PNode* target) {
  PNode* clone = PCloneFromRows<PMenuCharacter>(*this, target);
  if (auto* option = dynamic_cast<PContextHUDOption*>(clone)) {
    option->SetUseButton(m_useButton);
  }
  return clone;
}

void PContextHUDOption::SetUseButton(int button) {
  m_useButton = button;
  if (P3DText* text = GetButtonText()) {
    text->SetText("");
  }
}

P3DText* PContextHUDOption::GetItemText() const { return contexthud::TextOf(m_itemText.Get()); }
P3DText* PContextHUDOption::GetButtonText() const { return contexthud::TextOf(m_buttonText.Get()); }
PObject* PContextHUDOption::ItemTextObject() const { return m_itemText.Get(); }

void PContextHUDOption::PreInitOnce(PDNode* group) {
  PMenuCharacter::PreInitOnce(group);
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
    inventory->RegisterEventGroupListener(eOstrelItemEvent::kGroupId, this);
    // Kept so that FinalCleanup deregisters from this same inventory, whatever GetGlobal returns
    // by then.
    m_inventory = inventory;
  }
}

void PContextHUDOption::InitOnce(PDNode* group) {
  PMenuCharacter::InitOnce(group);
  m_optionSwitch = contexthud::FindIn<PObjSwitch>(group, "optionSwitch");
  m_forbiddenIcon = contexthud::FindIn<PObject>(group, "forbiddenIcon");
  m_buttonText = contexthud::FindIn<PObject>(group, "buttonText");
  m_itemText = contexthud::FindIn<PObject>(group, "itemText");
  // The item text's initial place is taken as its place beside an icon. The object textPosNoOption
  // marks the place without one; if it is absent, (0, 0, 0) stands.
  if (PObject* text = m_itemText.Get()) {
    m_textPosWithIcon = text->GetPosition();
  }
  if (PObject* noIcon = contexthud::FindIn<PObject>(group, "textPosNoOption")) {
    m_textPosNoIcon = noIcon->GetPosition();
  }
  if (P3DText* text = GetButtonText()) {
    text->SetText("");
  }
  // The group is remembered because FinalCleanup must remove this node from the same group it was
  // added to.
  if (auto* owner = dynamic_cast<PGroup*>(group)) {
    owner->AddPostPhysicsNode(this);
    m_postPhysicsGroup = owner;
  }
  // A HUD already given through SetContextHUD is kept; the lookup serves a button that has none
  // yet.
  if (m_contextHUD.Get() == nullptr) {
    m_contextHUD = PContextHUD::GetCurrent();
  }
}

// Both registrations are undone through the stored handles before these are reset and before the
// base class cleans up.
void PContextHUDOption::FinalCleanup() {
  if (PGroup* group = m_postPhysicsGroup.Get()) {
    group->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup.Reset();
  if (PDNode* inventory = m_inventory.Get()) {
    inventory->DeregisterEventGroupListener(eOstrelItemEvent::kGroupId, this);
  }
  m_inventory.Reset();
  m_option.Reset();
  m_pending.Reset();
  PMenuCharacter::FinalCleanup();
}

void PContextHUDOption::SetContextHUD(PContextHUD* hud) { m_contextHUD = hud; }

// A null option goes through Refresh too, which then disables the button. A press already pending
// stays with the option it was made for.
void PContextHUDOption::SetOption(IContextOption* option) {
  if (m_option.Get() == option) {
    return;
  }
  m_option = option;
  Refresh();
}

bool PContextHUDOption::IsUseButtonPressed() const {
  // The range test guards the array index below. Button 1 maps to controller button 84; button 10
  // maps to -1, which WasPressed rejects.
  if (m_useButton < 0 || m_useButton >= PContextHUD::kButtonCount) {
    return false;
  }
  return contexthud::WasPressed(PContextHUD::kControllerButtons[m_useButton]);
}

void PContextHUDOption::Refresh() {
  PContextHUD* hud = m_contextHUD.Get();
  IContextOption* option = m_option.Get();
  // Without an enabled HUD, or without an option that is offered for this button, nothing is shown
  // and the old texts and icon are left as they were.
  if (hud == nullptr || hud->IsEnabled() == 0 || option == nullptr ||
      !option->IsContextOffered(m_useButton)) {
    Disable();
    return;
  }
  Enable();
  PString key;
  // Button 3 reads its marker from global/contextHUD/markerText3. The marker, a space and the
  // option's own text are joined; without a marker the text begins with the space.
  key.Format("global/contextHUD/markerText%d", m_useButton);
  PRessourceMaster* master = GetRessourceMaster();
  const char* marker = master != nullptr ? master->GetText(key.c_str(), 0) : nullptr;
  PString text = marker != nullptr ? marker : "";
  PString offered;
  option->GetContextText(m_useButton, offered);
  text += " ";
  text += offered;
  if (P3DText* shape = GetItemText()) {
    shape->SetText(text.c_str());
  }
  if (PObject* forbidden = m_forbiddenIcon.Get()) {
    // An option can be offered but not usable: it still appears, with the forbidden icon over it.
    forbidden->SetVisible(option->IsContextEnabled(m_useButton) ? 0 : 1);
  }
  const PString icon = option->GetContextIcon(m_useButton);
  PObjSwitch* icons = m_optionSwitch.Get();
  // SetWhichByName both selects the icon and tells whether it exists, a negative result meaning no
  // match. The empty name is ruled out first, so no selection is tried for it.
  const bool hasIcon =
      icons != nullptr && !icon.IsEmpty() && icons->SetWhichByName(icon.c_str()) >= 0;
  if (!hasIcon && icons != nullptr) {
    icons->SetWhich(-1);
  }
  if (PObject* textObject = ItemTextObject()) {
    textObject->SetPosition(hasIcon ? m_textPosWithIcon : m_textPosNoIcon);
  }
}

// The press is only recorded here, with the option assigned at that moment; FrameMovePhysics acts
// on it.
void PContextHUDOption::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  if (IsEnabled() != 0 && m_option.Get() != nullptr && IsUseButtonPressed()) {
    m_pending = m_option.Get();
  }
}

void PContextHUDOption::FrameMovePhysics(float dt) {
  // A disabled button is not refreshed here, so an option that becomes offered later needs
  // SetOption or a HUD state change to bring the button back.
  if (IsEnabled() != 0) {
    Refresh();
  }
  if (IContextOption* pending = m_pending.Get()) {
    // The handle is emptied before the call, so one press activates the option once even if
    // ActivateContext leads back into this button.
    m_pending.Reset();
    pending->ActivateContext(m_useButton);
  } else {
    m_pending.Reset();
  }
}

// --- PContextHUD ---

PContextHUD::PContextHUD() { SetFrameMoveMode(2); }

PContextHUD::~PContextHUD() {
  // FinalCleanup clears the flag, so the destructor deregisters only when that cleanup has not
  // already done it.
  if (m_listening) {
    GetSettings()->DeregisterEventGroupListener(eSettingsEvent::kGroupId, this);
  }
}

PNode* PContextHUD::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

PContextHUD* PContextHUD::GetCurrent() {
  PLevelLocation* location = GetLevelLocation();
  PMenuCharacter* menu = location != nullptr ? location->GetMenuCharacterByType(s_typeId) : nullptr;
  return static_cast<PContextHUD*>(menu);
}

void PContextHUD::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  PDNode* parent = group;
  // When the HUD sits inside a character, the buttons go into the group that owns that character's
  // char ref, beside the HUD and not within it. If that owner can't be found, no buttons are made.
  if (auto* character = dynamic_cast<PGroup*>(group);
      character != nullptr && character->GetCharacter() != nullptr) {
    auto* charRef = dynamic_cast<POCharRef*>(character->GetCharacterCharRef());
    PGroup* owner = charRef != nullptr ? charRef->GetOwnerGroup() : nullptr;
    parent = owner;
  }
  if (parent != nullptr) {
    for (int i = 0; i < kButtonCount; ++i) {
      PString name;
      name.Format("contextHudOption%d", i);
      POCharRef* charRef = POCharRef::CreateNamed(name.c_str());
      charRef->CreateFrame();
      charRef->SetCharFileName(kOptionCharacter);
      parent->AddChild(charRef);
      // The character may not be available yet. Such a char ref is kept under its button number
      // and FrameMove tries it again.
      if (AdoptOptionButton(i, charRef) == nullptr) {
        m_unadopted[i] = charRef;
      }
    }
  }
  // FindAnchors reads this group, now and again whenever the input controls change, so it has to
  // be set first.
  m_anchorGroup = group;
  FindAnchors();
  ArrangeOptions();
  if (!m_listening) {
    GetSettings()->RegisterEventGroupListener(eSettingsEvent::kGroupId, this);
    m_listening = true;
  }
}

void PContextHUD::FinalCleanup() {
  if (m_listening) {
    GetSettings()->DeregisterEventGroupListener(eSettingsEvent::kGroupId, this);
    m_listening = false;
  }
  PMenuCharacter::FinalCleanup();
}

PContextHUDOption* PContextHUD::AdoptOptionButton(int button, POCharRef* charRef) {
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  if (character == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < character->GetBehaviourCount(); ++i) {
    auto* option = dynamic_cast<PContextHUDOption*>(character->GetBehaviour(i));
    if (option != nullptr) {
      option->SetUseButton(button);
      option->SetContextHUD(this);
      m_options[button] = option;
      // This erases from the map that FrameMove walks, which is why that loop advances its
      // iterator before calling here.
      m_unadopted.erase(button);
      return option;
    }
  }
  return nullptr;
}

PContextHUDOption* PContextHUD::GetOptionButton(int button) const {
  const auto found = m_options.find(button);
  return found != m_options.end() ? found->second.Get() : nullptr;
}

// The column is arranged afterwards because the new option may have enabled or disabled its
// button, which shifts the ones after it.
void PContextHUD::SetButtonOption(int button, IContextOption* option) {
  if (PContextHUDOption* shown = GetOptionButton(button)) {
    shown->SetOption(option);
  }
  ArrangeOptions();
}

IContextOption* PContextHUD::GetButtonOption(int button) const {
  PContextHUDOption* shown = GetOptionButton(button);
  return shown != nullptr ? shown->GetOption() : nullptr;
}

void PContextHUD::FindAnchors() {
  // Touch input has its own pair of anchors, so the result is out of date once the input controls
  // change.
  const bool touch = GetSettings()->GetUseTouchInput() != 0;
  PDNode* group = m_anchorGroup.Get();
  m_startAnchor = contexthud::FindIn<PObject>(group, touch ? kStartAnchorTouch : kStartAnchor);
  m_endAnchor = contexthud::FindIn<PObject>(group, touch ? kEndAnchorTouch : kEndAnchor);
}

void PContextHUD::ArrangeOptions() {
  // The static list is reused between calls and cleared on entry, which relies on the main-thread
  // rule and on no nested call.
  static std::vector<POCharRef*> shown;
  shown.clear();
  for (const auto& [button, handle] : m_options) {
    PContextHUDOption* option = handle.Get();
    if (option != nullptr && option->IsEnabled() != 0) {
      if (POCharRef* root = option->GetRootObject()) {
        shown.push_back(root);
      }
    }
  }
  PObject* start = m_startAnchor.Get();
  PObject* end = m_endAnchor.Get();
  if (shown.empty() || start == nullptr || end == nullptr) {
    return;
  }
  const PVec3 s = start->GetWorldPositionValue();
  const PVec3 e = end->GetWorldPositionValue();
  PVec3 step;
  Vec3Sub(step, e, s);
  // Places are counted over enabled buttons, so disabled ones leave no gap: buttons 1, 4 and 9
  // take k = 0, 1 and 2. With the start at height 0 and the end at -2 they stand at 0, -2 and -4,
  // so the end anchor is the second place and not the last.
  for (std::size_t k = 0; k < shown.size(); ++k) {
    PVec3 at;
    Vec3Scale(at, step, float(k));
    shown[k]->SetPosition(Vec3Add(at, at, s));
  }
}

bool PContextHUD::ShouldShow() const {
  PLevelLocation* location = GetLevelLocation();
  // Without a location the state is -1, which matches neither wanted state, so the HUD stays
  // hidden.
  const int state = location != nullptr ? location->GetStateIndex() : -1;
  if (state != kPlacementState && state != kControlState) {
    return false;
  }
  if (location != nullptr) {
    PMenuCharacter* radial = location->GetMenuCharacterByType(PTypeIdOf("PRadialMenuHUD"));
    if (radial != nullptr && radial->IsEnabled() != 0) {
      return false;
    }
  }
  bool show = true;
  if (GetSettings()->GetUseTouchInput() != 0) {
    PPlaceItemsGameplay* gameplay = PPlaceItemsGameplay::GetGlobal();
    // With touch input the column follows the gameplay cursor; a press of 77 or 82, the controller
    // buttons of context buttons 0 and 2, also lets it show.
    POstrelCursor* cursor = gameplay != nullptr ? gameplay->GetCursor() : nullptr;
    show = (cursor != nullptr && gameplayview::IsCursorVisible(cursor)) ||
           contexthud::WasPressed(77) || contexthud::WasPressed(82);
  }
  return show && GetSettings()->GetGamePause() == 0;
}

void PContextHUD::Show(bool show) {
  // UpdateVisibility runs every frame, so an unchanged state must return here without another
  // Enable or Disable.
  if (show == (IsEnabled() != 0)) {
    return;
  }
  SetFadeTime(0.0f);
  if (show) {
    Enable();
  } else {
    Disable();
  }
}

void PContextHUD::UpdateVisibility() { Show(ShouldShow()); }

void PContextHUD::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  for (auto it = m_unadopted.begin(); it != m_unadopted.end();) {
    const int button = it->first;
    POCharRef* charRef = it->second.Get();
    // Advanced before the entry can be erased: erasing from a std::map invalidates just the
    // iterator of the erased element.
    ++it;
    if (charRef == nullptr) {
      m_unadopted.erase(button);
    } else if (AdoptOptionButton(button, charRef) != nullptr) {
      ArrangeOptions();
    }
  }
  UpdateVisibility();
}

int PContextHUD::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eSettingsEvent::kGroupId && eventId == eSettingsEvent::eInputControlsChanged) {
    UpdateVisibility();
    // The anchors are looked up again before arranging, or the buttons would be laid out from the
    // previous control scheme's anchors.
    FindAnchors();
    ArrangeOptions();
  }
  return PMenuCharacter::OnEvent(groupId, eventId, sender, parameter);
}

void PContextHUD::OnStateChanged() {
  PMenuCharacter::OnStateChanged();
  // Refresh tests whether the HUD is enabled, so this is how the buttons appear and vanish
  // together with it.
  for (const auto& [button, handle] : m_options) {
    if (PContextHUDOption* option = handle.Get()) {
      option->Refresh();
    }
  }
  ArrangeOptions();
  if (GetStateIndex() == TRANSITION_IN) {
    ArrangeOptions();
  }
}
