#pragma once
#include "core/PEntry.h"

// The entry point of gfx_camera: the camera master behind the engine's camera hooks and the debug texts' projection.
const SEntry& GfxCameraEntry();
