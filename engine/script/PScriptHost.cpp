/*
 * Implements the engine's script host on top of the embedded interpreter. Most calls check one
 * hosting flag first and then go to the python master, the level module or the marshal functions;
 * with the flag off they answer null, 0 or the base class's result. Method calls and compiled code
 * already handed out are served without the flag. Script errors met while calling a method,
 * converting its result or reading compiled code are reported here and come back as 0 or null.
 */
#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include "engine/IScriptHost.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PPythonModule.h"
#include "engine/script/PScriptBinding.h"
#include "engine/script/PScriptServices.h"

// The interpreter as the engine's script host: the objects it hands out are interpreter
// objects (instances, code), each handed-out object holding one reference.
namespace {

// Both casts only change the pointer's type: no reference is taken or dropped, and null stays
// null.
PyObject* Object(PScriptObject* object) { return reinterpret_cast<PyObject*>(object); }
PScriptObject* Handed(PyObject* object) { return reinterpret_cast<PScriptObject*>(object); }

PyObject* Argument(const PScriptArg& arg) {
  switch (arg.kind) {
    case PScriptArg::kInt:
      return PyLong_FromLong(arg.intValue);
    case PScriptArg::kFloat:
      return PyFloat_FromDouble(arg.floatValue);
    case PScriptArg::kString:
      // PScriptString turns a null text into None, so the substitution makes a string argument
      // always reach the script as a string.
      return PScriptString(arg.text != nullptr ? arg.text : "");
    case PScriptArg::kNode:
      return PScriptWrapNode(arg.node, PNode::s_typeId);
  }
  // Reached by a kind outside the four above. None is returned as a new reference too, so
  // CallMethod can release every argument the same way.
  Py_RETURN_NONE;
}

// The result as an integer: an int's value (1 beyond the int range), else its truth value;
// 0 for None. Released.
int IntegerOf(PyObject* result) {
  int value;
  if (PyLong_Check(result)) {
    int overflow = 0;
    long v = PyLong_AsLongAndOverflow(result, &overflow);
    value = overflow != 0 ? 1 : int(v);
  } else {
    // The truth test can run script code and fail with -1; the error is reported here and counts
    // as 0.
    value = PyObject_IsTrue(result);
    if (value < 0) {
      PScriptReportError();
      value = 0;
    }
  }
  Py_DECREF(result);
  return value;
}

// Whether the interpreter runs as the engine's script host (between the Python master's Start
// and Stop); outside that the host makes, loads and runs nothing, as the default does.
bool g_hosting = false;

class PythonHost : public IScriptHost {
 public:
  PScriptObject* CreateScriptObject(const char* className, PNode* node,
                                    PPythonModule* module) override {
    if (!g_hosting) {
      return nullptr;
    }
    PPythonMaster* master = GetPythonMaster();
    // A null module selects the level module.
    return Handed(master->CreateScriptObject(
        className, node, module != nullptr ? module : master->GetLevelModule()));
  }

  void ReleaseScriptObject(PScriptObject* object) override { PScriptRelease(Object(object)); }

  int CallMethod(PScriptObject* object, const char* method, const PScriptArg* args,
                 int count) override {
    constexpr int kMaxArguments = 8;
    // The test is for a live interpreter, not for g_hosting, so objects still held can be called
    // while hosting is off. More than eight arguments are refused because argv has a fixed size.
    if (object == nullptr || count < 0 || count > kMaxArguments || !Py_IsInitialized()) {
      return 0;
    }
    PyObject* argv[kMaxArguments + 1] = {};
    PyObject* name = PyUnicode_FromString(method);
    // The object takes slot 0 as a borrowed reference, which is why the release loop below starts
    // at slot 1.
    argv[0] = Object(object);
    bool made = name != nullptr;
    for (int i = 0; i < count; ++i) {
      argv[i + 1] = Argument(args[i]);
      // A failed argument doesn't end the loop; it only prevents the call, and the slots that were
      // filled are still released below.
      made = made && argv[i + 1] != nullptr;
    }
    // The count includes the object itself: two arguments fill argv[0] to argv[2] and pass 3.
    PyObject* result =
        made ? PyObject_VectorcallMethod(name, argv, size_t(count + 1), nullptr) : nullptr;
    for (int i = 0; i < count; ++i) {
      Py_XDECREF(argv[i + 1]);
    }
    Py_XDECREF(name);
    if (result == nullptr) {
      PScriptReportError();
      return 0;
    }
    return IntegerOf(result);
  }

  int LoadLevelScript(const char* folder, const char* file) override {
    if (!g_hosting) {
      return 0;
    }
    PPythonModule* module = GetPythonMaster()->GetLevelModule();
    return module != nullptr && module->LoadScript(folder, file) ? 1 : 0;
  }

  PScriptObject* CompileCommand(const char* text, const char* name) override {
    if (!g_hosting) {
      return IScriptHost::CompileCommand(text, name);
    }
    return Handed(GetPythonMaster()->CompileString(text, name));
  }

  PScriptObject* RetainScriptObject(PScriptObject* object) override {
    PScriptRetain(Object(object));
    return object;
  }

  int ExecCompiled(PScriptObject* code) override {
    return g_hosting ? GetPythonMaster()->ExecModule(Object(code)) : 0;
  }

  int RunCommand(const char* text) override {
    return g_hosting ? GetPythonMaster()->RunCommand(text) : 0;
  }

  // Code compiled while hosting keeps its stream form afterwards.
  int CompiledSize(PScriptObject* code) override {
    return g_hosting || code != nullptr ? MarshalSize(Object(code))
                                        : IScriptHost::CompiledSize(code);
  }

  void WriteCompiled(PScriptObject* code, PStream* stream) override {
    // The same condition as in CompiledSize, so the announced size and the written bytes come from
    // the same encoder.
    if (g_hosting || code != nullptr) {
      MarshalWrite(Object(code), stream);
    } else {
      IScriptHost::WriteCompiled(code, stream);
    }
  }

  PScriptObject* ReadCompiled(PStream* stream) override {
    if (!g_hosting) {
      return IScriptHost::ReadCompiled(stream);
    }
    PyObject* code = MarshalRead(stream);
    if (code == nullptr) {
      PScriptReportError();
    }
    return Handed(code);
  }

  void SetRouteContext(PNode* target, PNode* source, PNode* sender,
                       PEventParameter* parameter) override {
    if (g_hosting) {
      PScriptSetRouteContext(target, source, sender, parameter);
    }
  }

  void ClearRouteContext() override {
    if (g_hosting) {
      PScriptClearRouteContext();
    }
  }
};

PythonHost g_host;

}  // namespace

void PScriptSetHosting(bool hosting) { g_hosting = hosting; }

IScriptHost& PythonScriptHostProvider() { return g_host; }
