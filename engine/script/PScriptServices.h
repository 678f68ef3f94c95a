#pragma once
#include "engine/script/IScriptMasters.h"
#include "engine/script/IScriptServices.h"
#include "engine/script/IScriptMasters.h"
#include "engine/script/IScriptServices.h"

class PNode;
class PEventParameter;

// The route context: the nodes of the route event whose command runs, set just before the
// command and cleared right after (handles: a node deleted meanwhile reads null).
void PScriptSetRouteContext(PNode* target, PNode* source, PNode* sender,
                            PEventParameter* parameter);
void PScriptClearRouteContext();
