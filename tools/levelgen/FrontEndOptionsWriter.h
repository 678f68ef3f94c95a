#pragma once
// The front end's options and leaderboards menus (in the level "main") and the credits' roll
// (in the level "credits").
#include <string>

class PLayer;

namespace citygen {

inline constexpr const char* kOptionsMenuCharacter = "kwOptionsMenu";
inline constexpr const char* kLeaderboardsCharacter = "kwLeaderboards";
inline constexpr const char* kCreditsRollCharacter = "creditsRoll";
// The options list's rows and the categories the menu has buttons for.
inline constexpr int kOptionsRows = 6;
inline constexpr int kOptionsCategoryButtons = 3;
// The lines of the credits' roll ("/global/menuCredits/text00" on).
inline constexpr int kCreditsRollLines = 8;

// The UFO guide's waypoints of the options menu's items, into the layer "main".
void AddFrontEndOptionsWaypoints(PLayer* mainLayer);
// The options and leaderboards menus under folder ("<data root>levels/main/"), their char refs
// added to the screen layer. False when a file was not written.
bool WriteFrontEndOptionsMenus(const std::string& folder, PLayer* screenLayer);
// The credits' roll under folder ("<data root>levels/credits/"), its char ref added to the
// screen layer.
bool WriteCreditsRoll(const std::string& folder, PLayer* screenLayer);

}  // namespace citygen
