/*
 * Two nodes turn a physics actor's health into something visible: one swaps the actor for a damage
 * variant among its children, the other writes a pooled string into an attribute of other nodes.
 * Both find their actor in PostInitOnce, register for its health events and for the level physics'
 * reset, and apply the actor's current health once. From then on OnEvent drives them, with a reset
 * taken as health 1.0. FinalCleanup takes the registrations back through handles, since the actor
 * or the physics may be gone by then.
 */
#include "physics/level/PActorHealthSwitch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/PMath.h"
#include "engine/PAttributeTypes.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "gfx/PMaterial.h"
#include "gfx/PTexture.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "render/rw/RwTexture.h"

namespace {

// A missing parameter, or one that is no float, yields the fallback; both callers pass 1.0, full
// health.
float HealthOf(PEventParameter* parameter, float otherwise) {
  PFloatEventParameter* value = parameter != nullptr ? parameter->AsFloatParameter() : nullptr;
  return value != nullptr ? value->GetValue() : otherwise;
}

// Attributes through which a level could make script code run: never written for a level
// that players made.
bool RunsScripts(const char* attribute) {
  // The first two tests match anywhere in the name, so "OnHitScript" counts; the last three need
  // the whole name.
  return std::strstr(attribute, "Script") != nullptr ||
         std::strstr(attribute, "script") != nullptr || std::strcmp(attribute, "Command") == 0 ||
         std::strcmp(attribute, "Commands") == 0 || std::strcmp(attribute, "DisplayEvents") == 0;
}

// The attribute of that name set from its text form: strings as they are, numbers and flags
// parsed; other kinds are not written. False when nothing was written.
bool SetFromText(PNode* node, const char* attribute, const char* text) {
  PNodeFactory& factory = *GetNodeFactory();
  switch (factory.GetAttributeType(node, attribute)) {
    case ATTRTYPE_STRING:
      return factory.SetAttribute(node, attribute, text) != 0;
    case ATTRTYPE_INT:
    case ATTRTYPE_BOOL: {
      // strtol stops at the first character that is no digit: "12abc" gives 12 and "abc" gives 0.
      // Flags are passed on as an int too.
      const int value = int(std::strtol(text, nullptr, 10));
      return factory.SetAttribute(node, attribute, &value) != 0;
    }
    case ATTRTYPE_FLOAT: {
      const float value = std::strtof(text, nullptr);
      // strtof accepts "nan" and "inf" and overflows "1e999" to infinity, so the parsed value is
      // tested before it reaches the node.
      if (!AllFinite(&value, 1)) {
        PENGINE_ERROR(
            "health attribute setter: '%s' of %s '%s' refused '%.100s', not a finite "
            "number (the value stays)",
            attribute, node->GetTypeName(), node->GetName(), text);
        return false;
      }
      return factory.SetAttribute(node, attribute, &value) != 0;
    }
    default:
      return false;
  }
}

}  // namespace

PNODE_DESCRIPTION(PActorHealthSwitch) {
  static constexpr PClassDescription kDescription{.typeName = "ActorHealthSwitch"};
};
PNODE_DEFINE(PActorHealthSwitch);

