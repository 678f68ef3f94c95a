#include "core/PFiniteValues.h"

#include <cmath>

#include "core/CLogFile.h"
#include "core/PMath.h"

namespace {

const char* FileOrMemory(const char* file) {
  return file != nullptr && *file != '\0' ? file : "(memory)";
}

}  // namespace

bool FiniteOrRefused(const char* file, const char* attribute, const float* values,
                     std::size_t n) {
  if (AllFinite(values, int(n))) {
    return true;
  }
  CLogFile::Printf(g_pLogFile, 1, "%s: '%s' is not a finite number (refused, the value stays)",
                   FileOrMemory(file), attribute);
  return false;
}

bool ZeroNonFinite(const char* file, const char* attribute, float* values, std::size_t n) {
  if (AllFinite(values, int(n))) {
    return true;
  }
  std::size_t zeroed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) {
      values[i] = 0.0f;
      ++zeroed;
    }
  }
  CLogFile::Printf(g_pLogFile, 1, "%s: '%s' is not a finite number (%zu values set to 0)",
                   FileOrMemory(file), attribute, zeroed);
  return false;
}
