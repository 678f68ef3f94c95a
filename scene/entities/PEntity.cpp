/*
 * Binds an entity built from data to its char ref and passes its behaviours to the group and the
 * character. ReadXml fills the entity from the level's definitions, PreInitOnce puts the ordinary
 * behaviours into the group and looks the char ref up by name, and InitOnce attaches what
 * PreInitOnce left unattached. AttachToCharRef hands over the internal behaviours and sets
 * m_attached, which InitOnce checks. The char ref name is looked up in the parent group, so the
 * entity needs that group before these passes can find anything.
 */
#include "scene/entities/PEntity.h"

#include <tinyxml.h>

#include <cstring>

#include "engine/PAttributeTypes.h"
#include "engine/PConsolePrint.h"
#include "engine/PNodeDescription.h"
#include "engine/PXmlNodes.h"
#include "engine/typenames/PTypeLists.h"
#include "scene/entities/PEntityDefinition.h"
#include "scene/entities/PEntityNames.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/PObject.h"

namespace {

// The type FindCharRef requires of a node before it casts it; the build stops if the lookup gives
// no positive id.
constexpr int kCharRefType = PTypeIdOf("POCharRef");
static_assert(kCharRefType > 0);

// The node state of a cleaned-up node, which attaching sets back to 0.
constexpr int kCleanedUpState = 2;

// AddChildren takes an array of PDNode pointers, and an array of PBehaviour pointers does not
// convert to one, so the pointers are copied into a temporary array.
template <class List>
void AddAllChildren(PGroup* group, List& list) {
  PBaseArray<PDNode> nodes;
  for (int i = 0; i < list.GetCount(); ++i) {
    nodes.Add(list[i]);
  }
  group->AddChildren(nodes);
}

}  // namespace

PNODE_DESCRIPTION(PEntity) {
  // Setting CharRefName, as an attribute or from script, stores only the name; the node is looked
  // up later, in PreInitOnce or InitOnce.
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&PEntity::m_extendedNames, &PEntity::m_extendedNames>("ExtendedEntityNames")
          .Listed(1),
      Attr::StringList<&PEntity::m_internalNames, &PEntity::m_internalNames>(
          "InternalBehaviourNames")
          .Listed(2),
      Attr::StringList<&PEntity::m_behaviourNames, &PEntity::m_behaviourNames>("BehaviourNames")
          .Listed(3),
      Attr::String<&PEntity::GetCharRefName, &PEntity::SetCharRefName>("CharRefName").Listed(4),
      Attr::NodeList<&PEntity::m_internal, &PEntity::AddInternalBehaviour>("InternalBehaviours")
          .Listed(5),
      Attr::NodeList<&PEntity::m_behaviours, &PEntity::AddBehaviour>("Behaviours").Listed(6),
      Script::Action<&PEntity::SetCharRefName>("SetCharRefName"),
      Script::Method<&PEntity::GetCharRefName>("GetCharRefName"),
      Script::Method<&PEntity::GetCharRefNode, PNode>("GetCharRefNode"),
      Script::Method<&PEntity::GetExtendedEntityNames>("GetExtendedEntityNames"),
      Script::Action<&PEntity::SetExtendedEntityNames>("SetExtendedEntityNames"),
      Script::Method<&PEntity::GetInternalBehaviourNames>("GetInternalBehaviourNames"),
      Script::Action<&PEntity::SetInternalBehaviourNames>("SetInternalBehaviourNames"),
      Script::Method<&PEntity::GetBehaviourNames>("GetBehaviourNames"),
      Script::Action<&PEntity::SetBehaviourNames>("SetBehaviourNames"),
      Script::Method<&PEntity::GetInternalBehaviours>("GetInternalBehaviours"),
      Script::Method<&PEntity::GetBehaviours>("GetBehaviours"),
      Script::Method<&PEntity::GetBehaviour>("GetBehaviour"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Entity",
      .rows = kRows,
  };
};
PNODE_DEFINE(PEntity);

// The ordinary behaviours are not deleted here, because they are children of the group.
PEntity::~PEntity() { m_internal.DeleteAll(); }

void PEntity::SetExtendedEntityNames(int index, const char* name) {
  SetNameAt(m_extendedNames, index, name);
}

