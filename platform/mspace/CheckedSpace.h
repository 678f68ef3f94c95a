#pragma once
// The checked space of the sanitizer build: every block comes from the C run time's malloc
// behind a poisoned header that records its space and size. The space keeps the carving
// space's accounting (block sizes, segments, own mappings, footprint limit), so usage,
// growth and failures read the same, while AddressSanitizer sees every overrun, stale use
// and double free.
#include "platform/mspace/SpaceForm.h"

namespace checked {
KORVANTA_SPACE_FORM_INTERFACE
}  // namespace checked
