#pragma once
// The script call benchmarks' shared part: the interpreter started as the script host with
// every class registered, two loop functions "through_torva" (a method of its argument) and
// "through_capi" (its argument called bare), and the benchmark body that runs one loop per
// iteration.
#include "engine/script/PScriptPython.h"

#include <benchmark/benchmark.h>

#include <string>

#include "engine/script/EngineScriptEntry.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptConsole.h"
#include "registry/RegisterTypes.h"

namespace scriptloop {

struct Loops {
  PyObject* torva = nullptr;
  PyObject* capi = nullptr;
};

// Starts the interpreter and defines the loops, each calling 1,000,000 times.
inline Loops Start(const char* method) {
  RegisterAllTypes();
  StartEntry(EngineScriptEntry());
  GetPythonMaster()->SetConsole(GetPPConsole());
  GetPythonMaster()->Start();
  const std::string loops = std::string("def through_torva(node):\n") +
                            "    for i in range(1000000): node." + method + "()\n" +
                            "def through_capi(f):\n" + "    for i in range(1000000): f()\n";
  GetPythonMaster()->RunString(loops.c_str(), 1);
  PyObject* main = PyModule_GetDict(PyImport_AddModule("__main__"));
  return {PyDict_GetItemString(main, "through_torva"), PyDict_GetItemString(main, "through_capi")};
}

inline void Run(benchmark::State& state, PyObject* loop, PyObject* argument) {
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

}  // namespace scriptloop
