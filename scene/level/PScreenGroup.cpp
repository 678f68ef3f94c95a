/*
 * Loads the level's screen layers, passes initialisation, movement and clean-up on to them, and
 * converts points between pixels and the layer plane. A reference gets its layer from the level's
 * layer dictionary if it can, and otherwise creates an empty group and has the level fill it from
 * a file. Both conversions take the camera's matrix and draw size from the level contents and fail
 * when there are none. Menu cursors are held through handles, so a deleted one reads as null until
 * it is removed.
 */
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
    // Empty slots, hidden objects and objects that are not char refs are passed over; the rest go
    // out in the group's object order.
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
  // The old layer is let go first, so a repeated load starts without one.
  ForgetLayer();
  PLevel* level = GetLevel();
  IRenderQueueContainer* queues =
      level != nullptr ? LevelContents().GetScreenRenderQueues(*level) : nullptr;
  if (GetSettings()->GetLoadLayerDictionary() != 0 && level != nullptr &&
      level->GetLayerDictionary() != nullptr) {
    // A layer found in the dictionary is used as it is and no file is read. Without a match
    // control falls through to the new group below.
    if (PLayer* layer = level->GetLayerDictionary()->TakeLayer(GetFileName())) {
      SetLayerOnly(layer);
      layer->SetLevel(level, queues);
      return;
    }
  }
  PScreenGroup* group = PScreenGroup::Create(GetFileName());
  SetLayerOnly(group);
  // The group is attached and bound to its level before the file is read, because LoadLayerFile is
  // handed only the reference. Without a level the group stays empty and gets null queues.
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
  // Stored before the loop so that a layer asking for the last frame time while it moves gets this
  // frame's value.
  m_lastFrameTime = dt;
  for (int i = 0; i < m_refs.GetCount(); ++i) {
    m_refs[i]->FrameMove(dt);
  }
}

void PLevelScreens::FinalCleanup() {
  // The references are cleaned up but stay in the list; the destructor deletes them. Camera, world
  // and cursors are dropped last, so they can still be reached during the layers' clean-up.
  for (int i = 0; i < m_refs.GetCount(); ++i) {
    m_refs[i]->FinalCleanup();
  }
  PDNode::FinalCleanup();
  m_screenCamera = nullptr;
  m_screenWorld = nullptr;
  m_menuCursors.clear();
}

void PLevelScreens::AddMenuCursor(PStateMachine* cursor, PController* controller) {
  if (cursor != nullptr) {
    m_menuCursors.push_back(MenuCursor{PNodeHandle<PStateMachine>(cursor), controller});
  }
}

void PLevelScreens::RemoveMenuCursor(PStateMachine* cursor) {
  std::erase_if(m_menuCursors, [cursor](const MenuCursor& entry) {
    // Entries whose cursor has been deleted are swept out too, so indices may shift by more than
    // one after a single removal.
    return entry.cursor.Get() == cursor || entry.cursor.Get() == nullptr;
  });
}

void PLevelScreens::SetMenuCursorController(PStateMachine* cursor, PController* controller) {
  for (MenuCursor& entry : m_menuCursors) {
    if (entry.cursor.Get() == cursor) {
      entry.controller = controller;
    }
  }
}

PStateMachine* PLevelScreens::GetMenuCursor(int index) const {
  // An index out of range gives null, just as a deleted cursor does, so null does not mark the end
  // of the list.
  return index >= 0 && index < GetMenuCursorCount() ? m_menuCursors[std::size_t(index)].cursor.Get()
                                                    : nullptr;
}

PStateMachine* PLevelScreens::GetMenuCursorByController(PController* controller) const {
  for (const MenuCursor& entry : m_menuCursors) {
    // Deleted cursors are skipped rather than ending the search. A null controller finds the first
    // live cursor registered without one.
    if (entry.controller == controller && entry.cursor.Get() != nullptr) {
      return entry.cursor.Get();
    }
  }
  return nullptr;
}

