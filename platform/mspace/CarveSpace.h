#pragma once
// The carving space: blocks cut out of the space's segments, with boundary tags,
// immediate coalescing and segregated free lists (exact lists below 1 KiB, sixteen
// lists per power of two above) found through a two-level bitmap, plus quick lists
// that hand a freed small block straight to the next request of its size.
#include "platform/mspace/SpaceForm.h"

namespace carve {
KORVANTA_SPACE_FORM_INTERFACE
// Walks every segment and list; false (with a line on stderr) on the first broken record.
bool Check(const Space* space);
}  // namespace carve
