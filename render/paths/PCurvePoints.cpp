/*
 * Keeps a polyline with the running length at its points, and evaluates it by distance, by
 * parameter or as a smooth quadratic spline. AddPoint fills the point and length arrays in
 * parallel; FindSegment searches the lengths, and PointAtDistance interpolates inside the segment
 * found. Copies share both arrays by reference count but hold their own total length.
 * PQuadraticSpline turns the same lengths into knots, then blends three neighbouring points with
 * weights worked out in its own member arrays.
 */
#include "render/paths/PCurvePoints.h"

#include <cmath>
#include <vector>

#include "core/PFiniteValues.h"
#include "core/PMatrix.h"
#include "render/stream/PStream.h"

PCurvePoints::~PCurvePoints() { Drop(); }

PCurvePoints::PCurvePoints(const PCurvePoints& other) { Share(other); }

PCurvePoints& PCurvePoints::operator=(const PCurvePoints& other) {
  if (this != &other) {
    PCurvePoints keep(other);  // other may be held only through our own arrays
    Drop();
    Share(keep);
  }
  return *this;
}

void PCurvePoints::Share(const PCurvePoints& other) {
  m_points = other.m_points;
  m_lengths = other.m_lengths;
  m_length = other.m_length;
  if (m_points != nullptr) {
    m_points->AddRef();
  }
  if (m_lengths != nullptr) {
    m_lengths->AddRef();
  }
}

// Gives up this object's references only; other curves sharing the arrays keep them. m_length is
// left for the caller to set.
void PCurvePoints::Drop() {
  if (m_points != nullptr) {
    m_points->Release();
    m_points = nullptr;
  }
  if (m_lengths != nullptr) {
    m_lengths->Release();
    m_lengths = nullptr;
  }
}

void PCurvePoints::EnsureArrays() {
  if (m_points == nullptr) {
    m_points = new PVecArray();
    m_points->AddRef();
  }
  if (m_lengths == nullptr) {
    m_lengths = new PCurveLengths();
    m_lengths->AddRef();
  }
}

// Stores the distance along the polyline up to the new point: (0,0,0), (3,4,0), (3,4,2) give
// lengths 0, 5, 7. The step is measured before the point is added, while n - 1 still indexes the
// previous one.
void PCurvePoints::AddPoint(const PVec3& point) {
  EnsureArrays();
  const int n = m_points->GetCount();
  if (n == 0) {
    m_lengths->Add(0.0f);
  } else {
    PVec3 step;
    Vec3Sub(step, point, (*m_points)[n - 1]);
    m_length += Vec3Length(step);
    m_lengths->Add(m_length);
  }
  m_points->Add(point);
}

void PCurvePoints::ReservePoints(int n) {
  EnsureArrays();
  m_points->Reset(n);
}

// Empties the arrays in place, so curves sharing them lose their entries as well.
void PCurvePoints::Clear() {
  if (m_points != nullptr) {
    m_points->Clear();
  }
  if (m_lengths != nullptr) {
    m_lengths->Clear();
  }
  m_length = 0.0f;
}

void PCurvePoints::ScalePoints(const PVec3& scale) {
  const int n = m_points != nullptr ? m_points->GetCount() : 0;
  for (int i = 0; i < n; ++i) {
    PVec3& p = (*m_points)[i];
    p = PVec3{p.x * scale.x, p.y * scale.y, p.z * scale.z};
  }
}

// The arrays can differ in size after Read, which takes their counts separately; the smaller one
// keeps an index valid in both.
int PCurvePoints::GetCount() const {
  if (!HasArrays()) {
    return 0;
  }
  const int points = m_points->GetCount();
  const int lengths = m_lengths->GetCount();
  return points < lengths ? points : lengths;
}

// Returns the index of the segment's first point, or n - 1, the last point, once d reaches the
// total. With lengths 0, 5, 7 and d = 6, guess 1 moves low to 1 and the search ends there.
int PCurvePoints::FindSegment(float d) const {
  const int n = GetCount();
  if (n == 0 || d <= 0.0f) {
    return 0;
  }
  if (d >= m_length) {
    return n - 1;
  }
  // Bisection keeping c[low] <= d < c[high]; a table that disagrees with the length (read
  // from a file) still ends, inside the table.
  int low = 0;
  int high = n - 1;
  while (high - low > 1) {
    const int guess = (low + high) / 2;
    if (d < GetCumulative(guess)) {
      high = guess;
    } else {
      low = guess;
    }
  }
  return low;
}

bool PCurvePoints::PointAtDistance(PVec3& out, float d) const {
  const int n = GetCount();
  if (n == 0) {
    out = PVec3{0.0f, 0.0f, 0.0f};
    return false;
  }
  const int i = FindSegment(d);
  if (i + 1 >= n) {
    out = GetPoint(i);
    return true;
  }
  float t = d - GetCumulative(i);
  const float span = GetCumulative(i + 1) - GetCumulative(i);
  // When the first two points coincide, d = 0 arrives with a zero span; t is already 0 and the
  // division is skipped. Otherwise, with lengths 5 and 7 around d = 6, t becomes 1 / 2.
  if (span > 0.0f) {
    t /= span;
  }
  PVec3 step;
  Vec3Sub(step, GetPoint(i + 1), GetPoint(i));
  Vec3Scale(step, step, t);
  Vec3Add(out, GetPoint(i), step);
  return true;
}

