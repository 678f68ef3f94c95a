#pragma once
#include "core/PEntry.h"

// The entry point of gfx_particles: the render queues' wait for the particle workers and the settings' switch; removing them stops the workers.
const SEntry& GfxParticlesEntry();
