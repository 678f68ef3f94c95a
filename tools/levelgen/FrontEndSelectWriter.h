#pragma once
// The front end's city and mission select menus in the level "main": their packed menus
// (the list "browser" with its page buttons, the title, the selected entry's line, next, back
// and, for the missions, the leaderboards button and the star texts), their char refs in the
// screen layer and the UFO guide's waypoints of their items in the layer "main".
#include <string>

class PLayer;

namespace citygen {

inline constexpr const char* kCitySelectCharacter = "kwCitySelect";
inline constexpr const char* kMissionSelectCharacter = "kwMissionSelect";

// The packed menus under folder ("<data root>levels/main/") and their char refs added to the
// screen layer. False, with the failing file logged, when a file was not written.
bool WriteSelectMenus(const std::string& folder, PLayer* screenLayer);
// The waypoints "<menu>_<item>" of the menus' buttons and list slots, added to the layer.
void AddSelectWaypoints(PLayer* mainLayer);

}  // namespace citygen
