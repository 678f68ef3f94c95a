// The physics classes as scripts see them: module functions, method tables, handles and the
// argument checks of the rows.
#include <gtest/gtest.h>

#include <string>

#include "../../engine/script/ScriptTestEnv.h"
#include "engine/PNodeFactory.h"
#include "engine/script/PScriptBinding.h"
#include "engine/script/PScriptRow.h"
#include "engine/typenames/PTypeLists.h"
#include "physics/level/PActorHealthSwitch.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxCallbackHandler.h"
#include "physics/level/PPxController.h"
#include "physics/level/PPxFluid.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxMaterialTables.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "physics/level/PPxTouchMagnet.h"
#include "physics/vehicles/PDriverTrigger.h"
#include "physics/vehicles/PPathDriver.h"
#include "physics/vehicles/PPxVehicle.h"
#include "physics/vehicles/PPxWheel.h"
#include "physics/vehicles/PVehiclePath.h"

using namespace scripttest;

namespace {

// Fixture for tests that reach physics nodes through script globals. Tests name those globals with
// the prefix h_, and the nodes behind them are mostly locals of the test body. GoogleTest runs
// TearDown after the body has returned, so those nodes are already gone when their handles are
// dropped.
class PhysicsScriptTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The comprehension collects the names into a list first, because deleting from globals()
    // while iterating over it would raise a RuntimeError. A global without the h_ prefix is not
    // removed here and stays visible to later tests.
    RunScript("for _n in [k for k in globals() if k.startswith('h_')]: del globals()[_n]\n");
  }
  // Publishes the node under a global name. typeId is the type the handle is wrapped as and may be
  // a base of the node's real class, which several tests use on purpose. The handle does not keep
  // the node alive: a node deleted in C++ leaves a handle that only reports the loss.
  void Bind(const char* name, PNode* node, int typeId) {
    SetGlobal(name, PScriptWrapNode(node, typeId));
  }
};

// Finds where the physics functions begin by the name of the first one, then checks that each type
// in kPhysicsTypeList gives two neighbouring functions. Type k sits at first + 2k (Create) and
// first + 2k + 1 (Get...Type), so inserting or reordering a type moves all the later ones.
TEST_F(PhysicsScriptTest, ModuleFunctionsComeInClassOrderAfterTheEngines) {
  int first = -1;
  for (int i = 0; i < PScriptBinding::GetModuleFunctionCount(); ++i) {
    if (std::string(PScriptBinding::GetModuleFunctionName(i)) == "CreatePPxMaterialParams") {
      first = i;
      break;
    }
  }
  // Stops here if the name was not found (-1), since the index arithmetic below would be
  // meaningless. Zero fails too, because functions of the engine have to come before it.
  ASSERT_GT(first, 0);
  for (int k = 0; k < kPhysicsTypeList.count; ++k) {
    const std::string name = kPhysicsTypeList.names[k];
    EXPECT_EQ(PScriptBinding::GetModuleFunctionName(first + 2 * k), "Create" + name);
    EXPECT_EQ(PScriptBinding::GetModuleFunctionName(first + 2 * k + 1), "Get" + name + "Type");
  }
  // The loop compares the functions with the same list that names them, so a shortened list would
  // still pass. This fixed position does not move with the list: 59 = 2 * 29 + 1, the type getter
  // of the thirtieth entry.
  EXPECT_STREQ(PScriptBinding::GetModuleFunctionName(first + 59), "GetPPxTouchMagnetType");
  EXPECT_EQ(EvalInt("GetPPxActorType()"), PPxActor::s_typeId);
  // The type getters take surplus arguments without complaint, unlike the method rows, which check
  // their argument count.
  EXPECT_EQ(EvalInt("GetPPxActorType(1, 'ignored')"), PPxActor::s_typeId);
  // Each CreatePPxActor call makes another actor, so the four answers come from four fresh nodes.
  // They show the defaults of a node without a parent: None for the group and gravity switched on.
  EXPECT_EQ(
      EvalText("(CreatePPxActor('a').GetName(), "
               "CreatePPxActor('a').GetUpperType() == GetPPxActorType(), "
               "CreatePPxActor('a').GetParentGroup(), CreatePPxActor('a').GetGravityEnabled())"),
      "('a', True, None, 1)");
}

