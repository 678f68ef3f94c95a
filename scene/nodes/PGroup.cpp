/*
 * Implements the scene group, a node that owns children, materials and init actions and also files
 * its children by kind. Adding a child goes through PDNode first and then into the object,
 * behaviour or controller lists, which the name lookups, frame moves and connections work from. A
 * behaviour that arrives late is brought up to the life-cycle stage the group has reached. The
 * group also saves and loads readback attributes as XML and reads and writes itself as a node
 * record whose size, write and read methods must agree on one layout.
 */
#include "scene/nodes/PGroup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "anim/PAniControllerBase.h"
#include "core/PFileIo.h"
#include "core/PFileUtils.h"
#include "core/PMatrix.h"
#include "render/stream/PStream.h"
#include "engine/PBehaviour.h"
#include "engine/PConsolePrint.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeRecords.h"
#include "engine/PXMLDocument.h"
#include "engine/PXmlNodes.h"
#include "engine/game/PInitAction.h"
#include "engine/script/PEditorMaster.h"
#include "gfx/PMaterial.h"
#include "gfx/PTexture.h"
#include "services/save/SaveFolder.h"
#include "engine/typenames/PTypeLists.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/IEntities.h"
#include "scene/nodes/IGroupPhysics.h"
#include "scene/nodes/IImportGroup.h"
#include "scene/nodes/ILevelGroups.h"
#include "scene/nodes/PNodeHandleArrayRow.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