PNODE_DESCRIPTION(PActorHealthAttributeSetter) {
  using C = PActorHealthAttributeSetter;
  // One entry of a list, growing it to the index first; a negative index changes nothing.
  template <auto List>
  static void SetText(C & c, int index, const char* text) {
    if (index < 0) {
      PENGINE_WARNING("%s: list index %d is negative; nothing is set", c.GetName(), index);
      return;
    }
    (c.*List).SetAt(index, text);
  }
  static void SetThreshold(C & c, int index, float value) {
    if (index < 0) {
      PENGINE_WARNING("%s: list index %d is negative; nothing is set", c.GetName(), index);
      return;
    }
    // Grows the list when the index lies past its end, so a script can fill the thresholds one by
    // one.
    c.m_healthThresholds.SetAtGrow(index, value);
  }
  static PStringArray& TargetNodeNames(C & c) { return c.m_targetNodeNames; }
  static PStringArray& StringPool(C & c) { return c.m_stringPool; }
  static PStdArray<float>& Thresholds(C & c) { return c.m_healthThresholds; }
  // Scripts read a list as a whole but write it one entry at a time by index. These setters only
  // change the stored data: the targets get a new text when the selected index next changes.
  static constexpr PClassRow kRows[] = {
      Attr::String<&C::m_actorName, &C::m_actorName>("ActorName").Listed(1),
      Attr::StringList<&C::m_targetNodeNames, &C::m_targetNodeNames>("TargetNodeNames").Listed(2),
      Attr::String<&C::m_targetAttributeName, &C::m_targetAttributeName>("TargetAttributeName")
          .Listed(3),
      Attr::StringList<&C::m_stringPool, &C::m_stringPool>("StringPool").Listed(4),
      Attr::FloatList<&C::m_healthThresholds, &C::m_healthThresholds>("HealthThresholds").Listed(5),
      Script::Method<&TargetNodeNames>("GetTargetNodeNames"),
      Script::Action<&SetText<&C::m_targetNodeNames>>("SetTargetNodeNames"),
      Script::Method<&C::m_targetAttributeName>("GetTargetAttributeName"),
      Script::Action<&C::m_targetAttributeName>("SetTargetAttributeName"),
      Script::Method<&C::m_actorName>("GetActorName"),
      Script::Action<&C::m_actorName>("SetActorName"),
      Script::Method<&StringPool>("GetStringPool"),
      Script::Action<&SetText<&C::m_stringPool>>("SetStringPool"),
      Script::Method<&Thresholds>("GetHealthThresholds"),
      Script::Action<&SetThreshold>("SetHealthThresholds"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ActorHealthAttributeSetter",
                                                  .rows = kRows};
};
PNODE_DEFINE(PActorHealthAttributeSetter);

// ---- health switch ----

void PActorHealthSwitch::PostInitOnce(PDNode* group) {
  // The actor is watched before the variants are collected. The table is still empty at the first
  // UpdateSwitch, so that call shows the actor and hides the switch.
  PObjSwitch::PostInitOnce(group);
  PObject* parent = GetParentObject();
  if (parent != nullptr && parent->IsOfType(PPxActor::s_typeId)) {
    auto* actor = static_cast<PPxActor*>(parent);
    m_actor = actor;
    actor->RegisterEventIdListener(ePhysicsEvent::eActorHealthChanged, this);
    UpdateSwitch(actor->GetHealth());
  }
  for (int i = 0; i < GetNumChildObjects(); ++i) {
    PObject* child = GetChildObject(i);
    if (child != nullptr) {
      const PString name(child->GetName());
      // A child named "crack75" gets the key 0.75. The product is formed in double and rounded to
      // float once.
      InsertVariant(float(double(name.GetTrailingNumber()) * 0.01), child);
    }
  }
  if (PLevelPhysics* physics = GetCurrentLevelPhysics()) {
    // The handle remembers which physics was registered with, so that FinalCleanup deregisters
    // from that one even if another is current by then.
    physics->RegisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
    m_listenedPhysics = physics;
  }
}

// Keeps m_keys sorted and m_variants parallel to it: entry i of one belongs to entry i of the
// other. The binary searches here and in FindVariantIndex depend on that order.
void PActorHealthSwitch::InsertVariant(float key, PObject* child) {
  auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
  const auto index = at - m_keys.begin();
  if (at != m_keys.end() && *at == key) {
    m_variants[std::size_t(index)] = child;
    return;
  }
  // The index was taken before this insert, which may move the keys and invalidate the iterator.
  m_keys.insert(at, key);
  m_variants.insert(m_variants.begin() + index, PNodeHandle<PObject>(child));
}

// With keys 0.25, 0.5 and 0.75, a health of 0.6 finds 0.75, exactly 0.5 finds 0.5, and 0.8 finds
// none.
int PActorHealthSwitch::FindVariantIndex(float health) {
  auto at = std::lower_bound(m_keys.begin(), m_keys.end(), health);
  if (at == m_keys.end()) {
    return -1;
  }
  PObject* child = m_variants[std::size_t(at - m_keys.begin())].Get();
  // The table is ordered by level, the switch by child position, so the variant has to be looked
  // up among the current children. A variant that no longer exists or was moved elsewhere gives
  // -1.
  for (int i = 0; i < GetNumChildObjects(); ++i) {
    if (child != nullptr && GetChildObject(i) == child) {
      return i;
    }
  }
  return -1;
}

// Actor and switch are set as opposites on each path, so the intact shape and a damage variant are
// not shown together. Without an actor only the switch changes.
void PActorHealthSwitch::UpdateSwitch(float health) {
  const int index = FindVariantIndex(health);
  PPxActor* actor = m_actor.Get();
  if (index < 0) {
    if (actor != nullptr) {
      actor->SetHidden(0);
    }
    SetVisibleIncludeChilds(0);
    return;
  }
  if (actor != nullptr) {
    actor->SetHidden(1);
  }
  SetVisibleIncludeChilds(1);
  PObjSwitch::SetWhich(index);
}

int PActorHealthSwitch::OnEvent(int groupId, int eventId, PDNode* sender,
                                PEventParameter* parameter) {
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::eActorHealthChanged) {
    // Returning 1 ends the handling here; the base class sees only the events this node doesn't
    // use.
    UpdateSwitch(HealthOf(parameter, 1.0f));
    return 1;
  }
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::ePhysicsReset) {
    // Full health still selects a variant if one has the key 1.0, as a child named "crack100"
    // would.
    UpdateSwitch(1.0f);
    return 1;
  }
  return PObjSwitch::OnEvent(groupId, eventId, sender, parameter);
}

