/*
 * Turns XML recipes into the behaviours of an entity, and a live entity back into a recipe.
 * ReadFromElement notes where the lists stand in the XML, ResolveExtended links the definitions
 * named as extended, and ApplyTo then binds the char ref, creates the behaviours, fills in their
 * values and hands them over. FromEntity and ToXmlElement go the other way for saving. The element
 * pointers are borrowed, except for the two lists FromEntity makes, so the XML they point into
 * must live as long as the definition is used.
 */
#include "scene/entities/PEntityDefinition.h"

#include <tinyxml.h>

#include <cstring>

#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "engine/IScriptHost.h"
#include "engine/PAttributeTypes.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/PXMLDocument.h"
#include "engine/PXmlNodes.h"
#include "engine/typenames/PTypeLists.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/PEntityNames.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/PObject.h"

namespace {

// The type ApplyTo requires of the named node before it binds it as a char ref; the build stops if
// the lookup gives no positive id.
constexpr int kDefinitionCharRefType = PTypeIdOf("POCharRef");
static_assert(kDefinitionCharRefType > 0);

// Deeper chains of extended definitions are taken for a cycle.
constexpr int kMaxExtendDepth = 32;

bool Is(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// A missing attribute becomes an empty string, because the result goes to SetName and to strcmp.
const char* NameOf(TiXmlElement* element) {
  const char* name = element->Attribute("name");
  return name != nullptr ? name : "";
}

bool TooDeep(const PEntityDefinition& definition, int depth) {
  // The entity's own definition has depth 0, so depth 32 is still handled and depth 33 is reported
  // and dropped. Without this stop, two definitions extending each other would recurse until the
  // stack runs out.
  if (depth <= kMaxExtendDepth) {
    return false;
  }
  PENGINE_ERROR("Entity definition '%s': extended definitions nest deeper than %d (a cycle?)",
                definition.GetName(), kMaxExtendDepth);
  return true;
}

// Reads the element's values into the behaviour. Values from outside content set no script
// class: that would run code the content brings.
void ReadBehaviourValues(PBehaviour* behaviour, TiXmlElement* element, bool trusted) {
  if (trusted || element->FirstChildElement("ScriptClassName") == nullptr) {
    ReadNodeAttributesXml(behaviour, element);
    return;
  }
  PENGINE_WARNING("Behaviour '%s': script class of outside content ignored", behaviour->GetName());
  // The removal works on a copy, because the element belongs to the document and ToXmlElement may
  // still copy it from there.
  TiXmlElement copy(*element);
  // The loop runs until no such child is left, since the element may hold more than one.
  while (TiXmlElement* script = copy.FirstChildElement("ScriptClassName")) {
    copy.RemoveChild(script);
  }
  ReadNodeAttributesXml(behaviour, &copy);
}

// Calls fn(internal, element) for each behaviour element of the internal list, then of the
// ordinary list.
template <class Fn>
void ForEachBehaviourElement(TiXmlElement* internal, TiXmlElement* behaviours, Fn fn) {
  // The callback's flag is true for the internal list. Both passes over a definition depend on
  // this to search and fill the matching list of the entity.
  for (int list = 0; list < 2; ++list) {
    TiXmlElement* elements = list == 0 ? internal : behaviours;
    for (TiXmlElement* element = elements != nullptr ? elements->FirstChildElement() : nullptr;
         element != nullptr; element = element->NextSiblingElement()) {
      fn(list == 0, element);
    }
  }
}

}  // namespace

PNODE_DESCRIPTION(PEntityDefinition) {
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&PEntityDefinition::m_extendedNames, &PEntityDefinition::m_extendedNames>(
          "ExtendedEntityNames"),
      Attr::StringList<&PEntityDefinition::m_internalNames, &PEntityDefinition::m_internalNames>(
          "InternalBehaviourNames"),
      Attr::StringList<&PEntityDefinition::m_behaviourNames, &PEntityDefinition::m_behaviourNames>(
          "BehaviourNames"),
      Attr::NodeList<&PEntityDefinition::m_extended,
                     &PEntityDefinition::AddExtendedEntityDefinition>("ExtendedEntityDefinitions"),
      Script::Method<&PEntityDefinition::GetExtendedEntityNames>("GetExtendedEntityNames"),
      Script::Action<&PEntityDefinition::SetExtendedEntityNames>("SetExtendedEntityNames"),
      Script::Method<&PEntityDefinition::GetInternalBehaviourNames>("GetInternalBehaviourNames"),
      Script::Action<&PEntityDefinition::SetInternalBehaviourNames>("SetInternalBehaviourNames"),
      Script::Method<&PEntityDefinition::GetBehaviourNames>("GetBehaviourNames"),
      Script::Action<&PEntityDefinition::SetBehaviourNames>("SetBehaviourNames"),
      Script::Method<&PEntityDefinition::GetExtendedEntityDefinitions>(
          "GetExtendedEntityDefinitions"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "EntityDefinition",
      .rows = kRows,
  };
};
PNODE_DEFINE(PEntityDefinition);

PEntityDefinition::PEntityDefinition() = default;

// Only the lists made by FromEntity are deleted here. The other element pointers lead into the
// document, into XML owned by the caller, or to these same two lists, and deleting them too would
// free memory twice.
PEntityDefinition::~PEntityDefinition() {
  delete m_ownInternal;
  delete m_ownBehaviours;
  delete m_document;
}

PNode* PEntityDefinition::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  return PDNode::Clone(target);
}

