/*
 * Sets up the one Python interpreter that the script tests share, and the helpers they use to run
 * code in it. A global test environment registers the node classes and their method tables,
 * prepares the data folder, and then starts the interpreter before the first test and stops it
 * after the last. RunScript goes through the Python master, while Eval and ErrorOf call Python
 * directly; all work on the names in __main__, so a global set by one is visible to the others.
 * The typed Eval helpers turn a Python exception into a test failure, whereas ErrorOf returns it
 * as text.
 */
#include "ScriptTestEnv.h"

#include <gtest/gtest.h>

#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/PNodeClass.h"
#include "engine/PNodeDescription.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptBinding.h"
#include "registry/RegisterTypes.h"
#include "support/TestEnv.h"
#include "editor/EditorEntry.h"
#include "game/master/GameMasterEntry.h"
#include "registry/RegistryEntry.h"

PNODE_DESCRIPTION(PScriptTestNode) {
  // GetPartner is bound twice, the second time with PNode as an extra type argument, so one C++
  // getter serves two script names.
  static constexpr PClassRow kRows[] = {
      Script::Method<&PScriptTestNode::GetValue>("GetValue"),
      Script::Action<&PScriptTestNode::SetValue>("SetValue"),
      Script::Method<&PScriptTestNode::IsOn>("IsOn"),
      Script::Action<&PScriptTestNode::SetOn>("SetOn"),
      Script::Method<&PScriptTestNode::GetScale>("GetScale"),
      Script::Action<&PScriptTestNode::SetScale>("SetScale"),
      Script::Method<&PScriptTestNode::GetLabel>("GetLabel"),
      Script::Action<&PScriptTestNode::SetLabel>("SetLabel"),
      Script::Method<&PScriptTestNode::GetPosition>("GetPosition"),
      Script::Method<&PScriptTestNode::GetPositionOrNull>("GetPositionOrNull"),
      Script::Action<&PScriptTestNode::SetPosition>("SetPosition"),
      Script::Method<&PScriptTestNode::GetRotation>("GetRotation"),
      Script::Action<&PScriptTestNode::SetRotation>("SetRotation"),
      Script::Method<&PScriptTestNode::GetTint>("GetTint"),
      Script::Action<&PScriptTestNode::SetTint>("SetTint"),
      Script::Method<&PScriptTestNode::GetPartner>("GetPartner"),
      Script::Method<&PScriptTestNode::GetPartner, PNode>("GetPartnerAsNode"),
      Script::Action<&PScriptTestNode::SetPartner>("SetPartner"),
      Script::Method<&PScriptTestNode::GetList>("GetList"),
      Script::Method<&PScriptTestNode::GetNames>("GetNames"),
      Script::Method<&PScriptTestNode::Sum>("Sum"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ScriptTestNode", .rows = kRows};
};
PNODE_DEFINE(PScriptTestNode);

PNODE_DESCRIPTION(PScriptTestLeaf) {
  // The script name GetValue is bound to GetValueTimesTen here, so the same name has a different
  // function in each test class. The unary plus turns the lambda into a plain function pointer,
  // the form passed as the template argument.
  static constexpr PClassRow kRows[] = {
      Script::Method<&PScriptTestLeaf::GetValueTimesTen>("GetValue"),
      Script::Method<+[](PScriptTestLeaf&) { return 42; }>("GetLeafOnly"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ScriptTestLeaf", .rows = kRows};
};
PNODE_DEFINE(PScriptTestLeaf);

// The console is created on the first call, so it does not depend on the order in which globals
// are initialised. Its state lasts for the whole run, so users of its error count compare against
// an earlier reading.
TestConsole& ScriptConsole() {
  static TestConsole console;
  return console;
}

namespace {

// Prepares everything scripts rely on before the interpreter starts, and takes it down in the
// opposite order.
class ScriptEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Every module's script set: the registry's, the editor's and the game's.
    const SEntry* const entries[] = {&RegistryEntry(), &EditorEntry(), &GameMasterEntry()};
    RegisterEntryClasses(entries);
    for (const PNodeClassInfo* info :
         {&PScriptTestNode::GetClassInfo(), &PScriptTestLeaf::GetClassInfo()}) {
      // The id is only known once the class is registered, so the table can be attached no
      // earlier. The two test classes belong to none of the entries above and are added by hand.
      int id = RegisterNodeClass(*info);
      ASSERT_NE(id, 0);
      PScriptBinding::SetTypeMethodTable(id, PScriptBinding::MakeTable(*info));
    }
    // A pack in the test folder, so the file functions reach loose files; the data root in it.
    m_pack = new CResourcePack(packtest::BuildPack(testenv::TempDir(), {}).c_str());
    SetDataRootPath((testenv::TempDir() + "/Data/").c_str());
    // The console is set before Start, so output produced during startup can already reach it.
    GetPythonMaster()->SetConsole(&ScriptConsole());
    GetPythonMaster()->Start();
    ASSERT_TRUE(Py_IsInitialized());
  }
  void TearDown() override {
    // The interpreter stops while the pack still exists, because script file functions work
    // through it.
    GetPythonMaster()->Stop();
    delete m_pack;
  }

 private:
  CResourcePack* m_pack = nullptr;
};

// The initialiser does the work: it registers the environment before the tests are run. GoogleTest
// takes ownership and deletes the object, so nothing here does, and the variable itself is not
// read.
[[maybe_unused]] ::testing::Environment* const g_scriptEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScriptEnvironment);

// Both calls return borrowed references, so callers must not release the dictionary.
PyObject* MainDict() { return PyModule_GetDict(PyImport_AddModule("__main__")); }

}  // namespace

namespace scripttest {

int RunScript(const std::string& statements) {
  return GetPythonMaster()->RunString(statements.c_str(), 1);
}

// Returns a new reference that the caller must release, or null with the Python exception still
// pending. It takes a single expression; an assignment or an import gives a SyntaxError.
PyObject* Eval(const std::string& expression) {
  return PyRun_String(expression.c_str(), Py_eval_input, MainDict(), MainDict());
}

long EvalInt(const std::string& expression) {
  PyObject* value = Eval(expression);
  long result = value != nullptr ? PyLong_AsLong(value) : -999999;
  Py_XDECREF(value);
  // The pending exception decides, not the result: PyLong_AsLong returns -1 on failure, but -1 is
  // also a valid answer, as for an index that was not found.
  if (PyErr_Occurred()) {
    // Printing also clears the exception, so the next evaluation does not inherit it.
    PyErr_Print();
    ADD_FAILURE() << "no int from " << expression;
  }
  return result;
}

double EvalFloat(const std::string& expression) {
  PyObject* value = Eval(expression);
  double result = value != nullptr ? PyFloat_AsDouble(value) : -999999.0;
  Py_XDECREF(value);
  if (PyErr_Occurred()) {
    PyErr_Print();
    ADD_FAILURE() << "no float from " << expression;
  }
  return result;
}

std::string EvalText(const std::string& expression) {
  PyObject* value = Eval(expression);
  PyObject* text = value != nullptr ? PyObject_Str(value) : nullptr;
  // The UTF-8 buffer belongs to the text object, so it is copied into the string before the object
  // is released.
  std::string result = text != nullptr ? PyUnicode_AsUTF8(text) : "<error>";
  Py_XDECREF(text);
  Py_XDECREF(value);
  if (PyErr_Occurred()) {
    PyErr_Print();
    ADD_FAILURE() << "no value from " << expression;
  }
  return result;
}

bool EvalTrue(const std::string& expression) {
  // Python decides what counts as true: an empty list becomes int(bool([])) = 0 and gives false. A
  // failed evaluation gives false as well and also fails the test.
  return EvalInt("int(bool(" + expression + "))") == 1;
}

// Runs statements and returns "Type: message" for the exception they raise, or an empty text if
// they raise none. File input is used so that assignments and del can be tested, which an
// expression cannot hold.
std::string ErrorOf(const std::string& statements) {
  PyObject* result = PyRun_String(statements.c_str(), Py_file_input, MainDict(), MainDict());
  if (result != nullptr) {
    Py_DECREF(result);
    return "";
  }
  PyObject *type, *value, *traceback;
  // Fetching clears the pending exception and hands its three references to this function, which
  // releases them below.
  PyErr_Fetch(&type, &value, &traceback);
  // The value may still be a bare message or null at this point; normalising turns it into an
  // exception object whose str() is the message.
  PyErr_NormalizeException(&type, &value, &traceback);
  PyObject* text = value != nullptr ? PyObject_Str(value) : nullptr;
  std::string out = std::string(reinterpret_cast<PyTypeObject*>(type)->tp_name) + ": " +
                    (text != nullptr ? PyUnicode_AsUTF8(text) : "");
  Py_XDECREF(text);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  // Making the text could itself have raised an exception, and none may stay pending for the next
  // call.
  PyErr_Clear();
  return out;
}

void SetGlobal(const char* name, PyObject* value) {
  // The dictionary takes its own reference, so the one passed in is released here. Callers can
  // therefore pass a freshly made wrapper directly, but must not use it afterwards.
  PyDict_SetItemString(MainDict(), name, value);
  Py_XDECREF(value);
}

}  // namespace scripttest
