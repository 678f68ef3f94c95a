// A script loop calling an actor's GetSleep through the module "torva" 1,000,000 times,
// against the same loop calling a bare function of the interpreter's plain C API that calls
// the same C++ operation.
#include "support/ScriptLoop.h"

#include "engine/script/PScriptBinding.h"
#include "physics/level/PPxActor.h"
#include "support/Ratio.h"

namespace {

PPxActor* g_actor = nullptr;

PyObject* Bare(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, "")) {
    return nullptr;
  }
  return PyLong_FromLong(g_actor->GetSleep());
}
PyMethodDef g_bare = {"bare", &Bare, METH_VARARGS, nullptr};

struct Interpreter {
  Interpreter() : loops(scriptloop::Start("GetSleep")) {
    actor.SetName("box");
    g_actor = &actor;
    handle = PScriptWrapNode(&actor, PPxActor::s_typeId);
    bare = PyCFunction_New(&g_bare, nullptr);
  }
  scriptloop::Loops loops;
  PPxActor actor;
  PyObject* handle = nullptr;
  PyObject* bare = nullptr;
};

Interpreter& Get() {
  static Interpreter interpreter;
  return interpreter;
}

void BM_PxScriptCallThroughTorva(benchmark::State& state) {
  scriptloop::Run(state, Get().loops.torva, Get().handle);
}
void BM_PxScriptCallBareCApi(benchmark::State& state) {
  scriptloop::Run(state, Get().loops.capi, Get().bare);
}

}  // namespace

BENCHMARK(BM_PxScriptCallThroughTorva)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PxScriptCallBareCApi)->Unit(benchmark::kMillisecond);
KORVANTA_RATIO("px_script_call_vs_capi", "BM_PxScriptCallThroughTorva", "BM_PxScriptCallBareCApi");
