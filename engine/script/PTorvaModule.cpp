#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include <cstdio>
#include <string>

#include "core/PRandom.h"
#include "engine/PBehaviour.h"
#include "engine/PDNode.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PNodeFactory.h"
#include "engine/IAudioMaster.h"
#include "engine/IDebugMaster.h"
#include "engine/IResourceMaster.h"
#include "engine/PNodeHandle.h"
#include "engine/input/PInput.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptBinding.h"
#include "core/PDataPaths.h"
#include "engine/PSettings.h"
#include "engine/script/IScriptCharacters.h"
#include "engine/script/PScriptServices.h"

// The module "torva": the binding sets' Create<Class> and Get<Class>Type functions, then the
// 36 global functions below, in their order.
namespace {

struct RouteContext {
  PNodeHandle<> target, source, sender, parameterNode;
};
RouteContext g_route;

// The type id of a class by name (0 when unknown: the generic node type).
int TypeIdOf(const char* className) { return GetNodeFactory()->FindTypeId(className); }

// A handle of the named class on node, also for a null node.
PyObject* Handle(const char* className, PNode* node) {
  return PScriptWrapNode(node, TypeIdOf(className));
}

PyObject* One() { return PyLong_FromLong(1); }

IScriptServices& S() { return ScriptServices(); }
IScriptMasters& M() { return ScriptMasters(); }

// 1 "Vec3": "fff", else no arguments.
PyObject* Vec3(PyObject*, PyObject* args) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  if (!PyArg_ParseTuple(args, "fff:Vec3", &v[0], &v[1], &v[2])) {
    PyErr_Clear();
    if (!PyArg_ParseTuple(args, ":Vec3")) {
      return nullptr;
    }
  }
  return PScriptNewValue(PScriptValueKind::kVec3, v);
}

// 2 "Vec4": "ffff", else no arguments; a "Color".
PyObject* Vec4(PyObject*, PyObject* args) {
  float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (!PyArg_ParseTuple(args, "ffff:Vec4", &v[0], &v[1], &v[2], &v[3])) {
    PyErr_Clear();
    if (!PyArg_ParseTuple(args, ":Vec4")) {
      return nullptr;
    }
  }
  return PScriptNewValue(PScriptValueKind::kColor, v);
}

// 3 "Color": "ffff".
PyObject* Color(PyObject*, PyObject* args) {
  float v[4];
  if (!PyArg_ParseTuple(args, "ffff:Color", &v[0], &v[1], &v[2], &v[3])) {
    return nullptr;
  }
  return PScriptNewValue(PScriptValueKind::kColor, v);
}

// 4 "AddLayerRef": "si".
PyObject* AddLayerRef(PyObject*, PyObject* args) {
  const char* name = nullptr;
  int load = 0;
  if (!PyArg_ParseTuple(args, "si:AddLayerRef", &name, &load)) {
    return nullptr;
  }
  if (!S().AddLayerRef(name, load != 0)) {
    PENGINE_WARNING("AddLayerRef('%s'): no level is loaded", name);
    return PyLong_FromLong(0);
  }
  return One();
}

// 5 "AddStartupScript": "s".
PyObject* AddStartupScript(PyObject*, PyObject* args) {
  const char* name = nullptr;
  if (!PyArg_ParseTuple(args, "s:AddStartupScript", &name)) {
    return nullptr;
  }
  GetPythonMaster()->AddStartupScript(name);
  return One();
}

// 6 "GetLevel", 24 "GetCurrentLevel".
PyObject* GetLevel(PyObject*, PyObject*) { return Handle("PLevel", S().GetLevel()); }

// 7-10: the route context.
PyObject* GetEventNode(PyObject*, PyObject*) { return Handle("PNode", g_route.target.Get()); }
PyObject* GetEventOutNode(PyObject*, PyObject*) { return Handle("PNode", g_route.source.Get()); }
PyObject* GetEventSenderNode(PyObject*, PyObject*) { return Handle("PNode", g_route.sender.Get()); }
PyObject* GetEventParamsNode(PyObject*, PyObject*) {
  return Handle("PNode", g_route.parameterNode.Get());
}

