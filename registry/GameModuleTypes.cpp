#include "gamemodule/PMusicPlayer.h"
#include <array>

#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "registry/RegisterTypes.h"

namespace {

constexpr std::array kGameModuleClasses = {
    PModuleClass<kGameModuleTypeList, PGameState>(),
    PModuleClass<kGameModuleTypeList, PLevelLocation>(),
    PModuleClass<kGameModuleTypeList, PMusicFile>(),
};

}  // namespace

PModuleClasses GetGameModuleClasses() {
  return {&kGameModuleTypeList, kGameModuleClasses.data(), int(kGameModuleClasses.size())};
}

void RegisterGameModuleTypes() { BindModuleClasses(GetGameModuleClasses()); }
