#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/PDNode.h"
#include "engine/game/IMainGroupView.h"

#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "physics/level/PLevelPhysics.h"
#include "scene/level/ILevelContents.h"
#include "platform/px/PxPhysics.h"
#include "scene/nodes/IPxNodes.h"
#include "support/ScopedPack.h"

class PCharacter;
class PLevel;
class PObject;
class PPxActor;

namespace phystest {

// Level contents that give a level its physics node.
class LevelPhysicsContents : public PNullLevelContents {
 public:
  PNode* CreateLevelPhysics(PLevel& level) override { return ::CreateLevelPhysics(level); }
};

// The main group's view of one level.
class LevelView : public IMainGroupView {
 public:
  PLevel* GetLevel() const override { return level; }
  PLevel* level = nullptr;
};

// The frame time of the tests.
inline constexpr float kDt = 1.0f / 60.0f;

// Every class registered once, physics enabled and unpaused.
void Prepare();

// A physics object node with the answers the level physics asks of an actor, and the pose
// the last step gave it.
class FakeActor : public IPxObject {
 public:
  void ApplyPhysicsPose(const PVec3& position, const PQuat& rotation) override {
    pose = position;
    ++poseUpdates;
  }
  const char* GetDamageTypeName() override { return damageType.c_str(); }
  int GetPlayCollisionSound() override { return playSound; }
  int GetSurfaceType() override { return surfaceType; }
  void ResetPhysics() override { ++resets; }

  std::string damageType;
  int playSound = 0;
  int surfaceType = 0;
  PVec3 pose{0.0f, 0.0f, 0.0f};
  int poseUpdates = 0;
  int resets = 0;
};

// Keeps every numeric event it hears: group, id and the parameter's node (a record) or float.
class EventLog : public PDNode {
 public:
  struct Heard {
    int id;
    PDNode* receiver;
    PNode* node;
    float value;
  };
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Listens to the physics group on the node, noting the node as receiver.
  void Watch(PDNode* node);
  int Count(int id) const;
  // The index of the last event of the id heard, or -1.
  int Last(int id) const;
  std::vector<Heard> heard;
  // Per heard event: a record's two nodes and force as they were when it was heard (records
  // may not outlive their event); null and 0 for other parameters.
  std::vector<std::pair<PDNode*, PDNode*>> nodes;
  std::vector<float> forces;
  PDNode* current = nullptr;
};

// The three configuration lists as XML sources beside a data root in a fresh folder, each
// given as the children of its root element.
class ListsFolder : public testenv::PackFolderTest {
 protected:
  void WriteLists(const std::string& materials, const std::string& hits, const std::string& damage);
  void TearDown() override;
};

// A level named "characterTest" (initialised) whose physics is the main group's, and one
// character "sign" in it that tests fill with actors and behaviours.
class CharacterLevel : public ListsFolder {
 public:
  CharacterLevel();
  ~CharacterLevel() override;

 protected:
  void SetUp() override;
  void TearDown() override;
  // A 1 m dynamic box actor at the position (the character's child unless a parent is given),
  // initialised unless told otherwise (a parent's initialisation then does it).
  PPxActor* Box(const char* name, PVec3 at, PDNode* parent = nullptr, bool init = true);
  // An object with a frame at the position (the character's child unless a parent is given).
  PObject* Place(PObject* object, PVec3 at, PDNode* parent = nullptr);
  // n frames of the level physics, then the step in flight is finished.
  void Frames(int n);
  // Steps until the level has settled.
  void Settle();
  // The main group's game state plays a level-editor level (a level players made).
  void PlayEditorLevel(bool on);

  EventLog log;  // outlives the nodes it hears
  PLevelPhysics* physics = nullptr;
  PCharacter* character = nullptr;

 private:
  class View;
  std::unique_ptr<LevelPhysicsContents> m_contents;
  std::unique_ptr<View> m_view;
  PLevel* m_level = nullptr;
  PNode* m_state = nullptr;
};

// Materials "Dummy", "Stone", "Wood", "Steel"; hits Stone-Wood and Wood-Steel then Steel-Wood;
// damage "Default" (Impact 1/1) and "Bomb" (deals Blast 2 and Impact 0).
std::string DefaultMaterials();
std::string DefaultHits();
std::string DefaultDamage();

// A level named so whose physics is the main group's, with the default lists, and characters
// made for a test (each held by its own char ref, all cleaned up at the end).
class LevelFixture : public ListsFolder {
 protected:
  LevelFixture();
  ~LevelFixture() override;
  void SetUp() override;
  void TearDown() override;
  PLevelPhysics& Level(const char* name = "levelTest");
  // A character with a char ref of that name at the position.
  PCharacter* MakeCharacter(const char* refName, const PVec3& at = PVec3{0.0f, 0.0f, 0.0f});
  // Initialises the character and everything in it, as the level does.
  static void Init(PCharacter& character);
  // A child object of the character named so, with that local box.
  PObject* AddObject(PCharacter& character, const char* name, PVec3 min, PVec3 max);
  // A static box actor of the scene in the group, its node as user data.
  PxRigidActor* AddStaticBox(const PxVec3& centre, const PxVec3& half, int group,
                             PNode* node = nullptr);
  // One frame of the level physics: the step in flight finished and applied, the next started.
  void Step(float dt = 1.0f / 60.0f);

  std::vector<POCharRef*> charRefs;

 private:
  std::unique_ptr<LevelPhysicsContents> m_contents;
  std::unique_ptr<LevelView> m_view;
};

// A body of the scene: a static box or a dynamic box, with the node as user data and the
// simulation filter words.
PxRigidActor* AddBox(PxScene& scene, const PxVec3& at, const PxVec3& half, bool dynamic,
                     PNode* node, const PxFilterData& words, bool trigger = false);

}  // namespace phystest
