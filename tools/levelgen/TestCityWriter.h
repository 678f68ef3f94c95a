#pragma once
// Writes the level "testCity" under a data root through the project's own writers: the level
// folder "levels/testCity/" with its worlds ("world.bwi", "world_C.bsx"), its texture dictionary
// ("world_textures.dic"), its scene file ("world.pra"), its layers ("layers/<name>.pbl" and the
// editor's "layers/<name>_cement.xml") and its building models ("characters/<name>.dfx" with
// "characters/<name>_textures.dic"), and the entity files under "resources/".
#include <string>

namespace citygen {

// The level folder below the data root: "levels/testCity/".
std::string GetLevelFolder();

// Writes every file under dataRoot (a folder name ending in "/"; folders are made). The node
// classes must be registered. False, with the failing file logged, when a file was not written.
bool WriteTestCity(const std::string& dataRoot);

}  // namespace citygen
