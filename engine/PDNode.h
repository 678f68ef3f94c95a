#pragma once
#include "core/PArray.h"
#include "core/PDictionary.h"
#include "engine/PEventListenerList.h"
#include "engine/PNode.h"

class PEventParameter;

// The base of every node of a scene tree: owned children in kind order, a parent link, the
// parent group, the init and cleanup passes, a frame-move mode, persistence and cloning of
// the children, lookups by name and path, and named and numeric events with listener lists.
// Main thread only.
//
// A node has at most one parent: AddChild takes the child from its old parent first, and a
// node deleted by anyone leaves its parent's list. Listener lists hold handles, so a deleted
// listener is never called.
class PDNode : public PNode {
  PNODE_CLASS(PDNode, PNode)

 public:
  using EventListenerDictionary = PDictionary<int, PEventListenerList>;

  // Frame-move modes: which of its per-frame lists the parent group holds the node in.
  enum FrameMoveMode {
    kFrameMoveNone = 0,
    kFrameMoveFirst = 1,
    kFrameMoveFirst2 = 2,
    kFrameMove = 3,
    kFrameMoveThird = 4
  };

  // Nested event dispatch (named and numeric, counted together) deeper than this is taken
  // for a listener cycle: the dispatch is stopped with a logged warning.
  static constexpr int kMaxEventDepth = 64;

  PDNode() = default;
  // Deletes the children last to first, then the listener lists (the listeners themselves
  // are not deleted), and leaves the parent's child list.
  ~PDNode() override;

  // Clones each persistent child (kind order) and adds the clones to the target; null
  // without a target.
  PNode* Clone(PNode* target) override;
  // Node state := cleaned up; sorts the children, then cleans them up last to first.
  void FinalCleanup() override;

  // The record adds the persistent children after the PNode part: int32 count, then each
  // child's record (PDNodePersist.cpp). Children read are added with AddChild.
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // Writes the persistent children as the node list "Children" (nothing without any).
  int WriteXml(TiXmlElement* element) override;
  // Re-adds the children that the "Children" attribute appended, making their links.
  int ReadXml(TiXmlElement* element) override;

  // PNode's line, then "ParentGroup:\n" and the group's dump, or "parentGroup == NULL\n".
  const char* DumpInto(PString& text) override;

