#pragma once
// The script tests' shared interpreter: started once per test process (after every class is
// registered, with the test classes below), stopped at the end. Helpers run text in
// "__main__" and read results.
#include "engine/script/PScriptPython.h"

#include <string>

#include "core/PArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PDNode.h"
#include "engine/script/PScriptConsole.h"

// The interpreter's console with its error reports and output counted.
class TestConsole : public PPConsole {
 public:
  void OnScriptError() override { ++errors; }
  void Output(const char* text) override { output += text; }
  int errors = 0;
  std::string output;
};
TestConsole& ScriptConsole();

// A node class with a script row of every argument and result convention.
class PScriptTestNode : public PDNode {
  PNODE_CLASS(PScriptTestNode, PDNode)
 public:
  int GetValue() const { return m_value; }
  void SetValue(int value) { m_value = value; }
  bool IsOn() const { return m_on; }
  void SetOn(bool on) { m_on = on; }
  float GetScale() const { return m_scale; }
  void SetScale(float scale) { m_scale = scale; }
  const char* GetLabel() const { return m_label.IsEmpty() ? nullptr : m_label.c_str(); }
  void SetLabel(const char* label) { m_label = label; }
  PVec3 GetPosition() const { return m_position; }
  void SetPosition(const PVec3& p) { m_position = p; }
  const PVec3* GetPositionOrNull() const { return m_hasPosition ? &m_position : nullptr; }
  PQuat GetRotation() const { return m_rotation; }
  void SetRotation(const PQuat& q) { m_rotation = q; }
  PVec4 GetTint() const { return m_tint; }
  void SetTint(const PVec4& c) { m_tint = c; }
  PScriptTestNode* GetPartner() const { return m_partner; }
  void SetPartner(PScriptTestNode* partner) { m_partner = partner; }
  PArray<PNode>& GetList() { return m_list; }
  PStringArray& GetNames() { return m_names; }
  int Sum(int a, float b, const char* c) const { return a + int(b) + int(PString(c).GetLength()); }

  int m_value = 0;
  bool m_on = false;
  float m_scale = 1.0f;
  PString m_label;
  PVec3 m_position{1.0f, 2.0f, 3.0f};
  bool m_hasPosition = true;
  PQuat m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
  PVec4 m_tint{0.5f, 0.25f, 1.0f, 0.75f};
  PScriptTestNode* m_partner = nullptr;
  PArray<PNode> m_list;
  PStringArray m_names;
};

// Hides one inherited row and adds one.
class PScriptTestLeaf : public PScriptTestNode {
  PNODE_CLASS(PScriptTestLeaf, PScriptTestNode)
 public:
  int GetValueTimesTen() const { return m_value * 10; }
};

namespace scripttest {
// Runs statements in "__main__" through the master; its result (1 or 0).
int RunScript(const std::string& statements);
// The value of an expression in "__main__" (new reference), or null with the error pending.
PyObject* Eval(const std::string& expression);
long EvalInt(const std::string& expression);
double EvalFloat(const std::string& expression);
std::string EvalText(const std::string& expression);  // str() of the value
bool EvalTrue(const std::string& expression);
// "<ExceptionName>: <text>" of what the statements raise, "" when they raise nothing. The
// error is cleared.
std::string ErrorOf(const std::string& statements);
// Binds a name of "__main__" (steals the reference).
void SetGlobal(const char* name, PyObject* value);
}  // namespace scripttest