// Fixes the size of each class's flattened table, base rows included. Adding or removing a row in
// a base class therefore changes the number of every class derived from it, and all those entries
// here need the same correction.
TEST_F(PhysicsScriptTest, MethodTablesHaveTheirRowCounts) {
  struct Case {
    int typeId;
    int rows;
  };
  const Case cases[] = {
      {PPxMaterialParams::s_typeId, 49},
      {PPxMaterialHitParams::s_typeId, 49},
      {PPxDamageTypeParams::s_typeId, 14},
      {PPxActorDamageParams::s_typeId, 11},
      {PPxActor::s_typeId, 130},
      {PPxShape::s_typeId, 95},
      {PPxParams::s_typeId, 13},
      {PPxController::s_typeId, 102},
      {PPxJoint::s_typeId, 81},
      {PPxFixedJoint::s_typeId, 81},
      {PPxDistanceJoint::s_typeId, 83},
      {PPxD6Joint::s_typeId, 99},
      {PPxForceField::s_typeId, 82},
      {PPxBasicForceField::s_typeId, 94},
      {PPxExplosion::s_typeId, 106},
      {PPxMagnetField::s_typeId, 86},
      {PPxVehicle::s_typeId, 128},
      {PPxWheel::s_typeId, 81},
      {PPxFluid::s_typeId, 215},
      {PPxFluidEmitter::s_typeId, 79},
      {PPxCallbackHandler::s_typeId, 62},
      {PLevelApex::s_typeId, 62},
      {PLevelPhysics::s_typeId, 85},
      {PDebrisSwitch::s_typeId, 66},
      {PActorHealthSwitch::s_typeId, 64},
      {PVehiclePath::s_typeId, 74},
      {PPathDriver::s_typeId, 96},
      {PDriverTrigger::s_typeId, 124},
      {PPxTouchMagnet::s_typeId, 94},
      {PActorHealthAttributeSetter::s_typeId, 72},
  };
  for (const Case& c : cases) {
    const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(c.typeId);
    // An assertion rather than an expectation, because the next line dereferences the table. A
    // wrong count is only an expectation, so one run lists all the classes whose counts are off,
    // each by its type name.
    ASSERT_NE(table, nullptr) << GetNodeFactory()->GetTypeNameById(c.typeId);
    EXPECT_EQ(table->count, c.rows) << GetNodeFactory()->GetTypeNameById(c.typeId);
  }
  // Own rows first: a class row hides the base row of the same name.
  const PScriptMethodTable* actor = PScriptBinding::GetTypeMethodTable(PPxActor::s_typeId);
  EXPECT_STREQ(actor->rows[0]->name, "GetPxShape");
  EXPECT_STREQ(actor->rows[68]->name, "GetStatic");
  // Index 68 holds the last of the actor's own rows and 69 the first one from its bases, so these
  // two lines pin the border between them. Index 129 is the final row of the 130 counted above.
  EXPECT_STREQ(actor->rows[69]->name, "CopyTransformation");
  EXPECT_STREQ(actor->rows[129]->name, "DumpDetails");
}

