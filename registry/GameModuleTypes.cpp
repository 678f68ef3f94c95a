#include <array>

#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "registry/RegisterTypes.h"

namespace {

constexpr std::array kGameModuleClasses = {
    PModuleClass<kGameModuleTypeList, PGameState>(),
    PModuleClass<kGameModuleTypeList, PLevelLocation>(),
    PModuleClass<kGameModuleTypeList, PMenuCharacter>(),
};

}  // namespace

PModuleClasses GetGameModuleClasses() {
  return {&kGameModuleTypeList, kGameModuleClasses.data(), int(kGameModuleClasses.size())};
}

void RegisterGameModuleTypes() { BindModuleClasses(GetGameModuleClasses()); }