void PActorHealthSwitch::FinalCleanup() {
  PObjSwitch::FinalCleanup();
  if (PPxActor* actor = m_actor.Get()) {
    actor->DeregisterEventIdListener(ePhysicsEvent::eActorHealthChanged, this);
  }
  if (PLevelPhysics* physics = m_listenedPhysics.Get()) {
    physics->DeregisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
  }
  m_listenedPhysics.Reset();
}

// Copies nothing of its own: the clone collects its variants and finds its actor in its own
// PostInitOnce.
PNode* PActorHealthSwitch::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  return PObjSwitch::Clone(target);
}

// ---- health attribute setter ----

PActorHealthAttributeSetter::~PActorHealthAttributeSetter() { ReleaseTextures(); }

// Gives back the one reference held for each entry; the cleared list makes a second call harmless.
void PActorHealthAttributeSetter::ReleaseTextures() {
  for (RwTexture* texture : m_preloaded) {
    RwTexture::Release(texture);
  }
  m_preloaded.clear();
}

// List order decides, so thresholds are meant to fall. With 0.75, 0.5, 0.25 a health of 0.6 gives
// index 1, and 0.1, below them all, gives the last index, 2. In rising order 0.6 would already
// stop at 0.25, index 0.
int PActorHealthAttributeSetter::SelectIndex(float health) const {
  const int count = m_healthThresholds.GetCount();
  for (int i = 0; i < count; ++i) {
    if (health >= m_healthThresholds[i]) {
      return i;
    }
  }
  return count - 1;
}

void PActorHealthAttributeSetter::ApplyIndex(int index) {
  // Health events that stay within one step write nothing. The initial -1 also equals the result
  // for an empty threshold list.
  if (index == m_currentIndex) {
    return;
  }
  // Stored before the checks below, so an index outside the pool or a refused attribute counts as
  // current and is not tried again, or warned about, at each event.
  m_currentIndex = index;
  if (index < 0 || index >= m_stringPool.GetCount()) {
    return;
  }
  const char* attribute = m_targetAttributeName.c_str();
  if (PlayingEditorLevel() && RunsScripts(attribute)) {
    PENGINE_WARNING("health attribute setter '%s': '%s' is not written in a player's level",
                    GetName(), attribute);
    return;
  }
  PDNode* group = GetParentGroup();
  for (int i = 0; i < m_targetNodeNames.GetCount(); ++i) {
    // Targets are looked up by name at each change, so a node that is missing is skipped and the
    // others are still written.
    PNode* node = group != nullptr ? group->GetNodeByName(m_targetNodeNames[i].c_str()) : nullptr;
    if (node != nullptr) {
      SetFromText(node, attribute, m_stringPool[index].c_str());
    }
  }
}

