// The attribute tables of the physics classes: what each enumerates, the size of its own
// block, and the record written, read and written again byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PGameStateBase.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxMaterialTables.h"
#include "tests/physics/level/PhysicsTestWorld.h"
#include "tests/scene/nodes/NodeRecord.h"
#include "tests/scene/nodes/NodeTable.h"

namespace {

using nodetable::Listed;
using nodetable::OwnBlockSize;
using nodetable::Set;

// Settings are one object shared by the whole program, and the last test here changes two of them.
// Resetting both before and after each test keeps a value from leaking in either direction,
// whatever order the tests run in.
class PPxAttributeTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The world is prepared before any test body runs, because the bodies create nodes through the
    // factory by type name, some of them while the table of cases is still being built.
    phystest::Prepare();
    GetSettings()->ResetToDefaults();
  }
  void TearDown() override { GetSettings()->ResetToDefaults(); }
};

// The names a fresh node of the class enumerates.
std::vector<std::string> ListedOf(const char* className) {
  // The node lives only for this call. The names are returned as strings of their own, so the
  // result stays valid after the node is destroyed.
  std::unique_ptr<PNode> node(GetNodeFactory()->CreateNodeByTypeName(className));
  // A fatal assertion cannot be used in a function that returns a value, so a failed creation is
  // recorded here and the next line returns an empty list instead of dereferencing null.
  EXPECT_NE(node, nullptr) << className;
  return node == nullptr ? std::vector<std::string>{} : Listed(*node);
}

