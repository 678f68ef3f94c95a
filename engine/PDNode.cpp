/*
 * Implements the scene-tree node: owned children, searches by name, initialisation passes and
 * event delivery. A parent deletes its children, while listeners are held through handles that
 * read null once their node is gone, so the walks test for null. Children are kept in order of
 * kind, restored by SortChildren when the order was broken. Named events run from ThrowEventFrom
 * to the listeners' EventIn; numeric ones run from ThrowEventId through the node's group list, its
 * id list and the process-wide list to OnEvent. Both kinds share one nesting depth, which stops
 * listener cycles.
 */
#include "engine/PDNode.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/PString.h"
#include "engine/PConsolePrint.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/typenames/PTypeLists.h"

PNODE_DESCRIPTION(PDNode) {
  // A child-array handle keeps the tree whole: what it removes is detached (RemoveChild),
  // what it adds is adopted (AddChild), so no node is left pointing at a parent that does
  // not list it.
  struct ChildArrayOps : PScriptBaseArrayOps<PDNode, 1> {
    static PDNode& Owner(PNode* owner) { return static_cast<PDNode&>(*owner); }
    static void Reset(void* array, PNode* owner) {
      // Works from the last entry down and reads the count afresh each round. If RemoveChild left
      // the count unchanged, the entry is unlisted directly, as the loop would otherwise never
      // end.
      for (int i = Count(array); i > 0; i = Count(array)) {
        Owner(owner).RemoveChild(A(array)[i - 1]);
        if (Count(array) >= i) {
          Owner(owner).UnlistChildAt(i - 1);  // an override kept it
        }
      }
    }
    static void RemoveAt(void* array, PNode* owner, int index) {
      // Comparing the counts shows whether RemoveChild took the entry out. Unlisting after a
      // successful removal would hit the next child, which has moved to the same index.
      int before = Count(array);
      Owner(owner).RemoveChild(A(array)[index]);
      if (Count(array) == before) {
        Owner(owner).UnlistChildAt(index);
      }
    }
    static bool Add(void*, PNode* owner, PNode* node) {
      // A null node goes on to AddChild, which logs it and lists nothing, and the answer is still
      // true. Only a node that is not a PDNode gives false.
      PDNode* child = dynamic_cast<PDNode*>(node);
      if (child == nullptr && node != nullptr) {
        return false;
      }
      Owner(owner).AddChild(child);
      return true;
    }
    static constexpr PScriptArrayOps kOps{&Count,    &Get, &Reset,       &IndexOf,
                                          &RemoveAt, &Add, &ElementClass};
  };
  static PDNode* ChildAt(PDNode & node, int index) {
    if (index >= 0 && index < node.GetNumChildren()) {
      return node.GetChild(index);
    }
    PENGINE_WARNING("GetChild: index %d outside the %d children of '%s'", index,
                    node.GetNumChildren(), node.GetName());
    return nullptr;
  }
  // The "Children" attribute lists nodes through AppendChildEntry, which hands down no parent
  // group; ReadXml is what puts listed children through AddChild. SetFrameMoveMode is bound under
  // two script names.
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PDNode::GetChildren, &PDNode::AppendChildEntry>("Children"),
      Script::Method<+[](PDNode&) { return int(ATTRTYPE_FLOAT); }>("GetATTRTYPE_FLOAT"),
      Script::Method<+[](PDNode&) { return int(ATTRTYPE_FLOAT3); }>("GetATTRTYPE_FLOAT3"),
      Script::Method<+[](PDNode&) { return int(ATTRTYPE_FLOAT4); }>("GetATTRTYPE_FLOAT4"),
      Script::Method<+[](PDNode&) { return int(ATTRTYPE_FLOAT4X4); }>("GetATTRTYPE_FLOAT4X4"),
      Script::Method<+[](PDNode&) { return int(ATTRTYPE_TEXTURE); }>("GetATTRTYPE_TEXTURE"),
      Script::Method<+[](PDNode&) { return int(ATTRTYPE_INT); }>("GetATTRTYPE_INT"),
      Script::Method<+[](PDNode&) { return int(ATTRTYPE_BOOL); }>("GetATTRTYPE_BOOL"),
      Script::Method<&PDNode::GetUserAttributeCount>("GetUserAttributeCount"),
      Script::Method<&PDNode::GetUserAttributeType>("GetUserAttributeType"),
      Script::Method<&PDNode::GetUserAttributeName>("GetUserAttributeName"),
      Script::Action<&PDNode::CreateUserAttribute>("CreateUserAttribute"),
      Script::Method<&PDNode::GetParentGroup, PNode>("GetParentGroup"),
      Script::Action<&PDNode::SetFrameMoveMode>("SetFrameMoveMode"),
      Script::Action<&PDNode::SetDoFrameMove>("SetDoFrameMove"),
      Script::Action<&PDNode::SetFrameMoveMode>("SetFrameMoveModeIndex"),
      Script::Method<&PDNode::GetFrameMoveModeIndex>("GetFrameMoveModeIndex"),
      Script::Action<&PDNode::FrameMove>("FrameMove"),
      Script::Action<&PDNode::AddChild>("AddChild"),
      Script::Action<&PDNode::RemoveChild>("RemoveChild"),
      Script::Method<&PDNode::GetChildByName>("GetChildByName"),
      Script::Method<&ChildAt>("GetChild"),
      Script::Method<&PDNode::GetNumChildren>("GetNumChildren"),
      Script::NodeArray<&PDNode::GetChildren, ChildArrayOps>("GetChildren"),
      Script::Action<&PDNode::EventIn>("EventIn"),
      Script::Action<&PDNode::DeregisterEventListener>("DeregisterEventListener"),
      Script::Action<&PDNode::RegisterEventListener>("RegisterEventListener"),
      Script::Method<&PDNode::HasEventListener>("HasEventListener"),
      Script::Action<&PDNode::ThrowEvent>("ThrowEvent"),
      Script::Action<&PDNode::ThrowEvent2>("ThrowEvent2"),
      Script::Action<&PDNode::DumpEventListeners>("DumpEventListeners"),
      Attr::Property<ATTRTYPE_BOOL, "DisplayEvents", &PDNode::GetDisplayEvents,
                     &PDNode::SetDisplayEvents>(),
      Script::Action<&PDNode::AddToReadBack>("AddToReadBack"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "DNode",
      .rows = kRows,
  };
};
PNODE_DEFINE(PDNode);