  // Initialisation passes: sort the children, run the pass on each (children appended
  // meanwhile included), sort again when the count changed.
  // PreInitOnce sets the parent-group field to group (unless this is the group).
  virtual void PreInitOnce(PDNode* group);
  // Without a parent group, SetParentGroup(group) (unless this is the group); afterwards the
  // node is initialised.
  virtual void InitOnce(PDNode* group);
  // Empty; does not recurse.
  virtual void InitRun() {}
  virtual void PostInitOnce(PDNode* group);
  // Empty here; objects pass it on to their child objects.
  virtual void ChildObjectsHook() {}
  // 1 here; behaviours answer their active flag.
  virtual bool GetActive() { return true; }
  virtual PDNode* GetParentGroup() { return m_parentGroup; }
  // Sets the group of this node and its whole subtree (nothing when it is the current one).
  virtual void SetParentGroup(PDNode* group);
  virtual void ResetPhysics() {}
  virtual void FrameMovePhysics(float dt) {}
  // Called every frame by the group for the nodes of its frame-move list that are active.
  virtual void FrameMove(float dt) {}
  // Empty here; materials override it.
  virtual void ValueHook(int value) {}
  // Takes the child from its old parent, appends it and hands it this node's parent group
  // (or this node when it is a group without one). Null, this node and its ancestors are
  // refused with a logged error.
  virtual void AddChild(PDNode* child);
  // Removes the child's first occurrence and clears its parent link; its former position.
  // A child this list does not hold is left as it is (a link to another parent stays, so
  // that parent's list and the link still agree) and the answer is the count. The child is
  // neither deleted nor cleaned up.
  virtual int RemoveChild(PDNode* child);
  // Named-event input: passes the event on to this node's listeners.
  virtual void EventIn(const char* name, PDNode* sender);
  // Numeric-event input: passes the event on with ThrowEventId; its result.
  virtual int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter);
  // False for a behaviour that has an entity (it belongs to the entity), else true.
  virtual bool IsPersistentChild(PDNode* child);

  // What a node asks of its parent group (the scene's groups implement them; a plain node
  // does nothing): add a node to the frame list of its mode, take it out of every frame
  // list, add it to the readback list, and the layer reference a layer stands for.
  virtual void AddFrameMoveNode(PDNode* node) {}
  virtual void RemoveFrameMoveNode(PDNode* node) {}
  virtual bool AddReadBackNode(PDNode* node) { return false; }
  virtual PDNode* GetLayerRef() { return nullptr; }
  // The node of the group's tree with that name, or null (the group's lookup, which also
  // finds shapes, materials and textures; here the subtree's GetChildByName).
  virtual PNode* GetNodeByName(const char* name) { return GetChildByName(name); }
  // The set of the group's active nodes changed (a behaviour was activated or deactivated).
  virtual void RefreshActiveNodes() {}
  // Initialises every script module the group keeps again, with the group.
  virtual void ReinitScriptModules() {}
  // The entity a behaviour belongs to; null for other nodes.
  virtual PDNode* GetBehaviourEntity() { return nullptr; }

  // Children and tree.
  PDNode* GetParent() const { return m_parent; }
  int GetNumChildren() const { return m_children.GetCount(); }
  PDNode* GetChild(int index) const { return m_children[index]; }
  PArray<PDNode>& GetChildren() { return m_children; }
  // Whether the node is in this node's child list, without a search.
  bool HoldsChild(const PDNode* node) const {
    return node != nullptr && node->m_parent == this && !node->m_unlisted;
  }
  // The first node of the subtree with exactly that name, depth first; null when none.
  PDNode* GetChildByName(const char* name) const;
  // The index of the first direct child with that name, -1 when none.
  int GetChildIndexByName(const char* name) const;
  // The (n+1)-th direct child of that type, null when there are fewer.
  PDNode* GetChildOfType(int typeId, int n) const;
  // A node by a "|"-separated path (see the .cpp).
  PDNode* FindNodeByPath(const char* path) const;
  // Whether the parent group (or, for a layer, its layer reference's group) is a screen group.
  bool IsInScreenGroup();
  // Sorts the children by kind and appends the persistent ones to out, in order.
  void GetPersistentChildren(PBaseArray<PDNode>& out);
  // Stable sort by kind: entities, behaviours, other nodes (objects included), character
  // references.
  void SortChildren();
  // What setting "Children" does: appends the node to the child list without giving it a
  // parent group (ReadXml links it later). A node already listed, null, this node and its
  // ancestors are ignored; a node of another parent is taken from it, so it has one owner.
  void AppendChildEntry(PDNode* child);

  // Frame moving. The group re-files an initialised node at every mode set.
  void SetFrameMoveMode(int mode);
  void SetDoFrameMove(bool on) { SetFrameMoveMode(on ? kFrameMove : kFrameMoveNone); }
  int GetFrameMoveModeIndex() const { return m_frameMoveMode; }

  // Registers with the parent group's readback list; the outcome goes to the script console.
  void AddToReadBack();

  // User attributes: none are ever created.
  int GetUserAttributeCount() const { return 0; }
  int GetUserAttributeType(int index) const { return 0; }
  const char* GetUserAttributeName(int index) const { return ""; }
  void CreateUserAttribute(const char* name, int type) {}
  void* GetUserAttributeValue(int index) const { return nullptr; }
  int GetDisplayEvents() const { return 0; }
  void SetDisplayEvents(int on) {}
  void DumpEventListeners() {}

  // Named events.
  // Ignored for this node itself and for a node already listed.
  void RegisterEventListener(PDNode* listener);
  void DeregisterEventListener(PDNode* listener);
  bool HasEventListener(const PDNode* listener) const;
  bool HasEventListenerOfType(int typeId) const;
  void ThrowEvent(const char* name) { ThrowEventFrom(name, this); }
  void ThrowEvent2(const char* name, PDNode* sender) { ThrowEventFrom(name, sender); }
  // EventIn on each listener, first to last; listeners added meanwhile are reached.
  void ThrowEventFrom(const char* name, PDNode* sender);

  // Numeric events.
  // The node's position in the group's list (appended when missing).
  int RegisterEventGroupListener(int groupId, PDNode* listener);
  void DeregisterEventGroupListener(int groupId, PDNode* listener);
  bool HasEventGroupListeners(int groupId) const;
  bool HasEventGroupListener(int groupId, const PDNode* listener) const;
  // Takes the node out of every group list of this node.
  void DeregisterEventGroupListenerFromAll(PDNode* listener);
  // Appends the node and throws eEventListenerAdded (int parameter: the id); that dispatch's
  // result, or the position when the node was already listed.
  int RegisterEventIdListener(int eventId, PDNode* listener);
  // Removes the node and throws eEventListenerRemoved; -1 when it was not listed.
  int DeregisterEventIdListener(int eventId, PDNode* listener);
  bool HasEventIdListeners(int eventId) const;
  bool HasEventIdListener(int eventId, const PDNode* listener) const;
  // OnEvent on the group's listeners, then the id's, then the process-wide listeners of the
  // id, each list last to first; 1 when any returned nonzero, else 0.
  int ThrowEventId(int groupId, int eventId, PDNode* sender, PEventParameter* parameter);
  // Empties every listener list of the node (the lists stay).
  void ClearEventListeners();

  // The lists, created on demand when create is nonzero, else null when missing.
  PEventListenerList* GetEventListeners() const { return m_eventListeners; }
  PEventListenerList* GetEventGroupListeners(int groupId, int create);
  PEventListenerList* GetEventIdListeners(int eventId, int create);

 protected:
  // Takes the last child out of the list and deletes it. Its parent link stays for its
  // destructor, which knows it is no longer in the list and does not look for it there.
  void DeleteLastChild();

 private:
  // The pass over the children shared by PreInitOnce, InitOnce and PostInitOnce.
  template <class Pass>
  void RunChildPass(Pass pass);
  // Refuses what would give the tree a cycle.
  bool CanAdopt(const PDNode* child) const;
  // Takes the entry out of the list; a child still linked here is marked as no longer listed.
  PDNode* UnlistChildAt(int index);
  static PEventListenerList* GetList(EventListenerDictionary*& lists, int key, bool create);
  // This node's bucket of the kind order (SortChildren).
  int SortBucket() const;
  // Appends the child to the list, keeping the sorted mark true while the order holds.
  void ListChild(PDNode* child);

  PDNode* m_parent = nullptr;
  PArray<PDNode> m_children;
  PDNode* m_parentGroup = nullptr;
  PEventListenerList* m_eventListeners = nullptr;
  int m_frameMoveMode = kFrameMoveNone;
  // The parent link is set but the parent's list no longer holds this node (DeleteLastChild,
  // ReadXml's relisting, a child-array handle's removal that an override kept).
  bool m_unlisted = false;
  // The child list is in kind order: appends that break the order clear it, sorting sets it.
  bool m_childrenSorted = true;
  // This node's place in its parent's kind order, found once (the kind is the class's).
  mutable std::int8_t m_sortBucket = -1;
  EventListenerDictionary* m_eventGroupListeners = nullptr;
  EventListenerDictionary* m_eventIdListeners = nullptr;
};

// Process-wide numeric listeners, by event id. Lists are created with room for 8.
PEventListenerList* GetGlobalEventListeners(int eventId, int create);
void RegisterGlobalEventListener(int eventId, PDNode* listener);
void DeregisterGlobalEventListener(int eventId, PDNode* listener);
bool HasGlobalEventListener(int eventId, const PDNode* listener);
// Creates the lists of every id that the game listens to globally, once.
void CreateGlobalEventListenerLists();
// Deletes every process-wide list (tests).
void ResetGlobalEventListeners();
