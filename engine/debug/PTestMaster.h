#pragma once
#include "engine/PNode.h"

// Lets a test script drive the running game: once testing is on, every unfrozen frame the
// engine master calls Update on the process-wide instance, which calls the script function
// Test_UpdateGameState in "__main__" with the frame's step. Test masters made through the
// factory or a script are ordinary nodes that nothing updates. Main thread only.
class PTestMaster : public PNode {
  PNODE_CLASS(PTestMaster, PNode)

 public:
  void StartTesting() { m_testing = 1; }
  void StopTesting() { m_testing = 0; }
  bool IsTesting() const { return m_testing != 0; }
  // With testing on, runs "Test_UpdateGameState(<dt as %f>)" as a console command; its
  // errors are the script host's to report, and the call is made again next frame.
  void Update(float dt);

 private:
  int m_testing = 0;
};

// The process-wide test master.
PTestMaster* GetTestMaster();
// The masters the module "torva" hands out, as IScriptMasters.
class IScriptMasters;
IScriptMasters& ScriptMastersProvider();