// Takes the first list by value and extends that copy, so a shared list such as kJointRows stays
// unchanged and can head several cases.
std::vector<std::string> Concat(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Each case gives a class name, a function that fills a fresh node, the names expected in order
// with inherited ones first, and the byte size of the class's own block. Inherited rows are listed
// but not counted in that size: PPxFixedJoint lists nine names and has a block of 0. Sizes follow
// from the rows: 4 bytes for a number, flag or empty string, 12 for a vector, plus one byte for
// each character of a string, with no terminator.
TEST_F(PPxAttributeTablesTest, EveryClassListsItsRowsSizesItsBlockAndRoundTrips) {
  // ScriptClassName comes from further up the chain, so the joint's own block has the other eight
  // rows, 8 * 4 = 32 bytes. The derived joints below list these nine names before their own.
  const std::vector<std::string> kJointRows = {"ScriptClassName",
                                               "Enabled",
                                               "Breakable",
                                               "EnableCollisions",
                                               "BreakableMaxForce",
                                               "BreakableMaxTorque",
                                               "GlueWithinOwnCharacterOnly",
                                               "ConnectAlways2DynamicActors",
                                               "NailFasteningType"};
  // Shared by all four joint cases. The derived ones call it first and then set their own rows, so
  // inherited values take part in their records too.
  const auto joint = [](PNode& n) {
    Set(n, "Breakable", 0);
    Set(n, "BreakableMaxForce", 50.0f);
    Set(n, "GlueWithinOwnCharacterOnly", 0);
    Set(n, "NailFasteningType", 2);
  };
  // Damage types as listed nodes: each is written as its whole record.
  const auto damageType = [](float dealt) {
    // The cast is unchecked and is right only because the type name passed to the factory is that
    // of the same class. The node is returned raw: the size probe below wraps it in a unique_ptr,
    // while the list case hands it over to the node it is added to.
    auto* type = static_cast<PPxDamageTypeParams*>(
        GetNodeFactory()->CreateNodeByTypeName("PPxDamageTypeParams"));
    // The name is part of the whole record, so its length counts in damageRecord. Every damage
    // type made here has the same name and therefore the same record size.
    type->SetName("fire");
    GetNodeFactory()->SetAttribute(type, "DealtDamage", &dealt);
    return type;
  };
  // Measures one damage type's record instead of hard-coding it. The amount dealt does not matter,
  // since a float takes four bytes whatever its value, so the size taken with 1.0 also fits the
  // type made with 3.0. The probe node is freed when the lambda returns.
  const int damageRecord = [&] {
    std::unique_ptr<PPxDamageTypeParams> type(damageType(1.0f));
    return int(WriteRecord(*type).size());
  }();
  // The order matters, because two checks after the table address cases by index. Some of the
  // setters capture joint and damageType by reference, so the table must not outlive this test
  // body.
  const std::vector<nodetable::TableCase> cases = {
      {"PPxMaterialParams",
       [](PNode& n) {
         Set(n, "Restitution", 0.25f);
         Set(n, "DynamicFriction", 0.5f);
       },
       {"Restitution", "StaticFriction", "DynamicFriction"},
       12},
      {"PPxMaterialHitParams",
       [](PNode& n) {
         // Three strings cost 3 * 4 bytes before their text; Stone, Wood and sparks then add 5, 4
         // and 6, for 27 in all.
         Set(n, "SurfaceType0", "Stone");
         Set(n, "SurfaceType1", "Wood");
         Set(n, "FXServerName", "sparks");
       },
       {"SurfaceType0", "SurfaceType1", "FXServerName"},
       12 + 5 + 4 + 6},
      {"PPxDamageTypeParams",
       [](PNode& n) { Set(n, "ReceivedDamage", 2.0f); },
       {"DealtDamage", "ReceivedDamage"},
       8},
      {"PPxActorDamageParams", [](PNode&) {}, {"Types"}, 4},
      {"PPxActorDamageParams",
       [&](PNode& n) {
         // Setting Types adds to the list and does not replace it. Two calls leave two entries, so
         // the block is the 4 bytes an empty list also takes, as the case above shows, plus two
         // whole records.
         GetNodeFactory()->SetAttribute(&n, "Types", damageType(1.0f));
         GetNodeFactory()->SetAttribute(&n, "Types", damageType(3.0f));
       },
       {"Types"},
       4 + 2 * damageRecord},
      {"PPxActor",
       [](PNode& n) {
         // Of the 27 rows, CMassOffset is a vector and the other 26 take 4 bytes each: 26 * 4 + 12
         // = 116. The text of DamageType, "fire", adds the last 4.
         Set(n, "PxSurfaceType", 3);
         Set(n, "GravityEnabled", 0);
         Set(n, "FreezeAll", 1);
         Set(n, "MassTotal", 40.0f);
         Set(n, "Group", 2);
         Set(n, "Restitution", 0.75f);
         Set(n, "SkinWidth", 0.05f);
         Set(n, "CMassOffset", PVec3{0.0f, -0.5f, 0.25f});
         Set(n, "PlayCollisionSound", 1);
         Set(n, "DamageType", "fire");
       },
       {"PxSurfaceType",
        "TransformCharRef",
        "GravityEnabled",
        "CollisionEnabled",
        "TriggerShape",
        "Sleep",
        "FreezeAll",
        "Kinematic",
        "TriggerReactsToStatic",
        "Static",
        "Hidden",
        "MassTotal",
        "DensityFactor",
        "LinearDamping",
        "AngularDamping",
        "Group",
        "Restitution",
        "StaticFriction",
        "DynamicFriction",
        "TouchForceThreshold",
        "MaxTouchForcePerContact",
        "SkinWidth",
        "SleepEnergyThreshold",
        "SleepDamping",
        "CMassOffset",
        "PlayCollisionSound",
        "DamageType"},
       116 + 4},
      {"PPxShape",
       [](PNode& n) {
         Set(n, "PxShape", 2);
         Set(n, "Mass", 12.0f);
         Set(n, "Drain", 1);
       },
       {"PxShape", "CollectShapes", "Mass", "Density", "Hidden", "Drain"},
       24},
      {"PPxParams", [](PNode&) {}, {}, 0},
      {"PPxController",
       [](PNode& n) {
         Set(n, "PxControllerShape", 1);
         Set(n, "StepOffset", 0.25f);
         // The row is spelled GravityMultipler, and lookup is by exact name. The name test below
         // expects the spelling GravityMultiplier to be unknown to this class, so the two must
         // change together.
         Set(n, "GravityMultipler", 2.0f);
         Set(n, "Hidden", 1);
       },
       {"ScriptClassName", "StateIndex", "PxControllerShape", "Damping", "MaxVelocity",
        "MinVelocity", "StepOffset", "SlopeLimit", "GravityEnabled", "GravityMultipler",
        "PushOnContact", "Hidden"},
       40},
      {"PPxForceField", [](PNode&) {}, {"ScriptClassName", "StateIndex"}, 0},
      {"PPxBasicForceField",
       [](PNode& n) {
         // Coordinates is one int and the other five own rows are vectors: 4 + 5 * 12 = 64. Noise
         // is a vector here but a single float in PPxExplosion, which is why that class's ten own
         // rows come to only 40 bytes plus text.
         Set(n, "Coordinates", 1);
         Set(n, "RadialForce", PVec3{1.0f, 2.0f, 3.0f});
       },
       {"ScriptClassName", "StateIndex", "Coordinates", "ConstantForce", "PositionTarget",
        "RadialForce", "Noise", "VelocityTarget"},
       64},
      {"PPxExplosion",
       [](PNode& n) {
         Set(n, "Radius", 8.0f);
         Set(n, "Force", 250.0f);
         Set(n, "Trigger", 1);
         Set(n, "TransformName", "blastCentre");
         Set(n, "UseForceField", 0);
       },
       {"ScriptClassName", "StateIndex", "Radius", "Duration", "TouchForce", "Force",
        "VelocityTarget", "Noise", "PressureWaveThickness", "Trigger", "TransformName",
        "UseForceField"},
       40 + 11},
      {"PPxMagnetField",
       [](PNode& n) { Set(n, "ForceMagnitude", 7.0f); },
       {"ScriptClassName", "StateIndex", "MagnetOn", "ForceMagnitude"},
       8},
      {"PPxFluid", [](PNode& n) { Set(n, "MaxParticles", 100); },
       Concat(ListedOf("PParticleEmitter"), {"MaxParticles",
                                             "RestParticlesPerMeter",
                                             "RestDensity",
                                             "KernelRadiusMultiplier",
                                             "MotionLimitMultiplier",
                                             "CollisionDistanceMultiplier",
                                             "PacketSizeMultiplier",
                                             "Stiffness",
                                             "Viscosity",
                                             "SurfaceTension",
                                             "Damping",
                                             "ExternalAcceleration",
                                             "RestitutionForStaticShapes",
                                             "DynamicFrictionForStaticShapes",
                                             "StaticFrictionForStaticShapes",
                                             "AttractionForStaticShapes",
                                             "RestitutionForDynamicShapes",
                                             "DynamicFrictionForDynamicShapes",
                                             "StaticFrictionForDynamicShapes",
                                             "AttractionForDynamicShapes",
                                             "EnableGravity",
                                             "CollisionGroup"}),
       96},
      {"PPxFluidEmitter",
       [](PNode& n) {
         // Nine rows, of which RandomPosition is a vector: 8 * 4 + 12 = 44, and "water" adds 5.
         Set(n, "FluidName", "water");
         Set(n, "Shape", 1);
         Set(n, "RandomPosition", PVec3{1.0f, 2.0f, 3.0f});
         Set(n, "ConstantFlowRate", 8.0f);
       },
       {"FluidName", "Type", "Shape", "ParticleLifetime", "MaxParticles", "FluidVelocityMagnitude",
        "RandomPosition", "RandomAngle", "ConstantFlowRate"},
       44 + 5},
      {"PPxCallbackHandler", [](PNode&) {}, {}, 0},
      {"PPxJoint", joint, kJointRows, 32},
      {"PPxFixedJoint", joint, kJointRows, 0},
      {"PPxDistanceJoint",
       [&](PNode& n) {
         joint(n);
         Set(n, "Length", 2.5f);
       },
       Concat(kJointRows, {"Length"}), 4},
      {"PPxD6Joint",
       [&](PNode& n) {
         // The D6 rows set below include three that read back as constants, as a later test shows.
         // They still take their places in the block, so nine own rows make 36 bytes.
         joint(n);
         Set(n, "TwistMotion", 2);
         Set(n, "YMotion", 1);
         Set(n, "SolverExtrapolationFactor", 3.0f);
         Set(n, "ProjectionMode", 1);
       },
       Concat(kJointRows,
              {"TwistMotion", "Swing1Motion", "Swing2Motion", "XMotion", "YMotion", "ZMotion",
               "SolverExtrapolationFactor", "UseAccelerationSpring", "ProjectionMode"}),
       36},
      {"PLevelApex", [](PNode& n) { Set(n, "ScriptClassName", "apex"); }, {"ScriptClassName"}, 0},
      {"PLevelPhysics",
       [](PNode& n) {
         Set(n, "RelaxDuration", 2.0f);
         Set(n, "SlowMotionFactor", 0.5f);
         Set(n, "VisualizationScale", 3.0f);
       },
       {"ScriptClassName", "Pause", "RelaxDuration", "Scale", "SlowMotionFactor", "SkinWidth",
        "DefaultSleepLinVel", "BounceThreshold", "VisualizationScale"},
       32},
      {"PPxVehicle",
       [](PNode& n) {
         Set(n, "MotorForce", 28000.0f);
         Set(n, "HumanControlled", 1);
         Set(n, "SteerAngle", 0.25f);
         // The 12 in the size is this name's length. The separate 4 is text that a fresh vehicle
         // already holds, since this setter gives no other string; a change of that default
         // changes the expected size.
         Set(n, "EngineSoundName", "bigCarEngine");
       },
       {"ScriptClassName", "StateIndex", "BodyActorName", "MotorForce", "Acceleration",
        "BrakePedal", "HumanControlled", "HumanVehicleAcc", "HumanSteerAngleMax",
        "HumanSteerAngleMin", "HumanSteerPower", "SteerAngle", "SteeringMaxAngleRad",
        "EngineSoundName", "OilEffectFactor", "DestructableTyres", "CanBeControlled",
        "MaximumVelocityMag"},
       64 + 4 + 12},
      {"PPxWheel",
       [](PNode& n) {
         Set(n, "TyreType", 2);
         Set(n, "SpringStrength", 20000.0f);
         // "wheelFL" accounts for one of the two sevens. The other is text the wheel holds without
         // being set here.
         Set(n, "WheelObjectName", "wheelFL");
       },
       {"ScriptClassName", "LongitudinalStiffness", "VehicleName", "WheelObjectName", "TyreType",
        "MaxCompression", "MaxDroop", "SpringStrength", "SpringDamperRate", "SuspensionOffset"},
       36 + 7 + 7},
      {"PVehiclePath",
       [](PNode& n) {
         Set(n, "PathVelocity", 12.0f);
         Set(n, "CurveName", "street");
         Set(n, "AutoRespawn", 0);
       },
       {"ScriptClassName", "PathVelocity", "PathWidth", "CurveName", "AutoRespawn",
        "AddCornerPoints", "RespawnDelay"},
       24 + 6},
      {"PPathDriver",
       [](PNode& n) {
         Set(n, "MinStopActorSize", 4.0f);
         Set(n, "IgnoreDebris", 1);
       },
       {"ScriptClassName", "StateIndex", "MinStopActorSize", "PathVelocityMultiplier",
        "SwerveWhenBreaking", "BlockedBrakeForce", "CrashTriggerDistMultiplier", "IgnoreDebris"},
       24},
      {"PDriverTrigger",
       [](PNode& n) {
         Set(n, "NumTriggerTimes", 2);
         Set(n, "JumpFactor", 3.0f);
         // Nineteen own rows give 76 bytes and this string adds 21. The 7 between them is default
         // text in a string row that the setter leaves alone.
         Set(n, "TriggerEndState", "PPxVehicle::DESTROYED");
       },
       {"ScriptClassName",
        "StateIndex",
        "NumTriggerTimes",
        "SetSteerAngle",
        "SteerAngle",
        "DisableDriverTime",
        "SetAcceleration",
        "Acceleration",
        "SetBrakePedal",
        "BrakePedal",
        "SetMotorForceMultiplier",
        "MotorForceMultiplier",
        "WheelsOilyFactor",
        "JumpFactor",
        "TriggerWhenDrivingInZDirection",
        "TriggerName",
        "TriggerEndState",
        "DisableDriver",
        "MinVehicleVelocity",
        "CanEffectHuman",
        "OnlyEffectsDriven"},
       76 + 7 + 21},
      {"PPxTouchMagnet",
       [](PNode& n) {
         Set(n, "MagnetOn", 1);
         Set(n, "MagnetActorName", "magnetBody");
         Set(n, "ForceRadius", 2.5f);
       },
       {"ScriptClassName", "StateIndex", "MagnetOn", "ForceMagnitude", "MagnetActorName",
        "ForceRadius", "StickWhenDemagnetised"},
       20 + 10},
  };
  // The fluid's expected list is partly taken from a live PParticleEmitter, so a change in the
  // emitter would alter both sides of the comparison unnoticed. The fixed total catches it: 43
  // emitter names plus the fluid's 22 make 65. The index 13 holds only while no case is added or
  // removed before the fluid.
  ASSERT_EQ(cases[13].listed.size(), 65u) << "the particle emitter enumerates 43";
  // The D6 joint is case 19, with nine shared joint rows and nine of its own.
  ASSERT_EQ(cases[19].listed.size(), 18u);
  nodetable::ExpectTables(cases);
}

// Lookup by name is wider than the lists above: PPxActor answers to Position, Density and PxShape
// though it enumerates none of them. It is still exact in case, so "massTotal" and "pause" do not
// match, and it does not cross to sibling classes: Length belongs to the distance joint and is
// unknown to the D6 joint.
TEST_F(PPxAttributeTablesTest, NamesAreExactAndEndWhereTheChainEnds) {
  nodetable::ExpectTypes({
      {"PPxActor", "massTotal", 1000},
      {"PPxActor", "Position", ATTRTYPE_FLOAT3},
      {"PPxActor", "Density", ATTRTYPE_FLOAT},
      {"PPxActor", "PxShape", ATTRTYPE_INT},
      {"PPxShape", "drain", 1000},
      {"PPxMaterialParams", "Children", ATTRTYPE_NODE_LIST},
      {"PPxDamageTypeParams", "Name", ATTRTYPE_STRING},
      {"PPxDamageTypeParams", "Children", 1000},
      {"PPxParams", "Name", ATTRTYPE_STRING},
      {"PPxCallbackHandler", "ScriptClassName", 1000},
      {"PPxCallbackHandler", "Name", 1000},
      {"PLevelApex", "ScriptClassName", ATTRTYPE_STRING},
      {"PLevelPhysics", "pause", 1000},
      {"PPxFluidEmitter", "Visible", ATTRTYPE_BOOL},
      {"PPxFixedJoint", "NailFasteningType", ATTRTYPE_INT},
      {"PPxFixedJoint", "ScriptClassName", ATTRTYPE_STRING},
      {"PPxD6Joint", "Length", 1000},
      {"PPxDistanceJoint", "enabled", 1000},
      {"PPxController", "GravityMultiplier", 1000},
      {"PPxController", "StateIndex", ATTRTYPE_INT},
      {"PPxExplosion", "Noise", ATTRTYPE_FLOAT},
      {"PPxBasicForceField", "Noise", ATTRTYPE_FLOAT3},
      {"PPxTouchMagnet", "MagnetisedGroup", 1000},
      {"PPxForceField", "Radius", 1000},
  });
}

// The constants of the D6 joint and the distance joint's fastening type, whatever is set.
TEST_F(PPxAttributeTablesTest, JointQuirksReadTheirFixedValues) {
  PNodeFactory& factory = *GetNodeFactory();
  std::unique_ptr<PNode> d6(factory.CreateNodeByTypeName("PPxD6Joint"));
  // Each value set here differs from the one expected below, so the reads prove that setting these
  // rows has no effect on what they return.
  Set(*d6, "SolverExtrapolationFactor", 7.0f);
  Set(*d6, "UseAccelerationSpring", 1);
  Set(*d6, "ProjectionMode", 2);
  EXPECT_FLOAT_EQ(
      *static_cast<const float*>(factory.GetAttribute(d6.get(), "SolverExtrapolationFactor")),
      1.0f);
  EXPECT_EQ(*static_cast<const int*>(factory.GetAttribute(d6.get(), "UseAccelerationSpring")), 0);
  EXPECT_EQ(*static_cast<const int*>(factory.GetAttribute(d6.get(), "ProjectionMode")), 0);
  std::unique_ptr<PNode> distance(factory.CreateNodeByTypeName("PPxDistanceJoint"));
  // Read once before and once after the set, to show that 3 is neither a default that can be
  // overwritten nor a result of the set.
  EXPECT_EQ(*static_cast<const int*>(factory.GetAttribute(distance.get(), "NailFasteningType")), 3);
  Set(*distance, "NailFasteningType", 0);
  EXPECT_EQ(*static_cast<const int*>(factory.GetAttribute(distance.get(), "NailFasteningType")), 3);
  std::unique_ptr<PNode> fixed(factory.CreateNodeByTypeName("PPxFixedJoint"));
  EXPECT_EQ(*static_cast<const int*>(factory.GetAttribute(fixed.get(), "NailFasteningType")), 1);
  EXPECT_TRUE(fixed->IsOfType(PPxJoint::s_typeId));
  EXPECT_FALSE(fixed->IsOfType(PPxActor::s_typeId));
  // The name the type reports is not the one the factory creates it by: PxFixedJoint against
  // PPxFixedJoint. Code that feeds GetTypeName back to the factory cannot rely on the two being
  // equal.
  EXPECT_STREQ(fixed->GetTypeName(), "PxFixedJoint");
}

TEST_F(PPxAttributeTablesTest, ReadsReplaceListsAndTheFluidWritesZeros) {
  PNodeFactory& factory = *GetNodeFactory();
  // A damage list read from a record replaces what the node held.
  std::unique_ptr<PNode> source(factory.CreateNodeByTypeName("PPxActorDamageParams"));
  factory.SetAttribute(source.get(), "Types", factory.CreateNodeByTypeName("PPxDamageTypeParams"));
  const std::vector<std::uint8_t> one = WriteRecord(*source);
  PStream in;
  in.OpenReadMemory(one.data(), std::uint32_t(one.size()));
  // Created as the concrete class and not through the factory, because AddType and GetTypes are
  // called on it directly.
  auto target = std::make_unique<PPxActorDamageParams>();
  // The target starts with two types and the record holds one, so the count tells the outcomes
  // apart: 1 if the list is replaced, 3 if the read appends, 2 if it leaves the list alone.
  target->AddType(
      static_cast<PPxDamageTypeParams*>(factory.CreateNodeByTypeName("PPxDamageTypeParams")));
  target->AddType(
      static_cast<PPxDamageTypeParams*>(factory.CreateNodeByTypeName("PPxDamageTypeParams")));
  // ReadNode is given an existing node to fill and must return that same node, not a new one.
  ASSERT_EQ(in.ReadNode(target.get()), target.get());
  EXPECT_EQ(target->GetTypes().GetCount(), 1);
  in.Close();

  // The fluid's own block holds only zeros, whatever was set.
  std::unique_ptr<PNode> fluid(factory.CreateNodeByTypeName("PPxFluid"));
  const float viscosity = 2.0f;
  // A value other than zero is needed here; otherwise a block of zeros would prove nothing.
  factory.SetAttribute(fluid.get(), "Viscosity", &viscosity);
  PStream out;
  out.OpenWriteMemory();
  // Passing the upper type limits the output to the fluid's own block, which leaves out the
  // emitter's rows. That is why exactly 96 bytes are expected.
  factory.WriteAttributes(&out, fluid.get(), fluid->GetUpperType());
  // The bytes are copied out while the stream is still open, so the comparison after Close does
  // not depend on the stream's memory.
  const std::vector<std::uint8_t> block(out.GetMemory().data,
                                        out.GetMemory().data + out.GetMemory().size);
  out.Close();
  EXPECT_EQ(block, std::vector<std::uint8_t>(96, 0));
}

// A main group whose game state plays a level of the level editor.
class EditorView : public IMainGroupView {
 public:
  PGameStateBase* GetGameState() const override { return state; }
  PGameStateBase* state = nullptr;
};

TEST_F(PPxAttributeTablesTest, AnEditorLevelPlayedFromSourceWritesKinematicAsNotStatic) {
  std::unique_ptr<PGameStateBase> state(PGameStateBase::CreateNamed("state"));
  state->SetPlayingCementLevel(1);
  EditorView view;
  view.state = state.get();
  // The installed view is a local object, so it has to be taken out again before this test
  // returns.
  InstallMainGroupView(&view);
  PNodeFactory& factory = *GetNodeFactory();
  struct Case {
    int createBinaries, distribution, isStatic, kinematic, expected;
  };
  // Played from source an actor is static only when distribution data is built, and
  // kinematic unless static; with binaries the stored flag holds.
  for (const Case& c : {Case{0, 0, 1, 0, 1}, Case{0, 1, 1, 1, 0}, Case{0, 0, 0, 0, 1},
                        Case{1, 0, 0, 0, 0}, Case{1, 0, 1, 1, 1}}) {
    // Traced through the cases: {0,0,1,0} has the static flag set, but without distribution data
    // it does not count, so Kinematic reads 1. {0,1,1,1} is truly static, so it reads 0 although 1
    // is stored. With binaries, {1,0,0,0} and {1,0,1,1} return the stored 0 and 1, and the static
    // flag plays no part.
    GetSettings()->SetCreateBinaries(c.createBinaries);
    GetSettings()->SetBuildDistributionData(c.distribution);
    // A new actor for each case, so no flag carries over from the case before.
    PPxActor actor;
    actor.SetStatic(c.isStatic);
    actor.SetKinematic(c.kinematic);
    const int* got = static_cast<const int*>(factory.GetAttribute(&actor, "Kinematic"));
    ASSERT_NE(got, nullptr);
    // The four inputs are printed run together, so a failure that shows 0111 points to the second
    // case.
    EXPECT_EQ(*got, c.expected) << c.createBinaries << c.distribution << c.isStatic << c.kinematic;
    // The block holds the same value at the place of Kinematic (the eighth int).
    PStream out;
    out.OpenWriteMemory();
    factory.WriteAttributes(&out, &actor, actor.GetUpperType());
    std::int32_t written = -1;
    // Seven 4-byte rows come before Kinematic in the actor's block, from PxSurfaceType to
    // FreezeAll, which puts it at byte 28. A row added or moved ahead of it shifts this offset.
    // The copy avoids reading an int through a byte pointer and is done before Close.
    std::memcpy(&written, out.GetMemory().data + 7 * 4, 4);
    out.Close();
    EXPECT_EQ(written, c.expected);
  }
  // Clears the global pointer before view and state go out of scope; later tests would otherwise
  // reach destroyed objects through it.
  InstallMainGroupView(nullptr);
}

}  // namespace
