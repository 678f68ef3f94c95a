#include "game/master/GameMasterEntry.h"

#include "game/campaign/OstrelTypes.h"

namespace {

void RegisterOstrelClasses() {
  BindModuleClasses(GetOstrelClasses());
  // A class of the list not built has its module functions but no method table.
  RegisterModuleScriptSet(GetOstrelClasses());
}

const SEntry kEntry{"game_master", &RegisterOstrelClasses, {}};

}  // namespace

const SEntry& GameMasterEntry() { return kEntry; }
