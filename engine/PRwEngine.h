#pragma once

// The engine's answers to the Rw object layer (render/rw/IRwEngine.h): the settings'
// file-name suffix and platform target, and the script console. The application installs
// them before the layer starts and removes them (false) at shutdown.
void InstallRwEngineServices(bool install);
