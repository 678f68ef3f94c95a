/*
 * Runs a level's layers from loading to release. A layer is a scene group that adds char refs,
 * entity behaviours, init actions and retired objects to the group's handling, and its reference
 * decides when it exists. Load requests pass through ScheduleLoad, which changes the state and
 * loads or unloads at once, or leaves the request for a later ProcessSchedule. The reference must
 * be bound to its level before it loads, because the level supplies the layer dictionary, the file
 * load and the render queues. The init and frame passes then go from the reference to its layer.
 */
#include "scene/level/PLayer.h"

#include "core/PContentNames.h"
#include "engine/PBehaviour.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/PInitAction.h"
#include "gfx/PMaterial.h"
#include "gfx/PTexture.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILayerDictionary.h"
#include "scene/nodes/PObject.h"

namespace {
// The char ref event of a layer: removed from its layer.
constexpr int kEventGroupOCharRef = 10019;
constexpr int kEventRemovedFromLayer = 200002;
}  // namespace

// ---------------------------------------------------------------------------------------
// PLayer

PNODE_DESCRIPTION(PLayer) {
  static int GetVisibleFlag(PLayer & layer) { return layer.m_visible; }
  // Goes through SetVisible, not the field, so a value set as an attribute also reaches the
  // layer's objects.
  static void SetVisibleFlag(PLayer & layer, int visible) { layer.SetVisible(visible); }
  static PNode* GetRef(PLayer & layer) { return layer.m_layerRef; }
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&GetVisibleFlag, &SetVisibleFlag>("Visible"),
      Script::Method<&PLayer::GetMaterialByName>("GetMaterialByName"),
      Script::Method<&GetVisibleFlag>("GetVisible"),
      Script::Action<&PLayer::SetVisible>("SetVisible"),
      Script::Method<&GetRef>("GetLayerRefNode"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Layer",
      .rows = kRows,
  };
};
PNODE_DEFINE(PLayer);

PLayer::PLayer() = default;

PLayer::~PLayer() { DeleteRetiredObjects(); }

void PLayer::FinalCleanup() {
  PGroup::FinalCleanup();
  PNodeHandleArray<PTexture>& textures = GetTextures();
  for (int i = 0; i < textures.GetCount(); ++i) {
    if (PTexture* texture = textures.Get(i)) {
      texture->FinalCleanup();
    }
  }
}

int PLayer::ReadFromStream(PStream* stream) {
  // The level has to be known before the group reads its children. The render queues are still
  // null here; PLayerRef::SetLayer passes them in later.
  SetLevel(GetCurrentLevel(), nullptr);
  return PGroup::ReadFromStream(stream);
}

void PLayer::PreInitOnce(PDNode* group) {
  ConnectBehaviours();
  PGroup::PreInitOnce(group);
}

void PLayer::InitOnce(PDNode* group) {
  // Init actions run before the group initialises its nodes, and dependency nodes join the frame
  // move only after that.
  PArray<PInitAction>* actions = GetInitActions();
  for (int i = 0; i < actions->GetCount(); ++i) {
    if (PInitAction* action = (*actions)[i]) {
      action->Execute(this);
    }
  }
  PGroup::InitOnce(group);
  for (int i = 0; i < GetDependencyNodeCount(); ++i) {
    if (PBehaviour* node = GetDependencyNode(i)) {
      RegisterFrameMove(node);
    }
  }
}

void PLayer::FrameMove(float dt) {
  // Players first, then what follows their poses (the fourth list), then the plain list.
  for (PNodeHandleArray<PDNode>* list : {&GetFrameMoveFirstList(), &GetFrameMoveThirdList()}) {
    // The count is read again on each turn, so a node added to the list during the pass is still
    // reached.
    for (int i = 0; i < list->GetCount(); ++i) {
      PDNode* node = list->Get(i);
      if (node != nullptr && node->GetActive()) {
        node->FrameMove(dt);
      }
    }
  }
  PGroup::FrameMove(dt);
}

