#pragma once
// Writes the front end's level "main" into its level folder: a dark sky behind the earth
// globe (its spin, its city dots and their connections), the intro cutscene, vorek and the UFO
// guide with their clips, the layer "main" (the level location, the dots, the globe's
// orientations, the waypoints of the states and the main menu's buttons, the six camera
// shapes), the layer "mainAtmosphere", and the screen layer with the main menu, the profile
// list and the name entry.
#include <string>

namespace citygen {

inline constexpr const char* kFrontEndLayer = "main";
inline constexpr const char* kMainMenuCharacter = "kwMainMenu";
inline constexpr const char* kProfileMenuCharacter = "kwProfileSelect";
inline constexpr const char* kNewProfileMenuCharacter = "kwNewProfile";

// folder: "<data root>levels/main/". False, with the failing file logged, when a file was not
// written.
bool WriteFrontEnd(const std::string& folder);

}  // namespace citygen
