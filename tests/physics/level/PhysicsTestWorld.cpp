/*
 * Builds the worlds that the level physics tests run in: XML lists under a temporary data root, a
 * main-group view, a level with its physics, an event recorder and helpers that make bodies. Both
 * level fixtures keep one order: Prepare, write the lists, install contents and view, start the
 * physics entry, and only then create a level, whose physics is reached through
 * GetMainGroupLevelPhysics. Teardown goes roughly backwards, so nodes are cleaned up while the
 * entry, view and contents are still in place. EventLog hears watched nodes through relays held in
 * a file-wide list.
 */
#include <gtest/gtest.h>

#include "PhysicsTestWorld.h"

#include <filesystem>

#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PGameStateBase.h"
#include "physics/PPxGlue.h"
#include "physics/level/PLevelPhysicsServices.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxShape.h"
#include "scene/chars/PCharacter.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/PLevel.h"
#include "physics/level/PPxParams.h"
#include "registry/RegisterTypes.h"
#include "physics/level/PhysicsLevelEntry.h"

namespace phystest {

// Unlike LevelView this also answers with a game state, which stays null until PlayEditorLevel
// makes one.
class CharacterLevel::View : public IMainGroupView {
 public:
  PLevel* GetLevel() const override { return level; }
  PGameStateBase* GetGameState() const override { return state; }
  PLevel* level = nullptr;
  PGameStateBase* state = nullptr;
};

CharacterLevel::CharacterLevel() = default;
// Defined here because the unique_ptr to View needs the complete class to delete it, and the
// header only declares View.
CharacterLevel::~CharacterLevel() = default;

void CharacterLevel::PlayEditorLevel(bool on) {
  // The state is made on the first call and reused later. m_state keeps the pointer for TearDown,
  // which deletes it; without any call it is null and the delete does nothing.
  if (m_view->state == nullptr) {
    m_view->state = PGameStateBase::CreateNamed("state");
    m_state = m_view->state;
  }
  m_view->state->SetPlayingCementLevel(on ? 1 : 0);
}

void CharacterLevel::SetUp() {
  Prepare();
  WriteLists(DefaultMaterials(), DefaultHits(), DefaultDamage());
  m_contents = std::make_unique<LevelPhysicsContents>();
  m_view = std::make_unique<View>();
  // Contents and view are installed as raw pointers while the fixture keeps ownership, so TearDown
  // has to uninstall them before the members are destroyed.
  InstallLevelContents(m_contents.get());
  InstallMainGroupView(m_view.get());
  StartEntry(PhysicsLevelEntry());
  m_level = PLevel::Create("characterTest");
  m_level->SetNodeState(PNode::kInitialized);  // breaks and health are announced then
  // The view must return the level before the next line asks for the main group's physics.
  m_view->level = m_level;
  physics = GetMainGroupLevelPhysics();
  character = new PCharacter;
  character->SetName("sign");
}

void CharacterLevel::TearDown() {
  // The character goes before the level, so its actors are cleaned up while the level's physics
  // still exists.
  character->FinalCleanup();
  delete character;
  m_level->FinalCleanup();
  delete m_level;
  StopEntry(PhysicsLevelEntry());
  InstallMainGroupView(nullptr);
  InstallLevelContents(nullptr);
  delete m_state;
  ListsFolder::TearDown();
}

PObject* CharacterLevel::Place(PObject* object, PVec3 at, PDNode* parent) {
  object->CreateFrame();
  object->SetPosition(at);
  (parent != nullptr ? parent : character)->AddChild(object);
  return object;
}

PPxActor* CharacterLevel::Box(const char* name, PVec3 at, PDNode* parent, bool init) {
  PPxActor* actor = PPxActor::CreateNamed(name);
  PPxShape* shape = PPxShape::CreateNamed("shape");
  shape->SetKind(PPxShape::kBox);
  // A cube centred on the actor: placed at y = 2 without rotation it reaches from 1.5 to 2.5.
  shape->GetBox().Set({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  actor->SetShape(shape);
  actor->SetStatic(0);
  Place(actor, at, parent);
  // Follows Place, since the position has to be set before it can be captured as the initial one.
  actor->CaptureInitialTransform();
  if (init) {
    // The fixture's character is passed even when the box hangs under another parent.
    actor->InitOnce(character);
    actor->PostInitOnce(character);
  }
  return actor;
}

void CharacterLevel::Frames(int n) {
  for (int i = 0; i < n; ++i) {
    physics->FrameMove(1.0f / 60.0f);
  }
  // Called once after the loop, not per frame, so steps may overlap frames as FrameMove arranges
  // them; with n = 0 it is the only call made.
  physics->FinishStep();
}

void CharacterLevel::Settle() {
  // The limit of 100 rounds, about 1.7 s of simulated time, turns a level that never settles into
  // a failed assertion instead of an endless loop.
  for (int i = 0; i < 100 && physics->IsRelaxing(); ++i) {
    Frames(1);
    physics->PostSimulate(1.0f / 60.0f);
  }
  ASSERT_FALSE(physics->IsRelaxing());
}

void Prepare() {
  // A static initialiser runs once per process, however many fixtures call Prepare.
  static bool registered = [] {
    RegisterAllTypes();
    return true;
  }();
  (void)registered;
  // The process's foundation and physics object, as the first level makes them.
  if (PxGetPhysics() == nullptr) {
    // PhysX allows one foundation per process, so an existing one is reused.
    PxFoundation* foundation = PxGetFoundation();
    if (foundation == nullptr) {
      foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetPxAllocator(), GetPxErrorCallback());
    }
    PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
  }
  // Set again on every call because the settings outlive a test that changed them.
  GetSettings()->SetEnablePhysics(1);
  GetSettings()->SetPausePhysics(0);
}

int EventLog::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // The receiver is whatever current holds; a relay sets it just before forwarding.
  Heard h{eventId, current, nullptr, 0.0f};
  if (parameter != nullptr) {
    if (parameter->GetKind() == PEventParameter::kNode) {
      h.node = parameter->GetNode();
    } else if (PFloatEventParameter* f = parameter->AsFloatParameter()) {
      h.value = f->GetValue();
    }
  }
  // heard, nodes and forces each grow by one entry per event, so an index from Last is valid in
  // all three. The else branch below keeps them in step when the parameter is no record.
  heard.push_back(h);
  if (h.node != nullptr && h.node->IsOfType(PPxParams::s_typeId)) {
    const auto* record = static_cast<const PPxParams*>(h.node);
    nodes.emplace_back(record->GetNodeA(), record->GetNodeB());
    forces.push_back(record->GetForce());
  } else {
    nodes.emplace_back(nullptr, nullptr);
    forces.push_back(0.0f);
  }
  return 0;
}

namespace {
// Forwards a node's events to the log, naming the node.
class Relay : public PDNode {
 public:
  Relay(EventLog& log, PDNode* node) : m_log(log), m_node(node) {}
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    m_log.current = m_node;
    return m_log.OnEvent(groupId, eventId, sender, parameter);
  }

