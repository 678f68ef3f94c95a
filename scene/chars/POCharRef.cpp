/*
 * Places a character in the level and keeps the character, the octree entry and the physics in
 * step while the char ref moves, shows or hides. The character is counted: AttachCharacter takes a
 * reference, and ReleaseCharacter gives it back and deletes the character once nothing holds it.
 * Moves pass through UpdateFrame and changes of visibility through VisibilityChanged; both bring
 * the octree entry up to date, by which the level's cull finds the char ref. A visible char ref
 * then hands its character's shapes to the render queues. Its extra textures are loaded in
 * PostInitOnce and released in FinalCleanup, not in the destructor.
 */
#include "scene/chars/POCharRef.h"

#include <cstring>
#include <vector>
#include <tinyxml.h>

#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "render/stream/PStream.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PXmlNodes.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/PTexture.h"
#include "gfx/camera/PCamera.h"
#include "gfx/queues/PRenderQueues.h"
#include "render/rw/RpClump.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PFullInstanceInterfaces.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/import/PImportMaster.h"
#include "scene/import/PTextureDictionary.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelImport.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PGroup.h"
#include "scene/query/PLevelOctreeSceneManager.h"

namespace {

PBaseArray<PNode>* UserDatas(POCharRef& self) { return self.GetCharRefUserDatas(); }

// Nodes that come in through the attribute are listed without being owned, so the char ref does
// not delete them.
void AppendUserData(POCharRef& self, PNode* node) { self.AddUserData(node, 0); }

PNode* CharacterNode(POCharRef& self) { return self.GetCharacter(); }

PNode* EntityNode(POCharRef& self) { return self.GetEntity(); }

void SetEntityNode(POCharRef& self, PDNode* entity) { self.SetEntity(entity); }

}  // namespace

PNODE_DESCRIPTION(POCharRef) {
  using C = POCharRef;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&C::GetInitialVisibility, &C::SetInitialVisibility>("InitialVisibility").Listed(0),
      Attr::String<&C::GetDualTextureName, &C::SetDualTextureName>("DualTextureName").Listed(1),
      Attr::String<&C::GetTextureName, &C::SetTextureName>("TextureName").Listed(2),
      Attr::Float<&C::GetFadeAwayFactor, &C::SetFadeAwayFactor>("FadeAwayFactor"),
      Attr::NodeList<&UserDatas, &AppendUserData>("CharRefUserDatas"),
      Attr::Node<&CharacterNode>("Character"),
      Attr::Node<&EntityNode>("Entity"),
      // Set by scene files and the layer dictionaries; the char ref persists it itself.
      Attr::String<&C::GetCharFileName, &C::SetCharFileName>("CharFileName"),
      Attr::String<&C::GetCharName, &C::SetCharName>("CharName"),
      Script::Action<&C::SetPositionByObject>("SetPositionByObject"),
      Script::Action<&C::SetFadeAwayFactor>("SetFadeAwayFactor"),
      Script::Method<&C::GetFadeAwayFactor>("GetFadeAwayFactor"),
      Script::Method<&UserDatas>("GetCharRefUserDatas"),
      Script::Method<&C::GetCharRefUserDataCount>("GetCharRefUserDataCount"),
      Script::Method<&C::GetCharRefUserData>("GetCharRefUserData"),
      Script::Method<&C::GetCharRefUserDataByType>("GetCharRefUserDataByType"),
      Script::Method<&C::GetCharRefUserFlags>("GetCharRefUserFlags"),
      Script::Action<&C::SetCharRefUserFlags>("SetCharRefUserFlags"),
      Script::Method<&C::GetTriggerBehaviour>("GetTriggerBehaviour"),
      Script::Action<&C::DeregisterTriggerBehaviour>("DeregisterTriggerBehaviour"),
      Script::Action<&C::RegisterTriggerBehaviour>("RegisterTriggerBehaviour"),
      Script::Method<&CharacterNode>("GetCharacter"),
      Script::Method<&C::GetCharName>("GetCharName"),
      Script::Method<&C::GetDynamicObjectRadius>("GetDynamicObjectRadius"),
      Script::Action<&C::SetDynamicObjectRadius>("SetDynamicObjectRadius"),
      Script::Action<&C::SetInitialVisibility>("SetInitialVisibility"),
      Script::Method<&C::GetInitialVisibility>("GetInitialVisibility"),
      Script::Method<&C::GetDualTextureName>("GetDualTextureName"),
      Script::Action<&C::SetDualTextureName>("SetDualTextureName"),
      Script::Method<&C::GetTextureName>("GetTextureName"),
      Script::Action<&C::SetTextureName>("SetTextureName"),
      Script::Action<&SetEntityNode>("SetEntity"),
      Script::Method<&EntityNode>("GetEntity"),
  };
  static constexpr PClassDescription kDescription{.typeName = "OCharRef", .rows = kRows};
};
PNODE_DEFINE(POCharRef);