int PLevelScreens::ScreenToLayer(const PVec2& screen, PVec3& out) const {
  // Set first, so that every failing return below leaves the origin in out.
  out = PVec3{0.0f, 0.0f, 0.0f};
  PMatrix vp;
  PVec2 size;
  if (!LevelContents().GetDrawTransform(GetScreenCamera(), vp, size)) {
    return 0;
  }
  // On the plane z = 0 the projection is a plane-to-plane map: (x, y, 1) H = w (u, v, 1), with
  // H's rows the x, y and constant rows of the view-projection (columns x, y and w).
  const float* m = vp.m;
  const float h[3][3] = {{m[0], m[1], m[3]}, {m[4], m[5], m[7]}, {m[12], m[13], m[15]}};
  // These three cofactors form the first row of the inverse and also give the determinant.
  const float c00 = h[1][1] * h[2][2] - h[1][2] * h[2][1];
  const float c01 = h[0][2] * h[2][1] - h[0][1] * h[2][2];
  const float c02 = h[0][1] * h[1][2] - h[0][2] * h[1][1];
  const float det = h[0][0] * c00 + h[1][0] * c01 + h[2][0] * c02;
  // A zero determinant means the plane z = 0 is seen edge-on, so a pixel has no single point on
  // it.
  if (det == 0.0f) {
    return 0;
  }
  // This is the adjugate, the inverse still multiplied by det. The division is left out because
  // the common factor cancels when q is divided by q[2].
  const float inverse[3][3] = {
      {c00, c01, c02},
      {h[1][2] * h[2][0] - h[1][0] * h[2][2], h[0][0] * h[2][2] - h[0][2] * h[2][0],
       h[0][2] * h[1][0] - h[0][0] * h[1][2]},
      {h[1][0] * h[2][1] - h[1][1] * h[2][0], h[0][1] * h[2][0] - h[0][0] * h[2][1],
       h[0][0] * h[1][1] - h[0][1] * h[1][0]}};
  // Pixels become -1 to 1 with y turned upwards. On an 800 by 600 screen, (400, 300) gives (0, 0)
  // and (600, 150) gives (0.5, 0.5).
  const float ndc[3] = {screen.x / size.x * 2.0f - 1.0f, 1.0f - screen.y / size.y * 2.0f, 1.0f};
  float q[3] = {0.0f, 0.0f, 0.0f};
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 3; ++k) {
      q[j] += ndc[k] * inverse[k][j];
    }
  }
  // The ray runs parallel to the plane and never meets it.
  if (q[2] == 0.0f) {
    return 0;
  }
  // The point's w must be positive: in front of the camera.
  const float w = 1.0f / q[2];
  const float x = q[0] * w, y = q[1] * w;
  // The sign of q[2] cannot decide this, as it also carries the sign of det. The w is therefore
  // worked out again from the point itself and the original matrix.
  if (!(x * m[3] + y * m[7] + m[15] > 0.0f)) {
    return 0;
  }
  out = PVec3{x, y, 0.0f};
  return 1;
}

int PLevelScreens::LayerToScreen(const PVec3& point, PVec2& out) const {
  PMatrix vp;
  PVec2 size;
  if (!LevelContents().GetDrawTransform(GetScreenCamera(), vp, size)) {
    return 0;
  }
  const float* m = vp.m;
  float clip[4];
  for (int j = 0; j < 4; ++j) {
    // The point is a row vector with an implied fourth component of 1, which is why m[12] to m[15]
    // are added unscaled.
    clip[j] = point.x * m[j] + point.y * m[4 + j] + point.z * m[8 + j] + m[12 + j];
  }
  // Guards the divisions below and rejects NaN as well. Unlike ScreenToLayer, a failure leaves out
  // untouched.
  if (!(clip[3] > 0.0f)) {
    return 0;
  }
  // Undoes the mapping in ScreenToLayer: on 800 by 600, clip x and y of 1 with w 2 give 0.5 each,
  // hence pixel (600, 150).
  out =
      PVec2{(clip[0] / clip[3] * 0.5f + 0.5f) * size.x, (0.5f - clip[1] / clip[3] * 0.5f) * size.y};
  return 1;
}

void PLevelScreens::SetMenuCursorsState(int state) {
  for (const MenuCursor& entry : m_menuCursors) {
    if (PStateMachine* cursor = entry.cursor.Get()) {
      cursor->SetStateIndex(state);
    }
  }
}

void PLevelScreens::OnAspectRatioChanged() {
  ThrowEventId(kAspectEventGroup, eScreenAspectRatioChanged, this, nullptr);
}