// 11 "GetRandomInt": "ii".
PyObject* GetRandomInt(PyObject*, PyObject* args) {
  int low = 0, high = 0;
  if (!PyArg_ParseTuple(args, "ii:GetRandomInt", &low, &high)) {
    return nullptr;
  }
  return PyLong_FromLong(RandomInt(low, high));
}

// 12-15.
PyObject* GetMainGroup(PyObject*, PyObject*) { return Handle("PMainGroup", S().GetMainGroup()); }
PyObject* GetResourceMaster(PyObject*, PyObject*) {
  return Handle("PRessourceMaster", ResourceMaster().Node());
}
PyObject* GetSettings(PyObject*, PyObject*) { return Handle("PSettings", ::GetSettings()); }

// 16 "GetCharacter": "i"; an index outside the level's characters gives a handle on no node.
PyObject* GetCharacter(PyObject*, PyObject* args) {
  int index = 0;
  if (!PyArg_ParseTuple(args, "i:GetCharacter", &index)) {
    return nullptr;
  }
  int count = ScriptCharacters().GetCharacterCount();
  PNode* character = nullptr;
  if (index >= 0 && index < count) {
    character = ScriptCharacters().GetCharacter(index);
  } else {
    PENGINE_WARNING("GetCharacter(%d): the level has %d characters", index, count);
  }
  return Handle("PCharacter", character);
}

// 17 "GetCharacterByName": "s".
PyObject* GetCharacterByName(PyObject*, PyObject* args) {
  const char* name = nullptr;
  if (!PyArg_ParseTuple(args, "s:GetCharacterByName", &name)) {
    return nullptr;
  }
  return Handle("PCharacter", ScriptCharacters().GetCharacterByName(name));
}

// 18 "PAssert": "s"; prints, stops nothing.
PyObject* PAssert(PyObject*, PyObject* args) {
  const char* text = nullptr;
  if (!PyArg_ParseTuple(args, "s:PAssert", &text)) {
    return nullptr;
  }
  GetPythonMaster()->Printf("PythonASSERT: %s\n", text);
  return One();
}

// 19 "GetProfile": "s".
PyObject* GetProfile(PyObject*, PyObject* args) {
  const char* name = nullptr;
  if (!PyArg_ParseTuple(args, "s:GetProfile", &name)) {
    return nullptr;
  }
  return Handle("PProfile", M().GetProfile(name));
}

// 20 "GetCharacterCount".
PyObject* GetCharacterCount(PyObject*, PyObject*) {
  return PyLong_FromLong(ScriptCharacters().GetCharacterCount());
}

// 21 "getCurrentLoadedGroup".
PyObject* GetCurrentLoadedGroup(PyObject*, PyObject*) {
  return Handle("PGroup", S().GetCurrentLoadedGroup());
}

// 22 "SetGameState": "O", a node handle or None.
PyObject* SetGameState(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  PNode* node = nullptr;
  if (!PyArg_ParseTuple(args, "O:SetGameState", &object) ||
      !PScriptNodeArgument(object, "SetGameState", 1, node)) {
    return nullptr;
  }
  if (!S().SetGameState(node)) {
    PENGINE_WARNING("SetGameState: there is no main group");
  }
  return One();
}

// 23 "GetGameState": the integer 0 when there is none.
PyObject* GetGameState(PyObject*, PyObject*) {
  PNode* state = S().GetGameState();
  if (state == nullptr) {
    return PyLong_FromLong(0);
  }
  return Handle("PGameStateBase", state);
}

// 25 "GetStringFromFloat": "d", narrowed to a float, "%f".
PyObject* GetStringFromFloat(PyObject*, PyObject* args) {
  double value = 0.0;
  if (!PyArg_ParseTuple(args, "d:GetStringFromFloat", &value)) {
    return nullptr;
  }
  char text[512];
  std::snprintf(text, sizeof text, "%f", double(float(value)));
  return PyUnicode_FromString(text);
}

