#include "scene/level/PScreenGroup.h"

#include <cstring>

#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILayerDictionary.h"
#include "scene/nodes/PObject.h"

// ---------------------------------------------------------------------------------------
// PScreenGroup

PNODE_DESCRIPTION(PScreenGroup) {
  static constexpr PClassDescription kDescription{
      .typeName = "ScreenGroup",
  };
};
PNODE_DEFINE(PScreenGroup);

void PScreenGroup::AddCharRef(PObject* charRef) {
  if (PLevel* level = GetLevel()) {
    LevelContents().RegisterCharRef(*level, charRef);
  }
}

void PScreenGroup::RemoveCharRef(PObject* charRef) {
  if (PLevel* level = GetLevel()) {
    LevelContents().UnregisterCharRef(*level, charRef);
  }
}

void PScreenGroup::RenderCharRefs(PNode* camera) {
  PLevel* level = GetLevel();
  if (level == nullptr) {
    return;
  }
  ILevelContents& contents = LevelContents();
  for (int i = 0; i < GetObjectCount(); ++i) {
    PObject* object = GetObject(i);
    if (object != nullptr && object->GetVisible() != 0 && contents.IsCharRef(object)) {
      contents.RenderScreenCharRef(*level, object, camera);
    }
  }
}

// ---------------------------------------------------------------------------------------
// PScreenGroupRef

PNODE_DESCRIPTION(PScreenGroupRef) {
  static constexpr PClassDescription kDescription{
      .typeName = "ScreenGroupRef",
  };
};
PNODE_DEFINE(PScreenGroupRef);

void PScreenGroupRef::LoadLayer() {
  ForgetLayer();
  PLevel* level = GetLevel();
  IRenderQueueContainer* queues =
      level != nullptr ? LevelContents().GetScreenRenderQueues(*level) : nullptr;
  if (GetSettings()->GetLoadLayerDictionary() != 0 && level != nullptr &&
      level->GetLayerDictionary() != nullptr) {
    if (PLayer* layer = level->GetLayerDictionary()->TakeLayer(GetFileName())) {
      SetLayerOnly(layer);
      layer->SetLevel(level, queues);
      return;
    }
  }
  PScreenGroup* group = PScreenGroup::Create(GetFileName());
  SetLayerOnly(group);
  group->SetLevel(level, queues);
  if (level != nullptr) {
    level->LoadLayerFile(this);
  }
}

// ---------------------------------------------------------------------------------------
// PLevelScreens

PNODE_DESCRIPTION(PLevelScreens) {
  using T = PLevelScreens;
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_refs, &T::AddScreenGroupRef>("ScreenGroupRefs"),
      Script::Method<&T::GetScreenGroupByName, PScreenGroup>("GetScreenGroupByName"),
      Script::Method<&T::GetScreenGroupRefs>("GetScreenGroupRefs"),
  };
  static constexpr PClassDescription kDescription{.typeName = "LevelScreens",
                                                  .rows = kRows,
                                                  .block = PBlockForm::kNone,
                                                  .scriptChain = kChainTo<PNode>};
};
PNODE_DEFINE(PLevelScreens);

PLevelScreens::~PLevelScreens() { ClearScreenGroupRefs(); }

void PLevelScreens::AddScreenGroupRef(PScreenGroupRef* ref) {
  if (ref != nullptr) {
    m_refs.Add(ref);
  }
}

PLayer* PLevelScreens::GetScreenGroupByName(const char* name) {
  return name != nullptr ? PLayer::FindLoaded(m_refs, name) : nullptr;
}

void PLevelScreens::PreInitScreenGroups() {
  for (int i = 0; i < m_refs.GetCount(); ++i) {
    m_refs[i]->PreInitOnce(nullptr);
  }
}

void PLevelScreens::PostInitScreenGroups() {
  for (int i = 0; i < m_refs.GetCount(); ++i) {
    m_refs[i]->PostInitOnce(nullptr);
  }
}

void PLevelScreens::FrameMove(float dt) {
  m_lastFrameTime = dt;
  for (int i = 0; i < m_refs.GetCount(); ++i) {
    m_refs[i]->FrameMove(dt);
  }
}

void PLevelScreens::FinalCleanup() {
  for (int i = 0; i < m_refs.GetCount(); ++i) {
    m_refs[i]->FinalCleanup();
  }
  PDNode::FinalCleanup();
  m_screenCamera = nullptr;
  m_screenWorld = nullptr;
  m_menuCursors.clear();
}

void PLevelScreens::AddMenuCursor(PStateMachine* cursor) {
  if (cursor != nullptr) {
    m_menuCursors.emplace_back(cursor);
  }
}

void PLevelScreens::RemoveMenuCursor(PStateMachine* cursor) {
  std::erase_if(m_menuCursors, [cursor](const PNodeHandle<PStateMachine>& h) {
    return h.Get() == cursor || h.Get() == nullptr;
  });
}

PStateMachine* PLevelScreens::GetMenuCursor(int index) const {
  return index >= 0 && index < GetMenuCursorCount() ? m_menuCursors[std::size_t(index)].Get()
                                                    : nullptr;
}

void PLevelScreens::SetMenuCursorsState(int state) {
  for (const PNodeHandle<PStateMachine>& handle : m_menuCursors) {
    if (PStateMachine* cursor = handle.Get()) {
      cursor->SetStateIndex(state);
    }
  }
}

void PLevelScreens::OnAspectRatioChanged() {
  ThrowEventId(kAspectEventGroup, eScreenAspectRatioChanged, this, nullptr);
}
