#pragma once
#include "core/PStdArray.h"
#include "core/PVector.h"
#include "render/paths/PVecArray.h"

class PStream;
struct PMatrix;

using PCurveLengths = PStdArray<float, 8>;

// The geometry of a polyline curve: its points, the cumulative length at every point (0 at
// the first, non-decreasing) and the total length. Both arrays are shared by reference count
// between copies. Lookups never read past either array: they use the shorter of the two.
class PCurvePoints {
 public:
  PCurvePoints() = default;
  ~PCurvePoints();
  // A copy shares the arrays and copies the length.
  PCurvePoints(const PCurvePoints& other);
  PCurvePoints& operator=(const PCurvePoints& other);

  // Appends; every point after the first adds its distance to the previous one.
  void AddPoint(const PVec3& point);
  // Creates the arrays when missing, gives the point array room for n points and empties it.
  // The cumulative lengths and the length stay as they are.
  void ReservePoints(int n);
  // Empties both arrays; length 0.
  void Clear();
  // Multiplies every point component by component (the lengths are left as they are).
  void ScalePoints(const PVec3& scale);

  float GetLength() const { return m_length; }
  PVecArray* GetPoints() const { return m_points; }
  PCurveLengths* GetLengths() const { return m_lengths; }
  bool HasArrays() const { return m_points != nullptr && m_lengths != nullptr; }
  // Points that have a cumulative length (the shorter of the two arrays).
  int GetCount() const;
  const PVec3& GetPoint(int i) const { return (*m_points)[i]; }
  float GetCumulative(int i) const { return (*m_lengths)[i]; }

  // The segment that holds distance d: 0 for d <= 0, the last point for d >= length, else
  // the i with c[i] <= d < c[i + 1]. 0 for an empty curve.
  int FindSegment(float d) const;
  // The point at distance d along the curve; a negative distance extends the first segment
  // backwards, one beyond the length gives the last point. False (origin) without points.
  bool PointAtDistance(PVec3& out, float d) const;
  // The point at u in [0, 1], uniform over the points (not over length); u is clamped to
  // [0, 1]. False (origin) without points.
  bool PointAtParameter(PVec3& out, float u) const;
  // The box of the points; false without points.
  bool GetBounds(PVec3& min, PVec3& max) const;

  // int32 n, n points, int32 m, m cumulative lengths, float length.
  int GetStreamSize() const;
  int Write(PStream* stream) const;
  // Fresh arrays from the record; counts beyond the bytes left are refused (0).
  int Read(PStream* stream);

 private:
  void Share(const PCurvePoints& other);
  void Drop();
  void EnsureArrays();

  PVecArray* m_points = nullptr;
  PCurveLengths* m_lengths = nullptr;
  float m_length = 0.0f;
};

// The squared distance from p to the segment a-b; t is the position of the nearest point on
// it, 0 at a and 1 at b (0 for a degenerate segment).
float ClosestPointOnSegment(const PVec3& a, const PVec3& b, const PVec3& p, float& t);

// out[i] = in[i] x the rotation part of matrix + its position row, for n points.
void TransformVec3Points(const PMatrix& matrix, int n, PVec3* out, const PVec3* in);

// A quadratic B-spline whose control points are a curve's points, with a knot vector from
// the chord lengths: 0, 0, 0, c[2] / length ... c[n - 2] / length, 1, 1, 1 (n + 3 knots).
class PQuadraticSpline {
 public:
  // Builds the knots for the curve's points; fewer than 3 points give no knots.
  void BuildKnots(const PCurvePoints& curve);
  int GetKnotCount() const { return m_knots.GetCount(); }
  float GetKnot(int i) const { return m_knots[i]; }
  // The span i with U[i] <= u < U[i + 1], in [2, n - 1]; always ends.
  int FindSpan(float u) const;
  // The point at u in [0, 1]; without knots (fewer than 3 points) the polyline's point at
  // u. u <= 0 gives the first point, u >= 1 the last. False (origin) without points.
  bool PointAtParameter(const PCurvePoints& curve, PVec3& out, float u);
  // The point at u = d / length of the control polygon.
  bool PointAtDistance(const PCurvePoints& curve, PVec3& out, float d);

 private:
  PStdArray<float, 8> m_knots;
  float m_left[3] = {};
  float m_right[3] = {};
  float m_basis[3] = {};
};
