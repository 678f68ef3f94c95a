#pragma once
#include "core/PEntry.h"

// The entry point of render_text: the font manager as the render device's fonts.
const SEntry& RenderTextEntry();