namespace {

// Classes that groups file by kind but that live above the scene nodes.
constexpr int kAniControllerType = PTypeIdOf("PAniController");
// These ids stand in for class definitions that are not included here. Code below tests a node
// with IsOfType and then passes it to Characters() or Entities() instead of casting it.
constexpr int kCharRefType = PTypeIdOf("POCharRef");
constexpr int kEntityType = PTypeIdOf("PEntity");
// An id that is not above 0 stops the build, so the type tests below cannot run with an unknown
// class.
static_assert(kAniControllerType > 0 && kCharRefType > 0 && kEntityType > 0);

constexpr const char kDummyMaterialName[] = "dummyMaterial1523634826";

// A readback file larger than this is refused.
constexpr off_t kMaxReadBackBytes = 16 << 20;

// One flag for all groups. While it is set, GetMaterialByName answers an unknown name with a
// placeholder instead of null.
bool g_sceneScriptRunning = false;

bool NameIs(const PNode* node, const char* name) {
  return node != nullptr && std::strcmp(node->GetName(), name) == 0;
}

// Checks the type id first, then needs a dynamic_cast to reach the controller base. The result can
// be null for either reason, so callers test it.
PAniControllerBase* AsAniController(PNode* node) {
  if (node == nullptr || !node->IsOfType(kAniControllerType)) {
    return nullptr;
  }
  return dynamic_cast<PAniControllerBase*>(node);
}

PBehaviour* AsBehaviour(PNode* node) {
  return node != nullptr && node->IsOfType(PBehaviour::s_typeId) ? static_cast<PBehaviour*>(node)
                                                                 : nullptr;
}

PObject* AsObject(PNode* node) {
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

// Appends the set texture slots of the material to the list (each texture once).
void AddMaterialTextures(PMaterial* material, PNodeHandleArray<PTexture>& textures) {
  for (PTexture* texture :
       {material->GetTexture(), material->GetEnvTexture(), material->GetDualTexture()}) {
    // Materials can share a texture, and an empty slot gives null. Neither may add an entry.
    if (texture != nullptr && !textures.Contains(texture)) {
      textures.Add(texture);
    }
  }
}

// Reads count node records of class T into out; records of other classes are freed with a
// logged error. False when the stream broke off.
template <class T, class Out>
bool ReadRecordsOf(PStream* stream, int count, const PGroup& group, const char* what, Out add) {
  return ReadNodeRecordsOf<T>(stream, count, add, [&](PNode* node) {
    PENGINE_ERROR("node record: %s '%s' in the %s of group '%s' is no %s (freed)",
                  node->GetTypeName(), node->GetName(), what, group.GetName(), T::StaticTypeName());
  });
}

// A script row "name" that hands out the group's list by handle.
template <class T, PNodeHandleArray<T>& (PGroup::*List)()>
constexpr PScriptRow HandleArrayRow(const char* name) {
  return NodeHandleArrayRow<PGroup, T, List>(name);
}

}  // namespace

void SetSceneScriptRunning(bool running) { g_sceneScriptRunning = running; }
bool IsSceneScriptRunning() { return g_sceneScriptRunning; }

PNODE_DESCRIPTION(PGroup) {
  // The owned materials: what a script takes out is cleaned up and deleted.
  static void AddOwnedMaterial(PGroup & group, PMaterial * material) {
    if (material != nullptr) {
      group.AddMaterial(material);
    }
  }
  // The textures are listed because materials use them, so the list is emptied together with the
  // materials.
  static void DeleteMaterials(PGroup & group) {
    group.m_materials.DeleteAll();
    group.m_textures.Clear();
  }
  // The entry leaves the list before the delete, so the list does not hold a pointer to a dead
  // material. The index is used as given, and the texture list is not rebuilt.
  static void DeleteMaterialAt(PGroup & group, int index) {
    PMaterial* material = group.m_materials[index];
    group.m_materials.RemoveAt(index);
    delete material;
  }
  struct MaterialOps {
    static PGroup& Own(PNode* owner) { return static_cast<PGroup&>(*owner); }
    static void Reset(void*, PNode* owner) { DeleteMaterials(Own(owner)); }
    static void RemoveAt(void*, PNode* owner, int index) { DeleteMaterialAt(Own(owner), index); }
    // The type is checked before the static_cast. False tells the caller that the group did not
    // take the node, which then still belongs to whoever made it.
    static bool Add(void*, PNode* owner, PNode* node) {
      if (node == nullptr || !node->IsOfType(PMaterial::s_typeId)) {
        return false;
      }
      PMaterial* material = static_cast<PMaterial*>(node);
      PGroup& group = Own(owner);
      if (group.GetMaterialByName(material->GetName()) != nullptr) {
        return false;  // the group would not own it
      }
      AddOwnedMaterial(group, material);
      return true;
    }
    using Base = PScriptBaseArrayOps<PMaterial, 1>;
    static constexpr PScriptArrayOps kOps{
        &Base::Count, &Base::Get, &Reset, &Base::IndexOf, &RemoveAt, &Add, &Base::ElementClass};
  };
  static PBehaviour* DependencyNodeAt(PGroup & group, int index) {
    // A script can pass any number, so the range is checked here. A bad index logs a warning and
    // gives null.
    if (index < 0 || index >= group.GetDependencyNodeCount()) {
      PENGINE_WARNING("GetDependencyNode: index %d outside the %d dependency nodes of '%s'", index,
                      group.GetDependencyNodeCount(), group.GetName());
      return nullptr;
    }
    return group.GetDependencyNode(index);
  }
  static PBehaviour* BehaviourAt(PGroup & group, int index) {
    if (index < 0 || index >= group.GetBehaviourCount()) {
      PENGINE_WARNING("GetBehaviour: index %d outside the %d behaviours of '%s'", index,
                      group.GetBehaviourCount(), group.GetName());
      return nullptr;
    }
    return group.GetBehaviour(index);
  }
  static PObject* ObjectAt(PGroup & group, int index) {
    if (index < 0 || index >= group.GetObjectCount()) {
      PENGINE_WARNING("GetObject: index %d outside the %d objects of '%s'", index,
                      group.GetObjectCount(), group.GetName());
      return nullptr;
    }
    return group.GetObject(index);
  }
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_STRING, "SourceFileName", &PGroup::GetSourceFileName,
                     &PGroup::SetSourceFileName>()
          .SetterFirst(),
      Script::Method<&PGroup::GetVisible>("GetVisible"),
      Script::Action<&PGroup::AddChild>("AddChild"),
      Script::Action<&PGroup::RemoveChild>("RemoveChild"),
      Script::Action<&PGroup::AddChild>("AddBehaviour"),
      Script::Action<&PGroup::RemoveChild>("RemoveBehaviour"),
      Attr::Property<ATTRTYPE_STRING, "FilePath", &PGroup::GetFilePath, &PGroup::SetFilePath>(),
      Attr::NodeList<&PGroup::m_materials, &PGroup::m_materials>("Materials"),
      Script::Method<&PGroup::GetTextureByName>("GetTextureByName"),
      HandleArrayRow<PTexture, &PGroup::GetTextures>("GetTextures"),
      Script::Method<&PGroup::GetMaterialByName>("GetMaterialByName"),
      Script::NodeArray<&PGroup::GetMaterials, MaterialOps>("GetMaterials"),
      Script::Action<&AddOwnedMaterial>("AddMaterial"),
      Script::Method<&PGroup::GetDefaultAniControl>("GetDefaultAniControl"),
      HandleArrayRow<PAniControllerBase, &PGroup::GetAniControllers>("GetAniControlArray"),
      Script::Method<&DependencyNodeAt>("GetDependencyNode"),
      Script::Method<&PGroup::GetDependencyNodeByType>("GetDependencyNodeByType"),
      Script::Method<&PGroup::GetDependencyNodeCount>("GetDependencyNodeCount"),
      Script::Method<&PGroup::ConnectBehaviour>("ConnectBehaviour"),
      Script::Method<&PGroup::GetBehaviourCount>("GetBehaviourCount"),
      HandleArrayRow<PBehaviour, &PGroup::GetBehaviours>("GetBehaviours"),
      Script::Method<&BehaviourAt>("GetBehaviour"),
      Script::Method<&PGroup::GetDependencyNodeByName>("GetDependencyNodeByName"),
      Script::Method<&PGroup::GetBehaviourByName>("GetBehaviourByName"),
      Script::Method<&PGroup::GetNodeByName>("GetNodeByName"),
      Script::Method<&PGroup::GetCharRefByName>("GetCharRefByName"),
      Script::Method<&PGroup::GetShapeByName>("GetShapeByName"),
      Script::Method<&PGroup::GetAniControl>("GetAniControl"),
      Script::Method<&PGroup::GetObjectByName>("GetObjectByName"),
      HandleArrayRow<PObject, &PGroup::GetObjects>("GetObjects"),
      Script::Method<&PGroup::GetObjectCount>("GetObjectCount"),
      Script::Method<&ObjectAt>("GetObject"),
      Script::Method<&PGroup::SaveReadBack>("SaveReadBack"),
  };
  static constexpr PClassDescription kDescription{.typeName = "Group", .rows = kRows};
};
PNODE_DEFINE(PGroup);

// ---------------------------------------------------------------------------------------
// Construction and destruction

PGroup::PGroup() { m_postPhysics.SetCapacity(16); }

PGroup::~PGroup() {
  // Leaves the level's list before anything is torn down, so the level does not list a
  // half-destroyed group.
  LevelGroups().RemoveGroup(this);
  // The children go first, while the lists they may leave still exist.
  while (GetNumChildren() > 0) {
    // Taking the last child each time keeps the loop independent of positions that shift.
    DeleteLastChild();
  }
  // Materials and init actions are no children, so the loop above does not reach them and they are
  // deleted here.
  m_materials.DeleteAll();
  m_initActions.DeleteAll();
}

