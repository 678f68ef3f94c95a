#pragma once
// The steerable items of "itemLayer": item templates whose entities carry item controllers.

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
void AddControllerItems(PLayer* layer);

}  // namespace citygen