// A handle wrapped as a base type still finds its methods through the class the node really has.
// That is why the nodes below are bound as PObject, PNode or PStateMachine and then asked for rows
// which those bases do not offer.
TEST_F(PhysicsScriptTest, HandlesOfferTheMethodsOfTheNodesOwnClass) {
  PPxJoint joint;
  PPxExplosion explosion;
  PPxBasicForceField field;
  PPxFluidEmitter emitter;
  PPxActor actor;
  Bind("h_a", &actor, PObject::s_typeId);
  Bind("h_j", &joint, PNode::s_typeId);
  Bind("h_e", &explosion, PStateMachine::s_typeId);
  Bind("h_f", &field, PPxForceField::s_typeId);
  Bind("h_em", &emitter, PObject::s_typeId);
  // The actor's own static test, and the rows only the actor has, through an object handle.
  EXPECT_EQ(EvalText("(h_a.SetStatic(1), h_a.GetStatic(), h_a.SetSleepDamping(3.0), "
                     "h_a.GetSleepDamping(), h_a.GetSleep())"),
            "(1, 1, 1, 0.0, 0)");
  // Only the method lookup follows the node. The Python type of the handle remains the one it was
  // wrapped as.
  EXPECT_EQ(EvalText("type(h_a).__name__"), "PObject");
  // SetStateIndex is read here, not called. A name for which the joint has no row gives None
  // instead of raising an AttributeError, so a script can test for a method before using it.
  EXPECT_EQ(EvalText("(h_j.GetPxActor0(), h_j.GetBreakable(), h_j.SetStateIndex)"),
            "(None, 1, None)");
  // Two classes have a row of the same name with different results, a number for the explosion and
  // a vector for the basic force field. Were the rows taken from the wrapped types, this
  // difference could not show.
  EXPECT_EQ(EvalText("(type(h_e.GetNoise()).__name__, type(h_f.GetNoise()).__name__)"),
            "('float', 'Vec3')");
  EXPECT_EQ(EvalText("(h_em.SetShape(4), h_em.GetShape())"), "(1, 4)");
  EXPECT_EQ(emitter.m_shape, 4);
}

TEST_F(PhysicsScriptTest, ValueResultsAreCopiesAndArraysAreTheNodesOwn) {
  PPxActor actor;
  PPxActorDamageParams damage;
  PPxDamageTypeParams type;
  PDNode child;
  Bind("h_a", &actor, PPxActor::s_typeId);
  Bind("h_d", &damage, PPxActorDamageParams::s_typeId);
  Bind("h_t", &type, PPxDamageTypeParams::s_typeId);
  Bind("h_c", &child, PDNode::s_typeId);
  // Assigning to h_v.x alters only the vector the script holds. The node is checked twice, once
  // through its C++ member and once through a second read by script. To change the position a
  // script has to call the setter again.
  RunScript("h_a.SetInitialPosition(Vec3(1, 2, 3))\nh_v = h_a.GetInitialPosition()\nh_v.x = 9\n");
  EXPECT_EQ(actor.m_initialPosition.x, 1.0f);
  EXPECT_EQ(EvalText("(h_v.x, h_a.GetInitialPosition().x)"), "(9.0, 1.0)");
  // The lower-case vec3 takes four numbers and serves as the quaternion, with w last. A three-part
  // Vec3 is refused by the same setter, as the table of wrong arguments shows.
  RunScript("h_a.SetInitialQuaternion(vec3(0, 0, 0, 1))\n");
  EXPECT_EQ(EvalText("h_a.GetInitialQuaternion().w"), "1.0");
  EXPECT_EQ(EvalInt("h_a.AddChild(h_c)"), 1);
  ASSERT_EQ(actor.GetNumChildren(), 1);
  // In contrast to the vector above, the returned array is the actor's own list, so emptying it
  // from script removes the child from the node itself.
  RunScript("h_a.GetChildren().Reset()\n");
  EXPECT_EQ(actor.GetNumChildren(), 0);
  // Python's "and" yields its last operand when the first is true. The 1 therefore proves both
  // that Add succeeded and that the list then holds one entry; a failed Add would give 0.
  EXPECT_EQ(EvalInt("h_d.GetTypes().Add(h_t) and h_d.GetTypes().GetSize()"), 1);
  EXPECT_EQ(damage.GetTypes().GetCount(), 1);
  RunScript("h_d.GetTypes().Reset()\n");
  EXPECT_EQ(damage.GetTypes().GetCount(), 0);
}

