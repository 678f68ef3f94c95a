#include "gfx/text/GfxTextEntry.h"

namespace {
// The loading screen's scene of this library is extended by the world library's, whose entry
// installs it (scene/world/SceneWorldEntry.cpp).
const SEntry kEntry{"gfx_text", &NoClasses, {}};
}  // namespace

const SEntry& GfxTextEntry() { return kEntry; }
