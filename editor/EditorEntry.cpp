#include "editor/EditorEntry.h"

#include <array>

#include "anim/PIMap.h"
#include "gamemodule/PCementMenuBases.h"

namespace {

// In the module's registration order.
constexpr std::array kCementClasses = {
    PModuleClass<kCementTypeList, PCementMenu>(),
    PModuleClass<kCementTypeList, PCementHUD>(),
    PModuleClass<kCementTypeList, PCementMenuNodeBrowser>(),
};

class PIMapCreatorTorvaCement : public PIMapCreato {
 public:
  PIMap* CreateMap(int) override { return nullptr; }
};

void RegisterCementClasses() {
  BindModuleClasses(GetCementClasses());
  RegisterModuleScriptSet(GetCementClasses());
  AddInputMapCreator(GetCementMapCreator());
}

const SEntry kEntry{"editor", &RegisterCementClasses, {}};

}  // namespace

PModuleClasses GetCementClasses() {
  return {&kCementTypeList, kCementClasses.data(), int(kCementClasses.size())};
}

PIMapCreato& GetCementMapCreator() {
  static PIMapCreatorTorvaCement creator;
  return creator;
}

const SEntry& EditorEntry() { return kEntry; }
