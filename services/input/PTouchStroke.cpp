/*
 * Answers questions about a stroke's position and movement from its list of points, the newest
 * last. The constructor adds the first point, so a new stroke has a position but no movement yet.
 */
#include "services/input/PTouchStroke.h"

namespace {
PVec3 ToVec(const PBaseVecArray::Point& p) { return PVec3{p.x, p.y, p.z}; }
}  // namespace

PTouchStroke::PTouchStroke(int id, float x, float y, float z, std::uint32_t time)
    : m_id(id), m_startTime(time), m_lastTime(time) {
  m_points.Add(x, y, z);
}

PVec3 PTouchStroke::GetLastPoint() const {
  int n = m_points.GetCount();
  return n > 0 ? ToVec(m_points[n - 1]) : PVec3{0.0f, 0.0f, 0.0f};
}

PVec3 PTouchStroke::GetPreviousPoint() const {
  int n = m_points.GetCount();
  return n > 1 ? ToVec(m_points[n - 2]) : GetLastPoint();
}

PVec3 PTouchStroke::GetLastMovement() const {
  if (m_points.GetCount() < 2) {
    return PVec3{0.0f, 0.0f, 0.0f};
  }
  PVec3 last = GetLastPoint(), previous = GetPreviousPoint(), move;
  return Vec3Sub(move, last, previous);
}

// Measures start to end, not the path: going from (0,0) to (3,4) and back gives 0.
float PTouchStroke::GetStraightLength() const {
  if (m_points.GetCount() == 0) {
    return 0.0f;
  }
  PVec3 first = ToVec(m_points[0]), last = GetLastPoint(), d;
  return Vec3Length(Vec3Sub(d, last, first));
}