int PLayer::RegisterChild(PDNode* node) {
  // The group's registration sorts the node: kind 1 is treated as an object, kind 2 as a possible
  // entity. AddCharRef can end with the char ref deleted, so node must not be used after that
  // call.
  const int kind = PGroup::RegisterChild(node);
  if (GetLevel() == nullptr) {
    SetLevel(GetCurrentLevel(), nullptr);
  }
  // Char refs are objects and entities behaviours: each kind is asked only the one question.
  ILevelContents& contents = LevelContents();
  if (kind == 1 && contents.IsCharRef(node)) {
    AddCharRef(static_cast<PObject*>(node));
  } else if (kind == 2 && contents.IsEntity(node)) {
    // An entity brings its behaviours into the layer. The HoldsChild test keeps one that is
    // already a child from being added twice.
    PBaseArray<PDNode> behaviours;
    contents.GetEntityBehaviours(node, behaviours);
    for (PDNode* behaviour : behaviours) {
      if (behaviour != nullptr && !HoldsChild(behaviour)) {
        AddChild(behaviour);
      }
    }
  }
  return kind;
}

int PLayer::RemoveChild(PDNode* child) {
  // The child is still queried and cast after the group has let go of it, so it must outlive this
  // call. An entity takes its behaviours out with it, each through this same method.
  int result = PGroup::RemoveChild(child);
  ILevelContents& contents = LevelContents();
  if (contents.IsCharRef(child)) {
    RemoveCharRef(static_cast<PObject*>(child));
  } else if (contents.IsEntity(child)) {
    PBaseArray<PDNode> behaviours;
    contents.GetEntityBehaviours(child, behaviours);
    for (PDNode* behaviour : behaviours) {
      if (HoldsChild(behaviour)) {
        RemoveChild(behaviour);
      }
    }
  }
  return result;
}

void PLayer::OnObjectAdded(PObject* object) {
  ListObject(object);
  object->SetParentGroup(this);
  // An object that joins an initialised layer has missed the init pass and gets it here. In other
  // cases it only needs a frame, created if it has none.
  if (IsInitialized() && !object->IsInitialized()) {
    object->InitOnce(this);
  } else if (object->GetFrame() == nullptr) {
    object->CreateFrame();
  }
}

void PLayer::RegisterCurveObject(PObject* object) {
  if (PLevel* level = GetLevel()) {
    level->GetLevelCurves().Add(object);
  }
}

PMaterial* PLayer::GetMaterialByName(const char* name) {
  return IsSceneScriptRunning() ? PGroup::GetMaterialByName(name) : nullptr;
}

PString* PLayer::GetDumpText() {
  auto* text = new PString;
  DumpInto(*text);
  return text;
}

void PLayer::AddCharRef(PObject* charRef) {
  PLevel* level = GetLevel();
  if (level != nullptr) {
    if (!LevelContents().RegisterCharRef(*level, charRef)) {
      return;  // its character could not be loaded and the char ref was deleted
    }
    LevelContents().AttachOctreeEntry(*level, charRef);
  }
  m_charRefs.Add(charRef);
}

void PLayer::RemoveCharRef(PObject* charRef) {
  // The char ref leaves the layer's list and the level before the event is thrown, so listeners
  // find it already gone from both, though the object itself is still alive.
  m_charRefs.Remove(charRef);
  if (PLevel* level = GetLevel()) {
    LevelContents().UnregisterCharRef(*level, charRef);
  }
  charRef->ThrowEventId(kEventGroupOCharRef, kEventRemovedFromLayer, charRef, nullptr);
}

void PLayer::SetVisible(int visible) {
  if (visible == m_visible) {
    return;
  }
  // Stored before the objects are told, so a handler that asks the layer sees the new value.
  m_visible = visible;
  for (int i = 0; i < GetObjectCount(); ++i) {
    if (PObject* object = GetObject(i)) {
      LevelContents().OnLayerVisibilityChanged(object);
    }
  }
}

