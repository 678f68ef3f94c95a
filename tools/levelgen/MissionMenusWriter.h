#pragma once
#include <string>

class PLayer;

namespace citygen {

inline constexpr const char* kHelpCharacter = "missionHelp";
inline constexpr const char* kStoreCharacter = "spacebuckStore";
inline constexpr const char* kCustomItemLevelsCharacter = "customItemLevelSelect";

// The mission's help, its spacebuck store and its custom item level select: their menu
// characters under folder and their char refs in the mission screens' layer.
bool WriteMissionMenus(const std::string& folder, PLayer* layer);

}  // namespace citygen