POCharRef::POCharRef() = default;

POCharRef::~POCharRef() {
  // This array also lists nodes that belong to others, so only the array goes. The nodes to delete
  // are those in m_ownedUserData.
  delete m_userData;
  m_userData = nullptr;
  if (m_ownedUserData != nullptr) {
    for (PNode* node : *m_ownedUserData) {
      delete node;
    }
    delete m_ownedUserData;
    m_ownedUserData = nullptr;
  }
  // Comes before ReleaseCharacter: the list cuts the character's link to this char ref and forgets
  // the character, and the release then deletes it if the count has run out.
  if (PLevelCharacters* list = GetLevelCharacters()) {
    list->RemoveCharRef(this);
  }
  if (m_octreeEntry != nullptr) {
    // The entry belongs to the level's contents, which deletes it; it only lets go of us.
    if (m_octreeEntry->GetObject() == this) {
      m_octreeEntry->Remove();
      m_octreeEntry->SetObject(nullptr);
    }
    m_octreeEntry = nullptr;
  }
  ReleaseCharacter();
}

void POCharRef::SetLevelCharacters(PLevelCharacters* list) { m_levelCharacters = list; }

PLevelCharacters* POCharRef::GetLevelCharacters() const {
  // The handle gives null once the list is gone, so callers have to check. The cast holds because
  // SetLevelCharacters accepts nothing but a character list.
  return static_cast<PLevelCharacters*>(m_levelCharacters.Get());
}

// ---------------------------------------------------------------------------------------
// Character

void POCharRef::AttachCharacter(PCharacter* character) {
  // Attaching the same character again must change nothing, because the release below could drop
  // its last reference and delete it.
  if (character == m_character) {
    return;
  }
  ReleaseCharacter();
  m_character = character;
  if (character == nullptr) {
    return;
  }
  // Counted before anything else is done with the character; ReleaseCharacter takes the same count
  // back.
  ++character->m_refs;
  SetStatic(character->GetStatic());
  // Brings the new character to the char ref's place at once instead of at the next move.
  UpdateFrame();
}

void POCharRef::ReleaseCharacter() {
  PCharacter* character = m_character;
  if (character == nullptr) {
    return;
  }
  // Cleared before the clean-up, so whatever runs during it no longer reaches the character
  // through this char ref.
  m_character = nullptr;
  --character->m_refs;
  if (character->GetCharRef() == this) {
    character->ClearCharRef();
  }
  // Both conditions are needed: with two references the count falls from 2 to 1 and the character
  // lives on, and a character that still belongs to another char ref is kept as well.
  if (!character->HasCharRef() && character->m_refs <= 0) {
    if (PLevelCharacters* list = GetLevelCharacters()) {
      // The list holds raw pointers, so it has to forget the character before the delete.
      list->RemoveCharacter(character);
    }
    character->FinalCleanup();
    delete character;
  }
}

// Null becomes an empty name. The path is converted in the same way as in
// PLevelCharacters::GetCharacterByName, so that both sides of its comparison have the same form.
void POCharRef::SetCharFileName(const char* name) {
  m_charFileName = name != nullptr ? name : "";
  PRessourceMaster::ConvertToPlatformSpecificPathInPlace(m_charFileName);
}