void PActorHealthAttributeSetter::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  PDNode* parent = GetParentGroup();
  PNode* found = parent != nullptr ? parent->GetNodeByName(m_actorName.c_str()) : nullptr;
  // Without the named actor the node stays idle: no events, no reset listener and no preloaded
  // textures.
  if (found == nullptr || !found->IsOfType(PPxActor::s_typeId)) {
    return;
  }
  auto* actor = static_cast<PPxActor*>(found);
  m_actor = actor;
  actor->RegisterEventIdListener(ePhysicsEvent::eActorHealthChanged, this);
  UpdateFromHealth(actor->GetHealth());
  if (PLevelPhysics* physics = GetCurrentLevelPhysics()) {
    physics->RegisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
    m_listenedPhysics = physics;
  }
  PreloadTextures();
}

// Holding the references keeps the pool's textures loaded, so that a health change needn't read
// them from disk during play.
void PActorHealthAttributeSetter::PreloadTextures() {
  PDNode* group = GetParentGroup();
  for (int i = 0; i < m_targetNodeNames.GetCount() && group != nullptr; ++i) {
    PNode* node = group->GetNodeByName(m_targetNodeNames[i].c_str());
    if (node == nullptr || !node->IsOfType(PMaterial::s_typeId)) {
      continue;
    }
    for (int j = 0; j < m_stringPool.GetCount(); ++j) {
      const char* name = m_stringPool[j].c_str();
      // The pool may hold texts that name no texture file; those are passed over.
      if (!TextureFileExists(name, nullptr)) {
        continue;
      }
      if (RwTexture* texture = LoadCharacterTexture(name)) {
        m_preloaded.push_back(texture);
      }
    }
    // One material is enough: the pool is the same for every target, and going on would take a
    // second reference to each texture.
    return;
  }
}

int PActorHealthAttributeSetter::OnEvent(int groupId, int eventId, PDNode* sender,
                                         PEventParameter* parameter) {
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::eActorHealthChanged) {
    UpdateFromHealth(HealthOf(parameter, 1.0f));
    return 1;
  }
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::ePhysicsReset) {
    UpdateFromHealth(1.0f);
    return 1;
  }
  return PBehaviour::OnEvent(groupId, eventId, sender, parameter);
}

void PActorHealthAttributeSetter::FinalCleanup() {
  // The base class cleans up first; m_actor is still set afterwards and is needed to deregister.
  PBehaviour::FinalCleanup();
  if (PPxActor* actor = m_actor.Get()) {
    actor->DeregisterEventIdListener(ePhysicsEvent::eActorHealthChanged, this);
  }
  if (PLevelPhysics* physics = m_listenedPhysics.Get()) {
    physics->DeregisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
  }
  m_listenedPhysics.Reset();
}

PNode* PActorHealthAttributeSetter::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PBehaviour::Clone(target);
  // The caller may pass a target of another type, which gets only the base class's part.
  if (target->IsOfType(PActorHealthAttributeSetter::s_typeId)) {
    auto& to = static_cast<PActorHealthAttributeSetter&>(*target);
    for (int i = 0; i < m_targetNodeNames.GetCount(); ++i) {
      // Add appends, so the lists match the source only if the target's were empty. The current
      // index and the textures are not copied: the clone starts at -1, writes its own first value
      // and takes its own references.
      to.m_targetNodeNames.Add(m_targetNodeNames[i].c_str());
    }
    for (int i = 0; i < m_stringPool.GetCount(); ++i) {
      to.m_stringPool.Add(m_stringPool[i].c_str());
    }
    for (int i = 0; i < m_healthThresholds.GetCount(); ++i) {
      to.m_healthThresholds.Add(m_healthThresholds[i]);
    }
    to.m_targetAttributeName = m_targetAttributeName;
    to.m_actorName = m_actorName;
  }
  return target;
}

PPxActor* PActorHealthSwitch::GetWatchedActor() const { return m_actor.Get(); }

// Null when PostInitOnce found no actor of that name in the group.
PPxActor* PActorHealthAttributeSetter::GetWatchedActor() const { return m_actor.Get(); }
