#pragma once
#include <cstdint>

#include "core/PVector.h"
#include "engine/PNode.h"

// A record node of one coloured line segment: start, end and colour bytes red, green, blue,
// alpha. The level draws copies of such records in its debug-line list.
class PLine : public PNode {
  PNODE_CLASS(PLine, PNode)

 public:
  PLine() = default;

  PVec3 start{0.0f, 0.0f, 0.0f};
  PVec3 end{0.0f, 0.0f, 0.0f};
  std::uint8_t colour[4] = {255, 255, 255, 255};
};

PLine* CreatePLine(const char* name);