void PLayer::RetireObject(PObject* object) {
  if (object == nullptr) {
    return;
  }
  // Deletion waits because RemoveChild still works on the object and, for a char ref, throws an
  // event with it. The object therefore stays valid until DeleteRetiredObjects.
  GetObjects().Remove(object);
  object->FinalCleanup();
  m_retired.Add(object);
  RemoveChild(object);
}

void PLayer::DeleteRetiredObjects() { m_retired.DeleteAll(); }

// ---------------------------------------------------------------------------------------
// PLayerRef

PNODE_DESCRIPTION(PLayerRef) {
  static PNode* GetLayerNode(PLayerRef & ref) { return ref.m_layer; }
  // Writes to the Layer attribute are dropped; the layer changes only through the reference's own
  // methods.
  static void IgnoreLayer(PLayerRef&, PNode*) {}
  static constexpr PClassRow kRows[] = {
      Attr::Node<&GetLayerNode, &IgnoreLayer>("Layer"),
      Script::Method<&GetLayerNode>("GetLayer"),
      Script::Action<&PLayerRef::ScheduleLoadScript>("ScheduleLoad"),
      Script::Action<&PLayerRef::ScheduleUnload>("ScheduleUnload"),
      Script::Action<&PLayerRef::ReloadLayer>("ReloadLayer"),
      Script::Method<&PLayerRef::IsUnloadScheduled>("IsUnloadScheduled"),
      Script::Method<&PLayerRef::IsLoadScheduled>("IsLoadScheduled"),
      Script::Method<&PLayerRef::IsLoaded>("IsLoaded"),
      Script::Method<&PLayerRef::GetFileName>("GetFileName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "LayerRef",
      .rows = kRows,
  };
};
PNODE_DEFINE(PLayerRef);

PLayerRef::PLayerRef() = default;

PLayerRef::~PLayerRef() { delete m_layer; }

void PLayerRef::Bind(PLevel* level, const char* name) {
  m_level = level;
  m_layerName = name != nullptr ? name : "";
}

void PLayerRef::SetLayer(PLayer* layer) {
  if (layer == m_layer) {
    return;
  }
  // The former layer loses its back link but is not deleted here.
  if (m_layer != nullptr) {
    m_layer->SetLayerRefNode(nullptr);
  }
  m_layer = layer;
  if (layer != nullptr) {
    layer->SetLayerRefNode(this);
    IRenderQueueContainer* queues =
        m_level != nullptr ? m_level->GetRenderQueueContainer() : nullptr;
    layer->SetLevel(m_level, queues);
  }
}

void PLayerRef::BindMainGroup(PLevel* level, PLayer* layer) {
  // The level comes first because SetLayer hands m_level to the layer. The state is set directly,
  // so nothing is read and the load count stays as it was.
  m_level = level;
  SetLayer(layer);
  m_state = kLoaded;
}

// Before the level is initialised, state 2 turns into 1 and loads at once; on a running level it
// stays 2. State 3 only marks a reference that has a layer, 1 loads now, and 0 unloads now.
void PLayerRef::ScheduleLoad(int state) {
  if (state == m_state) {
    return;
  }
  if (state == kUnloadScheduled && m_layer == nullptr) {
    return;
  }
  const bool live = m_level != nullptr && m_level->IsInitialized();
  if (state == kLoadScheduled) {
    m_state = kLoadScheduled;
    if (live) {
      // Loads on a running level wait; nothing processes them but the dictionary's finish.
      PENGINE_WARNING("layer '%s': load scheduled while the level runs; it stays pending",
                      m_layerName.c_str());
      return;
    }
    state = kLoaded;
  }
  // Set before loading, so a repeated request for the same state during the load returns at the
  // top.
  m_state = state;
  if (state == kUnloadScheduled) {
    return;
  }
  if (state == kLoaded) {
    ++m_loadCount;
    LoadLayer();
    // The level's own init passes are already over, so the new layer gets them here, between
    // loading its char refs' characters and initialising the pending ones.
    if (live && m_level != nullptr) {
      LevelContents().LoadCharRefCharacters(*m_level, m_layer);
      PreInitOnce(nullptr);
      InitOnce(nullptr);
      PostInitOnce(nullptr);
      LevelContents().InitPendingCharacters(*m_level);
    }
    return;
  }
  Unload();
}

void PLayerRef::Unload() {
  if (m_layer != nullptr) {
    m_layer->FinalCleanup();
    // The member is cleared before the delete, so the reference never shows a layer that is being
    // destroyed.
    PLayer* layer = m_layer;
    m_layer = nullptr;
    delete layer;
  }
  if (m_level != nullptr) {
    m_level->PurgeRetiredObjects();
  }
}

void PLayerRef::ProcessSchedule() {
  if (m_state == kUnloadScheduled) {
    ScheduleLoad(kUnloaded);
  } else if (m_state == kLoadScheduled) {
    ScheduleLoad(kLoaded);
  }
  // Reload on a running level takes two calls: the first goes 3, 0, 2, the second 2 to 1. Before
  // the level is initialised, one call goes through to 1. The state is written directly and then
  // kLoaded is requested, since asking for kLoadScheduled again would return as unchanged.
  if (m_state == kUnloaded && m_reload != 0) {
    m_reload = 0;
    m_state = kLoadScheduled;
    if (m_level == nullptr || !m_level->IsInitialized()) {
      ScheduleLoad(kLoaded);
    }
  }
}

void PLayerRef::ReloadLayer() {
  // Without a layer the unload request is ignored but the flag stays, so the next ProcessSchedule
  // on an unloaded reference simply loads it.
  m_reload = 1;
  ScheduleLoad(kUnloadScheduled);
}

void PLayerRef::LoadLayer() {
  if (GetSettings()->GetLoadLayerDictionary() != 0 && m_noDictionary == 0 && m_level != nullptr &&
      m_level->GetLayerDictionary() != nullptr) {
    if (PLayer* layer = m_level->GetLayerDictionary()->TakeLayer(m_layerName.c_str())) {
      SetLayer(layer);
      return;
    }
  }
  // The new layer is attached before the file is read, because LoadLayerFile receives only the
  // reference. Without a level the layer stays empty.
  SetLayer(PLayer::Create(m_layerName.c_str()));
  if (m_level != nullptr) {
    m_level->LoadLayerFile(this);
  }
}

PDNode* PLayerRef::GroupFor(PDNode* group) const { return group != nullptr ? group : m_layer; }

void PLayerRef::PreInitOnce(PDNode* group) {
  if (m_layer != nullptr) {
    PContentFileScope file(GetLoadedFile());
    m_layer->PreInitOnce(GroupFor(group));
  } else {
    // A reference that has no layer at this pass skips the dictionary from now on, so a later load
    // reads the file.
    m_noDictionary = 1;
  }
}

void PLayerRef::InitOnce(PDNode* group) {
  if (m_layer != nullptr) {
    PContentFileScope file(GetLoadedFile());
    m_layer->InitOnce(GroupFor(group));
  }
}

void PLayerRef::PostInitOnce(PDNode* group) {
  if (m_layer != nullptr) {
    PContentFileScope file(GetLoadedFile());
    m_layer->PostInitOnce(GroupFor(group));
  }
}

void PLayerRef::InitRun() {
  if (m_layer != nullptr) {
    PContentFileScope file(GetLoadedFile());
    m_layer->InitRun();
  }
}

void PLayerRef::FrameMove(float dt) {
  if (m_layer != nullptr) {
    m_layer->FrameMove(dt);
  }
}

void PLayerRef::FinalCleanup() {
  // The state changes even without a layer. The layer is cleaned up but kept; Unload or the
  // destructor deletes it.
  SetNodeState(kCleanedUp);
  if (m_layer != nullptr) {
    m_layer->FinalCleanup();
  }
}
