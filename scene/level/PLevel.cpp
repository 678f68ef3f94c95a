/*
 * Builds one level, owns its parts, advances it each frame and tears it down. The constructor
 * makes itself the current level first, then creates the main layer, worlds, physics, traffic,
 * replay and script module, taking the game-dependent parts from the LevelContents() provider.
 * Layers are held through references: loads and unloads are scheduled on a reference, while
 * lookups, FrameMove and RestartLevel walk the reference list. Groups register separately, through
 * a small adapter that reaches the level by the current-level pointer, as the replay does. That
 * pointer is therefore set before the parts are made and cleared after they are deleted.
 */
#include "scene/level/PLevel.h"

#include <cstring>

#include "core/PFileUtils.h"
#include "engine/PEngineLog.h"
#include "engine/IAudioMaster.h"
#include "engine/IResourceMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugCamera.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PLevelInfo.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PPythonModule.h"
#include "engine/replay/PLevelReplay.h"
#include "engine/replay/PReplayRecorder.h"
#include "gfx/queues/PRenderSettings.h"
#include "render/shaders/CShaderMaster.h"
#include "scene/level/PLayer.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/IPlacedClasses.h"
#include "scene/level/ISharedCharacters.h"
#include "scene/level/ILayerDictionary.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PNodeHandleArrayRow.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/ILevelGroups.h"
#include "scene/nodes/PShape.h"
#include "scene/curves/PTraffic.h"

namespace {
// Set at the start of the constructor and cleared at the end of the destructor. The two adapters
// below do nothing, or return zero or null, while it is null, so they can be called when no level
// exists.
PLevel* g_currentLevel = nullptr;
PBaseArray<PXMLDocument> g_xmlDocuments;

// Appends unless present; removes the first equal entry keeping the order.
template <class T>
void AddOnce(PBaseArray<T>& list, T* item) {
  // A null item is dropped as well as a duplicate, so the list never receives null from here. The
  // test is a linear search, which suits short lists.
  if (item != nullptr && list.IndexOf(item) < 0) {
    list.Add(item);
  }
}

// The current level's group list for the groups' own registration.
class LevelGroupList final : public ILevelGroups {
 public:
  // A group created while no level is current is not registered anywhere, and name searches over
  // the level's groups will not find it.
  void AddGroup(PGroup* group) override {
    if (g_currentLevel != nullptr) {
      g_currentLevel->GetGroups().AddOnce(group);
    }
  }
  void RemoveGroup(PGroup* group) override {
    if (g_currentLevel != nullptr) {
      g_currentLevel->GetGroups().Remove(group);
    }
  }
};
LevelGroupList g_levelGroups;

// The current level as its replay reaches it.
class LevelReplayAccess final : public IReplayLevel {
 public:
  float GetLevelTime() override {
    return g_currentLevel != nullptr ? g_currentLevel->GetLevelTime() : 0.0f;
  }
  void SetTrafficTime(float time) override {
    // The traffic manager is made late in the level's constructor, so it can still be null
    // although a level is already current.
    if (g_currentLevel != nullptr && g_currentLevel->GetLevelTraffic() != nullptr) {
      g_currentLevel->GetLevelTraffic()->SetTrafficTime(time);
    }
  }
  void RestartLevel() override {
    if (g_currentLevel != nullptr) {
      g_currentLevel->RestartLevel();
    }
  }
  // One level at a time: every group belongs to the current one.
  PLevelReplay* GetLevelReplayOf(PDNode* group) override { return GetCurrentLevelReplay(); }
  PLevelReplay* GetCurrentLevelReplay() override {
    return g_currentLevel != nullptr ? g_currentLevel->GetLevelReplay() : nullptr;
  }
  void AddToMainGroup(PNode* node) override {
    PLayer* main = g_currentLevel != nullptr ? g_currentLevel->GetMainGroup() : nullptr;
    // The type test makes the static_cast below valid; a node that is not a PDNode is ignored
    // rather than added.
    if (main != nullptr && node != nullptr && node->IsOfType(PDNode::s_typeId)) {
      main->AddChild(static_cast<PDNode*>(node));
    }
  }
};
LevelReplayAccess g_replayAccess;
}  // namespace

IReplayLevel& ReplayLevelProvider() { return g_replayAccess; }

ILevelGroups& LevelGroupsProvider() { return g_levelGroups; }

