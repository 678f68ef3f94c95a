#pragma once
#include <vector>

// Stand-ins for the render device's texture calls that leaderboard avatars use (not built
// yet): textures are plain records named "0x%08x" after their address.
namespace fakes {

struct SteamTextures {
  int created = 0;
  int released = 0;
  int live = 0;
  std::vector<int> uploadedBytes;
};

SteamTextures& Textures();
// Fresh counts and the fakes installed as the leaderboards' textures.
void InstallSteamTextures();
// Puts the default back (textures still live are leaks the test should see).
void UninstallSteamTextures();

}  // namespace fakes
