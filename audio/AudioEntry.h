#pragma once
#include "core/PEntry.h"

// The entry point of audio: the audio master, for the engine and the sound definitions.
const SEntry& AudioEntry();