TEST_F(PhysicsScriptTest, AHandleOfADeletedPhysicsNodeRaises) {
  auto* actor = new PPxActor;
  // Read before the delete, as the node can't be asked for it afterwards.
  const std::uint64_t serial = actor->GetSerial();
  Bind("h_gone", actor, PPxActor::s_typeId);
  Bind("h_base", actor, PObject::s_typeId);
  // A bound method stored while the node still lives. It has to check the node when it is called,
  // not just when it was looked up.
  RunScript("h_get = h_gone.GetMass\n");
  delete actor;
  // The serial packs two numbers: the low 32 bits are the id and the high 32 bits the generation.
  // A serial of 0x0000000200000005 would read "id 5, generation 2".
  const std::string id = "id " + std::to_string(unsigned(serial & 0xffffffffu)) + ", generation " +
                         std::to_string(unsigned(serial >> 32));
  // Three ways to reach the dead node: a handle of its own type, the stored method, and a handle
  // of a base type calling a method the base has.
  for (const char* use : {"h_gone.GetMass()", "h_get()", "h_base.GetName()"}) {
    const std::string error = ErrorOf(use);
    // rfind with position 0 can match only at the very start, so this is a prefix test and not a
    // search through the whole message.
    EXPECT_EQ(error.rfind("ReferenceError: ", 0), 0u) << use << ": " << error;
    EXPECT_NE(error.find(id), std::string::npos) << error;
  }
  // An engine node's handle keeps answering None.
  auto* node = new PDNode;
  Bind("h_node", node, PDNode::s_typeId);
  delete node;
  // The name is read without a call, so the lookup itself answers None. Calling that result would
  // fail in Python with an error that says nothing about the deleted node.
  EXPECT_EQ(EvalText("h_node.GetName"), "None");
}

TEST_F(PhysicsScriptTest, WrongArgumentsRaiseTypeErrorsAndChangeNothing) {
  PLevelPhysics physics(false);
  PPxActor actor;
  PDNode plain;
  PDriverTrigger trigger;
  PPxFixedJoint joint;
  Bind("h_p", &physics, PLevelPhysics::s_typeId);
  Bind("h_a", &actor, PPxActor::s_typeId);
  Bind("h_n", &plain, PDNode::s_typeId);
  Bind("h_t", &trigger, PDriverTrigger::s_typeId);
  Bind("h_j", &joint, PPxJoint::s_typeId);
  struct Case {
    const char* call;
    const char* error;
  };
  // The rows cover the separate refusals of a node argument: None where a node is required, a node
  // of another class, and a value that is no node at all. The last four check the argument count
  // and the plain types. Numbers are not converted, so 1.5 is refused for an int instead of being
  // cut to 1.
  const Case cases[] = {
      {"h_p.ScheduleResetPhysicsForActor(None)", "must be a IPxObject node, not None"},
      {"h_p.ScheduleResetPhysicsForActor(h_n)", "must be a IPxObject node"},
      {"h_p.ScheduleResetPhysicsForActor(3)", "must be a node or None"},
      {"h_p.ScheduleResetPhysicsForCharRef(None)", "must be a POCharRef node, not None"},
      {"h_p.ScheduleResetPhysicsForCharRef(h_a)", "must be a POCharRef node"},
      {"h_t.AddVehicle(h_a)", "must be a PPxVehicle node"},
      {"h_j.PlayFXOnPosition(h_a)", "must be a PSharedCharacterServer node"},
      {"h_a.SetMass()", "takes exactly 1 argument (0 given)"},
      {"h_a.SetGroup(1.5)", "must be int, not float"},
      {"h_a.SetInitialQuaternion(Vec3(1, 2, 3))", "must be a value of four floats"},
      {"h_a.SetName(None)", "must be str, not NoneType"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.call);
    EXPECT_EQ(error.rfind("TypeError: ", 0), 0u) << c.call << ": " << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
  }
  // The refused calls must not have had a partial effect: nothing was queued for a reset, and the
  // group still has its initial value.
  EXPECT_EQ(physics.GetResetActorCount(), 0);
  EXPECT_EQ(actor.m_group, 0);
  // This row accepts None where an actor was refused above, so whether None is allowed depends on
  // the row and not on the general node check.
  EXPECT_EQ(EvalText("h_j.PlayFXOnPosition(None)"), "None");  // no server, no SDK joint
  // The same actor listed twice is reset twice.
  RunScript("h_p.ScheduleResetPhysicsForActor(h_a)\nh_p.ScheduleResetPhysicsForActor(h_a)\n");
  EXPECT_EQ(physics.GetResetActorCount(), 2);
}

