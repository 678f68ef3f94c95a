// The level's load, post-load initialisation and clean-up orders, its worlds and scene, its
// layer dictionary, the layer file reader and the level file search.
#include <cstdint>
#include <cstring>
#include <tinyxml.h>

#include "audio/PAudioMaster.h"
#include "core/MemMgr/MemMgr.h"
#include "core/PContentNames.h"
#include "core/PScratchText.h"
#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "render/stream/PStream.h"
#include "engine/IScriptHost.h"
#include "engine/PEngineLog.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/PXMLDocument.h"
#include "engine/PXmlNodes.h"
#include "engine/debug/PDebugCamera.h"
#include "engine/game/PGameStateBase.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PPythonModule.h"
#include "engine/replay/PLevelReplay.h"
#include "gfx/queues/PRenderSettings.h"
#include "render/rw/RtFileSystem.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PGameContentScope.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILoadProgress.h"
#include "scene/level/IPlacedClasses.h"
#include "scene/level/ISharedCharacters.h"
#include "scene/level/ILayerDictionary.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/IImportGroup.h"
#include "scene/curves/PTraffic.h"

// Loads a level's worlds, scene and layers from disk, then brings the loaded level to life and
// later takes it down in a fixed order. LoadLayerFile and LoadScene find a file through the search
// helpers, open a LoadTrust for the read, set the import group to the target layer and reset it to
// null afterwards. InitAfterLoad expects the layer refs and worlds to be in place already.
// FinalCleanup undoes the level in stages: nodes are cleaned up while their neighbours still
// exist, and deleted later. The m_trusted flag decides throughout how strictly names, scripts and
// record classes are limited.
PBaseArray<PXMLDocument>& OpenXmlDocuments();

namespace {

// Wraps the installed class list in a plain function, because the create filter is a function
// pointer and cannot hold the provider object. The provider is fetched on each call, so a list
// installed later takes effect at once.
bool AdmitPlacedClass(const char* className) { return PlacedClasses().MayCreate(className); }

// Path texts are built on the stack, or in a heap block when longer.
using ScratchText = PScratchText<256>;

// Where a layer's file was found and how it reads.
enum class LayerForm { kBinary, kXml, kScene };

}  // namespace

// While an outside level's files are read: scripts are dropped and records create only the
// classes the level editor places. A trusted read keeps the state it finds.
class PLevel::LoadTrust {
 public:
  // With trusted set, both scopes are given the values already in force, so nesting inside a
  // PGameContentScope or another LoadTrust changes nothing. Without it, scripts go off and the
  // filter becomes AdmitPlacedClass until this object ends.
  explicit LoadTrust(bool trusted)
      : m_scripts(trusted ? IsScriptTrustedLoad() : false),
        m_filter(trusted ? GetNodeFactory()->GetCreateFilter() : &AdmitPlacedClass) {}

 private:
  PScriptTrustScope m_scripts;
  PNodeCreateFilterScope m_filter;
};

namespace {
// A depth count and not a flag, so that the end of an inner scope does not close the outer one:
// two open scopes give 2, and after one ends IsOpen still answers true at 1.
int g_gameContentScopes = 0;
}  // namespace

// Turns scripts on and removes the create filter while the scope lives. LoadLayerFile checks
// IsOpen to skip the open XML documents and to keep this state for its own read.
PGameContentScope::PGameContentScope() : m_scripts(true), m_filter(nullptr) {
  ++g_gameContentScopes;
}

PGameContentScope::~PGameContentScope() { --g_gameContentScopes; }

bool PGameContentScope::IsOpen() { return g_gameContentScopes > 0; }

// Keeps a LoadTrust on the heap so that the limits can span several calls, where a local object
// would end with its function. A second call while one is held does nothing, so a single
// EndOutsideLoad is enough.
void PLevel::BeginOutsideLoad() {
  if (!m_trusted && m_outsideLoad == nullptr) {
    m_outsideLoad = new LoadTrust(false);
  }
}

// Can be called without a matching begin, since deleting null does nothing; FinalCleanup relies on
// this.
void PLevel::EndOutsideLoad() {
  delete m_outsideLoad;
  m_outsideLoad = nullptr;
}

namespace {
// Hands the loading text and the spinner to the engine's loading screen.
class EngineLoadProgress : public ILoadProgress {
 public:
  void SetLoadingText(const char* text) override { GetLoadingScreen()->SetLoadingText(text); }
  void UpdateLoadingScreen() override { GetLoadingScreen()->UpdateLoadingScreen(); }
};
EngineLoadProgress g_loadProgress;
}  // namespace

