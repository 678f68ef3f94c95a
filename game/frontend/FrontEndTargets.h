#pragma once
#include "engine/PSettings.h"

// The settings' platform target as the front end reads it: 0 and 1 desktop, 2 console, 4 and
// 5 touch devices.
inline int FrontEndTarget() { return GetSettings()->GetPlatformTarget(); }
inline bool IsTouchTarget() { return FrontEndTarget() == 4 || FrontEndTarget() == 5; }
