/*
 * Lists the game module's classes against the module's own name list and supplies its input-map
 * creator. The class table reaches BindModuleClasses through GetGameModuleClasses, while the
 * creator is fetched by RegisterInputMapCreators in registry/EngineTypes.cpp. The table is
 * constexpr, so an entry that cannot be worked out at compile time stops the build.
 */
#include <array>

#include "anim/PIMap.h"
#include "gamemodule/PMusicPlayer.h"

#include "gamemodule/PCharacterBehaviours.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "gamemodule/PModelCharacter.h"
#include "gamemodule/POptions.h"
#include "gamemodule/PPxModelController.h"
#include "gamemodule/PSaveGameData.h"
#include "gamemodule/PTileAnimator.h"
#include "registry/RegisterTypes.h"

namespace {

// In the module's registration order.
constexpr std::array kGameModuleClasses = {
    PModuleClass<kGameModuleTypeList, POptionDef>(),
    PModuleClass<kGameModuleTypeList, POptionCategory>(),
    PModuleClass<kGameModuleTypeList, POptionsMaster>(),
    PModuleClass<kGameModuleTypeList, PGameState>(),
    PModuleClass<kGameModuleTypeList, PLevelLocation>(),
    PModuleClass<kGameModuleTypeList, PModelCharacter>(),
    PModuleClass<kGameModuleTypeList, PMenuCharacter>(),
    PModuleClass<kGameModuleTypeList, PTileAnimator>(),
    PModuleClass<kGameModuleTypeList, PMusicFile>(),
    PModuleClass<kGameModuleTypeList, PModelAniMixer>(),
    PModuleClass<kGameModuleTypeList, PSGData>(),
    PModuleClass<kGameModuleTypeList, PSGProfile>(),
    PModuleClass<kGameModuleTypeList, PSGPreferences>(),
    PModuleClass<kGameModuleTypeList, PSGGlobalUnlock>(),
    PModuleClass<kGameModuleTypeList, PSGUnlockedObject>(),
    PModuleClass<kGameModuleTypeList, PPxModelController>(),
    PModuleClass<kGameModuleTypeList, PIdleAnimPlayer>(),
    PModuleClass<kGameModuleTypeList, PCameraKeyboardSwitcher>(),
};

// The game module's import-map creator: no game-module class has an input map, so animation
// channels cannot target game-module attributes through maps.
class PIMapCreatorTorvaGame : public PIMapCreato {
 public:
  // The parameter is unnamed because no value changes the answer: the result is null for any
  // number, and the caller must accept that.
  PIMap* CreateMap(int) override { return nullptr; }
};

}  // namespace

// The static local is built on the first call and returned by each later one. That fixed address
// lets RegisterInputMapCreators remove the creator before adding it again.
PIMapCreato& GetGameModuleMapCreator() {
  static PIMapCreatorTorvaGame creator;
  return creator;
}

PModuleClasses GetGameModuleClasses() {
  return {&kGameModuleTypeList, kGameModuleClasses.data(), int(kGameModuleClasses.size())};
}

void RegisterGameModuleTypes() { BindModuleClasses(GetGameModuleClasses()); }
