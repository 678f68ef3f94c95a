/*
 * Shows and hides a menu character by moving it through four states. Enable and Disable request a
 * transition, OnStateChanged performs the entry work of the new state (fade factor, clip, current
 * menu, camera blend, events, visibility), and FrameMove watches the running transition until it
 * can enter ENABLED or DISABLED. A transition is timed by its clip when the player has one,
 * otherwise by a fade factor that runs between 1 (faded) and 0 (shown). Set-up has an order:
 * PreInitOnce stores the character, PostInitOnce looks up player and clips on it, and OnActivate
 * provides the menu before the first state is entered.
 */
#include "gamemodule/PMenuCharacter.h"

#include <algorithm>
#include <cstring>

#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "engine/ILoadingScreen.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PObject.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemStyle.h"

PNODE_DESCRIPTION(PMenuCharacter) {
  static constexpr PClassDescription kDescription{
      .typeName = "MenuCharacter",
  };
};
PNODE_DEFINE(PMenuCharacter);

namespace {

constexpr const char* kTransitionIn = "transitionIn";
constexpr const char* kTransitionOut = "transitionOut";

// The looks of the item and of every item below it take the fade-away factor.
void FadeItemTree(PMenuItem* item, float factor) {
  if (item == nullptr) {
    return;
  }
  // An item without a style or look is skipped, but the items below it still receive the factor.
  if (PMenuItemStyle* style = item->GetStyle()) {
    if (POCharRef* look = style->GetStyleCharRef()) {
      look->SetFadeAwayFactor(factor);
    }
  }
  for (int i = 0; i < item->GetSize(); ++i) {
    FadeItemTree(item->Get(i), factor);
  }
}

// A clip of that name (or name + "Source") in the player's controller.
bool HasClip(PAniPlayer* player, const char* name) {
  PAniController* controller = player != nullptr ? player->GetAniControl() : nullptr;
  return controller != nullptr && controller->GetAniClipBlender().FindClip(name) != nullptr;
}

}  // namespace

PMenuCharacter::PMenuCharacter() {
  // The order has to match the enum in the header, because the states are addressed by those
  // numbers: ENABLED is 0, so it is added first, and TRANSITION_OUT is 3, so it comes last.
  AddState("PMenuCharacter::ENABLED");
  AddState("PMenuCharacter::DISABLED");
  AddState("PMenuCharacter::TRANSITION_IN");
  AddState("PMenuCharacter::TRANSITION_OUT");
  SetActivatedStateIndex(DISABLED);
  // Moved with its character's animations, also while the character is hidden.
  SetFrameMoveMode(kFrameMoveFirst);
}

PMenuCharacter::~PMenuCharacter() = default;

void PMenuCharacter::FinalCleanup() {
  PStateMachine::FinalCleanup();
  if (m_menu != nullptr) {
    m_menu->DeregisterEventListener(this);
    m_menu->DeregisterEventGroupListener(eMenuEvent::kGroupId, this);
  }
  if (m_player != nullptr) {
    m_player->DeregisterEventListener(this);
    m_player = nullptr;
  }
  // The same question is asked in PreInitOnce, so a subclass has to give the same answer both
  // times, or the location keeps an entry for this node.
  if (IsOwnedByLevelLocation() != 0) {
    if (PLevelLocation* location = GetLevelLocation()) {
      location->RemoveMenuCharacter(this);
    }
  }
}

void PMenuCharacter::PreInitOnce(PDNode* group) {
  PDNode::PreInitOnce(group);
  // Null when the group is not a character. The later methods check for this, so such a node still
  // runs its states but has nothing to show.
  m_character = dynamic_cast<PCharacter*>(group);
  if (IsOwnedByLevelLocation() != 0) {
    if (PLevelLocation* location = GetLevelLocation()) {
      location->AddMenuCharacter(this);
    }
  }
}

void PMenuCharacter::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  PBehaviour* player = m_character != nullptr ? m_character->GetAniPlayer() : nullptr;
  m_player = player != nullptr && player->IsOfType(PAniPlayer::s_typeId)
                 ? static_cast<PAniPlayer*>(player)
                 : nullptr;
  // Without a player or controller both clip flags stay 0, which makes the transitions use the
  // timed fade.
  if (m_player != nullptr && m_player->GetAniControl() != nullptr) {
    m_player->RegisterEventListener(this);
    m_hasInClip = HasClip(m_player, kTransitionIn) ? 1 : 0;
    m_hasOutClip = HasClip(m_player, kTransitionOut) ? 1 : 0;
  }
  if (POCharRef* charRef = GetRootObject()) {
    m_startPosition = charRef->GetPosition();
  }
  // A menu character owned by the level location is activated by it together with the level's
  // others; one that is not owned has to start itself here.
  if (IsOwnedByLevelLocation() == 0) {
    SetActive(true);
  }
}

