#pragma once
#include "engine/PNode.h"
#include "engine/PStateMachine.h"

// The level editor's undo history: the manager that keeps the records of completed edits and
// the records themselves (one per created, moved, rotated or deleted set of nodes). None of
// them has an attribute of its own. Main thread only.

// The keeper of the undo records.
class PCementHistoryManager : public PStateMachine {
  PNODE_CLASS(PCementHistoryManager, PStateMachine)

 public:
  PCementHistoryManager() = default;

  // Into the given manager or a new one of the same name, then the state machine's copy.
  PNode* Clone(PNode* target) override;
};

// One undo record.
class PCementHistoryNode : public PNode {
  PNODE_CLASS(PCementHistoryNode, PNode)

 public:
  PCementHistoryNode() = default;
};

// The record of created nodes.
class PCementHistoryNodeCreate : public PCementHistoryNode {
  PNODE_CLASS(PCementHistoryNodeCreate, PCementHistoryNode)

 public:
  PCementHistoryNodeCreate() = default;
};

// The record of moved nodes.
class PCementHistoryNodeMove : public PCementHistoryNode {
  PNODE_CLASS(PCementHistoryNodeMove, PCementHistoryNode)

 public:
  PCementHistoryNodeMove() = default;
};

// The record of rotated nodes.
class PCementHistoryNodeRotate : public PCementHistoryNode {
  PNODE_CLASS(PCementHistoryNodeRotate, PCementHistoryNode)

 public:
  PCementHistoryNodeRotate() = default;
};

// The record of deleted nodes.
class PCementHistoryNodeDelete : public PCementHistoryNode {
  PNODE_CLASS(PCementHistoryNodeDelete, PCementHistoryNode)

 public:
  PCementHistoryNodeDelete() = default;
};
