/*
 * Moves an on-screen cursor with the pointer or stick and turns what lies under it into
 * highlights, presses and cursor events. The base class ties a visual object's visibility to the
 * cursor's state; the menu cursor adds the work of each frame. FrameMove first asks PointerMoved
 * whether there is anything to do, then places the cursor, picks an item through PickMenuItem,
 * FindItemAt and PickItem, and handles press and release from the hovered and held items. The last
 * pointer position is static, so all menu cursors share it. InitOnce joins the level screens and
 * FinalCleanup leaves them.
 */
#include "ui/menu/PMenuCursor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/game/PGameStateBase.h"
#include "engine/input/PMenuControllerMapping.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"
#include "ui/menu/PMenuItemStyle.h"

PNODE_DESCRIPTION(PCursor) {
  static constexpr PClassDescription kDescription{.typeName = "Cursor"};
};
PNODE_DEFINE(PCursor);

PNODE_DESCRIPTION(PMenuCursor) {
  static constexpr PClassDescription kDescription{.typeName = "MenuCursor"};
};
PNODE_DEFINE(PMenuCursor);

namespace {

// 1 is keyboard and mouse; 0 is the kind whose pointer must pass kMoveThreshold in PointerMoved.
int InputKind() { return GetControllerMaster()->GetInputControls(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// PCursor

PCursor::PCursor() {
  // Added in the order of the State enum, whose values are used as state indices.
  AddState("PCursor::DISABLED");
  AddState("PCursor::ENABLED");
  SetStateIndex(DISABLED);
}

PNode* PCursor::Clone(PNode* target) {
  if (target == nullptr) {
    // A copy of the cursor's own class, named like it.
    target = GetNodeFactory()->CreateNodeByTypeName((std::string("P") + GetTypeName()).c_str());
    if (target == nullptr) {
      return nullptr;
    }
    target->SetName(GetName());
  }
  return PBehaviour::Clone(target);
}

void PCursor::PreInitOnce(PDNode* group) {
  PDNode::PreInitOnce(group);
  PObject* visual = nullptr;
  if (group != nullptr && group->IsOfType(PCharacter::s_typeId)) {
    visual = static_cast<PCharacter*>(group)->GetCharRef();
  }
  if (visual == nullptr) {
    PNode* owner = GetOwner();
    if (owner != nullptr && owner->IsOfType(PObject::s_typeId)) {
      visual = static_cast<PObject*>(owner);
    }
  }
  // May be null, when the group is no character with a char ref and the owner is no object; users
  // of the visual object check for that.
  m_visual = visual;
}

void PCursor::OnStateChanged() {
  PStateMachine::OnStateChanged();
  if (PObject* visual = m_visual.Get()) {
    visual->SetVisible(IsCursorVisible());
  }
}

int PCursor::IsCursorVisible() { return IsEnabled(); }

// ---------------------------------------------------------------------------------------
// PMenuCursor

void PMenuCursor::FinalCleanup() {
  ClearHover();
  m_held = nullptr;
  // A cursor still enabled is hidden through OnStateChanged here, before the node's own clean-up.
  SetEnabled(0);
  if (auto* screens = static_cast<PLevelScreens*>(m_screens.Get())) {
    screens->RemoveMenuCursor(this);
    screens->DeregisterEventIdListener(PLevelScreens::eScreenAspectRatioChanged, this);
  }
  m_screens = nullptr;
  PDNode::FinalCleanup();
}

void PMenuCursor::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  // The menu helper moves the menu cursors, once a frame; the group does not.
  SetDoFrameMove(false);
  // Set before joining the screens: m_screens is still null, so SetController tells them nothing,
  // and AddMenuCursor below hands over the controller instead.
  SetController(0, GetControllerMaster()->GetActiveController());
  if (PLevelScreens* screens = GetCurrentLevelScreens()) {
    screens->AddMenuCursor(this, m_controller);
    screens->RegisterEventIdListener(PLevelScreens::eScreenAspectRatioChanged, this);
    m_screens = screens;
  }
}

void PMenuCursor::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  SetEnabled(0);
  UpdateBounds();
}

void PMenuCursor::OnStateChanged() {
  PCursor::OnStateChanged();
  if (GetStateIndex() == DISABLED) {
    ClearHover();
  } else if (GetStateIndex() == ENABLED && GetPreviousStateIndex() != ENABLED &&
             m_controller != nullptr) {
    // Where the pointer went while no menu showed (the mouse aiming in the gameplay) is no move
    // over the menu that shows now: the highlight the menu opens with stays until the pointer
    // moves or its button acts.
    const float* pointer = m_controller->GetPointerPosition();
    s_lastPointer[0] = pointer[0];
    s_lastPointer[1] = pointer[1];
    s_lastPointerSet = true;
  }
}

int PMenuCursor::IsCursorVisible() {
  PMainGroup* main = GetGlobalMainGroup();
  PGameStateBase* state = main != nullptr ? main->GetGameState() : nullptr;
  if (state != nullptr && state->GetPlayingCementLevel() != 0) {
    return 0;
  }
  // Platform, pointer and input kind can change without a change of state, which is why FrameMove
  // applies the visibility again.
  const int platform = GetSettings()->GetPlatformTarget();
  return platform != 0 && platform != 1 && m_controller != nullptr &&
                 m_controller->IsPointerInside() != 0 && InputKind() == 1
             ? 1
             : 0;
}

int PMenuCursor::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == PLevelScreens::eScreenAspectRatioChanged) {
    UpdateBounds();
    return 1;
  }
  return ThrowEventId(groupId, eventId, sender, parameter);
}

