#include "scene/nodes/IPxNodes.h"

#include "engine/PNodeDescription.h"

// The interfaces answer every attribute name with the defaults and list nothing; only the
// node layer's "Children" stays reachable, so that XML files keep the nodes below them.
PNODE_DESCRIPTION(IPxObject) {
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PDNode::GetChildren, &PDNode::AppendChildEntry>("Children"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxObject", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(IPxObject);

PNODE_DESCRIPTION(IPxShape) {
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PDNode::GetChildren, &PDNode::AppendChildEntry>("Children"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxShape", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(IPxShape);

PNODE_DESCRIPTION(IPxJoint) {
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PDNode::GetChildren, &PDNode::AppendChildEntry>("Children"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxJoint", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(IPxJoint);

PNODE_DESCRIPTION(IPxStateMachine) {
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PDNode::GetChildren, &PDNode::AppendChildEntry>("Children"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxStateMachine", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(IPxStateMachine);