// Saves the readback file while the listed nodes are still in use, cleans up the children through
// PDNode, and then takes the group off the physics lists. Materials and init actions get their own
// calls because they are not children.
void PGroup::FinalCleanup() {
  if (!m_readBack.IsEmpty()) {
    SaveReadBack();
  }
  PDNode::FinalCleanup();
  GroupPhysics().RemoveGroup(this);
  for (PMaterial* material : m_materials) {
    material->FinalCleanup();
  }
  for (PInitAction* action : m_initActions) {
    action->FinalCleanup();
  }
}

// ---------------------------------------------------------------------------------------
// Children by kind

void PGroup::AddChild(PDNode* child) {
  PDNode::AddChild(child);
  // PDNode::AddChild reports nothing here, so the parent pointer shows whether the child was
  // taken. A child that was not taken must stay out of the lists by kind.
  if (child != nullptr && child->GetParent() == this) {
    RegisterChild(child);
  }
}

int PGroup::RemoveChild(PDNode* child) {
  // The position is fetched first and returned at the end, whatever the unregistering below does.
  const int at = PDNode::RemoveChild(child);
  if (child == nullptr) {
    return at;
  }
  if (PObject* object = AsObject(child)) {
    UnregisterObject(object);
    // The editor keeps its own list of highlighted objects, which must not go on naming an object
    // that left the group.
    GetEditorMaster()->RemoveHighlightedObject(object);
  } else if (child->IsOfType(PBehaviour::s_typeId)) {
    UnregisterBehaviour(child);
  }
  child->SetParentGroup(nullptr);
  return at;
}

bool PGroup::IsPersistentChild(PDNode* child) {
  // Controllers have their own section in the node record, written by WriteToStream, and so are
  // not counted among the persistent children.
  if (child->IsOfType(kAniControllerType)) {
    return false;
  }
  return PDNode::IsPersistentChild(child);
}

// Works in two passes. Registering a behaviour can initialise it at once, and by then every node
// of the batch has been offered to PDNode::AddChild, so it can find siblings that come later in
// the array.
void PGroup::AddChildren(const PBaseArray<PDNode>& nodes) {
  for (PDNode* node : nodes) {
    PDNode::AddChild(node);
  }
  for (PDNode* node : nodes) {
    if (node != nullptr && node->GetParent() == this) {
      RegisterChild(node);
    }
  }
}

// Returns 1 for an object, 2 for a behaviour and 0 for a node of another kind, which stays a plain
// child.
int PGroup::RegisterChild(PDNode* node) {
  if (PObject* object = AsObject(node)) {
    OnObjectAdded(object);
    return 1;
  }
  if (node != nullptr && node->IsOfType(PBehaviour::s_typeId)) {
    RegisterBehaviour(node);
    return 2;
  }
  return 0;
}

void PGroup::ListObject(PObject* object) {
  const int room = GetChildren().GetCapacity();
  // Grows a full list straight to the capacity of the child list. With 8 objects in 8 places and
  // room for 64 children, it goes to 64 in one step instead of growing repeatedly while a large
  // group loads.
  if (room > m_objects.GetCapacity() && m_objects.GetCount() == m_objects.GetCapacity()) {
    m_objects.SetCapacity(room);
  }
  m_objects.Add(object);
}

void PGroup::UnregisterObject(PObject* object) {
  if (object == nullptr) {
    return;
  }
  // Cleanup runs while the object is still in m_objects, and an object that was never initialised
  // has nothing to clean up.
  if (object->IsInitialized()) {
    object->FinalCleanup();
  }
  m_objects.Remove(object);
}

// Files the node as a controller or as a plain behaviour, but never as both. The dependency list
// takes either kind. After that the node catches up with the stages the group has already passed.
void PGroup::RegisterBehaviour(PDNode* node) {
  PBehaviour* behaviour = AsBehaviour(node);
  if (behaviour == nullptr) {
    return;
  }
  if (PAniControllerBase* controller = AsAniController(behaviour)) {
    m_aniControllers.Add(controller);
  } else {
    m_behaviours.Add(behaviour);
  }
  m_dependencyNodes.Add(behaviour);
  // A group that has not reached this stage skips the call, and the node then goes through it
  // along with the group.
  if (m_preInitialised) {
    behaviour->PreInitOnce(this);
  }
  if (IsInitialized() && !behaviour->IsInitialized()) {
    // Initialisation runs the behaviour's own code, which may delete it. The handle turns null in
    // that case, so each later step asks it before touching the pointer.
    PNodeHandle<PBehaviour> alive(behaviour);
    behaviour->InitOnce(this);
    if (m_postInitialised && alive.Get() != nullptr) {
      behaviour->PostInitOnce(this);
    }
    // Registered after initialisation, and thus by the frame-move mode the node reports at that
    // point.
    if (alive.Get() != nullptr) {
      RegisterFrameMove(behaviour);
    }
  }
}

void PGroup::UnregisterBehaviour(PDNode* node) {
  PBehaviour* behaviour = AsBehaviour(node);
  if (behaviour == nullptr) {
    return;
  }
  // When the controller list did not hold the node, it is looked for among the plain behaviours,
  // matching the either-or choice in RegisterBehaviour.
  if (!m_aniControllers.Remove(static_cast<PAniControllerBase*>(AsAniController(behaviour)))) {
    m_behaviours.Remove(behaviour);
  }
  m_dependencyNodes.Remove(behaviour);
  if (IsInitialized()) {
    UnregisterFrameMove(behaviour);
  }
}

// ---------------------------------------------------------------------------------------
// Frame-move and physics lists

void PGroup::RegisterFrameMove(PDNode* node) {
  if (node == nullptr) {
    return;
  }
  // The two first modes share one list. A mode without a case puts the node in no list, so it gets
  // no frame move from here.
  switch (node->GetFrameMoveModeIndex()) {
    case kFrameMoveFirst:
    case kFrameMoveFirst2:
      m_frameMoveFirst.Add(node);
      OnFrameMoveListsChanged();
      break;
    case kFrameMove:
      m_frameMove.Add(node);
      OnFrameMoveListsChanged();
      break;
    case kFrameMoveThird:
      m_frameMoveThird.Add(node);
      break;
    default:
      break;
  }
}

