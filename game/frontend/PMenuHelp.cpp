/*
 * Shows the controls picture that fits the input device and acts as the first page in front of the
 * dialog HUD's pages. Pad buttons, menu commands and swipes all lead to the same three actions:
 * close, previous page or next page. Paging moves forward to the HUD's page 1 or backward to its
 * last page, while closing returns to the mission selection or to the location's previous state,
 * depending on how the help was opened. Swipes arrive only while this object is registered with
 * the touch master.
 */
#include "game/campaign/PMissionMenus.h"
#include "game/frontend/PMenuHelp.h"

#include <cstring>

#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/campaign/PMenuMissionSelection.h"
#include "game/frontend/PDialogHUD.h"
#include "gamemodule/PLevelLocation.h"
#include "scene/chars/PCharacter.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PTouchMaster.h"
#include "services/input/PTouchStroke.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"

PNODE_DESCRIPTION(PMenuHelp) {
  static constexpr PClassDescription kDescription{.typeName = "MenuHelp", .scratchGets = true};
};
PNODE_DEFINE(PMenuHelp);

namespace {

template <int N>
bool AnyPressed(PController* controller, const int (&buttons)[N]) {
  for (int button : buttons) {
    if (controller->WasButtonPressed(button) != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Takes the object off the touch master, which would otherwise keep a handler that no longer
// exists.
PMenuHelp::~PMenuHelp() { ShowTouchHandler(false); }

PNode* PMenuHelp::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

void PMenuHelp::InitOnce(PDNode* group) {
  PMenuCharacter::InitOnce(group);
  PCharacter* character = GetCharacter();
  m_platformSwitch = character != nullptr
                         ? dynamic_cast<PObjSwitch*>(character->GetObjectByName(kPlatformSwitch))
                         : nullptr;
  m_prev = FindMenuItem(this, nullptr, "btnPrev");
  m_next = FindMenuItem(this, nullptr, "btnNext");
  // Called only to fill the cached handle early; if the HUD is not there yet, later calls search
  // again.
  DialogHUD();
  for (PMenuItem* button : {m_prev.Get(), m_next.Get()}) {
    if (button != nullptr) {
      button->SetVisible(0);
    }
  }
  SetText("txtBrowser", "");
}

// The handle is searched for anew whenever it is empty. The cast relies on the lookup by
// PDialogHUD's type id.
PDialogHUD* PMenuHelp::DialogHUD() {
  if (m_dialogHUD.Get() == nullptr) {
    PLevelLocation* location = GetLevelLocation();
    m_dialogHUD =
        location != nullptr ? location->GetMenuCharacterByType(PDialogHUD::s_typeId) : nullptr;
  }
  return static_cast<PDialogHUD*>(m_dialogHUD.Get());
}

// The next button's visibility serves as the paging flag, so without that button paging counts as
// off.
bool PMenuHelp::IsPagingVisible() const {
  const PMenuItem* next = m_next.Get();
  return next != nullptr && next->GetVisible() != 0;
}

void PMenuHelp::Show(bool fromMenu) {
  // Remembered for Close, which picks the way back by it.
  m_fromMenu = fromMenu;
  Enable();
  ShowControls();
}

void PMenuHelp::ShowControls() {
  PSettings* settings = GetSettings();
  // Touch wins over a pad when both settings are on. A pad gives the console picture only on
  // platform target 2.
  if (settings->GetUseTouchInput() != 0) {
    m_shownControls = kControlsTouch;
  } else if (settings->GetUseGamePad() != 0) {
    m_shownControls = settings->GetPlatformTarget() == 2 ? kControlsConsole : kControlsPad;
  } else {
    m_shownControls = kControlsPC;
  }
  if (PObjSwitch* platforms = m_platformSwitch.Get()) {
    platforms->SetWhichByName(m_shownControls);
  }
}

void PMenuHelp::SetPagingVisible(bool visible) {
  for (PMenuItem* button : {m_prev.Get(), m_next.Get()}) {
    if (button != nullptr) {
      button->SetVisible(visible ? 1 : 0);
    }
  }
  if (!visible) {
    SetText("txtBrowser", "");
    return;
  }
  PDialogHUD* dialogs = DialogHUD();
  PString counter;
  // The help itself counts as page one: three dialog pages give "1/4", and without a HUD the text
  // is "1/1".
  counter.AppendFormat("1/%d", (dialogs != nullptr ? dialogs->GetPageCount() : 0) + 1);
  SetText("txtBrowser", counter.c_str());
}

void PMenuHelp::Close() {
  Disable();
  PLevelLocation* location = GetLevelLocation();
  if (location == nullptr) {
    return;
  }
  if (m_fromMenu) {
    if (PMenuCharacter* selection =
            location->GetMenuCharacterByType(PMenuMissionSelection::s_typeId)) {
      selection->Enable();
    }
  } else {
    location->RestorePreviousState();
  }
}

void PMenuHelp::PreviousPage() {
  Disable();
  if (PDialogHUD* dialogs = DialogHUD()) {
    // Goes backward past the first page to the last: with three dialog pages, page 3 opens.
    dialogs->GoToPage(dialogs->GetPageCount());
  }
}

void PMenuHelp::NextPage() {
  Disable();
  if (PDialogHUD* dialogs = DialogHUD()) {
    dialogs->GoToPage(1);
  }
}

void PMenuHelp::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  // Input counts only in ENABLED, so presses during the transitions are ignored.
  if (GetStateIndex() != ENABLED) {
    return;
  }
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  if (controller == nullptr) {
    return;
  }
  // Each action returns at once, so one frame never both turns a page and closes the help. The
  // advance button is tested only while paging is hidden; the close buttons below work in both
  // cases.
  if (IsPagingVisible()) {
    if (AnyPressed(controller, kPreviousButtons)) {
      PreviousPage();
      return;
    }
    if (AnyPressed(controller, kNextButtons)) {
      NextPage();
      return;
    }
  } else if (controller->WasButtonPressed(kAdvanceButton) != 0) {
    Close();
    return;
  }
  if (AnyPressed(controller, kCloseButtons)) {
    Close();
  }
}

int PMenuHelp::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eButtonPressed) {
    PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
    // An event without text becomes an empty command, which matches none below and goes on to
    // PDNode.
    const char* command = text != nullptr ? text->GetText() : "";
    if (std::strcmp(command, "continue") == 0) {
      Close();
      return 1;
    }
    if (std::strcmp(command, "prev") == 0) {
      PreviousPage();
      return 1;
    }
    if (std::strcmp(command, "next") == 0) {
      NextPage();
      return 1;
    }
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter);
}

void PMenuHelp::OnStateChanged() {
  PMenuCharacter::OnStateChanged();
  if (GetStateIndex() == TRANSITION_IN) {
    ShowControls();  // also when the location enables the help itself
  } else if (GetStateIndex() == ENABLED && IsPagingVisible()) {
    ShowTouchHandler(true);
  } else if (GetStateIndex() == TRANSITION_OUT) {
    ShowTouchHandler(false);
  }
}

void PMenuHelp::ShowTouchHandler(bool on) {
  PTouchMaster* touch = GetTouchMaster();
  // m_touchAdded pairs each removal with an earlier registration and makes repeated calls
  // harmless. It stays unchanged without a touch master.
  if (touch == nullptr || on == m_touchAdded) {
    return;
  }
  if (on) {
    touch->AddHandler(this, false);
  } else {
    touch->RemoveHandler(this);
    m_touchId = -1;
  }
  m_touchAdded = on;
}

bool PMenuHelp::ToLayer(float x, float y, PVec3& out) {
  PLevelScreens* screens = GetCurrentLevelScreens();
  return screens != nullptr && screens->ScreenToLayer(PVec2{x, y}, out) != 0;
}

// A new stroke replaces the one followed so far. Its start point is kept for the whole stroke, so
// movement is measured from there and not from the last position.
int PMenuHelp::ClaimStroke(PTouchStroke* stroke) {
  if (stroke == nullptr) {
    return 0;
  }
  const PVec3 screen = stroke->GetLastPoint();
  m_touchId = stroke->GetId();
  m_touchStart = PVec3{screen.x, screen.y, 0.0f};
  // Without level screens the raw screen point set above remains; OnStrokeMoved falls back in the
  // same way, so both points are then in screen units.
  ToLayer(screen.x, screen.y, m_touchStart);
  return 1;
}

void PMenuHelp::OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) {
  PVec3 point{x, y, 0.0f};
  // The id -1 means that no stroke is followed, so it must not match an incoming -1.
  if (id != m_touchId || m_touchId == -1) {
    return;
  }
  ToLayer(x, y, point);
  const float dx = point.x - m_touchStart.x;
  // Only sideways movement counts, and it must exceed kSwipeDistance; exactly that distance does
  // nothing. Moving left opens the next page, moving right the previous one. The id is cleared
  // first, so one stroke turns at most one page.
  if (dx < -kSwipeDistance) {
    m_touchId = -1;
    NextPage();
  } else if (dx > kSwipeDistance) {
    m_touchId = -1;
    PreviousPage();
  }
}

void PMenuHelp::OnStrokeEnded(int id) {
  // The end of another finger's stroke leaves the followed one active.
  if (id == m_touchId) {
    m_touchId = -1;
  }
}