void PEntityDefinition::SetExtendedEntityNames(int index, const char* name) {
  SetNameAt(m_extendedNames, index, name);
}

void PEntityDefinition::SetInternalBehaviourNames(int index, const char* name) {
  SetNameAt(m_internalNames, index, name);
}

void PEntityDefinition::SetBehaviourNames(int index, const char* name) {
  SetNameAt(m_behaviourNames, index, name);
}

bool PEntityDefinition::LoadFile(const char* name) {
  const char* base = name != nullptr ? name : "";
  // Keeps what follows the last slash of either kind: "a/b\guard" becomes "guard", and a name
  // without slashes stays whole.
  for (const char* c = base; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') {
      base = c + 1;
    }
  }
  // Definitions are installed files: the name is taken as a plain base name.
  PString folder;
  folder.Format("%sresources/entities/", GetDataRootPath());
  PString path;
  if (!ResolveContentPath(GetDataRootPath(), folder.c_str(), (PString(base) + ".xml").c_str(),
                          false, path)) {
    return false;
  }
  // The document is kept as a member because the elements that ReadFromElement notes live inside
  // it.
  if (m_document == nullptr) {
    m_document = new PXMLDocument;
  }
  return m_document->Load(path.c_str(), "", true);
}

TiXmlElement* PEntityDefinition::GetDocumentRoot() const {
  return m_document != nullptr ? m_document->GetRootElement() : nullptr;
}

void PEntityDefinition::ReadFromElement(TiXmlElement* element) {
  if (element == nullptr) {
    return;
  }
  // The element is not copied, so its owner must keep it until the definition is no longer used.
  m_entityElement = element;
  SetName(NameOf(element));
  for (TiXmlElement* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const char* tag = child->Value();
    if (Is(tag, "ExtendedEntityNames")) {
      ReadStringArrayFromElement(child, m_extendedNames);
    } else if (Is(tag, "InternalBehaviours")) {
      // Only the position of the list is noted; its children are read in CreateBehaviours and
      // ApplyAttributes. If the tag occurs twice, the last one counts.
      m_internalElement = child;
    } else if (Is(tag, "Behaviours")) {
      m_behavioursElement = child;
    } else if (Is(tag, "CharRefName")) {
      // GetText gives null for an element without text, which is stored as an empty name and means
      // no char ref.
      const char* text = child->GetText();
      m_charRefName = text != nullptr ? text : "";
    }
  }
}

// Call this once, after the level's definitions have all been added: a name not found at that
// moment stays unlinked, and a second call would append the same definitions again.
void PEntityDefinition::ResolveExtended() {
  PLevelEntities* entities = PLevelEntities::GetCurrent();
  if (entities == nullptr) {
    return;
  }
  for (int i = 0; i < m_extendedNames.GetCount(); ++i) {
    if (PEntityDefinition* definition = entities->GetEntityDefinition(m_extendedNames[i].c_str())) {
      m_extended.Add(definition);
    }
  }
}

