/*
 * Keeps one child object of a switch visible and lets a level-of-detail switch pick that child
 * from a distance. Selections by name, event, stream, clone or distance end in SetWhich, which
 * stores the index, pushes visibility down to the child objects and then throws the events, so
 * listeners meet the new state. The level-of-detail part turns its thresholds into an index and
 * leaves the rest to the switch.
 */
#include "scene/nodes/PObjSwitch.h"

#include <cstring>

#include "render/stream/PStream.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "render/rw/RpUserDataArray.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/ICharacters.h"

PNODE_DESCRIPTION(PObjSwitch) {
  static constexpr PClassRow kRows[] = {
      Script::Method<&PObjSwitch::SetWhichByName>("SetWhichByName"),
      Attr::Property<ATTRTYPE_INT, "Which", &PObjSwitch::GetWhich, &PObjSwitch::SetWhich>()
          .SetterFirst(),
  };
  static constexpr PClassDescription kDescription{.typeName = "ObjSwitch", .rows = kRows};
};
PNODE_DEFINE(PObjSwitch);

PNODE_DESCRIPTION(PObjLOD) {
  static constexpr PClassRow kRows[] = {
      Script::Action<&PObjLOD::SetThreshold>("SetThreshold"),
      Script::Method<&PObjLOD::GetThreshold>("GetThreshold"),
      Script::Method<&PObjLOD::GetThresholdCount>("GetThresholdCount"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ObjLOD", .rows = kRows};
};
PNODE_DEFINE(PObjLOD);

// ---------------------------------------------------------------------------------------
// Switch

void PObjSwitch::ApplyChildVisibility() {
  const int visible = GetVisible();
  for (int i = 0; i < GetNumChildObjects(); ++i) {
    if (PObject* child = GetChildObject(i)) {
      // The call is virtual: a child that is itself a switch takes the value as its own flag and
      // shows just its own selected child.
      child->SetVisibleIncludeChilds(i == m_which ? visible : 0);
    }
  }
}

// Selecting the current index again is not filtered out: visibility is applied anew and the events
// are thrown again.
void PObjSwitch::SetWhich(int n) {
  m_which = n;
  ApplyChildVisibility();
  NotifySwitched();
}

void PObjSwitch::NotifySwitched() {
  // Copied before "switched" is thrown, so a listener that selects another child during it does
  // not change which index this call reports in the second event.
  const int n = m_which;
  ThrowEventFrom("switched", this);
  if (HasEventIdListeners(eObjectEvent::eObjSwitchChanged) ||
      HasEventGroupListeners(eObjectEvent::kGroupId)) {
    const bool inside = n >= 0 && n < GetNumChildObjects() && GetChildObject(n) != nullptr;
    PStringEventParameter parameter(inside ? GetChildObject(n)->GetName() : "");
    ThrowEventId(eObjectEvent::kGroupId, eObjectEvent::eObjSwitchChanged, this, &parameter);
  }
}

int PObjSwitch::SetWhichByName(const char* name) {
  if (name == nullptr) {
    return -1;
  }
  for (int i = 0; i < GetNumChildObjects(); ++i) {
    PObject* child = GetChildObject(i);
    if (child != nullptr && std::strcmp(child->GetName(), name) == 0) {
      SetWhich(i);
      return i;
    }
  }
  return -1;
}

// Leaves m_which alone, so the next ApplyChildVisibility overrides what was shown or hidden here.
void PObjSwitch::ShowChild(int index, int on) {
  if (index < 0 || index >= GetNumChildObjects()) {
    return;
  }
  if (PObject* child = GetChildObject(index)) {
    child->SetVisibleIncludeChilds(on != 0 ? GetVisible() : 0);
  }
}

void PObjSwitch::SetVisibleIncludeChilds(int visible) {
  // The own flag must be stored first, because ApplyChildVisibility reads it back through
  // GetVisible.
  SetVisible(visible);
  ApplyChildVisibility();
}

void PObjSwitch::InitOnce(PDNode* group) {
  ApplyChildVisibility();
  PObject::InitOnce(group);
}

void PObjSwitch::EventIn(const char* name, PDNode* sender) {
  static constexpr char kWhich[] = "Which ";
  // The compared length is 6, the prefix without its terminator: "Which Door" passes "Door" on.
  // The event is used up even when no child has that name.
  if (name != nullptr && std::strncmp(name, kWhich, sizeof kWhich - 1) == 0) {
    SetWhichByName(name + sizeof kWhich - 1);
    return;
  }
  PObject::EventIn(name, sender);
}

PNode* PObjSwitch::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PObject::Clone(target);
  // Comes after the PObject cloning, since the target's child objects have to exist before one can
  // be shown. A negative index leaves the target's own selection.
  if (m_which >= 0 && target->IsOfType(PObjSwitch::s_typeId)) {
    static_cast<PObjSwitch*>(target)->SetWhich(m_which);
  }
  return target;
}

// The 4 bytes are the int32 that WriteToStream appends; both must change together.
int PObjSwitch::GetStreamSize(PStream* stream) { return PObject::GetStreamSize(stream) + 4; }

int PObjSwitch::WriteToStream(PStream* stream) {
  PObject::WriteToStream(stream);
  stream->WriteInt(m_which);
  return 1;
}

int PObjSwitch::ReadFromStream(PStream* stream) {
  if (PObject::ReadFromStream(stream) == 0) {
    return 0;
  }
  const std::int32_t which = stream->ReadInt();
  // Tested before the value is used, so a record that ends early leaves the selection as it was.
  if (stream->HasError()) {
    return 0;
  }
  if (which >= 0) {
    SetWhich(which);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Level of detail

PNode* PObjLOD::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PObjSwitch::Clone(target);
  if (target->IsOfType(PObjLOD::s_typeId)) {
    m_thresholds.AppendTo(static_cast<PObjLOD*>(target)->m_thresholds);
  }
  return target;
}

void PObjLOD::InitOnce(PDNode* group) {
  // The object's own group comes first; the argument serves only when it has none.
  PDNode* parent = GetParentGroup() != nullptr ? GetParentGroup() : group;
  if (parent != nullptr && parent->IsOfType(PGroup::s_typeId)) {
    if (PGroup* character = static_cast<PGroup*>(parent)->GetCharacter()) {
      Characters().RegisterLOD(character, this);
    }
  }
  PObjSwitch::InitOnce(group);
}

// Returning 1 ends the array loop in PObject::InitOnce, 0 lets it try the next array.
int PObjLOD::ReadUserData(RpUserDataArray* array, const char* name) {
  if (PObject::ReadUserData(array, name) != 0) {
    return 1;
  }
  if (array == nullptr || name == nullptr || !m_thresholds.IsEmpty() ||
      std::strcmp(name, "thresholds") != 0 ||
      RpUserDataArray::GetFormat(array) != RpUserDataArray::kFormatFloat) {
    return 0;
  }
  for (int i = 0; i < RpUserDataArray::GetCount(array); ++i) {
    m_thresholds.Add(RpUserDataArray::GetFloat(array, i));
  }
  return 1;
}

int PObjLOD::SelectByDistance(float distance, int apply) {
  const int n = m_thresholds.GetCount();
  if (n == 0) {
    PSettings* settings = GetSettings();
    if (settings != nullptr &&
        (settings->GetLoadCharBinaries() != 0 || settings->IsMobilePlatform())) {
      if (apply != 0) {
        SetWhich(0);
      }
    }
    return 0;
  }
  int level = 0;
  // With thresholds 10, 20, 40 and four child objects, distance 20 gives level 1 (10 is below it,
  // 20 is not) and distance 50 gives level 3 without the loop.
  if (m_thresholds[n - 1] < distance) {
    level = n;
  } else {
    while (level < n && m_thresholds[level] < distance) {
      ++level;
    }
  }
  const int last = GetNumChildObjects() - 1;
  // Three child objects cap level 3 at 2; without child objects last is -1, which selects nothing.
  if (level > last) {
    level = last;
  }
  if (apply != 0) {
    SetWhich(level);
  }
  return level;
}

float PObjLOD::GetMaxDistance() const {
  return m_thresholds.IsEmpty() ? 100.0f : m_thresholds[m_thresholds.GetCount() - 1];
}

float PObjLOD::GetThreshold(int index) const {
  return index >= 0 && index < m_thresholds.GetCount() ? m_thresholds[index] : 0.0f;
}

// The order is not checked here, while SelectByDistance counts on ascending values, so a caller
// must keep each threshold between its neighbours.
void PObjLOD::SetThreshold(int index, float distance) {
  if (index >= 0 && index < m_thresholds.GetCount()) {
    m_thresholds[index] = distance;
  }
}
