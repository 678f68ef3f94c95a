#pragma once
#include "services/input/IInputShell.h"
#include "core/PInstalled.h"

// The shell's answers; either out pointer may be null.
void GetInputViewSize(int* width, int* height);
int GetInputClockTicks();
