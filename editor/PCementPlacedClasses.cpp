#include "editor/PCementPlacedClasses.h"

#include <cstring>

bool PCementPlacedClasses::MayCreate(const char* className) {
  static constexpr const char* kRecords[] = {"PCementLevel", "POstrelMission", "PMissionItem"};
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
