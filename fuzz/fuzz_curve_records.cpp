// Curve records are outside input (scene files, node records): any bytes must read or be
// rejected without reading out of bounds, and every lookup on what was read (segments,
// points at distances and parameters, the quadratic spline) must end inside the arrays.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/stream/PStream.h"
#include "render/paths/PCurvePoints.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) {
    return 0;
  }
  PStream stream;
  Check(stream.OpenReadMemory(data, uint32_t(size)) == 1);
  PCurvePoints curve;
  const int read = curve.Read(&stream);
  Check(read == 0 || !stream.HasError());
  // The probes follow the record: distances and parameters as floats.
  const int n = curve.GetCount();
  PQuadraticSpline spline;
  spline.BuildKnots(curve);
  for (int i = 0; i < 16 && stream.BytesLeft() >= 4; ++i) {
    const float x = stream.ReadFloat();
    const int segment = curve.FindSegment(x);
    Check(segment >= 0 && (n == 0 ? segment == 0 : segment < n));
    PVec3 p;
    Check(curve.PointAtDistance(p, x) == (n > 0));
    Check(curve.PointAtParameter(p, x) == (n > 0));
    Check(spline.PointAtParameter(curve, p, x) == (n > 0));
    if (n >= 3 && x > 0.0f && x < 1.0f) {
      const int span = spline.FindSpan(x);
      Check(span >= 2 && span <= n - 1);
    }
  }
  stream.Close();
  return 0;
}
