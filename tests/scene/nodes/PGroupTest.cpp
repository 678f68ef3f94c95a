/*
 * Checks a group's bookkeeping: how children are filed by kind, found by name or path, moved each
 * frame, taken off the lists when they leave or die, and written to records, XML and readback
 * files. The tests build groups from small nodes that count calls or note their own end, and put
 * fakes in place of the interfaces for characters, entities, physics and level lists. The base
 * fixture registers the types anew and captures the console; the lookup and readback fixtures add
 * a tree of objects and a temporary save folder to it.
 */
#include "scene/nodes/PGroup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "NodeRecord.h"
#include "services/save/SaveFolder.h"
#include "render/stream/PStream.h"
#include "engine/PBehaviour.h"
#include "engine/PConsolePrint.h"
#include "engine/PNodeDescription.h"
#include "engine/script/PScriptRow.h"
#include "engine/PXmlNodes.h"
#include "engine/game/PInitAction.h"
#include "fakes/ScopedInstall.h"
#include "gfx/PMaterial.h"
#include "engine/PAttributeTypes.h"
#include "registry/RegisterTypes.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/IEntities.h"
#include "scene/nodes/IGroupPhysics.h"
#include "scene/nodes/ILevelGroups.h"
#include "scene/nodes/PJoint.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "support/TestEnv.h"

// Stand-ins of classes above the scene nodes, bound to their ids.
class TestCharRef : public PObject {
  PNODE_CLASS(TestCharRef, PObject)
};
PNODE_DESCRIPTION(TestCharRef) {
  static constexpr PClassDescription kDescription{.typeName = "OCharRef"};
};
PNODE_DEFINE(TestCharRef);

class TestEntity : public PBehaviour {
  PNODE_CLASS(TestEntity, PBehaviour)
};
PNODE_DESCRIPTION(TestEntity) {
  static constexpr PClassDescription kDescription{.typeName = "Entity"};
};
PNODE_DEFINE(TestEntity);

namespace {

// A group that keeps its objects, as layers and characters do, and counts list changes.
class ObjectGroup : public PGroup {
 public:
  // Files the object in the list that the object counts and lookups in these tests depend on.
  void OnObjectAdded(PObject* object) override { GetObjects().Add(object); }
  void OnFrameMoveListsChanged() override { ++listChanges; }
  int listChanges = 0;
};

// Counts its frame moves; may take itself or another node off the group's list meanwhile.
class MovingBehaviour : public PBehaviour {
 public:
  void FrameMove(float) override {
    ++moves;
    if (unregister != nullptr) {
      // The cast holds because these behaviours are only added to groups. The node taken off may
      // be this one, so the group's list can change while the group is walking it.
      static_cast<PGroup*>(GetParentGroup())->UnregisterFrameMove(unregister);
    }
  }
  int moves = 0;
  PDNode* unregister = nullptr;
};

// Notes, as it goes, whether it still knows its parent and at which place the parent lists
// it; may delete another node meanwhile.
struct Leaving {
  std::string name;
  // The address is kept as a number, because the group is already gone when the test compares it.
  std::uintptr_t parent;
  // The index among the parent's children: -1 when the parent no longer lists the node, -2 when
  // the node has no parent.
  int listedAt;
};
class LeavingNode : public PDNode {
 public:
  ~LeavingNode() override {
    PDNode* parent = GetParent();
    log->push_back({GetName(), reinterpret_cast<std::uintptr_t>(parent),
                    parent != nullptr ? parent->GetChildren().IndexOf(this) : -2});
    // Comes after the entry is pushed, so the log shows this node ahead of its victim. Without a
    // victim this deletes null, which does nothing.
    delete victim;
  }
  // Must be set before the node dies, since the destructor uses it unchecked.
  std::vector<Leaving>* log = nullptr;
  PDNode* victim = nullptr;
};

// Keeps the argument of each run, so a test can check both how often the action ran and on which
// node.
class CountingAction : public PInitAction {
 public:
  void Execute(PNode* argument) override { executedWith.push_back(argument); }
  std::vector<PNode*> executedWith;
};

// Knows a single char ref. Any other object gets null, and so does ref itself until its character
// or entity is filled in.
struct FakeCharacters : PNullCharacters {
  PGroup* GetCharacter(PObject* charRef) override { return charRef == ref ? character : nullptr; }
  PDNode* GetEntity(PObject* charRef) override { return charRef == ref ? entity : nullptr; }
  PObject* ref = nullptr;
  PGroup* character = nullptr;
  PDNode* entity = nullptr;
};

// Answers to the name "act" alone and ignores the entity it is given, so a test learns that the
// group asked for a behaviour, but not which entity it passed.
struct FakeEntities : PNullEntities {
  PDNode* GetBehaviourByName(PDNode* entity, const char* name) override {
    return std::strcmp(name, "act") == 0 ? behaviour : nullptr;
  }
  PDNode* behaviour = nullptr;
};

// Counts the calls and runs nothing, so the tests call FrameMovePhysics themselves.
struct FakePhysics : IGroupPhysics {
  void QueueGroup(PGroup* group) override { ++queued; }
  void RemoveGroup(PGroup* group) override { ++removed; }
  int queued = 0;
  int removed = 0;
};

struct FakeLevelGroups : ILevelGroups {
  void AddGroup(PGroup* group) override { groups.push_back(group); }
  void RemoveGroup(PGroup* group) override { std::erase(groups, group); }
  std::vector<PGroup*> groups;
};

// The console hook is a plain function without a context argument, so the captured text has to be
// global. The fixture empties it before each test.
std::string g_console;
void Capture(const char* text) { g_console += text; }

class PGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
    ASSERT_TRUE(BindNodeClass(FindTypeId("POCharRef"), TestCharRef::GetClassInfo()));
    ASSERT_TRUE(BindNodeClass(FindTypeId("PEntity"), TestEntity::GetClassInfo()));
    g_console.clear();
    SetConsolePrint(&Capture);
  }
  void TearDown() override { SetConsolePrint(nullptr); }

  // An object with a frame, added below parent (a group or an object).
  static PObject* Object(PDNode* parent, const char* name) {
    PObject* object = PObject::CreateNamed(name);
    // The parent deletes its children, so a test deletes an object itself only to watch it leave
    // early, or after removing it.
    parent->AddChild(object);
    object->CreateFrame();
    return object;
  }
};

