// A script loop calling an actor's GetSleep through the module "torva" 1,000,000 times,
// against the same loop calling a bare function of the interpreter's plain C API that calls
// the same C++ operation.
#include "engine/script/PScriptPython.h"

#include <benchmark/benchmark.h>

#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptBinding.h"
#include "engine/script/PScriptConsole.h"
#include "physics/level/PPxActor.h"
#include "registry/RegisterTypes.h"
#include "support/Ratio.h"

namespace {

constexpr const char kLoops[] =
    "def through_torva(actor):\n"
    "    for i in range(1000000): actor.GetSleep()\n"
    "def through_capi(f):\n"
    "    for i in range(1000000): f()\n";

PPxActor* g_actor = nullptr;

PyObject* Bare(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, "")) {
    return nullptr;
  }
  return PyLong_FromLong(g_actor->GetSleep());
}
PyMethodDef g_bare = {"bare", &Bare, METH_VARARGS, nullptr};

struct Interpreter {
  Interpreter() {
    RegisterAllTypes();
    GetPythonMaster()->SetConsole(GetPPConsole());
    GetPythonMaster()->Start();
    GetPythonMaster()->RunString(kLoops, 1);
    PyObject* main = PyModule_GetDict(PyImport_AddModule("__main__"));
    torvaLoop = PyDict_GetItemString(main, "through_torva");
    capiLoop = PyDict_GetItemString(main, "through_capi");
    actor.SetName("box");
    g_actor = &actor;
    handle = PScriptWrapNode(&actor, PPxActor::s_typeId);
    bare = PyCFunction_New(&g_bare, nullptr);
  }
  PPxActor actor;
  PyObject* torvaLoop = nullptr;
  PyObject* capiLoop = nullptr;
  PyObject* handle = nullptr;
  PyObject* bare = nullptr;
};

Interpreter& Get() {
  static Interpreter interpreter;
  return interpreter;
}

void Run(benchmark::State& state, PyObject* loop, PyObject* argument) {
  for (auto _ : state) {
    PyObject* result = PyObject_CallOneArg(loop, argument);
    if (result == nullptr) {
      PyErr_Print();
      state.SkipWithError("the loop failed");
      break;
    }
    Py_DECREF(result);
  }
}

void BM_PxScriptCallThroughTorva(benchmark::State& state) {
  Run(state, Get().torvaLoop, Get().handle);
}
void BM_PxScriptCallBareCApi(benchmark::State& state) { Run(state, Get().capiLoop, Get().bare); }

}  // namespace

BENCHMARK(BM_PxScriptCallThroughTorva)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PxScriptCallBareCApi)->Unit(benchmark::kMillisecond);
KORVANTA_RATIO("px_script_call_vs_capi", "BM_PxScriptCallThroughTorva", "BM_PxScriptCallBareCApi");
