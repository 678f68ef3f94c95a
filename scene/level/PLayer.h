#pragma once
#include <cstring>

#include "core/PArray.h"
#include "core/PString.h"
#include "engine/PNode.h"
#include "engine/PBehaviour.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/level/PImportSettings.h"
#include "scene/nodes/PNodeHandleArray.h"

class PLayerRef;
class PLevel;
class PObject;

// One layer of a level: the named group of scene nodes (objects, char refs, behaviours,
// entities) that is loaded and unloaded as a unit. Its reference owns it; the main-group
// layer "MainGroup" is the layer of the level's first reference. Objects taken out while the
// level runs are retired: cleaned up at once, deleted at the next unload of any layer of the
// level or with the layer. Main thread only.
class PLayer : public PGroup {
  PNODE_CLASS(PLayer, PGroup)

 public:
  static PLayer* Create(const char* name) { return CreateNamed(name); }

  PLayer();
  // Deletes the retired objects.
  ~PLayer() override;

  // The group's clean-up, then every texture of the textures list.
  void FinalCleanup() override;
  // Binds to the current level (no render-queue container) before the group's read.
  int ReadFromStream(PStream* stream) override;
  // ConnectBehaviours, then the group's pass.
  void PreInitOnce(PDNode* group) override;
  // Every init action's PreInitOnce with the layer, the group's pass, then RegisterFrameMove
  // of every dependency node.
  void InitOnce(PDNode* group) override;
  // The active nodes of the first frame-move list, then of the fourth, then the group's move.
  void FrameMove(float dt) override;
  int RemoveChild(PDNode* child) override;
  int GetVisible() override { return m_visible; }
  void RegisterCurveObject(PObject* object) override;
  // A layer has no materials: while a scene's attribute script runs, the shared stand-in;
  // else null.
  PMaterial* GetMaterialByName(const char* name) override;
  int RegisterChild(PDNode* node) override;
  void OnObjectAdded(PObject* object) override;

  // The dump text (DumpInto) as a string the caller owns.
  virtual PString* GetDumpText();
  // Char refs of a layer get an octree entry and join the layer's list; screen groups only
  // register them with the level characters.
  virtual void AddCharRef(PObject* charRef);
  virtual void RemoveCharRef(PObject* charRef);

  PLayerRef* GetLayerRefNode() const { return m_layerRef; }
  void SetLayerRefNode(PLayerRef* ref) { m_layerRef = ref; }
  // Nothing when unchanged; else stored and every object's char ref or light told.
  void SetVisible(int visible);
  // Out of the objects, cleaned up, retired, then RemoveChild; deleted later.
  void RetireObject(PObject* object);
  void DeleteRetiredObjects();
  int GetRetiredObjectCount() const { return m_retired.GetCount(); }
  PNodeHandleArray<PObject>& GetCharRefs() { return m_charRefs; }

  // The loaded layer of the first reference whose layer has that name, or null.
  template <class Ref>
  static PLayer* FindLoaded(const PBaseArray<Ref>& refs, const char* name);

 private:
  PArray<PObject> m_retired;
  PNodeHandleArray<PObject> m_charRefs;
  int m_visible = 1;
  PLayerRef* m_layerRef = nullptr;
};

// The level's handle on a layer by name, with the load state that decides when the layer is
// read and when it is released: 0 unloaded, 1 loaded, 2 load scheduled, 3 unload scheduled.
// A load scheduled while the level runs stays pending. It owns its layer.
class PLayerRef : public PNode {
  PNODE_CLASS(PLayerRef, PNode)

 public:
  enum State { kUnloaded = 0, kLoaded = 1, kLoadScheduled = 2, kUnloadScheduled = 3 };

  static PLayerRef* Create(const char* name) { return CreateNamed(name); }

  PLayerRef();
  // Deletes the layer.
  ~PLayerRef() override;

  // Reads the layer: from the layer dictionary, else a new layer read from its file.
  virtual void LoadLayer();

  // The passes forward to the loaded layer; PreInitOnce without one sets the no-dictionary
  // flag instead. Without a group the layer is the group of its nodes, so they keep it as
  // their parent group.
  void PreInitOnce(PDNode* group);
  void InitOnce(PDNode* group);
  void PostInitOnce(PDNode* group);
  void InitRun();
  void FrameMove(float dt);
  // Node state 2, then the layer's clean-up.
  void FinalCleanup() override;

  void Bind(PLevel* level, const char* name);
  void SetLayer(PLayer* layer);
  // Level and layer, state loaded (the level's main-group reference).
  void BindMainGroup(PLevel* level, PLayer* layer);
  void ScheduleLoad(int state);
  void ProcessSchedule();

  void ScheduleLoadScript() { ScheduleLoad(kLoadScheduled); }
  void ScheduleUnload() { ScheduleLoad(kUnloadScheduled); }
  void ReloadLayer();
  int IsUnloadScheduled() const { return m_state == kUnloadScheduled ? 1 : 0; }
  int IsLoadScheduled() const { return m_state == kLoadScheduled ? 1 : 0; }
  int IsLoaded() const { return m_state == kLoaded ? 1 : 0; }
  const char* GetFileName() const { return m_layerName.c_str(); }
  // The file the layer was read from (the level's load sets it), else its name: its passes
  // name it as the file that asks for what its nodes load.
  const char* GetLoadedFile() const {
    return m_loadedFile.IsEmpty() ? m_layerName.c_str() : m_loadedFile.c_str();
  }
  void SetLoadedFile(const char* file) { m_loadedFile = file != nullptr ? file : ""; }

  PLayer* GetLayer() const { return m_layer; }
  PLevel* GetLevel() const { return m_level; }
  int GetState() const { return m_state; }
  int GetLoadCount() const { return m_loadCount; }
  int GetNoDictionary() const { return m_noDictionary; }
  void SetNoDictionary(int flag) { m_noDictionary = flag; }
  int GetReloadRequest() const { return m_reload; }
  PImportSettings& GetImportSettings() { return m_importSettings; }

 protected:
  // Forgets the layer without deleting it (a screen reference's load starts so).
  void ForgetLayer() { m_layer = nullptr; }
  // The layer with only the level bound (screen layers keep no back link).
  void SetLayerOnly(PLayer* layer) { m_layer = layer; }

 private:
  // The group the passes hand to the layer's nodes.
  PDNode* GroupFor(PDNode* group) const;
  // Deletes the layer after its clean-up and purges the level's retired objects.
  void Unload();

  PLayer* m_layer = nullptr;
  PLevel* m_level = nullptr;
  PString m_layerName;
  PString m_loadedFile;
  int m_state = kUnloaded;
  int m_reload = 0;
  int m_loadCount = 0;
  int m_noDictionary = 0;
  PImportSettings m_importSettings;
};

template <class Ref>
PLayer* PLayer::FindLoaded(const PBaseArray<Ref>& refs, const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  for (Ref* ref : refs) {
    PLayer* layer = ref->GetLayer();
    if (layer != nullptr && std::strcmp(layer->GetName(), name) == 0) {
      return layer;
    }
  }
  return nullptr;
}
