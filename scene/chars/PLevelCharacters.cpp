/*
 * Gives the level's char refs their characters, cloned from one already loaded or imported from
 * file, and drives those characters through the frames and the render passes. Until InitOnce has
 * run, AddCharRef only lists a char ref; afterwards it also loads the character. New and changed
 * characters go on the re-evaluation list, and FrameMove sorts them from there into the animated
 * and post-physics lists, which it then updates. CullCharRefs has to run before
 * PrepareCharRefShapes and DebugRenderCharRefs, since both walk the visible list it fills. A char
 * ref that must go during a frame is scheduled, and FrameMove destroys it after its updates.
 */
#include "scene/chars/PLevelCharacters.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "anim/control/PAniController.h"
#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "core/PSystem.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/PNodeHandle.h"
#include "engine/PSettings.h"
#include "engine/PXmlNodes.h"
#include "engine/script/PPythonMaster.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/camera/PCamera.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/import/PImportMaster.h"
#include "scene/level/PImportSettings.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILoadProgress.h"
#include "scene/query/PLevelOctreeSceneManager.h"

namespace {

// Covers the imports only, failed ones included, summed over all character lists of the process;
// cloning a loaded character adds nothing.
double g_loadSeconds = 0.0;

PBaseArray<PNode>* CharactersList(PLevelCharacters& self) { return &self.GetCharacterNodes(); }

// A node of another type is dropped without a message. The character is only listed here: unlike
// AddCharacter, this neither links it back to the list nor marks it for re-evaluation.
void AppendCharacter(PLevelCharacters& self, PNode* node) {
  if (auto* character = dynamic_cast<PCharacter*>(node)) {
    self.GetCharacters().AddOnce(character);
  }
}

template <class T>
void AddOnce(PNodeKeyedList<T>& list, T* item) {
  list.AddOnce(item);
}

void ShapeRefresh(PShape* shape) { shape->UpdateRenderQueues(); }

// The length test comes first, as the compare would otherwise start before the text. For "hero_x"
// and "_x" it compares from offset 6 - 2 = 4. An empty suffix matches every text.
bool EndsWith(const PString& text, const char* suffix) {
  const std::size_t n = std::strlen(text.c_str());
  const std::size_t m = std::strlen(suffix);
  return n >= m && std::strcmp(text.c_str() + n - m, suffix) == 0;
}

}  // namespace

PNODE_DESCRIPTION(PLevelCharacters) {
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&CharactersList, &AppendCharacter>("Characters"),
      Script::Method<&CharactersList>("GetCharacters"),  // a view, made again at each call
  };
  static constexpr PClassDescription kDescription{.typeName = "LevelCharacters",
                                                  .rows = kRows,
                                                  .block = PBlockForm::kNone,
                                                  .scriptChain = kChainTo<PNode>};
};
PNODE_DEFINE(PLevelCharacters);

PLevelCharacters::PLevelCharacters() { SetName("LevelCharacters"); }

PLevelCharacters::~PLevelCharacters() {
  // Char refs and characters that outlive the list forget it through their handles.
  m_categories.DeleteAll();
  // The entries were taken from the categories and are not owned by this list, so it is only
  // emptied.
  m_charDefs.Clear();
}

double PLevelCharacters::GetCharacterLoadSeconds() { return g_loadSeconds; }

// Refills one member array and returns a reference to it, so a second call overwrites what an
// earlier caller still holds. Changing the array does not change the character list.
PBaseArray<PNode>& PLevelCharacters::GetCharacterNodes() {
  m_characterNodes.Clear();
  for (PCharacter* character : m_characters) {
    m_characterNodes.Add(character);
  }
  return m_characterNodes;
}

// The level hands out its list as a plain node, so the type is checked before the cast; no level,
// no list or another type all give null.
PLevelCharacters* GetCurrentLevelCharacters() {
  PLevel* level = GetCurrentLevel();
  PNode* node = level != nullptr ? level->GetLevelCharacters() : nullptr;
  return node != nullptr && node->IsOfType(PLevelCharacters::s_typeId)
             ? static_cast<PLevelCharacters*>(node)
             : nullptr;
}

// ---------------------------------------------------------------------------------------
// Definitions

