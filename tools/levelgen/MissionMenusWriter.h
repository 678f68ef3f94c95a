#pragma once
#include <string>

class PLayer;

namespace citygen {

// The mission's help, its spacebuck store and its custom item level select: their menu
// characters under folder and their char refs in the mission screens' layer.
bool WriteMissionMenus(const std::string& folder, PLayer* layer);

}  // namespace citygen
