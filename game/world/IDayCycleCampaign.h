#pragma once
#include "core/PInstalled.h"
#include "core/PVector.h"

class PNullDayCycleCampaign;

// What the day cycle reaches of the campaign above it: the day time the game state carries
// from one level to the next, and the camera background colour of the running action level
// location. The game master installs the campaign's provider at start-up.
// Main thread only.
class IDayCycleCampaign {
 public:
  using Null = PNullDayCycleCampaign;  // the default while no provider is installed
  virtual ~IDayCycleCampaign() = default;

  // Seconds of the day the next level starts at.
  virtual float GetStoredDayTime() = 0;
  // Kept for the next level; nothing when the game state is not the game's.
  virtual void StoreDayTime(float seconds) = 0;
  // The running action level location's camera background colour as it stands and as the
  // level began; false (nothing written) when no action level location runs.
  virtual bool GetActionBackgroundColours(PVec4& current, PVec4& initial) = 0;
  // Its background colour from now on (set on the current camera each frame); nothing
  // without one.
  virtual void SetActionBackgroundColour(const PVec4& colour) = 0;
};
inline IDayCycleCampaign& DayCycleCampaign() { return PInstalled<IDayCycleCampaign>::Get(); }

// The default IDayCycleCampaign: the day time lives here.
class PNullDayCycleCampaign : public IDayCycleCampaign {
 public:
  float GetStoredDayTime() override { return m_seconds; }
  void StoreDayTime(float seconds) override { m_seconds = seconds; }
  bool GetActionBackgroundColours(PVec4& current, PVec4& initial) override { return false; }
  void SetActionBackgroundColour(const PVec4& colour) override {}

 private:
  float m_seconds = 0.0f;
};
