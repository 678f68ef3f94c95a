#include "gamemodule/PMenuCharacter.h"

#include <cstring>

#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "engine/ILoadingScreen.h"
#include "engine/IResourceMaster.h"
#include "engine/PNodeDescription.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemStyle.h"

PNODE_DESCRIPTION(PMenuCharacter) {
  static constexpr PClassDescription kDescription{.typeName = "MenuCharacter"};
};
PNODE_DEFINE(PMenuCharacter);

namespace {

constexpr const char* kTransitionIn = "transitionIn";
constexpr const char* kTransitionOut = "transitionOut";

// The fade-away factor on the look of every item below item.
void FadeItems(PMenuItem* item, float factor) {
  if (item == nullptr) {
    return;
  }
  if (PMenuItemStyle* style = item->GetStyle()) {
    if (POCharRef* look = style->GetStyleCharRef()) {
      look->SetFadeAwayFactor(factor);
    }
  }
  for (PMenuItem* child : item->GetMenuItems()) {
    FadeItems(child, factor);
  }
}

}  // namespace

PMenuCharacter::PMenuCharacter() {
  AddState("PMenuCharacter::ENABLED");
  AddState("PMenuCharacter::DISABLED");
  AddState("PMenuCharacter::TRANSITION_IN");
  AddState("PMenuCharacter::TRANSITION_OUT");
  SetActivatedStateIndex(DISABLED);
}

void PMenuCharacter::FinalCleanup() {
  PStateMachine::FinalCleanup();
  if (m_menu != nullptr) {
    m_menu->DeregisterEventListener(this);
    m_menu->DeregisterEventGroupListener(kMenuEventGroup, this);
  }
  if (m_aniPlayer != nullptr) {
    m_aniPlayer->DeregisterEventListener(this);
    m_aniPlayer = nullptr;
  }
  if (IsOwnedByLevelLocation() != 0) {
    if (PLevelLocation* location = GetLevelLocation()) {
      location->RemoveMenuCharacter(this);
    }
  }
}

void PMenuCharacter::PreInitOnce(PDNode* group) {
  PDNode::PreInitOnce(group);
  m_character = group != nullptr && group->IsOfType(PCharacter::s_typeId)
                    ? static_cast<PCharacter*>(group)
                    : nullptr;
  if (IsOwnedByLevelLocation() != 0) {
    if (PLevelLocation* location = GetLevelLocation()) {
      location->AddMenuCharacter(this);
    }
  }
}

void PMenuCharacter::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  PBehaviour* player = m_character != nullptr ? m_character->GetAniPlayer() : nullptr;
  m_aniPlayer = player != nullptr && player->IsOfType(PAniPlayer::s_typeId)
                    ? static_cast<PAniPlayer*>(player)
                    : nullptr;
  if (m_aniPlayer != nullptr) {
    if (PAniController* controller = m_aniPlayer->GetAniControl()) {
      m_aniPlayer->RegisterEventListener(this);
      m_hasTransitionIn = controller->GetAniClipBlender().FindClip(kTransitionIn) != nullptr;
      m_hasTransitionOut = controller->GetAniClipBlender().FindClip(kTransitionOut) != nullptr;
    }
  }
  if (POCharRef* charRef = GetRootObject()) {
    m_startPosition = charRef->GetPosition();
  }
  if (IsOwnedByLevelLocation() == 0) {
    SetActive(true);
  }
}

void PMenuCharacter::FrameMove(float dt) {
  if (ILoadingScreen* screen = GetRegisteredLoadingScreen()) {
    if (screen->GetState() == ILoadingScreen::LOAD_FADE_IN) {
      return;
    }
  }
  PStateMachine::FrameMove(dt);
  const int state = GetStateIndex();
  if (state == TRANSITION_IN) {
    UpdateTransitionIn(dt);
  } else if (state == TRANSITION_OUT) {
    UpdateTransitionOut(dt);
  }
}

void PMenuCharacter::OnActivate() {
  if (m_menu == nullptr) {
    PMenuHelper* helper = GetLevelMenuHelper();
    POCharRef* charRef = GetRootObject();
    if (helper != nullptr && charRef != nullptr) {
      m_menu = helper->GetMenuByName(charRef->GetName());
    }
    if (helper != nullptr && m_menu == nullptr && HasMenuItems()) {
      m_menu = PMenu::CreateWithName(m_character != nullptr ? m_character->GetName() : GetName());
      helper->AddMenu(m_menu);
    }
    if (m_menu != nullptr) {
      m_menu->RegisterEventListener(this);
      m_menu->RegisterEventGroupListener(kMenuEventGroup, this);
    }
  }
  PStateMachine::OnActivate();
}

bool PMenuCharacter::IsPlayingClip(const char* name) const {
  if (m_aniPlayer == nullptr || !m_aniPlayer->GetPlay()) {
    return false;
  }
  const char* clip = m_aniPlayer->GetClipName();
  return clip != nullptr && std::strcmp(clip, name) == 0;
}

float PMenuCharacter::CurrentFade() const {
  POCharRef* charRef = GetRootObject();
  return charRef != nullptr ? charRef->GetFadeAwayFactor() : 0.0f;
}

void PMenuCharacter::UpdateTransitionIn(float dt) {
  if (m_hasTransitionIn != 0) {
    if (!IsPlayingClip(kTransitionIn)) {
      SetStateIndex(ENABLED);
    }
    return;
  }
  float fade = m_fadeTime > 0.0f ? CurrentFade() - dt / m_fadeTime : 0.0f;
  fade = fade > 0.0f ? fade : 0.0f;
  SetFade(fade);
  if (fade == 0.0f) {
    SetStateIndex(ENABLED);
  }
}