// Objects a|b|c and x|c2 (x holds a child node named b as well).
class LookupTest : public PGroupTest {
 protected:
  void SetUp() override {
    PGroupTest::SetUp();
    a = Object(&group, "a");
    b = Object(a, "b");
    c = Object(b, "c");
    x = Object(&group, "x");
    // A second b, so that a search for the plain name has two candidates and the order of the walk
    // decides between them.
    xb = Object(x, "b");
  }
  ObjectGroup group;
  PObject *a, *b, *c, *x, *xb;
};

// A path is resolved from its head: the first object of that name is found, and the rest is
// searched below it at any depth. So "a|c" reaches c past b, while "x|c" gives null, because the
// search does not move on to another object once x has matched.
TEST_F(LookupTest, ObjectPaths) {
  EXPECT_EQ(group.GetObjectByName("a|b|c"), c);
  EXPECT_EQ(group.GetObjectByName("a|b"), b);
  EXPECT_EQ(group.GetObjectByName("x|b"), xb) << "the path continues below the head's object";
  EXPECT_EQ(group.GetObjectByName("a|c"), c) << "depth first below a";
  EXPECT_EQ(group.GetObjectByName("x|c"), nullptr) << "only below the first object named x";
  // b is not one of the group's own objects, so the whole path is tried below each of them: a
  // finds b among its children, and c below that.
  EXPECT_EQ(group.GetObjectByName("b|c"), c) << "no object b: each object tried with the path";
  EXPECT_EQ(group.GetObjectByName("|a"), a) << "a leading '|' is dropped";
  EXPECT_EQ(group.GetObjectByName("c"), c) << "depth first below the objects";
  EXPECT_EQ(group.GetObjectByName("b"), b) << "the first object's subtree first";
  EXPECT_EQ(group.GetObjectByName(""), nullptr);
  EXPECT_EQ(group.GetObjectByName(nullptr), nullptr);
  EXPECT_EQ(group.GetObjectByName("zz"), nullptr);
}

TEST_F(LookupTest, ShapesByPath) {
  // Both shapes have the same name on purpose: only the path, or the order of the walk, tells them
  // apart.
  PShape* shape = PShape::CreateNamed("s");
  c->SetShape(shape);
  PShape* other = PShape::CreateNamed("s");
  xb->SetShape(other);
  EXPECT_EQ(group.GetShapeByName("a|b|c|s"), shape) << "object path a|b|c, then the shape";
  EXPECT_EQ(group.GetShapeByName("x|b|s"), other);
  EXPECT_EQ(group.GetShapeByName("s"), shape) << "the first object's shapes first";
  // No object is called q, so the answer is null although shapes called s exist.
  EXPECT_EQ(group.GetShapeByName("q|s"), nullptr);
  EXPECT_EQ(group.GetNodeByName("x|b|s"), other);
}

