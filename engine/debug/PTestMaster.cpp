/*
 * Lets scripts switch testing on and off and, while it is on, turns each Update into one script
 * console command. The rows publish the two switches, GetTestMaster supplies the process-wide
 * instance, and the provider at the end hands scripts that same instance and profiles looked up by
 * name.
 */
#include "engine/debug/PTestMaster.h"

#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "engine/debug/PProfile.h"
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
  // A dt of 0.5 gives the text Test_UpdateGameState(0.500000).
  PString command;
  command.Format("Test_UpdateGameState(%f)", double(dt));
  GetPythonMaster()->RunCommand(command.c_str());
}

PTestMaster* GetTestMaster() {
  static PTestMaster master;
  return &master;
}

namespace {
// The test master and the profiles the module "torva" hands out.
class DebugScriptMasters : public IScriptMasters {
 public:
  // The leading :: picks the free function; without it the method would call itself.
  PNode* GetTestMaster() override { return ::GetTestMaster(); }
  PNode* GetProfile(const char* name) override {
    return name != nullptr ? GetProfileMaster()->GetProfile(name) : nullptr;
  }
};
DebugScriptMasters g_scriptMasters;
}  // namespace

IScriptMasters& ScriptMastersProvider() { return g_scriptMasters; }