// 26.
PyObject* GetDebugMaster(PyObject*, PyObject*) {
  return Handle("PDebugMaster", DebugMaster().Node());
}

// 27 "GetPNodeType": its arguments are not looked at.
PyObject* GetPNodeType(PyObject*, PyObject*) { return PyLong_FromLong(PNode::s_typeId); }

// 28, 29.
PyObject* GetAudioMaster(PyObject*, PyObject*) {
  return Handle("PAudioMaster", AudioMaster().Node());
}
PyObject* GetTestMaster(PyObject*, PyObject*) { return Handle("PTestMaster", M().GetTestMaster()); }

// Calls the object's script method "IsOfType" with the id of className; true when it answers
// nonzero. False (the error cleared) when the call fails.
bool ScriptIsOfType(PyObject* object, const char* className) {
  PyObject* answer = PyObject_CallMethod(object, "IsOfType", "i", TypeIdOf(className));
  if (answer == nullptr) {
    PyErr_Clear();
    return false;
  }
  long value = PyLong_Check(answer) ? PyLong_AsLong(answer) : 0;
  Py_DECREF(answer);
  return value != 0;
}

// 30 "GetScriptPyObject": "O".
PyObject* GetScriptPyObject(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, "O:GetScriptPyObject", &object)) {
    return nullptr;
  }
  if (!ScriptIsOfType(object, "PBehaviour")) {
    PyErr_SetString(PyExc_SystemError, "GetScriptPyObject(obj) obj is not of type PBehaviour!");
    return nullptr;
  }
  auto* behaviour = dynamic_cast<PBehaviour*>(PScriptGetNode(object));
  PyObject* instance = behaviour != nullptr
                           ? reinterpret_cast<PyObject*>(behaviour->GetScript().GetInstance())
                           : nullptr;
  if (instance == nullptr) {
    return PyLong_FromLong(0);
  }
  Py_INCREF(instance);
  return instance;
}

// 31 "GetUserAttributeValueAsPyObject": "Oi". A dynamic node makes no user attributes, so
// every index answers None.
PyObject* GetUserAttributeValueAsPyObject(PyObject*, PyObject* args) {
  PyObject* object = nullptr;
  int index = 0;
  if (!PyArg_ParseTuple(args, "Oi:GetUserAttributeValueAsPyObject", &object, &index)) {
    return nullptr;
  }
  if (!ScriptIsOfType(object, "PDNode")) {
    PyErr_SetString(PyExc_SystemError,
                    "GetUserAttributeValueAsPyObject(obj, index) obj is not of type PDNode!");
    return nullptr;
  }
  auto* node = static_cast<PDNode*>(PScriptGetNode(object));
  if (node == nullptr) {
    return PyLong_FromLong(0);
  }
  if (node->GetUserAttributeValue(index) == nullptr) {
    Py_RETURN_NONE;
  }
  PyErr_SetString(PyExc_SystemError, "user attribute values have no script form");
  return nullptr;
}

// 32 "GetLevelPath".
PyObject* GetLevelPath(PyObject*, PyObject*) {
  const char* path = ScriptServices().GetLevelPath();
  return PScriptString(path != nullptr ? path : GetDataRootPath());
}