// Gives the segments equal shares of u whatever their length: with 3 points, u = 0.75 gives s =
// 1.5, halfway between points 1 and 2.
bool PCurvePoints::PointAtParameter(PVec3& out, float u) const {
  const int n = GetCount();
  if (n == 0) {
    out = PVec3{0.0f, 0.0f, 0.0f};
    return false;
  }
  if (!(u > 0.0f)) {  // NaN too
    u = 0.0f;
  } else if (u > 1.0f) {
    u = 1.0f;
  }
  const float s = float(n - 1) * u;
  const int k = int(std::floor(s));
  // At u = 1 there is no following point to interpolate towards.
  if (k >= n - 1) {
    out = GetPoint(n - 1);
    return true;
  }
  const float f = s - float(k);
  PVec3 step;
  // The step runs backwards, from k + 1 to k, and is subtracted below, which gives the usual
  // interpolation.
  Vec3Sub(step, GetPoint(k), GetPoint(k + 1));
  Vec3Scale(step, step, f);
  Vec3Sub(out, GetPoint(k), step);
  return true;
}

// Needs the points only, not the lengths. Without points it returns false and leaves min and max
// unwritten.
bool PCurvePoints::GetBounds(PVec3& min, PVec3& max) const {
  const int n = m_points != nullptr ? m_points->GetCount() : 0;
  if (n == 0) {
    return false;
  }
  min = max = (*m_points)[0];
  for (int i = 1; i < n; ++i) {
    const PVec3& p = (*m_points)[i];
    min = PVec3{std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
    max = PVec3{std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
  }
  return true;
}

int PCurvePoints::GetStreamSize() const {
  const int points = m_points != nullptr ? m_points->GetCount() : 0;
  const int lengths = m_lengths != nullptr ? m_lengths->GetCount() : 0;
  // Point count, three floats a point, length count, one float a length, then the total: 3 points
  // with 3 lengths take 60 bytes. Must stay in step with Write and Read.
  return 4 + 12 * points + 4 + 4 * lengths + 4;
}

int PCurvePoints::Write(PStream* stream) const {
  int ok = 1;
  if (m_points != nullptr) {
    ok = m_points->Write(stream);
  } else {
    // A missing array is written as a zero count, so the layout stays the same for Read.
    ok = stream->WriteInt(0);
  }
  const int lengths = m_lengths != nullptr ? m_lengths->GetCount() : 0;
  ok = stream->WriteInt(lengths) != 0 && ok != 0;
  for (int i = 0; i < lengths && ok != 0; ++i) {
    ok = stream->WriteFloat((*m_lengths)[i]);
  }
  return stream->WriteFloat(m_length) != 0 && ok != 0;
}

int PCurvePoints::Read(PStream* stream) {
  // Dropping the arrays instead of clearing them leaves curves that share the old ones unchanged.
  Drop();
  m_length = 0.0f;
  EnsureArrays();
  if (m_points->Read(stream) == 0) {
    return 0;
  }
  int32_t m = 0;
  if (!stream->ReadCount(m, 4)) {
    return 0;
  }
  if (m > 0) {
    m_lengths->SetCapacity(m);
    // Gathered first so that the whole run is checked before a value enters the table.
    std::vector<float> lengths(static_cast<std::size_t>(m));
    for (float& length : lengths) {
      length = stream->ReadFloat();
    }
    ZeroNonFinite(stream->GetFileName().c_str(), "curve lengths", lengths.data(), lengths.size());
    for (const float length : lengths) {
      m_lengths->Add(length);
    }
  }
  const float length = stream->ReadFloat();
  // A refused total stays 0, and FindSegment then answers a positive distance with the last point.
  if (FiniteOrRefused(stream->GetFileName().c_str(), "curve length", &length, 1)) {
    m_length = length;
  }
  return stream->HasError() ? 0 : 1;
}

// Returns the squared distance and sets t to the position along ab, 0 to 1. For a = (0,0,0), b =
// (4,0,0), p = (1,2,0): h = 4, len2 = 16, t = 0.25, result 4.
float ClosestPointOnSegment(const PVec3& a, const PVec3& b, const PVec3& p, float& t) {
  PVec3 ab, ap, d;
  Vec3Sub(ab, b, a);
  Vec3Sub(ap, p, a);
  const float h = Vec3Dot(ap, ab);
  // Also catches a segment of zero length, where h is 0, so the division below never has a zero
  // divisor.
  if (h <= 0.0f) {
    t = 0.0f;
    return Vec3LengthSquared(ap);
  }
  const float len2 = Vec3LengthSquared(ab);
  if (h >= len2) {
    t = 1.0f;
    Vec3Sub(d, p, b);
    return Vec3LengthSquared(d);
  }
  t = h / len2;
  PVec3 q;
  Vec3Scale(q, ab, t);
  Vec3Add(q, a, q);
  Vec3Sub(d, p, q);
  return Vec3LengthSquared(d);
}

void TransformVec3Points(const PMatrix& matrix, int n, PVec3* out, const PVec3* in) {
  for (int i = 0; i < n; ++i) {
    Vec3TransformPoint(out[i], in[i], matrix);
  }
}

// Makes n + 3 knots: three zeros, the inner ones from the lengths, three ones. Four points with
// lengths 0, 2, 6, 8 give 0, 0, 0, 0.75, 1, 1, 1. Below three points the table stays empty, which
// PointAtParameter expects.
void PQuadraticSpline::BuildKnots(const PCurvePoints& curve) {
  m_knots.Clear();
  const int n = curve.GetCount();
  if (n < 3) {
    return;
  }
  m_knots.SetCapacity(n + 3);
  const float length = curve.GetLength();
  for (int j = 0; j < n + 3; ++j) {
    float knot = 0.0f;
    if (j >= n) {
      knot = 1.0f;
    } else if (j >= 3 && length > 0.0f) {
      knot = curve.GetCumulative(j - 1) / length;
    }
    m_knots.Add(knot);
  }
}

// Finds the span i, from 2 to n - 1, whose knots i and i + 1 enclose u. The limits matter because
// the caller reads points i - 2 to i.
int PQuadraticSpline::FindSpan(float u) const {
  const int n = m_knots.GetCount() - 3;
  if (n < 3) {
    return 2;
  }
  if (u >= m_knots[n]) {
    return n - 1;
  }
  if (u <= m_knots[3]) {
    return 2;
  }
  // The first guess's window [i - 2, i + 2] holds the span when the knots are near uniform;
  // when it does not, the search runs over every span.
  const int guess = int(u * float(n - 2) + 2.0f);
  int low = guess - 2 < 2 ? 2 : guess - 2;
  int high = guess + 2 > n ? n : guess + 2;
  if (low >= high || !(m_knots[low] <= u && u < m_knots[high])) {
    low = 2;
    high = n;
  }
  while (high - low > 1) {
    const int mid = (low + high) / 2;
    if (u < m_knots[mid]) {
      high = mid;
    } else {
      low = mid;
    }
  }
  return low;
}

bool PQuadraticSpline::PointAtParameter(const PCurvePoints& curve, PVec3& out, float u) {
  const int n = curve.GetCount();
  if (m_knots.GetCount() != (n >= 3 ? n + 3 : 0)) {
    BuildKnots(curve);  // the points changed since the knots were made
  }
  // Too few points for a quadratic, so the polyline itself is evaluated.
  if (n < 3) {
    return curve.PointAtParameter(out, u);
  }
  if (!(u > 0.0f)) {
    out = curve.GetPoint(0);
    return true;
  }
  if (u >= 1.0f) {
    out = curve.GetPoint(n - 1);
    return true;
  }
  const int i = FindSpan(u);
  const float* U = m_knots.GetData();
  // Builds the three quadratic B-spline weights by raising the degree from 0 to 2, each pass
  // reusing the previous one in place. With knots 0, 0, 0, 1, 1, 1 and u = 0.5 they go from 1 to
  // 0.5, 0.5 and then 0.25, 0.5, 0.25.
  m_basis[0] = 1.0f;
  for (int j = 1; j <= 2; ++j) {
    m_left[j] = u - U[i + 1 - j];
    m_right[j] = U[i + j] - u;
    float saved = 0.0f;
    for (int r = 0; r < j; ++r) {
      const float sum = m_right[r + 1] + m_left[j - r];
      // Repeated knots can make the interval empty; its term then counts as 0 instead of dividing
      // by zero.
      const float temp = sum != 0.0f ? m_basis[r] / sum : 0.0f;
      m_basis[r] = saved + m_right[r + 1] * temp;
      saved = m_left[j - r] * temp;
    }
    m_basis[j] = saved;
  }
  PVec3 sum{0.0f, 0.0f, 0.0f};
  for (int k = 0; k < 3; ++k) {
    const PVec3& p = curve.GetPoint(i - 2 + k);
    sum = PVec3{sum.x + p.x * m_basis[k], sum.y + p.y * m_basis[k], sum.z + p.z * m_basis[k]};
  }
  out = sum;
  return true;
}

// Scales by the polyline's length, not the spline's own, so d is only an approximate distance
// along the smooth curve. A zero length gives the first point.
bool PQuadraticSpline::PointAtDistance(const PCurvePoints& curve, PVec3& out, float d) {
  const float length = curve.GetLength();
  return PointAtParameter(curve, out, length > 0.0f ? d / length : 0.0f);
}
