/*
 * Ties a script instance to a node and passes events, activation and reloads on to it. Targets are
 * kept twice: as names, which are streamed and written to XML, and as nodes, which InitOnce looks
 * up in the group from those names. InitOnce also creates the script instance, and PostInitOnce
 * then calls into it. Changes of the active flag after initialisation make the parent group
 * refresh its active nodes.
 */
#include "engine/PBehaviour.h"

#include <tinyxml.h>

#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PXmlNodes.h"

PNODE_DESCRIPTION(PBehaviour) {
  static constexpr PClassRow kRows[] = {
      Attr::Node<&PBehaviour::GetEntityNode>("EntityNode"),
      Attr::NodeList<&PBehaviour::GetTargets, &PBehaviour::AddTarget>("Targets"),
      Attr::Node<&PBehaviour::GetTarget>("Target"),
      Script::Action<&PBehaviour::ReloadScript>("ReloadScript"),
      Script::Action<&PBehaviour::EventIn>("EventIn"),
      Attr::Property<ATTRTYPE_BOOL, "Active", &PBehaviour::GetActive, &PBehaviour::SetActive>(),
      Attr::Property<ATTRTYPE_STRING, "ScriptClassName", &PBehaviour::GetScriptClassName,
                     &PBehaviour::SetScriptClassName>()
          .SetterFirst()
          .Listed(0),
      Script::Action<&PBehaviour::AddTarget>("AddTarget"),
      Script::Action<&PBehaviour::RemoveTarget>("RemoveTarget"),
      Script::Action<&PBehaviour::RemoveAllTargets>("RemoveAllTargets"),
      Script::Action<&PBehaviour::AddTargetName>("AddTargetName"),
      Script::Action<&PBehaviour::SetTargetName>("SetTargetName"),
      Script::Method<&PBehaviour::GetTargetName>("GetTargetName"),
      Script::Method<&PBehaviour::GetTargets>("GetTargets"),
      Script::Method<&PBehaviour::GetTarget>("GetTarget"),
      Script::Action<&PBehaviour::SetOwner>("SetOwner"),
      Script::Method<&PBehaviour::GetOwner, PBehaviour>("GetOwner"),
      Script::Method<&PBehaviour::IsOwned>("IsOwned"),
      Script::Method<&PBehaviour::GetID>("GetID"),
      Script::Method<&PBehaviour::GetEntityNode, PNode>("GetEntityNode"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Behaviour",
      .rows = kRows,
  };
};
PNODE_DEFINE(PBehaviour);

PBehaviour::PBehaviour() { SetFrameMoveMode(kFrameMove); }

PBehaviour::~PBehaviour() = default;

// Copies the script class name alone; targets, target names and the active flag stay behind. A
// target of another type comes back unchanged.
PNode* PBehaviour::Clone(PNode* target) {
  if (target == nullptr) {
    PBehaviour* copy = new PBehaviour;
    copy->SetName("instBehaviour");
    target = copy;
  }
  if (target->IsOfType(PBehaviour::s_typeId)) {
    static_cast<PBehaviour*>(target)->m_scriptClassName = m_scriptClassName;
  }
  return target;
}

// An unowned behaviour is handed to the owner itself, ignoring target; an owned one is cloned
// first. Null means target was not a behaviour, and no owner is set then.
PBehaviour* PBehaviour::CloneForOwner(PBehaviour* target, PNode* owner) {
  PBehaviour* result = this;
  if (IsOwned()) {
    PNode* copy = Clone(target);
    if (copy == nullptr || !copy->IsOfType(PBehaviour::s_typeId)) {
      return nullptr;
    }
    result = static_cast<PBehaviour*>(copy);
  }
  result->SetOwner(owner);
  return result;
}

void PBehaviour::FinalCleanup() {
  // Deactivating comes first, while the script instance still exists and the base class has not
  // been cleaned up.
  SetActive(false);
  m_script.Cleanup();
  PDNode::FinalCleanup();
}

int PBehaviour::GetStreamSize(PStream* stream) {
  // Must cover what WriteToStream writes: the base data, then the target names.
  return PDNode::GetStreamSize(stream) + m_targetNames.GetStreamSize();
}

int PBehaviour::WriteToStream(PStream* stream) {
  PDNode::WriteToStream(stream);
  m_targetNames.Write(stream);
  return 1;
}

int PBehaviour::ReadFromStream(PStream* stream) {
  if (PDNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  return m_targetNames.Read(stream) ? 1 : 0;
}

int PBehaviour::WriteXml(TiXmlElement* element) {
  const int result = PDNode::WriteXml(element);
  if (result != 0 && !m_targetNames.IsEmpty()) {
    return WriteXmlAttribute("TargetNames", m_targetNames, element) ? 1 : 0;
  }
  return result;
}

// Target names are read even if the base class answers 0, but the result is the base's alone.
int PBehaviour::ReadXml(TiXmlElement* element) {
  const int result = PDNode::ReadXml(element);
  if (element != nullptr) {
    if (TiXmlElement* names = element->FirstChildElement("TargetNames")) {
      ReadStringArrayFromElement(names, m_targetNames);
    }
  }
  return result;
}

const char* PBehaviour::DumpInto(PString& text) {
  if (PDNode* entity = m_entity.Get()) {
    text.AppendFormat("Entity: '%s'\n", entity->GetName());
    // GetAttribute returns an untyped pointer, so the type is checked before it is read as
    // characters.
    if (entity->GetAttributeType("CharRefName") == ATTRTYPE_STRING) {
      const char* charRef = static_cast<const char*>(entity->GetAttribute("CharRefName"));
      if (charRef != nullptr && charRef[0] != '\0') {
        text.AppendFormat("Entity CharRef: '%s'\n", charRef);
      }
    }
  }
  if (!m_scriptClassName.IsEmpty()) {
    text.AppendFormat("ScriptClassName: '%s'\n", m_scriptClassName.c_str());
  }
  return PDNode::DumpInto(text);
}

void PBehaviour::InitOnce(PDNode* group) {
  PDNode::InitOnce(group);
  if (group != nullptr) {
    // Names the group does not know are skipped. This runs before the script instance is created,
    // so its construction already finds the targets in place.
    for (int i = 0; i < m_targetNames.GetCount(); ++i) {
      if (PNode* node = group->GetNodeByName(m_targetNames[i].c_str())) {
        AddTarget(node);
      }
    }
  }
  if (!m_scriptClassName.IsEmpty()) {
    m_script.CreateInstance(m_scriptClassName.c_str(), this);
  }
}

void PBehaviour::PostInitOnce(PDNode* group) { m_script.CallMethod("PostInitOnce"); }

void PBehaviour::EventIn(const char* name, PDNode* sender) {
  // A nonzero answer from the script consumes the event; otherwise the base class handles it.
  if (m_script.CallEventMethod("EventIn", name, sender) != 0) {
    return;
  }
  PDNode::EventIn(name, sender);
}

void PBehaviour::SetActive(bool active) {
  const int flag = active ? 1 : 0;
  if (flag == m_active) {
    return;
  }
  m_active = flag;
  // Before initialisation the flag is just stored, with no activation call and no group refresh.
  if (!IsInitialized()) {
    return;
  }
  if (flag != 0) {
    OnActivate();
  } else {
    OnDeactivate();
  }
}

void PBehaviour::OnActivate() {
  // Set again for callers that come here without SetActive, so the flag is right before the group
  // refreshes.
  m_active = 1;
  if (PDNode* group = GetParentGroup()) {
    group->RefreshActiveNodes();
  }
}

void PBehaviour::OnDeactivate() {
  m_active = 0;
  if (PDNode* group = GetParentGroup()) {
    group->RefreshActiveNodes();
  }
}

void PBehaviour::AddTarget(PNode* node) { m_targets.Add(node); }

void PBehaviour::RemoveTarget(PNode* node) { m_targets.Remove(node); }

// Appends rather than replaces: setting "a", "b", "a" leaves "a", "b", and GetTargetName answers
// "a". The node itself is not looked up here.
void PBehaviour::SetTargetName(const char* name) {
  if (!m_targetNames.Contains(name)) {
    m_targetNames.Add(name);
  }
}

const char* PBehaviour::GetTargetName() const {
  return m_targetNames.IsEmpty() ? nullptr : m_targetNames[0].c_str();
}

// Entity "door" and behaviour "open" give "door_open"; without an entity the result is "open".
PString PBehaviour::GetFullName() const {
  PString name;
  if (PDNode* entity = m_entity.Get()) {
    name.Append(entity->GetName());
    name.Append("_");
  }
  name.Append(GetName());
  return name;
}

void PBehaviour::ReloadScript() {
  if (PDNode* group = GetParentGroup()) {
    // The modules are reinitialised before the old instance is dropped and a new one made, so the
    // new one comes from the reloaded code.
    group->ReinitScriptModules();
  }
  m_script.Cleanup();
  m_script.CreateInstance(m_scriptClassName.c_str(), this);
  // The new instance has not had this call yet. InitOnce is not repeated, so the targets stay as
  // they are.
  m_script.CallMethod("PostInitOnce");
}