 private:
  EventLog& m_log;
  PDNode* m_node;
};
// Relays are registered by raw pointer, so this list keeps them alive beyond the Watch call. Each
// refers to its log, which therefore has to outlive the nodes it watches.
std::vector<std::unique_ptr<Relay>> g_relays;
}  // namespace

void EventLog::Watch(PDNode* node) {
  g_relays.push_back(std::make_unique<Relay>(*this, node));
  node->RegisterEventGroupListener(ePhysicsEvent::kGroupId, g_relays.back().get());
}

int EventLog::Last(int id) const {
  // A signed index, so that the loop can run down past 0 and end; an unsigned one would wrap
  // around.
  for (int i = int(heard.size()) - 1; i >= 0; --i) {
    if (heard[std::size_t(i)].id == id) {
      return i;
    }
  }
  return -1;
}

int EventLog::Count(int id) const {
  int n = 0;
  for (const Heard& h : heard) {
    n += h.id == id ? 1 : 0;
  }
  return n;
}

void ListsFolder::WriteLists(const std::string& materials, const std::string& hits,
                             const std::string& damage) {
  std::filesystem::create_directories(Path("game/Data/resources"));
  // On failure the assertion leaves only this function, before any list is written; the caller
  // carries on with the test marked as failed.
  ASSERT_TRUE(SetDataRootPath((m_dir + "/game/Data/").c_str()));
  // The root element is added here, so callers pass only its children, and passing none still
  // gives well-formed XML.
  packtest::WriteText(Path("media/config/pxMaterials.xml"),
                      "<pxMaterials>" + materials + "</pxMaterials>");
  packtest::WriteText(Path("media/config/pxMaterialHits.xml"),
                      "<pxMaterialHits>" + hits + "</pxMaterialHits>");
  packtest::WriteText(Path("media/config/pxDamage.xml"), "<pxDamage>" + damage + "</pxDamage>");
}

