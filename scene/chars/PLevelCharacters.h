#pragma once
#include "core/PArray.h"
#include "core/PBaseArray.h"
#include "engine/PBehaviour.h"
#include "scene/nodes/PNodeKeyedList.h"

class IRenderQueueContainer;
class PCamera;
class PCharInfoCategory;
class PCharInfoDNode;
class PCharacter;
class PLevel;
class POCharRef;

// A builder asked for its render queues after the char refs' shapes.
class PCustomBuildRenderQueue {
 public:
  virtual ~PCustomBuildRenderQueue() = default;
  virtual void BuildRenderQueue(PCamera* view) {}
};

// The level's character list, the behaviour "LevelCharacters" that the level makes with
// itself: it knows every char ref the layers hold, gives each its own character (loading
// the file for the first char ref of a file and cloning that character for the others),
// attaches the definitions of "resources/cement/chardefs.xml", decides each frame which
// characters are animated and which get the post-physics update, and collects the char refs
// the camera sees for the render passes. Main thread only.
class PLevelCharacters : public PBehaviour {
  PNODE_CLASS(PLevelCharacters, PBehaviour)

 public:
  static constexpr const char* kCharDefsFile = "resources/cement/chardefs.xml";

  PLevelCharacters();
  // The definitions go.
  ~PLevelCharacters() override;

  void FinalCleanup() override;
  // The node dump, then "<index>. <dump>" for every character and "\n".
  const char* DumpInto(PString& text) override;
  void InitRun() override;
  void FrameMove(float dt) override;

  // Loads the definitions and the characters of every char ref known so far.
  using PBehaviour::InitOnce;
  void InitOnce(IRenderQueueContainer* queues);
  void SetLevel(PLevel* level) { m_level = level; }
  PLevel* GetLevel() const { return m_level; }

  // Lists the char ref; in a loaded level its character is loaded at once. False when that
  // load failed in character-dictionary mode and deleted the char ref.
  bool AddCharRef(POCharRef* charRef);
  void RemoveCharRef(POCharRef* charRef);
  // 1 when the char ref has a character afterwards.
  int LoadCharacterForCharRef(POCharRef* charRef);
  // The first character whose node name equals the name (with the settings' file-name
  // suffix tried first).
  PCharacter* GetCharacterByName(const char* name);
  PCharacter* FindCharacter(const char* name, PDNode* node) { return GetCharacterByName(name); }

  void AddCharacter(PCharacter* character, int pending);
  void SetForReevaluation(PCharacter* character);
  void RemoveCharacter(PCharacter* character);
  void InitPendingCharacters();

  PCharacter* FindFirstLoadedByFileName(const char* name);
  void RegisterFirstLoaded(PCharacter* character);
  void RemoveFirstLoaded(PCharacter* character);
  void QueueReload(PCharacter* character);
  // Off every list: re-evaluation, animated, post-physics, first loaded.
  void ForgetCharacter(PCharacter* character);

  // The definition whose node name equals the name, letter case ignored; null when none.
  PCharInfoDNode* FindCharDef(const char* name);
  // Reads the definitions file; a missing one is written anew, empty.
  void LoadCharDefs();

  void ClearAnimationChangedFlags();
  void CullCharRefs(PCamera* camera);
  void PrepareCharRefShapes(PCamera* view);
  void DebugRenderCharRefs();
  // The char ref leaves its group and is destroyed, with its entity, after the next frame
  // move's character updates (once, however often it is scheduled).
  void ScheduleDelete(POCharRef* charRef);
  // Out of its group and destroyed now, with its entity.
  static void DestroyCharRef(POCharRef* charRef);
  void AddCustomRenderQueue(PCustomBuildRenderQueue* builder) { m_customQueues.Add(builder); }

  PNodeKeyedList<PCharacter>& GetCharacters() { return m_characters; }
  // The characters as nodes (the attribute "Characters"), a copy made for the call.
  PBaseArray<PNode>& GetCharacterNodes();
  PNodeKeyedList<PCharacter>& GetAnimated() { return m_animated; }
  PNodeKeyedList<PCharacter>& GetPostPhysics() { return m_postPhysics; }
  PNodeKeyedList<PCharacter>& GetReevaluation() { return m_reevaluation; }
  PNodeKeyedList<PCharacter>& GetPending() { return m_pending; }
  PBaseArray<PCharacter>& GetReloadList() { return m_reloadList; }
  PNodeKeyedList<POCharRef>& GetCharRefs() { return m_charRefs; }
  PBaseArray<POCharRef>& GetVisibleCharRefs() { return m_visibleCharRefs; }
  PBaseArray<PCharInfoDNode>& GetCharDefs() { return m_charDefs; }
  PBaseArray<PCharInfoCategory>& GetCharDefCategories() { return m_categories; }
  IRenderQueueContainer* GetRenderQueueContainer() const { return m_queues; }
  bool IsLoaded() const { return m_loaded != 0; }

  // The seconds every character load took so far.
  static double GetCharacterLoadSeconds();

 private:
  friend struct PNodeDescriptionOf<PLevelCharacters>;
  void DeleteCharRef(POCharRef* charRef);

  PNodeKeyedList<PCharacter> m_characters;
  PNodeKeyedList<PCharacter> m_animated;
  PNodeKeyedList<PCharacter> m_postPhysics;
  PNodeKeyedList<PCharacter> m_reevaluation;
  PNodeKeyedList<POCharRef> m_charRefs;
  PBaseArray<POCharRef> m_visibleCharRefs;
  IRenderQueueContainer* m_queues = nullptr;
  int m_importWords[2] = {1, 0};
  int m_loaded = 0;
  PNodeKeyedList<PCharacter> m_firstLoaded;
  PNodeKeyedList<PCharacter> m_pending;
  PBaseArray<PCharacter> m_reloadList;
  PNodeKeyedList<POCharRef> m_scheduledDeletions;
  PBaseArray<PCustomBuildRenderQueue> m_customQueues;
  PArray<PCharInfoCategory> m_categories;
  PBaseArray<PCharInfoDNode> m_charDefs;
  PLevel* m_level = nullptr;
  PBaseArray<PNode> m_characterNodes;
};

// The character list of the current level, or null.
PLevelCharacters* GetCurrentLevelCharacters();