void PMenuCharacter::FrameMove(float dt) {
  // Returning before the base call holds the states as well as the transition, so no part of a
  // fade or clip check is used up during the loading screen's fade-in.
  if (EngineLoadingScreen().GetState() == ILoadingScreen::LOAD_FADE_IN) {
    return;
  }
  PStateMachine::FrameMove(dt);
  // The state is read after the base call, so a transition entered there gets its first update in
  // the same frame.
  const int state = GetStateIndex();
  if (state == TRANSITION_IN) {
    UpdateTransitionIn(dt);
  } else if (state == TRANSITION_OUT) {
    UpdateTransitionOut(dt);
  }
}

void PMenuCharacter::OnActivate() {
  // A menu found once is kept, so activating again neither searches again nor registers the
  // listeners a second time.
  if (m_menu == nullptr) {
    PMenuHelper* helper = GetLevelMenuHelper();
    POCharRef* charRef = GetRootObject();
    if (helper != nullptr && charRef != nullptr) {
      m_menu = helper->GetMenuByName(charRef->GetName());
    }
    // A menu is made only for a character that contains menu items. One without items, such as a
    // plain display, may stay without a menu, and later uses of m_menu allow for that.
    if (m_menu == nullptr && helper != nullptr && HasMenuItems() != 0 && m_character != nullptr) {
      m_menu = PMenu::CreateWithName(m_character->GetName());
      helper->AddMenu(m_menu);
    }
    if (m_menu != nullptr) {
      m_menu->RegisterEventListener(this);
      m_menu->RegisterEventGroupListener(eMenuEvent::kGroupId, this);
    }
  }
  // This comes last because activation enters the remembered state, and entering TRANSITION_IN
  // needs the menu to make it current.
  PStateMachine::OnActivate();
}

bool PMenuCharacter::IsPlayingClip(const char* clip) const {
  if (m_player == nullptr || !m_player->GetPlay()) {
    return false;
  }
  const char* name = m_player->GetClipName();
  if (name == nullptr) {
    return false;
  }
  // The name must be the clip itself or the clip followed by exactly "Source". For "transitionIn"
  // the length is 12, so "transitionInSource" matches through its rest "Source", while
  // "transitionInfo" leaves "fo" and does not.
  const size_t length = std::strlen(clip);
  return std::strncmp(name, clip, length) == 0 &&
         (name[length] == '\0' || std::strcmp(name + length, "Source") == 0);
}

float PMenuCharacter::CurrentFade() const {
  POCharRef* charRef = GetRootObject();
  return charRef != nullptr ? charRef->GetFadeAwayFactor() : 0.0f;
}

void PMenuCharacter::UpdateTransitionIn(float dt) {
  if (m_hasInClip != 0) {
    // The end of the clip is recognised by its no longer playing, so a stopped player or a switch
    // to another clip also completes the transition.
    if (!IsPlayingClip(kTransitionIn)) {
      SetStateIndex(ENABLED);
    }
    return;
  }
  // With a fade time of 0.3 and a dt of 0.03 the factor drops by 0.1 a frame, from 1 to 0 in about
  // ten frames. The clamp yields exactly 0 at the end, which the equality test below relies on,
  // and a fade time of 0 avoids the division.
  const float f = m_fadeTime > 0.0f ? std::max(CurrentFade() - dt / m_fadeTime, 0.0f) : 0.0f;
  SetFade(f);
  if (f == 0.0f) {
    SetStateIndex(ENABLED);
  }
}

void PMenuCharacter::UpdateTransitionOut(float dt) {
  if (m_hasOutClip != 0) {
    if (!IsPlayingClip(kTransitionOut)) {
      SetStateIndex(DISABLED);
    }
    return;
  }
  // The fade continues from the present factor. If showing was interrupted at 0.4, only 0.6
  // remains, which takes 0.18 seconds at a fade time of 0.3.
  const float f = m_fadeTime > 0.0f ? std::min(CurrentFade() + dt / m_fadeTime, 1.0f) : 1.0f;
  SetFade(f);
  if (f == 1.0f) {
    SetStateIndex(DISABLED);
  }
}

