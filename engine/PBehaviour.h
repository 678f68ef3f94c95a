#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PDNode.h"
#include "engine/PNodeHandle.h"
#include "engine/PScriptClass.h"

// The base of every node that acts rather than is drawn: an active flag with activation
// hooks, an optional script instance that receives its events and initialisation calls,
// targets named in the data and resolved at initialisation, an owner (for behaviours shared
// between nodes) and the entity it belongs to. Behaviours are in their group's frame-move
// list from construction, so the group moves them every frame while they are active.
// Main thread only.
class PBehaviour : public PDNode {
  PNODE_CLASS(PBehaviour, PDNode)

 public:
  PBehaviour();
  ~PBehaviour() override;

  // Copies the script class name only; a null target becomes a new PBehaviour named
  // "instBehaviour".
  PNode* Clone(PNode* target) override;
  // SetActive(0), the script's "Cleanup", then PDNode's.
  void FinalCleanup() override;

  // PDNode's record, then the target names (count and strings).
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // PDNode's, then the target names as the string list "TargetNames" when there are any.
  int WriteXml(TiXmlElement* element) override;
  // PDNode's, then the items of the child element "TargetNames" join the target names.
  int ReadXml(TiXmlElement* element) override;

  // "Entity: '%s'\n", "Entity CharRef: '%s'\n" and "ScriptClassName: '%s'\n" where they
  // apply, then PDNode's dump.
  const char* DumpInto(PString& text) override;

  // PDNode's pass, then the targets by name from the group, then the script instance.
  void InitOnce(PDNode* group) override;
  // The script's "PostInitOnce" only (the children get no pass).
  void PostInitOnce(PDNode* group) override;
  bool GetActive() override { return m_active != 0; }
  // The script's "EventIn" first; when it answers 0, the listeners get the event.
  void EventIn(const char* name, PDNode* sender) override;
  PDNode* GetBehaviourEntity() override { return m_entity.Get(); }

  // This behaviour when it has no owner yet, else a fresh Clone of it into target; the
  // result's owner becomes owner.
  virtual PBehaviour* CloneForOwner(PBehaviour* target, PNode* owner);
  // Stores the flag; once initialised, a change calls OnActivate or OnDeactivate.
  virtual void SetActive(bool active);
  // active := 0 / 1 and the parent group is told that its active nodes changed.
  virtual void OnDeactivate();
  virtual void OnActivate();
  // Appended without a duplicate check.
  virtual void AddTarget(PNode* node);
  // The first occurrence; the order of the others is kept.
  virtual void RemoveTarget(PNode* node);
  virtual void RemoveAllTargets() { m_targets.Clear(); }
  // Whether a group hands this behaviour every target node itself (1) or clones it per
  // target name (0).
  virtual bool IsMultiTarget() { return false; }

  // Effective at the next initialisation or ReloadScript.
  void SetScriptClassName(const char* name) { m_scriptClassName = name; }
  const char* GetScriptClassName() const { return m_scriptClassName.c_str(); }
  PScriptClass& GetScript() { return m_script; }

  void AddTargetName(const char* name) { m_targetNames.Add(name); }
  // Appends the name unless an equal one is listed.
  void SetTargetName(const char* name);
  // The first target name, or null.
  const char* GetTargetName() const;
  PStringArray& GetTargetNames() { return m_targetNames; }
  PBaseArray<PNode>& GetTargets() { return m_targets; }
  // The first target, or null.
  PNode* GetTarget() const { return m_targets.IsEmpty() ? nullptr : m_targets.GetAt(0); }

  void SetOwner(PNode* owner) { m_owner = owner; }
  PNode* GetOwner() const { return m_owner.Get(); }
  bool IsOwned() const { return m_owner.Get() != nullptr; }
  // Behaviours have no id.
  int GetID() const { return -1; }

  void SetEntity(PDNode* entity) { m_entity = entity; }
  PDNode* GetEntity() const { return m_entity.Get(); }
  PDNode* GetEntityNode() const { return m_entity.Get(); }
  // The entity's name, "_" and the own name; only the own name without an entity.
  PString GetFullName() const;

  // The parent group's script modules again, the script's "Cleanup", a new instance of the
  // script class and its "PostInitOnce".
  void ReloadScript();

 protected:
  // The Clone of classes that copy values of their own: a new node of class S with the same
  // name when no target is given, the behaviour's Clone, then copy(self, copy) when the
  // target is an S.
  template <class S, class Copy>
  static PNode* CloneWithValues(S& self, PNode* target, Copy copy) {
    if (target == nullptr && (target = S::CreateNamed(self.GetName())) == nullptr) {
      return nullptr;
    }
    self.PBehaviour::Clone(target);
    if (target->IsOfType(S::s_typeId)) {
      copy(self, static_cast<S&>(*target));
    }
    return target;
  }

 private:
  int m_active = 1;
  PString m_scriptClassName;
  PScriptClass m_script;
  PBaseArray<PNode> m_targets;
  PStringArray m_targetNames;
  PNodeHandle<PNode> m_owner;
  PNodeHandle<PDNode> m_entity;
};
