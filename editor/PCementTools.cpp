/*
 * Implements what the editor's tools share and the manager that keeps at most one of them current.
 * A tool throws its state changes as events with itself as parameter, and the manager, which
 * collected its group's tools in InitOnce, listens to them until FinalCleanup. Shortcut buttons
 * are turned into a tool type, then a tool, and end in SetCurrentTool, which deselects the old
 * tool, selects the new one and announces the result. Tool events can re-enter the manager during
 * that switch; the static s_switching flag reduces such nested calls to storing the current tool.
 */
#include "editor/PCementTools.h"

#include <cstring>

#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "render/rw/RwFrame.h"
#include "services/input/PControllerMaster.h"

#include "editor/PCementDefs.h"
#include "editor/PCementLevelLocation.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodePlain.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

PNODE_DESCRIPTION(PCementTool) {
  using T = PCementTool;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::m_hidden, &T::m_hidden>("Hidden").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementTool", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementTool);

PCementTool::PCementTool() {
  // These states take the indices 0 and 1. PCementToolCreator numbers its own from 2, so another
  // state added here would collide with them.
  AddVerifiedState("PCementTool::DESELECTED", DESELECTED);
  AddVerifiedState("PCementTool::SELECTED", SELECTED);
  SetActivatedStateIndex(DESELECTED);
}

PNode* PCementTool::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

void PCementTool::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  if (GetActive()) {
    OnActivate();  // already active: the activation puts it into DESELECTED all the same
  } else {
    SetActive(true);
  }
}

void PCementTool::OnStateChanged() {
  // The base call can end in this tool's destruction, so the handle is asked before any member is
  // read.
  PNodeHandle<PCementTool> self(this);
  PStateMachine::OnStateChanged();
  if (self.Get() == nullptr) {
    return;
  }
  const int state = GetStateIndex();
  if (state == SELECTED) {
    // A refusal returns before eToolSelected is thrown, so listeners do not hear of a selection
    // that did not hold.
    if (!CanSelect()) {
      SetStateIndex(DESELECTED);
      return;
    }
    PNodeEventParameter parameter(this);
    ThrowEventId(eCementEvent::kGroupId, eCementEvent::eToolSelected, this, &parameter);
  } else if (state == DESELECTED) {
    PNodeEventParameter parameter(this);
    ThrowEventId(eCementEvent::kGroupId, eCementEvent::eToolDeselected, this, &parameter);
  }
}

PString CementPrefixedText(const char* prefix, const char* name) {
  PString key(prefix);
  key += name;
  PRessourceMaster* resources = GetRessourceMaster();
  // Without a resource master, or for a key it has no text for, the result is an empty string and
  // not the key.
  const char* text = resources != nullptr ? resources->GetText(key.c_str(), 0) : nullptr;
  return PString(text != nullptr ? text : "");
}

namespace {

struct SShortcut {
  const char* nodeName;
  const char* suffix;
};
// Names are compared with strcmp, case included, so the spellings "cementTool" and "CementTool"
// are not interchangeable.
constexpr SShortcut kShortcuts[] = {
    {"cementToolCreator", "\n(ENTER/SPACE)"},
    {"cementToolSelector", "\n(1/NUM7)"},
    {"cementToolMover", "\n(2/NUM8)"},
    {"CementToolPainter", "\n(3/NUM9)"},
    {"CementToolFill", "\n(4/NUM+)"},
    {"CementToolScale", "\n(5)"},
    {"CementToolLayers", "\n(6)"},
};

}  // namespace

const char* PCementTool::ShortcutSuffix(const char* nodeName) {
  for (const SShortcut& shortcut : kShortcuts) {
    if (nodeName != nullptr && std::strcmp(nodeName, shortcut.nodeName) == 0) {
      return shortcut.suffix;
    }
  }
  return "";
}

PString PCementTool::GetToolTip() {
  return CementPrefixedText("/global/cement/tooltip/", GetName());
}

PString PCementTool::GetToolTipWithShortcut() {
  PString text = GetToolTip();
  text += ShortcutSuffix(GetName());
  return text;
}

PString PCementTool::GetDisplayName() const {
  return CementPrefixedText("/global/cement/tools/", GetName());
}

