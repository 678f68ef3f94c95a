#pragma once
// Stand-ins for the scene classes that the node model tests children and groups against
// (groups, screen groups, entities, behaviours, objects, character references). Each is
// bound to the type id of the class it stands for, so IsOfType answers as the real class.
#include <string>
#include <vector>

#include "engine/PDNode.h"

// A group that records what its nodes ask of it.
class FakeGroup : public PDNode {
  PNODE_CLASS(FakeGroup, PDNode)

 public:
  void AddFrameMoveNode(PDNode* node) override;
  void RemoveFrameMoveNode(PDNode* node) override;
  bool AddReadBackNode(PDNode* node) override;
  void RefreshActiveNodes() override { calls.push_back("refresh"); }
  void ReinitScriptModules() override { calls.push_back("modules"); }
  PDNode* GetLayerRef() override { return layerRef; }

  // "add <name> <mode>", "remove <name>", "readback <name>", "refresh", "modules"
  std::vector<std::string> calls;
  bool readBackAnswer = true;
  PDNode* layerRef = nullptr;
};

class FakeScreenGroup : public FakeGroup {
  PNODE_CLASS(FakeScreenGroup, FakeGroup)
};

class FakeBehaviour : public PDNode {
  PNODE_CLASS(FakeBehaviour, PDNode)

 public:
  PDNode* GetBehaviourEntity() override { return entity; }
  PDNode* entity = nullptr;
};

// Entities are behaviours too.
class FakeEntity : public FakeBehaviour {
  PNODE_CLASS(FakeEntity, FakeBehaviour)
};

// Clones itself (name and children), so the child cloning of PDNode can be seen.
class FakeObject : public PDNode {
  PNODE_CLASS(FakeObject, PDNode)

 public:
  PNode* Clone(PNode* target) override;
};

class FakeCharRef : public FakeObject {
  PNODE_CLASS(FakeCharRef, FakeObject)
};

// Registers every type name and the engine's classes, then binds the fakes to the ids of
// "PGroup", "PScreenGroup", "PEntity", "PBehaviour", "PObject" and "POCharRef".
void RegisterSceneNodeFakes();

// Registers every type name and the engine's classes, then binds the group fakes only
// ("PGroup", "PScreenGroup"): the engine's own behaviour classes stay bound.
void RegisterEngineWithGroupFakes();

// Binds a test class to the id of a registered name.
bool BindFakeClass(const char* className, const PNodeClassInfo& info);
