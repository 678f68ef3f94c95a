/*
 * Exercises particle fields, child emitter sets and particle animations as nodes of a small scene
 * graph. A fixture builds a group, hangs named objects, behaviours and emitters in it, then runs
 * the group's three init passes, so references given as names can be resolved to nodes. After that
 * the tests call a node's update and apply methods directly, or step the particle master, which
 * drives the fields through the emitters that joined it. Names are therefore set before the init
 * call and emitters join the master after it. The attribute and record tests need no scene, just
 * the registered types.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/PAniControllerBase.h"
#include "core/PRandom.h"
#include "engine/PNodeFactory.h"
#include "gfx/particles/PChildEmitterSet.h"
#include "gfx/particles/PParticleAnimation.h"
#include "gfx/particles/PParticleEmitter.h"
#include "gfx/particles/PParticleField.h"
#include "gfx/particles/PParticleMaster.h"
#include "gfx/particles/sim/PParticleWorkers.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceState.h"
#include "scene/nodes/NodeRecord.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

// A group with named objects, behaviours and emitters, initialised in one go, and a master
// the emitters take their particles from.
class Scene {
 public:
  // The master is created and initialised before any emitter exists, so a test can hand it to
  // JoinMaster as soon as the group is set up.
  Scene() : group(new PGroup) {
    RegisterAllTypes();
    g_DeviceState.particles = 3;
    master.reset(CreatePParticleMaster("testParticles"));
    master->Init();
    group->SetName("scene");
  }
  // Teardown order matters: the workers are reset first, then the group is deleted while the
  // master still exists, because the emitters take their particles from it. The master goes last,
  // as a member, after this body has run.
  ~Scene() {
    PParticleWorkers::Reset();
    group.reset();
  }
  // With a parent the object becomes just that object's child. Without one it goes both into the
  // group's node tree and into its separate object list. The caller gets a borrowed pointer and
  // must not delete it.
  PObject* Object(const char* name, PObject* parent = nullptr) {
    PObject* object = PObject::CreateNamed(name);
    object->CreateFrame();
    if (parent != nullptr) {
      parent->AddChild(object);
    } else {
      group->AddChild(object);
      group->GetObjects().Add(object);
    }
    return object;
  }
  // The emitter hangs on an object as its shape: "spark" gives an object "spark" holding an
  // emitter "sparkShape". Lookups by name use the object's name, and the child set tests check
  // that clones keep the same suffix.
  PParticleEmitter* Emitter(const char* name, PObject* parent = nullptr) {
    PObject* object = Object(name, parent);
    PString shapeName(name);
    shapeName += "Shape";
    PParticleEmitter* emitter = CreatePParticleEmitter(shapeName.c_str());
    object->SetShape(emitter);
    return emitter;
  }
  // B needs a static CreateNamed that returns a node the group accepts as a child. The pointer
  // comes back typed, so tests can call the setters of B without a cast.
  template <class B>
  B* Behaviour(const char* name) {
    B* node = B::CreateNamed(name);
    group->AddChild(node);
    return node;
  }
  // Run once, when all nodes and names are in place: a node added afterwards is not covered by
  // these passes, and a name set afterwards may stay unresolved.
  void Init() {
    group->PreInitOnce(group.get());
    group->InitOnce(group.get());
    group->PostInitOnce(group.get());
  }
  std::unique_ptr<PParticleMaster> master;
  std::unique_ptr<PGroup> group;
};

// Everything but the position keeps its default. The field tests count on a zero starting
// velocity, so the velocity they read back is exactly the push of the calls made.
PParticle At(PVec3 position) {
  PParticle p;
  p.position = position;
  return p;
}

// The tolerance is absolute and applies to each component, which suits the small magnitudes used
// here and absorbs rounding from normalising and matrix work.
void ExpectVec(const PVec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// ---------------------------------------------------------------------------------------
// Fields

TEST(ParticleFields, RadialFieldPullsTowardsItsCentreAndPushesAlongMinusXAtIt) {
  Scene scene;
  PObject* centre = scene.Object("hub");
  centre->SetPosition(PVec3{0.0f, 4.0f, 0.0f});
  auto* pull = scene.Behaviour<PRadialField>("pull");
  pull->SetGravity(2.0f);
  pull->SetCenterObject("hub");
  auto* lost = scene.Behaviour<PRadialField>("lost");
  lost->SetGravity(-1.0f);
  lost->SetCenterObject("nowhere");
  scene.Init();
  pull->UpdateField(0.1f);
  lost->UpdateField(0.1f);
  ExpectVec(pull->GetCenter(), 0.0f, 4.0f, 0.0f);

  PParticle below = At(PVec3{0.0f, 0.0f, 0.0f});
  // Gravity 2 over 0.5 s gives a speed change of 1. The hub is 4 units away, so the expected push
  // does not grow or shrink with distance.
  pull->ApplyToParticle(below, 0.5f);
  ExpectVec(below.velocity, 0.0f, 1.0f, 0.0f);  // towards the hub above
  PParticle atCentre = At(PVec3{0.0f, 4.0f, 0.0f});
  // Here the direction to the centre has no length and cannot be normalised. The fixed -X axis
  // stands in, with the usual strength 2 * 0.5 = 1, instead of a NaN.
  pull->ApplyToParticle(atCentre, 0.5f);
  ExpectVec(atCentre.velocity, -1.0f, 0.0f, 0.0f);
  // Without its centre object the centre stays at the origin; a negative gravity pushes away.
  ExpectVec(lost->GetCenter(), 0.0f, 0.0f, 0.0f);
  PParticle above = At(PVec3{0.0f, 2.0f, 0.0f});
  // The direction to the origin is -Y and the strength is -1 * 0.5, so the two signs cancel to
  // +0.5 along Y, away from the centre.
  lost->ApplyToParticle(above, 0.5f);
  ExpectVec(above.velocity, 0.0f, 0.5f, 0.0f);
  // No time, no change.
  PParticle still = At(PVec3{0.0f, 0.0f, 0.0f});
  pull->ApplyToParticle(still, 0.0f);
  ExpectVec(still.velocity, 0.0f, 0.0f, 0.0f);
}

TEST(ParticleFields, CylinderFieldPushesInTheAxisObjectsSpace) {
  Scene scene;
  PObject* axis = scene.Object("swirl");
  // Turned a quarter about Y: local X is world -Z, local Z is world X.
  PMatrix turn;
  MatrixIdentity(turn);
  // The rows of the matrix are the local axes: m[0..2] is local X, m[8..10] is local Z, and m[12]
  // is the x translation. The cylinder's axis thus runs along Y through x = 5, z = 0.
  turn.m[0] = 0.0f;
  turn.m[2] = -1.0f;
  turn.m[8] = 1.0f;
  turn.m[10] = 0.0f;
  turn.m[12] = 5.0f;
  axis->SetLocalMatrix(turn);
  // The field is given no object name: it finds its axis object by its own name, which is why
  // object and behaviour are both called "swirl". The second field, "orphan", has no namesake and
  // so ends up without an axis.
  auto* swirl = scene.Behaviour<PCylinderField>("swirl");
  swirl->SetRadialForce(2.0f);
  swirl->SetAxialForce(1.0f);
  swirl->SetCircumferenceForce(3.0f);
  auto* orphan = scene.Behaviour<PCylinderField>("orphan");
  orphan->SetRadialForce(2.0f);
  scene.Init();
  EXPECT_EQ(swirl->GetAxisObject(), axis);
  // Resolving the axis also hides it: the object serves as a placement helper and is not meant to
  // be drawn.
  EXPECT_EQ(axis->GetVisible(), 0);
  swirl->UpdateField(0.1f);
  orphan->UpdateField(0.1f);

  // On the axis: n = local (1, 0, 0), tangent local (0, 0, 1).
  PParticle onAxis = At(PVec3{5.0f, 3.0f, 0.0f});
  // Over 0.5 s, radial 2 along local X (world -Z) gives z = -1, axial 1 along Y gives 0.5, and
  // circumference 3 along local Z (world X) gives 1.5. The local X direction is the fallback for a
  // particle with no distance from the axis.
  swirl->ApplyToParticle(onAxis, 0.5f);
  ExpectVec(onAxis.velocity, 1.5f, 0.5f, -1.0f);
  // Beside the axis along world X (local Z): radial along world X, tangent along world Z.
  PParticle beside = At(PVec3{7.0f, 0.0f, 0.0f});
  // The offset is 2 along world X, yet the radial part is 2 and not 4, so the direction is
  // normalised first. For n = local (0, 0, 1) the tangent is local (-1, 0, 0), which is world +Z,
  // hence 3 there.
  swirl->ApplyToParticle(beside, 1.0f);
  ExpectVec(beside.velocity, 2.0f, 1.0f, 3.0f);
  PParticle untouched = At(PVec3{0.0f, 0.0f, 0.0f});
  // Without an axis object there is no space to push in, so a field with a radial force of 2 still
  // leaves the velocity alone.
  orphan->ApplyToParticle(untouched, 1.0f);
  ExpectVec(untouched.velocity, 0.0f, 0.0f, 0.0f);
}

TEST(ParticleFields, ObjectForceFieldFollowsTheMoveOnceAFrameForEveryEmitter) {
  Scene scene;
  PObject* mover = scene.Object("mover");
  auto* push = scene.Behaviour<PParticleObjectForceField>("push");
  push->SetObject("mover");
  push->SetMultiplier(4.0f);
  PParticleEmitter* first = scene.Emitter("first");
  PParticleEmitter* second = scene.Emitter("second");
  // Both emitters name the same field and must resolve to one shared instance. That sharing is
  // what makes the order of updates within a frame matter below.
  first->SetParticleFieldName("push");
  second->SetParticleFieldName("push");
  scene.Init();
  ASSERT_EQ(first->GetParticleField(), push);
  ASSERT_EQ(second->GetParticleField(), push);
  for (PParticleEmitter* e : {first, second}) {
    e->JoinMaster(scene.master.get());
    e->SetPlay(1);
  }

  // Found in this frame: no motion yet.
  scene.master->FrameMove(0.1f);
  EXPECT_EQ(push->GetTrackedObject(), mover);
  ExpectVec(push->GetForce(), 0.0f, 0.0f, 0.0f);
  // Moved: the second emitter's update in the same frame does not see "no motion".
  mover->SetPosition(PVec3{0.0f, 0.0f, 1.0f});
  // A move of 1.0 along Z with multiplier 4 gives a force of 4, not 40, so the force is not the
  // speed over the 0.1 s step. If the second emitter's update measured the move again, it would
  // find none and reset the force to zero.
  scene.master->FrameMove(0.1f);
  ExpectVec(push->GetForce(), 0.0f, 0.0f, 4.0f);
  PParticle p = At(PVec3{0.0f, 0.0f, 0.0f});
  push->ApplyToParticle(p, 0.5f);
  ExpectVec(p.velocity, 0.0f, 0.0f, 2.0f);
  // Too slow a move pushes nothing; a step of no time neither, and divides by nothing.
  mover->SetPosition(PVec3{0.0f, 0.0f, 1.00005f});
  // The move is about 0.00005 units. Multiplied by 4 that would still be around 0.0002, well above
  // the tolerance of ExpectVec, so the zero shows a real cut-off and not rounding.
  scene.master->FrameMove(0.1f);
  ExpectVec(push->GetForce(), 0.0f, 0.0f, 0.0f);
  mover->SetPosition(PVec3{0.0f, 0.0f, 3.0f});
  push->UpdateField(0.0f);
  ExpectVec(push->GetForce(), 0.0f, 0.0f, 0.0f);
  PParticle q = At(PVec3{0.0f, 0.0f, 0.0f});
  push->ApplyToParticle(q, 0.0f);
  ExpectVec(q.velocity, 0.0f, 0.0f, 0.0f);
  // An object that is gone: no tracked object, no force.
  push->SetObject("gone");
  // The object is looked up by its current name during the update, so renaming the target takes
  // effect without another init pass.
  push->UpdateField(0.1f);
  EXPECT_EQ(push->GetTrackedObject(), nullptr);
  PParticle r = At(PVec3{0.0f, 0.0f, 0.0f});
  // A non-zero force is put back after the update on purpose: the particle must stay still because
  // there is no tracked object, not because the force happens to be zero.
  push->SetForce(PVec3{1.0f, 1.0f, 1.0f});
  push->ApplyToParticle(r, 0.5f);
  ExpectVec(r.velocity, 0.0f, 0.0f, 0.0f);
}

TEST(ParticleFields, TheEmitterAppliesOnlyAParticleFieldInItsMotion) {
  Scene scene;
  auto* wind = scene.Behaviour<PParticleForceField>("wind");
  wind->SetForce(PVec3{10.0f, 0.0f, 0.0f});
  // A behaviour of the wrong type under a name that does exist. Resolving must check the type, or
  // the emitter would treat a plain behaviour as a field.
  scene.Behaviour<PBehaviour>("plain");
  PParticleEmitter* blown = scene.Emitter("blown");
  blown->SetParticleFieldName("wind");
  PParticleEmitter* calm = scene.Emitter("calm");
  calm->SetParticleFieldName("plain");
  scene.Init();
  EXPECT_EQ(calm->GetParticleField(), nullptr);
  for (PParticleEmitter* e : {blown, calm}) {
    // With gravity, friction and start speed all at zero, the field is the one thing left that can
    // change a velocity. Explode makes the particles appear in SetPlay, before the first step.
    e->GetEmitData().Explode = 1;
    e->GetEmitData().Gravity = 0.0f;
    e->GetEmitData().Friction = 0.0f;
    e->GetEmitData().Speed = 0.0f;
    e->JoinMaster(scene.master.get());
    e->SetPlay(1);
  }
  // The particles already exist when the first step starts, so both steps push them: 2 * 0.1 s *
  // 10 = 2.0 along X.
  scene.master->FrameMove(0.1f);
  scene.master->FrameMove(0.1f);
  ASSERT_FALSE(blown->GetParticles().empty());
  EXPECT_NEAR(blown->GetParticles()[0]->velocity.x, 2.0f, 1e-4f);
  EXPECT_NEAR(calm->GetParticles()[0]->velocity.x, 0.0f, 1e-6f);
}

TEST(ParticleFields, AttributeTablesAndTheObjectFieldsRecord) {
  RegisterAllTypes();
  PNodeFactory* factory = GetNodeFactory();
  struct Listed {
    const char* type;
    int count;
    std::vector<const char*> names;
  };
  // Inherited attributes come first in a table: all five start with ScriptClassName, and the
  // object force field also repeats Force from the force field before adding its own two.
  const Listed cases[] = {
      {"PParticleField", 1, {"ScriptClassName"}},
      {"PRadialField", 3, {"ScriptClassName", "Gravity", "CenterObject"}},
      {"PParticleForceField", 2, {"ScriptClassName", "Force"}},
      {"PCylinderField", 4, {"ScriptClassName", "RadialForce", "AxialForce", "CircumferenceForce"}},
      {"PParticleObjectForceField", 4, {"ScriptClassName", "Force", "Object", "Multiplier"}},
  };
  for (const Listed& c : cases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<PNode> node(factory->CreateNode(PTypeIdOf(c.type)));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(factory->GetAttributeCount(node.get()), c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_STREQ(factory->GetAttributeName(node.get(), i), c.names[std::size_t(i)]);
    }
    // One index past the end must give an empty string; a null pointer would fail this comparison.
    EXPECT_STREQ(factory->GetAttributeName(node.get(), c.count), "");
  }

  std::unique_ptr<PParticleObjectForceField> field(PParticleObjectForceField::CreateNamed("f"));
  field->SetForce(PVec3{1.0f, 2.0f, 3.0f});
  field->SetObject("crane");
  field->SetMultiplier(0.5f);
  const std::vector<std::uint8_t> bytes = WriteRecord(*field);
  // After the behaviour's block: the 12-byte Force block, then the name and the multiplier.
  const char name[] = "crane";
  // The search looks for the five characters without the terminator. The node itself is called
  // "f", so its own name cannot be mistaken for the object name.
  const auto at = std::search(bytes.begin(), bytes.end(), name, name + 5);
  ASSERT_NE(at, bytes.end());
  const std::size_t nameAt = std::size_t(at - bytes.begin());
  // Sixteen bytes must lie before the name: three floats of Force and a 4-byte length. Without
  // this check the subtractions below could wrap around and read outside the buffer.
  ASSERT_GE(nameAt, 16u);
  float force[3];
  std::memcpy(force, bytes.data() + nameAt - 16, 12);
  EXPECT_EQ(force[0], 1.0f);
  EXPECT_EQ(force[2], 3.0f);
  std::int32_t length = 0;
  std::memcpy(&length, bytes.data() + nameAt - 4, 4);
  EXPECT_EQ(length, 5);
  float multiplier = 0.0f;
  // The multiplier follows the last character directly, with no terminator or padding. It may be
  // unaligned, which is why the bytes are copied and not read through a float pointer.
  std::memcpy(&multiplier, bytes.data() + nameAt + 5, 4);
  EXPECT_EQ(multiplier, 0.5f);
  std::unique_ptr<PNode> read(ReadRecord(bytes));
  auto* copy = dynamic_cast<PParticleObjectForceField*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetObject(), "crane");
  EXPECT_EQ(copy->GetMultiplier(), 0.5f);
  ExpectVec(copy->GetForce(), 1.0f, 2.0f, 3.0f);
  std::unique_ptr<PNode> clone(field->Clone(nullptr));
  auto* cloned = dynamic_cast<PParticleObjectForceField*>(clone.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_STREQ(cloned->GetObject(), "crane");
}

// ---------------------------------------------------------------------------------------
// Child emitter sets

// A parent emitter with count particles, a set over two templates beside each other under a
// root object, initialised.
struct ChildScene {
  explicit ChildScene(int count) {
    // The set picks a template at random for each clone, so a fixed seed keeps the choice the same
    // from run to run.
    SeedRandom(7);
    root = scene.Object("root");
    spark = scene.Emitter("spark", root);
    smoke = scene.Emitter("smoke", root);
    smoke->SetParticleType(PParticleEmitterCore::kTypeStripe);
    set = scene.Behaviour<PChildEmitterSet>("trail");
    set->GetEmitterNames().Add("spark");
    set->GetEmitterNames().Add("smoke");
    // A name with no matching object. It must be skipped, leaving two source emitters out of three
    // names.
    set->GetEmitterNames().Add("missing");
    parent = scene.Emitter("shell");
    parent->GetEmitData().ParticleCount = count;
    parent->GetChildEmitterSetNames().Add("trail");
    // Started before init so that a test can see the set stop its templates.
    spark->SetPlay(1);
  }
  // The parent takes its particles but is not set playing, so its ages stay where a test puts
  // them. Joining the master has to come first, as that is where the particles come from.
  void Init() {
    scene.Init();
    parent->JoinMaster(scene.master.get());
    parent->AcquireParticles();
  }
  Scene scene;
  // These pointers are borrowed from the scene and become invalid with it.
  PObject* root;
  PParticleEmitter* spark;
  PParticleEmitter* smoke;
  PParticleEmitter* parent;
  PChildEmitterSet* set;
};

TEST(ChildEmitterSet, OneCloneOfARandomTemplatePerParentParticle) {
  ChildScene s(8);
  s.Init();
  ASSERT_EQ(s.parent->GetChildEmitterSets().GetCount(), 1);
  EXPECT_EQ(s.set->GetParentEmitter(), s.parent);
  EXPECT_EQ(s.set->GetSourceChildEmitters().GetCount(), 2);
  ASSERT_EQ(s.set->GetEmitterCount(), 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    PParticleEmitter* clone = s.set->GetEmitter(i);
    ASSERT_NE(clone, nullptr);
    PObject* object = clone->GetOwnerObject();
    ASSERT_NE(object, nullptr);
    // A clone is named after its template plus the particle's index: particle 3 gets "spark3" or
    // "smoke3", with the shape "spark3Shape" or "smoke3Shape".
    const std::string name = object->GetName();
    const std::string suffix = std::to_string(i);
    EXPECT_TRUE(name == "spark" + suffix || name == "smoke" + suffix) << name;
    EXPECT_EQ(std::string(clone->GetName()), name + "Shape");
    EXPECT_EQ(object->GetParentObject(), s.root);
    // The clone shares its template's emit data and follows particle i.
    PParticleEmitter* source = name[1] == 'p' ? s.spark : s.smoke;
    // The second letter tells the templates apart, 'p' in spark and 'm' in smoke. Comparing
    // addresses proves that the emit data is shared and not a copy with equal values.
    EXPECT_EQ(clone->FindEmitData(), source->FindEmitData());
    EXPECT_EQ(clone->GetSourceParticle(), s.parent->GetParticles()[std::size_t(i)]);
  }
  // The templates are stopped and hidden, and share nothing on clone any more.
  EXPECT_EQ(s.spark->GetPlay(), 0);
  EXPECT_EQ(s.spark->GetOwnerObject()->GetVisible(), 0);
  EXPECT_EQ(s.smoke->GetOwnerObject()->GetVisible(), 0);
  EXPECT_EQ(s.spark->GetShareEmitDataOnClone(), 0);
  // Attached once only.
  s.set->Attach(s.spark);
  EXPECT_EQ(s.set->GetParentEmitter(), s.parent);
  EXPECT_EQ(s.set->GetEmitterCount(), 8);
}

TEST(ChildEmitterSet, ClonesPlayInTheirWindowAndStopWhenTheParticleDied) {
  ChildScene s(2);
  s.set->SetPlayStartTime(0.2f);
  s.set->SetPlayEndTime(0.6f);
  s.Init();
  ASSERT_EQ(s.set->GetEmitterCount(), 2);
  PParticle& p = *s.parent->GetParticles()[0];
  PParticleEmitter* clone = s.set->GetEmitter(0);
  struct Step {
    float age;
    int play;
  };
  // The window is open at the start and closed at the end: 0.2 does not play yet, 0.6 still does.
  // The last step goes back to 0.4 to show that a clone stopped by 0.7 can start again.
  const Step steps[] = {{0.1f, 0}, {0.2f, 0}, {0.3f, 1}, {0.6f, 1}, {0.7f, 0}, {0.4f, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.age);
    // The set reads both ages, so a test that moves the age by hand must carry the old one over
    // first, as an emitter's step would.
    p.previousAge = p.age;
    p.age = step.age;
    p.position = PVec3{step.age, 0.0f, 0.0f};
    s.set->Update();
    EXPECT_EQ(clone->GetPlay(), step.play);
    // The position is compared just for playing clones; for a stopped one nothing is promised
    // about where its object stands.
    if (step.play != 0) {
      EXPECT_EQ(clone->GetOwnerObject()->GetPosition().x, step.age);
    }
  }
  // Died in an earlier step: stopped whatever the age says.
  p.previousAge = 1.2f;
  // An age of 0.4 lies inside the window and played a moment ago, so it is the previous age above
  // 1, the end of a life, that decides here.
  p.age = 0.4f;
  s.set->Update();
  EXPECT_EQ(clone->GetPlay(), 0);
}

TEST(ChildEmitterSet, DefaultTimesNeverPlayAndTheTriggerFiresOncePerLife) {
  ChildScene idle(1);
  idle.Init();
  PParticle& q = *idle.parent->GetParticles()[0];
  for (float age : {0.0f, 0.5f, 1.0f}) {
    q.previousAge = q.age;
    q.age = age;
    idle.set->Update();
    EXPECT_EQ(idle.set->GetEmitter(0)->GetPlay(), 0);
  }

  ChildScene s(1);
  s.set->SetTriggerExplosionTime(0.5f);
  s.Init();
  PParticle& p = *s.parent->GetParticles()[0];
  PObject* object = s.set->GetEmitter(0)->GetOwnerObject();
  int fired = 0;
  // Two lives: ages rise to past 1, then start again.
  const float ages[] = {0.0f, 0.3f, 0.5f, 0.7f, 0.9f, 0.0f, 0.45f, 0.55f, 0.8f};
  // x changes with every step, so an object standing at x was placed in that very step, which is
  // how a firing is detected. It starts at 1 because an untouched object at 0 would otherwise
  // count.
  float x = 1.0f;
  for (float age : ages) {
    p.previousAge = p.age;
    p.age = age;
    p.position = PVec3{x, 0.0f, 0.0f};
    s.set->Update();
    if (object->GetPosition().x == x) {
      ++fired;
    }
    x += 1.0f;
  }
  // In each life the age passes 0.5 once, so one firing per life is expected however many later
  // steps lie beyond that time.
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(s.set->GetEmitter(0)->GetTriggerExplosion(), 1);
}

TEST(ChildEmitterSet, SpawningOrResettingAParticleKillsItsClonesParticles) {
  ChildScene s(1);
  s.Init();
  PParticleEmitter* clone = s.set->GetEmitter(0);
  clone->JoinMaster(s.scene.master.get());
  clone->GetEmitData().Explode = 1;
  // Setting the same play value again does nothing, so play goes off first; the rise to 1 then
  // starts a burst with the Explode flag just set.
  clone->SetPlay(0);
  clone->SetPlay(1);
  ASSERT_FALSE(clone->GetParticles().empty());
  ASSERT_TRUE(clone->GetParticles()[0]->IsAlive());
  // Resetting the parent's particle reaches the clone through the set. The clone keeps its
  // particles in the list, now dead, so indexing them afterwards is still valid.
  s.parent->ResetParticle(*s.parent->GetParticles()[0], 0);
  EXPECT_FALSE(clone->GetParticles()[0]->IsAlive());
  EXPECT_EQ(clone->GetActiveFlag(), 0);
}

TEST(ChildEmitterSet, AttributeTableRecordAndClone) {
  RegisterAllTypes();
  PNodeFactory* factory = GetNodeFactory();
  std::unique_ptr<PChildEmitterSet> set(PChildEmitterSet::CreateNamed("s"));
  EXPECT_EQ(factory->GetAttributeCount(set.get()), 6);
  EXPECT_STREQ(factory->GetAttributeName(set.get(), 4), "TriggerExplosionTime");
  EXPECT_STREQ(factory->GetAttributeName(set.get(), 6), "");
  set->GetEmitterNames().Add("a");
  set->SetTriggerExplosionTime(0.5f);
  set->SetInheritPosition(0);
  std::unique_ptr<PNode> read(ReadRecord(WriteRecord(*set)));
  auto* copy = dynamic_cast<PChildEmitterSet*>(read.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetEmitterNames().GetCount(), 1);
  EXPECT_EQ(copy->GetTriggerExplosionTime(), 0.5f);
  EXPECT_EQ(copy->GetInheritPosition(), 0);
  std::unique_ptr<PNode> clone(set->Clone(nullptr));
  auto* cloned = dynamic_cast<PChildEmitterSet*>(clone.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->GetEmitterNames().GetCount(), 1);
  // The start time was not set in this test, so -1 is the default, carried through the clone. The
  // two values set above differ from what an untouched set would show.
  EXPECT_EQ(cloned->GetPlayStartTime(), -1.0f);
  EXPECT_EQ(cloned->GetInheritPosition(), 0);
}

// ---------------------------------------------------------------------------------------
// Particle animations

TEST(ParticleAnimation, ResolvesTheFirstEntrysNamesAndDrivesTheControllersByAge) {
  Scene scene;
  auto* pulse = scene.Behaviour<PAniControllerBase>("pulse");
  scene.Behaviour<PBehaviour>("notAController");
  auto* animation = scene.Behaviour<PParticleAnimation>("glow");
  // One entry may hold several names separated by commas. Splitting the first drops the empty
  // piece and replaces the whole list, so "dropped" vanishes and three names remain, of which just
  // "pulse" is a controller.
  animation->GetAniControllerNames().Add("pulse,,notAController,absent");
  animation->GetAniControllerNames().Add("dropped");
  animation->SetAnimLoopCount(2.0f);
  animation->SetPosition(PVec3{0.0f, 1.0f, 0.0f});
  PParticleEmitter* emitter = scene.Emitter("sparkle");
  emitter->GetParticleAnimationNames().Add("glow");
  scene.Init();
  ASSERT_EQ(animation->GetAniControllerNames().GetCount(), 3);
  EXPECT_STREQ(animation->GetAniControllerNames()[2].c_str(), "absent");
  ASSERT_EQ(animation->GetAniControllers().GetCount(), 1);
  EXPECT_EQ(animation->GetAniControllers()[0], pulse);
  EXPECT_EQ(emitter->GetAnimationCount(), 1);
  // Applying an animation sets the time of controllers that live in the scene, outside the
  // emitter, so such an emitter is kept off the worker threads.
  EXPECT_TRUE(emitter->MustUpdateOnMainThread());

  PParticle p = At(PVec3{0.0f, 0.0f, 0.0f});
  p.age = 0.25f;
  // The time is the fraction of age times loop count: 0.25 * 2 = 0.5. At age 0.875 further down it
  // is 1.75, which wraps to 0.75 in the second loop.
  animation->ApplyToParticle(p);
  EXPECT_FLOAT_EQ(pulse->GetCurrentTime(), 0.5f);
  ExpectVec(p.position, 0.0f, 1.0f, 0.0f);
  p.age = 0.875f;
  animation->ApplyToParticle(p);
  EXPECT_FLOAT_EQ(pulse->GetCurrentTime(), 0.75f);
  // No loops: the controllers stay where they are.
  animation->SetAnimLoopCount(0.0f);
  p.age = 0.1f;
  animation->ApplyToParticle(p);
  EXPECT_FLOAT_EQ(pulse->GetCurrentTime(), 0.75f);

  // Through the emitter: the size and colour factors reach the particle.
  animation->SetSize(0.5f);
  animation->SetColor(PVec4{1.0f, 0.5f, 1.0f, 1.0f});
  PParticleAnimationValues values;
  // Index 0 is the emitter's single animation. Index 1 lies past the count and must return false,
  // not reach outside the list.
  ASSERT_TRUE(emitter->ApplyAnimation(0, p, values));
  EXPECT_EQ(values.size, 0.5f);
  EXPECT_EQ(values.colour[1], 0.5f);
  EXPECT_FALSE(emitter->ApplyAnimation(1, p, values));
}

TEST(ParticleAnimation, AttributeTableAndRecord) {
  RegisterAllTypes();
  PNodeFactory* factory = GetNodeFactory();
  std::unique_ptr<PParticleAnimation> animation(PParticleAnimation::CreateNamed("a"));
  EXPECT_EQ(factory->GetAttributeCount(animation.get()), 7);
  EXPECT_STREQ(factory->GetAttributeName(animation.get(), 6), "AniControllerNames");
  animation->SetTextureIndex(3);
  animation->SetColor(PVec4{0.1f, 0.2f, 0.3f, 0.4f});
  animation->GetAniControllerNames().Add("c");
  const std::vector<std::uint8_t> bytes = WriteRecord(*animation);
  std::unique_ptr<PNode> read(ReadRecord(bytes));
  auto* copy = dynamic_cast<PParticleAnimation*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTextureIndex(), 3);
  // The last of the four components is checked, so a record that cut the colour short would be
  // noticed.
  EXPECT_EQ(copy->GetColor().w, 0.4f);
  ASSERT_EQ(copy->GetAniControllerNames().GetCount(), 1);
}

}  // namespace