void PMenuCharacter::UpdateTransitionOut(float dt) {
  if (m_hasTransitionOut != 0) {
    if (!IsPlayingClip(kTransitionOut)) {
      SetStateIndex(DISABLED);
    }
    return;
  }
  float fade = m_fadeTime > 0.0f ? CurrentFade() + dt / m_fadeTime : 1.0f;
  fade = fade < 1.0f ? fade : 1.0f;
  SetFade(fade);
  if (fade == 1.0f) {
    SetStateIndex(DISABLED);
  }
}

void PMenuCharacter::OnStateChanged() {
  const int state = GetStateIndex();
  if (!GetActive()) {
    if (state != DISABLED) {
      SetActivatedStateIndex(state);
      SetStateIndex(DISABLED);
    }
    return;
  }
  const bool hadPrevious = GetPreviousState() != nullptr;
  const int previous = GetPreviousStateIndex();
  PMenuHelper* helper = GetLevelMenuHelper();
  switch (state) {
    case DISABLED:
      if (m_menu != nullptr && helper != nullptr && helper->GetCurrentMenu() == m_menu) {
        helper->SwitchToMenu(nullptr, 0);
      }
      if (m_menu != nullptr && m_menu->GetActive()) {
        m_menu->DeActivate();
      }
      if (hadPrevious) {
        ThrowEventId(kMenuEventGroup, kEventDisabled, this, nullptr);
      }
      break;
    case ENABLED:
      SetFade(0.0f);
      if (previous != TRANSITION_IN) {
        ThrowEventId(kMenuEventGroup, kEventEnabled, this, nullptr);
      }
      break;
    case TRANSITION_IN:
      if (m_menu != nullptr && m_switchMenuOnShow != 0 && helper != nullptr) {
        helper->SwitchToMenu(m_menu, 0);
      }
      if (m_transitionCamera != nullptr) {
        if (PLevelLocation* location = GetLevelLocation()) {
          location->GetCameraBlender().StartBlend(m_transitionCamera, m_blendTime);
        }
      }
      ThrowEventId(kMenuEventGroup, kEventEnabled, this, nullptr);
      if (m_fadeTime == 0.0f) {
        SetStateIndex(ENABLED);
        return;
      }
      if (m_character != nullptr) {
        if (m_hasTransitionIn != 0) {
          SetFade(0.0f);
          PlayClip(kTransitionIn);
        } else {
          SetFade(1.0f);
        }
      }
      break;
    case TRANSITION_OUT:
      if (m_character != nullptr && previous != TRANSITION_IN) {
        SetFade(0.0f);
        if (m_hasTransitionOut != 0) {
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
      charRef->SetVisible(state != DISABLED ? 1 : 0);
    }
  }
  PStateMachine::OnStateChanged();
}

bool PMenuCharacter::IsShowing() { return GetStateIndex() != DISABLED; }

bool PMenuCharacter::HasMenuItems() {
  if (m_character == nullptr) {
    return false;
  }
  for (int i = 0; i < m_character->GetDependencyNodeCount(); ++i) {
    PBehaviour* node = m_character->GetDependencyNode(i);
    if (node != nullptr && node->IsOfType(PMenuItem::s_typeId)) {
      return true;
    }
  }
  return false;
}

void PMenuCharacter::Enable() {
  if (!GetActive()) {
    SetActivatedStateIndex(TRANSITION_IN);
    return;
  }
  const int state = GetStateIndex();
  if (GetState() == nullptr || state == DISABLED || state == TRANSITION_OUT) {
    SetStateIndex(TRANSITION_IN);
  }
}

void PMenuCharacter::Disable() {
  if (!GetActive()) {
    SetActivatedStateIndex(DISABLED);
    return;
  }
  const int state = GetStateIndex();
  if (GetState() != nullptr && (state == ENABLED || state == TRANSITION_IN)) {
    SetStateIndex(TRANSITION_OUT);
  }
}

bool PMenuCharacter::IsEnabled() const {
  const int state = GetStateIndex();
  return GetState() != nullptr && (state == ENABLED || state == TRANSITION_IN);
}

bool PMenuCharacter::IsInTransition() const {
  const int state = GetStateIndex();
  return state == TRANSITION_IN || state == TRANSITION_OUT;
}

void PMenuCharacter::SetFade(float factor) {
  if (POCharRef* charRef = GetRootObject()) {
    charRef->SetFadeAwayFactor(factor);
  }
  if (m_menu != nullptr) {
    FadeItems(m_menu->GetItemContainer(), factor);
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
  auto* object =
      node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node) : nullptr;
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  if (shape == nullptr || !shape->IsOfType(P3DText::s_typeId)) {
    return 0;
  }
  auto* text3d = static_cast<P3DText*>(shape);
  if (text != nullptr && ResourceMaster().IsTextKeyExisting(text)) {
    text3d->SetTextKey(text);
    return 1;
  }
  text3d->SetTextEx(text != nullptr ? text : "", 1);
  return 0;
}

void PMenuCharacter::HideElement(const char* name, int flag) {
  if (m_character == nullptr || name == nullptr) {
    return;
  }
  PDNode* dependency = m_character->GetDependencyNodeByName(name);
  if (dependency != nullptr && dependency->IsOfType(PMenuItem::s_typeId)) {
    static_cast<PMenuItem*>(dependency)->SetVisible(0);
    return;
  }
  PDNode* node = m_character->GetObjectByName(name);
  if (node != nullptr && node->IsOfType(PObject::s_typeId)) {
    static_cast<PObject*>(node)->SetVisible(flag);
  }
}

void PMenuCharacter::PlayClip(const char* clipName) {
  if (m_aniPlayer != nullptr) {
    m_aniPlayer->PlayOnce(clipName, 0.0f, 1.0f);
  }
}