void PMenuCharacter::OnStateChanged() {
  const int state = GetStateIndex();
  // While inactive, a requested state is stored for the activation and the machine is put back to
  // DISABLED, with no event, menu switch or fade. State -1, meaning none yet, is not stored.
  if (!GetActive()) {
    if (state != DISABLED && state >= 0) {
      SetActivatedStateIndex(state);
      SetStateIndex(DISABLED);
    }
    return;
  }
  const int previous = GetPreviousStateIndex();
  PMenuHelper* helper = GetLevelMenuHelper();
  switch (state) {
    case DISABLED:
      // The current menu is cleared only if it is still this one, so another menu that has taken
      // over in the meantime stays current.
      if (helper != nullptr && m_menu != nullptr && helper->GetCurrentMenu() == m_menu) {
        helper->SwitchToMenu(nullptr, 0);
      }
      if (m_menu != nullptr && m_menu->GetActive()) {
        m_menu->DeActivate();
      }
      // Previous state -1 means the machine is entering its first state: nothing was shown before,
      // so no disabled event goes out.
      if (previous != -1) {
        ThrowEventId(eMenuEvent::kGroupId, eMenuEvent::eMenuCharacterDisabled, this, nullptr);
      }
      break;
    case ENABLED:
      SetFade(0.0f);
      // TRANSITION_IN has already sent the enabled event, so listeners hear it once per showing; a
      // direct jump to ENABLED sends it here.
      if (previous != TRANSITION_IN) {
        ThrowEventId(eMenuEvent::kGroupId, eMenuEvent::eMenuCharacterEnabled, this, nullptr);
      }
      break;
    case TRANSITION_IN:
      if (helper != nullptr && m_menu != nullptr && m_switchMenuOnShow != 0) {
        helper->SwitchToMenu(m_menu, 0);
      }
      if (m_transitionCamera != nullptr) {
        if (PLevelLocation* location = GetLevelLocation()) {
          location->GetCameraBlender().StartBlend(m_transitionCamera, m_blendTime);
        }
      }
      ThrowEventId(eMenuEvent::kGroupId, eMenuEvent::eMenuCharacterEnabled, this, nullptr);
      // A fade time of 0 skips the transition, even when there is a clip. The early return leaves
      // visibility and the base handling to the ENABLED state.
      if (m_fadeTime == 0.0f) {
        SetStateIndex(ENABLED);
        return;
      }
      if (m_character != nullptr) {
        // With a clip the model is unfaded from the start and the clip supplies the movement.
        // Without one it starts at 1, and UpdateTransitionIn brings it down to 0.
        if (m_hasInClip != 0) {
          SetFade(0.0f);
          PlayClip(kTransitionIn);
        } else {
          SetFade(1.0f);
        }
      }
      break;
    case TRANSITION_OUT:
      // When hiding interrupts showing, the factor is left alone so that the fade turns round
      // without a jump. No out clip is started in that case, so a character that has one goes to
      // DISABLED at its next transition update.
      if (m_character != nullptr && previous != TRANSITION_IN) {
        SetFade(0.0f);
        if (m_hasOutClip != 0) {
          PlayClip(kTransitionOut);
        }
      }
      if (m_fadeTime == 0.0f) {
        SetStateIndex(DISABLED);
        return;
      }
      break;
    default:
      break;
  }
  if (m_character != nullptr) {
    if (POCharRef* charRef = GetRootObject()) {
      // Both transition states count as visible, which keeps the model drawn until hiding has
      // finished.
      charRef->SetVisible(state != DISABLED ? 1 : 0);
    }
  }
  PStateMachine::OnStateChanged();
}

int PMenuCharacter::IsShowing() { return GetStateIndex() != DISABLED ? 1 : 0; }

int PMenuCharacter::HasMenuItems() {
  if (m_character == nullptr) {
    return 0;
  }
  for (int i = 0; i < m_character->GetDependencyNodeCount(); ++i) {
    PBehaviour* node = m_character->GetDependencyNode(i);
    if (node != nullptr && node->IsOfType(PMenuItem::s_typeId)) {
      return 1;
    }
  }
  return 0;
}

