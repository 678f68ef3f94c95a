#pragma once
#include "engine/PStateMachine.h"
#include "gamemodule/PMenuCharacter.h"
#include "gfx/particles/PParticleField.h"
#include "scene/nodes/PObject.h"
#include "engine/PNodePlain.h"

// The in-game HUDs besides the context, dialog and place-items HUDs: item HUDs, the radial
// menu, the touch and car-control HUDs, the item highlighter and the coin radar.

// The radial item menu.
PNODE_PLAIN_CLASS(PRadialMenuHUD, PMenuCharacter, PMenuCharacter);

// The coin radar.
PNODE_PLAIN_CLASS(PCoinRadar, PParticleField, PBehaviour);

// Highlights the items the player may use.
PNODE_PLAIN_CLASS(PItemHighlighter, PStateMachine, PStateMachine);

// An item HUD.
PNODE_PLAIN_CLASS(PHUDItem, PMenuCharacter, PMenuCharacter);

// The item HUD of touch devices.
PNODE_PLAIN_CLASS(PHUDItemTouch, PMenuCharacter, PMenuCharacter);

// The car-control HUD.
PNODE_PLAIN_CLASS(PCarControllerHUD, PMenuCharacter, PMenuCharacter);

// The touch HUD.
PNODE_PLAIN_CLASS(PHUDTouch, PMenuCharacter, PMenuCharacter);