ILoadProgress& LoadProgressProvider() { return g_loadProgress; }

// ---------------------------------------------------------------------------------------
// The level file search

bool PLevel::ResolveFilePath(const char* folder, const char* name, PString& path) const {
  // Passes m_trusted on, so the same folder and name may resolve for one level and be refused for
  // another. A false result means that path must not be used.
  return ResolveContentPath(GetDataRootPath(), folder, name, m_trusted, path);
}

// Falls back to the data root for a level without a folder of its own. The pointer may belong to
// m_dataPath, so don't hold it across a change of that string.
const char* PLevel::GetDataPath() const {
  return m_dataPath.IsEmpty() ? GetDataRootPath() : m_dataPath.c_str();
}

// Returns the folder and not the full path; an empty string means not found. Passing null for
// opened selects the plain existence test.
PString PLevel::FindLevelFile(const char* name, const char* folder, const char* extension,
                              const char* otherLevel, int report) {
  return SearchLevelFile(name, folder, extension, otherLevel, report, nullptr);
}

// Returns the first folder that holds the file, and an empty string when none does. When opened is
// given, files are looked up through the global resource pack instead, and a hit leaves its handle
// there for the caller to read. Without a pack such a search finds nothing.
PString PLevel::SearchLevelFile(const char* name, const char* folder, const char* extension,
                                const char* otherLevel, int report, tagXF** opened) {
  if (opened != nullptr) {
    *opened = nullptr;
  }
  CResourcePack* pack = opened != nullptr ? CResourcePack::GetGlobal() : nullptr;
  const char* root = GetDataRootPath();
  // The folders in the order searched, each built when it is reached.
  const char* levels[4] = {nullptr, nullptr, nullptr, nullptr};
  // Slots 0 and 1 keep a null level name: they are the level's data path and the data root. The
  // named levels follow without gaps, so with no usable m_levelFolder and otherLevel "b", "b"
  // takes slot 2 and count is 3.
  int count = 2;
  // For a level without m_trusted the folder name must be a plain base name, because it is pasted
  // into the middle of a path.
  if (!m_levelFolder.IsEmpty() && (m_trusted || IsPlainBaseName(m_levelFolder.c_str()))) {
    levels[count++] = m_levelFolder.c_str();
  }
  if (otherLevel != nullptr) {
    levels[count++] = otherLevel;
  }
  const auto start = [&](int i) { return i == 0 ? GetDataPath() : root; };
  // Must agree with build below, as the buffers are sized from it. The 8 covers "levels/" (7) and
  // the closing slash (1): "data/", level "x" and "layers/" give 5 + 8 + 1 + 7 = 21, the length of
  // "data/levels/x/layers/".
  const auto candidateLength = [&](int i) {
    return std::strlen(start(i)) + (levels[i] != nullptr ? 8 + std::strlen(levels[i]) : 0) +
           std::strlen(folder);
  };
  // Writes without a bounds check, so out needs candidateLength(i) + 1 bytes.
  const auto build = [&](int i, char* out) {
    const auto append = [&out](const char* text) {
      const std::size_t length = std::strlen(text);
      std::memcpy(out, text, length);
      out += length;
    };
    append(start(i));
    if (levels[i] != nullptr) {
      append("levels/");
      append(levels[i]);
      append("/");
    }
    append(folder);
    *out = '\0';
  };
  const std::size_t nameLength = std::strlen(name);
  const std::size_t extensionLength = std::strlen(extension);
  ScratchText file(nameLength + extensionLength + 1);
  if (file.Get() == nullptr) {
    return PString();
  }
  std::memcpy(file.Get(), name, nameLength);
  // The + 1 copies the extension's terminator too, which ends the joined file name.
  std::memcpy(file.Get() + nameLength, extension, extensionLength + 1);
  // Counts refusals apart from misses. Only when every candidate was refused is the name itself
  // reported; with 3 of 4 refused, the search ends as an ordinary miss.
  int refused = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t length = candidateLength(i);
    ScratchText candidate(length + 1);
    ScratchText path(length + nameLength + extensionLength + 3);
    // A failed allocation skips this candidate without counting as a refusal, and the search goes
    // on.
    if (candidate.Get() == nullptr || path.Get() == nullptr) {
      continue;
    }
    build(i, candidate.Get());
    if (ResolveContentPath(root, candidate.Get(), file.Get(), m_trusted, path.Get(),
                           path.GetSize()) < 0) {
      ++refused;
      continue;
    }
    if (opened == nullptr) {
      if (RwFileExists(path.Get())) {
        return PString(candidate.Get());
      }
    } else if (pack != nullptr && (*opened = pack->OpenFile(path.Get())) != nullptr) {
      // Found as the existence test finds it, and already open for the read that follows.
      return PString(candidate.Get());
    }
  }
  if (refused == count) {
    PENGINE_ERROR("level '%s': file name '%s' %s; refused", GetName(), file.Get(),
                  ContentPathRefusal(m_trusted));
    return PString();
  }
  // Callers that still have other names to try pass 0 to keep a miss quiet. The folders are
  // rebuilt for the message, since the search keeps none of them.
  if (report != 0) {
    PString text;
    text.Format(
        "can't find file '%s%s' in following locations (Press Ignore for more information) :\n",
        name, extension);
    for (int i = 0; i < count; ++i) {
      ScratchText candidate(candidateLength(i) + 1);
      if (candidate.Get() != nullptr) {
        build(i, candidate.Get());
        text.AppendFormat("Path: '%s%s%s' \n", candidate.Get(), name, extension);
      }
    }
    PENGINE_ERROR("%s", text.c_str());
  }
  return PString();
}