TEST_F(LookupTest, CharRefsLeadIntoTheirCharacter) {
  // Declared before the install, the fake outlives it, as locals are destroyed in reverse order.
  FakeCharacters characters;
  ScopedInstall<ICharacters> install(&characters);
  auto* ref = static_cast<PObject*>(TestCharRef::CreateNamed("hero"));
  group.AddChild(ref);
  // The fake does not know ref yet and gives no character, so the path ends at the char ref.
  EXPECT_EQ(group.GetObjectByName("hero|arm"), nullptr) << "no character loaded yet";
  ObjectGroup character;
  PObject* arm = Object(&character, "arm");
  characters.ref = ref;
  characters.character = &character;
  // The rest of the path is now searched in the character, which is a group of its own and not a
  // child of the char ref.
  EXPECT_EQ(group.GetObjectByName("hero|arm"), arm);
  EXPECT_EQ(group.GetCharRefByName("hero"), ref);
  EXPECT_EQ(group.GetCharRefByName("a"), nullptr) << "an object that is no char ref";
}

TEST_F(LookupTest, DependencyNodes) {
  FakeCharacters characters;
  FakeEntities entities;
  ScopedInstall<ICharacters> installCharacters(&characters);
  ScopedInstall<IEntities> installEntities(&entities);
  auto* behaviour = PBehaviour::CreateNamed("walk");
  group.AddChild(behaviour);
  auto* entity = static_cast<PBehaviour*>(TestEntity::CreateNamed("door"));
  group.AddChild(entity);
  auto* act = PBehaviour::CreateNamed("act");
  group.AddChild(act);
  entities.behaviour = act;

  EXPECT_EQ(group.GetDependencyNodeByName("walk"), behaviour);
  EXPECT_EQ(group.GetDependencyNodeByName("a|b"), nullptr) << "a is no char ref or entity";
  EXPECT_EQ(group.GetDependencyNodeByName("c"), c) << "falls back to the objects";
  // The head is an entity, so the last part is asked of it as a behaviour name, which the fake
  // answers.
  EXPECT_EQ(group.GetDependencyNodeByName("door|x|act"), act) << "an entity's behaviour";
  // act is a child of the group too, so this null shows that the last part of a path is not simply
  // looked up in the group.
  EXPECT_EQ(group.GetDependencyNodeByName("walk|x|act"), nullptr) << "walk is no entity";

  auto* ref = static_cast<PObject*>(TestCharRef::CreateNamed("car"));
  group.AddChild(ref);
  ObjectGroup character;
  auto* engine = PBehaviour::CreateNamed("engine");
  character.AddChild(engine);
  characters.ref = ref;
  characters.character = &character;
  characters.entity = entity;
  EXPECT_EQ(group.GetDependencyNodeByName("car|door|act"), act) << "the char ref's entity";
  // The fake entity has no behaviour of this name, so the search goes on in the char ref's
  // character, where one was added.
  EXPECT_EQ(group.GetDependencyNodeByName("car|door|engine"), engine) << "then its character";
  // Nothing here is called "other", yet act is found: the middle part does not have to match the
  // entity's name.
  EXPECT_EQ(group.GetDependencyNodeByName("car|other|act"), act) << "an entity not named";
  EXPECT_EQ(group.GetNodeByName("door|x|act"), act);
}

TEST_F(PGroupTest, ChildrenFiledByKindAndDeletedChildrenLeaveEveryList) {
  FakePhysics physics;
  ScopedInstall<IGroupPhysics> install(&physics);
  ObjectGroup group;
  // The group is initialised before it has children. A behaviour added to it afterwards is then
  // initialised and put on the frame-move list within AddChild, as the checks below expect.
  group.InitOnce(&group);
  PObject* object = Object(&group, "o");
  auto* behaviour = new MovingBehaviour;
  behaviour->SetName("b");
  group.AddChild(behaviour);
  auto* plain = PDNode::CreateNamed("plain");
  group.AddChild(plain);
  EXPECT_EQ(group.GetObjectCount(), 1);
  EXPECT_EQ(group.GetBehaviourCount(), 1);
  // The one dependency node is the behaviour: plain is still a child of the group when this count
  // falls to 0 further down.
  EXPECT_EQ(group.GetDependencyNodeCount(), 1);
  EXPECT_EQ(group.GetFrameMoveList().GetCount(), 1) << "a late behaviour is filed at once";
  EXPECT_TRUE(behaviour->IsInitialized());
  group.AddPostPhysicsNode(behaviour);

  // Deleted directly, without RemoveChild, so the nodes have to leave every list by their own
  // destruction.
  delete behaviour;
  delete object;
  EXPECT_EQ(group.GetObjectCount(), 0);
  EXPECT_EQ(group.GetBehaviourCount(), 0);
  EXPECT_EQ(group.GetDependencyNodeCount(), 0);
  EXPECT_EQ(group.GetFrameMoveList().GetCount(), 0);
  EXPECT_FALSE(group.HasPostPhysicsNodes());
  // Both passes run after the deletions, since an entry left behind in a list would now lead to a
  // call on a deleted node.
  group.FrameMove(0.1f);
  group.FrameMovePhysics(0.1f);
  EXPECT_EQ(group.GetNodeByName("plain"), plain);
}

