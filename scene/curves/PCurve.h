#pragma once
#include "core/PVector.h"
#include "scene/nodes/PShape.h"
#include "render/paths/PCurvePoints.h"

class PObject;
struct PMatrix;

// The polyline curve: a shape hung on a scene object whose geometry is a list of points with
// its arc-length table. It answers the point at a distance along it and at a parameter
// between 0 and 1, in its object's space or in world space. Traffic lanes, vehicle paths,
// motion paths, movers and ropes follow curves; collision queries walk their segments.
//
// Record after the shape's: int32 n, n x 3 float32 points, int32 m, m x float32 cumulative
// lengths, float32 length, int32 curve flags.
class PCurve : public PShape {
  PNODE_CLASS(PCurve, PShape)

 public:
  PCurve() = default;

  // A new curve of that name.
  static PCurve* Create(const char* name) { return CreateNamed(name); }

  // The shape's clean-up; an object outside a character then leaves the level's curves.
  void FinalCleanup() override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  // Fresh arrays from the record.
  int ReadFromStream(PStream* stream) override;
  // A new curve of the same name without a target; the clone shares the point and length
  // arrays and copies the length and the flags.
  PNode* Clone(PNode* target, PDNode* group) override;
  PNode* Clone(PNode* target) override { return Clone(target, nullptr); }
  // The shape's initialisation; then the owner's base scale is baked into the points (once),
  // the local box is set around them, and the owner's group learns that it holds a curve.
  void InitForObject(PObject* object) override;

  // The point at distance d along the curve (a negative distance extends the first segment
  // backwards, one beyond the length gives the last point). False (origin) without points.
  virtual bool GetPointAtDistance(PVec3& out, float d);
  // The point at u in [0, 1], uniform over the points; u is clamped to [0, 1].
  virtual bool GetPointAtParameter(PVec3& out, float u);

  void AddPoint(const PVec3& point) { m_geometry.AddPoint(point); }
  // Room for n points, the point array emptied; the lengths stay as they are.
  void ReservePoints(int n) { m_geometry.ReservePoints(n); }
  void Clear() { m_geometry.Clear(); }
  float GetLength() const { return m_geometry.GetLength(); }
  PVecArray* GetPoints() const { return m_geometry.GetPoints(); }
  PCurveLengths* GetCumulativeLengths() const { return m_geometry.GetLengths(); }
  const PCurvePoints& GetGeometry() const { return m_geometry; }
  // Points that have a cumulative length.
  int GetPointCount() const { return m_geometry.GetCount(); }
  int GetCurveFlags() const { return m_curveFlags; }
  void SetCurveFlags(int flags) { m_curveFlags = flags; }
  int GetWorldSpaceFlag() const { return m_worldSpace; }
  // 1 when both the point array and the cumulative-length array exist.
  int HasArrays() const { return m_geometry.HasArrays() ? 1 : 0; }
  int FindSegment(float d) const { return m_geometry.FindSegment(d); }
  // GetPointAtDistance, then the owner's world matrix; false without points.
  bool GetWorldPointAtDistance(PVec3& out, float d);
  // Point index through the owner's world matrix; false for an index outside the points.
  bool GetWorldPoint(int index, PVec3& out);
  // Two jittered line strips of at most the first 6144 points, coloured by the curve flags,
  // under the matrix (none for a world-space curve). Fewer than 2 points draw nothing.
  void DrawDebug(const PMatrix* matrix);

  static constexpr int kMaxDebugPoints = 6144;

 protected:
  PCurvePoints m_geometry;

 private:
  // The owner object's world matrix, the identity without an owner.
  const PMatrix& OwnerMatrix();

  int m_curveFlags = 1;
  int m_worldSpace = 0;
  int m_scaleBaked = 0;
};

// The curve whose points are the control points of a quadratic B-spline, with a knot vector
// from the chord lengths made at initialisation.
class PNurbsCurve : public PCurve {
  PNODE_CLASS(PNurbsCurve, PCurve)

 public:
  PNurbsCurve() = default;

  PNode* Clone(PNode* target, PDNode* group) override;
  PNode* Clone(PNode* target) override { return Clone(target, nullptr); }
  // The curve's initialisation, then the knot vector.
  void InitForObject(PObject* object) override;
  // u = d / the length of the control polygon.
  bool GetPointAtDistance(PVec3& out, float d) override;
  // u <= 0 gives the first point, u >= 1 the last; fewer than 3 points answer as a polyline.
  bool GetPointAtParameter(PVec3& out, float u) override;

  // Makes the knot vector for the current points.
  void BuildKnots() { m_spline.BuildKnots(m_geometry); }
  const PQuadraticSpline& GetSpline() const { return m_spline; }

 private:
  PQuadraticSpline m_spline;
};
