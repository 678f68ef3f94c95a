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
  PDNode* GetLayerRef() override { return layerRef; }

  std::vector<std::string> calls;  // "add <name> <mode>", "remove <name>", "readback <name>"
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

// Binds a test class to the id of a registered name.
bool BindFakeClass(const char* className, const PNodeClassInfo& info);