void ListsFolder::TearDown() { SetDataRootPath(""); }

LevelFixture::LevelFixture() = default;
LevelFixture::~LevelFixture() = default;

void LevelFixture::SetUp() {
  Prepare();
  WriteLists(DefaultMaterials(), DefaultHits(), DefaultDamage());
  m_contents = std::make_unique<LevelPhysicsContents>();
  m_view = std::make_unique<LevelView>();
  InstallLevelContents(m_contents.get());
  InstallMainGroupView(m_view.get());
  // No level exists yet: a test calls Level before Step or AddStaticBox, which both dereference
  // the main group's physics.
  StartEntry(PhysicsLevelEntry());
}

void LevelFixture::TearDown() {
  // Each char ref's clean-up takes its character with it.
  for (POCharRef* charRef : charRefs) {
    charRef->FinalCleanup();
    delete charRef;
  }
  charRefs.clear();
  // Null when the test never called Level.
  if (m_view->level != nullptr) {
    m_view->level->FinalCleanup();
    delete m_view->level;
    m_view->level = nullptr;
  }
  StopEntry(PhysicsLevelEntry());
  InstallMainGroupView(nullptr);
  InstallLevelContents(nullptr);
  ListsFolder::TearDown();
}

PLevelPhysics& LevelFixture::Level(const char* name) {
  // Call this once per test: a second call replaces the pointer, and TearDown cleans up only the
  // level held last.
  m_view->level = PLevel::Create(name);
  return *GetMainGroupLevelPhysics();
}

PCharacter* LevelFixture::MakeCharacter(const char* refName, const PVec3& at) {
  POCharRef* charRef = POCharRef::CreateNamed(refName);
  charRef->CreateFrame();
  charRef->SetPosition(at);
  charRefs.push_back(charRef);
  auto* character = new PCharacter;  // goes with its char ref
  character->SetName(refName);
  character->AttachCharRef(charRef);
  // Returned uninitialised, so a test can add objects first and then pass the character to Init.
  return character;
}

void LevelFixture::Init(PCharacter& character) {
  character.InitOnce(&character);
  character.PostInitOnce(&character);
}

PObject* LevelFixture::AddObject(PCharacter& character, const char* name, PVec3 min, PVec3 max) {
  auto* object = PObject::CreateNamed(name);
  object->CreateFrame();
  object->SetLocalBoxFrozen(1);
  object->GetLocalBoundingBox()->Set(min, max);
  character.AddChild(object);
  return object;
}

PxRigidActor* LevelFixture::AddStaticBox(const PxVec3& centre, const PxVec3& half, int group,
                                         PNode* node) {
  PxScene* scene = GetMainGroupLevelPhysics()->GetScene();
  PxRigidActor* box =
      AddBox(*scene, centre, half, false, node, PxFilterData(PxU32(group), 0, 0, 0));
  PxShape* shape = nullptr;
  box->getShapes(&shape, 1);
  shape->setQueryFilterData(PxFilterData(1u << group, 0, 0, 0));
  return box;
}

