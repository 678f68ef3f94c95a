/*
 * Places screen objects sideways according to the aspect ratio. InitOnce gathers the targets, lays
 * them out and starts listening to the level screens; each aspect change then runs Apply again,
 * until FinalCleanup stops it. Apply overwrites the current offset with the scaled result, so the
 * custom offset is kept apart as the unscaled source.
 */
#include "ui/menu/PWidescreenLayoutOffset.h"

#include "ui/menu/PMenuHelper.h"

#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PWidescreenLayoutOffset) {
  using T = PWidescreenLayoutOffset;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::GetOffsetType, &T::SetOffsetType>("OffsetType").Listed(1),
      Attr::Property<ATTRTYPE_FLOAT, "Offset", &T::GetOffset, &T::SetOffset>().SetterFirst().Listed(
          2),
      Script::Method<&T::GetOffsetType>("GetOffsetType"),
      Script::Action<&T::SetOffsetType>("SetOffsetType"),
  };
  static constexpr PClassDescription kDescription{.typeName = "WidescreenLayoutOffset",
                                                  .rows = kRows};
};
PNODE_DEFINE(PWidescreenLayoutOffset);

namespace {

using T = PWidescreenLayoutOffset;
constexpr float kNarrowAspect = 1.3333334f;
// 16/9 minus 4/3, the range over which the scale runs from 0 to 1.
constexpr float kAspectSpan = 0.44444442f;

}  // namespace

PNode* PWidescreenLayoutOffset::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](const T& self, T& copy) {
    copy.m_offsetType = self.m_offsetType;
    copy.m_offset = self.m_offset;
    if (copy.IsInitialized()) {
      copy.Apply();
    }
    copy.m_customOffset = self.m_customOffset;
  });
}

// The value lasts only for types that don't set their own: with kLeft or kRight, Apply replaces it
// by the fixed offset.
void PWidescreenLayoutOffset::SetOffset(float offset) {
  m_offset = offset;
  m_customOffset = offset;
  if (IsInitialized()) {
    Apply();
  }
}

void PWidescreenLayoutOffset::Apply() {
  switch (m_offsetType) {
    case kLeft:
      m_offset = -kOffset;
      break;
    case kRight:
      m_offset = kOffset;
      break;
    case kCustom:
      m_offset = m_customOffset;
      break;
    default:
      break;
  }
  const float aspect = GetSettings()->GetScreenAspectRatio();
  // Linear and not clamped: kRight at 16:10 gives 0.301 * (1.6 - 1.3333) / 0.4444, about 0.181; a
  // screen narrower than 4:3 flips the sign.
  m_offset = m_offset * (aspect - kNarrowAspect) / kAspectSpan;
  const bool wide = GetSettings()->IsWideScreen();
  for (PObject* object : m_layoutTargets) {
    if (object == nullptr) {
      continue;
    }
    // A switch only changes its shown child and keeps its own position.
    if (object->IsOfType(PObjSwitch::s_typeId)) {
      static_cast<PObjSwitch*>(object)->SetWhichByName(wide ? "wide" : "normal");
      continue;
    }
    PVec3 position = object->GetPosition();
    // Set rather than added, so repeated layouts don't pile up and an object listed twice ends in
    // the same place.
    position.x = m_offset;
    object->SetPosition(position);
  }
}

void PWidescreenLayoutOffset::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  m_customOffset = m_offset;
  m_layoutTargets.Clear();
  PDNode* parent = GetParentGroup();
  PNode* named = parent != nullptr ? parent->GetNodeByName(GetName()) : nullptr;
  // The lookup uses the behaviour's own name, so it may find the behaviour itself.
  if (named != nullptr && named != this && named->IsOfType(PObject::s_typeId)) {
    m_layoutTargets.Add(static_cast<PObject*>(named));
  }
  for (PNode* target : GetTargets()) {
    if (target != nullptr && target->IsOfType(PObject::s_typeId)) {
      m_layoutTargets.Add(static_cast<PObject*>(target));
    }
  }
  Apply();
  if (PLevelScreens* screens = GetCurrentLevelScreens()) {
    screens->RegisterEventIdListener(PLevelScreens::eScreenAspectRatioChanged, this);
    m_listenedScreens = screens;
  }
}

void PWidescreenLayoutOffset::FinalCleanup() {
  // Uses the screens registered with in InitOnce, since the current level's may differ by now.
  if (PDNode* screens = m_listenedScreens.Get()) {
    screens->DeregisterEventIdListener(PLevelScreens::eScreenAspectRatioChanged, this);
  }
  m_listenedScreens = nullptr;
  m_layoutTargets.Clear();
  PBehaviour::FinalCleanup();
}

int PWidescreenLayoutOffset::OnEvent(int groupId, int eventId, PDNode* sender,
                                     PEventParameter* parameter) {
  if (eventId == PLevelScreens::eScreenAspectRatioChanged) {
    Apply();
    return 1;
  }
  return ThrowEventId(groupId, eventId, sender, parameter);
}
