#pragma once
#include "core/PArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

class PObject;
class TiXmlElement;

// A game object assembled from data: the behaviour that owns the behaviours its definitions
// create. Internal behaviours belong to the entity (and live under its character once it is
// attached); its other behaviours are children of the entity's group. It is usually bound to
// a char ref, the placed character that shows it, and attaches to it once the char ref's
// character exists. Main thread only.
class PEntity : public PBehaviour {
  PNODE_CLASS(PEntity, PBehaviour)

 public:
  PEntity() = default;
  // Deletes the internal behaviours.
  ~PEntity() override;

  static PEntity* Create(const char* name) { return CreateNamed(name); }

  // The behaviour's clone; the internal behaviour names and behaviour names are copied index
  // by index and the extended entity names appended.
  PNode* Clone(PNode* target) override;
  // The behaviours join the group (unless they have one) and the char ref is bound, and
  // attached when its character is loaded.
  void PreInitOnce(PDNode* group) override;
  // The behaviour's pass; then the char ref is looked up and attached when it is not yet.
  void InitOnce(PDNode* group) override;
  // The behaviour's; then, with extended names, "ExtendedEntityNames" and "CharRefName".
  int WriteXml(TiXmlElement* element) override;
  // The level's definition of every extended name is applied with the parent group.
  int ReadXml(TiXmlElement* element) override;
  // "Entity: '%s'\n", "Entity CharRef: '%s'\n" (or "Entity CharRef: NULL\n"), then the node's.
  const char* DumpInto(PString& text) override;

  // Binds the char ref (which records the entity), hands the internal behaviours to its
  // character, tells the behaviours "charRefReloaded" and marks the entity attached.
  void AttachToCharRef(PObject* charRef);
  // The readback element's "Behaviours" and "InternalBehaviours" children read into the
  // behaviours of those names; false when a named node is missing.
  bool ReadReadbackAttributes(TiXmlElement* element);

  // The behaviour of that name among the behaviours, else the internal behaviours; null.
  PBehaviour* GetBehaviour(const char* name);
  // Stores the name only.
  void SetCharRefName(const char* name) { m_charRefName = name != nullptr ? name : ""; }
  const char* GetCharRefName() const { return m_charRefName.c_str(); }
  PObject* GetCharRefNode() const;
  // Binds without attaching (the char ref is told by the caller).
  void SetCharRef(PObject* charRef);
  bool IsAttached() const { return m_attached != 0; }

  PStringArray& GetExtendedEntityNames() { return m_extendedNames; }
  // Writes one name; the list grows with empty names up to the index.
  void SetExtendedEntityNames(int index, const char* name);
  PStringArray& GetInternalBehaviourNames() { return m_internalNames; }
  // Writes one name; the list grows with empty names up to the index.
  void SetInternalBehaviourNames(int index, const char* name);
  PStringArray& GetBehaviourNames() { return m_behaviourNames; }
  // Writes one name; the list grows with empty names up to the index.
  void SetBehaviourNames(int index, const char* name);
  PArray<PBehaviour>& GetInternalBehaviours() { return m_internal; }
  PBaseArray<PBehaviour>& GetBehaviours() { return m_behaviours; }
  void AddInternalBehaviour(PBehaviour* behaviour) { m_internal.Add(behaviour); }
  void AddBehaviour(PBehaviour* behaviour) { m_behaviours.Add(behaviour); }

 private:
  // The char ref named by the char ref name in the parent group, or null.
  PObject* FindCharRef();

  PStringArray m_extendedNames;
  PStringArray m_internalNames;
  PStringArray m_behaviourNames;
  PArray<PBehaviour> m_internal;
  PBaseArray<PBehaviour> m_behaviours;
  PString m_charRefName;
  PNodeHandle<PObject> m_charRef;
  int m_attached = 0;
};
