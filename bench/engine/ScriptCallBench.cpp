// A script loop calling a node's getter through the module "torva" 1,000,000 times, against
// the same loop calling a bare function registered with the interpreter's plain C API.
#include "support/ScriptLoop.h"

#include "engine/PDNode.h"
#include "engine/script/PScriptBinding.h"
#include "support/Ratio.h"

namespace {

PyObject* Bare(PyObject*, PyObject* args) {
  if (!PyArg_ParseTuple(args, "")) {
    return nullptr;
  }
  return PyLong_FromLong(0);
}
PyMethodDef g_bare = {"bare", &Bare, METH_VARARGS, nullptr};

struct Interpreter {
  Interpreter() : loops(scriptloop::Start("GetNumChildren")) {
    node.SetName("n");
    handle = PScriptWrapNode(&node, PDNode::s_typeId);
    bare = PyCFunction_New(&g_bare, nullptr);
  }
  scriptloop::Loops loops;
  PDNode node;
  PyObject* handle = nullptr;
  PyObject* bare = nullptr;
};

Interpreter& Get() {
  static Interpreter interpreter;
  return interpreter;
}

void BM_ScriptCallThroughTorva(benchmark::State& state) {
  scriptloop::Run(state, Get().loops.torva, Get().handle);
}
void BM_ScriptCallBareCApi(benchmark::State& state) {
  scriptloop::Run(state, Get().loops.capi, Get().bare);
}

}  // namespace

BENCHMARK(BM_ScriptCallThroughTorva)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptCallBareCApi)->Unit(benchmark::kMillisecond);
KORVANTA_RATIO("script_call_vs_capi", "BM_ScriptCallThroughTorva", "BM_ScriptCallBareCApi");