// ---------------------------------------------------------------------------------------
// Listener lists

int PEventListenerList::IndexOf(const PDNode* node) const {
  // A handle whose node is gone also reads null, so a search for null would otherwise match a dead
  // entry.
  if (node == nullptr) {
    return -1;
  }
  for (int i = 0; i < m_items.GetCount(); ++i) {
    if (m_items[i].Get() == node) {
      return i;
    }
  }
  return -1;
}

int PEventListenerList::Append(PDNode* node) {
  // Dead entries are dropped before the new one is added, from the end so that the indices still
  // to be visited stay valid. Positions handed out earlier may therefore shift: with three
  // entries, one of them dead, the new node lands at index 2.
  for (int i = m_items.GetCount() - 1; i >= 0; --i) {
    if (m_items[i].Get() == nullptr) {
      m_items.RemoveAt(i);
    }
  }
  m_items.Add(PNodeHandle<PDNode>(node));
  return m_items.GetCount() - 1;
}

bool PEventListenerList::Remove(const PDNode* node) {
  int i = IndexOf(node);
  if (i < 0) {
    return false;
  }
  m_items.RemoveAt(i);
  return true;
}

namespace {

PDictionary<int, PEventListenerList>& GlobalLists() {
  // Built on first use, so code that registers listeners during static initialisation finds a
  // constructed dictionary.
  static PDictionary<int, PEventListenerList> lists;
  return lists;
}

constexpr int kGlobalListCapacity = 8;

// Nested dispatch depth of named and numeric events together, and whether the dispatch in
// progress was stopped by the depth guard (every level then unwinds without more calls).
int g_eventDepth = 0;
bool g_globalListsCreated = false;
bool g_eventStopped = false;

// Holds one nesting level for its lifetime. Create it before calling listeners, and call none when
// Entered is false. The scope that meets the limit logs the warning and raises the stop flag;
// scopes opened while the flag is up return silently, so one cycle gives one warning.
class EventDispatchScope {
 public:
  // A named event (name not null) or a numeric one.
  EventDispatchScope(const PDNode* node, const char* name, int groupId, int eventId) {
    if (g_eventStopped) {
      return;
    }
    if (g_eventDepth >= PDNode::kMaxEventDepth) {
      g_eventStopped = true;
      if (name != nullptr) {
        PENGINE_WARNING("Event '%s' at node '%s' nested deeper than %d: listener cycle stopped",
                        name, node->GetName(), PDNode::kMaxEventDepth);
      } else {
        PENGINE_WARNING(
            "Event %d of group %d at node '%s' nested deeper than %d: listener cycle stopped",
            eventId, groupId, node->GetName(), PDNode::kMaxEventDepth);
      }
      return;
    }
    ++g_eventDepth;
    m_entered = true;
  }
  ~EventDispatchScope() {
    // A refused scope never raised the depth, so it must not lower it.
    if (!m_entered) {
      return;
    }
    // The stop flag falls only when the outermost dispatch ends; if it fell earlier, a level in
    // between would resume its listeners and could enter the cycle again.
    if (--g_eventDepth == 0) {
      g_eventStopped = false;
    }
  }
  bool Entered() const { return m_entered; }
  // Whether the dispatch may go on with its next listener.
  static bool MayContinue() { return !g_eventStopped; }

