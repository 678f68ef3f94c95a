#pragma once
#include "core/PInstalled.h"

class PBehaviour;
class PNullTrafficCharServers;

// What traffic asks of its char servers, which are built above the traffic classes; the
// servers' library installs it. The default does nothing.
class ITrafficCharServers {
 public:
  using Null = PNullTrafficCharServers;  // the default while no provider is installed
  virtual ~ITrafficCharServers() = default;
  // The server shows (1) or hides (0) its cars; nothing when it already does.
  virtual void SetVisible(PBehaviour* server, int visible) = 0;
  // The server starts handing char refs to its cars.
  virtual void StartServing(PBehaviour* server) = 0;
};
inline ITrafficCharServers& TrafficCharServers() { return PInstalled<ITrafficCharServers>::Get(); }
inline void InstallTrafficCharServers(ITrafficCharServers* servers) {
  PInstalled<ITrafficCharServers>::Install(servers);
}

// The default ITrafficCharServers, in place while no provider is installed.
class PNullTrafficCharServers : public ITrafficCharServers {
 public:
  void SetVisible(PBehaviour* server, int visible) override {}
  void StartServing(PBehaviour* server) override {}
};
