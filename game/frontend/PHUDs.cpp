/*
 * Defines the two touch-side HUD nodes, plain menu characters without code here.
 */
#include "game/frontend/PHUDs.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PCarControllerHUD, PMenuCharacter, "CarControllerHUD");

PNODE_PLAIN_DEFINE(PHUDTouch, PMenuCharacter, "HUDTouch");
