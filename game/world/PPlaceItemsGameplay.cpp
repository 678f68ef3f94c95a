#include "game/world/PPlaceItemsGameplay.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PPlaceItemsGameplay, PStateMachine, "PlaceItemsGameplay");

PNODE_PLAIN_DEFINE(PPlaceItemsAction, PPlaceItemsGameplay, "PlaceItemsAction");

PNODE_PLAIN_DEFINE(PPlaceItemsPuzzle, PPlaceItemsGameplay, "PlaceItemsPuzzle");
