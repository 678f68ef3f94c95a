#pragma once
#include "core/PInstalled.h"

class PNullGameStats;

// The game's statistics.
class IGameStats {
 public:
  using Null = PNullGameStats;  // the default while no provider is installed
  virtual ~IGameStats() = default;
  virtual void IncrementStat(const char* name, int amount) = 0;
};
inline IGameStats& GameStats() { return PInstalled<IGameStats>::Get(); }
inline void InstallGameStats(IGameStats* stats) { PInstalled<IGameStats>::Install(stats); }

// The default IGameStats, in place while no provider is installed.
class PNullGameStats : public IGameStats {
 public:
  void IncrementStat(const char* name, int amount) override {}
};
