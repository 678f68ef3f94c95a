/*
 * Registers the controller base by its type name and exposes the current time as an attribute and
 * to scripts; both write through the virtual SetCurrentTime, so a derived controller's override
 * runs.
 */
#include "anim/PAniControllerBase.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PAniControllerBase) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&PAniControllerBase::GetCurrentTime, &PAniControllerBase::SetCurrentTime>(
          "CurrentTime"),
      Script::Action<&PAniControllerBase::SetCurrentTime>("SetCurrentTime"),
      Script::Method<&PAniControllerBase::GetCurrentTime>("GetCurrentTime"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AniControllerBase",
      .rows = kRows,
  };
};
PNODE_DEFINE(PAniControllerBase);
