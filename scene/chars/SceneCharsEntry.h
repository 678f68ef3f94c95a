#pragma once
#include "core/PEntry.h"

// The entry point of scene_chars: the characters' answers to the scene below them, the shared-character pools and the traffic's char servers.
const SEntry& SceneCharsEntry();
