#include "editor/PCementPlacedClasses.h"

#include <cstring>

bool PCementPlacedClasses::MayCreate(const char* className) {
  // The records of the file, and the paths that run through placed curve points.
  static constexpr const char* kRecords[] = {"PCementLevel", "POstrelMission", "PMissionItem",
                                             "PVehiclePath"};
  if (className == nullptr) {
    return false;
  }
  for (const char* name : kRecords) {
    if (std::strcmp(name, className) == 0) {
      return true;
    }
  }
  PNullPlacedClasses scene;
  return scene.MayCreate(className);
}

IPlacedClasses& CementPlacedClasses() {
  static PCementPlacedClasses classes;
  return classes;
}
