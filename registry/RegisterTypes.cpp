/*
 * Gives every type name a consecutive id, then ties class descriptions to those ids. Names come
 * first because the binding steps look a class up by name in its module's list and use the id
 * found there. Script sets are added after the classes are bound, in the order engine, physics,
 * game module.
 */
#include "registry/RegisterTypes.h"

#include <initializer_list>

#include "engine/PEngineLog.h"
#include "engine/PNodeClass.h"
#include "engine/script/PScriptBinding.h"
#include "engine/typenames/PTypeLists.h"

void RegisterTypeNames() {
  for (const PTypeNameList& list : kTypeNameLists) {
    for (int i = 0; i < list.count; ++i) {
      int id = RegisterTypeName(list.names[i]);
      // A list with firstId 10 expects id 12 for names[2]. The first mismatch ends the whole pass,
      // so later names and lists get no id from it.
      if (id != list.firstId + i) {
        PENGINE_ERROR("type registration: %s got id %d, not %d; the registry was not empty",
                      list.names[i], id, list.firstId + i);
        return;
      }
    }
  }
}

int BindModuleClasses(const PModuleClasses& module) {
  int bound = 0;
  for (int i = 0; i < module.count; ++i) {
    const PNodeClassInfo& info = module.classes[i]();
    int id = module.list->IdOf(info.className);
    // Id 0 stands for a name the list lacks; only this class is skipped and the loop goes on with
    // the next.
    if (id == 0) {
      PENGINE_ERROR("type registration: class %s is not in the %s list", info.className,
                    module.list->module);
      continue;
    }
    bound += BindNodeClass(id, info);
  }
  return bound;
}

void RegisterModuleScriptSet(const PModuleClasses& module) {
  PScriptBinding::RegisterSet(module.list->names, module.list->count, module.list->firstId,
                              module.classes, module.count);
}

void RegisterPhysicsBindings() {
  RegisterModuleScriptSet(GetPhysicsClasses());
  // A physics node may go with its level while a script still holds it: its handles raise.
  for (int i = 0; i < kPhysicsTypeList.count; ++i) {
    PScriptBinding::SetStaleHandlesRaise(kPhysicsTypeList.firstId + i);
  }
}

void RegisterScriptTypes() {
  PScriptBinding::ResetRegistrations();
  RegisterModuleScriptSet(GetEngineClasses());
  RegisterPhysicsBindings();
  RegisterModuleScriptSet(GetGameModuleClasses());
}

void RegisterAllTypes() {
  RegisterTypeNames();
  RegisterEngineTypes();
  RegisterPhysicsTypes();
  RegisterEngineImportMapTypes();
  RegisterPhysicsImportMapTypes();
  RegisterGameModuleTypes();
  RegisterScriptTypes();
  RegisterInputMapCreators();
}
