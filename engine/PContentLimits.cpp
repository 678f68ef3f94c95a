/*
 * Clamps a content count and logs each correction: with a limit of 256, 300 becomes 256 and -4
 * becomes 0.
 */
#include "engine/PContentLimits.h"

#include "engine/PEngineLog.h"
#include "engine/PNode.h"

int BoundContentCount(const char* file, const PNode* node, const char* attribute, int value,
                      int most) {
  if (value >= 0 && value <= most) {
    return value;
  }
  const int bounded = value < 0 ? 0 : most;
  // The precision caps the logged node name at 200 bytes.
  PENGINE_ERROR("content file '%s': %s %d of %s '%.200s' is outside 0..%d (%d kept)", file,
                attribute, value, node != nullptr ? node->GetTypeName() : "node",
                node != nullptr ? node->GetName() : "", most, bounded);
  return bounded;
}
