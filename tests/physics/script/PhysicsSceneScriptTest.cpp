// A script builds a small scene through the module (tests/physics/script/scene.py), steps it
// and reads the poses back.
#include "engine/script/PScriptPython.h"

#include <gtest/gtest.h>

#include "engine/PNodeFactory.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptBinding.h"
#include "engine/script/PScriptConsole.h"
#include "platform/px/PxPhysics.h"
#include "tests/physics/vehicles/VehicleTestWorld.h"

namespace {

// Turns script errors into a count that a test can compare with 0, since a script error does not
// fail a C++ test by itself.
class Console : public PPConsole {
 public:
  void OnScriptError() override { ++errors; }
  int errors = 0;
};
// Global because the Python master is given its address and runs until the environment's TearDown.
Console g_console;

// Runs the interpreter once around the whole test program instead of once per test, so what a test
// leaves in __main__ would still be there for the next one. Prepare comes first, so the node types
// are registered before Python starts, and the console is set before Start so that it is in place
// for errors during startup.
class ScriptEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    phystest::Prepare();
    GetPythonMaster()->SetConsole(&g_console);
    GetPythonMaster()->Start();
    ASSERT_TRUE(Py_IsInitialized());
  }
  void TearDown() override { GetPythonMaster()->Stop(); }
};
// Initialised before main, so the environment is registered by the time the tests run; googletest
// takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ScriptEnvironment);

// give_shape(object, shape type id, half extents, mass): the object's frame and a box shape of
// that class, as a level file gives them (a PPxShape is a box of that mass).
PyObject* GiveShape(PyObject*, PyObject* args) {
  PyObject* handle = nullptr;
  int typeId = 0;
  PyObject* half = nullptr;
  float mass = 0.0f;
  // The "O" format hands out borrowed references, so handle and half are not released here.
  if (!PyArg_ParseTuple(args, "OiOf", &handle, &typeId, &half, &mass)) {
    return nullptr;
  }
  PNode* node = PScriptGetNode(handle);
  const float h[3] = {float(PyFloat_AsDouble(PyObject_GetAttrString(half, "x"))),
                      float(PyFloat_AsDouble(PyObject_GetAttrString(half, "y"))),
                      float(PyFloat_AsDouble(PyObject_GetAttrString(half, "z")))};
  // Created before the checks so that one condition covers both the object and the shape; on
  // failure the new node is deleted, which is harmless if it is null.
  PNode* made = GetNodeFactory()->CreateNode(typeId);
  if (node == nullptr || !node->IsOfType(PObject::s_typeId) || made == nullptr ||
      !made->IsOfType(PShape::s_typeId)) {
    delete made;
    PyErr_SetString(PyExc_TypeError, "give_shape needs an object and a shape type");
    return nullptr;
  }
  auto* shape = static_cast<PShape*>(made);
  shape->SetName("shape");
  // The box spans both sides of the origin: half extents 0.5, 0.25 and 1 give 1 x 0.5 x 2. The
  // sphere is updated afterwards because the box has just changed.
  shape->GetBox().Set({-h[0], -h[1], -h[2]}, {h[0], h[1], h[2]});
  shape->GetBox().UpdateSphere();
  // Kind and mass exist only on a PPxShape; for other shapes the mass argument is ignored.
  if (shape->IsOfType(PPxShape::s_typeId)) {
    static_cast<PPxShape*>(shape)->SetKind(PPxShape::kBox);
    static_cast<PPxShape*>(shape)->SetMass(mass);
  }
  static_cast<PObject*>(node)->CreateFrame();
  static_cast<PObject*>(node)->SetShape(shape);
  Py_RETURN_NONE;
}

// init(character): the character's start, as the level's gives it.
PyObject* Init(PyObject*, PyObject* args) {
  PyObject* handle = nullptr;
  if (!PyArg_ParseTuple(args, "O", &handle)) {
    return nullptr;
  }
  PNode* node = PScriptGetNode(handle);
  if (node == nullptr || !node->IsOfType(PCharacter::s_typeId)) {
    PyErr_SetString(PyExc_TypeError, "init needs a character");
    return nullptr;
  }
  auto* character = static_cast<PCharacter*>(node);
  // The three phases run in this order, with the character passed as its own argument.
  character->PreInitOnce(character);
  character->InitOnce(character);
  character->PostInitOnce(character);
  Py_RETURN_NONE;
}