 private:
  bool m_entered = false;
};

// OnEvent on each listener of the list, last to first; false when the dispatch must stop.
// owner: the node that holds the list (null for a process-wide list); when a listener
// deletes it, its list is gone and the walk ends.
bool DispatchBackwards(PEventListenerList* list, const PNodeHandle<PDNode>* owner, int groupId,
                       int eventId, PDNode* sender, PEventParameter* parameter, int& result) {
  for (int i = list->GetCount() - 1; i >= 0; --i) {
    // Suppose position 5 was just called and the list shrank to 3 entries. The loop steps to 4,
    // this sets i to 3, and the next step reaches 2, the new last entry.
    if (i >= list->GetCount()) {  // the list shrank below this position
      i = list->GetCount();
      continue;
    }
    PDNode* listener = list->Get(i);
    // A non-zero answer does not end the walk; result only records that some listener gave one.
    if (listener != nullptr && listener->OnEvent(groupId, eventId, sender, parameter) != 0) {
      result = 1;
    }
    // Tested before the list is touched again, since the list dies with its owner. Answering true
    // lets ThrowEventId go on to the process-wide listeners.
    if (owner != nullptr && owner->Get() == nullptr) {
      return true;
    }
    if (!EventDispatchScope::MayContinue()) {
      return false;
    }
  }
  return true;
}

// Whether the key's list exists and is not empty; whether it holds the listener.
bool HasAny(const PDictionary<int, PEventListenerList>* lists, int key) {
  // An existing list may be empty, for instance after its last listener was removed, so both
  // conditions are tested.
  const PEventListenerList* list = lists != nullptr ? lists->Get(key) : nullptr;
  return list != nullptr && !list->IsEmpty();
}
bool Lists(const PDictionary<int, PEventListenerList>* lists, int key, const PDNode* listener) {
  const PEventListenerList* list = lists != nullptr ? lists->Get(key) : nullptr;
  return list != nullptr && list->Contains(listener);
}

// The scene classes that children and groups are tested against; their ids are fixed by
// the registry's ordered lists.
constexpr int kEntityType = PTypeIdOf("PEntity");
constexpr int kBehaviourType = PTypeIdOf("PBehaviour");
constexpr int kObjectType = PTypeIdOf("PObject");
constexpr int kCharRefType = PTypeIdOf("POCharRef");
constexpr int kGroupType = PTypeIdOf("PGroup");
constexpr int kScreenGroupType = PTypeIdOf("PScreenGroup");
// The build fails here if one of these names yields no positive id.
static_assert(kEntityType > 0 && kBehaviourType > 0 && kObjectType > 0 && kCharRefType > 0 &&
              kGroupType > 0 && kScreenGroupType > 0);

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction and destruction

PDNode::~PDNode() {
  // An unlisted child has already left the parent's array although m_parent may still be set, so
  // the search is skipped.
  if (m_parent != nullptr && !m_unlisted) {
    m_parent->m_children.Remove(this);
  }
  m_parent = nullptr;
  for (int i = m_children.GetCount() - 1; i >= 0; --i) {
    PDNode* child = m_children[i];
    // The child leaves the array and loses its parent pointer before it is deleted, so its
    // destructor does not reach back into this array.
    m_children.RemoveAt(i);
    if (child == nullptr) {
      continue;
    }
    child->m_parent = nullptr;
    delete child;
    // Deleting a child may take siblings along. The position then drops to the count, so the next
    // step lands on the last child left; after an ordinary deletion i equals the count and nothing
    // changes.
    if (i > m_children.GetCount()) {
      i = m_children.GetCount();
    }
  }
  for (EventListenerDictionary* lists : {m_eventGroupListeners, m_eventIdListeners}) {
    if (lists == nullptr) {
      continue;
    }
    for (int i = 0; i < lists->GetCount(); ++i) {
      // The dictionary is filled with lists made by new in GetList, so each list is deleted before
      // the dictionary itself.
      delete lists->GetValueAt(i);
    }
    delete lists;
  }
  delete m_eventListeners;
}

// ---------------------------------------------------------------------------------------
// Children and tree

bool PDNode::CanAdopt(const PDNode* child) const {
  if (child == nullptr) {
    PENGINE_ERROR("AddChild on node '%s' with no child", GetName());
    return false;
  }
  // The walk up starts at this node, so adding a node to itself is refused just like adding one of
  // its ancestors. Without this test the recursive passes and searches could run for ever.
  for (const PDNode* node = this; node != nullptr; node = node->m_parent) {
    if (node == child) {
      PENGINE_ERROR("AddChild refused: node '%s' would become its own descendant under '%s'",
                    child->GetName(), GetName());
      return false;
    }
  }
  return true;
}

void PDNode::AddChild(PDNode* child) {
  if (!CanAdopt(child)) {
    return;
  }
  // The old parent is asked through RemoveChild first, so that an override gets its say. A child
  // that is unlisted but still points at its parent is not found there; the direct removal then
  // finds nothing either, and the child is simply listed anew.
  if (child->m_parent != nullptr) {
    child->m_parent->RemoveChild(child);
  }
  if (child->m_parent != nullptr) {
    child->m_parent->m_children.Remove(child);  // an override kept it
  }
  child->m_parent = this;
  child->m_unlisted = false;
  ListChild(child);
  // The child gets this node's group, or this node itself when it has no group and is one. If
  // neither applies, the child keeps the group it had.
  PDNode* group = m_parentGroup;
  if (group == nullptr) {
    if (!IsOfType(kGroupType)) {
      return;
    }
    group = this;
  }
  child->SetParentGroup(group);
}

int PDNode::RemoveChild(PDNode* child) {
  // The answer is the position the child had, or the child count when it was not listed, which is
  // no valid position. The child is not deleted and keeps its parent group.
  int i = m_children.IndexOf(child);
  if (i < 0) {
    return m_children.GetCount();
  }
  m_children.RemoveAt(i);
  child->m_parent = nullptr;
  return i;
}

void PDNode::AppendChildEntry(PDNode* child) {
  // Null and children already held are passed over silently, before CanAdopt could log an error.
  // Unlike AddChild, this bypasses the old parent's RemoveChild and leaves the child's group
  // alone.
  if (child == nullptr || HoldsChild(child) || !CanAdopt(child)) {
    return;
  }
  if (child->m_parent != nullptr) {
    child->m_parent->m_children.Remove(child);
  }
  child->m_parent = this;
  child->m_unlisted = false;
  ListChild(child);
}

void PDNode::ListChild(PDNode* child) {
  const int count = m_children.GetCount();
  // In a sorted array the last child has the highest bucket, so comparing with it alone is enough.
  // A behaviour (bucket 1) added after a plain node (bucket 2) clears the flag; the reverse order
  // keeps it. The array must hold no null as its last entry here.
  if (m_childrenSorted && count > 0 && child->SortBucket() < m_children[count - 1]->SortBucket()) {
    m_childrenSorted = false;
  }
  m_children.Add(child);
}

PDNode* PDNode::UnlistChildAt(int index) {
  PDNode* child = m_children[index];
  m_children.RemoveAt(index);
  if (child != nullptr) {
    // The parent pointer stays set on purpose. The mark tells the destructor that the array no
    // longer holds this child; AddChild and AppendChildEntry clear it when the child is listed
    // again.
    child->m_unlisted = child->m_parent == this;
  }
  return child;
}

// Needs at least one child, since the index would be -1 otherwise. Unlisting first spares the
// child's destructor the search through the parent's array.
void PDNode::DeleteLastChild() { delete UnlistChildAt(m_children.GetCount() - 1); }

namespace {

// The children's part of SetParentGroup, apart so that the common calls (no change, no
// children) stay short.
[[gnu::noinline]] void SetChildrenParentGroup(const PArray<PDNode>& children, PDNode* group) {
  for (int i = 0; i < children.GetCount(); ++i) {
    children[i]->SetParentGroup(group);
  }
}

}  // namespace

void PDNode::SetParentGroup(PDNode* group) {
  // An unchanged group ends the call before the children are visited, so repeating the call does
  // not correct a child whose group differs from its parent's.
  if (group == m_parentGroup) {
    return;
  }
  m_parentGroup = group;
  if (!m_children.IsEmpty()) {
    SetChildrenParentGroup(m_children, group);
  }
}

PDNode* PDNode::GetChildByName(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  // Depth first: a child's own name is tested before its descendants, and those before the next
  // sibling. With equal names the first in this order wins.
  for (int i = 0; i < m_children.GetCount(); ++i) {
    PDNode* child = m_children[i];
    if (std::strcmp(child->GetName(), name) == 0) {
      return child;
    }
    if (PDNode* found = child->GetChildByName(name)) {
      return found;
    }
  }
  return nullptr;
}

int PDNode::GetChildIndexByName(const char* name) const {
  if (name == nullptr) {
    return -1;
  }
  for (int i = 0; i < m_children.GetCount(); ++i) {
    if (std::strcmp(m_children[i]->GetName(), name) == 0) {
      return i;
    }
  }
  return -1;
}

PDNode* PDNode::GetChildOfType(int typeId, int n) const {
  for (int i = 0; i < m_children.GetCount(); ++i) {
    PDNode* child = m_children[i];
    // n counts only children of the type, because it is lowered only after the type test succeeds.
    // With n = 1 the first match lowers it to 0 and the second is returned; a negative n finds
    // nothing.
    if (child->IsOfType(typeId) && n-- == 0) {
      return child;
    }
  }
  return nullptr;
}

// Without "|": GetChildByName. Else the direct child named by the first part continues with
// the rest; without such a child, each child is tested against the whole path and then
// searched with it.
PDNode* PDNode::FindNodeByPath(const char* path) const {
  if (path == nullptr) {
    return nullptr;
  }
  const char* bar = std::strchr(path, '|');
  if (bar == nullptr) {
    return GetChildByName(path);
  }
  const int prefixLength = int(bar - path);
  for (int i = 0; i < m_children.GetCount(); ++i) {
    PDNode* child = m_children[i];
    const char* name = child->GetName();
    // The lengths must agree, or a child "Hullside" would pass for the first part of "Hull|Gun".
    // The first child that matches decides: if the rest is not found below it, a later sibling of
    // the same name is not tried.
    if (int(std::strlen(name)) == prefixLength && std::strncmp(name, path, prefixLength) == 0) {
      return child->FindNodeByPath(bar + 1);
    }
  }
  for (int i = 0; i < m_children.GetCount(); ++i) {
    PDNode* child = m_children[i];
    if (std::strcmp(child->GetName(), path) == 0) {
      return child;
    }
    if (PDNode* found = child->FindNodeByPath(path)) {
      return found;
    }
  }
  return nullptr;
}

bool PDNode::IsInScreenGroup() {
  PDNode* group = GetParentGroup();
  if (group == nullptr) {
    return false;
  }
  // When the group has a layer reference, the group that contains the reference is judged in its
  // place. This goes one step up, not through further references.
  if (PDNode* layerRef = group->GetLayerRef()) {
    group = layerRef->GetParentGroup();
  }
  return group != nullptr && group->IsOfType(kScreenGroupType);
}

bool PDNode::IsPersistentChild(PDNode* child) {
  // A behaviour that belongs to an entity is left out, so Clone does not copy it along with the
  // other children.
  return !(child->IsOfType(kBehaviourType) && child->GetBehaviourEntity() != nullptr);
}

void PDNode::GetPersistentChildren(PBaseArray<PDNode>& out) {
  // Sorting first makes the children come out in bucket order, which is also the order in which
  // Clone adds the copies.
  SortChildren();
  for (int i = 0; i < m_children.GetCount(); ++i) {
    if (IsPersistentChild(m_children[i])) {
      out.Add(m_children[i]);
    }
  }
}

// Each child goes to the first kind of the highest priority it is of (position 0 when none);
// buckets in position order, stable within a bucket.
int PDNode::SortBucket() const {
  // The bucket is worked out once and cached; a negative value means not yet known.
  if (m_sortBucket >= 0) {
    return m_sortBucket;
  }
  struct Kind {
    int typeId;
    int priority;
  };
  static constexpr Kind kinds[5] = {{kEntityType, 2},
                                    {kBehaviourType, 1},
                                    {PTypeIdOf("PDNode"), 0},
                                    {kObjectType, 0},
                                    {kCharRefType, 1}};
  int best = -1, bestPriority = -1;
  for (int k = 0; k < 5; ++k) {
    // The strict comparison lets the earlier of two equal priorities win. A behaviour that is no
    // entity takes position 1 with priority 1, and PDNode's priority 0 can't replace it; a
    // POCharRef that is neither entity nor behaviour first takes position 2, then 4.
    if (kinds[k].priority > bestPriority && IsOfType(kinds[k].typeId)) {
      best = k;
      bestPriority = kinds[k].priority;
    }
  }
  m_sortBucket = std::int8_t(best < 0 ? 0 : best);
  return m_sortBucket;
}

void PDNode::SortChildren() {
  if (m_childrenSorted) {
    return;
  }
  m_childrenSorted = true;
  const int count = m_children.GetCount();
  // By counting: the children into the places of their buckets.
  int next[5] = {};
  for (int i = 0; i < count; ++i) {
    ++next[m_children[i]->SortBucket()];
  }
  // Turns the bucket sizes into starting places. Sizes 2, 1, 3, 0, 1 become starts 0, 2, 3, 6, 6.
  for (int k = 0, at = 0; k < 5; ++k) {
    const int size = next[k];
    next[k] = at;
    at += size;
  }
  std::vector<PDNode*> order(std::size_t(count), nullptr);
  // Children are placed in their present order and each start moves up by one, so children of the
  // same bucket keep their relative order.
  for (int i = 0; i < count; ++i) {
    PDNode* child = m_children[i];
    order[std::size_t(next[child->SortBucket()]++)] = child;
  }
  for (int i = 0; i < count; ++i) {
    m_children[i] = order[std::size_t(i)];
  }
}

// ---------------------------------------------------------------------------------------
// Passes

template <class Pass>
void PDNode::RunChildPass(Pass pass) {
  // The passes run in bucket order. The count is read every round, so children appended by a pass
  // are visited as well; they may break the order, which is why a changed count leads to another
  // sort at the end.
  SortChildren();
  const int before = m_children.GetCount();
  for (int i = 0; i < m_children.GetCount(); ++i) {
    pass(m_children[i]);
  }
  if (m_children.GetCount() != before) {
    SortChildren();
  }
}

void PDNode::PreInitOnce(PDNode* group) {
  // A group that starts the pass with itself must not become its own parent group. The field is
  // set directly because the pass visits the children anyway.
  if (group != this) {
    m_parentGroup = group;
  }
  RunChildPass([group](PDNode* child) { child->PreInitOnce(group); });
}

void PDNode::InitOnce(PDNode* group) {
  // A group that is already set is kept; only a node without one takes the group of this pass, and
  // SetParentGroup then hands it down to the children.
  if (m_parentGroup == nullptr && group != this) {
    SetParentGroup(group);
  }
  RunChildPass([group](PDNode* child) { child->InitOnce(group); });
  // The state changes only after the children have finished their own InitOnce.
  SetNodeState(kInitialized);
}

void PDNode::PostInitOnce(PDNode* group) {
  RunChildPass([group](PDNode* child) { child->PostInitOnce(group); });
}

void PDNode::FinalCleanup() {
  PNode::FinalCleanup();
  SortChildren();
  for (int i = m_children.GetCount() - 1; i >= 0; --i) {
    // A child's cleanup may remove siblings, so positions beyond the shrunken array are skipped
    // until the index is valid again.
    if (i >= m_children.GetCount()) {
      continue;
    }
    m_children[i]->FinalCleanup();
  }
}

PNode* PDNode::Clone(PNode* target) {
  // This level creates no node itself: a derived Clone has to pass in the target. A target that is
  // not a PDNode comes back unchanged, since it can't take children.
  if (target == nullptr) {
    return nullptr;
  }
  if (!target->IsOfType(PDNode::s_typeId)) {
    return target;
  }
  PDNode* into = static_cast<PDNode*>(target);
  // The children are gathered in a separate list first, so the loop does not depend on the child
  // array while copies are made and added.
  PBaseArray<PDNode> children;
  GetPersistentChildren(children);
  for (PDNode* child : children) {
    PNode* copy = child->Clone(nullptr);
    if (copy == nullptr) {
      continue;
    }
    if (copy->IsOfType(PDNode::s_typeId)) {
      into->AddChild(static_cast<PDNode*>(copy));
    } else {
      // A copy that can't be listed as a child has no owner, so it is deleted here.
      delete copy;
    }
  }
  return target;
}

// ---------------------------------------------------------------------------------------
// Frame moving and readback

void PDNode::SetFrameMoveMode(int mode) {
  if (mode != m_frameMoveMode) {
    m_frameMoveMode = mode;
  }
  // Before initialisation or without a group only the value is stored. Afterwards the node is
  // taken out of the group's list and added again, even when the mode is unchanged.
  if (!IsInitialized() || m_parentGroup == nullptr) {
    return;
  }
  m_parentGroup->RemoveFrameMoveNode(this);
  m_parentGroup->AddFrameMoveNode(this);
}

void PDNode::AddToReadBack() {
  // Behaviours whose entities form a ring would keep the climb below going for ever, so it ends
  // after 256 steps.
  PDNode* node = this;
  const int behaviourType = kBehaviourType;
  // A behaviour stands for its entity, up through entities that are behaviours themselves.
  for (int steps = 0; steps < 256 && node->IsOfType(behaviourType); ++steps) {
    PDNode* entity = node->GetBehaviourEntity();
    if (entity == nullptr) {
      break;
    }
    node = entity;
  }
  PString text;
  PDNode* group = node->GetParentGroup();
  if (group == nullptr) {
    text.AppendFormat("Node %s is not in a pParentGroup - readback adding failed!\n",
                      node->GetName());
  } else if (group->AddReadBackNode(node)) {
    text.AppendFormat("Node %s added to readback of pParentGroup %s OK!\n", node->GetName(),
                      group->GetName());
  } else {
    text.AppendFormat("Node %s adding to readback of pParentGroup %s FAILED!\n", node->GetName(),
                      group->GetName());
  }
  PConsolePrint(text.c_str());
}

int PDNode::ReadXml(TiXmlElement* element) {
  // Passes the children already listed through AddChild, which gives them their parent group. The
  // array is emptied first and the children are marked unlisted, so that AddChild lists each of
  // them once instead of finding it still present. Null entries are logged by CanAdopt and
  // dropped.
  PBaseArray<PDNode> read;
  for (PDNode* child : m_children) {
    read.Add(child);
    if (child != nullptr) {
      child->m_unlisted = child->m_parent == this;
    }
  }
  m_children.Clear();
  for (PDNode* child : read) {
    AddChild(child);
  }
  return 1;
}

const char* PDNode::DumpInto(PString& text) {
  PNode::DumpInto(text);
  if (m_parentGroup == nullptr) {
    text.Append("parentGroup == NULL\n");
  } else {
    text.Append("ParentGroup:\n");
    // The group's dump adds its own parent group in turn, so the text climbs until a node without
    // a group.
    m_parentGroup->DumpInto(text);
  }
  return text.c_str();
}

// ---------------------------------------------------------------------------------------
// Named events

void PDNode::RegisterEventListener(PDNode* listener) {
  // A node that listened to itself would receive its own event through EventIn and throw it again,
  // until the depth guard stopped it.
  if (listener == nullptr || listener == this) {
    return;
  }
  if (m_eventListeners == nullptr) {
    m_eventListeners = new PEventListenerList;
  }
  if (m_eventListeners->Contains(listener)) {
    return;
  }
  m_eventListeners->Append(listener);
}

void PDNode::DeregisterEventListener(PDNode* listener) {
  if (m_eventListeners != nullptr) {
    m_eventListeners->Remove(listener);
  }
}

bool PDNode::HasEventListener(const PDNode* listener) const {
  return m_eventListeners != nullptr && m_eventListeners->Contains(listener);
}

bool PDNode::HasEventListenerOfType(int typeId) const {
  if (m_eventListeners == nullptr) {
    return false;
  }
  for (int i = 0; i < m_eventListeners->GetCount(); ++i) {
    PDNode* listener = m_eventListeners->Get(i);
    if (listener != nullptr && listener->IsOfType(typeId)) {
      return true;
    }
  }
  return false;
}

void PDNode::ThrowEventFrom(const char* name, PDNode* sender) {
  // A null name would mark the scope as a numeric event, so an empty one stands in for it in the
  // warning.
  EventDispatchScope scope(this, name != nullptr ? name : "", 0, 0);
  if (!scope.Entered()) {
    return;
  }
  // A listener may delete this node. The handle lives on the stack and shows this, so the loop
  // returns before it touches a member again.
  PNodeHandle<PDNode> self(this);
  for (int i = 0; m_eventListeners != nullptr && i < m_eventListeners->GetCount(); ++i) {
    PDNode* listener = m_eventListeners->Get(i);
    if (listener != nullptr) {
      listener->EventIn(name, sender);
    }
    if (self.Get() == nullptr || !EventDispatchScope::MayContinue()) {
      return;
    }
  }
}

// By default a node passes a named event on to its own listeners with the sender unchanged, so an
// event can travel along a chain of nodes.
void PDNode::EventIn(const char* name, PDNode* sender) { ThrowEventFrom(name, sender); }

// ---------------------------------------------------------------------------------------
// Numeric events

PEventListenerList* PDNode::GetList(EventListenerDictionary*& lists, int key, bool create) {
  // The dictionary is passed as a reference to the pointer, so one created here is stored in the
  // node's member. Dictionaries and lists are made only on request, and a plain lookup leaves the
  // node unchanged.
  if (lists == nullptr) {
    if (!create) {
      return nullptr;
    }
    lists = new EventListenerDictionary;
  }
  PEventListenerList* list = lists->Get(key);
  if (list == nullptr && create) {
    list = new PEventListenerList;
    lists->Set(key, list);
  }
  return list;
}

PEventListenerList* PDNode::GetEventGroupListeners(int groupId, int create) {
  return GetList(m_eventGroupListeners, groupId, create != 0);
}

PEventListenerList* PDNode::GetEventIdListeners(int eventId, int create) {
  return GetList(m_eventIdListeners, eventId, create != 0);
}

int PDNode::RegisterEventGroupListener(int groupId, PDNode* listener) {
  if (listener == nullptr) {
    return -1;
  }
  PEventListenerList* list = GetEventGroupListeners(groupId, 1);
  int at = list->IndexOf(listener);
  // A listener that is already listed keeps its position, so registering twice does not make it
  // hear the event twice.
  return at >= 0 ? at : list->Append(listener);
}

void PDNode::DeregisterEventGroupListener(int groupId, PDNode* listener) {
  // Asks for the list with creation, so an empty one may remain under this id;
  // HasEventGroupListeners still answers false for it.
  GetEventGroupListeners(groupId, 1)->Remove(listener);
}

bool PDNode::HasEventGroupListeners(int groupId) const {
  return HasAny(m_eventGroupListeners, groupId);
}

bool PDNode::HasEventGroupListener(int groupId, const PDNode* listener) const {
  return Lists(m_eventGroupListeners, groupId, listener);
}

void PDNode::DeregisterEventGroupListenerFromAll(PDNode* listener) {
  if (m_eventGroupListeners == nullptr) {
    return;
  }
  for (int i = 0; i < m_eventGroupListeners->GetCount(); ++i) {
    m_eventGroupListeners->GetValueAt(i)->Remove(listener);
  }
}

int PDNode::RegisterEventIdListener(int eventId, PDNode* listener) {
  if (listener == nullptr) {
    return -1;
  }
  PEventListenerList* list = GetEventIdListeners(eventId, 1);
  int at = list->IndexOf(listener);
  // The answer has two meanings: the position for a listener already listed, otherwise the result
  // of the event thrown below.
  if (at >= 0) {
    return at;
  }
  list->Append(listener);
  // The parameter lives on this stack frame and tells which event id gained a listener, so a
  // receiver must not keep its address. The listener is listed before the event goes out.
  PIntEventParameter parameter(eventId);
  return ThrowEventId(eEventEvent::kGroupId, eEventEvent::eEventListenerAdded, this, &parameter);
}

int PDNode::DeregisterEventIdListener(int eventId, PDNode* listener) {
  // The list is looked up without being created. An unknown id or listener gives -1 and throws no
  // event.
  PEventListenerList* list = GetEventIdListeners(eventId, 0);
  if (list == nullptr || !list->Remove(listener)) {
    return -1;
  }
  PIntEventParameter parameter(eventId);
  return ThrowEventId(eEventEvent::kGroupId, eEventEvent::eEventListenerRemoved, this, &parameter);
}

bool PDNode::HasEventIdListeners(int eventId) const { return HasAny(m_eventIdListeners, eventId); }

bool PDNode::HasEventIdListener(int eventId, const PDNode* listener) const {
  return Lists(m_eventIdListeners, eventId, listener);
}

int PDNode::ThrowEventId(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // The scope reads the node only in its constructor, so its destructor still works when a
  // listener has deleted the thrower.
  EventDispatchScope scope(this, nullptr, groupId, eventId);
  if (!scope.Entered()) {
    return 0;
  }
  int result = 0;
  PNodeHandle<PDNode> self(this);
  // The node's own lists only while it lives: a listener may delete the thrower.
  bool go = true;
  if (PEventListenerList* list = GetList(m_eventGroupListeners, groupId, false)) {
    go = DispatchBackwards(list, &self, groupId, eventId, sender, parameter, result);
  }
  // If the thrower died during the group listeners, its id list is gone and is passed over, but
  // the process-wide listeners still get the event. Only the depth guard sets go to false and ends
  // everything.
  if (go && self.Get() != nullptr) {
    if (PEventListenerList* list = GetList(m_eventIdListeners, eventId, false)) {
      go = DispatchBackwards(list, &self, groupId, eventId, sender, parameter, result);
    }
  }
  if (go) {
    if (PEventListenerList* list = GetGlobalEventListeners(eventId, 0)) {
      // Null stands for the owner because these lists belong to no node; the thrower's death does
      // not end this walk.
      DispatchBackwards(list, nullptr, groupId, eventId, sender, parameter, result);
    }
  }
  return result;
}

int PDNode::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // By default a node forwards a numeric event to its own listeners, with group, id, sender and
  // parameter unchanged, and answers with their combined result.
  return ThrowEventId(groupId, eventId, sender, parameter);
}

