#pragma once
#include "engine/PStateMachine.h"
#include "engine/PNodePlain.h"

// The place-items gameplay and its action and puzzle variants.

// The gameplay in which the player places items in a level.
PNODE_PLAIN_CLASS(PPlaceItemsGameplay, PStateMachine, PStateMachine);

// The place-items gameplay of action missions.
PNODE_PLAIN_CLASS(PPlaceItemsAction, PPlaceItemsGameplay, PPlaceItemsGameplay);

// The place-items gameplay of puzzle missions.
PNODE_PLAIN_CLASS(PPlaceItemsPuzzle, PPlaceItemsGameplay, PPlaceItemsGameplay);
