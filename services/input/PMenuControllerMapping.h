#pragma once
#include "services/input/PControllerMapping.h"

// The menus' controller mapping, which the engine master holds and puts first on controller
// 0. The menus read the controller's raw buttons and the input state's accept and back
// buttons, so it writes no actions of its own.
class PMenuControllerMapping : public PControllerMapping {};