PBoundingBox* POCharRef::GetWorldBoundingBox() {
  if (m_character != nullptr) {
    return m_character->GetWorldBoundingBox();
  }
  return PObject::GetWorldBoundingBox();
}

// ---------------------------------------------------------------------------------------
// Transform and visibility

void POCharRef::UpdateFrame() {
  // The char ref's own frame comes first, as the character's root is then set from it.
  PObject::UpdateFrame();
  if (m_character == nullptr) {
    return;
  }
  m_character->SyncRootToCharRef();
  if (!IsInScreenGroup()) {
    // Marked before the octree entry is updated, so that a box asked for from there is worked out
    // for the new place. Within a screen group the box is not marked.
    m_character->SetBoundingBoxDirty();
  }
  UpdateOctreeEntry();
}

// Does nothing while the char ref is hidden or the entry serves another object. A hidden char ref
// that moves is entered at its new place when VisibilityChanged shows it again.
void POCharRef::UpdateOctreeEntry() {
  if (m_octreeEntry != nullptr && m_octreeEntry->GetObject() == this && GetVisible() != 0) {
    m_octreeEntry->Update();
  }
}

void POCharRef::SetInOctree(int flag) {
  // Reduced to 0 or 1 so that the comparison works: a 5 after a 1 is no change.
  flag = flag != 0 ? 1 : 0;
  if (flag == m_inOctree) {
    return;
  }
  // Kept even without an entry or while hidden, because VisibilityChanged reads it when the char
  // ref is shown later.
  m_inOctree = flag;
  if (m_octreeEntry == nullptr) {
    return;
  }
  if (flag != 0 && GetVisible() != 0) {
    m_octreeEntry->Update();
  } else {
    m_octreeEntry->Remove();
  }
}

PGroup* POCharRef::GetOwnerGroup() {
  // The parent group takes precedence over the parent node. If the one chosen is not a group, the
  // result is null, and GetVisible then goes by the char ref's own flag alone.
  PDNode* owner = GetParentGroup() != nullptr ? GetParentGroup() : GetParent();
  return owner != nullptr && owner->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(owner)
                                                               : nullptr;
}

// The effective visibility: with an own flag of 1 in a hidden group the answer is 0. The own flag
// alone is what PObject::GetVisible gives.
int POCharRef::GetVisible() {
  int visible = PObject::GetVisible();
  if (PGroup* group = GetOwnerGroup()) {
    visible = visible != 0 && group->GetVisible() != 0 ? 1 : 0;
  }
  return visible;
}

void POCharRef::VisibilityChanged() {
  if (m_octreeEntry != nullptr) {
    // The entry is in the tree only while the char ref is effectively visible and also wanted
    // there; if either fails, it is taken out.
    if (GetVisible() != 0 && m_inOctree != 0) {
      m_octreeEntry->Update();
    } else {
      m_octreeEntry->Remove();
    }
  }
  // A char ref without a character, or one already cleaned up, neither refreshes physics nor sends
  // the event.
  if (m_character != nullptr && GetNodeState() != kCleanedUp) {
    for (IPxObject* actor : m_character->GetActors()) {
      if (actor != nullptr) {
        actor->RefreshPhysics();
      }
    }
    ThrowEventId(eOCharRefEvent::kGroupId, eOCharRefEvent::eVisibilityChanged, this, nullptr);
  }
}

void POCharRef::SetVisible(int visible) {
  // Compares the own flag, not the effective one, so that a change made while the group is hidden
  // is still stored.
  if (visible == PObject::GetVisible()) {
    return;
  }
  // Followers are told only if the effective state changes. Showing a char ref in a hidden group
  // gives 0 before and 0 after, so nothing more happens until the group itself is shown and
  // OnParentVisibilityChanged runs.
  const int before = GetVisible();
  PObject::SetVisible(visible);
  const int after = GetVisible();
  if (after != before) {
    VisibilityChanged();
  }
  if (after != before && m_character != nullptr && m_character->HasCharRef()) {
    if (PLevelCharacters* list = GetLevelCharacters()) {
      // Hiding or showing may change which updates the character needs; the next frame move
      // decides that.
      list->SetForReevaluation(m_character);
    }
    if (visible == 0) {
      // A copy: a node may leave the list while it hears.
      const std::vector<ICharSoundNode*> sounds = m_character->GetSound3DNodes();
      for (ICharSoundNode* sound : sounds) {
        sound->UpdateActivity(0);
      }
    }
    if (visible == 0 && !m_character->GetActors().IsEmpty()) {
      // Only hiding queues the group, and only if the character has physics actors.
      GroupPhysics().QueueGroup(m_character);
    }
  }
}

