/*
 * Registers the line record under the type name "Line" and creates named instances.
 */
#include "gfx/shapes/PLine.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PLine) {
  static constexpr PClassDescription kDescription{.typeName = "Line", .chain = kChainEnd};
};
PNODE_DEFINE(PLine);

PLine* CreatePLine(const char* name) { return PLine::CreateNamed(name); }