void PMenuCharacter::Enable() {
  if (!GetActive()) {
    SetActivatedStateIndex(TRANSITION_IN);
    return;
  }
  // Repeated calls while showing or shown are ignored, so the transition does not restart; a
  // character that is hiding is turned round.
  const int state = GetStateIndex();
  if (state == -1 || state == DISABLED || state == TRANSITION_OUT) {
    SetStateIndex(TRANSITION_IN);
  }
}

void PMenuCharacter::Disable() {
  if (!GetActive()) {
    SetActivatedStateIndex(DISABLED);
    return;
  }
  const int state = GetStateIndex();
  if (state == ENABLED || state == TRANSITION_IN) {
    SetStateIndex(TRANSITION_OUT);
  }
}

// TRANSITION_IN counts as enabled and TRANSITION_OUT does not, so during hiding IsDisabled and
// IsShowing both return 1.
int PMenuCharacter::IsEnabled() const {
  const int state = GetStateIndex();
  return state == ENABLED || state == TRANSITION_IN ? 1 : 0;
}

int PMenuCharacter::IsInTransition() const {
  const int state = GetStateIndex();
  return state == TRANSITION_IN || state == TRANSITION_OUT ? 1 : 0;
}

// The char ref's factor is also what CurrentFade reads back, so it holds the progress of a fade
// between frames.
void PMenuCharacter::SetFade(float factor) {
  if (POCharRef* charRef = GetRootObject()) {
    charRef->SetFadeAwayFactor(factor);
  }
  if (m_menu != nullptr) {
    FadeItemTree(m_menu->GetItemContainer(), factor);
  }
}

POCharRef* PMenuCharacter::GetRootObject() const {
  return m_character != nullptr ? m_character->GetCharRef() : nullptr;
}

int PMenuCharacter::SetText(const char* objectName, const char* text) {
  if (objectName == nullptr || m_character == nullptr) {
    return 0;
  }
  PDNode* node = m_character->GetObjectByName(objectName);
  auto* object = dynamic_cast<PObject*>(node);
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  if (shape == nullptr || !shape->IsOfType(P3DText::s_typeId)) {
    return 0;
  }
  auto* shown = static_cast<P3DText*>(shape);
  PRessourceMaster* resources = GetRessourceMaster();
  // The result tells whether a text key was used, not whether the text changed: literal text is
  // shown and still returns 0, and a null text empties the shape.
  if (text != nullptr && resources != nullptr && resources->IsTextKeyExisting(text)) {
    shown->SetTextKey(text);
    return 1;
  }
  shown->SetTextEx(text != nullptr ? text : "", 1);
  return 0;
}

void PMenuCharacter::HideElement(const char* name, int flag) {
  if (name == nullptr || m_character == nullptr) {
    return;
  }
  // A menu item takes precedence over an object of the same name, and the flag has no effect on
  // it.
  if (PMenuItem* item = FindNamedItem(name)) {
    item->SetVisible(0);
  } else if (auto* object = dynamic_cast<PObject*>(m_character->GetObjectByName(name))) {
    object->SetVisible(flag);
  }
}

PMenuItem* PMenuCharacter::FindNamedItem(const char* name) const {
  if (name == nullptr || m_character == nullptr) {
    return nullptr;
  }
  // Only the character's own dependency nodes are searched, not items nested in others; the
  // comparison is case-sensitive and the first match wins.
  for (int i = 0; i < m_character->GetDependencyNodeCount(); ++i) {
    PBehaviour* node = m_character->GetDependencyNode(i);
    if (node != nullptr && node->IsOfType(PMenuItem::s_typeId) &&
        std::strcmp(node->GetName(), name) == 0) {
      return static_cast<PMenuItem*>(node);
    }
  }
  return nullptr;
}

P3DText* PMenuCharacter::FindText(const char* name) const {
  auto* object = m_character != nullptr && name != nullptr
                     ? dynamic_cast<PObject*>(m_character->GetObjectByName(name))
                     : nullptr;
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  return shape != nullptr && shape->IsOfType(P3DText::s_typeId) ? static_cast<P3DText*>(shape)
                                                                : nullptr;
}

void PMenuCharacter::PlayClip(const char* clip) {
  if (m_player != nullptr) {
    m_player->PlayOnce(clip, 0.0f, 1.0f);
  }
}