void PLevelCharacters::LoadCharDefs() {
  const PString path = PString(GetDataRootPath()) + kCharDefsFile;
  PBaseArray<PNode> nodes;
  if (!LoadXmlNodeList(path.c_str(), "CementCharDefs", nodes, true)) {
    // Nothing has taken over the nodes of a failed read, so they are deleted here, and the loop
    // further down then finds an empty list.
    for (PNode* node : nodes) {
      delete node;
    }
    nodes.Clear();
    // A missing file is made anew, empty, so the editor finds one to fill.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
      // The file is there but could not be read as definitions. It is left as it is, because
      // writing the empty list over it would destroy its content.
      std::fclose(probe);
      PENGINE_ERROR("%s: the character definitions cannot be read; none are used", path.c_str());
    } else {
      SaveXmlNodeList(path.c_str(), "CementCharDefs", nodes);
    }
  }
  for (PNode* node : nodes) {
    auto* category = dynamic_cast<PCharInfoCategory*>(node);
    // Only categories are kept; a node of another type at the top level has no owner and is
    // deleted.
    if (category == nullptr) {
      delete node;
      continue;
    }
    // The category is now owned by m_categories. Its definitions are also put into the flat list
    // that FindCharDef searches, so that list must not outlive the categories.
    m_categories.Add(category);
    for (int i = 0; i < category->GetCharDefCount(); ++i) {
      if (PCharInfoDNode* definition = category->GetCharDef(i)) {
        m_charDefs.Add(definition);
      }
    }
    category->BindDefinitions();
  }
}

