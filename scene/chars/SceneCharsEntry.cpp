/*
 * Publishes the character subsystem as one entry named scene_chars: the interfaces it answers and,
 * for each of them, the function that supplies the provider and the methods listed as live. An
 * SLiveMethod array per interface feeds one row of kProviders, kProviders feeds kEntry, and
 * SceneCharsEntry hands kEntry out by reference. The tables hold data and no logic, so a further
 * interface needs its live array, its row and the headers that declare both. Definition order
 * matters: the arrays must stand before the rows that name them, and the rows before the entry.
 */
#include "scene/chars/SceneCharsEntry.h"

#include "engine/IRouteNodes.h"
#include "engine/script/IScriptCharacters.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/chars/PSharedCharacter.h"
#include "scene/chars/PTrafficCharServer.h"
#include "scene/curves/IMotionPathCharRefs.h"
#include "scene/curves/ITrafficCharServers.h"
#include "scene/import/IImportCharacters.h"
#include "scene/level/ISharedCharacters.h"
#include "scene/nodes/ICharacters.h"
#include "scene/query/ICollisionCharRefs.h"
#include "scene/query/IOctreeCharRefs.h"

namespace {
// The methods whose work is built.
constexpr SLiveMethod kScriptCharactersLive[] = {
    KORVANTA_LIVE(IScriptCharacters, GetCharacterCount),
    KORVANTA_LIVE(IScriptCharacters, GetCharacter),
    KORVANTA_LIVE(IScriptCharacters, GetCharacterByName),
};

// The array bound comes from the initialiser, so adding a method here needs no count changed
// elsewhere in these tables.
constexpr SLiveMethod kCharactersLive[] = {
    KORVANTA_LIVE(ICharacters, GetCharacter),     KORVANTA_LIVE(ICharacters, GetEntity),
    KORVANTA_LIVE(ICharacters, SetEntity),        KORVANTA_LIVE(ICharacters, RegisterLOD),
    KORVANTA_LIVE(ICharacters, GetCharRefMatrix),
};

constexpr SLiveMethod kCollisionCharRefsLive[] = {
    KORVANTA_LIVE(ICollisionCharRefs, HasCharacter),
    KORVANTA_LIVE(ICollisionCharRefs, GetRootObject),
    KORVANTA_LIVE(ICollisionCharRefs, GetObjectCount),
    KORVANTA_LIVE(ICollisionCharRefs, GetObject),
    KORVANTA_LIVE(ICollisionCharRefs, AcceptsCollision),
    KORVANTA_LIVE(ICollisionCharRefs, GetCharRefUserFlags),
    KORVANTA_LIVE(ICollisionCharRefs, GetGatheredFlag),
    KORVANTA_LIVE(ICollisionCharRefs, SetGatheredFlag),
    KORVANTA_LIVE(ICollisionCharRefs, GetPathDriven),
    KORVANTA_LIVE(ICollisionCharRefs, GetDynamicObjectRadius),
    KORVANTA_LIVE(ICollisionCharRefs, GetCustomCollisionObject),
};

constexpr SLiveMethod kOctreeCharRefsLive[] = {
    KORVANTA_LIVE(IOctreeCharRefs, HasCharacter),
    KORVANTA_LIVE(IOctreeCharRefs, SetCullState),
    KORVANTA_LIVE(IOctreeCharRefs, SetInView),
    KORVANTA_LIVE(IOctreeCharRefs, GetInCurrentView),
    KORVANTA_LIVE(IOctreeCharRefs, SetInCurrentView),
    KORVANTA_LIVE(IOctreeCharRefs, ViewStateChanged),
};

constexpr SLiveMethod kImportCharactersLive[] = {
    KORVANTA_LIVE(IImportCharacters, GetCharFileName),
    KORVANTA_LIVE(IImportCharacters, GetUseDictionary),
    KORVANTA_LIVE(IImportCharacters, GetMirrorHelpers),
    KORVANTA_LIVE(IImportCharacters, CreateCharacter),
    KORVANTA_LIVE(IImportCharacters, SetClump),
    KORVANTA_LIVE(IImportCharacters, SetTextureDictionary),
    KORVANTA_LIVE(IImportCharacters, SetAnimationListName),
    KORVANTA_LIVE(IImportCharacters, EnableMirrorHelpers),
    KORVANTA_LIVE(IImportCharacters, DeleteCharacter),
    KORVANTA_LIVE(IImportCharacters, HasOtherCharacterNamed),
    KORVANTA_LIVE(IImportCharacters, ReadPackedClip),
};

// One line is enough, because SetMovedByMotionPath is the sole call the interface declares besides
// its destructor.
constexpr SLiveMethod kMotionPathCharRefsLive[] = {
    KORVANTA_LIVE(IMotionPathCharRefs, SetMovedByMotionPath),
};

constexpr SLiveMethod kSharedCharactersLive[] = {
    KORVANTA_LIVE(ISharedCharacters, CreateSharedCharacter),
    KORVANTA_LIVE(ISharedCharacters, GetSharedCharacterName),
    KORVANTA_LIVE(ISharedCharacters, SetSharedCharacterLevel),
    KORVANTA_LIVE(ISharedCharacters, AddSharedCharacterBehaviour),
    KORVANTA_LIVE(ISharedCharacters, RemoveSharedCharacterBehaviour),
    KORVANTA_LIVE(ISharedCharacters, GetSharedCharacterBehaviourCount),
    KORVANTA_LIVE(ISharedCharacters, CleanupSharedCharacter),
    KORVANTA_LIVE(ISharedCharacters, DeleteSharedCharacter),
};

// Both calls the interface declares are listed. They may come in either order: a visibility set
// before StartServing is applied to the cars once serving starts.
constexpr SLiveMethod kTrafficCharServersLive[] = {
    KORVANTA_LIVE(ITrafficCharServers, SetVisible),
    KORVANTA_LIVE(ITrafficCharServers, StartServing),
};

constexpr SLiveMethod kRouteNodesLive[] = {
    KORVANTA_LIVE(IRouteNodes, FindNode),
};

// A row ties together four things that must agree: interface type, provider function, name and
// live array. The ITrafficCharServers row, for instance, pairs TrafficCharServersProvider with
// kTrafficCharServersLive. The provider is passed by address as a template argument, so naming it
// here does not call it. The name is a plain string that the compiler does not compare with the
// type, so a rename has to change both.
const SProviderRow kProviders[] = {
    ProviderRow<ICharacters, &CharactersProvider>("ICharacters", kCharactersLive),
    ProviderRow<ICollisionCharRefs, &CollisionCharRefsProvider>("ICollisionCharRefs",
                                                                kCollisionCharRefsLive),
    ProviderRow<IOctreeCharRefs, &OctreeCharRefsProvider>("IOctreeCharRefs", kOctreeCharRefsLive),
    ProviderRow<IImportCharacters, &ImportCharactersProvider>("IImportCharacters",
                                                              kImportCharactersLive),
    ProviderRow<IMotionPathCharRefs, &MotionPathCharRefsProvider>("IMotionPathCharRefs",
                                                                  kMotionPathCharRefsLive),
    ProviderRow<ISharedCharacters, &SharedCharactersProvider>("ISharedCharacters",
                                                              kSharedCharactersLive),
    ProviderRow<ITrafficCharServers, &TrafficCharServersProvider>("ITrafficCharServers",
                                                                  kTrafficCharServersLive),
    ProviderRow<IScriptCharacters, &ScriptCharactersProvider>("IScriptCharacters",
                                                              kScriptCharactersLive),
    ProviderRow<IRouteNodes, &RouteNodesProvider>("IRouteNodes", kRouteNodesLive),
};

// kProviders has static storage, so whatever the entry keeps of it stays valid for the whole run.
const SEntry kEntry{"scene_chars", &NoClasses, kProviders};
}  // namespace

// Repeated calls return the same constant object, which the caller must not free.
const SEntry& SceneCharsEntry() { return kEntry; }
