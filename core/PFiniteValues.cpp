/*
 * Checks floats for NaN and infinities and logs what it finds through the log master.
 * FiniteOrRefused leaves the values alone, while ZeroNonFinite repairs the array in place.
 */
#include "core/PFiniteValues.h"

#include <cmath>
#include <cstdio>

#include "core/PLogMaster.h"
#include "core/PMath.h"

namespace {

const char* FileOrMemory(const char* file) {
  return file != nullptr && *file != '\0' ? file : "(memory)";
}

void LogRefusal(const char* file, const char* attribute, const char* kept) {
  char text[768];
  // The limits of 400 and 200 characters leave room for the closing text in the 768-byte buffer.
  std::snprintf(text, sizeof text, "%.400s: '%.200s' is not a finite number (%s)",
                FileOrMemory(file), attribute, kept);
  GetLogMaster()->Print(PLogMaster::kError, 0, __FILE__, __LINE__, text);
}

}  // namespace

bool FiniteOrRefused(const char* file, const char* attribute, const float* values, std::size_t n) {
  if (AllFinite(values, int(n))) {
    return true;
  }
  LogRefusal(file, attribute, "refused, the value stays");
  return false;
}

bool ZeroNonFinite(const char* file, const char* attribute, float* values, std::size_t n) {
  if (AllFinite(values, int(n))) {
    return true;
  }
  std::size_t zeroed = 0;
  // {1, NaN, infinity} becomes {1, 0, 0} and is logged as "2 values set to 0".
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) {
      values[i] = 0.0f;
      ++zeroed;
    }
  }
  char kept[64];
  std::snprintf(kept, sizeof kept, "%zu values set to 0", zeroed);
  LogRefusal(file, attribute, kept);
  return false;
}
