#pragma once
// The street life of the mission "m1", in its layer "m1_streetLife": the junction at the first
// crossing of the outer street with three light sets, its lights holding the cars at red
// through their driver triggers, the parking garage and the parking lot whose notifier tells
// when its stretch of street is empty, and a walker its mover sends to the end of a curve.
#include <string>
#include <vector>

#include "core/PVector.h"

namespace citygen {

inline constexpr const char* kStreetLifeLayer = "m1_streetLife";
// The lights: model, char refs (one per set, in set order), their behaviours, the sets and
// the junction. The first set's light holds the cross street, the second's the westbound lane
// (green first), the third's the eastbound lane.
inline constexpr const char* kTrafficLightModel = "trafficLight";
inline constexpr int kTrafficLights = 3;
inline constexpr const char* kTrafficJunction = "junction";
std::string GetTrafficLightRefName(int i);
std::string GetTrafficLightName(int i);
std::string GetTrafficLightSetName(int i);
// The seconds all red and each set's green.
inline constexpr float kJunctionDeadTime = 2.0f;
inline constexpr float kLightGreenTime = 4.0f;
// The parking lot over the westbound lane ("ParkingLotBox", its notifier and triggers) and
// the garage over the eastbound lane.
inline constexpr const char* kParkingLotModel = "ParkingLotBox";
inline constexpr const char* kParkingLotRef = "parkingLotRef";
inline constexpr const char* kGarageModel = "parkingGarage";
inline constexpr const char* kGarageRef = "parkingGarageRef";
// The walker the mover sends along the park's path to the curve's end.
inline constexpr const char* kMoverWalkerRef = "moverWalkerRef";
inline constexpr const char* kMoverCurve = "moverCurve";
inline constexpr const char* kMover = "walkerMover";
// The walker's curve: from beside one mission building across the park to beside the other,
// kMoverClearance off their walls; the destination is its end.
inline constexpr float kMoverClearance = 1.5f;
std::vector<PVec3> GetMoverPath();
PVec3 GetMoverDestination();

bool WriteStreetLife(const std::string& dataRoot);

}  // namespace citygen