TEST_F(PhysicsScriptTest, RowsWithFixedOrDerivedResults) {
  PPxD6Joint d6;
  PPxFluid fluid;
  PPxVehicle vehicle;
  PDriverTrigger trigger;
  PPxActor actor;
  Bind("h_d6", &d6, PPxD6Joint::s_typeId);
  Bind("h_fl", &fluid, PPxFluid::s_typeId);
  Bind("h_v", &vehicle, PPxVehicle::s_typeId);
  Bind("h_t", &trigger, PDriverTrigger::s_typeId);
  Bind("h_a", &actor, PPxActor::s_typeId);
  // A setter's 1 means the call was accepted, not that a value was stored. The extrapolation
  // factor still reads 1.0 after 4.0 was set, while the twist motion keeps its 2.
  EXPECT_EQ(EvalText("(h_d6.SetSolverExtrapolationFactor(4.0), h_d6.GetSolverExtrapolationFactor(),"
                     " h_d6.SetTwistMotion(2), h_d6.GetTwistMotion(), h_d6.GetProjectionMode())"),
            "(1, 1.0, 1, 2, 0)");
  // The same holds for the fluid: both setters answer 1 and both getters stay at zero.
  EXPECT_EQ(EvalText("(h_fl.SetViscosity(3.0), h_fl.GetViscosity(), h_fl.SetMaxParticles(7), "
                     "h_fl.GetMaxParticles(), h_fl.GetExternalAcceleration().y)"),
            "(1, 0.0, 1, 0, 0.0)");
  // The density is the shape's and setting it does nothing; no shape reads 0.
  EXPECT_EQ(EvalText("(h_a.SetDensity(5.0), h_a.GetDensity(), h_a.GetMass())"), "(1, 0.0, 0.0)");
  // The glued wheel may be any actor, here a plain one, and comes back as a PObject handle.
  // Passing None clears it again.
  EXPECT_EQ(EvalText("(h_v.GetBurnoutLocator(), h_v.GetBodyActor(), h_v.SetGluedWheel(h_a), "
                     "type(h_v.GetGluedWheel()).__name__, h_v.SetGluedWheel(None), "
                     "h_v.GetGluedWheel())"),
            "(None, None, 1, 'PObject', 1, None)");
  // The steering keeps the angle within its limit, with the sign it was given.
  RunScript("h_v.SetSteeringMaxAngleRad(0.5)\nh_v.SetSteerAngle(-2.0)\n");
  // The limit is set first and the angle of -2.0 then reads back as -0.5. In C++ the vehicle's own
  // SetSteerAngle and GetSteerAngle return an angle beyond the limit unchanged, so the two ways of
  // access differ.
  EXPECT_FLOAT_EQ(float(EvalFloat("h_v.GetSteerAngle()")), -0.5f);
  // Two rows with similar names: SetSteerAngle stores the angle and SetSetSteerAngle the flag
  // beside it. Neither changes the other.
  EXPECT_EQ(EvalText("(h_t.SetSteerAngle(0.25), h_t.SetSetSteerAngle(1), h_t.GetSetSteerAngle(), "
                     "h_t.GetSteerAngle(), h_t.GetLastEnteredVehicle(), "
                     "h_t.GetLastExplodedWheel())"),
            "(1, 1, 1, 0.25, None, None)");
}

