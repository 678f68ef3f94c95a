#pragma once
// The program's whole ordered list of node classes, module by module. The type-name
// registry takes every name from the start, so each class has its fixed id whether or not
// its module is built yet; a module's registration then binds the classes it has to their
// positions. Order: engine, physics, game module, level editor, game, engine import maps,
// physics import maps, the game's import map: ids 1 to 495.
//
// Each module keeps its ordered list beside its code as data (a header of names, no
// dependencies); this file only strings them together, so the registry needs no module's
// library to hand out every id.
#include <string_view>

#include "engine/typenames/CementTypeNames.h"
#include "engine/typenames/OstrelTypeNames.h"
#include "engine/typenames/GameModuleTypeNames.h"
#include "engine/typenames/PhysicsTypeNames.h"
#include "engine/typenames/EngineTypeNames.h"

struct PTypeNameList {
  const char* module;
  const char* const* names;
  int count;
  int firstId;  // the id of names[0]

  constexpr int LastId() const { return firstId + count - 1; }
  // The id of name in this list, or 0.
  constexpr int IdOf(std::string_view name) const {
    for (int i = 0; i < count; ++i) {
      if (name == names[i]) {
        return firstId + i;
      }
    }
    return 0;
  }
};

namespace PTypeListsDetail {
template <std::size_t N>
constexpr int Count(const char* const (&)[N]) {
  return int(N);
}
}  // namespace PTypeListsDetail

#define PTYPE_LIST(module, names, first) \
  PTypeNameList { module, names, PTypeListsDetail::Count(names), first }

inline constexpr PTypeNameList kEngineTypeList = PTYPE_LIST("engine", kEngineTypeNames, 1);
inline constexpr PTypeNameList kPhysicsTypeList =
    PTYPE_LIST("physics", kPhysicsTypeNames, kEngineTypeList.LastId() + 1);
inline constexpr PTypeNameList kGameModuleTypeList =
    PTYPE_LIST("game module", kGameModuleTypeNames, kPhysicsTypeList.LastId() + 1);
inline constexpr PTypeNameList kCementTypeList =
    PTYPE_LIST("level editor", kCementTypeNames, kGameModuleTypeList.LastId() + 1);
inline constexpr PTypeNameList kOstrelTypeList =
    PTYPE_LIST("game", kOstrelTypeNames, kCementTypeList.LastId() + 1);
inline constexpr PTypeNameList kEngineImportMapTypeList =
    PTYPE_LIST("engine import maps", kEngineImportMapTypeNames, kOstrelTypeList.LastId() + 1);
inline constexpr PTypeNameList kPhysicsImportMapTypeList = PTYPE_LIST(
    "physics import maps", kPhysicsImportMapTypeNames, kEngineImportMapTypeList.LastId() + 1);
inline constexpr PTypeNameList kOstrelImportMapTypeList = PTYPE_LIST(
    "game import maps", kOstrelImportMapTypeNames, kPhysicsImportMapTypeList.LastId() + 1);

#undef PTYPE_LIST

inline constexpr PTypeNameList kTypeNameLists[] = {
    kEngineTypeList, kPhysicsTypeList,         kGameModuleTypeList,       kCementTypeList,
    kOstrelTypeList, kEngineImportMapTypeList, kPhysicsImportMapTypeList, kOstrelImportMapTypeList,
};

inline constexpr int kRegisteredTypeCount = kOstrelImportMapTypeList.LastId();
static_assert(kRegisteredTypeCount == 495, "every module's list together");

// The fixed id of a class name (first match over the whole list, as FindTypeId), 0 for none;
// usable in constant expressions.
constexpr int PTypeIdOf(std::string_view name) {
  if (name == "Unknown") {
    return 0;
  }
  for (const PTypeNameList& list : kTypeNameLists) {
    if (int id = list.IdOf(name)) {
      return id;
    }
  }
  return 0;
}
