#pragma once
#include "core/PInstalled.h"

class PNullDayCycleCampaign;

// What the day cycle reaches of the campaign above it: the day time the game state carries
// from one level to the next. The game master installs the campaign's provider at start-up.
// Main thread only.
class IDayCycleCampaign {
 public:
  using Null = PNullDayCycleCampaign;  // the default while no provider is installed
  virtual ~IDayCycleCampaign() = default;

  // Seconds of the day the next level starts at.
  virtual float GetStoredDayTime() = 0;
  // Kept for the next level; nothing when the game state is not the game's.
  virtual void StoreDayTime(float seconds) = 0;
};
inline IDayCycleCampaign& DayCycleCampaign() { return PInstalled<IDayCycleCampaign>::Get(); }

// The default IDayCycleCampaign: the day time lives here.
class PNullDayCycleCampaign : public IDayCycleCampaign {
 public:
  float GetStoredDayTime() override { return m_seconds; }
  void StoreDayTime(float seconds) override { m_seconds = seconds; }

 private:
  float m_seconds = 0.0f;
};