TEST_F(PGroupTest, DeletedGroupDeletesItsChildrenFromTheBackAndEachLeavesItsList) {
  std::vector<Leaving> log;
  auto* group = new ObjectGroup;
  std::vector<LeavingNode*> nodes;
  for (const char* name : {"n0", "n1", "n2", "n3", "n4"}) {
    auto* node = new LeavingNode;
    node->SetName(name);
    node->log = &log;
    group->AddChild(node);
    nodes.push_back(node);
  }
  nodes[3]->victim = nodes[1];  // a sibling still listed, deleted by another's destructor
  ObjectGroup other;
  other.AddChild(nodes[4]);
  group->AddChild(nodes[4]);  // moved away and back: listed again, last
  const auto groupId = reinterpret_cast<std::uintptr_t>(group);
  // The group deletes from the back. n4 goes first, then n3, whose destructor deletes n1 while n0,
  // n1 and n2 are still listed. n1 notes its index 1 and leaves, which makes n2 the last one, so
  // n2 follows and n0 ends the log.
  delete group;
  ASSERT_EQ(log.size(), 5u);
  const char* order[] = {"n4", "n3", "n1", "n2", "n0"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(log[i].name, order[i]);
    EXPECT_EQ(log[i].parent, groupId) << order[i] << ": the parent link stays for the destructor";
  }
  EXPECT_EQ(log[0].listedAt, -1);  // taken out before its destructor
  EXPECT_EQ(log[1].listedAt, -1);
  EXPECT_EQ(log[2].listedAt, 1) << "the victim is still listed, in its place, and leaves";
  EXPECT_EQ(log[3].listedAt, -1) << "n1 left the list: n2 was the last again";
  // If n4 were still listed here, this group's destructor would delete it a second time.
  EXPECT_EQ(other.GetNumChildren(), 0);
}

TEST_F(PGroupTest, RemovedChildLeavesItsListsAndGroup) {
  ObjectGroup group;
  group.InitOnce(&group);
  PObject* object = Object(&group, "o");
  // Initialised so that the removal has something to clean up; the node state is checked for that
  // below.
  object->InitOnce(&group);
  auto* behaviour = PBehaviour::CreateNamed("b");
  group.AddChild(behaviour);
  // A removed child is handed back and not deleted, so the test deletes both nodes at the end.
  EXPECT_EQ(group.RemoveChild(behaviour), 1);
  EXPECT_EQ(group.GetBehaviourCount(), 0);
  EXPECT_EQ(group.GetFrameMoveList().GetCount(), 0);
  EXPECT_EQ(behaviour->GetParentGroup(), nullptr);
  group.RemoveChild(object);
  EXPECT_EQ(group.GetObjectCount(), 0);
  EXPECT_EQ(object->GetNodeState(), PNode::kCleanedUp) << "an initialised object is cleaned up";
  delete behaviour;
  delete object;
}

TEST_F(PGroupTest, PostPhysicsListNeverHoldsANodeTwice) {
  FakePhysics physics;
  ScopedInstall<IGroupPhysics> install(&physics);
  PGroup group;
  PDNode first, second;
  EXPECT_EQ(group.AddPostPhysicsNode(&first), 0);
  EXPECT_EQ(group.AddPostPhysicsNode(&second), 1);
  EXPECT_EQ(group.AddPostPhysicsNode(&first), 0) << "listed: its index, no second entry";
  EXPECT_EQ(group.GetPostPhysicsNodes().GetCount(), 2);
  // The count follows changes between empty and not empty, and not single calls: two nodes added
  // and one removed leave it at 1, and removing the last node makes it 2.
  EXPECT_EQ(physics.queued, 1) << "queued when the list stopped being empty";
  group.RemovePostPhysicsNode(&first);
  EXPECT_EQ(physics.queued, 1);
  group.RemovePostPhysicsNode(&second);
  EXPECT_FALSE(group.HasPostPhysicsNodes());
  EXPECT_EQ(physics.queued, 2) << "queued again once empty";
  // Cleaning up takes the group off the physics even though its list is already empty.
  group.FinalCleanup();
  EXPECT_EQ(physics.removed, 1);
}

