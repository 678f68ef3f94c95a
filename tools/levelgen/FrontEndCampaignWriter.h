#pragma once
// The front end's campaign switch and city info: the campaign select menu with its list and the
// place of its info, the pop-up characters of the campaign info (an animated tooltip) and of
// the city info, their char refs and the city info's places in the screen layer, and the UFO's
// spots at the campaign select's entries in the layer "main".
#include <string>

class PLayer;

namespace citygen {

inline constexpr const char* kCampaignSelectCharacter = "kwCampaignSelect";
inline constexpr const char* kCampaignInfoCharacter = "campaignInfo";
inline constexpr const char* kCityInfoCharacter = "cityInfo";

// Writes the three characters into folder ("<data root>levels/main/") and adds their char refs
// and the places "infoPos%d" to the screen layer. False when a file was not written.
bool WriteFrontEndCampaignScreens(const std::string& folder, PLayer* screens);
// The waypoints of the campaign select's entries and back button.
void AddFrontEndCampaignWaypoints(PLayer* main);

}  // namespace citygen