// Tries all four lists without asking for the mode, so a node whose mode changed after it was
// registered is still found.
void PGroup::UnregisterFrameMove(PDNode* node) {
  m_frameMove.Remove(node);
  m_frameMoveFirst.Remove(node);
  m_frameMoveThird.Remove(node);
  m_frameMoveFourth.Remove(node);
  OnFrameMoveListsChanged();
}

void PGroup::FrameMove(float dt) {
  // Runs from the end so that a node may remove itself or others during its call. The count is
  // read again at each step because the list can change under the loop.
  for (int i = m_frameMove.GetCount() - 1; i >= 0; --i) {
    if (i >= m_frameMove.GetCount()) {  // the list shrank below this position
      // The loop's decrement turns this into the last valid index. With i at 2 and one entry left,
      // i becomes 1 and the next step visits entry 0.
      i = m_frameMove.GetCount();
      continue;
    }
    PDNode* node = m_frameMove.Get(i);
    if (node == nullptr || !node->GetActive()) {
      continue;
    }
    node->FrameMove(dt);
    // A node that moved down the list (one before it left) is not visited twice.
    if (i >= m_frameMove.GetCount() || m_frameMove.Get(i) != node) {
      const int at = m_frameMove.IndexOf(node);
      if (at >= 0) {
        i = at;
      }
    }
  }
}

void PGroup::InitRun() {
  for (int i = 0; i < m_dependencyNodes.GetCount(); ++i) {
    // An entry can be null once its node is gone, and such entries are passed over.
    if (PBehaviour* node = m_dependencyNodes.Get(i)) {
      node->InitRun();
    }
  }
}

void PGroup::ResetPhysics() {
  for (int i = 0; i < m_dependencyNodes.GetCount(); ++i) {
    if (PBehaviour* node = m_dependencyNodes.Get(i)) {
      node->ResetPhysics();
    }
  }
}

void PGroup::FrameMovePhysics(float dt) {
  // The nodes listed when the pass starts: a node may leave the list (or make others leave or
  // join) from its call, and no listed node is skipped for it.
  std::vector<PNodeHandle<PDNode>> nodes;
  nodes.reserve(size_t(m_postPhysics.GetCount()));
  for (int i = 0; i < m_postPhysics.GetCount(); ++i) {
    nodes.emplace_back(m_postPhysics.Get(i));
  }
  for (const PNodeHandle<PDNode>& handle : nodes) {
    PDNode* node = handle.Get();
    // A node deleted during the pass gives a null handle. One that only left the list is still
    // alive but must not be called any more, hence the second test.
    if (node != nullptr && m_postPhysics.Contains(node)) {
      node->FrameMovePhysics(dt);
    }
  }
}

int PGroup::AddPostPhysicsNode(PDNode* node) {
  if (node == nullptr) {
    return -1;
  }
  // A node is listed once, and adding it again returns its present position without queueing the
  // group.
  const int at = m_postPhysics.IndexOf(node);
  if (at >= 0) {
    return at;
  }
  const bool wasEmpty = m_postPhysics.IsEmpty();
  const int added = m_postPhysics.Add(node);
  // The physics needs to hear only about the change from empty to filled. Further nodes change
  // nothing for it, because it deals with the group as a whole.
  if (wasEmpty) {
    GroupPhysics().QueueGroup(this);
  }
  return added;
}

void PGroup::RemovePostPhysicsNode(PDNode* node) {
  // The opposite change is queued too, so that the physics drops the group at its next step.
  // Removing a node that was not listed queues nothing.
  if (m_postPhysics.Remove(node) && m_postPhysics.IsEmpty()) {
    GroupPhysics().QueueGroup(this);
  }
}

// ---------------------------------------------------------------------------------------
// Life cycle

void PGroup::PreInitOnce(PDNode* group) {
  PDNode::PreInitOnce(group);
  // From here on RegisterBehaviour pre-initialises new arrivals itself.
  m_preInitialised = 1;
}

void PGroup::InitOnce(PDNode* group) {
  // A group initialised without an earlier pre-initialisation gets it now, so the two stages
  // always come in this order.
  if (!m_preInitialised) {
    PreInitOnce(group);
  }
  PDNode::InitOnce(group);
}

void PGroup::PostInitOnce(PDNode* group) {
  // Joins the level's list before the children are post-initialised, so code they run can already
  // find the group there.
  LevelGroups().AddGroup(this);
  PDNode::PostInitOnce(group);
  m_postInitialised = 1;
}

void PGroup::ReinitScriptModules() {
  for (int i = 0; i < m_initActions.GetCount(); ++i) {
    m_initActions[i]->Execute(this);
  }
}

void PGroup::PrepareAniControllers() {
  for (int i = 0; i < m_aniControllers.GetCount(); ++i) {
    if (PAniControllerBase* controller = m_aniControllers.Get(i)) {
      controller->PrepareClipBlender();
    }
  }
}

void PGroup::SetLevel(PLevel* level, IRenderQueueContainer* queues) {
  if (level != m_level) {
    m_level = level;
  }
  if (queues != m_renderQueues) {
    m_renderQueues = queues;
  }
}

PShapeRenderQueueBase* PGroup::GetRenderQueue(PShape* shape, int materialIndex) {
  // The queues come from SetLevel. Until a container has been set there is no queue to give, and
  // callers must expect null.
  if (m_renderQueues == nullptr) {
    return nullptr;
  }
  return m_renderQueues->GetQueue(shape, materialIndex);
}

