#pragma once
#include "engine/PNode.h"

// The smart placement grid of a char category or of a definition's footprint: cells of five
// units over the editor's edit area. No attribute of its own. Main thread only.
class PCementGrid : public PNode {
  PNODE_CLASS(PCementGrid, PNode)

 public:
  PCementGrid() = default;
};
