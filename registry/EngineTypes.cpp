#include <array>

#include "engine/PDNode.h"
#include "engine/PNode.h"
#include "engine/PNodePtrArray.h"
#include "engine/input/PInput.h"
#include "engine/input/PMicrophoneController.h"
#include "registry/PTypeLists.h"
#include "registry/RegisterTypes.h"

// The engine classes and import maps that exist, in any order: each is bound to the id of
// its name in the engine's lists. A class joins by one line here.
namespace {

using ClassInfoFn = const PNodeClassInfo& (*)();

const std::array kEngineClasses = {
    ClassInfoFn{&PNode::GetClassInfo},
    ClassInfoFn{&PDNode::GetClassInfo},
    ClassInfoFn{&PNodePtrArray::GetClassInfo},
    ClassInfoFn{&PInput::GetClassInfo},
    ClassInfoFn{&PMicrophoneController::GetClassInfo},
};

const std::array<ClassInfoFn, 0> kEngineImportMaps = {};

}  // namespace

PModuleClasses GetEngineClasses() {
  return {&kEngineTypeList, kEngineClasses.data(), int(kEngineClasses.size())};
}

PModuleClasses GetEngineImportMaps() {
  return {&kEngineImportMapTypeList, kEngineImportMaps.data(), int(kEngineImportMaps.size())};
}

void RegisterEngineTypes() { BindModuleClasses(GetEngineClasses()); }

void RegisterEngineImportMapTypes() { BindModuleClasses(GetEngineImportMaps()); }