void PGroup::AddInitAction(PInitAction* action) {
  if (action == nullptr) {
    return;
  }
  // Doubles the capacity when the list is full, giving 1, 2, 4, 8 places.
  if (m_initActions.GetCount() == m_initActions.GetCapacity()) {
    m_initActions.SetCapacity(m_initActions.GetCapacity() == 0 ? 1
                                                               : m_initActions.GetCapacity() * 2);
  }
  m_initActions.Add(action);
}

// ---------------------------------------------------------------------------------------
// Materials and textures

void PGroup::AddMaterial(PMaterial* material) {
  // Names are unique among materials added this way. A refused material is neither owned nor
  // deleted here, so it stays with the caller.
  if (material == nullptr || GetMaterialByName(material->GetName()) != nullptr) {
    return;
  }
  m_materials.Add(material);
  AddMaterialTextures(material, m_textures);
}

PMaterial* PGroup::GetMaterialByName(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  for (PMaterial* material : m_materials) {
    if (NameIs(material, name)) {
      return material;
    }
  }
  if (g_sceneScriptRunning) {
    // Created at the first miss and shared by all groups afterwards. It is not put into
    // m_materials, so no group deletes or saves it.
    static PMaterial* dummy = PMaterial::CreateNamed(kDummyMaterialName);
    return dummy;
  }
  return nullptr;
}

