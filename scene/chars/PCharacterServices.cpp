/*
 * Lets code that knows only plain objects and groups reach characters and char refs, by putting
 * small adapters behind the abstract interfaces of grouping, collision, octree culling, import,
 * motion paths, scripts and routes. A call comes in with a base pointer, which a helper narrows to
 * a char ref or character; the adapter then forwards to it, or gives a neutral answer when the
 * narrowing fails. The adapters add no fields of their own, so the state they read and write lives
 * in the char ref, the character or the current level. Import is the one place where order counts:
 * a character is created first, and its model, dictionary and clips are then put into that same
 * group.
 */
#include "scene/level/PGameContentScope.h"
#include "scene/chars/PCharacterServices.h"

#include <cstring>

#include "anim/PAniClip.h"
#include "anim/control/PAniController.h"
#include "core/PMatrix.h"
#include "engine/script/IScriptCharacters.h"
#include "engine/IRouteNodes.h"
#include "engine/PRouteEvent.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/IMotionPathCharRefs.h"
#include "scene/entities/PEntity.h"
#include "scene/import/PImportMaster.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/query/PCollisionCharRefs.h"
#include "scene/query/PLevelOctreeSceneManager.h"
#include "render/stream/PStream.h"

namespace {

// Null passes through as null, so callers test only the result and not the object they were given.
POCharRef* AsCharRef(PObject* object) { return object != nullptr ? object->AsCharRef() : nullptr; }

// The type check is what makes the static_cast valid. A null group or one of another type gives
// null, which turns the setters below into no-ops.
PCharacter* AsCharacter(PGroup* group) {
  return group != nullptr && group->IsOfType(PCharacter::s_typeId) ? static_cast<PCharacter*>(group)
                                                                   : nullptr;
}

// Null has three causes here: no object, an object that is not a char ref, or a char ref that has
// no character at the moment. Callers treat them alike.
PCharacter* CharacterOf(PObject* object) {
  POCharRef* charRef = AsCharRef(object);
  return charRef != nullptr ? charRef->GetCharacter() : nullptr;
}

// Groups and level-of-detail nodes.
class GroupCharacters final : public ICharacters {
 public:
  PGroup* GetCharacter(PObject* charRef) override { return CharacterOf(charRef); }
  PDNode* GetEntity(PObject* charRef) override {
    POCharRef* ref = AsCharRef(charRef);
    return ref != nullptr ? ref->GetEntity() : nullptr;
  }
  void SetEntity(PObject* charRef, PDNode* entity) override {
    if (POCharRef* ref = AsCharRef(charRef)) {
      ref->SetEntity(entity);
    }
  }
  void RegisterLOD(PGroup* character, PObjLOD* lod) override {
    if (PCharacter* c = AsCharacter(character)) {
      c->RegisterLOD(lod);
    }
  }
  // Goes back from the character to the char ref that shows it and copies that world matrix. On
  // false, out is left untouched, so the caller must check the result before using it.
  bool GetCharRefMatrix(PGroup* character, PMatrix& out) override {
    PCharacter* c = AsCharacter(character);
    POCharRef* charRef = c != nullptr ? c->GetCharRef() : nullptr;
    if (charRef == nullptr) {
      return false;
    }
    out = charRef->GetWorldMatrix();
    return true;
  }
};

// The collision master's and collision groups' view.
class CollisionCharRefs final : public ICollisionCharRefs {
 public:
  bool HasCharacter(PObject* charRef) override { return CharacterOf(charRef) != nullptr; }
  PObject* GetRootObject(PObject* charRef) override {
    PCharacter* character = CharacterOf(charRef);
    return character != nullptr ? character->GetRootObject() : nullptr;
  }
  // Counts the same list that GetObject indexes. The character returns its one visible-object list
  // whichever char ref is passed, so the numbers are not specific to a char ref.
  int GetObjectCount(PObject* charRef) override {
    PCharacter* character = CharacterOf(charRef);
    return character != nullptr ? character->GetObjectsForCharRef(AsCharRef(charRef)).GetCount()
                                : 0;
  }
  // An index outside the list gives null: with 3 objects, 0 to 2 are valid, while -1 and 3 return
  // null. The list is fetched anew on each call, so an index holds only while the list stays
  // unchanged.
  PObject* GetObject(PObject* charRef, int index) override {
    PCharacter* character = CharacterOf(charRef);
    if (character == nullptr) {
      return nullptr;
    }
    PBaseArray<PObject>& objects = character->GetObjectsForCharRef(AsCharRef(charRef));
    return index >= 0 && index < objects.GetCount() ? objects[index] : nullptr;
  }
  // The char ref's own callback decides. An object that is not a char ref has none, and the answer
  // is then 1, unlike the 0 that the flag getters below fall back to.
  int AcceptsCollision(PObject* charRef, int code, PObject* object) override {
    POCharRef* ref = AsCharRef(charRef);
    return ref != nullptr ? ref->CollisionCallback(code, object) : 1;
  }
  int GetCharRefUserFlags(PObject* charRef) override {
    POCharRef* ref = AsCharRef(charRef);
    return ref != nullptr ? ref->GetCharRefUserFlags() : 0;
  }
  int GetGatheredFlag(PObject* charRef) override {
    POCharRef* ref = AsCharRef(charRef);
    return ref != nullptr ? ref->GetGatheredFlag() : 0;
  }
  void SetGatheredFlag(PObject* charRef, int flag) override {
    if (POCharRef* ref = AsCharRef(charRef)) {
      ref->SetGatheredFlag(flag);
    }
  }
  int GetPathDriven(PObject* charRef) override {
    POCharRef* ref = AsCharRef(charRef);
    return ref != nullptr ? ref->GetPathDriven() : 0;
  }
  // The fallback is -1 and not 0, so an object without a char ref can be told from a radius of
  // zero.
  float GetDynamicObjectRadius(PObject* charRef) override {
    POCharRef* ref = AsCharRef(charRef);
    return ref != nullptr ? ref->GetDynamicObjectRadius() : -1.0f;
  }
  // Asks the character for its collision face on every call. That face reads as null once the
  // behaviour that supplied it is gone, so the pointer must not be kept between calls.
  PObject* GetCustomCollisionObject(PObject* charRef) override {
    PCharacter* character = CharacterOf(charRef);
    PCustomCollisionObjectsContainer* own =
        character != nullptr ? character->GetFullInstanceCollision() : nullptr;
    return own != nullptr ? own->GetCustomCollisionObject(charRef) : nullptr;
  }
};

// The octree's cull: the in-view flag is the character's in-scene flag; the current view's
// flag is its scene-lists flag.
class OctreeCharRefs final : public IOctreeCharRefs {
 public:
  bool HasCharacter(PObject* charRef) override { return CharacterOf(charRef) != nullptr; }
  // The state is dropped: characters are culled through the two flags set below.
  void SetCullState(PObject* charRef, int state) override {}
  // Only stores the flag, whereas a change made through SetInCurrentView also makes the character
  // run OnUpdateListsChanged.
  void SetInView(PObject* charRef, int inView) override {
    if (PCharacter* character = CharacterOf(charRef)) {
      character->SetInScene(inView);
    }
  }
  int GetInCurrentView(PObject* charRef) override {
    PCharacter* character = CharacterOf(charRef);
    return character != nullptr ? character->GetSceneListsRegistered() : 0;
  }
  void SetInCurrentView(PObject* charRef, int inView) override {
    if (PCharacter* character = CharacterOf(charRef)) {
      character->SetSceneListsRegistered(inView);
    }
  }
  void ViewStateChanged(PObject* charRef) override {}
};

// The import master's character side.
class ImportCharacters final : public PNullImportCharacters {
 public:
  // Falls back to an empty string and not null, so the result can be used as a C string without a
  // check.
  const char* GetCharFileName(PObject* charRef) override {
    POCharRef* ref = AsCharRef(charRef);
    return ref != nullptr ? ref->GetCharFileName() : "";
  }
  int GetUseDictionary(PObject* charRef) override {
    POCharRef* ref = AsCharRef(charRef);
    return ref != nullptr ? ref->GetDictionaryAllowed() : 0;
  }
  // The answer is the char ref's skinned-hierarchy flag; there is no separate mirror setting.
  int GetMirrorHelpers(PObject* charRef) override {
    POCharRef* ref = AsCharRef(charRef);
    return ref != nullptr ? ref->GetSkinnedHierarchy() : 0;
  }
  // The new character has no model yet; SetClump supplies it later. A null name becomes an empty
  // one in both places: guarded here for the node name, and inside SetFileName for the file name.
  // The caller holds the only pointer and can release it through DeleteCharacter.
  PGroup* CreateCharacter(const char* name) override {
    auto* character = new PCharacter;
    character->SetName(name != nullptr ? name : "");
    character->SetFileName(name);
    return character;
  }
  void SetClump(PGroup* character, RpClump* clump) override {
    if (PCharacter* c = AsCharacter(character)) {
      // The shapes of a model's atomics are the game's model file's own, whatever the level.
      PGameContentScope own;
      // The scope object above lives to the end of this block, so it spans the whole call,
      // including the building of the object tree from the model's frames.
      c->SetClump(clump);
    }
  }
  void SetTextureDictionary(PGroup* character, PTextureDictionary* dictionary) override {
    if (PCharacter* c = AsCharacter(character)) {
      c->SetTextureDictionary(dictionary);
    }
  }
  // Writes the same field as the file name given at creation, so the later call replaces the
  // earlier value.
  void SetAnimationListName(PGroup* character, const char* name) override {
    if (PCharacter* c = AsCharacter(character)) {
      c->SetFileName(name);
    }
  }
  void EnableMirrorHelpers(PGroup* character) override {
    if (character != nullptr) {
      character->EnableMirrorHelpers();
    }
  }
  // Deleting through the base pointer runs the character's own destructor, because it is virtual.
  // Null is allowed.
  void DeleteCharacter(PGroup* character) override { delete character; }
  // Compares node names, not file names, and is case-sensitive. The character itself is skipped,
  // so it may already be in the level's list when this is asked.
  bool HasOtherCharacterNamed(PGroup* character, const char* name) override {
    PLevelCharacters* list = GetCurrentLevelCharacters();
    if (list == nullptr || name == nullptr) {
      return false;
    }
    for (PCharacter* other : list->GetCharacters()) {
      if (other != nullptr && other != character && std::strcmp(other->GetName(), name) == 0) {
        return true;
      }
    }
    return false;
  }
  // Needs a group whose animation control is a PAniController; anything else fails before a clip
  // is created. The clip is tied to that control, filled from the stream, and added only after the
  // read succeeds.
  bool ReadPackedClip(PGroup* character, const char* clipName, PStream* stream) override {
    PAniControllerBase* first = character != nullptr ? character->GetAniControl() : nullptr;
    if (first == nullptr || !first->IsOfType(PAniController::s_typeId) || stream == nullptr) {
      return false;
    }
    auto* clip = PAniClip::CreateNamed(clipName != nullptr ? clipName : "");
    clip->SetAniControl(first);
    if (stream->ReadNode(clip) == nullptr) {
      // AddClip has not run yet, so the failed clip is deleted here.
      delete clip;
      return false;
    }
    static_cast<PAniController*>(first)->AddClip(clip);
    return true;
  }
};

// Motion paths mark the char refs they move; the collision groups read the mark as path driven.
class MotionPathCharRefs final : public IMotionPathCharRefs {
 public:
  void SetMovedByMotionPath(PObject* charRef, int flag) override {
    if (POCharRef* ref = AsCharRef(charRef)) {
      ref->SetPathDriven(flag);
    }
  }
};

// The module functions' view of the current level's characters.
class LevelScriptCharacters final : public IScriptCharacters {
 public:
  int GetCharacterCount() override {
    PLevelCharacters* list = GetCurrentLevelCharacters();
    return list != nullptr ? list->GetCharacters().GetCount() : 0;
  }
  // Indices run from 0 to GetCharacterCount() - 1; others give null, as does having no current
  // list.
  PNode* GetCharacter(int index) override {
    PLevelCharacters* list = GetCurrentLevelCharacters();
    return list != nullptr && index >= 0 && index < list->GetCharacters().GetCount()
               ? list->GetCharacters().Get(index)
               : nullptr;
  }
  PNode* GetCharacterByName(const char* name) override {
    PLevelCharacters* list = GetCurrentLevelCharacters();
    return list != nullptr ? list->GetCharacterByName(name) : nullptr;
  }
};

// A route's lookups past its entity and parent group: the character behind its entity's char
// ref, the current level's layers ("layer|name" or any layer), then the level's own nodes.
class RouteNodes final : public IRouteNodes {
 public:
  // The first hit wins: if both the entity's character and a level layer have a node "door", the
  // character's is returned. The name must not be null, since the last step passes it to strcmp.
  PDNode* FindNode(PRouteEvent& route, const char* name) override {
    PDNode* entity = route.GetEntity();
    if (entity != nullptr && entity->IsOfType(PEntity::s_typeId)) {
      if (PCharacter* character = CharacterOf(static_cast<PEntity*>(entity)->GetCharRefNode())) {
        if (PDNode* found = character->FindNodeByPath(name)) {
          return found;
        }
      }
    }
    PLevel* level = GetCurrentLevel();
    if (level == nullptr) {
      return nullptr;
    }
    if (PDNode* found = level->GetDNodeByName(name)) {
      return found;
    }
    PNodeHandleArray<PNode>& nodes = level->GetLevelNodes();
    for (int i = 0; i < nodes.GetCount(); ++i) {
      PNode* node = nodes.Get(i);
      // Entries can read as null, and a level node need not be a PDNode. One of another type with
      // a matching name is passed over and the search goes on.
      if (node != nullptr && node->IsOfType(PDNode::s_typeId) &&
          std::strcmp(node->GetName(), name) == 0) {
        return static_cast<PDNode*>(node);
      }
    }
    return nullptr;
  }
};

// One instance of each adapter serves the whole program; the provider functions below hand out
// references to them, so callers must not delete what they get.
GroupCharacters g_groups;
LevelScriptCharacters g_scriptCharacters;
RouteNodes g_routeNodes;
MotionPathCharRefs g_motionPaths;
CollisionCharRefs g_collision;
OctreeCharRefs g_octree;
ImportCharacters g_import;

}  // namespace

ICharacters& CharactersProvider() { return g_groups; }
ICollisionCharRefs& CollisionCharRefsProvider() { return g_collision; }
IOctreeCharRefs& OctreeCharRefsProvider() { return g_octree; }
IImportCharacters& ImportCharactersProvider() { return g_import; }
IMotionPathCharRefs& MotionPathCharRefsProvider() { return g_motionPaths; }
IScriptCharacters& ScriptCharactersProvider() { return g_scriptCharacters; }
IRouteNodes& RouteNodesProvider() { return g_routeNodes; }

// The list is tied to its level before anyone else sees it. It is returned as a plain pointer, and
// nothing here keeps or deletes it.
PLevelCharacters* CreateLevelCharacters(PLevel& level) {
  auto* list = new PLevelCharacters;
  list->SetLevel(&level);
  return list;
}