// ---------------------------------------------------------------------------------------
// Layer files

void PLevel::LoadLayerFile(PLayerRef* ref) {
  // A null ref, or one without a layer, is skipped before any setting is read or progress shown.
  PLayer* layer = ref != nullptr ? ref->GetLayer() : nullptr;
  if (layer == nullptr) {
    return;
  }
  PSettings* settings = GetSettings();
  const char* layerName = ref->GetFileName();
  const bool createBinaries = settings->GetCreateBinaries() != 0;
  // While binaries are being created they are not read, so the layer comes from its source:
  // loading on and creating off gives ".pbl", both on gives ".pra".
  LayerForm form = settings->GetLoadLayerBinaries() != 0 && !createBinaries ? LayerForm::kBinary
                                                                            : LayerForm::kScene;
  const char* extension = form == LayerForm::kBinary ? ".pbl" : ".pra";

  ILoadProgress& screen = LoadProgress();
  PString progress = "Loading layer: ";
  progress += layerName;
  screen.SetLoadingText(progress.c_str());
  screen.UpdateLoadingScreen();

  if (!m_trusted && !IsPlainBaseName(layerName)) {
    PENGINE_ERROR("level '%s': layer name '%s' is not a plain file name; left empty", GetName(),
                  layerName);
    return;
  }

  TiXmlElement* element = nullptr;
  // The game's own layers come from the data root, never from an open document.
  const bool gameContent = PGameContentScope::IsOpen();
  // Looks for the layer in the XML documents already open and stops at the first match. The
  // element belongs to its document, which must stay open until the attributes are read below.
  for (PXMLDocument* document : OpenXmlDocuments()) {
    if (gameContent) {
      break;
    }
    element = document->FindNodeElementByNameAndType(layerName, "Layer");
    if (element != nullptr) {
      form = LayerForm::kXml;
      break;
    }
  }

  PString path;
  tagXF* binary = nullptr;  // the binary layer file, open from the search
  if (element == nullptr || createBinaries) {
    // The names tried in turn: with the settings' suffix (when set), as given, with "_cement".
    const char* suffix = settings->GetFileNameSuffix();
    const char* endings[3] = {suffix, "", "_cement"};
    PString directory;
    PString name;
    bool found = false;
    // Asks the search for an open handle only for the binary form; the other forms are opened
    // later by path.
    tagXF** keep = form == LayerForm::kBinary ? &binary : nullptr;
    // Starts at 1 when the suffix is empty, or the bare name would be tried twice. With suffix
    // "_x", layer "hall" is tried as "hall_x", "hall" and "hall_cement".
    for (int i = suffix[0] != '\0' ? 0 : 1; i < 3 && !found; ++i) {
      name = layerName;
      name += endings[i];
      directory = SearchLevelFile(name.c_str(), "layers/", extension, layerName, 0, keep);
      if (!directory.IsEmpty()) {
        // The resolved path has no extension; each form adds its own when it reads.
        ResolveFilePath(directory.c_str(), name.c_str(), path);
        found = true;
      }
    }
    if (!found) {
      // Last resort: the "_cement" name as XML. Clearing element makes the XML branch below load
      // this file instead of using an element from an open document.
      PString cement = PString(layerName) + "_cement";
      directory = FindLevelFile(cement.c_str(), "layers/", ".xml", layerName, 0);
      if (!directory.IsEmpty()) {
        ResolveFilePath(directory.c_str(), cement.c_str(), path);
        form = LayerForm::kXml;
        element = nullptr;
        found = true;
      }
    }
    if (!found) {
      // Repeats the search under the bare name just for its report of the folders tried; the
      // result is dropped and the layer stays unread.
      FindLevelFile(layerName, "layers/", extension, layerName, 1);
      return;
    }
  }

  // Made before any record is read and held to the end of the method. An open game content scope
  // counts like m_trusted here, so its settings stay in force.
  LoadTrust trust(m_trusted || gameContent);
  // The file read, which its nodes name when they ask for files (a layer of an open document
  // by its name).
  const char* const kExtensions[] = {".pbl", ".xml", ".pra"};
  // The array is indexed by LayerForm, so its order must follow the enum: kBinary 0, kXml 1,
  // kScene 2.
  ref->SetLoadedFile(path.IsEmpty() ? layerName : (path + kExtensions[int(form)]).c_str());
  PContentFileScope file(ref->GetLoadedFile());
  // Names the layer as the import target for the read. From here on no branch returns early, so
  // the reset to null below is reached.
  ImportGroup().SetCurrentGroup(layer);
  if (form == LayerForm::kBinary) {
    // The record is read from memory: one read of the file instead of one per field.
    PString file = path + ".pbl";
    int length = 0;
    CResourcePack* pack = CResourcePack::GetGlobal();
    void* bytes = binary != nullptr && pack != nullptr
                      ? pack->ReadWholeOpenFile(binary, &length)
                      : ReadWholeFileWithPrefix(file.c_str(), &length, nullptr);
    PStream stream;
    if (bytes != nullptr && stream.OpenReadMemory(bytes, std::uint32_t(length)) != 0) {
      // A null result still leaves in the layer whatever was read before the damage, and the file
      // path is set in that case too.
      if (stream.ReadNode(layer) == nullptr) {
        PENGINE_ERROR("level '%s': layer file '%s' is damaged; the layer stays as read", GetName(),
                      file.c_str());
      }
      stream.Close();
      layer->SetFilePath(layerName);
    }
    // Freed only after the stream is closed, because the stream reads straight from this block.
    if (bytes != nullptr) {
      PHeapManager::Free(bytes);
    }
  } else if (form == LayerForm::kXml) {
    PXMLDocument document;
    TiXmlElement* root = nullptr;
    // A null element means that the layer comes from a file. For a layer from an open document
    // root stays null, so "layerEntities" is read only from a layer's own file.
    if (element == nullptr) {
      PString file = path + ".xml";
      if (document.Load(file.c_str(), path.c_str(), true)) {
        root = document.GetRootElement();
        // Matches by type alone, so the layer's name inside the file need not equal the file name,
        // which may carry an ending such as "_cement".
        element = document.FindNodeElementByType("Layer");
      }
      if (element == nullptr) {
        PENGINE_ERROR("level '%s': layer file '%s' has no layer; left empty", GetName(),
                      file.c_str());
      }
    }
    if (element != nullptr) {
      PXmlSourceScope source(path.c_str());
      ReadNodeAttributesXml(layer, element);
      if (root != nullptr) {
        if (TiXmlElement* entities = root->FirstChildElement("layerEntities")) {
          LevelContents().ReadLayerEntities(*this, layer, entities);
        }
      }
    }
  } else {
    LevelImport().LoadSceneFile(path.c_str(), layer);
  }
  ImportGroup().SetCurrentGroup(nullptr);
  screen.SetLoadingText("");
  screen.UpdateLoadingScreen();
}