PTexture* PGroup::GetTextureByName(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < m_textures.GetCount(); ++i) {
    if (NameIs(m_textures.Get(i), name)) {
      return m_textures.Get(i);
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Lookups

PBehaviour* PGroup::GetBehaviourByName(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  // Searches the plain behaviours only. Controllers are filed elsewhere and are found through
  // GetDependencyNodeByName.
  for (int i = 0; i < m_behaviours.GetCount(); ++i) {
    if (NameIs(m_behaviours.Get(i), name)) {
      return m_behaviours.Get(i);
    }
  }
  return nullptr;
}

PBehaviour* PGroup::GetDependencyNodeByType(int typeId) {
  for (int i = 0; i < m_dependencyNodes.GetCount(); ++i) {
    PBehaviour* node = m_dependencyNodes.Get(i);
    if (node != nullptr && node->IsOfType(typeId)) {
      return node;
    }
  }
  return nullptr;
}

PAniControllerBase* PGroup::GetAniControl() {
  return m_aniControllers.IsEmpty() ? nullptr : m_aniControllers.Get(0);
}

PDNode* PGroup::GetObjectByName(const char* name) {
  // Refusing the empty name also keeps name + 1 below inside the string.
  if (name == nullptr || name[0] == '\0') {
    return nullptr;
  }
  // The search starts at the second character, so a leading bar does not count as a separator. For
  // "a|b|c" the head is "a" and the rest is "b|c", while "|a" takes the single-name way further
  // down.
  const char* bar = std::strchr(name + 1, '|');
  if (bar != nullptr) {
    PString head;
    head.SetN(name, int(bar - name));
    const PString rest(bar + 1);
    for (int i = 0; i < m_objects.GetCount(); ++i) {
      PObject* object = m_objects.Get(i);
      if (!NameIs(object, head.c_str())) {
        continue;
      }
      // The objects below a char ref belong to its character, which is a group of its own, so the
      // rest of the path is resolved there. Before the character is loaded the answer is null.
      if (object->IsOfType(kCharRefType)) {
        PGroup* character = Characters().GetCharacter(object);
        return character != nullptr ? character->GetObjectByName(rest.c_str()) : nullptr;
      }
      // The first object with the head's name decides. If the rest is not found below it, neither
      // a later object of the same name nor the loop below is tried.
      return object->FindNodeByPath(rest.c_str());
    }
    // No top object carries the head's name. The path may then be the full name of an object, or
    // start somewhere below one of them.
    const PString path(name);
    for (int i = 0; i < m_objects.GetCount(); ++i) {
      PObject* object = m_objects.Get(i);
      if (NameIs(object, path.c_str())) {
        return object;
      }
      if (PDNode* found = object->FindNodeByPath(path.c_str())) {
        return found;
      }
    }
    return nullptr;
  }
  const PString whole(name);
  // The leading bar is dropped only for comparing top objects. The search among their children
  // gets the name as it was passed.
  const char* own = whole.c_str()[0] == '|' ? whole.c_str() + 1 : whole.c_str();
  for (int i = 0; i < m_objects.GetCount(); ++i) {
    PObject* object = m_objects.Get(i);
    if (NameIs(object, own)) {
      return object;
    }
    if (PDNode* found = object->GetChildByName(whole.c_str())) {
      return found;
    }
  }
  return nullptr;
}

// A single name is looked up among the behaviours and controllers, then among the objects. A path
// leads through a char ref to its entity or character, or else through an entity of this group.
PDNode* PGroup::GetDependencyNodeByName(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    return nullptr;
  }
  if (std::strchr(name + 1, '|') == nullptr) {
    for (int i = 0; i < m_dependencyNodes.GetCount(); ++i) {
      if (NameIs(m_dependencyNodes.Get(i), name)) {
        return m_dependencyNodes.Get(i);
      }
    }
    return GetObjectByName(name);
  }
  // Split at every '|': the first, second and last parts decide.
  std::vector<PString> parts;
  // "ref|ent|walk" gives three parts. "ref|walk" gives two, so the second and the last are the
  // same. "|a|b" starts with an empty part.
  for (const char* start = name;;) {
    const char* bar = std::strchr(start, '|');
    if (bar == nullptr) {
      parts.emplace_back(start);
      break;
    }
    parts.emplace_back();
    parts.back().SetN(start, int(bar - start));
    start = bar + 1;
  }
  const PString& first = parts.front();
  // Exists because a bar was found after the first character, so there are at least two parts.
  const PString& second = parts[1];
  const PString& last = parts.back();
  for (int i = 0; i < m_objects.GetCount(); ++i) {
    PObject* object = m_objects.Get(i);
    if (!NameIs(object, first.c_str())) {
      continue;
    }
    if (!object->IsOfType(kCharRefType)) {
      // An object of that name that is no char ref ends the search here, and the lookup after the
      // loop has the final say.
      break;
    }
    PDNode* entity = Characters().GetEntity(object);
    PGroup* character = Characters().GetCharacter(object);
    if (entity == nullptr && character == nullptr) {
      break;
    }
    const bool entityNamed = entity != nullptr && NameIs(entity, second.c_str());
    // An entity named in the path is asked first, then the character. An entity the path does not
    // name is asked last, as a fallback.
    if (entityNamed) {
      if (PDNode* behaviour = Entities().GetBehaviourByName(entity, last.c_str())) {
        return behaviour;
      }
    }
    if (character != nullptr) {
      // The last part contains no bar, so this call takes the single-name way in the character's
      // group.
      if (PDNode* found = character->GetDependencyNodeByName(last.c_str())) {
        return found;
      }
    }
    if (entity != nullptr && !entityNamed) {
      return Entities().GetBehaviourByName(entity, last.c_str());
    }
    return nullptr;
  }
  // The first part has no bar either, so the recursion goes one level deep. An empty first part
  // gives null.
  PDNode* node = GetDependencyNodeByName(first.c_str());
  if (node != nullptr && node->IsOfType(kEntityType)) {
    return Entities().GetBehaviourByName(node, last.c_str());
  }
  return nullptr;
}

PObject* PGroup::GetCharRefByName(const char* name) {
  // AsObject turns a found node of another kind into null before its type is asked.
  PObject* object = AsObject(GetObjectByName(name));
  return object != nullptr && object->IsOfType(kCharRefType) ? object : nullptr;
}

PShape* PGroup::GetShapeByName(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  // Splits at the last bar. "body|arm|skin" looks for the object "body|arm" and then for its shape
  // "skin". Without a bar every object is asked in turn and the first hit wins.
  if (const char* bar = std::strrchr(name, '|')) {
    PString path;
    path.SetN(name, int(bar - name));
    const PString shape(bar + 1);
    PObject* object = AsObject(GetObjectByName(path.c_str()));
    return object != nullptr ? object->FindShapeByName(shape.c_str()) : nullptr;
  }
  for (int i = 0; i < m_objects.GetCount(); ++i) {
    if (PShape* shape = m_objects.Get(i)->FindShapeByName(name)) {
      return shape;
    }
  }
  return nullptr;
}

PNode* PGroup::GetNodeByName(const char* name) {
  // The order is the rule for equal names: behaviours and controllers, objects, shapes, materials,
  // textures, and at last the remaining children.
  if (PNode* node = GetDependencyNodeByName(name)) {
    return node;
  }
  if (PNode* node = GetObjectByName(name)) {
    return node;
  }
  if (PNode* node = GetShapeByName(name)) {
    return node;
  }
  if (PNode* node = GetMaterialByName(name)) {
    return node;
  }
  if (PNode* node = GetTextureByName(name)) {
    return node;
  }
  return GetChildByName(name);
}

// ---------------------------------------------------------------------------------------
// Behaviour connections

int PGroup::ConnectBehaviour(const char* targetName, const char* behaviourName) {
  if (behaviourName == nullptr || behaviourName[0] == '\0') {
    return 0;
  }
  // Both lists grow together, even when the target is null, so that equal indexes belong to one
  // connection. Nothing is resolved before ConnectBehaviours runs.
  m_targetNames.Add(targetName != nullptr ? targetName : "");
  m_behaviourNames.Add(behaviourName);
  return 1;
}

void PGroup::ConnectBehaviours() {
  // The two lists are read from the stream separately and can differ in length. Only complete
  // pairs are used.
  const int count = m_behaviourNames.GetCount() < m_targetNames.GetCount()
                        ? m_behaviourNames.GetCount()
                        : m_targetNames.GetCount();
  for (int i = 0; i < count; ++i) {
    const PString target(m_targetNames[i]);
    const PString name(m_behaviourNames[i]);
    PDNode* found = GetBehaviourByName(name.c_str());
    if (found == nullptr) {
      // Finds what the first lookup does not cover, such as controllers and paths. AsBehaviour
      // then drops a result that is only an object.
      found = GetDependencyNodeByName(name.c_str());
    }
    PBehaviour* behaviour = AsBehaviour(found);
    if (behaviour == nullptr) {
      continue;
    }
    // A behaviour with many targets collects them all itself, as nodes resolved now. A target that
    // cannot be found is left out.
    if (behaviour->IsMultiTarget()) {
      PDNode* node = GetObjectByName(target.c_str());
      if (node == nullptr) {
        node = GetDependencyNodeByName(target.c_str());
      }
      if (node != nullptr) {
        behaviour->AddTarget(node);
      }
      continue;
    }
    PBehaviour* into = behaviour;
    // Other behaviours hold one target each. For the pairs (a, spin) and (b, spin), the first
    // gives spin the name "a". The second finds that name set, clones spin and gives the clone
    // "b".
    if (!behaviour->GetTargets().IsEmpty() || !behaviour->GetTargetNames().IsEmpty()) {
      PNode* copy = behaviour->Clone(nullptr);
      PBehaviour* clone = AsBehaviour(copy);
      if (clone == nullptr) {
        // A copy that is no behaviour has no owner yet and is deleted. Deleting null does nothing.
        delete copy;
        continue;
      }
      // The clone must not keep targets taken over from the original, or it would act on them a
      // second time.
      clone->RemoveAllTargets();
      clone->GetTargetNames().Clear();
      AddChild(clone);
      into = clone;
    }
    into->AddTargetName(target.c_str());
  }
}

// ---------------------------------------------------------------------------------------
// Names

PString PGroup::MakeUniqueName(const char* name) {
  // The number is cut off and the highest one in use is raised by one. With "box2" and "box9"
  // present, "box7" gives "box10". With no match the result is "box1".
  const PString base = PString(name != nullptr ? name : "").WithoutTrailingNumber();
  int highest = 0;
  auto consider = [&](const PNode* node) {
    const PString text(node->GetName());
    // Tests only the beginning, so "boxer12" counts for the base "box" too. That can make the
    // number larger than needed but causes no clash.
    if (text.StartsWith(base.c_str())) {
      const int number = text.GetTrailingNumber();
      if (number > highest) {
        highest = number;
      }
    }
  };
  // An explicit stack replaces recursion, so a deep hierarchy does not use up the call stack.
  std::vector<PObject*> pending;
  for (int i = 0; i < GetNumChildren(); ++i) {
    PDNode* child = GetChild(i);
    PObject* root = AsObject(child);
    if (root == nullptr) {
      consider(child);
      continue;
    }
    pending.push_back(root);
    while (!pending.empty()) {  // the objects below, pre-order
      PObject* object = pending.back();
      pending.pop_back();
      consider(object);
      // Pushed from last to first so that the first child is popped next.
      for (int k = object->GetNumChildObjects() - 1; k >= 0; --k) {
        if (PObject* below = object->GetChildObject(k)) {
          pending.push_back(below);
        }
      }
    }
  }
  PString result(base);
  result.AppendFormat("%d", highest + 1);
  return result;
}

// ---------------------------------------------------------------------------------------
// Readback files

PString PGroup::GetReadBackFileName() const {
  // A file path of "data/room" gives "data/room_readback.xml".
  PString name(m_filePath);
  name.Append("_readback.xml");
  return name;
}

bool PGroup::ReadBackPath(PString& path) const {
  const PString name = GetReadBackFileName();
  // The folder path is built at first use and kept in the global buffer for later calls.
  if (g_SaveFolderPath[0] == '\0') {
    BuildSaveFolderPath(g_SaveFolderPath);
  }
  if (!ResolveContentPath(g_SaveFolderPath, g_SaveFolderPath, name.c_str(), true, path)) {
    PENGINE_WARNING("readback file '%s' of group '%s' refused: it must stay inside the save folder",
                    name.c_str(), GetName());
    return false;
  }
  return true;
}

int PGroup::AddToReadBack(PDNode* node) {
  if (node == nullptr) {
    return 0;
  }
  if (!m_readBack.Contains(node)) {
    m_readBack.Add(node);
  }
  // Each call writes the whole file again with all listed nodes, so the file follows the list.
  return SaveReadBack();
}

int PGroup::SaveReadBack() {
  PString text;
  PString path;
  bool saved = false;
  if (ReadBackPath(path)) {
    PString root;
    root.AppendFormat("%s_ReadBack", GetName());
    PXMLDocument document;
    document.Create(root.c_str());
    for (int i = 0; i < m_readBack.GetCount(); ++i) {
      // Nodes deleted since they were listed give null and are left out of the file.
      if (PDNode* node = m_readBack.Get(i)) {
        document.AddNodeElement(node);
      }
    }
    saved = document.Save(path.c_str(), "UTF-8");
  } else {
    // The resolved path is not available after a refusal, so the message shows the plain file
    // name.
    path = GetReadBackFileName();
  }
  if (saved) {
    text.AppendFormat("Readback file saved to %s OK\n", path.c_str());
  } else {
    text.AppendFormat("Error saving readback file to %s!\n", path.c_str());
  }
  PConsolePrint(text.c_str());
  return saved ? 1 : 0;
}

int PGroup::LoadReadBack() {
  PString path;
  if (!ReadBackPath(path)) {
    return 0;
  }
  PString root;
  root.AppendFormat("%s_ReadBack", GetName());
  PXMLDocument document;
  // Existence alone decides which file is read. A user file that exists but fails to load is
  // reported as an error, and the shipped one is not tried.
  const bool saved = access(path.c_str(), F_OK) == 0;
  // The user's file first; else one that ships with the data (loose or in the pack).
  const bool loaded = saved ? document.LoadDisk(path.c_str(), kMaxReadBackBytes)
                            : document.Load(GetReadBackFileName().c_str(), root.c_str(), false);
  if (!saved) {
    path = GetReadBackFileName();
  }
  PString text;
  if (!loaded || document.GetRootElement() == nullptr) {
    text.AppendFormat("Error loading readback file from %s!\n", path.c_str());
    PConsolePrint(text.c_str());
    return 0;
  }
  text.AppendFormat("Loading readback file for group '%s' from '%s'\n", GetName(), path.c_str());
  PConsolePrint(text.c_str());
  // An unknown node or a failed attribute read turns this to 0, but the remaining elements are
  // still processed.
  int result = 1;
  for (TiXmlElement* element = document.GetRootElement()->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    const char* name = element->Attribute("name");
    PNode* node = name != nullptr ? GetNodeByName(name) : nullptr;
    text = "";
    if (node == nullptr) {
      text.AppendFormat("Cant find node '%s' referenced in readback for group '%s'!\n",
                        name != nullptr ? name : "", GetName());
      PConsolePrint(text.c_str());
      result = 0;
      continue;
    }
    PDNode* listed = dynamic_cast<PDNode*>(node);
    if (listed != nullptr && listed->IsOfType(kEntityType)) {
      if (!Entities().ReadReadBack(listed, element)) {
        // An entity that fails ends the whole load at once, unlike the other failures in this
        // loop.
        return 0;
      }
      text.AppendFormat("Loaded readback attributes for entity '%s' in group '%s'\n", name,
                        GetName());
    } else if (ReadNodeAttributesXml(node, element)) {
      text.AppendFormat("Loaded readback attributes for node '%s' in group '%s'\n", name,
                        GetName());
    } else {
      text.AppendFormat("Error loading readback attributes for node '%s' in group '%s'!\n", name,
                        GetName());
      result = 0;
    }
    PConsolePrint(text.c_str());
    // Nodes that were read back join the list, so the next save writes them again. An ordinary
    // node is listed even if its attributes failed to load.
    if (listed != nullptr && !m_readBack.Contains(listed)) {
      m_readBack.Add(listed);
    }
  }
  return result;
}

void PGroup::DebugDrawProximitySensors() {
  PMatrix identity;
  MatrixIdentity(identity);
  for (int i = 0; i < m_proximitySensors.GetCount(); ++i) {
    if (PObject* sensor = m_proximitySensors.Get(i)) {
      // The box is already in world space, so the identity leaves its corners where they are.
      sensor->GetWorldBoundingBox()->DebugDraw(identity, 255, 0, 0);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Node record: the PDNode part, then
//   int32 controller count, controller records; int32 init-action count, init-action
//   records; behaviour names and target names (string lists); int32 material count,
//   material records.

int PGroup::GetStreamSize(PStream* stream) {
  // The 4 bytes are the controller count, and the other two counts are added further down. A group
  // with three empty sections and no names has the PDNode part, 12 bytes of counts and the two
  // string lists.
  int size = PDNode::GetStreamSize(stream) + 4;
  for (int i = 0; i < m_aniControllers.GetCount(); ++i) {
    size += m_aniControllers.Get(i)->GetStreamSize(stream);
  }
  size += 4;
  for (PInitAction* action : m_initActions) {
    size += action->GetStreamSize(stream);
  }
  size += m_behaviourNames.GetStreamSize() + m_targetNames.GetStreamSize() + 4;
  for (PMaterial* material : m_materials) {
    size += material->GetStreamSize(stream);
  }
  return size;
}

// Any change to the order or the content here needs the same change in GetStreamSize and
// ReadFromStream, since the sections carry no tags.
int PGroup::WriteToStream(PStream* stream) {
  PDNode::WriteToStream(stream);
  stream->WriteInt(m_aniControllers.GetCount());
  for (int i = 0; i < m_aniControllers.GetCount(); ++i) {
    m_aniControllers.Get(i)->WriteToStream(stream);
  }
  stream->WriteInt(m_initActions.GetCount());
  for (PInitAction* action : m_initActions) {
    action->WriteToStream(stream);
  }
  m_behaviourNames.Write(stream);
  m_targetNames.Write(stream);
  stream->WriteInt(m_materials.GetCount());
  for (PMaterial* material : m_materials) {
    material->WriteToStream(stream);
  }
  return 1;
}

int PGroup::ReadFromStream(PStream* stream) {
  IImportGroup& import = ImportGroup();
  // Groups can be read inside one another, so the outer group is remembered and put back
  // afterwards.
  PGroup* previous = import.GetCurrentGroup();
  import.SetCurrentGroup(this);
  // The lambda gives every early return the same way out, so the import group is restored after a
  // failure as well.
  const int result = [&]() -> int {
    if (PDNode::ReadFromStream(stream) == 0) {
      return 0;
    }
    std::int32_t count = 0;
    PArray<PAniControllerBase> controllers;
    // Controllers supplied here replace those in the record. The list is empty when there is
    // nothing to share.
    GetSharedAniControllers(controllers);
    if (!stream->ReadCount(count, 8)) {
      return 0;
    }
    if (controllers.IsEmpty()) {
      if (!ReadRecordsOf<PBehaviour>(stream, count, *this, "controllers", [&](PBehaviour* node) {
            if (PAniControllerBase* controller = AsAniController(node)) {
              controllers.Add(controller);
            } else {
              PENGINE_ERROR("node record: %s '%s' among the controllers of group '%s' (freed)",
                            node->GetTypeName(), node->GetName(), GetName());
              // A behaviour that is no controller would have no owner, so it is freed and the
              // reading goes on.
              delete node;
            }
          })) {
        // These controllers are not children yet, so nobody else would delete them after a broken
        // stream.
        controllers.DeleteAll();
        return 0;
      }
    } else {
      for (int i = 0; i < count; ++i) {
        // The records are stepped over rather than ignored, because the next section starts right
        // behind them.
        if (stream->SkipNodeRecord() == 0) {
          return 0;
        }
      }
    }
    for (PAniControllerBase* controller : controllers) {
      // AddChild makes the group the owner and files the controller in m_aniControllers through
      // RegisterChild.
      AddChild(controller);
    }
    if (!stream->ReadCount(count, 8)) {
      return 0;
    }
    // The init actions of an earlier read are dropped first, so reading replaces them instead of
    // adding to them.
    m_initActions.DeleteAll();
    if (!ReadRecordsOf<PInitAction>(stream, count, *this, "init actions",
                                    [&](PInitAction* action) { AddInitAction(action); })) {
      return 0;
    }
    if (!m_behaviourNames.Read(stream) || !m_targetNames.Read(stream)) {
      return 0;
    }
    if (!stream->ReadCount(count, 8)) {
      return 0;
    }
    // Cleared in the same way, with the textures, which are derived from the materials and have no
    // section of their own.
    m_materials.DeleteAll();
    m_textures.Clear();
    // Adds to the list directly and not through AddMaterial, so materials of equal names are all
    // kept.
    if (!ReadRecordsOf<PMaterial>(stream, count, *this, "materials",
                                  [&](PMaterial* material) { m_materials.Add(material); })) {
      return 0;
    }
    // Rebuilds the texture list once all materials are present, with each texture listed once.
    for (PMaterial* material : m_materials) {
      AddMaterialTextures(material, m_textures);
    }
    return 1;
  }();
  import.SetCurrentGroup(previous);
  return result;
}