// 33 "warning": "s". The message and the calling script's stack go to the log as warnings,
// a line each; no command text is built from the message. While a class is being constructed
// or a module script executes, the message names that command or script.
PyObject* Warning(PyObject*, PyObject* args) {
  const char* text = nullptr;
  if (!PyArg_ParseTuple(args, "s:warning", &text)) {
    return nullptr;
  }
  PPythonMaster* master = GetPythonMaster();
  PString message;
  if (master->GetCurrentCommand() != nullptr) {
    message.Format("Python Command: %s\n- Warning: %s", master->GetCurrentCommand(), text);
  } else if (!master->GetCurrentScriptName().IsEmpty()) {
    message.Format("Python Object: %s\n- Warning: %s", master->GetCurrentScriptName().c_str(),
                   text);
  } else {
    message.Format("Python Warning: %s", text);
  }
  std::string lines = message.c_str();
  lines += '\n';
  PyObject* traceback = PyImport_ImportModule("traceback");
  PyObject* frame = reinterpret_cast<PyObject*>(PyEval_GetFrame());  // borrowed; the caller's
  PyObject* stack = traceback != nullptr ? PyObject_CallMethod(traceback, "format_stack", "O",
                                                               frame != nullptr ? frame : Py_None)
                                         : nullptr;
  bool ok = stack != nullptr && PyList_Check(stack);
  for (Py_ssize_t i = 0; ok && i < PyList_GET_SIZE(stack); ++i) {
    const char* entry = PyUnicode_AsUTF8(PyList_GET_ITEM(stack, i));
    ok = entry != nullptr;
    lines += entry != nullptr ? entry : "";
  }
  Py_XDECREF(stack);
  Py_XDECREF(traceback);
  for (size_t at = 0, end; at < lines.size(); at = end + 1) {
    end = lines.find('\n', at);
    end = end == std::string::npos ? lines.size() : end;
    if (end > at) {
      PENGINE_WARNING("PYTHON: %s", lines.substr(at, end - at).c_str());
    }
  }
  if (!ok) {
    PScriptReportError();
  }
  return One();
}

// 34.
PyObject* GetInputMaster(PyObject*, PyObject*) { return Handle("PInput", ::GetInputMaster()); }

// One line the interpreter printed: standard output's as a plain line of the script console,
// standard error's (tracebacks, with their files and lines) as an engine error.
void LogScriptLine(const std::string& line, bool error) {
  if (error) {
    PENGINE_ERROR("PYTHON: %s", line.c_str());
  } else {
    GetPythonMaster()->Printf("PYTHON: %s\n", line.c_str());
  }
}

// 35 "LogNotify", 36 "LogDebug": any arguments; answers 1. A text first argument is what the
// interpreter printed (its standard output and error come here, error reports included), a
// second argument 1 marks standard error's. Each stream's text is gathered into whole lines,
// and each line goes to the log.
PyObject* LogNotify(PyObject*, PyObject* args) {
  static std::string pending[2];
  const Py_ssize_t count = PyTuple_Check(args) ? PyTuple_GET_SIZE(args) : 0;
  PyObject* first = count > 0 ? PyTuple_GET_ITEM(args, 0) : nullptr;
  PyObject* second = count > 1 ? PyTuple_GET_ITEM(args, 1) : nullptr;
  const bool error = second != nullptr && PyLong_Check(second) && PyLong_AsLong(second) == 1;
  if (first != nullptr && PyUnicode_Check(first)) {
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(first, &size);
    if (text == nullptr) {
      PyErr_Clear();
      return One();
    }
    std::string chunk(text, static_cast<size_t>(size));
    static const std::string kPrefix = "PYTHON: ";
    if (chunk.compare(0, kPrefix.size(), kPrefix) == 0) {
      chunk.erase(0, kPrefix.size());
    }
    std::string& held = pending[error ? 1 : 0];
    held += chunk;
    for (size_t end; (end = held.find('\n')) != std::string::npos;) {
      std::string line = held.substr(0, end);
      held.erase(0, end + 1);
      if (!line.empty()) {
        LogScriptLine(line, error);
      }
    }
    // A line without its end yet is held; one that never ends is not held without bound.
    if (held.size() > 900) {
      LogScriptLine(held, error);
      held.clear();
    }
  }
  return One();
}

