#pragma once
#include <cstdint>

#include "core/PBaseVecArray.h"
#include "core/PVector.h"

class ITouchHandler;

// One finger (or the emulated pointer) from touch-down to touch-up: the points it passed in
// client pixels (z 0) and its times in milliseconds. Only time differences within one stroke
// mean anything: a contact's times are the touch records', the pointer stroke's the clock's.
class PTouchStroke {
 public:
  PTouchStroke(int id, float x, float y, float z, std::uint32_t time);

  int GetId() const { return m_id; }
  PBaseVecArray& GetPoints() { return m_points; }
  const PBaseVecArray& GetPoints() const { return m_points; }
  std::uint32_t GetStartTime() const { return m_startTime; }
  std::uint32_t GetLastTime() const { return m_lastTime; }
  void SetLastTime(std::uint32_t time) { m_lastTime = time; }
  ITouchHandler* GetOwner() const { return m_owner; }
  void SetOwner(ITouchHandler* owner) { m_owner = owner; }

  void AddPoint(float x, float y, float z) { m_points.Add(x, y, z); }

  // Last time - start time, unsigned milliseconds.
  std::uint32_t GetDuration() const { return m_lastTime - m_startTime; }
  bool HasMoreThanOnePoint() const { return m_points.GetCount() > 1; }
  // The last point; zero without points.
  PVec3 GetLastPoint() const;
  // The second to last point; the last one when there are fewer than two.
  PVec3 GetPreviousPoint() const;
  // Last point - previous point; zero with fewer than two points.
  PVec3 GetLastMovement() const;
  // Distance from the first to the last point; 0 without points.
  float GetStraightLength() const;

 private:
  int m_id;
  PBaseVecArray m_points;
  std::uint32_t m_startTime;
  std::uint32_t m_lastTime;
  ITouchHandler* m_owner = nullptr;
};
