#pragma once
#include "core/PEntry.h"

// The entry point of scene_import: the import master, for the engine, the level and the groups.
const SEntry& SceneImportEntry();
