#pragma once
#include "core/PEntry.h"

// The entry point of render: the texture list as the device's textures, render targets, video texture and screenshot writer.
const SEntry& RenderDeviceEntry();