// Each listed node gets its post-physics call though the nodes leave the list from it; one
// taken off by an earlier node is not called.
TEST_F(PGroupTest, PostPhysicsPassCallsEveryListedNodeWhileNodesLeave) {
  FakePhysics physics;
  ScopedInstall<IGroupPhysics> install(&physics);
  // Hides the log entry type of the same name for the rest of this test.
  struct Leaving : PDNode {
    void FrameMovePhysics(float) override {
      ++calls;
      group->RemovePostPhysicsNode(this);
      if (other != nullptr) {
        group->RemovePostPhysicsNode(other);
      }
    }
    PGroup* group = nullptr;
    PDNode* other = nullptr;
    int calls = 0;
  };
  PGroup group;
  Leaving first, second, third, fourth;
  for (Leaving* node : {&first, &second, &third, &fourth}) {
    node->group = &group;
    group.AddPostPhysicsNode(node);
  }
  second.other = &fourth;
  // first takes itself off while the pass is running, and an index simply counted up over the
  // closing gap would miss second. second then takes off itself and fourth, so third still gets
  // its call and fourth does not.
  group.FrameMovePhysics(0.1f);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1) << "not skipped when the node before it left";
  EXPECT_EQ(third.calls, 1);
  EXPECT_EQ(fourth.calls, 0) << "taken off before its turn";
  EXPECT_FALSE(group.HasPostPhysicsNodes());
  group.FinalCleanup();
}

TEST_F(PGroupTest, FrameMoveVisitsEveryOtherNodeOnceWhileOneLeaves) {
  ObjectGroup group;
  group.InitOnce(&group);
  MovingBehaviour* nodes[4];
  for (MovingBehaviour*& node : nodes) {
    node = new MovingBehaviour;
    group.AddChild(node);
  }
  nodes[2]->unregister = nodes[2];  // leaves during its own move
  nodes[3]->unregister = nodes[0];  // takes one below it off the list
  nodes[1]->SetActive(false);
  // Read after SetActive, which reports a list change of its own, so the last check sees only what
  // FrameMove caused.
  const int changes = group.listChanges;
  // The walk runs from the back. Node 3 moves first and takes node 0 off, node 2 moves and takes
  // itself off, and node 1 is passed over as inactive but stays listed. Nodes 1 and 3 make up the
  // final count of 2.
  group.FrameMove(0.1f);
  EXPECT_EQ(nodes[3]->moves, 1);
  EXPECT_EQ(nodes[2]->moves, 1);
  EXPECT_EQ(nodes[1]->moves, 0) << "inactive";
  EXPECT_EQ(nodes[0]->moves, 0) << "taken off before its turn";
  EXPECT_EQ(group.GetFrameMoveList().GetCount(), 2);
  EXPECT_GT(group.listChanges, changes) << "the group is told its lists changed";
}

TEST_F(PGroupTest, SeamsOfTheNodeLayer) {
  ObjectGroup group;
  group.InitOnce(&group);
  auto* action = new CountingAction;
  // Added after InitOnce, so the single run counted below comes from reloading the script and not
  // from the group's start.
  group.AddInitAction(action);
  auto* behaviour = PBehaviour::CreateNamed("b");
  group.AddChild(behaviour);
  behaviour->ReloadScript();
  ASSERT_EQ(action->executedWith.size(), 1u) << "script modules: the init actions again";
  EXPECT_EQ(action->executedWith[0], &group);
  const int changes = group.listChanges;
  behaviour->SetActive(false);
  EXPECT_EQ(group.listChanges, changes + 1) << "activation refreshes the group's lists";

  PMaterial* material = PMaterial::CreateNamed("steel");
  group.AddMaterial(material);
  auto* user = PBehaviour::CreateNamed("user");
  // The target is named before the behaviour joins the group. The group is already initialised, so
  // the name has to be resolved by the time AddChild returns.
  user->AddTargetName("steel");
  group.AddChild(user);
  ASSERT_EQ(user->GetTargets().GetCount(), 1) << "targets resolve through the group's lookup";
  EXPECT_EQ(user->GetTargets()[0], material);
  // A change of mode has to take the behaviour off its old list as well as put it on the new one,
  // or it would stand on both.
  behaviour->SetFrameMoveMode(PDNode::kFrameMoveThird);
  EXPECT_EQ(group.GetFrameMoveThirdList().IndexOf(behaviour), 0);
  EXPECT_EQ(group.GetFrameMoveList().IndexOf(behaviour), -1);
}