// Creates this definition's behaviours before those of the extended ones, so the most derived type
// is the one that exists when a base names the same behaviour. Attribute values are left to
// ApplyAttributes.
void PEntityDefinition::CreateBehaviours(PEntity* entity, int depth) {
  if (TooDeep(*this, depth)) {
    return;
  }
  // Installed definitions may create any class, also while outside content loads.
  PNodeCreateFilterScope filter(m_trusted ? nullptr : GetNodeFactory()->GetCreateFilter());
  ForEachBehaviourElement(
      m_internalElement, m_behavioursElement, [&](bool internal, TiXmlElement* element) {
        const char* name = NameOf(element);
        // The name has to be unique only within its list, so an internal and an ordinary behaviour
        // may share one. If this definition and its base both name "move", the base's element is
        // skipped here.
        bool exists = internal
                          ? FindBehaviourByName(entity->GetInternalBehaviours(), name) != nullptr
                          : FindBehaviourByName(entity->GetBehaviours(), name) != nullptr;
        if (exists) {
          return;
        }
        const char* type = element->Attribute("type");
        // The XML gives the type without its leading letter: type "Entity" asks the factory for
        // "PEntity".
        PString className = PString("P") + (type != nullptr ? type : "");
        PNode* node = GetNodeFactory()->CreateNodeByTypeName(className.c_str());
        // One behaviour that cannot be created does not stop the others, and an extended
        // definition may still supply one with that name.
        if (node == nullptr) {
          return;
        }
        // The type must be checked before the cast; a node of another kind has no owner yet and is
        // deleted here.
        if (!node->IsOfType(PBehaviour::s_typeId)) {
          PENGINE_ERROR("Entity definition '%s': %s is no behaviour", GetName(), className.c_str());
          delete node;
          return;
        }
        auto* behaviour = static_cast<PBehaviour*>(node);
        // The name must be set before the behaviour joins the list, because ApplyAttributes and
        // the check for existing behaviours find it by name.
        behaviour->SetName(name);
        behaviour->SetEntity(entity);
        if (internal) {
          entity->AddInternalBehaviour(behaviour);
        } else {
          entity->AddBehaviour(behaviour);
        }
      });
  for (int i = 0; i < m_extended.GetCount(); ++i) {
    m_extended[i]->CreateBehaviours(entity, depth + 1);
  }
}

void PEntityDefinition::ApplyAttributes(PEntity* entity, int depth) {
  if (TooDeep(*this, depth)) {
    return;
  }
  // The order is the reverse of CreateBehaviours: extended definitions write first and this one
  // last. If the base sets a value to 2 and this definition sets it to 5, the behaviour ends with
  // 5; a value only the base sets remains.
  for (int i = 0; i < m_extended.GetCount(); ++i) {
    m_extended[i]->ApplyAttributes(entity, depth + 1);
  }
  ForEachBehaviourElement(
      m_internalElement, m_behavioursElement, [&](bool internal, TiXmlElement* element) {
        const char* name = NameOf(element);
        PBehaviour* behaviour = internal
                                    ? FindBehaviourByName(entity->GetInternalBehaviours(), name)
                                    : FindBehaviourByName(entity->GetBehaviours(), name);
        // An element whose behaviour was not created has nothing to fill and is passed over.
        if (behaviour != nullptr) {
          ReadBehaviourValues(behaviour, element, m_trusted);
        }
      });
}

