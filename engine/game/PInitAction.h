#pragma once
#include "engine/PNode.h"

// A node that performs one step when its owner executes it; nothing in the base class.
class PInitAction : public PNode {
  PNODE_CLASS(PInitAction, PNode)

 public:
  virtual void Execute(PNode* argument) {}
};
