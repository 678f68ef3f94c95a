/*
 * Gives the level editor its module entry. A constexpr table lists the 41 editor classes, and a
 * lazily made input-map creator goes with it. The entry row carries the address of
 * RegisterCementTypes and the provider table, so whoever runs the entry reaches both through
 * EditorEntry. Registration then passes the class table on twice, for the id binding and for the
 * script set, and adds the map creator last.
 */
#include "editor/EditorEntry.h"

#include <array>

#include "anim/PIMap.h"
#include "editor/PCementCamera.h"
#include "editor/PCementCursor.h"
#include "editor/PCementDefs.h"
#include "editor/PCementGrid.h"
#include "editor/PCementHistory.h"
#include "editor/PCementLevel.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementMenus.h"
#include "editor/PCementPlacedClasses.h"
#include "editor/PCementTools.h"
#include "scene/level/IPlacedClasses.h"

namespace {

// In the module's registration order (the mover before its base, the rotate tool).
constexpr std::array kCementClasses = {
    PModuleClass<kCementTypeList, PCementLevelLocation>(),
    PModuleClass<kCementTypeList, PCementCursor>(),
    PModuleClass<kCementTypeList, PCementCamera>(),
    PModuleClass<kCementTypeList, PCementLevelTemplate>(),
    PModuleClass<kCementTypeList, PCementLevel>(),
    PModuleClass<kCementTypeList, PCementCharCategory>(),
    PModuleClass<kCementTypeList, PCementNodeDef>(),
    PModuleClass<kCementTypeList, PCementLayerDef>(),
    PModuleClass<kCementTypeList, PCementCharDef>(),
    PModuleClass<kCementTypeList, PCementHistoryManager>(),
    PModuleClass<kCementTypeList, PCementHistoryNode>(),
    PModuleClass<kCementTypeList, PCementHistoryNodeCreate>(),
    PModuleClass<kCementTypeList, PCementHistoryNodeMove>(),
    PModuleClass<kCementTypeList, PCementHistoryNodeRotate>(),
    PModuleClass<kCementTypeList, PCementHistoryNodeDelete>(),
    PModuleClass<kCementTypeList, PCementTool>(),
    PModuleClass<kCementTypeList, PCementToolCreator>(),
    PModuleClass<kCementTypeList, PCementToolSelector>(),
    PModuleClass<kCementTypeList, PCementToolMover>(),
    PModuleClass<kCementTypeList, PCementToolRotate>(),
    PModuleClass<kCementTypeList, PCementToolPainter>(),
    PModuleClass<kCementTypeList, PCementToolFill>(),
    PModuleClass<kCementTypeList, PCementToolLayers>(),
    PModuleClass<kCementTypeList, PCementToolManager>(),
    PModuleClass<kCementTypeList, PCementToolScale>(),
    PModuleClass<kCementTypeList, PCementGrid>(),
    PModuleClass<kCementTypeList, PCementMenu>(),
    PModuleClass<kCementTypeList, PCementHUD>(),
    PModuleClass<kCementTypeList, PCementMenuNodeBrowser>(),
    PModuleClass<kCementTypeList, PCementHUDSelection>(),
    PModuleClass<kCementTypeList, PCementMenuMain>(),
    PModuleClass<kCementTypeList, PCementMenuNewLevel>(),
    PModuleClass<kCementTypeList, PCementMenuSelectTemplate>(),
    PModuleClass<kCementTypeList, PCementMenuLoadLevel>(),
    PModuleClass<kCementTypeList, PCementMenuEntityBrowser>(),
    PModuleClass<kCementTypeList, PCementMenuMissionSetup>(),
    PModuleClass<kCementTypeList, PCementMenuCategoryBrowser>(),
    PModuleClass<kCementTypeList, PCementMenuCharrefBrowser>(),
    PModuleClass<kCementTypeList, PCementHUDTools>(),
    PModuleClass<kCementTypeList, PCementMenuPublish>(),
    PModuleClass<kCementTypeList, PCementMenuAttributeEditor>(),
};
// CementTypeNames.h asserts the same 41 for its names. A new class therefore needs a row at the
// same position in both lists, and both numbers raised.
static_assert(kCementClasses.size() == 41);

// Answers null whatever number it is asked for, since no editor class has an input map.
class PIMapCreatorTorvaCement : public PIMapCreato {
 public:
  PIMap* CreateMap(int) override { return nullptr; }
};

const SProviderRow kProviders[] = {
    ProviderRow<IPlacedClasses, &CementPlacedClasses>("IPlacedClasses"),
};

// Only the function's address is stored here. Nothing is registered while this object is being
// built, only when the entry's function is called.
const SEntry kEntry{"editor", &RegisterCementTypes, kProviders};

}  // namespace

void RegisterCementTypes() {
  BindModuleClasses(GetCementClasses());
  RegisterModuleScriptSet(GetCementClasses());
  AddInputMapCreator(GetCementMapCreator());
}

// Hands over the address of the static table, which lives as long as the program, so the pointer
// inside the result does not go stale.
PModuleClasses GetCementClasses() {
  return {&kCementTypeList, kCementClasses.data(), int(kCementClasses.size())};
}

// The creator is built on the first call and every later call returns the same object, so a
// reference kept by the input-map registration stays good.
PIMapCreato& GetCementMapCreator() {
  static PIMapCreatorTorvaCement creator;
  return creator;
}

const SEntry& EditorEntry() { return kEntry; }