void PEntity::SetInternalBehaviourNames(int index, const char* name) {
  SetNameAt(m_internalNames, index, name);
}

void PEntity::SetBehaviourNames(int index, const char* name) {
  SetNameAt(m_behaviourNames, index, name);
}

PNode* PEntity::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PBehaviour::Clone(target);
  // A target of another type gets only what PBehaviour::Clone gives it, since the cast below would
  // be invalid.
  if (target->IsOfType(s_typeId)) {
    auto* copy = static_cast<PEntity*>(target);
    for (int i = 0; i < m_internalNames.GetCount(); ++i) {
      copy->m_internalNames.SetAt(i, m_internalNames[i].c_str());
    }
    for (int i = 0; i < m_behaviourNames.GetCount(); ++i) {
      copy->m_behaviourNames.SetAt(i, m_behaviourNames[i].c_str());
    }
    // Add puts these names behind those the target already has: a target with one name and a
    // source with two end up as three.
    for (int i = 0; i < m_extendedNames.GetCount(); ++i) {
      copy->m_extendedNames.Add(m_extendedNames[i].c_str());
    }
  }
  return target;
}

PBehaviour* PEntity::GetBehaviour(const char* name) {
  // FindBehaviourByName passes the name to strcmp, which must not get null.
  if (name == nullptr) {
    return nullptr;
  }
  // When both lists hold the name, the ordinary behaviour is returned and the internal one stays
  // hidden.
  if (PBehaviour* behaviour = FindBehaviourByName(m_behaviours, name)) {
    return behaviour;
  }
  return FindBehaviourByName(m_internal, name);
}

PObject* PEntity::FindCharRef() {
  auto* group = dynamic_cast<PGroup*>(GetParentGroup());
  // Without a PGroup as parent, or without a name, there is nothing to search; PreInitOnce then
  // leaves the handle empty and InitOnce tries again.
  if (group == nullptr || m_charRefName.IsEmpty()) {
    return nullptr;
  }
  PDNode* found = group->GetObjectByName(m_charRefName.c_str());
  // A node with the right name but another type counts as not found, which keeps the cast to
  // PObject valid.
  return found != nullptr && found->IsOfType(kCharRefType) ? static_cast<PObject*>(found) : nullptr;
}

void PEntity::PreInitOnce(PDNode* group) {
  PDNode::PreInitOnce(group);
  for (int i = 0; i < m_behaviours.GetCount(); ++i) {
    PBehaviour* behaviour = m_behaviours[i];
    // The link to the entity is set even for a behaviour that already has a group; only the
    // joining below is skipped for it.
    behaviour->SetEntity(this);
    if (behaviour->GetParentGroup() == nullptr && group != nullptr) {
      group->AddChild(behaviour);
    }
  }
  // A handle that is already bound stays as it is, for instance when PEntityDefinition::ApplyTo
  // has set it through SetCharRef.
  if (m_charRefName.IsEmpty() || m_charRef.Get() != nullptr) {
    return;
  }
  if (PObject* charRef = FindCharRef()) {
    // Without a character there is nothing to hand the internal behaviours to yet, so the entity
    // is only registered and the handle kept. m_attached stays 0, and InitOnce attaches later.
    if (Characters().GetCharacter(charRef) != nullptr) {
      AttachToCharRef(charRef);
    } else {
      Characters().SetEntity(charRef, this);
      m_charRef = charRef;
    }
  }
}

void PEntity::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  if (!m_charRefName.IsEmpty() && m_charRef.Get() == nullptr) {
    m_charRef = FindCharRef();
  }
  // m_attached is already 1 when PreInitOnce attached, so the behaviours are not told a second
  // time.
  if (PObject* charRef = m_charRef.Get(); charRef != nullptr && m_attached == 0) {
    AttachToCharRef(charRef);
  }
}

