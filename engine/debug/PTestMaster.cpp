#include "engine/debug/PTestMaster.h"

#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "engine/script/PScriptServices.h"
#include "engine/script/PPythonMaster.h"

PNODE_DESCRIPTION(PTestMaster) {
  static constexpr PClassRow kRows[] = {
      Script::Action<&PTestMaster::StopTesting>("StopTesting"),
      Script::Action<&PTestMaster::StartTesting>("StartTesting"),
  };
  static constexpr PClassDescription kDescription{.typeName = "TestMaster", .rows = kRows};
};
PNODE_DEFINE(PTestMaster);

void PTestMaster::Update(float dt) {
  if (m_testing == 0) {
    return;
  }
  PString command;
  command.Format("Test_UpdateGameState(%f)", double(dt));
  GetPythonMaster()->RunCommand(command.c_str());
}

PTestMaster* GetTestMaster() {
  static PTestMaster master;
  return &master;
}

namespace {
// The masters the module "torva" hands out; of them only the test master is built.
class DebugScriptMasters : public IScriptMasters {
 public:
  PNode* GetTestMaster() override { return ::GetTestMaster(); }
};
DebugScriptMasters g_scriptMasters;
}  // namespace

IScriptMasters& ScriptMastersProvider() { return g_scriptMasters; }
