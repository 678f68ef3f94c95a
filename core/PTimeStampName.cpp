#include <cstdio>
#include <ctime>

#include "core/PFileUtils.h"
#include "core/PRandom.h"

void MakeTimeStampName(char* buffer, const std::tm& t) {
  // Four random groups of 0..0x7FFF; the mask keeps each one at four digits.
  const int r0 = NextRandom() & 0xFFFF, r1 = NextRandom() & 0xFFFF;
  const int r2 = NextRandom() & 0xFFFF, r3 = NextRandom() & 0xFFFF;
  std::snprintf(buffer, 33, "%04d%02d%02d%02d%02d%02d__%04x%04x%04x%04x", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, r0, r1, r2, r3);
}

void MakeTimeStampName(char* buffer) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  MakeTimeStampName(buffer, local);
}

