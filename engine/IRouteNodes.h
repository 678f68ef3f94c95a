#pragma once
#include "core/PInstalled.h"

class PDNode;
class PRouteEvent;

class PNullRouteNodes;

// What a route looks up beyond its entity and its parent group, which the scene builds above
// the engine: the character behind the entity's character reference, then the current level's
// nodes.
class IRouteNodes {
 public:
  using Null = PNullRouteNodes;  // the default while no provider is installed
  virtual ~IRouteNodes() = default;
  // The first node of that name there, or null.
  virtual PDNode* FindNode(PRouteEvent& route, const char* name) = 0;
};
inline IRouteNodes& RouteNodes() { return PInstalled<IRouteNodes>::Get(); }
inline void InstallRouteNodes(IRouteNodes* nodes) { PInstalled<IRouteNodes>::Install(nodes); }

// The default IRouteNodes, in place while no provider is installed: nothing further is found.
class PNullRouteNodes : public IRouteNodes {
 public:
  PDNode* FindNode(PRouteEvent& route, const char* name) override { return nullptr; }
};