void PDNode::ClearEventListeners() {
  if (m_eventListeners != nullptr) {
    m_eventListeners->Clear();
  }
  for (EventListenerDictionary* lists : {m_eventGroupListeners, m_eventIdListeners}) {
    if (lists == nullptr) {
      continue;
    }
    for (int i = 0; i < lists->GetCount(); ++i) {
      // The lists are emptied, not deleted, so a dispatch that is walking one finds a count of 0
      // and ends normally.
      lists->GetValueAt(i)->Clear();
    }
  }
}

// ---------------------------------------------------------------------------------------
// Process-wide numeric listeners

PEventListenerList* GetGlobalEventListeners(int eventId, int create) {
  PDictionary<int, PEventListenerList>& lists = GlobalLists();
  PEventListenerList* list = lists.Get(eventId);
  if (list == nullptr && create != 0) {
    list = new PEventListenerList(kGlobalListCapacity);
    lists.Set(eventId, list);
  }
  return list;
}

void RegisterGlobalEventListener(int eventId, PDNode* listener) {
  if (listener == nullptr) {
    return;
  }
  PEventListenerList* list = GetGlobalEventListeners(eventId, 1);
  // The search for the listener keeps it from being called twice for one event.
  if (!list->Contains(listener)) {
    list->Append(listener);
  }
}

