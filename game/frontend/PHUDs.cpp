#include "game/frontend/PHUDs.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PRadialMenuHUD, PMenuCharacter, "RadialMenuHUD");

PNODE_PLAIN_DEFINE(PCoinRadar, PParticleField, "CoinRadar");

PNODE_PLAIN_DEFINE(PItemHighlighter, PStateMachine, "ItemHighlighter");

PNODE_PLAIN_DEFINE(PHUDItem, PMenuCharacter, "HUDItem");

PNODE_PLAIN_DEFINE(PHUDItemTouch, PMenuCharacter, "HUDItemTouch");

PNODE_PLAIN_DEFINE(PCarControllerHUD, PMenuCharacter, "CarControllerHUD");

PNODE_PLAIN_DEFINE(PHUDTouch, PMenuCharacter, "HUDTouch");
