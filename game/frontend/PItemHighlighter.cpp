/*
 * Keeps one marker hovering over the object the game wants to point out. A request enters through
 * the provider and reaches the current highlighter, where Highlight stores the target, icon and
 * offset and then switches the state. The state change shows or hides the marker's own character,
 * and FrameMove carries it along with the target. PostInitOnce publishes the instance in
 * g_currentHighlighter, and cleanup or destruction withdraws it; while that pointer is null,
 * requests through the provider do nothing.
 */
#include "game/frontend/PItemHighlighter.h"

#include <string>

#include "anim/play/PAniPlayer.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/world/IItemHighlighter.h"
#include "game/world/PActionItem.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObjSwitch.h"

PNODE_DESCRIPTION(PItemHighlighter) {
  static constexpr PClassDescription kDescription{.typeName = "ItemHighlighter",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PItemHighlighter);

namespace {

PItemHighlighter* g_currentHighlighter = nullptr;

// The child object of exactly that name of the switch, -1 when none.
int ChildIndex(PObjSwitch* on, const char* name) {
  for (int i = 0; i < on->GetNumChildObjects(); ++i) {
    PObject* child = on->GetChildObject(i);
    if (child != nullptr && std::string(child->GetName()) == name) {
      return i;
    }
  }
  return -1;
}

class PHighlighterProvider : public IItemHighlighter {
 public:
  void Highlight(PObject* charRef, int itemType) override {
    if (PItemHighlighter* highlighter = PItemHighlighter::GetCurrent()) {
      // kNoType becomes a null target, which Highlight takes as the request to hide the marker.
      highlighter->Highlight(itemType == kNoType ? nullptr : charRef, itemType);
    }
  }
};

}  // namespace

IItemHighlighter& ItemHighlighterProvider() {
  static PHighlighterProvider provider;
  return provider;
}

PItemHighlighter::PItemHighlighter() {
  // The order of these calls has to match the header's enum, where HIGHLIGHTED is 0 and INVISIBLE
  // is 1.
  AddState("PItemHighlighter::HIGHLIGHTED");
  AddState("PItemHighlighter::INVISIBLE");
}

PItemHighlighter::~PItemHighlighter() {
  // Another highlighter may have become current since, and its registration must survive the end
  // of this one.
  if (g_currentHighlighter == this) {
    g_currentHighlighter = nullptr;
  }
}

PNode* PItemHighlighter::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PItemHighlighter* PItemHighlighter::GetCurrent() { return g_currentHighlighter; }

void PItemHighlighter::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  auto* character = dynamic_cast<PCharacter*>(group);
  m_charRef = character != nullptr ? character->GetCharRef() : nullptr;
  m_switch = character != nullptr
                 ? dynamic_cast<PObjSwitch*>(character->GetObjectByName(kSwitchName))
                 : nullptr;
  g_currentHighlighter = this;
  SetStateIndex(INVISIBLE);
}

void PItemHighlighter::FinalCleanup() {
  if (g_currentHighlighter == this) {
    g_currentHighlighter = nullptr;
  }
  PStateMachine::FinalCleanup();
}

void PItemHighlighter::OnStateChanged() {
  PStateMachine::OnStateChanged();
  if (GetStateIndex() == HIGHLIGHTED) {
    Show();
  } else if (GetStateIndex() == INVISIBLE) {
    m_target = nullptr;
    if (POCharRef* own = m_charRef.Get()) {
      own->SetVisible(0);
    }
  }
}

void PItemHighlighter::Show() {
  POCharRef* own = m_charRef.Get();
  if (own == nullptr) {
    return;
  }
  own->SetVisible(1);
  PCharacter* character = own->GetCharacter();
  if (auto* player =
          character != nullptr ? dynamic_cast<PAniPlayer*>(character->GetAniPlayer()) : nullptr) {
    player->PlayOnce(kClip, 0.0f, 1.0f);
  }
}

bool PItemHighlighter::IsShown() {
  POCharRef* own = m_charRef.Get();
  return GetStateIndex() == HIGHLIGHTED && own != nullptr && own->GetVisible() != 0;
}

void PItemHighlighter::Highlight(PObject* target, int itemType) {
  // Repeated requests for the same target would otherwise restart the clip each time. If the char
  // ref was hidden by other means, IsShown is false and the request goes through.
  if (target != nullptr && target == m_target.Get() && IsShown()) {
    return;
  }
  if (target == nullptr) {
    SetStateIndex(INVISIBLE);
    return;
  }
  // Target, icon and offset are set before the state changes, because OnStateChanged calls Show
  // and the marker must not appear with the previous target's icon.
  m_target = target;
  SelectIcon(itemType);
  m_offset = OffsetOf(target);
  // Going from one target to another leaves the state at HIGHLIGHTED, so Show is called directly
  // to replay the clip.
  if (GetStateIndex() == HIGHLIGHTED) {
    Show();
  } else {
    SetStateIndex(HIGHLIGHTED);
  }
}

void PItemHighlighter::SelectIcon(int itemType) {
  PObjSwitch* icons = m_switch.Get();
  if (icons == nullptr) {
    return;
  }
  const std::string type = PActionItem::ItemTypeToName(itemType);
  // The more specific child wins: for a type "Key" and controls "Touch", "KeyTouch" is tried first
  // and then "Key". With neither present, SetWhich receives -1.
  int index = ChildIndex(icons, (type + GetSettings()->GetInputControlsName()).c_str());
  if (index < 0) {
    index = ChildIndex(icons, type.c_str());
  }
  icons->SetWhich(index);
}

PVec3 PItemHighlighter::OffsetOf(PObject* target) {
  const PVec3 at = target->GetWorldPositionValue();
  auto* charRef = dynamic_cast<POCharRef*>(target);
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  if (auto* locator = character != nullptr
                          ? dynamic_cast<PObject*>(character->GetObjectByName(kLocatorName))
                          : nullptr) {
    // The offset is kept relative to the target, so it stays usable when the target moves: a
    // locator at height 5 over a target at height 3 gives y = 2.
    const PVec3 mark = locator->GetWorldPositionValue();
    return PVec3{mark.x - at.x, mark.y - at.y, mark.z - at.z};
  }
  const PBoundingBox* box = target->GetWorldBoundingBox();
  // Without a locator the marker sits at the top of the box: a top of 3.5 on a target at height 1
  // gives 2.5. A missing or empty box gives 0.
  const float top = box != nullptr && !box->IsEmpty() ? box->GetMax().y - at.y : 0.0f;
  return PVec3{0.0f, top, 0.0f};
}

void PItemHighlighter::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (GetStateIndex() != HIGHLIGHTED) {
    return;
  }
  PObject* target = m_target.Get();
  // The handle yields null once the target is gone, and that is noticed here on the next frame.
  if (target == nullptr) {
    SetStateIndex(INVISIBLE);
    return;
  }
  if (POCharRef* own = m_charRef.Get()) {
    const PVec3 at = target->GetWorldPositionValue();
    own->SetPosition(PVec3{at.x + m_offset.x, at.y + m_offset.y, at.z + m_offset.z});
  }
}
