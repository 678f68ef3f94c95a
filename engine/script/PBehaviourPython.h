#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"

// A behaviour implemented by a script object that lives in "__main__" under its object name:
// its initialisation calls the object's InitOnce, its run start InitRun and its final
// clean-up FinalCleanup. Scripts set the script file and the object name (the behaviour has no
// attributes and writes nothing of its own); the script file is run by scripts, not by the
// behaviour. Main thread only.
class PBehaviourPython : public PBehaviour {
  PNODE_CLASS(PBehaviourPython, PBehaviour)

 public:
  // The behaviour's clean-up, then the object's FinalCleanup().
  void FinalCleanup() override;
  // The behaviour's initialisation, then inactive, then the object's InitOnce().
  void InitOnce(PDNode* group) override;
  // The object's InitRun().
  void InitRun() override;
  void FrameMove(float dt) override {}

  void SetScript(const char* scriptFile, const char* objectName);
  void SetObjectName(const char* objectName) { m_objectName = objectName; }
  const char* GetScriptFile() const { return m_scriptFile.c_str(); }
  const char* GetObjectName() const { return m_objectName.c_str(); }

 private:
  // Calls method() on the object the object name names in "__main__" (a dotted name reaches
  // attributes); nothing without an object name. Errors are printed and reported.
  void CallObject(const char* method);

  PString m_scriptFile;
  PString m_objectName;
};
