#pragma once
// The day's content beside the test city: the day cycle's players, lights and effect objects
// of "commonLayer", the action cameras of "m1" and the credits level.
#include <string>

class PLayer;

namespace citygen {

// "envAniPlayer" and "movingSunAniPlayer" with their controllers (the 300-frame clips
// "dayCycle", "dayCycle1", the frozen ones and the effects' clips), "lightTransform",
// "sunLight", "shadowLight", the locator "environmentState" the environment clips move, and
// the effects' objects "fogVeil" and "rainCurtain".
void AddDayCycleNodes(PLayer* layer);
// The layer "m1_actionCameras" of "m1": a camera, its target and a screen, all with ID 1.
bool WriteActionCameras(const std::string& dataRoot);
// The level "credits": the menu's backdrop, the mission's buildings, the four boards
// "creditBlockRef0"-"creditBlockRef3", the camera "actionCam0", the logo screen and the
// location "Credits" in the layer "credits".
inline constexpr const char* kCreditsLevel = "credits";
bool WriteCreditsLevel(const std::string& dataRoot);

}  // namespace citygen
