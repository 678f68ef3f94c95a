#pragma once
#include "core/PEntry.h"

// The entry point of scene_render: the level's render passes.
const SEntry& SceneRenderEntry();