PyMethodDef g_globals[] = {
    {"Vec3", &Vec3, METH_VARARGS, nullptr},
    {"Vec4", &Vec4, METH_VARARGS, nullptr},
    {"Color", &Color, METH_VARARGS, nullptr},
    {"AddLayerRef", &AddLayerRef, METH_VARARGS, nullptr},
    {"AddStartupScript", &AddStartupScript, METH_VARARGS, nullptr},
    {"GetLevel", &GetLevel, METH_VARARGS, nullptr},
    {"GetEventNode", &GetEventNode, METH_VARARGS, nullptr},
    {"GetEventOutNode", &GetEventOutNode, METH_VARARGS, nullptr},
    {"GetEventSenderNode", &GetEventSenderNode, METH_VARARGS, nullptr},
    {"GetEventParamsNode", &GetEventParamsNode, METH_VARARGS, nullptr},
    {"GetRandomInt", &GetRandomInt, METH_VARARGS, nullptr},
    {"GetMainGroup", &GetMainGroup, METH_VARARGS, nullptr},
    {"GetResourceMaster", &GetResourceMaster, METH_VARARGS, nullptr},
    {"GetRessourceMaster", &GetResourceMaster, METH_VARARGS, nullptr},
    {"GetSettings", &GetSettings, METH_VARARGS, nullptr},
    {"GetCharacter", &GetCharacter, METH_VARARGS, nullptr},
    {"GetCharacterByName", &GetCharacterByName, METH_VARARGS, nullptr},
    {"PAssert", &PAssert, METH_VARARGS, nullptr},
    {"GetProfile", &GetProfile, METH_VARARGS, nullptr},
    {"GetCharacterCount", &GetCharacterCount, METH_VARARGS, nullptr},
    {"getCurrentLoadedGroup", &GetCurrentLoadedGroup, METH_VARARGS, nullptr},
    {"SetGameState", &SetGameState, METH_VARARGS, nullptr},
    {"GetGameState", &GetGameState, METH_VARARGS, nullptr},
    {"GetCurrentLevel", &GetLevel, METH_VARARGS, nullptr},
    {"GetStringFromFloat", &GetStringFromFloat, METH_VARARGS, nullptr},
    {"GetDebugMaster", &GetDebugMaster, METH_VARARGS, nullptr},
    {"GetPNodeType", &GetPNodeType, METH_VARARGS, nullptr},
    {"GetAudioMaster", &GetAudioMaster, METH_VARARGS, nullptr},
    {"GetTestMaster", &GetTestMaster, METH_VARARGS, nullptr},
    {"GetScriptPyObject", &GetScriptPyObject, METH_VARARGS, nullptr},
    {"GetUserAttributeValueAsPyObject", &GetUserAttributeValueAsPyObject, METH_VARARGS, nullptr},
    {"GetLevelPath", &GetLevelPath, METH_VARARGS, nullptr},
    {"warning", &Warning, METH_VARARGS, nullptr},
    {"GetInputMaster", &GetInputMaster, METH_VARARGS, nullptr},
    {"LogNotify", &LogNotify, METH_VARARGS, nullptr},
    {"LogDebug", &LogNotify, METH_VARARGS, nullptr},
};
static_assert(sizeof(g_globals) / sizeof(g_globals[0]) == 36, "the module's global functions");

PyModuleDef g_torva = {
    PyModuleDef_HEAD_INIT, "torva", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

void PScriptSetRouteContext(PNode* target, PNode* source, PNode* sender,
                            PEventParameter* parameter) {
  g_route.target = target;
  g_route.source = source;
  g_route.sender = sender;
  g_route.parameterNode = parameter != nullptr ? parameter->GetNode() : nullptr;
}

void PScriptClearRouteContext() { g_route = RouteContext{}; }

PyObject* PyInit_torva() {
  if (!PScriptStartTypes()) {
    return nullptr;
  }
  if (g_torva.m_methods == nullptr) {
    g_torva.m_methods =
        PScriptBuildModuleMethods(g_globals, int(sizeof(g_globals) / sizeof(g_globals[0])));
  }
  return PyModule_Create(&g_torva);
}
