#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"

// A behaviour with one free text and one integer value for its script; a change of the
// integer is reported to the script ("IntValue1Changed"). Main thread only.
class PScriptBehaviour : public PBehaviour {
  PNODE_CLASS(PScriptBehaviour, PBehaviour)

 public:
  // A null target becomes a new PScriptBehaviour of the same name; then the behaviour's clone
  // (the script class name). Name1 and IntValue1 are not copied.
  PNode* Clone(PNode* target) override;

  const char* GetName1() const { return m_name1.c_str(); }
  void SetName1(const char* name) { m_name1 = name; }
  int GetIntValue1() const { return m_intValue1; }
  // An equal value does nothing; another is stored and the script's "IntValue1Changed" runs.
  void SetIntValue1(int value);

 private:
  PString m_name1;
  int m_intValue1 = 0;
};