void DeregisterGlobalEventListener(int eventId, PDNode* listener) {
  if (PEventListenerList* list = GetGlobalEventListeners(eventId, 0)) {
    list->Remove(listener);
  }
}

bool HasGlobalEventListener(int eventId, const PDNode* listener) {
  const PEventListenerList* list = GetGlobalEventListeners(eventId, 0);
  return list != nullptr && list->Contains(listener);
}

void CreateGlobalEventListenerLists() {
  // The flag makes a repeated call cheap; ResetGlobalEventListeners lowers it so that the lists
  // can be built again.
  if (g_globalListsCreated) {
    return;
  }
  g_globalListsCreated = true;
  struct Range {
    int first, last;
  };
  static constexpr Range kRanges[] = {
      {20001, 20001},   {30001, 30001},   {40001, 40001},   {70001, 70002},   {90001, 90006},
      {110001, 110002}, {130001, 130007}, {140001, 140015}, {160001, 160021}, {170001, 170007},
      {180001, 180024}, {190001, 190010}, {200001, 200003},
  };
  // Both ends of a range are included, so {70001, 70002} gives two lists. Other ids get theirs
  // when a listener registers.
  for (const Range& range : kRanges) {
    for (int id = range.first; id <= range.last; ++id) {
      GetGlobalEventListeners(id, 1);
    }
  }
}

void ResetGlobalEventListeners() {
  PDictionary<int, PEventListenerList>& lists = GlobalLists();
  // The lists are deleted first and their entries removed afterwards, from the end. Pointers
  // obtained from GetGlobalEventListeners are invalid from here on, so this must not run while one
  // of these lists is being dispatched.
  for (int i = 0; i < lists.GetCount(); ++i) {
    delete lists.GetValueAt(i);
  }
  while (lists.GetCount() > 0) {
    lists.RemoveAt(lists.GetCount() - 1);
  }
  g_globalListsCreated = false;
}