IRenderQueueContainer* PNullLevelContents::GetScreenRenderQueues(PLevel&) {
  return &DefaultRenderQueueContainer();
}

// Matches the exact class name, case included. A class derived from a listed one is refused unless
// it is listed itself, and so is a null name.
bool PNullPlacedClasses::MayCreate(const char* className) {
  static constexpr const char* kPlaced[] = {
      "PLayer",         "PObject",  "PShape",  "PMesh",     "PMaterial",
      "PSuperMaterial", "PTexture", "PEntity", "POCharRef", "PBoundingBox",
  };
  if (className == nullptr) {
    return false;
  }
  for (const char* placed : kPlaced) {
    if (std::strcmp(placed, className) == 0) {
      return true;
    }
  }
  return false;
}

PLevel* GetCurrentLevel() { return g_currentLevel; }

void PLevel::AddLayerDocument(PXMLDocument* document) { AddOnce(g_xmlDocuments, document); }

void PLevel::RemoveLayerDocument(PXMLDocument* document) { g_xmlDocuments.Remove(document); }

PBaseArray<PXMLDocument>& OpenXmlDocuments() { return g_xmlDocuments; }

// ---------------------------------------------------------------------------------------
// Description

PNODE_DESCRIPTION(PLevel) {
  using S = PLevel;
  // Reading the attributes "LevelNodes" and "LayerRefs" through this getter gives null; their
  // content goes in one node at a time through the append functions below.
  static PNode* LevelNodesAt(PLevel & level) { return nullptr; }
  static void AppendNode(PLevel & level, PNode * node) { level.AppendLevelNode(node); }
  // Nodes of another type are skipped, since the list holds PLayerRef pointers and the cast does
  // no check of its own.
  static void AppendRef(PLevel & level, PNode * node) {
    if (node != nullptr && node->IsOfType(PLayerRef::s_typeId)) {
      level.AppendLayerRef(static_cast<PLayerRef*>(node));
    }
  }
  static PNode* MainGroupNode(PLevel & level) { return level.GetMainGroup(); }
  static PNode* LayerByName(PLevel & level, const char* name) { return level.GetLayerByName(name); }
  static PNode* ObjectByName(PLevel & level, const char* name) {
    return level.GetObjectByName(name);
  }
  static PNode* DNodeByName(PLevel & level, const char* name) { return level.GetDNodeByName(name); }
  static PNode* RefByLayerName(PLevel & level, const char* name) {
    return level.GetLayerRefByLayerName(name);
  }
  // GetGroup indexes the reference list directly, so the range is checked here for scripts. With 3
  // references, indices 0 to 2 reach a layer reference, while -1 and 3 give null.
  static PNode* GroupAt(PLevel & level, int index) {
    return index >= 0 && index < level.GetGroupCount() ? level.GetGroup(index) : nullptr;
  }
  static PNode* Load(PLevel & level, const char* name) { return level.LoadLayer(name); }
  static PNode* LoadScreen(PLevel & level, const char* name) { return level.LoadScreenLayer(name); }
  static PNode* Camera(PLevel & level) { return level.GetDebugCamera(); }
  static PNode* Editor(PLevel&) { return GetEditorMaster(); }
  static PNode* Info(PLevel & level) { return level.GetLevelInfo(); }
  static PNode* Traffic(PLevel & level) { return level.GetLevelTraffic(); }
  static PNode* Light(PLevel & level) { return level.GetLevelLight(); }
  static PNode* Characters(PLevel & level) { return level.GetLevelCharacters(); }
  static PNode* Particles(PLevel & level) { return level.GetLevelParticles(); }
  static PNode* MenuHelper(PLevel & level) { return level.GetLevelMenuHelper(); }
  static PNode* Screens(PLevel & level) { return level.GetLevelScreens(); }
  static PNode* RenderSettings(PLevel & level) { return level.GetRenderSettings(); }
  // The layer references change only by loading and unloading: a script may read the list.
  struct LayerRefOps : PScriptBaseArrayOps<PLayerRef, 1> {
    static void Refuse(const char* what) {
      PENGINE_WARNING("PLevel.GetLayerRefs: %s refused; layers change by loading", what);
    }
    static void Reset(void*, PNode*) { Refuse("Reset"); }
    static void RemoveAt(void*, PNode*, int) { Refuse("Remove"); }
    static bool Add(void*, PNode*, PNode*) {
      Refuse("Add");
      return true;
    }
    // Count, Get, IndexOf and ElementClass come from the base operations, so reading works as for
    // other arrays; the three changing entries only log a warning and leave the list alone.
    static constexpr PScriptArrayOps kOps{&Count,    &Get, &Reset,       &IndexOf,
                                          &RemoveAt, &Add, &ElementClass};
  };
  // Two different collections sit behind similar script names. "GetGroups" and "GetGroupsByName"
  // search the registered groups, while "GetGroup", "GetGroupCount" and "GetGroupByName" work on
  // the layers, the last one also reaching screen groups.
  static constexpr PClassRow kRows[] = {
      Attr::Node<&LevelNodesAt, &AppendNode>("LevelNodes"),
      Attr::Node<&LevelNodesAt, &AppendRef>("LayerRefs"),
      Attr::Node<&Particles>("LevelParticles"),
      Script::Method<&Info>("GetLevelInfo"),
      Script::Method<&S::GetGroupList>("GetGroups"),
      Script::Method<&S::GetGroupsByName>("GetGroupsByName"),
      Script::Action<&S::ReloadGroup>("ReloadGroup"),
      Script::Action<&S::ReloadShaders>("ReloadShaders"),
      Script::Method<&LayerByName>("GetLayerByName"),
      Script::Method<&MainGroupNode>("GetMainGroup"),
      Script::NodeArray<&S::GetLayerRefs, LayerRefOps>("GetLayerRefs"),
      Script::Method<&RefByLayerName>("GetLayerRefByLayerName"),
      Script::Method<&RenderSettings>("GetRenderSettings"),
      Script::Method<&Traffic>("GetLevelTraffic"),
      Script::Method<&Characters>("GetLevelCharacters"),
      Script::Method<&Screens>("GetLevelScreens"),
      Script::Method<&Particles>("GetLevelParticles"),
      Script::Method<&Editor>("GetEditorMaster"),
      Script::Method<&Light>("GetLevelLight"),
      Script::Method<&MenuHelper>("GetLevelMenuHelper"),
      Script::Method<&ObjectByName>("GetObjectByName"),
      Script::Method<&DNodeByName>("GetDNodeByName"),
      Script::Method<&Camera>("GetDebugCamera"),
      Script::Method<&GroupAt>("GetGroup"),
      Script::Method<&LayerByName>("GetGroupByName"),
      Script::Method<&S::GetGroupCount>("GetGroupCount"),
      NodeHandleArrayRow<PLevel, PNode, &PLevel::GetLevelNodes>("GetLevelNodes"),
      Script::Method<&S::GetLevelTime>("GetLevelTime"),
      Script::Action<&S::ScheduleLayerLoad>("ScheduleLayerLoad"),
      Script::Action<&S::ScheduleAnimationReload>("ScheduleAnimationReload"),
      Script::Action<&S::LoadScene>("LoadScene"),
      Script::Method<&Load>("LoadLayer"),
      Script::Method<&LoadScreen>("LoadScreenLayer"),
      Script::Action<&S::MemoryDump>("MemoryDump"),
      Script::Action<&S::AddIncludePath>("AddIncludePath"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Level",
      .rows = kRows,
  };
};
PNODE_DEFINE(PLevel);

// ---------------------------------------------------------------------------------------
// Construction

PLevel::PLevel() {
  // Must come before any part is created: groups register through the current-level pointer, and
  // those made further down would otherwise be left out of this level's group list.
  g_currentLevel = this;
  SetCurrentLevelCurves(&m_levelCurves);
  ILevelContents& contents = LevelContents();
  PSettings* settings = GetSettings();
  PGameStateBase* state = GetCurrentGameState();

  // Input replay and recording (the input hooks do nothing).
  if (state != nullptr) {
    // Replay wins over recording: when the game state names both, only the replay setting is
    // switched on.
    if (!state->GetLevelInputReplay().IsEmpty()) {
      settings->SetInputReplay(1);
    } else if (!state->GetLevelInputRecord().IsEmpty()) {
      settings->SetInputRecord(1);
    }
    m_levelInfo = state->GetCurrentLevel();
  }

  contents.CreateOctree(*this);
  m_screens = new PLevelScreens;
  m_screens->SetName("levelScreens");

  PLayer* mainLayer = PLayer::Create("MainGroup");
  m_mainGroupRef = PLayerRef::Create("MainGroupRef");
  // The main group's reference is bound to a layer that already exists, unlike LoadLayer, which
  // binds by name and schedules a load.
  m_mainGroupRef->BindMainGroup(this, mainLayer);

  m_levelPhysics = contents.CreateLevelPhysics(*this);
  // AppendLevelNode ignores null, so what the provider returns can be passed straight on, here and
  // in the calls at the end of the constructor.
  AppendLevelNode(m_levelPhysics);
  AppendLevelNode(GetEditorMaster());
  AppendLevelNode(ResourceMaster().Node());

  m_debugCamera = new PDebugCamera;
  m_debugCamera->SetName("DebugCamera");
  AppendLevelNode(m_debugCamera);
  mainLayer->AddChild(m_debugCamera);

  m_levelEntities = contents.CreateLevelEntities(*this);
  // The provider may return no entity list. The level then runs without one, and GetLevelEntities
  // gives null.
  if (m_levelEntities != nullptr) {
    m_levelEntities->SetName("levelEntities");
    AppendLevelNode(m_levelEntities);
    contents.LoadEntityDefinitions(*this, m_levelEntities);
    mainLayer->AddChild(m_levelEntities);
  }

  // The main group enters the list during construction, ahead of layers loaded later. It is thus
  // counted by GetGroupCount and is walked by FrameMove, RestartLevel and the name lookups like
  // any other layer.
  m_layerRefs.Add(m_mainGroupRef);

  m_renderSettings = PRenderSettings::CreateNamed("RenderSettings");
  // Traffic ways and servers register with the level's traffic manager.
  m_levelTraffic = PLevelTraffic::CreateNamed("LevelTraffic");
  m_levelTraffic->Reset();
  m_levelReplay = new PLevelReplay;
  m_replayEvents = PEventReplayRecorder::CreateNamed("levelReplayEvents");
  m_levelReplay->AddRecorder(m_replayEvents);

  // Without a game state the level has no name from its level info and no script module;
  // ForgetScriptModule tests for that case.
  if (state != nullptr) {
    if (PLevelInfo* info = m_levelInfo.Get()) {
      SetName(info->GetName());
    }
    m_scriptModule = new PPythonModule("Level");
    m_scriptModule->Init("__main__");
    // The script classes the level's behaviours name are made from it (their files loaded on
    // demand).
    GetPythonMaster()->SetLevelModule(m_scriptModule);
    AppendLevelNode(state);
  }

  // Both world slots are filled with placeholders, which ReplaceWorld can later swap for other
  // worlds. The slots are null on this first call, so nothing is deleted.
  CreateEmptyWorlds();

  AppendLevelNode(settings);
  AppendLevelNode(m_renderSettings);
  AppendLevelNode(contents.GetLevelNode(*this, ILevelContents::kCameraMaster));
  AppendLevelNode(contents.GetLevelNode(*this, ILevelContents::kCharacters));
  AppendLevelNode(contents.GetLevelNode(*this, ILevelContents::kScreens));
  AppendLevelNode(contents.GetLevelNode(*this, ILevelContents::kLight));
  AppendLevelNode(AudioMaster().Node());
  AppendLevelNode(contents.GetLevelNode(*this, ILevelContents::kMenuHelper));
}

// Clears the Python master's pointer only if it still refers to this level's module, so a module
// installed since then by someone else stays in place.
void PLevel::ForgetScriptModule() {
  if (m_scriptModule != nullptr && GetPythonMaster()->GetLevelModule() == m_scriptModule) {
    GetPythonMaster()->SetLevelModule(nullptr);
  }
}

// Order matters here. The script module is withdrawn from the Python master before it is deleted,
// and the recorder goes after the replay it was added to. The current-level pointer is cleared
// last, so groups deleted on the way can still remove themselves from this level's list. The debug
// camera and entity list have no delete of their own here; they were added as children of the main
// layer.
PLevel::~PLevel() {
  EndOutsideLoad();
  LevelContents().DeleteOctree(*this);
  delete m_screens;
  // GetLayerByName tests this pointer, so a lookup made during the rest of the teardown skips the
  // screens instead of using a deleted object.
  m_screens = nullptr;
  delete m_levelPhysics;
  m_levelPhysics = nullptr;
  // What a clean-up that never ran leaves.
  m_layerRefs.DeleteAll();
  delete m_renderSettings;
  ForgetScriptModule();
  delete m_scriptModule;
  delete m_layerDictionary;
  delete m_collisionWorld;
  delete m_renderWorld;
  delete m_levelTraffic;
  delete m_levelReplay;
  if (m_replayEvents != nullptr) {
    m_replayEvents->FinalCleanup();
  }
  delete m_replayEvents;
  // The curves are a member of the level and die with it, so the global pointer to them must be
  // dropped first, but only if it still points at this level's curves.
  if (&CurrentLevelCurves() == &m_levelCurves) {
    SetCurrentLevelCurves(nullptr);
  }
  // The comparison keeps a different level that has become current from being cleared.
  if (g_currentLevel == this) {
    g_currentLevel = nullptr;
  }
}

void PLevel::CreateEmptyWorlds() {
  ILevelContents& contents = LevelContents();
  ReplaceWorld(m_renderWorld, contents.CreateWorld(*this, "empty", false));
  ReplaceWorld(m_collisionWorld, contents.CreateWorld(*this, "empty_C", true));
}

// Takes over the new world and deletes the old one. The slot is switched first, so code that asks
// for the world during the old one's clean-up gets the new one, and the old world leaves the level
// nodes before it is deleted. Passing the world already in the slot changes nothing; passing null
// empties the slot.
void PLevel::ReplaceWorld(PNode*& slot, PNode* world) {
  PNode* old = slot;
  slot = world;
  if (old != nullptr && old != world) {
    m_levelNodes.Remove(old);
    old->FinalCleanup();
    delete old;
  }
}

// ---------------------------------------------------------------------------------------
// Accessors

PLayer* PLevel::GetMainGroup() const {
  return m_mainGroupRef != nullptr ? m_mainGroupRef->GetLayer() : nullptr;
}

PLevelInfo* PLevel::GetLevelInfo() const { return m_levelInfo.Get(); }

// The level stores no pointer of its own for the octree, light, characters, particles and menu
// helper. Each getter asks the provider again, so the answer follows whatever the provider has at
// that moment.
PLevelOctreeSceneManager* PLevel::GetOctree() { return LevelContents().GetOctree(*this); }

PNode* PLevel::GetLevelLight() {
  return LevelContents().GetLevelNode(*this, ILevelContents::kLight);
}

PNode* PLevel::GetLevelCharacters() {
  return LevelContents().GetLevelNode(*this, ILevelContents::kCharacters);
}

PNode* PLevel::GetLevelParticles() {
  return LevelContents().GetLevelNode(*this, ILevelContents::kParticles);
}

PNode* PLevel::GetLevelMenuHelper() {
  return LevelContents().GetLevelNode(*this, ILevelContents::kMenuHelper);
}

void PLevel::ResetLevelInfo() { m_levelInfo = nullptr; }

// ---------------------------------------------------------------------------------------
// Lookups

PGroup* PLevel::GetLayerByName(const char* name) {
  if (PLayer* layer = PLayer::FindLoaded(m_layerRefs, name)) {
    return layer;
  }
  return m_screens != nullptr ? m_screens->GetScreenGroupByName(name) : nullptr;
}

// With "Hall|Lamp" the split is 4, so layer "Hall" is asked for "Lamp", and its answer is final
// even when null. With plain "Lamp", a layer of that name is asked for the empty name; if there is
// none, every loaded layer is asked for "Lamp" in list order and the first hit wins. With "|Lamp"
// the split is 0, the layer step is skipped and the whole text, bar included, is searched. The
// flag chooses between the dependency lookup and the object lookup.
PDNode* PLevel::FindInLayers(const char* name, bool dependency) {
  if (name == nullptr) {
    return nullptr;
  }
  const char* bar = std::strchr(name, '|');
  const int split = bar != nullptr ? int(bar - name) : int(std::strlen(name));
  if (split > 0) {
    PString layerName;
    layerName.SetLeft(name, split);
    if (PGroup* layer = GetLayerByName(layerName.c_str())) {
      const char* rest = bar != nullptr ? bar + 1 : "";
      return dependency ? layer->GetDependencyNodeByName(rest) : layer->GetObjectByName(rest);
    }
  }
  for (PLayerRef* ref : m_layerRefs) {
    PLayer* layer = ref->GetLayer();
    // A reference can be in the list without a layer, so loops over the references have to test
    // for null.
    if (layer == nullptr) {
      continue;
    }
    PDNode* found =
        dependency ? layer->GetDependencyNodeByName(name) : layer->GetObjectByName(name);
    if (found != nullptr) {
      return found;
    }
  }
  return nullptr;
}

PDNode* PLevel::GetObjectByName(const char* name) { return FindInLayers(name, false); }

PDNode* PLevel::GetDNodeByName(const char* name) { return FindInLayers(name, true); }

// Compares the reference's file name, whereas ScheduleLayerUnload compares its node name.
// LoadLayer gives both the same text.
PLayerRef* PLevel::GetLayerRefByLayerName(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  for (PLayerRef* ref : m_layerRefs) {
    if (std::strcmp(ref->GetFileName(), name) == 0) {
      return ref;
    }
  }
  return nullptr;
}

// The index must be from 0 to GetGroupCount() - 1, as nothing is checked here. The result can
// still be null when that reference holds no layer.
PLayer* PLevel::GetGroup(int index) { return m_layerRefs[index]->GetLayer(); }

PBaseArray<PGroup>& PLevel::GetGroupList() {
  m_groupList.Clear();
  for (int i = 0; i < m_groups.GetCount(); ++i) {
    // An entry can yield null, so the list handed out may be shorter than m_groups.GetCount(). It
    // is rebuilt on every call, and a caller that keeps the reference sees its content change with
    // the next one.
    if (PGroup* group = m_groups.Get(i)) {
      m_groupList.Add(group);
    }
  }
  return m_groupList;
}

PBaseArray<PGroup>& PLevel::GetGroupsByName(const char* name) {
  m_groupSearch.Clear();
  if (name == nullptr) {
    return m_groupSearch;
  }
  for (int i = 0; i < m_groups.GetCount(); ++i) {
    PGroup* group = m_groups.Get(i);
    if (group != nullptr && std::strcmp(group->GetName(), name) == 0) {
      m_groupSearch.Add(group);
    }
  }
  // Groups whose name carries the configured suffix are matched too, in a second pass, so exact
  // matches come first. With name "door" and suffix "_x", groups called "door" precede those
  // called "door_x". An empty suffix skips the pass, which would otherwise add each exact match
  // twice.
  const char* suffix = GetSettings()->GetFileNameSuffix();
  if (suffix[0] != '\0') {
    PString withSuffix = PString(name) + suffix;
    for (int i = 0; i < m_groups.GetCount(); ++i) {
      PGroup* group = m_groups.Get(i);
      if (group != nullptr && std::strcmp(group->GetName(), withSuffix.c_str()) == 0) {
        m_groupSearch.Add(group);
      }
    }
  }
  return m_groupSearch;
}

// ---------------------------------------------------------------------------------------
// Layers

PLayer* PLevel::LoadLayer(const char* name) {
  // Only an untrusted level has its layer names restricted. The test comes before the reference is
  // created, so a refused name leaves the list unchanged and the caller gets null.
  if (!m_trusted && !IsPlainBaseName(name)) {
    PENGINE_ERROR("level '%s': layer name '%s' is not a plain file name; refused", GetName(),
                  name != nullptr ? name : "(null)");
    return nullptr;
  }
  PLayerRef* ref = PLayerRef::Create(name);
  ref->Bind(this, name);
  ref->ScheduleLoad(PLayerRef::kLoadScheduled);
  m_layerRefs.Add(ref);
  return ref->GetLayer();
}

// Works as LoadLayer does, but the reference goes to the level screens and not to the layer list.
// GetGroupCount, GetGroup and FindInLayers' walk over all layers therefore do not see it.
PLayer* PLevel::LoadScreenLayer(const char* name) {
  if (!m_trusted && !IsPlainBaseName(name)) {
    PENGINE_ERROR("level '%s': screen layer name '%s' is not a plain file name; refused", GetName(),
                  name != nullptr ? name : "(null)");
    return nullptr;
  }
  PScreenGroupRef* ref = PScreenGroupRef::Create(name);
  ref->Bind(this, name);
  ref->ScheduleLoad(PLayerRef::kLoadScheduled);
  m_screens->AddScreenGroupRef(ref);
  return ref->GetLayer();
}

// Binds and lists the reference without scheduling a load, which is left to the caller.
PLayerRef* PLevel::AddLayerRef(const char* name) {
  PLayerRef* ref = PLayerRef::Create(name);
  ref->Bind(this, name);
  m_layerRefs.Add(ref);
  return ref;
}

void PLevel::ScheduleLayerUnload(const char* name) {
  if (name == nullptr) {
    return;
  }
  for (PLayerRef* ref : m_layerRefs) {
    if (std::strcmp(ref->GetName(), name) == 0) {
      // Only marks the first reference with this name. It stays in the list, so the call can be
      // made while layers are being walked.
      ref->ScheduleLoad(PLayerRef::kUnloadScheduled);
      return;
    }
  }
}

void PLevel::PurgeRetiredObjects() {
  for (PLayerRef* ref : m_layerRefs) {
    if (PLayer* layer = ref->GetLayer()) {
      layer->DeleteRetiredObjects();
    }
  }
}

void PLevel::AppendLevelNode(PNode* node) {
  if (node != nullptr) {
    m_levelNodes.Add(node);
  }
}

void PLevel::AppendLayerRef(PLayerRef* ref) {
  if (ref != nullptr) {
    m_layerRefs.Add(ref);
  }
}

// ---------------------------------------------------------------------------------------
// Registries

void PLevel::AddRenderTarget(PNode* target) { AddOnce(m_renderTargets, target); }

void PLevel::RemoveRenderTarget(PNode* target) { m_renderTargets.Remove(target); }

void PLevel::AddSharedCharacterServer(PNode* server) {
  if (server != nullptr) {
    m_sharedCharacterServers.Add(server);
  }
}

void PLevel::RemoveSharedCharacterServer(PNode* server) { m_sharedCharacterServers.Remove(server); }

void PLevel::AddProxyGroup(PNode* group) {
  if (group != nullptr) {
    m_proxyGroups.Add(group);
  }
}

void PLevel::RemoveProxyGroup(PNode* group) { m_proxyGroups.Remove(group); }

// Behaviours with the same full name share one entry: the first creates it, later ones join it. A
// behaviour of the wrong type is ignored, and if the pool creates nothing, the list stays as it
// was.
void PLevel::AddSharedCharacterBehaviour(PDNode* behaviour) {
  if (behaviour == nullptr || !behaviour->IsOfType(PBehaviour::s_typeId)) {
    return;
  }
  ISharedCharacters& pools = SharedCharacters();
  const PString fullName = static_cast<PBehaviour*>(behaviour)->GetFullName();
  PSharedCharacter* shared = nullptr;
  for (PSharedCharacter* candidate : m_sharedCharacters) {
    if (std::strcmp(pools.GetSharedCharacterName(candidate), fullName.c_str()) == 0) {
      shared = candidate;
      break;
    }
  }
  if (shared == nullptr) {
    shared = pools.CreateSharedCharacter(behaviour);
    if (shared == nullptr) {
      return;
    }
    // A level that is already initialized has to hand itself to the new entry here, since the
    // entry was not in the list when the level was initialized.
    if (GetNodeState() == kInitialized) {
      pools.SetSharedCharacterLevel(shared, *this);
    }
    m_sharedCharacters.Add(shared);
  }
  pools.AddSharedCharacterBehaviour(shared, behaviour);
}

void PLevel::RemoveSharedCharacterBehaviour(PDNode* behaviour) {
  if (behaviour == nullptr || !behaviour->IsOfType(PBehaviour::s_typeId)) {
    return;
  }
  ISharedCharacters& pools = SharedCharacters();
  const PString fullName = static_cast<PBehaviour*>(behaviour)->GetFullName();
  for (PSharedCharacter* shared : m_sharedCharacters) {
    if (std::strcmp(pools.GetSharedCharacterName(shared), fullName.c_str()) != 0) {
      continue;
    }
    pools.RemoveSharedCharacterBehaviour(shared, behaviour);
    // The last behaviour to leave takes the shared entry with it. The entry is taken off the list
    // before it is cleaned up and deleted, so the list never holds a deleted pointer, and the
    // return below ends the loop whose list was just changed.
    if (pools.GetSharedCharacterBehaviourCount(shared) == 0) {
      m_sharedCharacters.Remove(shared);
      pools.CleanupSharedCharacter(shared);
      pools.DeleteSharedCharacter(shared);
    }
    return;
  }
}

void PLevel::AddRenderHelper(PNode* node) {
  // Helpers are collected only while the setting is on; switching it on later does not bring back
  // nodes offered before.
  if (node != nullptr && GetSettings()->GetRenderHelpers() != 0) {
    m_renderHelpers.Add(node);
  }
}

void PLevel::AddDebugLine(const float from[3], const float to[3], float red, float green,
                          float blue) {
  PDebugLine line{};
  for (int i = 0; i < 3; ++i) {
    line.from[i] = from[i];
    line.to[i] = to[i];
  }
  auto byte = [](float value) {
    const float scaled = value * 255.0f;
    // Written as a negated comparison so that NaN also becomes 0, along with zero and negative
    // values. Converting a float outside the range of a byte is undefined in C++, so both ends are
    // cut off first: 0.5 gives 127.5 and is truncated to 127, while 1.0 and above give 255.
    if (!(scaled > 0.0f)) {
      return std::uint8_t{0};
    }
    return scaled >= 255.0f ? std::uint8_t{255} : std::uint8_t(scaled);
  };
  line.colour[0] = byte(red);
  line.colour[1] = byte(green);
  line.colour[2] = byte(blue);
  line.colour[3] = 255;
  m_debugLines.Add(line);
}

// ---------------------------------------------------------------------------------------
// Per frame

void PLevel::FrameMove(float dt) {
  ILevelContents& contents = LevelContents();
  if (m_debugCamera != nullptr && m_debugCamera->GetActive()) {
    m_debugCamera->FrameMove(dt);
  }
  m_levelTime += dt;
  // The game's pause (menus, dialogs) stops the active time.
  if (GetSettings()->GetGamePause() == 0) {
    m_activeTime += dt;
  }
  contents.FrameMovePhysics(*this, m_levelPhysics, dt);
  contents.FrameMoveMenuHelper(*this, dt);
  m_screens->FrameMove(dt);
  contents.FrameMoveScreens(*this, dt);
  // The count is read again on every pass, so a reference appended by a layer's own update is
  // still visited in this frame.
  for (int i = 0; i < m_layerRefs.GetCount(); ++i) {
    m_layerRefs[i]->FrameMove(dt);
  }
  contents.FrameMoveCharacters(*this, dt);
  contents.FrameMoveParticles(*this, dt);
  m_levelTraffic->Update(dt);
  // An outside level's load ends with its first frame.
  EndOutsideLoad();
}

// A separate pass over each layer's fourth move list, which FrameMove does not call. Entries that
// yield null and inactive nodes are skipped.
void PLevel::UpdateLayers(float dt) {
  for (int i = 0; i < m_layerRefs.GetCount(); ++i) {
    PLayer* layer = m_layerRefs[i]->GetLayer();
    if (layer == nullptr) {
      continue;
    }
    PNodeHandleArray<PDNode>& list = layer->GetFrameMoveFourthList();
    for (int n = 0; n < list.GetCount(); ++n) {
      PDNode* node = list.Get(n);
      if (node != nullptr && node->GetActive()) {
        node->FrameMove(dt);
      }
    }
  }
}

// Restarts in place: nothing is reloaded. The clocks go back to zero before the characters and
// layers are initialized, so whatever reads the time while starting sees 0.
void PLevel::RestartLevel() {
  m_levelTime = 0.0f;
  m_activeTime = 0.0f;
  LevelContents().InitRunCharacters(*this);
  for (PLayerRef* ref : m_layerRefs) {
    ref->InitRun();
  }
  // The audio master keeps its streams playing across a restart.
}

void PLevel::ReloadShaders() { g_ShaderMaster.ReloadShaders(); }

void PLevel::ReloadGroup(const char* name) {
  if (name == nullptr) {
    return;
  }
  for (int i = 0; i < m_groups.GetCount(); ++i) {
    PGroup* group = m_groups.Get(i);
    if (group != nullptr && std::strcmp(group->GetName(), name) == 0) {
      if (PGroup* character = group->GetCharacter()) {
        LevelContents().ReloadCharacter(character);
      }
      // Only the first group with this name is considered; the search stops there even when that
      // group has no character to reload.
      return;
    }
  }
}
