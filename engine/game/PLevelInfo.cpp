/*
 * Describes a level to attributes and script and loads its layers. The two name lists are filled
 * as attributes; ApplyToLevel later walks them and asks the level master to load each entry into
 * the main group's current level. The owning game state is held through a node handle.
 */
#include "engine/game/PLevelInfo.h"

#include "engine/PEngineLog.h"
#include "engine/ILevelMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PGameStateBase.h"

PNODE_DESCRIPTION(PLevelInfo) {
  using S = PLevelInfo;
  // Script may call SetLayers and SetScreenLayers, but both arrive here and leave the lists as
  // they are.
  static void AcceptList(PLevelInfo&, PNode*) {}
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&PLevelInfo::m_layers, &PLevelInfo::m_layers>("Layers").Listed(2),
      Attr::StringList<&PLevelInfo::m_screenLayers, &PLevelInfo::m_screenLayers>("ScreenLayers")
          .Listed(3),
      Attr::Property<ATTRTYPE_STRING, "LongName", &PLevelInfo::GetLongName,
                     &PLevelInfo::SetLongName, &PLevelInfo::m_longName, &PLevelInfo::m_longName>()
          .Listed(0),
      Script::Method<&S::IsMultiplayerLevel>("IsMultiplayerLevel"),
      Script::Method<&S::IsMainSinglePlayerLevel>("IsMainSinglePlayerLevel"),
      Script::Action<&S::SetLevelName>("SetLevelName"),
      Script::Method<&S::GetLevelName>("GetLevelName"),
      Script::Action<&S::SetShortLevelName>("SetShortLevelName"),
      Script::Method<&S::GetShortLevelName>("GetShortLevelName"),
      Attr::Property<ATTRTYPE_INT, "NumLevelParts", &PLevelInfo::GetNumLevelParts,
                     &PLevelInfo::SetNumLevelParts, &PLevelInfo::SetNumLevelParts,
                     &PLevelInfo::m_numLevelParts>()
          .SetterFirst()
          .Listed(1),
      Script::Method<&S::GetScreenLayers>("GetScreenLayers"),
      Script::Action<&AcceptList>("SetScreenLayers"),
      Script::Method<&S::GetLayers>("GetLayers"),
      Script::Action<&AcceptList>("SetLayers"),
      Script::Action<&S::AddIncludePath>("AddIncludePath"),
      Script::Action<&S::SetGameState>("SetGameState"),
      Script::Method<&S::GetGameState, PNode>("GetGameState"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "LevelInfo",
      .rows = kRows,
  };
};
PNODE_DEFINE(PLevelInfo);

void PLevelInfo::ApplyToLevel() {
  // The level is looked up at each call and not kept, so the main group must already have its
  // level when this runs. A second call requests the same layers again.
  PLevel* level = GetMainGroupView().GetLevel();
  if (level == nullptr) {
    return;
  }
  for (int i = 0; i < m_layers.GetCount(); ++i) {
    LevelMaster().LoadLayer(level, m_layers[i].c_str());
  }
  for (int i = 0; i < m_screenLayers.GetCount(); ++i) {
    LevelMaster().LoadScreenLayer(level, m_screenLayers[i].c_str());
  }
}

void PLevelInfo::SetNumLevelParts(int count) {
  // Zero is accepted. The NumLevelParts attribute names this setter as well, so the test also
  // covers values set that way.
  if (count < 0) {
    PENGINE_WARNING("level info '%s': NumLevelParts %d is negative; refused", GetName(), count);
    return;
  }
  m_numLevelParts = count;
}

// Null once the game state is gone, so callers must test the result even after a SetGameState.
PGameStateBase* PLevelInfo::GetGameState() const { return m_gameState.Get(); }

void PLevelInfo::SetGameState(PGameStateBase* state) { m_gameState = state; }
