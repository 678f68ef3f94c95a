#include "editor/PCementHistory.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PCementHistoryManager) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryManager",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementHistoryManager);

PNode* PCementHistoryManager::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PCementHistoryNode) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryNode"};
};
PNODE_DEFINE(PCementHistoryNode);

PNODE_DESCRIPTION(PCementHistoryNodeCreate) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryNodeCreate"};
};
PNODE_DEFINE(PCementHistoryNodeCreate);

PNODE_DESCRIPTION(PCementHistoryNodeMove) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryNodeMove"};
};
PNODE_DEFINE(PCementHistoryNodeMove);

PNODE_DESCRIPTION(PCementHistoryNodeRotate) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryNodeRotate"};
};
PNODE_DEFINE(PCementHistoryNodeRotate);

PNODE_DESCRIPTION(PCementHistoryNodeDelete) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryNodeDelete"};
};
PNODE_DEFINE(PCementHistoryNodeDelete);