TEST_F(PGroupTest, LevelGroupListFollowsTheGroup) {
  FakeLevelGroups level;
  ScopedInstall<ILevelGroups> install(&level);
  {
    // The inner block ends the group's life while the fake is still installed, so its removal from
    // the level's list can be seen.
    PGroup group;
    group.InitOnce(&group);
    group.PostInitOnce(&group);
    EXPECT_TRUE(group.IsPostInitialised());
    ASSERT_EQ(level.groups.size(), 1u);
  }
  EXPECT_TRUE(level.groups.empty()) << "off the level's list when destroyed";
}

TEST_F(PGroupTest, MakeUniqueName) {
  PGroup empty;
  EXPECT_STREQ(empty.MakeUniqueName("box").c_str(), "box1");
  ObjectGroup group;
  PObject* box3 = Object(&group, "box3");
  Object(box3, "box12");  // below an object: found by the object walk
  group.AddChild(PDNode::CreateNamed("boxer"));
  // The new number is one more than the highest in use after the same base name: box3 and box12
  // give 13. "boxer" has no number after "box" and does not count.
  EXPECT_STREQ(group.MakeUniqueName("box").c_str(), "box13");
  // The 7 is dropped first, so the result is box13 although box7 itself is free.
  EXPECT_STREQ(group.MakeUniqueName("box7").c_str(), "box13") << "trailing digits dropped";
}

TEST_F(PGroupTest, BehaviourConnections) {
  ObjectGroup group;
  // An empty behaviour name is refused: the result is 0 and nothing is left pending.
  EXPECT_EQ(group.ConnectBehaviour("t", ""), 0);
  EXPECT_EQ(group.GetPendingBehaviourNames().GetCount(), 0);
  auto* behaviour = PBehaviour::CreateNamed("b");
  group.AddChild(behaviour);
  // ConnectBehaviour only notes a pair of names; the behaviours change when ConnectBehaviours
  // runs. b takes "first" itself, and as it then has a target, a clone is made for "second".
  // "missing" matches no behaviour and adds none, so the group ends with two.
  group.ConnectBehaviour("first", "b");
  group.ConnectBehaviour("second", "b");
  group.ConnectBehaviour("third", "missing");
  group.ConnectBehaviours();
  ASSERT_EQ(behaviour->GetTargetNames().GetCount(), 1);
  EXPECT_STREQ(behaviour->GetTargetNames()[0].c_str(), "first");
  ASSERT_EQ(group.GetBehaviourCount(), 2) << "a clone for the second target";
  PBehaviour* clone = group.GetBehaviour(1);
  ASSERT_EQ(clone->GetTargetNames().GetCount(), 1);
  EXPECT_STREQ(clone->GetTargetNames()[0].c_str(), "second");
}

TEST_F(PGroupTest, RecordRoundTrip) {
  PGroup group;
  group.SetName("g");
  group.AddChild(PDNode::CreateNamed("child"));
  group.AddInitAction(PInitAction::CreateNamed("init"));
  group.ConnectBehaviour("target", "behaviour");
  group.AddMaterial(PMaterial::CreateNamed("mat"));
  const std::vector<uint8_t> bytes = WriteRecord(group);
  PNode* node = ReadRecord(bytes);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->IsOfType(PGroup::s_typeId));
  auto* read = static_cast<PGroup*>(node);
  EXPECT_STREQ(read->GetName(), "g");
  EXPECT_EQ(read->GetNumChildren(), 1);
  ASSERT_EQ(read->GetInitActions()->GetCount(), 1);
  EXPECT_STREQ((*read->GetInitActions())[0]->GetName(), "init");
  ASSERT_EQ(read->GetPendingBehaviourNames().GetCount(), 1);
  // The pending names are two parallel lists: entry 0 of one belongs to entry 0 of the other, so
  // both have to come back in the same order.
  EXPECT_STREQ(read->GetPendingBehaviourNames()[0].c_str(), "behaviour");
  EXPECT_STREQ(read->GetPendingTargetNames()[0].c_str(), "target");
  ASSERT_NE(read->GetMaterialByName("mat"), nullptr);
  delete node;

  // A record cut anywhere is refused without a crash.
  for (size_t cut = 8; cut < bytes.size(); cut += 5) {
    PStream part;
    part.OpenReadMemory(bytes.data(), uint32_t(cut));
    // The result may be null, which delete accepts; the loop only asks that the read comes to an
    // end.
    delete part.ReadNewNode();
  }
}

