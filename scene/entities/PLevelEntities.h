#pragma once
#include "core/PArray.h"
#include "engine/PDNode.h"

class PBehaviour;
class PCementEntityAttributes;
class PEntity;
class PEntityDefinition;
class PGroup;
class PXMLDocument;
class TiXmlElement;

// The level's entity list, "levelEntities": every entity definition of the installed data,
// the editor's lists of editable attributes, entities created by definition name, and the
// entities of layer files ("layerEntities") read and written. The newest one is the current
// level entities until it is deleted. Main thread only.
class PLevelEntities : public PDNode {
  PNODE_CLASS(PLevelEntities, PDNode)

 public:
  PLevelEntities();
  // Cleans up and deletes the definitions; no longer current.
  ~PLevelEntities() override;

  // The current level entities, or null.
  static PLevelEntities* GetCurrent();

  // Reads "resources/entities/entityList.xml" and each definition it names, resolves their
  // extended definitions and, on the editing platform, the editable-attribute lists (the
  // file is created empty only when it is missing).
  void LoadDefinitions();
  // The first definition with exactly that name, or null.
  PEntityDefinition* GetEntityDefinition(const char* name);
  PArray<PEntityDefinition>& GetEntityDefinitions() { return m_definitions; }
  void AddEntityDefinition(PEntityDefinition* definition) { m_definitions.Add(definition); }
  PArray<PCementEntityAttributes>& GetCementAttributes() { return m_cementAttributes; }
  // Appends the editable-attribute lists registered for the entity name, then, depth first,
  // those of the extended names of its definition.
  void CollectCementAttributes(const char* entityName, PBaseArray<PCementEntityAttributes>& out);

  // A new entity of the definition (not added to the group), or null without one.
  PEntity* CreateEntity(const char* name, PGroup* group);
  // A "layerEntities" element's entities created and added to the layer.
  void LoadLayerEntities(PGroup* layer, TiXmlElement* element);
  // The same for the root element of an XML file; false when it does not load.
  bool LoadLayerEntitiesFile(PGroup* layer, const char* path);
  // A new "layerEntities" element with the "entity" element of every entity child of the
  // layer, in child order (the caller owns it).
  static TiXmlElement* WriteLayerEntities(PDNode* layer);
  // The "node" element of the behaviour's values that the editor lists for the definition's
  // extended entities, or null when none is listed (the caller owns it).
  TiXmlElement* BuildBehaviourElement(PEntityDefinition* definition, PBehaviour* behaviour);

 private:
  void CollectFor(const char* entityName, PBaseArray<PCementEntityAttributes>& out, int depth);

  PXMLDocument* m_document = nullptr;
  PArray<PEntityDefinition> m_definitions;
  PArray<PCementEntityAttributes> m_cementAttributes;
};

// What makes entities reachable from the layers below them: the group's entity calls
// (GetBehaviour, readback), and the layers' "layerEntities" element that ConnectLayerEntities
// hands the layers (safe to repeat).
class IEntities;
IEntities& EntitiesProvider();
void ConnectLayerEntities();
