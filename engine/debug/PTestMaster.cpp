#include "engine/debug/PTestMaster.h"

#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptServices.h"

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
// The module function "GetTestMaster" answers the process-wide instance.
[[maybe_unused]] const bool g_scriptService = [] {
  GetScriptServices().getTestMaster = [] { return static_cast<PNode*>(GetTestMaster()); };
  return true;
}();
}  // namespace