TEST_F(PGroupTest, XmlRoundTripFilesTheChildren) {
  PGroup group;
  group.SetName("g");
  group.AddChild(PBehaviour::CreateNamed("walk"));
  PJoint* hip = PJoint::CreateNamed("hip");
  group.AddChild(hip);
  hip->AddChild(PJoint::CreateNamed("knee"));
  PObjSwitch* sw = PObjSwitch::CreateNamed("switch");
  group.AddChild(sw);
  TiXmlElement* element = NodeToXmlElement(&group);
  ASSERT_NE(element, nullptr);
  PNode* node = XmlElementToNode(element);
  // The caller owns the element. It is deleted before the new node is looked at, so the node must
  // not depend on it.
  delete element;
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->IsOfType(PGroup::s_typeId));
  auto* read = static_cast<PGroup*>(node);
  EXPECT_EQ(read->GetBehaviourCount(), 1) << "children read are filed by kind";
  EXPECT_NE(read->GetBehaviourByName("walk"), nullptr);
  PDNode* joint = read->GetChildByName("hip");
  ASSERT_NE(joint, nullptr);
  EXPECT_TRUE(joint->IsOfType(PJoint::s_typeId));
  EXPECT_NE(joint->GetChildByName("knee"), nullptr) << "a joint keeps the joints below it";
  EXPECT_NE(read->GetChildByName("switch"), nullptr);
  delete node;
}

TEST_F(PGroupTest, AttributesAndMaterialStandIn) {
  PGroup group;
  PNodeFactory& factory = *GetNodeFactory();
  factory.SetAttribute(&group, "FilePath", "levels/one");
  factory.SetAttribute(&group, "SourceFileName", "one.prc");
  EXPECT_STREQ(group.GetFilePath(), "levels/one");
  EXPECT_STREQ(static_cast<const char*>(factory.GetAttribute(&group, "SourceFileName")), "one.prc");
  EXPECT_STREQ(group.GetReadBackFileName().c_str(), "levels/one_readback.xml");
  PMaterial* material = PMaterial::CreateNamed("m");
  factory.SetAttribute(&group, "Materials", material);
  EXPECT_EQ(group.GetMaterialByName("m"), material);
  EXPECT_EQ(factory.GetAttributeType(&group, "Children"), ATTRTYPE_NODE_LIST) << "PDNode's";

  EXPECT_EQ(group.GetMaterialByName("missing"), nullptr);
  SetSceneScriptRunning(true);
  PMaterial* standIn = group.GetMaterialByName("missing");
  SetSceneScriptRunning(false);
  ASSERT_NE(standIn, nullptr);
  EXPECT_STREQ(standIn->GetName(), "dummyMaterial1523634826");
}

// The classes' own script methods, in method-table order (the node layer's follow them).
TEST_F(PGroupTest, ScriptMethodOrder) {
  auto names = [](const PNodeClassInfo& info) {
    std::vector<std::string> out;
    for (int i = 0; i < info.scriptRowCount; ++i) {
      out.push_back(info.scriptRows[i].name);
    }
    return out;
  };
  // The order counts: comparing the vectors fails when two names swap places, and not just when
  // one is missing.
  const std::vector<std::string> group = {"SetSourceFileName",
                                          "GetSourceFileName",
                                          "GetVisible",
                                          "AddChild",
                                          "RemoveChild",
                                          "AddBehaviour",
                                          "RemoveBehaviour",
                                          "GetFilePath",
                                          "SetFilePath",
                                          "GetTextureByName",
                                          "GetTextures",
                                          "GetMaterialByName",
                                          "GetMaterials",
                                          "AddMaterial",
                                          "GetDefaultAniControl",
                                          "GetAniControlArray",
                                          "GetDependencyNode",
                                          "GetDependencyNodeByType",
                                          "GetDependencyNodeCount",
                                          "ConnectBehaviour",
                                          "GetBehaviourCount",
                                          "GetBehaviours",
                                          "GetBehaviour",
                                          "GetDependencyNodeByName",
                                          "GetBehaviourByName",
                                          "GetNodeByName",
                                          "GetCharRefByName",
                                          "GetShapeByName",
                                          "GetAniControl",
                                          "GetObjectByName",
                                          "GetObjects",
                                          "GetObjectCount",
                                          "GetObject",
                                          "SaveReadBack"};
  EXPECT_EQ(names(PGroup::GetClassInfo()), group);
  // scriptUpper holds the function that returns the next class's info, so the check compares
  // function addresses.
  EXPECT_EQ(PGroup::GetClassInfo().scriptUpper, &PDNode::GetClassInfo);
  EXPECT_EQ(names(PObjSwitch::GetClassInfo()),
            (std::vector<std::string>{"SetWhichByName", "SetWhich", "GetWhich"}));
  EXPECT_EQ(names(PObjLOD::GetClassInfo()),
            (std::vector<std::string>{"SetThreshold", "GetThreshold", "GetThresholdCount"}));
  EXPECT_EQ(PObjLOD::GetClassInfo().scriptUpper, &PObjSwitch::GetClassInfo);
}