// The city's blast starter sets its explosion off so: the trigger's edge starts the run, a
// trigger already set changes nothing, and before its start an explosion only stores it.
TEST_F(PhysicsScriptTest, AnExplosionsTriggerStartsItsRunOnTheEdge) {
  PPxExplosion early;
  PPxExplosion blast;
  // The state and the node state are set by hand in place of a full initialisation. The early
  // explosion gets neither, so its state index stays at -1 and its trigger can only be stored.
  blast.SetStateIndex(PPxForceField::kInactive);
  blast.SetNodeState(PNode::kInitialized);
  Bind("h_early", &early, PPxExplosion::s_typeId);
  Bind("h_blast", &blast, PPxExplosion::s_typeId);
  EXPECT_EQ(EvalText("(h_early.SetTrigger(1), h_early.GetTrigger(), h_early.GetStateIndex())"),
            "(1, 1, -1)");
  // Writing 0 first makes the following 1 a real edge, whatever value the trigger started with.
  RunScript("h_blast.SetTrigger(0)\nh_blast.SetTrigger(1)\n");
  EXPECT_EQ(blast.GetStateIndex(), PPxForceField::kActive);
  // Only the state is put back; the trigger still holds 1. Setting it to 1 again is no change and
  // must not start a second run.
  blast.SetStateIndex(PPxForceField::kInactive);
  RunScript("h_blast.SetTrigger(1)\n");
  EXPECT_EQ(blast.GetStateIndex(), PPxForceField::kInactive) << "no edge, no run";
}

TEST_F(PhysicsScriptTest, ListSettersGrowTheNodesOwnLists) {
  PActorHealthAttributeSetter setter;
  Bind("h_s", &setter, PActorHealthAttributeSetter::s_typeId);
  // Writing index 3 of an empty list grows it to four entries and fills the gap with -1.0. The
  // name list below fills its gap with empty strings in the same way. The tuple is evaluated from
  // left to right, so the sizes are read after the write.
  EXPECT_EQ(EvalText("(h_s.SetHealthThresholds(3, 0.25), h_s.GetHealthThresholds().GetSize(), "
                     "[h_s.GetHealthThresholds().Get(i) for i in range(4)])"),
            "(1, 4, [-1.0, -1.0, -1.0, 0.25])");
  EXPECT_EQ(EvalText("(h_s.SetTargetNodeNames(2, 'lamp'), h_s.GetTargetNodeNames().GetSize(), "
                     "[h_s.GetTargetNodeNames().Get(i) for i in range(3)])"),
            "(1, 3, ['', '', 'lamp'])");
  // A negative index changes nothing; the list handles see later changes of the node.
  RunScript("h_pool = h_s.GetStringPool()\nh_s.SetStringPool(-1, 'x')\n");
  EXPECT_EQ(setter.m_stringPool.GetCount(), 0);
  RunScript("h_s.SetStringPool(0, 'a')\nh_s.SetHealthThresholds(-2, 1.0)\n");
  EXPECT_EQ(EvalText("(h_pool.GetSize(), h_pool.Get(0))"), "(1, 'a')");
  // Still the four entries from the first write, as index -2 neither grew nor shortened the list.
  EXPECT_EQ(setter.m_healthThresholds.GetCount(), 4);
}

TEST_F(PhysicsScriptTest, TheStateArrayOfAPhysicsMachineOwnsItsStates) {
  PPxTouchMagnet magnet;  // two states of its own
  PPxActor actor;
  Bind("h_m", &magnet, PPxTouchMagnet::s_typeId);
  Bind("h_a", &actor, PPxActor::s_typeId);
  EXPECT_EQ(EvalText("(h_m.GetStates().GetSize(), h_m.SetStateIndex(1), h_m.GetStateIndex(), "
                     "h_m.GetStateName())"),
            "(2, 1, 1, 'PPxTouchMagnet::MAGNETISED')");
  // The array checks the type of what is added: an actor is a node but not a state.
  EXPECT_EQ(ErrorOf("h_m.GetStates().Add(h_a)").rfind("TypeError: ", 0), 0u);
  // State 1 is the current one, set just above. Removing it leaves the machine without a state,
  // index -1 and None, rather than moving it on to the state that remains.
  RunScript("h_m.GetStates().Remove(1)\n");
  EXPECT_EQ(EvalText("(h_m.GetStates().GetSize(), h_m.GetStateIndex(), h_m.GetState())"),
            "(1, -1, None)");
  RunScript("h_m.GetStates().Reset()\n");
  EXPECT_EQ(magnet.GetStates().GetCount(), 0);
}

}  // namespace
