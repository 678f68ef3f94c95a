#pragma once

class IRwEngine;

// The engine's answers to the Rw object layer (render/rw/IRwEngine.h): the settings'
// file-name suffix and platform target, and the script console.
IRwEngine& RwEngineProvider();
