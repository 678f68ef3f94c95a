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

const SProviderRow kProviders[] = {
    ProviderRow<ICharacters, &CharactersProvider>("ICharacters"),
    ProviderRow<ICollisionCharRefs, &CollisionCharRefsProvider>("ICollisionCharRefs"),
    ProviderRow<IOctreeCharRefs, &OctreeCharRefsProvider>("IOctreeCharRefs"),
    ProviderRow<IImportCharacters, &ImportCharactersProvider>("IImportCharacters"),
    ProviderRow<IMotionPathCharRefs, &MotionPathCharRefsProvider>("IMotionPathCharRefs"),
    ProviderRow<ISharedCharacters, &SharedCharactersProvider>("ISharedCharacters"),
    ProviderRow<ITrafficCharServers, &TrafficCharServersProvider>("ITrafficCharServers"),
    ProviderRow<IScriptCharacters, &ScriptCharactersProvider>("IScriptCharacters",
                                                              kScriptCharactersLive),
    ProviderRow<IRouteNodes, &RouteNodesProvider>("IRouteNodes"),
};

const SEntry kEntry{"scene_chars", &NoClasses, kProviders};
}  // namespace

const SEntry& SceneCharsEntry() { return kEntry; }
