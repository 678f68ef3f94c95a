/*
 * Describes the fake node classes under the type names of the classes they stand for and binds
 * them to those classes' ids in the node factory. Both register functions keep one order: reset
 * the factory, register the type names, register the engine's classes, then bind the fakes. The
 * names must come before the binding, which looks each id up by name, and the fakes come last so
 * that they take the place of what the engine bound. The group fake turns the requests of its
 * nodes into lines of text in calls.
 */
#include "fakes/SceneNodeFakes.h"

#include "engine/PNodeClass.h"
#include "engine/PNodeDescription.h"
#include "registry/RegisterTypes.h"

#define FAKE_DESCRIPTION(Class, TypeName)                                  \
  PNODE_DESCRIPTION(Class) {                                               \
    static constexpr PClassDescription kDescription{.typeName = TypeName}; \
  };                                                                       \
  PNODE_DEFINE(Class)

FAKE_DESCRIPTION(FakeGroup, "Group");
FAKE_DESCRIPTION(FakeScreenGroup, "ScreenGroup");
FAKE_DESCRIPTION(FakeEntity, "Entity");
FAKE_DESCRIPTION(FakeBehaviour, "Behaviour");
FAKE_DESCRIPTION(FakeObject, "Object");
FAKE_DESCRIPTION(FakeCharRef, "OCharRef");

void FakeGroup::AddFrameMoveNode(PDNode* node) {
  calls.push_back("add " + std::string(node->GetName()) + " " +
                  std::to_string(node->GetFrameMoveModeIndex()));
}

void FakeGroup::RemoveFrameMoveNode(PDNode* node) {
  calls.push_back("remove " + std::string(node->GetName()));
}

bool FakeGroup::AddReadBackNode(PDNode* node) {
  calls.push_back("readback " + std::string(node->GetName()));
  return readBackAnswer;
}

// Given a target, leaves its name alone and hands it to PDNode::Clone. Without one it makes a node
// and names it after this one first, and a failed creation gives null.
PNode* FakeObject::Clone(PNode* target) {
  if (target == nullptr) {
    // Created by the node's own type id, so a FakeCharRef clones into its own class although it
    // inherits this method.
    target = GetNodeFactory()->CreateNode(GetUpperType());
    if (target == nullptr) {
      return nullptr;
    }
    target->SetName(GetName());
  }
  return PDNode::Clone(target);
}

bool BindFakeClass(const char* className, const PNodeClassInfo& info) {
  return BindNodeClass(FindTypeId(className), info);
}

void RegisterSceneNodeFakes() {
  GetNodeFactory()->Reset();
  RegisterTypeNames();
  RegisterEngineTypes();
  BindFakeClass("PGroup", FakeGroup::GetClassInfo());
  BindFakeClass("PScreenGroup", FakeScreenGroup::GetClassInfo());
  BindFakeClass("PEntity", FakeEntity::GetClassInfo());
  BindFakeClass("PBehaviour", FakeBehaviour::GetClassInfo());
  BindFakeClass("PObject", FakeObject::GetClassInfo());
  BindFakeClass("POCharRef", FakeCharRef::GetClassInfo());
}

void RegisterEngineWithGroupFakes() {
  GetNodeFactory()->Reset();
  RegisterTypeNames();
  RegisterEngineTypes();
  BindFakeClass("PGroup", FakeGroup::GetClassInfo());
  BindFakeClass("PScreenGroup", FakeScreenGroup::GetClassInfo());
}
