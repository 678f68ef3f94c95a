#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PDNode.h"

class PEntity;
class PGroup;
class PXMLDocument;
class TiXmlElement;

// A named recipe for an entity: the behaviours it creates (internal ones, owned by the entity,
// and ordinary ones, children of the entity's group) with their attribute values as XML
// elements, the definitions it extends, and the char ref it binds to. Read from
// "resources/entities/<name>.xml" or from an "entity" element of a layer file. Main thread only.
class PEntityDefinition : public PDNode {
  PNODE_CLASS(PEntityDefinition, PDNode)

 public:
  PEntityDefinition();
  ~PEntityDefinition() override;

  // A new definition with this one's name when none is given; children cloned as for every
  // node.
  PNode* Clone(PNode* target) override;

  // Loads "resources/entities/<file name part of name>.xml" under the data root into the
  // definition's document; false when it does not load.
  bool LoadFile(const char* name);
  // The root element of the loaded file, or null.
  TiXmlElement* GetDocumentRoot() const;
  // The element becomes the entity element; the name is its "name"; "ExtendedEntityNames",
  // "InternalBehaviours", "Behaviours" and "CharRefName" children are taken, others ignored.
  void ReadFromElement(TiXmlElement* element);
  // The current level entities' definition of each extended name is appended, in order;
  // names without one are skipped.
  void ResolveExtended();
  // Binds the entity to the group (and the group's char ref of the definition's char ref
  // name), creates the behaviours this definition and, recursively, its extended ones name
  // (the most derived creates each), applies their attribute values (the most derived wins)
  // and hands the behaviours to the character and the group.
  void ApplyTo(PGroup* group, PEntity* entity);
  // A new element (the caller owns it): a copy of the entity element the definition was read
  // from, else "entity" with "name", the behaviour lists, "ExtendedEntityNames" and, when
  // set, "CharRefName".
  TiXmlElement* ToXmlElement();
  // A new definition describing the entity, with only the attribute values the editor lists
  // for its extended entities (the caller deletes it).
  static PEntityDefinition* FromEntity(PEntity* entity);

  // Whether the definition came from the installed data: its behaviours may be of any class.
  // A definition read from outside content creates only what the load admits.
  void SetTrusted(bool trusted) { m_trusted = trusted; }
  bool IsTrusted() const { return m_trusted; }

  PStringArray& GetExtendedEntityNames() { return m_extendedNames; }
  // Writes one name; the list grows with empty names up to the index.
  void SetExtendedEntityNames(int index, const char* name);
  PStringArray& GetInternalBehaviourNames() { return m_internalNames; }
  // Writes one name; the list grows with empty names up to the index.
  void SetInternalBehaviourNames(int index, const char* name);
  PStringArray& GetBehaviourNames() { return m_behaviourNames; }
  // Writes one name; the list grows with empty names up to the index.
  void SetBehaviourNames(int index, const char* name);
  PBaseArray<PEntityDefinition>& GetExtendedEntityDefinitions() { return m_extended; }
  void AddExtendedEntityDefinition(PEntityDefinition* definition) { m_extended.Add(definition); }
  const PString& GetCharRefName() const { return m_charRefName; }
  // The char ref the entities made from it bind to.
  void SetCharRefName(const char* name) { m_charRefName = name != nullptr ? name : ""; }
  TiXmlElement* GetEntityElement() const { return m_entityElement; }
  TiXmlElement* GetInternalBehavioursElement() const { return m_internalElement; }
  TiXmlElement* GetBehavioursElement() const { return m_behavioursElement; }

 private:
  void CreateBehaviours(PEntity* entity, int depth);
  void ApplyAttributes(PEntity* entity, int depth);

  PStringArray m_extendedNames;
  PStringArray m_internalNames;
  PStringArray m_behaviourNames;
  PBaseArray<PEntityDefinition> m_extended;
  PXMLDocument* m_document = nullptr;
  TiXmlElement* m_entityElement = nullptr;
  TiXmlElement* m_internalElement = nullptr;
  TiXmlElement* m_behavioursElement = nullptr;
  // Elements made by FromEntity, owned by the definition.
  TiXmlElement* m_ownInternal = nullptr;
  TiXmlElement* m_ownBehaviours = nullptr;
  PString m_charRefName;
  bool m_trusted = true;
};