void PMenuCursor::SetController(int playerIndex, PController* controller) {
  m_playerIndex = playerIndex;
  m_controller = controller;
  if (playerIndex >= 0 && controller == nullptr) {
    m_controller = GetControllerMaster()->GetActiveController();
  }
  // The screens get the controller that was settled on, which may be the active one rather than
  // the argument.
  if (auto* screens = static_cast<PLevelScreens*>(m_screens.Get())) {
    screens->SetMenuCursorController(this, m_controller);
  }
}

// Stores the limits without moving the cursor; they take effect at the next SetPosition. Each
// minimum must not exceed its maximum, as std::clamp requires.
void PMenuCursor::SetBounds(float minX, float maxX, float minY, float maxY) {
  m_minX = minX;
  m_maxX = maxX;
  m_minY = minY;
  m_maxY = maxY;
}

void PMenuCursor::UpdateBounds() {
  if (GetSettings()->IsWideScreen()) {
    SetBounds(-1.17f, 1.19f, -0.68f, 0.68f);
  } else {
    SetBounds(-0.91f, 0.93f, -0.68f, 0.68f);
  }
}

void PMenuCursor::SetPosition(float x, float y) {
  // With the narrow bounds an x of 1.1 becomes 0.93; with the wide ones it stays 1.1.
  Place(std::clamp(x, m_minX, m_maxX), std::clamp(y, m_minY, m_maxY));
}

void PMenuCursor::Place(float x, float y) {
  m_x = x;
  m_y = y;
  m_z = 0.0f;
  if (PObject* visual = GetVisualObject()) {
    visual->SetPosition(PVec3{m_x, m_y, m_z});
  }
}

void PMenuCursor::ClearHover() {
  m_hovered = nullptr;
  m_hover = 0;
}