// wait_step(physics): the step in flight is done, as a frame's time gives it in the game.
PyObject* WaitStep(PyObject*, PyObject* args) {
  PyObject* handle = nullptr;
  if (!PyArg_ParseTuple(args, "O", &handle)) {
    return nullptr;
  }
  // A handle to anything but a level physics gives null here, and the call then does nothing and
  // returns None, where the other helpers raise a TypeError.
  auto* physics = dynamic_cast<PLevelPhysics*>(PScriptGetNode(handle));
  if (physics != nullptr && physics->IsStepInFlight()) {
    physics->GetStepper()->Wait(*physics->GetScene(), true);
  }
  Py_RETURN_NONE;
}

// The null entry ends the loop in SetUp. The table is static because the Python functions keep
// pointers to its entries.
PyMethodDef g_helpers[] = {
    {"give_shape", &GiveShape, METH_VARARGS, nullptr},
    {"init", &Init, METH_VARARGS, nullptr},
    {"wait_step", &WaitStep, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

class PhysicsSceneScriptTest : public vehtest::VehicleWorld {
 protected:
  void SetUp() override {
    VehicleWorld::SetUp();
    // Both calls return borrowed references, so m_main is never released.
    m_main = PyModule_GetDict(PyImport_AddModule("__main__"));
    for (PyMethodDef* def = g_helpers; def->ml_name != nullptr; ++def) {
      PyObject* function = PyCFunction_New(def, nullptr);
      PyDict_SetItemString(m_main, def->ml_name, function);
      // The dictionary holds its own reference, so the one from PyCFunction_New is given up; the
      // physics handle below is treated the same way.
      Py_DECREF(function);
    }
    PyObject* handle = PScriptWrapNode(physics, PLevelPhysics::s_typeId);
    PyDict_SetItemString(m_main, "physics", handle);
    Py_DECREF(handle);
  }
  // The characters the script made belong to the test, as the fixture's own do.
  void TearDown() override {
    for (const char* name : {"crates", "car"}) {
      PyObject* handle = PyDict_GetItemString(m_main, name);
      // A name is missing when the script failed before assigning it; the null check and the cast
      // then skip it. Characters that are found join the list before the base TearDown runs.
      if (auto* character = dynamic_cast<PCharacter*>(handle ? PScriptGetNode(handle) : nullptr)) {
        characters.push_back(character);
      }
    }
    // Drops the script's handles before the world they refer to is torn down. The default in pop
    // tolerates names that were never set.
    GetPythonMaster()->RunString(
        "for _n in ('physics', 'crates', 'car', 'joint', 'vehicle', 'result'):\n"
        "    globals().pop(_n, None)\n",
        1);
    VehicleWorld::TearDown();
  }
  PyObject* m_main = nullptr;
};

TEST_F(PhysicsSceneScriptTest, AScriptBuildsStepsAndReadsASmallScene) {
  // The first line defines build and run, the second makes the scene and the third steps it. The
  // path macro must be a string literal, as it is joined to its neighbours at compile time.
  ASSERT_EQ(GetPythonMaster()->RunString("exec(open('" KORVANTA_SCENE_SCRIPT "').read())\n"
                                         "crates, car, joint, vehicle = build()\n"
                                         "result = run(physics, crates, joint, vehicle, 300)\n",
                                         1),
            1);
  EXPECT_EQ(g_console.errors, 0);
  PyObject* result = PyDict_GetItemString(m_main, "result");
  ASSERT_NE(result, nullptr);
  auto number = [&](const char* key) {
    return PyFloat_AsDouble(PyDict_GetItemString(result, key));
  };
  // The crate rests on the ground (a box 1 m high), so does the glued pair, whose gap the
  // joint keeps.
  auto* ground = static_cast<PPxActor*>(characters[0]->GetChildByName("groundBody"));
  // With the ground's centre at y = -0.5 the top is 0, and a crate 1 m high rests with its centre
  // at 0.5.
  const double top = ground->GetPxActor()->getGlobalPose().p.y + 0.5;
  EXPECT_NEAR(number("drop"), top + 0.5, 0.05);
  EXPECT_NEAR(number("A"), top + 0.5, 0.05);
  EXPECT_NEAR(number("B"), top + 0.5, 0.05);
  EXPECT_NEAR(number("gap"), 1.0, 0.05);
  EXPECT_EQ(PyObject_IsTrue(PyDict_GetItemString(result, "glued")), 1);
  PyObject* car = PyDict_GetItemString(result, "car");
  EXPECT_EQ(PyLong_AsLong(PyDict_GetItemString(result, "state")), PPxVehicle::kNormal);
  // Index 2 is the third tuple entry, the car's z.
  EXPECT_GT(PyFloat_AsDouble(PyTuple_GetItem(car, 2)), 1.0) << "the car drove forward";
}

}  // namespace
