#pragma once
#include "registry/RegisterTypes.h"

// The start-up registration with the game's built classes, which the game's entry passes:
// RegisterAllTypes with the game's classes bound after the level editor's and their script
// set in place of the game's empty one.
void RegisterAllTypes(const PModuleClasses& gameClasses);
void RegisterScriptTypes(const PModuleClasses& gameClasses);
