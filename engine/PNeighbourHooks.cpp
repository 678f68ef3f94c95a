#include "engine/PNeighbourHooks.h"