void PCementTool::SelectOptionByName(const char* name) {
  if (name == nullptr) {
    return;
  }
  for (int i = 0; i < m_optionNames.GetCount(); ++i) {
    if (std::strcmp(m_optionNames[i].c_str(), name) == 0) {
      SelectOption(i);
      return;
    }
  }
}

void PCementTool::ProjectToHeight(PVec3& point, float height) {
  PCameraMaster* cameras = GetCameraMaster();
  PCamera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
  if (camera == nullptr || camera->GetRwFrame() == nullptr) {
    return;
  }
  const PVec3 eye = RwFrame::GetWorldMatrix(camera->GetRwFrame()).GetPos();
  // Similar triangles along the line from the eye: with the eye at height 10, the point at height
  // 2 and the plane at 0, dy is -8 and t is 1.25, so a point 4 away in x lands 5 away.
  const float dy = point.y - eye.y;
  if (dy == 0.0f || point.y == height) {
    return;  // parallel to the plane, or already in it
  }
  const float t = (height - eye.y) / dy;
  point = PVec3{eye.x + (point.x - eye.x) * t, height, eye.z + (point.z - eye.z) * t};
}

void PCementTool::DrawRectangle(const PVec3& start, const PVec3& end) {
  PLevel* level = GetCurrentLevel();
  if (level == nullptr) {
    return;
  }
  const float s[3] = {start.x, start.y, start.z};
  const float e[3] = {end.x, end.y, end.z};
  // Corner a has the start's x and the end's z, b the reverse. Joining both to s and e gives the
  // four sides without a diagonal.
  const float a[3] = {start.x, start.y, end.z};
  const float b[3] = {end.x, start.y, start.z};
  level->AddDebugLine(s, a, 1.0f, 0.0f, 0.0f);
  level->AddDebugLine(s, b, 1.0f, 0.0f, 0.0f);
  level->AddDebugLine(e, a, 1.0f, 0.0f, 0.0f);
  level->AddDebugLine(e, b, 1.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------
// The tool manager

PNODE_DESCRIPTION(PCementToolManager) {
  static constexpr PClassDescription kDescription{.typeName = "CementToolManager",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementToolManager);

PCementToolManager::PCementToolManager() { s_instance = this; }

PCementToolManager::~PCementToolManager() {
  if (s_instance == this) {
    s_instance = nullptr;
  }
}

PNode* PCementToolManager::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

void PCementToolManager::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  PDNode* parent = GetParentGroup();
  if (parent != nullptr && parent->IsOfType(PGroup::s_typeId)) {
    auto* owner = static_cast<PGroup*>(parent);
    for (int i = 0; i < owner->GetBehaviourCount(); ++i) {
      PBehaviour* behaviour = owner->GetBehaviour(i);
      // The Contains test keeps a tool from being listed and listened to twice.
      if (behaviour == nullptr || !behaviour->IsOfType(PCementTool::s_typeId) ||
          m_tools.Contains(static_cast<PCementTool*>(behaviour))) {
        continue;
      }
      auto* tool = static_cast<PCementTool*>(behaviour);
      m_tools.Add(tool);
      tool->RegisterEventIdListener(eCementEvent::eToolSelected, this);
      tool->RegisterEventIdListener(eCementEvent::eToolDeselected, this);
    }
  }
  SetActive(true);
}

void PCementToolManager::FinalCleanup() {
  PStateMachine::FinalCleanup();
  for (int i = 0; i < m_tools.GetCount(); ++i) {
    // The list holds handles, so an entry may be null by now and is skipped.
    if (PCementTool* tool = m_tools.Get(i)) {
      tool->DeregisterEventIdListener(eCementEvent::eToolSelected, this);
      tool->DeregisterEventIdListener(eCementEvent::eToolDeselected, this);
    }
  }
}

int PCementToolManager::ShortcutToolType(int button) {
  // Buttons 58 and 59 give the mover and the selector, in that order. Each button in
  // kShortcutButtons needs a case here, because the -1 of the default finds no tool.
  switch (button) {
    case 58:
      return PCementToolMover::s_typeId;
    case 59:
      return PCementToolSelector::s_typeId;
    case 60:
      return PCementToolPainter::s_typeId;
    case 61:
      return PCementToolFill::s_typeId;
    case 62:
      return PCementToolCreator::s_typeId;
    case 63:
      return PCementToolScale::s_typeId;
    case 64:
      return PCementToolLayers::s_typeId;
    default:
      return -1;
  }
}

void PCementToolManager::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  PControllerMaster* master = GetControllerMaster();
  IController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  if (controller == nullptr) {
    return;
  }
  // Asks whether a button is held, so this runs on every frame of a long press; SetCurrentTool
  // returns early for a tool already current and selected. Of several held buttons the first in
  // the array wins. If no tool of the type is listed, the null passed on leaves no tool current.
  for (int button : kShortcutButtons) {
    if (controller->IsButtonDown(button) != 0) {
      SetCurrentTool(FindToolByType(ShortcutToolType(button)));
      return;
    }
  }
}

PCementTool* PCementToolManager::FindToolByType(int typeId) const {
  if (typeId < 0) {
    return nullptr;
  }
  for (int i = 0; i < m_tools.GetCount(); ++i) {
    PCementTool* tool = m_tools.Get(i);
    // Subclasses match too: asking for the rotate tool's type can return a mover, whichever is
    // listed first.
    if (tool != nullptr && tool->IsOfType(typeId)) {
      return tool;
    }
  }
  return nullptr;
}

void PCementToolManager::SetCurrentTool(PCementTool* tool) {
  // An immediate tool runs beside the current one, which stays selected and current.
  if (tool != nullptr && tool->IsImmediate()) {
    tool->Select();
    return;
  }
  PCementTool* current = m_current.Get();
  if (tool != nullptr && tool == current && tool->IsSelected()) {
    return;
  }
  // Reached from events thrown during a switch. A full switch here would nest inside the running
  // one, so only the current tool is stored and the outer call carries on.
  if (s_switching) {
    m_current = tool;
    return;
  }
  s_switching = true;
  PNodeHandle<PCementToolManager> self(this);
  if (current != nullptr && current->IsSelected()) {
    current->Deselect();  // its eToolDeselected clears the current tool from inside the switch
  }
  // The flag is static and outlives the manager, so it has to be reset on this way out as well;
  // otherwise every later switch would only store its tool.
  if (self.Get() == nullptr) {
    s_switching = false;
    return;
  }
  // Set before Select, because OnEvent clears the current tool on a refusal only if the refusing
  // tool is already the current one.
  m_current = tool;
  PNodeHandle<PCementTool> chosen(tool);
  if (tool != nullptr) {
    tool->Select();  // a refusing tool falls back and clears the current tool the same way
  }
  if (self.Get() != nullptr) {
    // Read from m_current and not from the argument: after a refusal the event carries null.
    PNodeEventParameter parameter(m_current.Get());
    ThrowEventId(eCementEvent::kGroupId, eCementEvent::eCurrentToolChanged, this, &parameter);
  }
  s_switching = false;
}

int PCementToolManager::OnEvent(int groupId, int eventId, PDNode* sender,
                                PEventParameter* parameter) {
  if (eventId == eCementEvent::eToolSelected || eventId == eCementEvent::eToolDeselected) {
    PCementTool* tool = nullptr;
    // The parameter must be a node, a tool and one of this manager's own; anything else ends here
    // as handled, without a switch.
    if (parameter != nullptr && parameter->GetKind() == PEventParameter::kNode) {
      PNode* node = static_cast<PNodeEventParameter*>(parameter)->GetValue();
      if (node != nullptr && node->IsOfType(PCementTool::s_typeId) &&
          m_tools.Contains(static_cast<PCementTool*>(node))) {
        tool = static_cast<PCementTool*>(node);
      }
    }
    if (tool == nullptr) {
      return 1;
    }
    if (eventId == eCementEvent::eToolSelected) {
      if (tool != m_current.Get() && !tool->IsSelected()) {
        SetCurrentTool(tool);
      }
    } else if (tool == m_current.Get() && !tool->IsSelected()) {
      // Runs when a tool deselects itself, and also from Deselect inside SetCurrentTool, where it
      // only stores null.
      SetCurrentTool(nullptr);
    }
    return 1;
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}
