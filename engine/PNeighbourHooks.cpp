#include "engine/PNeighbourHooks.h"

#include "engine/script/PScriptServices.h"

// What the module "torva" reaches; here so that every engine object may fill its entry.
PScriptServices& GetScriptServices() {
  static PScriptServices services;
  return services;
}
