/*
 * Keeps the entity definitions of the running level and uses them to create entities and to load
 * and save those of a layer. The instance made last is the current one, and definitions find each
 * other through it, so it must exist and have run LoadDefinitions before entities are made.
 * Loading a layer builds temporary definitions, applies them and throws them away. Saving builds a
 * definition from each entity, which calls back into BuildBehaviourElement for the attribute
 * values worth writing.
 */
#include "scene/entities/PLevelEntities.h"

#include <tinyxml.h>

#include <cstring>

#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "core/SFileFunctions.h"
#include "engine/IScriptHost.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PXMLDocument.h"
#include "engine/PXmlNodes.h"
#include "engine/typenames/PTypeLists.h"
#include "scene/entities/PCementAttribute.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/PEntityDefinition.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/IEntities.h"

namespace {

constexpr int kLayerType = PTypeIdOf("PLayer");
static_assert(kLayerType > 0);

// Deeper chains of extended names are taken for a cycle.
constexpr int kMaxNameExtendDepth = 32;

// Set by the constructor and not owned; null while there is no level.
PLevelEntities* g_current = nullptr;

bool NameIs(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// Lets code that knows only IEntities reach entities. The casts are checked, so a null node or one
// that is no PEntity gives null or false.
class EntityServices : public IEntities {
 public:
  PDNode* GetBehaviourByName(PDNode* entity, const char* name) override {
    auto* typed = dynamic_cast<PEntity*>(entity);
    return typed != nullptr ? typed->GetBehaviour(name) : nullptr;
  }
  bool ReadReadBack(PDNode* entity, TiXmlElement* element) override {
    auto* typed = dynamic_cast<PEntity*>(entity);
    return typed != nullptr && typed->ReadReadbackAttributes(element);
  }
};

EntityServices g_services;

// Adapts WriteLayerEntities to the callback's parameter type; the cast relies on the callback
// being registered for layers, in ConnectLayerEntities.
TiXmlElement* LayerEntities(PNode* layer) {
  return PLevelEntities::WriteLayerEntities(static_cast<PDNode*>(layer));
}

}  // namespace

PNODE_DESCRIPTION(PLevelEntities) {
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PLevelEntities::m_definitions, &PLevelEntities::AddEntityDefinition>(
          "EntityDefinitions"),
      Script::Method<&PLevelEntities::GetEntityDefinition>("GetEntityDefinition"),
      Script::Method<&PLevelEntities::GetEntityDefinitions>("GetEntityDefinitions"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "LevelEntities",
      .rows = kRows,
  };
};
PNODE_DEFINE(PLevelEntities);

IEntities& EntitiesProvider() { return g_services; }

void ConnectLayerEntities() { SetLayerEntitiesElementFn(kLayerType, &LayerEntities); }

PLevelEntities::PLevelEntities() : m_document(new PXMLDocument) { g_current = this; }

PLevelEntities::~PLevelEntities() {
  // Cleanup is a pass of its own, so that the definitions, which point at one another through
  // m_extended, all still exist while it runs.
  for (int i = 0; i < m_definitions.GetCount(); ++i) {
    m_definitions[i]->FinalCleanup();
  }
  m_definitions.DeleteAll();
  m_cementAttributes.DeleteAll();
  delete m_document;
  // A newer instance may have become current before this one dies, and it must stay so.
  if (g_current == this) {
    g_current = nullptr;
  }
}

PLevelEntities* PLevelEntities::GetCurrent() { return g_current; }

void PLevelEntities::LoadDefinitions() {
  PString listPath = PString(GetDataRootPath()) + "resources/entities/entityList.xml";
  PXMLDocument list;
  TiXmlElement* root = list.Load(listPath.c_str(), "", true) ? list.GetRootElement() : nullptr;
  for (TiXmlElement* element = root != nullptr ? root->FirstChildElement() : nullptr;
       element != nullptr; element = element->NextSiblingElement()) {
    const char* name = element->Attribute("name");
    // The first element without a name ends the list; entries after it are not read.
    if (name == nullptr || name[0] == '\0') {
      break;
    }
    auto* definition = new PEntityDefinition;
    // A definition that does not load is dropped, and names that refer to it are later skipped by
    // ResolveExtended.
    if (definition->LoadFile(name) && definition->GetDocumentRoot() != nullptr) {
      definition->ReadFromElement(definition->GetDocumentRoot());
      m_definitions.Add(definition);
    } else {
      delete definition;
    }
  }
  // Linking waits until the files are all read, because a definition may extend one that stands
  // later in the list.
  for (int i = 0; i < m_definitions.GetCount(); ++i) {
    m_definitions[i]->ResolveExtended();
  }
  // The editable attributes below are loaded only for platform target 0; elsewhere the list stays
  // empty, and BuildBehaviourElement then finds nothing to write.
  if (GetSettings()->GetPlatformTarget() != 0) {
    return;
  }
  PString path = PString(GetDataRootPath()) + "resources/cement/entityAttributes.xml";
  if (!GetFileFunctions()->exists(path.c_str())) {
    // Only a missing file is created: one that does not load is never overwritten.
    SaveXmlNodeList(path.c_str(), "CementEntityAttributes", PBaseArray<PNode>());
    return;
  }
  PBaseArray<PNode> nodes;
  // A failed load is logged, and the loop below still sorts the nodes that were read.
  if (!LoadXmlNodeList(path.c_str(), "CementEntityAttributes", nodes, true)) {
    PENGINE_ERROR("Editable entity attributes '%s' could not be loaded", path.c_str());
  }
  for (int i = 0; i < nodes.GetCount(); ++i) {
    if (nodes[i]->IsOfType(PCementEntityAttributes::s_typeId)) {
      m_cementAttributes.Add(static_cast<PCementEntityAttributes*>(nodes[i]));
    } else {
      // The array only passes the nodes on, so one of another type has to be deleted here.
      delete nodes[i];
    }
  }
}

PEntityDefinition* PLevelEntities::GetEntityDefinition(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  // The comparison is exact, including case, and of two definitions with the same name the one
  // added first is found.
  for (int i = 0; i < m_definitions.GetCount(); ++i) {
    if (std::strcmp(m_definitions[i]->GetName(), name) == 0) {
      return m_definitions[i];
    }
  }
  return nullptr;
}

void PLevelEntities::CollectCementAttributes(const char* entityName,
                                             PBaseArray<PCementEntityAttributes>& out) {
  CollectFor(entityName, out, 0);
}

// Adds the lists of the entity itself, then goes depth first through its extended names. If A
// extends B and C, and B extends D, the order is A, B, D, C.
void PLevelEntities::CollectFor(const char* entityName, PBaseArray<PCementEntityAttributes>& out,
                                int depth) {
  // The names are followed as text, not through the resolved links, so this needs its own stop:
  // depth 32 is still handled, depth 33 is not.
  if (depth > kMaxNameExtendDepth) {
    PENGINE_ERROR("Entity '%s': extended names nest deeper than %d (a cycle?)", entityName,
                  kMaxNameExtendDepth);
    return;
  }
  for (int i = 0; i < m_cementAttributes.GetCount(); ++i) {
    if (NameIs(m_cementAttributes[i]->GetName(), entityName)) {
      out.Add(m_cementAttributes[i]);
    }
  }
  if (PEntityDefinition* definition = GetEntityDefinition(entityName)) {
    PStringArray& names = definition->GetExtendedEntityNames();
    for (int i = 0; i < names.GetCount(); ++i) {
      CollectFor(names[i].c_str(), out, depth + 1);
    }
  }
}

PEntity* PLevelEntities::CreateEntity(const char* name, PGroup* group) {
  PEntityDefinition* definition = GetEntityDefinition(name);
  if (definition == nullptr) {
    return nullptr;
  }
  auto* entity = new PEntity;
  definition->ApplyTo(group, entity);
  // ApplyTo does not name the entity. Recording the definition as the first extended name lets a
  // saved entity find it again. The entity itself is not added to the group here.
  entity->SetName(definition->GetName());
  entity->SetExtendedEntityNames(0, definition->GetName());
  return entity;
}

void PLevelEntities::LoadLayerEntities(PGroup* layer, TiXmlElement* element) {
  if (element == nullptr || !NameIs(element->Value(), "layerEntities")) {
    return;
  }
  // Entities of outside content bring no classes and no scripts of their own.
  const bool trusted = IsScriptTrustedLoad();
  PArray<PEntityDefinition> definitions;
  for (TiXmlElement* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    auto* definition = new PEntityDefinition;
    definition->SetTrusted(trusted);
    // The definition points into the given element, which therefore has to live until this method
    // ends.
    definition->ReadFromElement(child);
    definitions.Add(definition);
  }
  // Names are looked up among the current level's definitions. The temporary ones are not added
  // there, so entities of one layer cannot extend each other.
  for (int i = 0; i < definitions.GetCount(); ++i) {
    definitions[i]->ResolveExtended();
  }
  for (int i = 0; i < definitions.GetCount(); ++i) {
    PEntityDefinition* definition = definitions[i];
    PEntity* entity = PEntity::Create(definition->GetName());
    PStringArray& names = definition->GetExtendedEntityNames();
    // The entity keeps the names, not the definitions, since those are deleted at the end of this
    // method.
    for (int n = 0; n < names.GetCount(); ++n) {
      entity->GetExtendedEntityNames().Add(names[n].c_str());
    }
    // The behaviours join the layer here, ahead of the entity itself.
    definition->ApplyTo(layer, entity);
    if (layer != nullptr) {
      layer->AddChild(entity);
    } else {
      // Without a layer nothing would own the entity.
      delete entity;
    }
  }
  for (int i = 0; i < definitions.GetCount(); ++i) {
    definitions[i]->FinalCleanup();
  }
  definitions.DeleteAll();
}

bool PLevelEntities::LoadLayerEntitiesFile(PGroup* layer, const char* path) {
  PContentFileScope asker(path);
  // Must stay alive through LoadLayerEntities, because the definitions point into its elements.
  PXMLDocument document;
  if (!document.Load(path, "", true) || document.GetRootElement() == nullptr) {
    return false;
  }
  // A root with another tag is ignored there, and the result is still true.
  LoadLayerEntities(layer, document.GetRootElement());
  return true;
}

TiXmlElement* PLevelEntities::WriteLayerEntities(PDNode* layer) {
  if (layer == nullptr) {
    return nullptr;
  }
  auto* element = new TiXmlElement("layerEntities");
  for (int i = 0; i < layer->GetNumChildren(); ++i) {
    PDNode* child = layer->GetChild(i);
    // Only direct children of the layer are looked at; entities deeper down are not written.
    if (child == nullptr || !child->IsOfType(PEntity::s_typeId)) {
      continue;
    }
    PEntityDefinition* definition = PEntityDefinition::FromEntity(static_cast<PEntity*>(child));
    // ToXmlElement returns an element of its own, which the link hands to the parent, so the
    // definition can be deleted right after.
    element->LinkEndChild(definition->ToXmlElement());
    delete definition;
  }
  return element;
}

// Writes the attributes that the editable lists name for this behaviour, and returns null when
// there are none; otherwise the caller owns the element.
TiXmlElement* PLevelEntities::BuildBehaviourElement(PEntityDefinition* definition,
                                                    PBehaviour* behaviour) {
  if (definition == nullptr || behaviour == nullptr) {
    return nullptr;
  }
  PBaseArray<PCementEntityAttributes> lists;
  PStringArray& names = definition->GetExtendedEntityNames();
  for (int i = 0; i < names.GetCount(); ++i) {
    CollectCementAttributes(names[i].c_str(), lists);
  }
  TiXmlElement* element = nullptr;
  for (int l = 0; l < lists.GetCount(); ++l) {
    PBaseArray<PCementAttribute>& entries = lists[l]->GetCementAttributes();
    for (int e = 0; e < entries.GetCount(); ++e) {
      PCementAttribute* entry = entries[e];
      if (entry == nullptr || !NameIs(entry->GetBehaviourName(), behaviour->GetName())) {
        continue;
      }
      const char* attribute = entry->GetAttributeName();
      const PAttrRow* row = GetNodeFactory()->GetAttributeRow(behaviour, attribute);
      const void* value = row != nullptr ? row->get(behaviour) : nullptr;
      // The behaviour's class has no such attribute, or there is no value to write; the entry is
      // skipped.
      if (value == nullptr) {
        continue;
      }
      if (element == nullptr) {
        element = new TiXmlElement("node");
        element->SetAttribute("name", behaviour->GetName());
        // CreateBehaviours reads this type back and puts the leading letter before it.
        element->SetAttribute("type", behaviour->GetTypeName());
      }
      WriteXmlAttribute(attribute, behaviour->GetAttributeType(attribute), value, row->list,
                        element);
    }
  }
  return element;
}