class ReadBackTest : public PGroupTest {
 protected:
  void SetUp() override {
    PGroupTest::SetUp();
    // The save folder path is a global buffer, so its old value is kept here and written back in
    // TearDown.
    m_saved = g_SaveFolderPath;
    m_dir = testenv::FreshDir();
    // The save folder lies one level below the fresh folder. A path that climbs out of it with one
    // ".." would land in m_dir, where a test can look for the file.
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s/save", m_dir.c_str());
    // Only the save folder itself is made here; a folder below it, such as levels, has to be
    // created by the save.
    mkdir(g_SaveFolderPath, 0700);
  }
  void TearDown() override {
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", m_saved.c_str());
    PGroupTest::TearDown();
  }
  static bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
  }
  std::string m_saved;
  std::string m_dir;
};

TEST_F(ReadBackTest, SavedInTheSaveFolderAndReadBack) {
  ObjectGroup group;
  group.SetName("grp");
  // Written with a backslash, but the file is expected under levels/town, so the separator is
  // converted on the way.
  group.SetFilePath("levels\\town");
  PObject* crate = Object(&group, "crate");
  crate->SetPosition(PVec3{1.0f, 2.0f, 3.0f});
  // Adding a node to the readback saves the file at once, which is why the console message is
  // expected without a call to SaveReadBack.
  crate->AddToReadBack();
  EXPECT_NE(g_console.find("Readback file saved to"), std::string::npos) << g_console;
  EXPECT_TRUE(Exists(std::string(g_SaveFolderPath) + "/levels/town_readback.xml"));

  // Changed in memory only, after the save, so a y of 2 after loading must come from the file.
  crate->SetPosition(PVec3{0.0f, 0.0f, 0.0f});
  g_console.clear();
  EXPECT_EQ(group.LoadReadBack(), 1) << g_console;
  EXPECT_FLOAT_EQ(crate->GetPosition().y, 2.0f);
  EXPECT_NE(g_console.find("Loaded readback attributes for node 'crate' in group 'grp'"),
            std::string::npos);
  delete crate;
  EXPECT_EQ(group.GetReadBackNodes().GetCount(), 0) << "a deleted node leaves the list";
}

TEST_F(ReadBackTest, PathsLeavingTheSaveFolderAreRefused) {
  // An absolute path, three forms of climbing out and a drive letter. "levels/../../escape" goes
  // down one folder and up two, so it would end beside the save folder, and "..\\escape" does the
  // same with the other separator.
  for (const char* path :
       {"/tmp/korvanta-escape", "../escape", "levels/../../escape", "..\\escape", "C:\\escape"}) {
    SCOPED_TRACE(path);
    ObjectGroup group;
    group.SetFilePath(path);
    PObject* crate = Object(&group, "crate");
    g_console.clear();
    // The save that comes with adding a node fails as well, and the console is its only report
    // here; the explicit save and load return 0.
    group.AddToReadBack(crate);
    EXPECT_NE(g_console.find("Error saving readback file to"), std::string::npos) << g_console;
    EXPECT_EQ(group.SaveReadBack(), 0);
    EXPECT_EQ(group.LoadReadBack(), 0);
  }
  EXPECT_FALSE(Exists("/tmp/korvanta-escape_readback.xml"));
  // The three paths that climb out would all have written this one file.
  EXPECT_FALSE(Exists(m_dir + "/escape_readback.xml"));
}

TEST_F(ReadBackTest, MissingNodesAreReported) {
  ObjectGroup group;
  group.SetName("grp");
  group.SetFilePath("lost");
  PObject* crate = Object(&group, "crate");
  group.AddToReadBack(crate);
  ObjectGroup other;
  other.SetName("grp");
  // The same name and path as the first group, so this one reads the file just saved. It has no
  // crate, so nothing is applied and the result is 0.
  other.SetFilePath("lost");
  g_console.clear();
  EXPECT_EQ(other.LoadReadBack(), 0);
  EXPECT_NE(g_console.find("Cant find node 'crate' referenced in readback for group 'grp'!"),
            std::string::npos)
      << g_console;
  // No file was saved under this path, so the load fails earlier and with a different message than
  // for a missing node.
  group.SetFilePath("never-written");
  EXPECT_EQ(group.LoadReadBack(), 0);
  EXPECT_NE(g_console.find("Error loading readback file from"), std::string::npos);
}

}  // namespace