// ---------------------------------------------------------------------------------------
// Worlds, scene and layer dictionary

void PLevel::LoadWorld(const char* name) {
  if (name == nullptr) {
    return;
  }
  ILevelContents& contents = LevelContents();
  PString collisionName = PString(name) + "_C";
  PNode* collision = contents.CreateWorld(*this, collisionName.c_str(), true);
  if (collision != nullptr) {
    contents.LoadWorld(*this, collision);
  }
  // Both new worlds are made and loaded before the old ones are released, so for a while old and
  // new are in memory together.
  PNode* render = contents.CreateWorld(*this, name, false);
  if (render != nullptr) {
    contents.LoadWorld(*this, render);
  }
  // The worlds replaced are released and leave the level nodes.
  ReplaceWorld(m_collisionWorld, collision);
  ReplaceWorld(m_renderWorld, render);
  AppendLevelNode(render);
  AppendLevelNode(collision);
}

void PLevel::LoadScene(const char* name) {
  if (name == nullptr) {
    return;
  }
  // The scene file lies beside the worlds of its name, in the level's data path.
  PString path;
  // Checked before LoadWorld, so that a refused name leaves the level's present worlds untouched.
  if (!ResolveFilePath(GetDataPath(), name, path)) {
    PENGINE_ERROR("level '%s': scene name '%s' %s; refused", GetName(), name,
                  ContentPathRefusal(m_trusted));
    return;
  }
  LoadWorld(name);
  LoadTrust trust(m_trusted);
  PContentFileScope file(path.c_str());
  PLayer* main = GetMainGroup();
  ImportGroup().SetCurrentGroup(main);
  LevelImport().LoadSceneFile(path.c_str(), main);
  ImportGroup().SetCurrentGroup(nullptr);
}