bool PMenuCursor::PointerMoved() {
  const int kind = InputKind();
  if (m_controller == nullptr) {
    return kind == 1;
  }
  if (kind == 1) {
    // The mouse picks when it moves or its button acts; a still pointer leaves the highlight
    // the keys gave.
    const float* pointer = m_controller->GetPointerPosition();
    // The button and a held item count as movement too, because FrameMove picks, presses and
    // releases only after this test passes. Without them a click with a still mouse would do
    // nothing.
    const bool moved =
        !s_lastPointerSet || pointer[0] != s_lastPointer[0] || pointer[1] != s_lastPointer[1] ||
        m_controller->IsButtonDown(PController::kPointerLeft) != 0 ||
        m_controller->WasButtonReleased(PController::kPointerLeft) != 0 || m_held.Get() != nullptr;
    s_lastPointer[0] = pointer[0];
    s_lastPointer[1] = pointer[1];
    s_lastPointerSet = true;
    return moved;
  }
  // Beyond the mouse, only input kind 0 on platform 0 has a pointer to follow here.
  if (kind != 0 || GetSettings()->GetPlatformTarget() != 0) {
    return false;
  }
  const float* pointer = m_controller->GetPointerPosition();
  // The first reading becomes the reference, so the distance below starts at zero and not as a
  // jump from a stale point.
  if (!s_lastPointerSet) {
    s_lastPointer[0] = pointer[0];
    s_lastPointer[1] = pointer[1];
    s_lastPointerSet = true;
  }
  const float dx = pointer[0] - s_lastPointer[0];
  const float dy = pointer[1] - s_lastPointer[1];
  using M = PMenuControllerMapping;
  const bool moved = std::sqrt(dx * dx + dy * dy) > kMoveThreshold ||
                     m_controller->IsButtonDown(PController::kPointerLeft) != 0 ||
                     m_controller->WasButtonPressed(PController::kPointerLeft) != 0 ||
                     m_controller->IsButtonDown(M::kPointerPress) != 0 ||
                     m_controller->WasButtonPressed(M::kPointerPress) != 0 ||
                     m_held.Get() != nullptr;
  // The reference stays put until a move counts, so slow drift adds up. From x 100, a reading of
  // 103 is 3 away and ignored; 106 is then 6 away, passes the threshold of 5 and becomes the new
  // reference.
  if (moved) {
    s_lastPointer[0] = pointer[0];
    s_lastPointer[1] = pointer[1];
  }
  return moved;
}

void PMenuCursor::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  // Tried again each frame until there is an active controller. A negative player index keeps the
  // controller null, and the frame ends below.
  if (m_controller == nullptr) {
    SetController(m_playerIndex, nullptr);
  }
  if (m_controller == nullptr || IsEnabled() == 0 || !PointerMoved()) {
    return;
  }
  m_pointerMode = InputKind() != 0 ? 1 : 0;
  if (PObject* visual = GetVisualObject()) {
    visual->SetVisible(IsCursorVisible());
  }
  if (m_absolute != 0) {
    PLevelScreens* screens = GetCurrentLevelScreens();
    const float* pointer = m_controller->GetPointerPosition();
    PVec3 layer{};
    // The pointer is inside the window: its point of the layer stands unclamped, so every
    // item drawn in the window can be reached.
    if (screens != nullptr && screens->ScreenToLayer(PVec2{pointer[0], pointer[1]}, layer) != 0) {
      Place(layer.x, layer.y);
    }
  } else {
    // The axis acts as a speed in layer units per second: 0.5 over a dt of 0.02 moves the cursor
    // by 0.01. Y is subtracted, so a positive axis value lowers it.
    SetPosition(m_x + dt * m_controller->GetAxis(PController::kLeftX),
                m_y - dt * m_controller->GetAxis(PController::kLeftY));
  }

  PMenuHelper* helper = GetLevelMenuHelper();
  PMenu* menu = helper != nullptr ? helper->GetCurrentMenu() : nullptr;
  if (menu != nullptr) {
    PMenuInput record;
    const int hit = PickMenuItem(PVec3{m_x, m_y, 0.0f}, record);
    // Read after the pick, which has just updated m_hovered.
    PMenuItem* hovered = m_hovered.Get();
    using M = PMenuControllerMapping;
    if (hit != 0 && hovered != nullptr) {
      // Button up over the item that was held completes a click: the record, carrying the confirm
      // flag from the pick, goes through the menu's normal input path. Over any other item the
      // release confirms nothing.
      if (m_controller->IsButtonDown(M::kPointerPress) == 0) {
        if (hovered == m_held.Get()) {
          hovered->SetHighlighted(1);
          menu->HandleInput(record, dt);
        }
        m_held = nullptr;
      } else if (hovered->GetPressable() != 0) {
        // m_held remembers the pressed item, so holding the button for ten frames over it presses
        // it once.
        if (hovered != m_held.Get()) {
          hovered->PressWithButton(M::kPointerPress);
        }
        m_held = hovered;
      } else {
        m_held = nullptr;
      }
    } else {
      ClearHover();
      PMenuItem* held = m_held.Get();
      // Sliding off the items with the button down lets the pressed item go without confirming it.
      if (held != nullptr && held->GetStateIndex() == PMenuItem::PRESSED) {
        held->ReleasePress();
      }
      m_held = nullptr;
    }
  }
  if (m_controller->WasButtonPressed(PController::kPointerLeft) != 0) {
    Throw(eCursorDown);
  } else if (m_controller->WasButtonReleased(PController::kPointerLeft) != 0) {
    Throw(eCursorUp);
  }
}

