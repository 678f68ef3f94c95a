#include "game/world/PArmyStopperItem.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PArmyStopperItem, PActionItem, "ArmyStopperItem");