void PLevel::LoadLayerDictionary() {
  // A repeated call replaces the dictionary; deleting null covers the first call.
  delete m_layerDictionary;
  m_layerDictionary = LevelImport().CreateLayerDictionary();
  PSettings* settings = GetSettings();
  PString file = PString(GetDataPath()) + "layerDictionary" + settings->GetFileNameSuffix();
  settings->AddPlatformSuffix(file, false);
  file += ".dic";
  // Saving wins when both settings are on: nothing is loaded then, so the saved dictionary starts
  // empty. With both off the dictionary simply stays empty.
  if (settings->GetSaveLayerDictionary() != 0) {
    m_layerDictionary->PrepareSave(file.c_str());
  } else if (settings->GetLoadLayerDictionary() != 0) {
    m_layerDictionary->Load(file.c_str());
  }
}

void PLevel::FinishLayerDictionary() {
  // Finish has to run before the delete. FinalCleanup deletes a remaining dictionary without it,
  // so call this first if the finishing pass is wanted.
  if (m_layerDictionary != nullptr) {
    m_layerDictionary->Finish();
    delete m_layerDictionary;
    m_layerDictionary = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Post-load initialisation

void PLevel::InitAfterLoad() {
  LoadTrust trust(m_trusted);
  ILevelContents& contents = LevelContents();
  contents.InitParticles(*this);
  // Layers are initialised in three passes (pre, main, post), each completed for all layers before
  // the next begins, so a later pass can rely on the earlier one having run everywhere.
  for (int i = 0; i < m_layerRefs.GetCount(); ++i) {
    m_layerRefs[i]->PreInitOnce(nullptr);
  }
  m_screens->PreInitScreenGroups();
  float min[3] = {0.0f, 0.0f, 0.0f};
  float max[3] = {0.0f, 0.0f, 0.0f};
  // The result is not checked: without a render world the box keeps its zeros and the octree is
  // built around the origin with no extent.
  contents.GetWorldBoundingBox(m_renderWorld, min, max);
  contents.BuildOctree(*this, min, max, kOctreeDepth);
  // The shared characters get their level once the octree is built and before the characters are
  // initialised.
  for (PSharedCharacter* shared : m_sharedCharacters) {
    SharedCharacters().SetSharedCharacterLevel(shared, *this);
  }
  contents.InitCharacters(*this, GetRenderQueueContainer());
  for (int i = 0; i < m_layerRefs.GetCount(); ++i) {
    m_layerRefs[i]->InitOnce(nullptr);
  }
  contents.InitMenuHelper(*this);
  contents.SetLightLevel(*this);
  contents.SetupScreens(*this);
  contents.InitPhysics(*this, m_levelPhysics);
  contents.InitAmbientLight(*this);
  for (int i = 0; i < m_layerRefs.GetCount(); ++i) {
    m_layerRefs[i]->PostInitOnce(nullptr);
  }
  m_screens->PostInitScreenGroups();
  contents.InitPendingCharacters(*this);
  // The state changes only after the last post-init pass, and before the editor and the audio are
  // told that the level is ready.
  SetNodeState(kInitialized);
  GetEditorMaster()->OnLevelInit();
  GetAudioMaster()->SetPauseStreams(0);
  contents.CreateDefaultLights(*this);
  GetAudioMaster()->OnLevelStarted();
  // Recording starts last, so the set-up above is not part of the replay.
  m_levelReplay->StartRecording();
}

// ---------------------------------------------------------------------------------------
// Clean-up

void PLevel::FinalCleanup() {
  // Lifts limits left over from a load that did not reach its own end, before any clean-up code
  // runs.
  EndOutsideLoad();
  // The play recorded since the start is kept, where there is a save folder to keep it in.
  if (m_levelReplay->IsRecording() && GetReplayShell().GetSaveFolder()[0] != '\0') {
    m_levelReplay->SaveReplay(0.0f, 0.0f);
  }
  ILevelContents& contents = LevelContents();
  PSettings* settings = GetSettings();
  contents.ClearFlaggedMaterials();
  contents.ClearDebugCameraToggle();
  if (m_debugCamera != nullptr) {
    m_debugCamera->SetActive(false);
  }
  // Particle workers must be idle before the nodes they may be using are taken down.
  contents.WaitForParticleWorkers();
  SetNodeState(kCleanedUp);
  // m_levelPhysics is held as a PNode, so its type is checked before the cast to reach the
  // listeners.
  if (m_levelPhysics != nullptr && m_levelPhysics->IsOfType(PDNode::s_typeId)) {
    static_cast<PDNode*>(m_levelPhysics)->ClearEventListeners();
  }
  PGameStateBase* state = GetCurrentGameState();
  // Replay and record are one-time requests: each is handed to the game state if there is one, and
  // its setting is cleared either way so that it does not fire again.
  if (settings->GetInputReplay() != 0) {
    if (state != nullptr) {
      state->ScheduleLevelInputReplay("");
    }
    settings->SetInputReplay(0);
  }
  if (settings->GetInputRecord() != 0) {
    if (state != nullptr) {
      state->ScheduleLevelInputRecord("");
    }
    settings->SetInputRecord(0);
  }
  contents.CleanupMenuHelper(*this);
  GetEditorMaster()->OnLevelCleanup();
  if (settings->GetSaveSoundDictionary() != 0) {
    GetAudioMaster()->SaveWaveDictionaries(GetDataPath());
  }
  m_screens->FinalCleanup();
  contents.CleanupScreens(*this);
  // Cleans up every layer while all of them still exist; DeleteAll comes later, so a layer can
  // still reach another during this pass.
  for (int i = 0; i < m_layerRefs.GetCount(); ++i) {
    m_layerRefs[i]->FinalCleanup();
  }
  // Shared characters go in two steps as well: cleaned up here, deleted only after the layers are
  // gone.
  for (PSharedCharacter* shared : m_sharedCharacters) {
    SharedCharacters().CleanupSharedCharacter(shared);
  }
  // The traffic manager, after its ways and servers left it with their layers.
  m_levelTraffic->FinalCleanup();
  m_levelCurves.Cleanup();
  m_mainGroupRef = nullptr;
  contents.ClearXmlNodeHandle(*this);
  contents.CleanupCharacters(*this);
  contents.CleanupLight(*this);
  m_screens->ClearScreenGroupRefs();
  m_layerRefs.DeleteAll();
  // The main-group layer took its children (debug camera, entity list) with it.
  m_debugCamera = nullptr;
  // Cleared without a delete, since deleting it here would free it twice.
  m_levelEntities = nullptr;
  for (PSharedCharacter* shared : m_sharedCharacters) {
    SharedCharacters().DeleteSharedCharacter(shared);
  }
  m_sharedCharacters.Clear();
  if (m_levelPhysics != nullptr) {
    m_levelPhysics->FinalCleanup();
  }
  GetAudioMaster()->OnLevelUnload();
  LevelImport().DeleteAnimationLists();
  if (m_scriptModule != nullptr) {
    // The module is forgotten before it is cleaned up and deleted, so that no lookup can return it
    // half torn down.
    ForgetScriptModule();
    m_scriptModule->Cleanup();
    delete m_scriptModule;
    m_scriptModule = nullptr;
  }
  if (m_renderSettings != nullptr) {
    m_renderSettings->FinalCleanup();
    delete m_renderSettings;
    m_renderSettings = nullptr;
  }
  contents.CleanupAmbientLight(*this);
  delete m_layerDictionary;
  m_layerDictionary = nullptr;
  // The worlds go last, so the steps above can still use them; replacing with null releases each
  // one and empties its pointer.
  ReplaceWorld(m_collisionWorld, nullptr);
  ReplaceWorld(m_renderWorld, nullptr);
}
