#include "scene/chars/SceneCharsEntry.h"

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
const SProviderRow kProviders[] = {
    ProviderRow<ICharacters, &CharactersProvider>("ICharacters"),
    ProviderRow<ICollisionCharRefs, &CollisionCharRefsProvider>("ICollisionCharRefs"),
    ProviderRow<IOctreeCharRefs, &OctreeCharRefsProvider>("IOctreeCharRefs"),
    ProviderRow<IImportCharacters, &ImportCharactersProvider>("IImportCharacters"),
    ProviderRow<IMotionPathCharRefs, &MotionPathCharRefsProvider>("IMotionPathCharRefs"),
    ProviderRow<ISharedCharacters, &SharedCharactersProvider>("ISharedCharacters"),
    ProviderRow<ITrafficCharServers, &TrafficCharServersProvider>("ITrafficCharServers"),
};

const SEntry kEntry{"scene_chars", &NoClasses, kProviders};
}  // namespace

const SEntry& SceneCharsEntry() { return kEntry; }
