#include "game/master/GameMasterEntry.h"

namespace {

void RegisterOstrelClasses() {
  BindModuleClasses(GetOstrelClasses());
  // A class not built has its module functions but no method table.
  RegisterModuleScriptSet(GetOstrelClasses());
}

const SEntry kEntry{"game_master", &RegisterOstrelClasses, {}};

}  // namespace

// None is built yet: every name of the list has its id and its module functions.
PModuleClasses GetOstrelClasses() { return {&kOstrelTypeList, nullptr, 0}; }

const SEntry& GameMasterEntry() { return kEntry; }
