#pragma once
// The steerable items of "itemLayer": item templates whose entities carry item controllers.
#include <string>

#include "core/PVector.h"

class PLayer;

namespace citygen {

// "ControllableCar", "CarMagnet" and "CarSwarm": selectable items (types 2, 25 and 26)
// without a model of their own, whose controllers take a car of the level near the cursor,
// lift every car, or drive every car at once.
// "ControllableRollingBall", the debris ball's template, when the layer holds it already, is
// made selectable and gets its rolling ball controller.
inline constexpr const char* kControllableCarItem = "ControllableCar";
inline constexpr const char* kCarMagnetItem = "CarMagnet";
inline constexpr const char* kCarSwarmItem = "CarSwarm";
inline constexpr const char* kRollingBallItem = "ControllableRollingBall";
// "UFOBall", "UFOMagnet" and "UFODebrisEater" (types 8, 6 and 7): hidden template char refs
// of their models, hung under the UFO when used: the anchor "kinematicAnchor" the UFO
// carries, the ball "wreckingBallActor" 4 below it on a distance joint, and the magnet's touch
// magnet or the eater's debris ball on the ball.
inline constexpr const char* kUFOBallItem = "UFOBall";
inline constexpr const char* kUFOMagnetItem = "UFOMagnet";
inline constexpr const char* kUFODebrisEaterItem = "UFODebrisEater";
inline constexpr float kUFORopeLength = 4.0f;
// "CraneControl" (type 5): a selectable item whose crane controller takes the crane "crane01"
// under the cursor. The crane stands in the layer "m1car_crane" of the mission m1car, north of
// the park: its tower (static, pickable), the trolley "chainAnchor" 10 out on the boom 12 up
// (kinematic), the "magnet" hanging from it on the distance joint "chainJoint", its touch magnet
// "pxTouchMagnet" and "aniPlayer", which turns the beacon on top.
inline constexpr const char* kCraneItem = "CraneControl";
inline constexpr const char* kCraneRef = "crane01";
inline constexpr const char* kCraneLayer = "m1car_crane";
inline constexpr float kCraneReach = 10.0f;
inline constexpr float kCraneHeight = 12.0f;
PVec3 GetCranePosition();
// The items added to the layer and the UFO items' and the crane's models written under folder.
bool AddControllerItems(const std::string& folder, PLayer* layer);
// The mission layer with the crane, under folder.
bool WriteCraneLayer(const std::string& folder);

}  // namespace citygen
