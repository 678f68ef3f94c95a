#pragma once
#include "core/PEntry.h"

// The entry point of render_shaders: the shader library behind the render device's shader hooks.
const SEntry& RenderShadersEntry();