void PEntityDefinition::ApplyTo(PGroup* group, PEntity* entity) {
  if (entity == nullptr) {
    return;
  }
  // The binding comes before the creation of behaviours. Without a group there is nowhere to look
  // the char ref up, and the entity keeps the name and handle it had.
  if (group != nullptr) {
    entity->SetParentGroup(group);
    entity->SetCharRefName(m_charRefName.c_str());
    if (!m_charRefName.IsEmpty()) {
      PDNode* found = group->GetObjectByName(m_charRefName.c_str());
      if (found != nullptr && found->IsOfType(kDefinitionCharRefType)) {
        auto* charRef = static_cast<PObject*>(found);
        entity->SetCharRef(charRef);
        // SetCharRef changes only the entity's side, so the char ref has to be told separately.
        Characters().SetEntity(charRef, entity);
      }
    }
  }
  // Creation must come first, because ApplyAttributes only looks behaviours up by name and creates
  // none.
  CreateBehaviours(entity, 0);
  ApplyAttributes(entity, 0);
  if (PObject* charRef = entity->GetCharRefNode()) {
    // The character may not be loaded yet; the internal behaviours are then handed over later, in
    // PEntity::AttachToCharRef.
    if (PGroup* character = Characters().GetCharacter(charRef)) {
      PBaseArray<PDNode> internal;
      for (int i = 0; i < entity->GetInternalBehaviours().GetCount(); ++i) {
        internal.Add(entity->GetInternalBehaviours()[i]);
      }
      character->AddChildren(internal);
    }
  }
  if (group != nullptr) {
    PBaseArray<PDNode> behaviours;
    for (int i = 0; i < entity->GetBehaviours().GetCount(); ++i) {
      behaviours.Add(entity->GetBehaviours()[i]);
    }
    group->AddChildren(behaviours);
  }
}

TiXmlElement* PEntityDefinition::ToXmlElement() {
  if (m_entityElement != nullptr) {
    // The copy lets the caller own the result without taking anything out of the document. It
    // shows the XML as read, not later changes to the definition.
    return new TiXmlElement(*m_entityElement);
  }
  auto* element = new TiXmlElement("entity");
  element->SetAttribute("name", GetName());
  if (m_internalElement != nullptr) {
    // InsertEndChild adds a copy, so the definition keeps its lists; LinkEndChild, used below for
    // the new elements, hands the element itself over.
    element->InsertEndChild(*m_internalElement);
  }
  if (m_behavioursElement != nullptr) {
    element->InsertEndChild(*m_behavioursElement);
  }
  auto* extended = new TiXmlElement("ExtendedEntityNames");
  WriteStringArrayToElement(extended, m_extendedNames);
  element->LinkEndChild(extended);
  if (!m_charRefName.IsEmpty()) {
    auto* charRef = new TiXmlElement("CharRefName");
    charRef->LinkEndChild(new TiXmlText(m_charRefName.c_str()));
    element->LinkEndChild(charRef);
  }
  return element;
}

PEntityDefinition* PEntityDefinition::FromEntity(PEntity* entity) {
  auto* definition = new PEntityDefinition;
  definition->SetName(entity->GetName());
  // The name comes from the bound node, so an entity whose char ref is not bound yields a
  // definition without one.
  if (PObject* charRef = entity->GetCharRefNode()) {
    definition->m_charRefName = charRef->GetName();
  }
  // The names must be in place before the loop below, because BuildBehaviourElement reads them
  // from the definition to decide which attributes to write.
  for (int i = 0; i < entity->GetExtendedEntityNames().GetCount(); ++i) {
    definition->m_extendedNames.Add(entity->GetExtendedEntityNames()[i].c_str());
  }
  PLevelEntities* entities = PLevelEntities::GetCurrent();
  if (entities == nullptr) {
    return definition;
  }
  for (int list = 0; list < 2; ++list) {
    // A reference to the member pointer, so that the list element created below is stored in the
    // definition, whose destructor deletes it.
    TiXmlElement*& own = list == 0 ? definition->m_ownInternal : definition->m_ownBehaviours;
    int count =
        list == 0 ? entity->GetInternalBehaviours().GetCount() : entity->GetBehaviours().GetCount();
    for (int i = 0; i < count; ++i) {
      PBehaviour* behaviour =
          list == 0 ? entity->GetInternalBehaviours()[i] : entity->GetBehaviours()[i];
      TiXmlElement* element = entities->BuildBehaviourElement(definition, behaviour);
      // Nothing was to be written for this behaviour. The list element is made at the first one
      // that has something, so a list without entries is left out of the XML.
      if (element == nullptr) {
        continue;
      }
      if (own == nullptr) {
        own = new TiXmlElement(list == 0 ? "InternalBehaviours" : "Behaviours");
      }
      own->LinkEndChild(element);
    }
  }
  // m_entityElement stays null, so ToXmlElement builds its result from these lists instead of
  // copying a read element.
  definition->m_internalElement = definition->m_ownInternal;
  definition->m_behavioursElement = definition->m_ownBehaviours;
  return definition;
}
