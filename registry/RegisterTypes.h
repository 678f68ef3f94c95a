#pragma once
#include "engine/typenames/PTypeLists.h"

struct PNodeClassInfo;

// Start-up registration of the node classes. RegisterAllTypes runs once, before any node is
// created by name or id: it gives every name of every module's list its id (the editor's and
// the game's too), then binds the classes the engine, physics and game modules have built,
// with their script sets and map creators. The editor's and the game's classes follow from
// their own entry points. The program never unregisters.
void RegisterAllTypes();

// The steps of RegisterAllTypes. RegisterTypeNames registers the whole ordered name list;
// the others bind a module's built classes to the ids of their names (all ten callbacks and
// the attribute-row lookup; import maps create and is-of-type only).
void RegisterTypeNames();
void RegisterEngineTypes();
void RegisterEngineImportMapTypes();
// The physics module's built classes, after the engine's.
void RegisterPhysicsTypes();
// The physics module's import maps, after the engine's.
void RegisterPhysicsImportMapTypes();
// The script binding sets, after the classes are bound: engine, physics, game module, each over
// its module's whole ordered list (a class not built has its module functions but no method
// table); the level editor's and the game's sets follow through RegisterModuleScriptSet.
void RegisterScriptTypes();
// Adds one module's script binding set behind those registered so far.
struct PModuleClasses;
void RegisterModuleScriptSet(const PModuleClasses& module);
// The physics classes' module functions and method tables (after the engine's, before the
// game module's); handles on physics nodes raise once their node is deleted.
void RegisterPhysicsBindings();
// The input-map creators with the input-mapper master, after every class: the engine's, the
// physics module's and the game module's; a higher module adds its own with AddInputMapCreator.
// Registering again keeps one entry per creator.
void RegisterInputMapCreators();
class PIMapCreato;
void AddInputMapCreator(PIMapCreato& creator);

// The built classes of one module, in any order, with the module's ordered name list.
struct PModuleClasses {
  const PTypeNameList* list;
  const PNodeClassInfo& (*const* classes)();
  int count;
};

// An entry of a module's table of built classes: the class info of C, whose name must be in
// the module's ordered name list List, or the table does not compile.
template <const PTypeNameList& List, class C>
constexpr auto PModuleClass() {
  static_assert(List.IdOf(C::kClassName) != 0,
                "a described class must be named in its module's ordered name list");
  return &C::GetClassInfo;
}

PModuleClasses GetEngineClasses();
PModuleClasses GetEngineImportMaps();
PModuleClasses GetPhysicsClasses();
PModuleClasses GetPhysicsImportMaps();
// The game module's built classes, and their binding (after the engine's classes).
PModuleClasses GetGameModuleClasses();
void RegisterGameModuleTypes();
// The game module's import-map creator (it makes no maps).
PIMapCreato& GetGameModuleMapCreator();

// Binds each class to the id of its name in the module's list (the names must be
// registered). A class whose name the list lacks is not bound; that is logged. Returns the
// number bound.
int BindModuleClasses(const PModuleClasses& module);
