#include "editor/PCementGrid.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PCementGrid) {
  static constexpr PClassDescription kDescription{.typeName = "CementGrid"};
};
PNODE_DEFINE(PCementGrid);