// The own flag has not changed here, only the group's, so there is nothing to compare and the
// followers are told each time.
void POCharRef::OnParentVisibilityChanged() {
  VisibilityChanged();
  if (m_character != nullptr && m_character->HasCharRef()) {
    if (PLevelCharacters* list = GetLevelCharacters()) {
      list->SetForReevaluation(m_character);
    }
  }
}

void POCharRef::SetPositionByObject(PObject* object) {
  // Without an object the char ref goes to the origin.
  const PVec3 position =
      object != nullptr ? object->GetWorldPositionValue() : PVec3{0.0f, 0.0f, 0.0f};
  SetPosition(position);
}

void POCharRef::SetFadeAwayFactor(float factor) {
  m_fadeAwayFactor = factor;
  // A factor of 0.5 means fading; 0 or a negative one ends it. Without a character only the factor
  // and this flag are kept.
  m_fading = factor > 0.0f ? 1 : 0;
  if (m_character == nullptr) {
    return;
  }
  if (RpClump* clump = m_character->GetClump()) {
    for (int i = 0; i < RpClump::GetNumAtomics(clump); ++i) {
      if (RpAtomic* atomic = RpClump::GetAtomic(clump, i)) {
        // The factor is set on each atomic of the clump, whichever material it uses.
        atomic->SetFade(factor);
      }
    }
  }
  for (PMaterial* material : m_character->GetMaterials()) {
    if (material == nullptr) {
      continue;
    }
    for (PShape* shape : material->GetShapes()) {
      if (shape == nullptr) {
        continue;
      }
      if (m_fading != 0) {
        // While fading, an opaque shape is given an alpha priority so that it is sorted with the
        // transparent ones. A shape that is already an alpha mesh keeps its own, and ending the
        // fade restores the priority of all.
        if (shape->GetIsAlphaMesh() == 0) {
          shape->SetAlphaPriority(5);
        }
      } else {
        shape->RestoreAlphaPriority();
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// User data, triggers, callbacks

void POCharRef::AddUserData(PNode* node, int owned) {
  if (node == nullptr) {
    return;
  }
  // Both arrays are made at their first use, so a null array stands for an empty one throughout.
  if (m_userData == nullptr) {
    m_userData = new PBaseArray<PNode>;
  }
  m_userData->Add(node);
  // An owned node is on both lists: the first answers the lookups, and the second decides what
  // FinalCleanup cleans up and the destructor deletes.
  if (owned != 0) {
    if (m_ownedUserData == nullptr) {
      m_ownedUserData = new PBaseArray<PNode>;
    }
    m_ownedUserData->Add(node);
  }
}

// The node is not deleted. If it was owned, that ends here and the caller has to look after it.
void POCharRef::RemoveUserData(PNode* node) {
  if (m_userData != nullptr) {
    m_userData->Remove(node);
  }
  if (m_ownedUserData != nullptr) {
    m_ownedUserData->Remove(node);
  }
}

int POCharRef::GetCharRefUserDataCount() const {
  return m_userData != nullptr ? m_userData->GetCount() : 0;
}

PNode* POCharRef::GetCharRefUserData(int index) const {
  // Scripts reach this with an index of their own, so one out of range gives null.
  if (m_userData == nullptr || index < 0 || index >= m_userData->GetCount()) {
    return nullptr;
  }
  return m_userData->GetAt(index);
}

// Gives the first match in the order of adding; later nodes of the same type are reached only by
// index.
PNode* POCharRef::GetCharRefUserDataByType(int typeId) const {
  if (m_userData == nullptr) {
    return nullptr;
  }
  for (PNode* node : *m_userData) {
    if (node != nullptr && node->IsOfType(typeId)) {
      return node;
    }
  }
  return nullptr;
}

void POCharRef::RegisterTriggerBehaviour(PBehaviour* behaviour) {
  if (behaviour != nullptr) {
    m_triggerBehaviours.Add(behaviour);
  }
}

void POCharRef::DeregisterTriggerBehaviour(PBehaviour* behaviour) {
  m_triggerBehaviours.Remove(behaviour);
}

// Several behaviours can be registered, but only the first one is handed out; FinalCleanup
// deactivates them all.
PBehaviour* POCharRef::GetTriggerBehaviour() const {
  return m_triggerBehaviours.IsEmpty() ? nullptr : m_triggerBehaviours.GetAt(0);
}

int POCharRef::CollisionCallback(int kind, PObject* other) {
  // With no callbacks the answer is 1. With some, the answers are combined bit by bit, so 0 and 2
  // give 2, and every callback is asked even after one has answered.
  if (m_callbacks.IsEmpty()) {
    return 1;
  }
  int result = 0;
  for (PCollisionCallBackInterface* callback : m_callbacks) {
    if (callback != nullptr) {
      result |= callback->CollisionCallback(kind, this, other);
    }
  }
  return result;
}

void POCharRef::AddImportExtra(const char* name) {
  if (name != nullptr && name[0] != '\0') {
    // The animation is filed under the current file name, so that name must be set before this is
    // called.
    GetImportMaster().AddAnimation(m_charFileName.c_str(), name);
  }
}

// ---------------------------------------------------------------------------------------
// Render queues

namespace {

// The shape is shown and carries a flag of the current render mask.
bool InRenderMask(const PShape* shape) {
  return shape != nullptr && shape->HasSurfaceFlags(GetRenderPassMask());
}

}  // namespace

void POCharRef::AddShapesToRenderQueues(PCamera* view) {
  if (m_character == nullptr || m_character->GetInScene() == 0) {
    return;
  }
  // Has to come before the shapes are submitted, because it loads this char ref's state into parts
  // that the character shares. Without a view or a camera object it gets a default position.
  if (PRenderFullInstancePreProcessInterface* own = m_character->GetFullInstanceRender()) {
    PObject* eye = view != nullptr ? view->GetOwnerObject() : nullptr;
    own->RenderPreProcess(this, eye != nullptr ? eye->GetWorldMatrix().GetPos() : PVec3{});
  }
  if (PBuildCustomRenderQueueInterface* queue = m_character->GetFullInstanceQueue();
      queue != nullptr && queue->IsEnabled(this) != 0) {
    // The custom queue comes in addition to the shapes below, not instead of them.
    queue->BuildRenderQueue(nullptr, this);
  }
  // Shapes with several materials are spread over their render queues, while those with a single
  // material take the shorter way to the first queue. A null entry fails the mask test in both
  // loops.
  PNodeHandleArray<PShape>& multi = m_character->GetVisibleMultiMaterialShapes();
  for (int i = 0; i < multi.GetCount(); ++i) {
    PShape* shape = multi.Get(i);
    if (InRenderMask(shape)) {
      shape->SubmitToRenderQueues();
    }
  }
  PNodeHandleArray<PShape>& single = m_character->GetVisibleSingleMaterialShapes();
  for (int i = 0; i < single.GetCount(); ++i) {
    PShape* shape = single.Get(i);
    if (InRenderMask(shape)) {
      shape->SubmitToFirstRenderQueue();
    }
  }
}

// ---------------------------------------------------------------------------------------
// Passes

void POCharRef::InitOnce(PDNode* group) {
  PObject::InitOnce(group);
  // Runs after the base pass and only ever hides. It goes through SetVisible, so the octree entry
  // follows.
  if (m_initialVisibility == 0) {
    SetVisible(0);
  }
}

void POCharRef::PostInitOnce(PDNode* group) {
  PObject::PostInitOnce(group);
  // The textures are looked up with the help of the character, so without one, or with neither
  // name set, there is nothing to load.
  if (m_character == nullptr || (m_dualTextureName.IsEmpty() && m_textureName.IsEmpty())) {
    return;
  }
  // The current dictionary is global state. It is saved here and put back at the end, so that
  // later loads do not search this character's textures.
  RwTexDictionary* previous = RwTexDictionary::GetCurrent();
  if (PTextureDictionary* own = m_character->GetTextureDictionary()) {
    own->MakeCurrent();
  }
  if (!m_dualTextureName.IsEmpty()) {
    // The group's name becomes a folder name only as a plain base name.
    const char* groupName = group != nullptr ? group->GetName() : "";
    if (IsPlainBaseName(groupName)) {
      // For a group named "harbour" this gives "levels/harbour/characters/" below the data root,
      // followed by the texture folder. If the name is refused, the dual texture is not loaded.
      PString path = PString(GetDataRootPath()) + "levels/" + groupName + "/characters/" +
                     PRessourceMaster::GetTextureFolder();
      PRessourceMaster::ConvertToPlatformSpecificPathInPlace(path);
      // The search path is global as well and is changed only for this one load; the plain texture
      // further down uses the usual path.
      const PString saved = GetTextureSearchPath();
      SetTextureSearchPath(path.c_str());
      if (m_dualTexture != nullptr) {
        // The pass may run again, so the texture of an earlier run is released before its pointer
        // is overwritten.
        RwTexture::Release(m_dualTexture);
      }
      m_dualTexture = PTexture::LoadTexture(m_dualTextureName.c_str());
      SetTextureSearchPath(saved.c_str());
    }
  }
  if (!m_textureName.IsEmpty()) {
    if (m_texture != nullptr) {
      RwTexture::Release(m_texture);
    }
    m_texture = PTexture::LoadTexture(m_textureName.c_str());
  }
  RwTexDictionary::SetCurrent(previous);
}

void POCharRef::ResetState() {
  // Shown for the duration of the reset, whatever the initial visibility, which is set at the end.
  // The base setter passes by the change handling in this class's SetVisible.
  PObject::SetVisible(1);
  IPxObject* transform = m_character != nullptr ? m_character->GetTransformActor() : nullptr;
  if (transform != nullptr) {
    transform->SetVisible(1);
  }
  if (PDNode* entity = GetEntity()) {
    PBaseArray<PDNode> behaviours;
    LevelContents().GetEntityBehaviours(entity, behaviours);
    for (PDNode* behaviour : behaviours) {
      if (behaviour != nullptr) {
        behaviour->ResetPhysics();
      }
    }
  }
  if (m_character != nullptr) {
    m_character->ResetState();
    if (transform != nullptr) {
      transform->ResetPhysics();
    }
    for (int i = 0; i < m_character->GetBehaviourCount(); ++i) {
      if (PBehaviour* behaviour = m_character->GetBehaviour(i)) {
        // Sent last, after the character's state and its transform actor have been reset.
        behaviour->OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsResetJoints, this,
                           nullptr);
      }
    }
  }
  PObject::SetVisible(m_initialVisibility);
}

void POCharRef::FinalCleanup() {
  PObject::FinalCleanup();
  // Sent while the character and the user data are still attached, so that listeners can read
  // them.
  ThrowEventId(eOCharRefEvent::kGroupId, eOCharRefEvent::eDeleted, this, nullptr);
  // Walks backwards, so that a behaviour that deregisters itself when deactivated does not make
  // the loop skip another one.
  for (int i = m_triggerBehaviours.GetCount() - 1; i >= 0; --i) {
    if (PBehaviour* behaviour = m_triggerBehaviours[i]) {
      behaviour->SetActive(false);
    }
  }
  if (m_ownedUserData != nullptr) {
    for (PNode* node : *m_ownedUserData) {
      if (node != nullptr) {
        // Only cleaned up here; the destructor deletes the nodes.
        node->FinalCleanup();
      }
    }
  }
  if (m_octreeEntry != nullptr && m_octreeEntry->GetObject() == this) {
    // Leaves the tree but keeps its link to this char ref, which the destructor cuts.
    m_octreeEntry->Remove();
  }
  if (m_dualTexture != nullptr) {
    RwTexture::Release(m_dualTexture);
    // Set to null so that a second clean-up, or a later PostInitOnce, does not release the texture
    // again.
    m_dualTexture = nullptr;
  }
  if (m_texture != nullptr) {
    RwTexture::Release(m_texture);
    m_texture = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Cloning and persistence

PNode* POCharRef::Clone(PNode* target) {
  // Without a target, a new node of the same name is made and returned; if that fails, the result
  // is null.
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PObject::Clone(target);
  // A target of another type gets only the base part. The character, user data, textures and fade
  // factor are not copied here.
  if (target->IsOfType(POCharRef::s_typeId)) {
    auto* copy = static_cast<POCharRef*>(target);
    copy->SetCharFileName(m_charFileName.c_str());
    copy->m_charName = m_charName;
    copy->m_initialVisibility = m_initialVisibility;
  }
  return target;
}

namespace {

// The length of the name without its extension: everything from the last '.' after the last
// separator.
int StemLength(const char* text) {
  // For "chars/hero.dff" the length is 14 and the result 10. In "chars.v2/hero" the last dot
  // stands before the separator and belongs to a folder, so the whole length of 13 is returned.
  const int length = int(std::strlen(text));
  const char* dot = std::strrchr(text, '.');
  if (dot == nullptr) {
    return length;
  }
  const char* slash = std::strrchr(text, '/');
  const char* back = std::strrchr(text, '\\');
  const char* last = slash > back ? slash : back;
  return last != nullptr && dot < last ? length : int(dot - text);
}

void StripExtension(PString& name) {
  const int stem = StemLength(name.c_str());
  if (stem < int(std::strlen(name.c_str()))) {
    // Copied first, because SetN would otherwise read from the very string it is changing.
    const PString whole = name;
    name.SetN(whole.c_str(), stem);
  }
}

}  // namespace

// The size of what WriteToStream writes, the file name without its extension; the name itself
// is shortened only by the write, so sizing and writing strip it once between them.
int POCharRef::GetStreamSize(PStream* stream) {
  // With the file name "hero.dff" and the char name "walker" this adds 4 + 6 + 8 = 18 to the base
  // size. It has to be kept in step with WriteToStream.
  return PObject::GetStreamSize(stream) + StemLength(m_charFileName.c_str()) +
         int(std::strlen(m_charName.c_str())) + 8;
}

int POCharRef::WriteToStream(PStream* stream) {
  PObject::WriteToStream(stream);
  StripExtension(m_charFileName);
  // The order of the two strings is part of the format: ReadFromStream reads the file name first
  // and then the char name.
  stream->WriteString(m_charFileName.c_str());
  stream->WriteString(m_charName.c_str());
  return 1;
}

int POCharRef::ReadFromStream(PStream* stream) {
  if (PObject::ReadFromStream(stream) == 0) {
    return 0;
  }
  // Read into a local string, so that a failed read leaves the old name alone and a good one
  // passes through the path conversion.
  PString fileName;
  if (stream->ReadString(fileName) == 0) {
    return 0;
  }
  SetCharFileName(fileName.c_str());
  if (stream->ReadString(m_charName) == 0) {
    return 0;
  }
  return 1;
}

// Writes the file name as it stands, extension included, unlike the stream. The result is 1 only
// if both the base part and the name were written.
int POCharRef::WriteXml(TiXmlElement* element) {
  const int own = PObject::WriteXml(element);
  const bool name =
      WriteXmlAttribute("CharFileName", ATTRTYPE_STRING, m_charFileName.c_str(), element);
  return own != 0 && name ? 1 : 0;
}

int POCharRef::ReadXml(TiXmlElement* element) {
  const int own = PObject::ReadXml(element);
  if (element != nullptr) {
    // Without this element the present name stays, while an empty element sets an empty name.
    // Neither changes the result, which is that of the base class.
    if (TiXmlElement* child = element->FirstChildElement("CharFileName")) {
      const char* text = child->GetText();
      SetCharFileName(text != nullptr ? text : "");
    }
  }
  return own;
}
