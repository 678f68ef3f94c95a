#pragma once
// The item HUDs of an action mission's screens: the desktop item HUD (the item button, the
// pause button and the hint to open the inventory), the radial item menu (its radial grid of
// entries around "radialCentre" and the info of the highlighted one) and the touch item
// toolbar.
#include <string>

class PLayer;

namespace citygen {

inline constexpr const char* kItemHudCharacter = "hudItem";
inline constexpr const char* kRadialMenuCharacter = "radialMenu";
inline constexpr const char* kItemToolbarCharacter = "hudItemTouch";
// The radial menu's entries: three columns of two rows, laid around its centre.
inline constexpr int kRadialColumns = 3;
inline constexpr int kRadialRows = 2;

// The packed menus under folder and their char refs added to the screen layer. False, with
// the failing file logged, when a file was not written.
bool WriteItemHuds(const std::string& folder, PLayer* screenLayer);

}  // namespace citygen
