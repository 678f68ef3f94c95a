#pragma once
#include "core/PInstalled.h"

class PGroup;

class PNullLevelGroups;

// The current level's list of groups.
class ILevelGroups {
 public:
  using Null = PNullLevelGroups;  // the default while no provider is installed
  virtual ~ILevelGroups() = default;
  virtual void AddGroup(PGroup* group) = 0;
  virtual void RemoveGroup(PGroup* group) = 0;
};
inline ILevelGroups& LevelGroups() { return PInstalled<ILevelGroups>::Get(); }
inline void InstallLevelGroups(ILevelGroups* groups) { PInstalled<ILevelGroups>::Install(groups); }

// The default ILevelGroups, in place while no provider is installed.
class PNullLevelGroups : public ILevelGroups {
 public:
  void AddGroup(PGroup* group) override {}
  void RemoveGroup(PGroup* group) override {}
};