PMenuItem* PMenuCursor::FindItemAt(const PVec3& point, PMenuItem* item) {
  if (item == nullptr) {
    return nullptr;
  }
  // An item without children is a leaf, and only leaves can be hit. The flag is cleared even on an
  // inactive leaf; PickItem sets it again for a scroll arrow under the pointer.
  if (item->GetSize() == 0) {
    item->SetPointerPressed(0);
    PMenuItemStyle* style = item->GetStyle();
    return item->GetActive() && style != nullptr && style->HitTest(point) != 0 ? item : nullptr;
  }
  // Where items overlap, the first in child order wins, and the leaves after it are not visited.
  for (PMenuItem* child : item->GetMenuItems()) {
    if (PMenuItem* found = FindItemAt(point, child)) {
      return found;
    }
  }
  return nullptr;
}

int PMenuCursor::PickMenuItem(const PVec3& point, PMenuInput& record) {
  PMenuHelper* helper = GetLevelMenuHelper();
  PMenu* menu = helper != nullptr ? helper->GetCurrentMenu() : nullptr;
  if (menu == nullptr) {
    m_hover = 0;
    return 0;
  }
  return PickItem(menu, FindItemAt(point, menu->GetItemContainer()), record);
}

int PMenuCursor::PickItem(PMenu* menu, PMenuItem* item, PMenuInput& record) {
  // A disabled item counts as no hit, so moving onto one throws the leave event for the item
  // before it.
  if (item != nullptr && item->GetStateIndex() == PMenuItem::DISABLED) {
    item = nullptr;
  }
  if (item != nullptr) {
    PMenuItem* parent = item->GetParentItem();
    auto* scroller = parent != nullptr && parent->IsOfType(PMenuItemGridScroller::s_typeId)
                         ? static_cast<PMenuItemGridScroller*>(parent)
                         : nullptr;
    if (scroller != nullptr && scroller->IsScrolling()) {
      item = nullptr;  // its button may stand for another entry by now
    } else {
      if (scroller != nullptr && scroller->IsArrowName(item->GetName())) {
        item->SetPointerPressed(1);
      }
      if (parent != nullptr) {
        parent->SetHighlightedChildIndex(parent->GetMenuItems().IndexOf(item));
      }
      // Set on mere hover; it takes effect only when FrameMove passes the record to the menu on
      // release.
      record.flags |= PMenuInput::kConfirm;
    }
  }
  PMenuItem* container = menu != nullptr ? menu->GetItemContainer() : nullptr;
  if (item == nullptr && m_pointerMode != 0 && container != nullptr) {
    auto* scroller = static_cast<PMenuItemGridScroller*>(
        container->FindItemOfType(PMenuItemGridScroller::s_typeId));
    // While the scroller moves, the item under the pointer was dropped above, so the highlight is
    // left alone instead of being lost during the scroll.
    if (scroller == nullptr || !scroller->IsScrolling()) {
      container->SetHighlightedChildIndex(-1);
    }
  }
  PMenuItem* previous = m_hovered.Get();
  m_hover = item != nullptr ? 1 : 0;
  // From item A to item B come leave, then enter; from A to nothing, leave alone; staying on A
  // throws highlight at each pick. m_hovered changes only afterwards, so a listener asking
  // GetHoveredItem during these events still gets the previous item.
  if (item != previous) {
    if (previous != nullptr) {
      Throw(eCursorLeave);
    }
    if (item != nullptr) {
      Throw(eCursorEnter);
    }
  } else if (item != nullptr) {
    Throw(eCursorHighlight);
  }
  m_hovered = item;
  using M = PMenuControllerMapping;
  // One confirm press throws both click events, after m_hovered is updated, so listeners find the
  // clicked item there.
  if (item != nullptr && m_controller != nullptr &&
      m_controller->WasButtonPressed(M::kConfirm) != 0) {
    Throw(eCursorClickLeft);
    Throw(eCursorClickRight);
  }
  return m_hover;
}
