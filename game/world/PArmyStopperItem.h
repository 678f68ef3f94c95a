#pragma once
#include "game/world/PActionItem.h"
#include "engine/PNodePlain.h"

// The action item that stops the army's arrival countdown of a mission.
PNODE_PLAIN_CLASS(PArmyStopperItem, PActionItem, PActionItem);
