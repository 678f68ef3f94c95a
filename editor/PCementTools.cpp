#include "editor/PCementTools.h"

#include "editor/PCementDefs.h"
#include "editor/PCementLevelLocation.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodePlain.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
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

PNode* PCementTool::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PNODE_DESCRIPTION(PCementToolRotate) {
  using T = PCementToolRotate;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_rotateSnap, &T::m_rotateSnap>("SnapDist").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementToolRotate", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementToolRotate);

PNode* PCementToolRotate::Clone(PNode* target) {
  return PCloneFromRows<PCementTool>(*this, target);
}

PNODE_DESCRIPTION(PCementToolMover) {
  using T = PCementToolMover;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_moveSnap, &T::m_moveSnap>("SnapDist").Listed(4),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementToolMover", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementToolMover);

PNode* PCementToolMover::Clone(PNode* target) {
  return PCloneFromRows<PCementToolRotate>(*this, target);
}

PNODE_PLAIN_DEFINE(PCementToolCreator, PCementTool, "CementToolCreator");
PNODE_PLAIN_DEFINE(PCementToolSelector, PCementTool, "CementToolSelector");
PNODE_PLAIN_DEFINE(PCementToolPainter, PCementTool, "CementToolPainter");
PNODE_PLAIN_DEFINE(PCementToolFill, PCementTool, "CementToolFill");
PNODE_PLAIN_DEFINE(PCementToolLayers, PCementTool, "CementToolLayers");
PNODE_PLAIN_DEFINE(PCementToolScale, PCementTool, "CementToolScale");
PNODE_PLAIN_DEFINE(PCementToolManager, PStateMachine, "CementToolManager");

POCharRef* PCementToolCreator::CreateCharRef(PGroup* group, PCementCharDef* definition,
                                             const char* name) {
  if (group == nullptr || definition == nullptr) {
    return nullptr;
  }
  PCementLevelLocation::PausePhysics(true);
  POCharRef* charRef = POCharRef::CreateNamed(name);
  charRef->SetCharFileName(definition->GetName());
  charRef->CreateFrame();
  // A char ref whose character cannot be loaded is deleted as it joins the level.
  PNodeHandle<POCharRef> created(charRef);
  group->AddChild(charRef);
  if (PLevelCharacters* characters = GetCurrentLevelCharacters()) {
    characters->InitPendingCharacters();
  }
  PCementLevelLocation::PausePhysics(false);
  return created.Get();
}
