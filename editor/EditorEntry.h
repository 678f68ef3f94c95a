#pragma once
#include "core/PEntry.h"
#include "registry/RegisterTypes.h"

// The entry point of the level editor: its 41 classes in their list order, their script set
// and its import-map creator, after the game module's; the classes its records may place.
const SEntry& EditorEntry();

// Binds the editor's classes to their ids (fourth, after the game module's), adds their script
// set and the editor's import-map creator.
void RegisterCementTypes();

// The editor module's classes in registration order.
PModuleClasses GetCementClasses();
// The editor module's import-map creator: no editor class has an input map.
PIMapCreato& GetCementMapCreator();