// Lowers copies of both names, so the stored names keep their letter case. If two definitions have
// the same name, the one loaded first wins.
PCharInfoDNode* PLevelCharacters::FindCharDef(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  PString wanted = name;
  wanted.MakeLower();
  for (PCharInfoDNode* definition : m_charDefs) {
    if (definition == nullptr) {
      continue;
    }
    PString own = definition->GetName();
    own.MakeLower();
    if (std::strcmp(own.c_str(), wanted.c_str()) == 0) {
      return definition;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Char refs and their characters

void PLevelCharacters::InitOnce(IRenderQueueContainer* queues) {
  PBehaviour::InitOnce(nullptr);
  // Has to be stored before the loop below, because LoadCharacterForCharRef passes it on to each
  // character.
  m_queues = queues;
  if (m_charDefs.IsEmpty()) {
    LoadCharDefs();
  }
  // A failed load may delete its char ref and so change m_charRefs, hence the walk over a copy.
  // The membership test only compares the pointer, so an entry that has been deleted meanwhile is
  // skipped without being touched.
  PBaseArray<POCharRef> copy;
  for (POCharRef* charRef : m_charRefs) {
    copy.Add(charRef);
  }
  for (POCharRef* charRef : copy) {
    if (m_charRefs.Contains(charRef)) {
      LoadCharacterForCharRef(charRef);
    }
  }
  // From here on AddCharRef loads a character at once instead of only listing the char ref.
  m_loaded = 1;
}

// In a loaded level there are three cases: a char ref without a character gets one loaded, unless
// an import group is current, when it stays listed without one; a character that has no char ref
// is attached to this one; and a character that already has a char ref is left alone. Null counts
// as success.
bool PLevelCharacters::AddCharRef(POCharRef* charRef) {
  if (charRef == nullptr) {
    return true;
  }
  AddOnce(m_charRefs, charRef);
  charRef->SetLevelCharacters(this);
  if (m_loaded == 0) {
    return true;
  }
  PCharacter* character = charRef->GetCharacter();
  if (character == nullptr) {
    if (GetImportMaster().GetCurrentImportGroup() != nullptr) {
      return true;
    }
    // The handle must be taken before the load, since afterwards the raw pointer may point to a
    // deleted char ref.
    const PNodeHandle<POCharRef> alive(charRef);
    if (LoadCharacterForCharRef(charRef) == 0) {
      // A failed load may have deleted the char ref: nothing more is done with it.
      return alive.Get() != nullptr;
    }
    charRef->UpdateOctreeEntry();
  } else if (!character->HasCharRef()) {
    character->AttachCharRef(charRef);
  }
  return true;
}

// Takes the char ref off the lists that hold its raw pointer, so that no later cull, render pass
// or frame move meets it. The char ref itself is not deleted.
void PLevelCharacters::RemoveCharRef(POCharRef* charRef) {
  if (charRef == nullptr) {
    return;
  }
  m_charRefs.Remove(charRef);
  m_visibleCharRefs.Remove(charRef);
  m_scheduledDeletions.Remove(charRef);
  PCharacter* character = charRef->GetCharacter();
  // The character goes off the lists only if this char ref is the one it belongs to. It is not
  // deleted here: POCharRef::ReleaseCharacter does that once no reference is left.
  if (character != nullptr && character->GetCharRef() == charRef) {
    character->ClearCharRef();
    RemoveCharacter(character);
  }
}

// Compares node names, letter case included, after the same path conversion that
// POCharRef::SetCharFileName applies.
PCharacter* PLevelCharacters::GetCharacterByName(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  PString wanted = name;
  PRessourceMaster::ConvertToPlatformSpecificPathInPlace(wanted);
  const char* suffix = GetSettings()->GetFileNameSuffix();
  auto find = [this](const char* text) -> PCharacter* {
    for (PCharacter* character : m_characters) {
      if (character != nullptr && std::strcmp(character->GetName(), text) == 0) {
        return character;
      }
    }
    return nullptr;
  };
  // With the suffix "_x", the name "hero" is sought as "hero_x" first and as "hero" only if that
  // fails. The name "hero_x" already ends with the suffix and is sought once, as it stands.
  if (suffix != nullptr && suffix[0] != '\0' && !EndsWith(wanted, suffix)) {
    const PString suffixed = wanted + suffix;
    if (PCharacter* found = find(suffixed.c_str())) {
      return found;
    }
  }
  return find(wanted.c_str());
}

// Finds or imports the character, attaches it and runs its first initialisation; the second one
// waits for InitPendingCharacters. After a result of 0 the char ref may have been deleted, so a
// caller that goes on using it needs a handle.
int PLevelCharacters::LoadCharacterForCharRef(POCharRef* charRef) {
  if (charRef == nullptr) {
    return 0;
  }
  if (charRef->GetCharacter() != nullptr) {
    return 1;
  }
  charRef->SetLevelCharacters(this);
  // A char ref that asks for a unique character skips the search, and so its file is imported even
  // if a character of that name is loaded.
  PCharacter* source =
      charRef->GetUniqueCharacter() == 0 ? GetCharacterByName(charRef->GetCharFileName()) : nullptr;
  PCharacter* character = nullptr;
  if (source != nullptr) {
    LoadProgress().UpdateLoadingScreen();
    character = new PCharacter;
    character->SetName(charRef->GetCharFileName());
    character->SetLevelCharacters(this);
    {
      // The copy makes only the classes the loaded source holds, which its own read admitted
      // (an installed character's every class, also while an outside level loads).
      PNodeCreateFilterScope copies(nullptr);
      source->CloneInto(character);
    }
    // The clone goes on the same three lists that AddCharacter fills for an imported character:
    // all characters, pending and re-evaluation.
    m_characters.AddOnce(character);
    m_pending.AddOnce(character);
    character->AttachCharRef(charRef);
    SetForReevaluation(character);
  } else {
    PImportSettings settings;
    // The two words start as 1 and 0, so lights are imported with a character and cameras are not.
    settings.ImportLights = m_importWords[0];
    settings.ImportCameras = m_importWords[1];
    const float start = GetTimeSeconds();
    PGroup* loaded = GetImportMaster().ImportCharRef(charRef, &settings);
    g_loadSeconds += double(GetTimeSeconds() - start);
    character = dynamic_cast<PCharacter*>(loaded);
    if (character == nullptr) {
      if (loaded != nullptr) {
        // The importer made a group that is no character: nothing can show it.
        loaded->FinalCleanup();
        delete loaded;
      }
      // Without the character dictionary the char ref stays listed without a character and a
      // message names it, its file and its layer. With the dictionary the char ref itself is
      // removed, unless something still holds a reference to it.
      if (GetSettings()->GetLoadCharDictionary() == 0) {
        PGroup* layer = charRef->GetOwnerGroup();
        PString text;
        text.Format("Can't load Character '%s' for CharRef '%s' in Layer '%s'",
                    charRef->GetCharFileName(), charRef->GetName(),
                    layer != nullptr ? layer->GetName() : "");
        ScriptPrint(text.c_str());
        return 0;
      }
      DeleteCharRef(charRef);
      return 0;
    }
    // Information that came with the character's own file takes precedence; a definition is looked
    // up only if no behaviour of that type is present.
    bool hasInfo = false;
    for (int i = 0; i < character->GetBehaviourCount(); ++i) {
      PBehaviour* behaviour = character->GetBehaviour(i);
      if (behaviour != nullptr && behaviour->IsOfType(PCharInfoDNode::s_typeId)) {
        hasInfo = true;
        break;
      }
    }
    if (!hasInfo) {
      if (PCharInfoDNode* definition = FindCharDef(character->GetName())) {
        // The character gets a copy as its child, because the definition stays with its category
        // and may serve further characters of that name.
        if (auto* info = dynamic_cast<PCharInfoDNode*>(definition->Clone(nullptr))) {
          character->AddChild(info);
          character->SetCharInfo(info);
        }
      } else if (std::strncmp(character->GetName(), "decal", 5) == 0) {
        PString text;
        text.Format("No char def for %s\n", character->GetName());
        ScriptPrint(text.c_str());
      }
    }
    character->SetSkinnedHierarchy(charRef->GetSkinnedHierarchy());
    character->SetLevelCharacters(this);
    character->AttachCharRef(charRef);
    AddCharacter(character, 1);
  }
  // Both ways of getting a character meet here, so a clone and an import are initialised alike.
  character->SetLevel(nullptr, m_queues);
  {
    // What the character's nodes load is asked for by its files (the path without extension).
    PContentFileScope asker(character->GetFilePath());
    character->InitOnce(character);
  }
  // Now that a character is attached, the char ref answers with the character's bounding box, so
  // its octree entry is brought up to date.
  charRef->UpdateOctreeEntry();
  LoadProgress().SetLoadingText("");
  return 1;
}

// Removes a char ref whose load failed in dictionary mode. The entity goes first, after its
// behaviours have been cleaned up, and then the char ref leaves the lists and its parent.
void PLevelCharacters::DeleteCharRef(POCharRef* charRef) {
  // Something else still holds the char ref: it stays, without a character.
  if (charRef->GetRefCount() > 0) {
    return;
  }
  if (PDNode* entity = charRef->GetEntity()) {
    if (PDNode* parent = entity->GetParent()) {
      parent->RemoveChild(entity);
    }
    PBaseArray<PDNode> behaviours;
    LevelContents().GetEntityBehaviours(entity, behaviours);
    for (PDNode* behaviour : behaviours) {
      if (behaviour != nullptr) {
        behaviour->FinalCleanup();
      }
    }
    entity->FinalCleanup();
    // Unlinked before the delete, so that the char ref does not keep a pointer to a dead entity.
    charRef->SetEntity(nullptr);
    delete entity;
  }
  RemoveCharRef(charRef);
  if (PDNode* parent = charRef->GetParent()) {
    parent->RemoveChild(charRef);
  }
  delete charRef;
}

// A nonzero pending also queues the character for the PostInitOnce that InitPendingCharacters
// runs.
void PLevelCharacters::AddCharacter(PCharacter* character, int pending) {
  if (character == nullptr) {
    return;
  }
  AddOnce(m_characters, character);
  character->SetLevelCharacters(this);
  SetForReevaluation(character);
  if (pending != 0) {
    AddOnce(m_pending, character);
  }
}

// Only marks the character. The next FrameMove decides which updates it gets, so several changes
// within one frame cost a single check.
void PLevelCharacters::SetForReevaluation(PCharacter* character) {
  AddOnce(m_reevaluation, character);
}

// The character is not deleted, and its entry in the first-loaded list stays; RemoveFirstLoaded
// and ForgetCharacter take care of that one.
void PLevelCharacters::RemoveCharacter(PCharacter* character) {
  m_characters.Remove(character);
  m_reevaluation.Remove(character);
  m_animated.Remove(character);
  m_postPhysics.Remove(character);
  m_pending.Remove(character);
  m_reloadList.Remove(character);
}

// The character stays in the list of all characters and, if it is there, in the pending and reload
// lists; RemoveCharacter clears those.
void PLevelCharacters::ForgetCharacter(PCharacter* character) {
  m_reevaluation.Remove(character);
  m_animated.Remove(character);
  m_postPhysics.Remove(character);
  m_firstLoaded.Remove(character);
}

// Runs the second initialisation. The list is copied and cleared first, so a character that is
// added while another one initialises waits for the next call instead of changing the list under
// the loop.
void PLevelCharacters::InitPendingCharacters() {
  PBaseArray<PCharacter> pending;
  for (PCharacter* character : m_pending) {
    pending.Add(character);
  }
  m_pending.Clear();
  for (PCharacter* character : pending) {
    // An earlier PostInitOnce may have removed this character, so the pointer is checked against
    // the list before it is used.
    if (character == nullptr || !m_characters.Contains(character)) {
      continue;
    }
    {
      PContentFileScope asker(character->GetFilePath());
      character->PostInitOnce(character);
    }
    AddOnce(m_reevaluation, character);
  }
}

// Compares the file name, not the node name as GetCharacterByName does, and tries neither the
// suffix nor a path conversion.
PCharacter* PLevelCharacters::FindFirstLoadedByFileName(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  for (PCharacter* character : m_firstLoaded) {
    if (character != nullptr && std::strcmp(character->GetFileName(), name) == 0) {
      return character;
    }
  }
  return nullptr;
}

void PLevelCharacters::RegisterFirstLoaded(PCharacter* character) {
  AddOnce(m_firstLoaded, character);
}

void PLevelCharacters::RemoveFirstLoaded(PCharacter* character) { m_firstLoaded.Remove(character); }

void PLevelCharacters::QueueReload(PCharacter* character) {
  if (character != nullptr) {
    m_reloadList.Add(character);
  }
}

// The list holds a raw pointer. If the char ref dies earlier in another way, its destructor takes
// it off again through RemoveCharRef.
void PLevelCharacters::ScheduleDelete(POCharRef* charRef) {
  AddOnce(m_scheduledDeletions, charRef);
}

// ---------------------------------------------------------------------------------------
// Per frame

void PLevelCharacters::InitRun() {
  for (PCharacter* character : m_characters) {
    if (character != nullptr) {
      character->InitRun();
    }
  }
}

// Works in a fixed order: sort the re-evaluated characters into the update lists, move the
// animations, announce the event, run the post-physics updates and destroy the scheduled char refs
// last, so that no update meets a char ref deleted in the same pass.
void PLevelCharacters::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  // Both states are read before the loop, which changes the animated list.
  const bool animatedWasEmpty = m_animated.IsEmpty();
  const bool anyReevaluated = !m_reevaluation.IsEmpty();
  for (PCharacter* character : m_reevaluation) {
    if (character == nullptr) {
      continue;
    }
    // A character without a char ref gets neither update, whatever it asks for. The else branches
    // take off the lists what no longer qualifies.
    if (character->HasCharRef() && character->NeedsAnimationUpdate()) {
      AddOnce(m_animated, character);
    } else {
      m_animated.Remove(character);
    }
    if (character->HasCharRef() && character->NeedsPostPhysicsUpdate()) {
      AddOnce(m_postPhysics, character);
    } else {
      m_postPhysics.Remove(character);
    }
  }
  if (animatedWasEmpty && anyReevaluated) {
    // Both lists again in the order of all characters, each keeping its membership.
    PBaseArray<PCharacter> animated;
    PBaseArray<PCharacter> postPhysics;
    // If C and then A were re-evaluated and the list of all characters is A, B, C, the animated
    // list was filled as C, A and becomes A, C here. If it already had members at the start of the
    // frame, new ones just stay where they were added.
    for (PCharacter* character : m_characters) {
      if (m_animated.Contains(character)) {
        animated.Add(character);
      }
      if (m_postPhysics.Contains(character)) {
        postPhysics.Add(character);
      }
    }
    m_animated.Clear();
    m_postPhysics.Clear();
    for (PCharacter* character : animated) {
      m_animated.AddOnce(character);
    }
    for (PCharacter* character : postPhysics) {
      m_postPhysics.AddOnce(character);
    }
  }
  // Cleared before the updates, so a character that is marked during them is looked at in the next
  // frame.
  m_reevaluation.Clear();
  // The count is read again at each step, as an animation update may change the list.
  for (int i = 0; i < m_animated.GetCount(); ++i) {
    if (PCharacter* character = m_animated[i]) {
      character->FrameMoveAnimations(dt);
    }
  }
  PFloatEventParameter parameter(dt);
  // Listeners run between the two updates: they see this frame's animation, and what they change
  // is there for the post-physics update.
  ThrowEventId(eLevelCharacterEvent::kGroupId, eLevelCharacterEvent::ePostFrameMove, this,
               &parameter);
  for (int i = 0; i < m_postPhysics.GetCount(); ++i) {
    if (PCharacter* character = m_postPhysics[i]) {
      character->PostPhysicsUpdate(dt);
    }
  }
  // Held by handle: destroying one entity may take another scheduled char ref with it.
  std::vector<PNodeHandle<POCharRef>> deletions;
  for (POCharRef* charRef : m_scheduledDeletions) {
    deletions.emplace_back(charRef);
  }
  // Cleared before the destruction, so that a char ref scheduled while another one is destroyed is
  // kept for the next frame. A handle whose char ref has died meanwhile gives null, which
  // DestroyCharRef ignores.
  m_scheduledDeletions.Clear();
  for (const PNodeHandle<POCharRef>& scheduled : deletions) {
    DestroyCharRef(scheduled.Get());
  }
}

void PLevelCharacters::DestroyCharRef(POCharRef* charRef) {
  if (charRef == nullptr) {
    return;
  }
  PDNode* entity = charRef->GetEntity();
  if (entity != nullptr) {
    if (PDNode* parent = entity->GetParent()) {
      parent->RemoveChild(entity);
    }
    // Entity and char ref may each have been cleaned up already, so the node state keeps
    // FinalCleanup from running twice.
    if (entity->GetNodeState() != kCleanedUp) {
      entity->FinalCleanup();
    }
    charRef->SetEntity(nullptr);
  }
  if (PDNode* parent = charRef->GetParent()) {
    parent->RemoveChild(charRef);
  }
  if (charRef->GetNodeState() != kCleanedUp) {
    charRef->FinalCleanup();
  }
  // The char ref goes before its entity, which it no longer points to. Its destructor takes it off
  // the level's list and releases the character.
  delete charRef;
  delete entity;
}

void PLevelCharacters::ClearAnimationChangedFlags() {
  for (PCharacter* character : m_characters) {
    if (character == nullptr) {
      continue;
    }
    PNodeHandleArray<PAniControllerBase>& controls = character->GetAniControllers();
    for (int i = 0; i < controls.GetCount(); ++i) {
      // Only controllers of this type carry the flag; others are passed over.
      if (auto* control = dynamic_cast<PAniController*>(controls.Get(i))) {
        control->ClearChanged();
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Render passes

void PLevelCharacters::CullCharRefs(PCamera* camera) {
  // Cleared before the early return, so without an octree or a camera nothing counts as visible,
  // rather than what the previous view saw.
  m_visibleCharRefs.Clear();
  PLevelOctreeSceneManager* octree = m_level != nullptr ? m_level->GetOctree() : nullptr;
  if (octree == nullptr || camera == nullptr) {
    return;
  }
  PBaseArray<PObject> visible;
  octree->Cull(camera, camera->GetRwCamera(), visible, 0);
  for (PObject* object : visible) {
    if (POCharRef* charRef = object != nullptr ? object->AsCharRef() : nullptr) {
      m_visibleCharRefs.Add(charRef);
    }
  }
  // Done at every cull, because billboards depend on the camera and the next view may use another
  // one.
  for (POCharRef* charRef : m_visibleCharRefs) {
    if (PCharacter* character = charRef->GetCharacter()) {
      character->UpdateBillboards(camera);
    }
  }
}

void PLevelCharacters::PrepareCharRefShapes(PCamera* view) {
  // Comes first, so that shapes whose material changed have their queues brought up to date before
  // they are submitted.
  RefreshChangedMaterials(&ShapeRefresh);
  for (POCharRef* charRef : m_visibleCharRefs) {
    // Visibility is asked again, as a char ref may have been hidden since the cull.
    if (charRef != nullptr && charRef->GetVisible() != 0) {
      charRef->AddShapesToRenderQueues(view);
    }
  }
  for (PCustomBuildRenderQueue* builder : m_customQueues) {
    if (builder != nullptr) {
      builder->BuildRenderQueue(view);
    }
  }
}

void PLevelCharacters::DebugRenderCharRefs() {
  for (POCharRef* charRef : m_visibleCharRefs) {
    if (PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr) {
      character->DebugRender(charRef);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Dumps and clean-up

const char* PLevelCharacters::DumpInto(PString& text) {
  PNode::DumpInto(text);
  for (int i = 0; i < m_characters.GetCount(); ++i) {
    PString line;
    // The index is written for a null entry too, so the numbers match the positions in the list.
    line.Format("%d. ", i);
    text += line;
    if (PCharacter* character = m_characters[i]) {
      character->DumpInto(text);
    }
  }
  text += "\n";
  return text.c_str();
}

void PLevelCharacters::FinalCleanup() {
  PBehaviour::FinalCleanup();
  // AddCharRef goes back to only listing char refs until InitOnce runs again. The lists are not
  // emptied here.
  m_loaded = 0;
}