// Unlike CharacterLevel::Frames, this does not finish the step it starts, so that step's result is
// seen after the next call.
void LevelFixture::Step(float dt) {
  // The step in flight is computed first: the workers' pace never decides what a frame does.
  PLevelPhysics& physics = *GetMainGroupLevelPhysics();
  if (physics.IsStepInFlight()) {
    physics.GetStepper()->Wait(*physics.GetScene(), true);
  }
  physics.FrameMove(dt);
}

namespace {
// The name goes into the XML unescaped, so it must not contain characters such as & or a quote;
// the same holds for Hit and Type.
std::string Material(const char* name) {
  return std::string("<node name=\"") + name +
         "\" type=\"PxMaterialParams\"><StaticFriction>0.6</StaticFriction></node>";
}
std::string Hit(const char* name, const char* a, const char* b) {
  return std::string("<node name=\"") + name + "\" type=\"PxMaterialHitParams\"><SurfaceType0>" +
         a + "</SurfaceType0><SurfaceType1>" + b + "</SurfaceType1></node>";
}
std::string Type(const char* name, float dealt, float received) {
  return std::string("<node name=\"") + name + "\" type=\"PxDamageTypeParams\"><DealtDamage>" +
         std::to_string(dealt) + "</DealtDamage><ReceivedDamage>" + std::to_string(received) +
         "</ReceivedDamage></node>";
}
}  // namespace

std::string DefaultMaterials() {
  // Order matters, because a material's position is its surface type; a new one belongs at the
  // end.
  return Material("Dummy") + Material("Stone") + Material("Wood") + Material("Steel");
}

std::string DefaultHits() {
  // "SteelWood" must stay behind "WoodSteel", and "Marble" must stay out of the materials, as the
  // table tests rely on both.
  return Hit("StoneWood", "Stone", "Wood") + Hit("WoodSteel", "Wood", "Steel") +
         Hit("SteelWood", "Steel", "Wood") + Hit("Lost", "Stone", "Marble");
}

std::string DefaultDamage() {
  // A "Bomb" acting on a "Default" gives Blast 2 x 0.5 = 1. The types dealt at 0 are there to show
  // that they do not count in the average.
  return "<node name=\"Default\" type=\"PxActorDamageParams\"><Types>" + Type("Impact", 1, 1) +
         Type("Blast", 0, 0.5f) + "</Types></node>" +
         "<node name=\"Bomb\" type=\"PxActorDamageParams\"><Types>" + Type("Blast", 2, 0) +
         Type("Impact", 0, 0) + "</Types></node>";
}

PxRigidActor* AddBox(PxScene& scene, const PxVec3& at, const PxVec3& half, bool dynamic,
                     PNode* node, const PxFilterData& words, bool trigger) {
  PxPhysics& physics = *PxGetPhysics();
  // Made on the first call and shared by later boxes, so the PhysX object must exist by then and
  // last as long as the process uses AddBox.
  static PxMaterial* material = physics.createMaterial(0.5f, 0.5f, 0.0f);
  PxRigidActor* actor =
      dynamic ? static_cast<PxRigidActor*>(physics.createRigidDynamic(PxTransform(at)))
              : physics.createRigidStatic(PxTransform(at));
  PxShape* shape = actor->createShape(PxBoxGeometry(half), *material);
  shape->setSimulationFilterData(words);
  if (trigger) {
    // PhysX refuses a shape that is both simulated and a trigger, so the first flag is cleared
    // before the second is set.
    shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
  }
  if (dynamic) {
    // 20 is a density, not a mass: half extents of 0.5 give a volume of 1 and mass 20, half
    // extents of 1 give 8 and 160.
    PxRigidBodyExt::updateMassAndInertia(*static_cast<PxRigidBody*>(actor), 20.0f);
  }
  actor->userData = node;
  // Added last, so the body enters the scene with its filter words, flags, mass and node already
  // set.
  scene.addActor(*actor);
  return actor;
}

}  // namespace phystest