void PEntity::AttachToCharRef(PObject* charRef) {
  // Registration with the characters service is done only when the char ref changes, and a null
  // char ref just clears the handle.
  if (charRef != m_charRef.Get()) {
    m_charRef = charRef;
    if (charRef != nullptr) {
      Characters().SetEntity(charRef, this);
    }
  }
  PGroup* character = charRef != nullptr ? Characters().GetCharacter(charRef) : nullptr;
  if (character != nullptr) {
    bool adopted = false;
    for (int i = 0; i < m_internal.GetCount(); ++i) {
      PBehaviour* behaviour = m_internal[i];
      behaviour->SetEntity(this);
      // A behaviour cleaned up with an earlier character has to leave that state before it can
      // serve under the new one.
      if (behaviour->GetNodeState() == kCleanedUpState) {
        behaviour->SetNodeState(0);
      }
      // One internal behaviour already under this character stands for the whole list, since they
      // are added together. ApplyTo may have done that before, and this test prevents a second
      // adding.
      adopted = adopted || behaviour->GetParentGroup() == character;
    }
    if (!adopted) {
      AddAllChildren(character, m_internal);
    }
  }
  // The behaviours are told after the hand-over, so on receiving the event they find the internal
  // ones under the character, if there is one.
  for (int i = 0; i < m_behaviours.GetCount(); ++i) {
    m_behaviours[i]->EventIn("charRefReloaded", this);
  }
  m_attached = 1;
}

int PEntity::WriteXml(TiXmlElement* element) {
  const int result = PBehaviour::WriteXml(element);
  if (!m_extendedNames.IsEmpty()) {
    WriteXmlAttribute("ExtendedEntityNames", m_extendedNames, element);
    WriteXmlAttribute("CharRefName", ATTRTYPE_STRING, m_charRefName.c_str(), element);
  }
  return result;
}

int PEntity::ReadXml(TiXmlElement* element) {
  PLevelEntities* entities = PLevelEntities::GetCurrent();
  if (entities == nullptr) {
    return 1;
  }
  // The group may be null: ApplyTo then skips the binding and the joining but still creates the
  // behaviours.
  auto* group = dynamic_cast<PGroup*>(GetParentGroup());
  // With several names, a later definition skips behaviours that exist and overwrites the
  // attribute values it also sets.
  for (int i = 0; i < m_extendedNames.GetCount(); ++i) {
    if (PEntityDefinition* definition = entities->GetEntityDefinition(m_extendedNames[i].c_str())) {
      definition->ApplyTo(group, this);
    }
  }
  return 1;
}

const char* PEntity::DumpInto(PString& text) {
  text.AppendFormat("Entity: '%s'\n", GetName());
  if (m_charRefName.IsEmpty()) {
    text.Append("Entity CharRef: NULL\n");
  } else {
    text.AppendFormat("Entity CharRef: '%s'\n", m_charRefName.c_str());
  }
  return PDNode::DumpInto(text);
}

bool PEntity::ReadReadbackAttributes(TiXmlElement* element) {
  if (element == nullptr) {
    return true;
  }
  bool result = true;
  // The first pass reads the ordinary behaviours, the second the internal ones; a missing list
  // element is no failure.
  for (int list = 0; list < 2; ++list) {
    TiXmlElement* elements =
        element->FirstChildElement(list == 0 ? "Behaviours" : "InternalBehaviours");
    if (elements == nullptr) {
      continue;
    }
    for (TiXmlElement* child = elements->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      const char* name = child->Attribute("name");
      if (name == nullptr) {
        name = "";
      }
      PBehaviour* node = list == 0 ? FindBehaviourByName(m_behaviours, name)
                                   : FindBehaviourByName(m_internal, name);
      PString text;
      if (node == nullptr) {
        text.Format("Cant find node '%s' referenced in readback for entity '%s'!\n", name,
                    GetName());
        PConsolePrint(text.c_str());
        // The failure is remembered, but the remaining children are still read.
        result = false;
        continue;
      }
      if (node->IsOfType(s_typeId)) {
        // The call stands before "&& result" so that a nested entity is read even after an earlier
        // failure.
        result = static_cast<PEntity*>(node)->ReadReadbackAttributes(child) && result;
      } else if (!ReadNodeAttributesXml(node, child)) {
        text.Format("Error loading readback attributes for node '%s' in entity '%s'!\n", name,
                    GetName());
        PConsolePrint(text.c_str());
      }
    }
  }
  return result;
}

PObject* PEntity::GetCharRefNode() const { return m_charRef.Get(); }

void PEntity::SetCharRef(PObject* charRef) { m_charRef = charRef; }
