#pragma once
#include "gamemodule/PMenuCharacter.h"
#include "engine/PNodePlain.h"

// The touch HUDs besides the item toolbar: the touch and car-control HUDs.

// The car-control HUD.
PNODE_PLAIN_CLASS(PCarControllerHUD, PMenuCharacter, PMenuCharacter);

// The touch HUD.
PNODE_PLAIN_CLASS(PHUDTouch, PMenuCharacter, PMenuCharacter);
