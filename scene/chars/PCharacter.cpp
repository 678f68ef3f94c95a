/*
 * Runs one character of a level: it turns a render clump into a tree of scene objects, keeps the
 * root object in step with the char ref that places it, and drives boxes, level of detail,
 * animation, skinning and physics actors from there. SetClump builds the tree, InitOnce and
 * PostInitOnce prepare it, and the per-frame calls then move animations, physics actors and
 * finally the skin matrices. Visibility comes from the char ref, and most per-frame checks consult
 * it. Boxes and the inverse root matrix are cached behind dirty flags, so code that moves parts
 * has to set them. Cloning and stream reading both hand their clump to SetClump.
 */
#include "scene/chars/PCharacter.h"

#include <algorithm>

#include <cstring>
#include <vector>

#include "render/stream/PStream.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugMaster.h"
#include "gfx/queues/PRenderSettings.h"
#include "scene/level/PLevel.h"
#include "engine/TorvaMaster.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gfx/shapes/PBillBoard.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwStream.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/import/PTextureDictionary.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/IGroupPhysics.h"
#include "scene/nodes/PJoint.h"
#include "scene/nodes/PObjSwitch.h"

namespace {

// Given to the root object that SetClump makes when the character has none yet.
constexpr const char* kRootObjectName = "char_RootObject";
// InitOnce looks for this object below the root; its box then replaces the root's computed one.
constexpr const char* kBBoxObjectName = "characterBBox";
// The behaviour's own name, also tested by UpdateStatic. NeedsAnimationUpdate compares the type
// name "AniPlayer" instead, so the two spellings are not interchangeable.
constexpr const char* kAniPlayerName = "aniPlayer";

// One distance shared by all characters: SetCharacterLODDistance changes it and UpdateLOD reads
// it.
float g_characterLODDistance = 0.0f;

// The reload is queued with the level's list, not done here; a character without a list ignores
// the call.
void Reload(PCharacter& self) {
  if (PLevelCharacters* list = self.GetLevelCharacters()) {
    list->QueueReload(&self);
  }
}

// Scripts move the char ref, not the root object; the root takes the new place when
// SyncRootToCharRef copies it.
void SetCharRefPosition(PCharacter& self, PVec3 position) {
  if (POCharRef* charRef = self.GetCharRef()) {
    charRef->SetPosition(position);
  }
}

// The node of a frame's kind: the scene files' object kinds from 1, a registered engine
// class for -2 (the index becomes 1), a plain object otherwise.
PObject* CreateFrameNode(RwFrame* frame) {
  static constexpr const char* kKinds[] = {"PObject",          "PJoint",     "PObjLOD",
                                           "PProxymitySensor", "PObjSwitch", "PBillBoard"};
  PNodeFactory* factory = GetNodeFactory();
  const int kind = frame->GetPluginType();
  PNode* node = nullptr;
  if (kind == RwObject::kPluginTypeName) {
    // The name is tried as it stands first and then with a leading P, so "Joint" is retried as
    // "PJoint" while an unknown "PFoo" is not retried.
    const PString& type = frame->GetTypeName();
    if (!type.IsEmpty()) {
      node = factory->CreateNodeByTypeName(type.c_str());
      if (node == nullptr && type.c_str()[0] != 'P') {
        node = factory->CreateNodeByTypeName(("P" + type).c_str());
      }
    }
    frame->SetPluginType(1);
  } else if (kind >= 1) {
    // A registered type id wins over the name table. Without one, kind 2 reads entry 1, "PJoint",
    // and kind 7 lies past the six entries and leaves the node null.
    const int typeId = GetObjectKindType(kind);
    if (typeId > 0) {
      node = factory->CreateNode(typeId);
    } else if (kind <= int(sizeof kKinds / sizeof kKinds[0])) {
      // The table is filled at start-up; before that the scene files' own kinds hold.
      node = factory->CreateNodeByTypeName(kKinds[kind - 1]);
    }
  }
  // A null node, or one that is no PObject, is replaced by a plain PObject, so the caller gets an
  // object for any frame.
  auto* object = dynamic_cast<PObject*>(node);
  if (object == nullptr) {
    delete node;
    object = new PObject;
  }
  return object;
}

}  // namespace

PNODE_DESCRIPTION(PCharacter) {
  using C = PCharacter;
  static constexpr PClassRow kRows[] = {
      Script::Action<&Reload>("ReloadCharacter"),
      Script::Method<+[](C& self) { return self.GetVisible(); }>("GetVisible"),
      Script::Method<+[](C& self) -> PObject* { return self.GetCharRef(); }>(
          "GetCharReferenceNode"),
      Script::Action<&SetCharRefPosition>("SetPosition"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Character", .rows = kRows, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PCharacter);

// The character owns this dirty flag list; the destructor takes it off the base and deletes it.
PCharacter::PCharacter() : m_inverseRootMatrix{} { SetDirtyFlagList(new PDirtyFlagList); }

PCharacter::~PCharacter() {
  // The level's list lets go first, while the character is still whole.
  if (PLevelCharacters* list = GetLevelCharacters()) {
    list->ForgetCharacter(this);
    list->RemoveCharacter(this);
  }
  // The objects hold the clump's frames: they go first.
  PArray<PDNode>& children = GetChildren();
  // Ends only because deleting a child takes it off this list. Going from the end spares the array
  // from moving the rest down.
  while (children.GetCount() > 0) {
    delete children[children.GetCount() - 1];
  }
  // Behaviours that FinalCleanup took out of the child list but that had no other owner; the loop
  // above no longer reaches them.
  for (const PNodeHandle<PDNode>& behaviour : m_releasedBehaviours) {
    delete behaviour.Get();
  }
  m_releasedBehaviours.clear();
  // The root was deleted with the children, so only the pointer is left to clear.
  m_rootObject = nullptr;
  if (m_clump != nullptr) {
    RpClump::Release(m_clump);
    m_clump = nullptr;
  }
  if (m_skeleton != nullptr) {
    m_skeleton->Release();
    m_skeleton = nullptr;
  }
  SetTextureDictionary(nullptr);
  // Detached before it is deleted, so the base destructors don't meet a dead list.
  PDirtyFlagList* list = GetDirtyFlagList();
  SetDirtyFlagList(nullptr);
  delete list;
}

void PCharacter::SetLevelCharacters(PLevelCharacters* list) { m_levelCharacters = list; }

// The cast holds because SetLevelCharacters takes nothing but a PLevelCharacters.
PLevelCharacters* PCharacter::GetLevelCharacters() const {
  return static_cast<PLevelCharacters*>(m_levelCharacters.Get());
}

// ---------------------------------------------------------------------------------------
// Model and object tree

void PCharacter::SetClump(RpClump* clump) {
  // Takes over the caller's reference: the clump is released when another replaces it or in the
  // destructor. Passing the current clump again changes nothing, while passing null drops the
  // model but still makes sure that a root object exists.
  if (clump == m_clump && clump != nullptr) {
    return;
  }
  if (m_clump != nullptr) {
    RpClump::Release(m_clump);
  }
  m_clump = clump;
  if (m_rootObject == nullptr) {
    m_rootObject = new PObject;
    m_rootObject->SetName(kRootObjectName);
  }
  if (clump == nullptr) {
    return;
  }
  // The clump's root frame goes to the root object itself and only the frames below it become
  // nodes, so the root keeps its own name whatever the frame is called.
  RwFrame* root = RpClump::GetFrame(clump);
  if (root != nullptr) {
    m_rootObject->SetFrame(root);
    for (RwFrame* child = root->GetChild(); child != nullptr; child = child->GetNextSibling()) {
      BuildObjectTree(child, m_rootObject);
    }
  }
  // The root joins the character after its tree is built, which brings the objects below it in
  // together. On a later clump it is already a child and isn't added again.
  if (m_rootObject->GetParent() != this) {
    AddChild(m_rootObject);
  }
  m_rootObject->AttachShapesFromFrame();
  // Needs the finished tree: BindSkeleton counts the joints in it and LinkMirroredPairs looks
  // partners up by name.
  m_skinned = RpClump::HasSkinnedAtomic(clump) ? 1 : 0;
  if (m_skinned != 0) {
    BindSkeleton();
  }
  if (m_skinned != 0 && (m_skinnedHierarchy != 0 || GetMirrorJoints() != 0)) {
    LinkMirroredPairs();
  }
}

namespace {

// Counts the skinned joints in the whole subtree below the object, without the object itself;
// BindSkeleton adds the root's entry.
int CountSkinnedBones(PObject* object) {
  int count = 0;
  for (PObject* child : object->GetChildObjects()) {
    if (child != nullptr) {
      PJoint* joint = child->AsJoint();
      count += (joint != nullptr && joint->IsSkinnedBone() ? 1 : 0) + CountSkinnedBones(child);
    }
  }
  return count;
}

}  // namespace

// Makes one bone hierarchy for the whole character and gives it to each atomic with a skin, so all
// of them read the same matrices. Needs m_clump and m_rootObject set.
void PCharacter::BindSkeleton() {
  // Large enough for both the joints and the skins: 20 skinned joints need 21 entries with the
  // root's, but a skin that names 24 bones raises the count to 24.
  int bones = 1 + CountSkinnedBones(m_rootObject);
  for (int i = 0; i < RpClump::GetNumAtomics(m_clump); ++i) {
    RpGeometry* geometry = RpAtomic::GetGeometry(RpClump::GetAtomic(m_clump, i));
    if (geometry != nullptr && geometry->GetSkin() != nullptr) {
      bones = std::max(bones, static_cast<int>(geometry->GetSkin()->GetNumBones()));
    }
  }
  RpHAnimHierarchy* skeleton = RpHAnimHierarchy::Create();
  skeleton->AddRef();
  skeleton->Allocate(bones);
  for (int i = 0; i < RpClump::GetNumAtomics(m_clump); ++i) {
    RpAtomic* atomic = RpClump::GetAtomic(m_clump, i);
    RpGeometry* geometry = RpAtomic::GetGeometry(atomic);
    if (geometry != nullptr && geometry->GetSkin() != nullptr) {
      RpAtomic::SetHierarchy(atomic, skeleton);
    }
  }
  // Entry 0 is the root's; the joints bind from entry 1 on.
  PSkinPalette palette{1, reinterpret_cast<PMatrix*>(skeleton->GetMatrices())};
  m_rootObject->BindSkinMatrices(&palette);
  // The old hierarchy goes only after the atomics and joints have been bound to the new one.
  if (m_skeleton != nullptr) {
    m_skeleton->Release();
  }
  m_skeleton = skeleton;
}

// The root's own matrix if it was bound to one, else entry 0 of the hierarchy. Null when the
// character has no skeleton.
PMatrix* PCharacter::GetRootSkinMatrix() {
  if (PMatrix* own = m_rootObject->GetSkinMatrix()) {
    return own;
  }
  return m_skeleton != nullptr ? reinterpret_cast<PMatrix*>(m_skeleton->GetMatrices()) : nullptr;
}

// Depth first, one object per frame. A frame whose name is already found in this character gives
// that object the new frame instead of making a second one, so a new clump keeps the existing
// nodes and what refers to them. The children then go below the object found.
void PCharacter::BuildObjectTree(RwFrame* frame, PDNode* parent) {
  const char* frameName = frame->GetName();
  // Frames without a name share the name "N".
  const char* name = frameName != nullptr && frameName[0] != '\0' ? frameName : "N";
  auto* object = dynamic_cast<PObject*>(GetChildByName(name));
  if (object != nullptr) {
    object->SetFrame(frame);
  } else {
    object = CreateFrameNode(frame);
    object->SetName(name);
    object->SetFrame(frame);
    parent->AddChild(object);
  }
  for (RwFrame* child = frame->GetChild(); child != nullptr; child = child->GetNextSibling()) {
    BuildObjectTree(child, object);
  }
}

// Only a final capital R is changed: "ArmR" gives "ArmL", while "Arm" and the empty string come
// back unchanged.
PString PCharacter::MirrorPartnerName(const char* name) {
  PString partner = name;
  const std::size_t length = std::strlen(name);
  if (length > 0 && name[length - 1] == 'R') {
    partner.GetData()[length - 1] = 'L';
  }
  return partner;
}

// Pairs each joint whose name ends in R with the L joint of the same stem. Pairs are made from the
// R side only, so each is linked from one end.
void PCharacter::LinkMirroredPairs() {
  std::vector<PObject*> work;
  for (int i = 0; i < GetObjects().GetCount(); ++i) {
    if (PObject* object = GetObjects().Get(i)) {
      work.push_back(object);
    }
  }
  // An explicit stack walks down from the listed objects to their children.
  while (!work.empty()) {
    PObject* object = work.back();
    work.pop_back();
    for (PObject* child : object->GetChildObjects()) {
      work.push_back(child);
    }
    const char* name = object->GetName();
    const std::size_t length = std::strlen(name);
    // A name that is just "R" has no stem and is passed over.
    if (length <= 1 || name[length - 1] != 'R') {
      continue;
    }
    const PString mirrored = MirrorPartnerName(name);
    auto* partner = dynamic_cast<PObject*>(GetChildByName(mirrored.c_str()));
    PJoint* joint = object->AsJoint();
    // Both sides must be joints, and the partner must also have a mirror helper; otherwise the
    // pair is left unlinked.
    if (partner == nullptr || joint == nullptr || partner->AsJoint() == nullptr) {
      continue;
    }
    if (partner->GetMirrorHelper() == nullptr) {
      continue;
    }
    joint->PairMirror(partner->AsJoint());
  }
}

// The first object to arrive while there is no root becomes the root, as can happen after
// ReadFromStream has dropped the old one.
void PCharacter::OnObjectAdded(PObject* object) {
  ListObject(object);
  if (m_rootObject == nullptr) {
    m_rootObject = object;
  }
  object->SetParentGroup(this);
  // An object added after the character's own initialisation missed both passes, so it gets them
  // here. It may also move or enlarge the character, hence the fresh static flag and box.
  if (IsInitialized() && !object->IsInitialized()) {
    object->InitOnce(this);
    object->PostInitOnce(this);
    UpdateStatic();
    m_boundingBoxDirty = 1;
  }
}

void PCharacter::AddVisibleObject(PObject* object) {
  if (object != nullptr && m_visibleObjects.IndexOf(object) < 0) {
    m_visibleObjects.Add(object);
  }
}

PBehaviour* PCharacter::GetAniPlayer() { return GetBehaviourByName(kAniPlayerName); }

// The first definition stays: a later one is ignored, and so is null. ApplyCharInfo pushes its
// values on at once.
void PCharacter::SetCharInfo(PCharInfoDNode* info) {
  if (m_charInfo != nullptr || info == nullptr) {
    return;
  }
  m_charInfo = info;
  ApplyCharInfo();
}

// The character holds one counted reference; null gives it up.
void PCharacter::SetTextureDictionary(PTextureDictionary* dictionary) {
  if (dictionary == m_textureDictionary) {
    return;
  }
  if (dictionary != nullptr) {
    dictionary->AddRef();
  }
  if (m_textureDictionary != nullptr) {
    m_textureDictionary->Release();
  }
  m_textureDictionary = dictionary;
}

// ---------------------------------------------------------------------------------------
// Char ref

void PCharacter::AttachCharRef(POCharRef* charRef) {
  m_charRef = charRef;
  if (charRef == nullptr) {
    return;
  }
  // A negative radius means the char ref has none of its own. With 2.5 in the definition, a char
  // ref at -1 takes 2.5 and one at 4 keeps 4. ApplyCharInfo is stricter and overwrites either.
  if (m_charInfo != nullptr && charRef->GetDynamicObjectRadius() < 0.0f) {
    charRef->SetDynamicObjectRadius(m_charInfo->GetDynamicObjectRadius());
  }
  // The root is moved to the char ref before the char ref hears of its character.
  SyncRootToCharRef();
  charRef->AttachCharacter(this);
}

PObject* PCharacter::GetCharacterCharRef() { return m_charRef; }

// Returns false and leaves the priority untouched when there is no definition, so the caller's
// default stands.
bool PCharacter::GetCharacterRenderPriority(int& priority) {
  if (m_charInfo == nullptr) {
    return false;
  }
  priority = m_charInfo->GetRenderPriority();
  return true;
}

// Copies the char ref's transformation to the root and its frame. The cached inverse root matrix
// no longer fits afterwards, so it is marked for GetInverseRootMatrix.
void PCharacter::SyncRootToCharRef() {
  if (m_rootObject != nullptr && m_charRef != nullptr) {
    m_rootObject->CopyTransformation(m_charRef);
    m_rootObject->UpdateFrame();
  }
  m_inverseMatrixDirty = 1;
}

bool PCharacter::CharRefVisible() { return m_charRef != nullptr && m_charRef->GetVisible() != 0; }

int PCharacter::GetVisible() { return CharRefVisible() ? 1 : 0; }

void PCharacter::GetCharRefPosition(PVec3& out) {
  out = m_charRef != nullptr ? m_charRef->GetPosition() : PVec3{0.0f, 0.0f, 0.0f};
}

// ---------------------------------------------------------------------------------------
// Initialisation

void PCharacter::PreInitOnce(PDNode* group) { PGroup::PreInitOnce(group); }

void PCharacter::InitOnce(PDNode* group) {
  // Behaviours are connected first and their dependency nodes get their early pass before the
  // group initialises its children.
  ConnectBehaviours();
  for (int i = 0; i < GetDependencyNodeCount(); ++i) {
    if (PBehaviour* node = GetDependencyNode(i)) {
      node->PreInitOnce(this);
    }
  }
  PGroup::InitOnce(group);
  // A behaviour may already be registered by now; it is taken off and registered again, in
  // behaviour order.
  for (int i = 0; i < GetBehaviourCount(); ++i) {
    if (PBehaviour* behaviour = GetBehaviour(i)) {
      UnregisterFrameMove(behaviour);
      RegisterFrameMove(behaviour);
    }
  }
  UpdateStatic();
  // Runs after the group's pass, when the tree is initialised and ApplyBBoxObject can read the
  // helper's world matrix.
  if (m_bboxObject == nullptr && m_rootObject != nullptr) {
    m_bboxObject = dynamic_cast<PObject*>(m_rootObject->GetChildByName(kBBoxObjectName));
    ApplyBBoxObject();
  }
  // Once more after the switches exist, since a definition may have arrived before they
  // registered.
  UpdateLODRanges();
}

void PCharacter::PostInitOnce(PDNode* group) {
  PGroup::PostInitOnce(group);
  for (IPxObject* actor : m_actors) {
    // Leaves out actors that drive the char ref, whose motion moves the whole character anyway,
    // and static ones, which don't move.
    if (actor == nullptr || actor->GetTransformCharRef() != 0 || actor->GetStatic() != 0) {
      continue;
    }
    auto* asSwitch = dynamic_cast<PObjSwitch*>(static_cast<PObject*>(actor));
    // A switch at 0 or -1 is left out; one at 1 or above is monitored.
    if (asSwitch != nullptr && asSwitch->GetWhich() <= 0) {
      continue;
    }
    // Monitored actors are those whose visibility OnEvent follows; the awake list holds the
    // visible ones among them, whose positions widen the world box.
    if (m_monitoredPhysics.IndexOf(actor) < 0) {
      m_monitoredPhysics.Add(actor);
    }
    actor->RegisterEventIdListener(eObjectEvent::eVisibilityChanged, this);
    if (actor->GetVisible() != 0 && m_awakePhysics.IndexOf(actor) < 0) {
      m_awakePhysics.Add(actor);
    }
  }
  // The awake list has just changed, so the box is rebuilt at once, and the first level of detail
  // is chosen.
  m_boundingBoxDirty = 1;
  GetWorldBoundingBox();
  UpdateLOD();
}

// Keeps the awake list in step with the monitored actors and requeues the physics group when the
// char ref appears or vanishes. Returns 1 for an event used here; the rest goes to the base.
int PCharacter::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == eObjectEvent::eVisibilityChanged && sender != nullptr) {
    auto* object = dynamic_cast<PObject*>(sender);
    IPxObject* physics = object != nullptr ? object->AsPxObject() : nullptr;
    // An object that isn't monitored falls through to the tests below.
    if (physics != nullptr && m_monitoredPhysics.IndexOf(physics) >= 0) {
      if (physics->GetVisible() != 0) {
        if (m_awakePhysics.IndexOf(physics) < 0) {
          m_awakePhysics.Add(physics);
        }
      } else {
        m_awakePhysics.Remove(physics);
      }
      m_boundingBoxDirty = 1;
      return 1;
    }
  }
  if (eventId == eOCharRefEvent::eVisibilityChanged) {
    if (!m_actors.IsEmpty()) {
      GroupPhysics().QueueGroup(this);
    }
    return 1;
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter);
}

// The character is static when it has no animation player and no object below the root is movable.
// The root's own flag isn't asked, and a character without a root counts as static. The result is
// passed on to the char ref.
void PCharacter::UpdateStatic() {
  int result = 1;
  if (GetBehaviourByName(kAniPlayerName) != nullptr) {
    result = 0;
  } else if (m_rootObject != nullptr) {
    std::vector<PObject*> work(m_rootObject->GetChildObjects().begin(),
                               m_rootObject->GetChildObjects().end());
    // The first movable object settles the answer and ends the walk.
    while (!work.empty() && result != 0) {
      PObject* object = work.back();
      work.pop_back();
      if (object == nullptr) {
        continue;
      }
      if (object->GetStatic() == 0) {
        result = 0;
      }
      for (PObject* child : object->GetChildObjects()) {
        work.push_back(child);
      }
    }
  }
  m_static = result;
  if (m_charRef != nullptr) {
    m_charRef->SetStatic(result);
  }
}

// ---------------------------------------------------------------------------------------
// Boxes and matrices

void PCharacter::ApplyBBoxObject() {
  if (m_bboxObject == nullptr || m_rootObject == nullptr) {
    return;
  }
  // The helper's local box, carried through its world matrix, becomes the root's local box.
  // Freezing keeps the root from computing its own over it, and the helper is then hidden, as it
  // serves only as a measure.
  PBoundingBox box;
  box.MergeTransformed(m_bboxObject->GetWorldMatrix(), *m_bboxObject->GetLocalBoundingBox());
  m_rootObject->SetLocalBoxFrozen(1);
  PBoundingBox* local = m_rootObject->GetLocalBoundingBox();
  *local = box;
  local->UpdateSphere();
  m_bboxObject->SetVisible(0);
}

void PCharacter::GetBoundingBox(PBoundingBox& out) {
  // The definition may name an object whose box stands for the whole character; an empty name or
  // one not found falls through to the measured box.
  if (m_charInfo != nullptr && m_charInfo->GetShowcaseBBoxName()[0] != '\0') {
    if (auto* showcase =
            dynamic_cast<PObject*>(GetChildByName(m_charInfo->GetShowcaseBBoxName()))) {
      out = *showcase->GetWorldBoundingBox();
      return;
    }
  }
  if (m_rootObject == nullptr) {
    out.Clear();
    return;
  }
  if (m_bboxObject == nullptr) {
    out = *m_rootObject->GetWorldBoundingBox();
    return;
  }
  // Measures the real contents instead of the helper's box: the helper shrinks to a point, the
  // root is thawed and recomputes, and then the helper's box is put back. The helper is frozen
  // first, so that its empty box isn't recomputed while the root measures.
  const PBoundingBox remembered = *m_bboxObject->GetLocalBoundingBox();
  m_bboxObject->SetLocalBoxFrozen(1);
  m_bboxObject->GetLocalBoundingBox()->Set(PVec3{0, 0, 0}, PVec3{0, 0, 0});
  m_bboxObject->SetWorldBoxDirtyUpward();
  m_rootObject->SetLocalBoxFrozen(0);
  m_rootObject->SetWorldBoxDirty();
  out = *m_rootObject->GetWorldBoundingBox();
  *m_bboxObject->GetLocalBoundingBox() = remembered;
  // Comes after the helper's box is restored, because it reads that box to freeze the root again.
  ApplyBBoxObject();
}

// Rebuilt only when m_boundingBoxDirty is set. The pointer is to the character's own box, which
// the next rebuild overwrites.
PBoundingBox* PCharacter::GetWorldBoundingBox() {
  if (m_boundingBoxDirty != 0) {
    if (m_rootObject != nullptr) {
      m_worldBox = *m_rootObject->GetWorldBoundingBox();
    } else {
      m_worldBox.Clear();
    }
    // Awake physics objects may have moved away from the tree; only their positions are added, not
    // their extents.
    for (IPxObject* physics : m_awakePhysics) {
      if (physics != nullptr) {
        m_worldBox.AddPoint(physics->GetWorldPositionValue());
      }
    }
    // The sphere has to follow the added points.
    m_worldBox.UpdateSphere();
    m_boundingBoxDirty = 0;
  }
  return &m_worldBox;
}

// The helper's box when there is one, else the root's; null without either.
PBoundingBox* PCharacter::GetLocalBoundingBox() {
  if (m_bboxObject != nullptr) {
    return m_bboxObject->GetLocalBoundingBox();
  }
  return m_rootObject != nullptr ? m_rootObject->GetLocalBoundingBox() : nullptr;
}

// Inverted only after the dirty flag is set, which SyncRootToCharRef does; null without a root.
// The pointer is to the cached matrix.
const float* PCharacter::GetInverseRootMatrix() {
  if (m_rootObject == nullptr) {
    return nullptr;
  }
  if (m_inverseMatrixDirty != 0) {
    MatrixInvertAffine(m_inverseRootMatrix, m_rootObject->GetWorldMatrix());
    m_inverseMatrixDirty = 0;
  }
  return m_inverseRootMatrix.m;
}

const float* PCharacter::GetRootMatrix() {
  return m_rootObject != nullptr ? m_rootObject->GetWorldMatrix().m : nullptr;
}

// ---------------------------------------------------------------------------------------
// Level of detail, char info, billboards

void PCharacter::ApplyCharInfo() {
  if (m_charInfo == nullptr) {
    return;
  }
  // A negative radius in the definition means unset and leaves the char ref's value alone.
  if (m_charInfo->GetDynamicObjectRadius() >= 0.0f && m_charRef != nullptr) {
    m_charRef->SetDynamicObjectRadius(m_charInfo->GetDynamicObjectRadius());
  }
  UpdateLODRanges();
}

// Each switch is listed once; null is ignored.
void PCharacter::RegisterLOD(PObjLOD* lod) {
  if (lod != nullptr && m_lodSwitches.IndexOf(lod) < 0) {
    m_lodSwitches.Add(lod);
  }
}

void PCharacter::UpdateLODRanges() {
  if (m_charInfo == nullptr || !m_charInfo->HasLODThresholds()) {
    return;
  }
  for (PObjLOD* lod : m_lodSwitches) {
    if (lod == nullptr) {
      continue;
    }
    // Copies thresholds up to the first that isn't above 0: 10, 25, -1, 60, 0 sets entries 0 and 1
    // and leaves the rest of the switch as it was. Written as a negated test, it also stops at a
    // NaN. The switch's own count limits the copy too.
    for (int i = 0; i < PCharInfoDNode::kThresholdCount && i < lod->GetThresholdCount(); ++i) {
      const float threshold = m_charInfo->GetLODThreshold(i);
      if (!(threshold > 0.0f)) {
        break;
      }
      lod->SetThreshold(i, threshold);
    }
  }
}

// Applies the shared distance to the definition, the fade and the switches. The definition goes
// first, since its distance index is read further down.
void PCharacter::UpdateLOD() {
  const float d = g_characterLODDistance;
  if (m_charInfo != nullptr) {
    // The definition expects the squared distance: 30 is passed as 900.
    m_charInfo->DistanceSwitchChanged(d * d);
  }
  if (m_clump != nullptr) {
    const float fade = m_charRef != nullptr ? m_charRef->GetFadeAwayFactor() : 0.0f;
    for (int i = 0; i < RpClump::GetNumAtomics(m_clump); ++i) {
      if (RpAtomic* atomic = RpClump::GetAtomic(m_clump, i)) {
        atomic->SetFade(fade);
      }
    }
  }
  const bool fromInfo = m_charInfo != nullptr && m_charInfo->HasLODThresholds();
  for (PObjLOD* lod : m_lodSwitches) {
    if (lod == nullptr) {
      continue;
    }
    if (fromInfo) {
      const int last = lod->GetNumChildObjects() - 1;
      // The index is held to the switch's last child: index 3 on a switch with two children gives
      // 1, and a switch without children gets -1.
      int which = m_charInfo->GetDistanceSwitch();
      if (which > last) {
        which = last;
      }
      lod->SetWhich(which);
    } else {
      // Without thresholds in the definition each switch chooses by its own, with the plain
      // distance.
      lod->SelectByDistance(d, 1);
    }
  }
}

// Updates the characters of the current level only when the value changes; one that is initialised
// later picks it up in PostInitOnce.
void PCharacter::SetCharacterLODDistance(float distance) {
  if (distance == g_characterLODDistance) {
    return;
  }
  g_characterLODDistance = distance;
  if (PLevelCharacters* list = GetCurrentLevelCharacters()) {
    for (PCharacter* character : list->GetCharacters()) {
      if (character != nullptr) {
        character->UpdateLOD();
      }
    }
  }
}

float PCharacter::GetCharacterLODDistance() { return g_characterLODDistance; }

// Does nothing for a character outside the scene, so its billboards keep their last facing.
void PCharacter::UpdateBillboards(PCamera* camera) {
  if (m_inScene == 0) {
    return;
  }
  for (PObject* object : m_billboards) {
    if (PBillBoard* billboard = object->AsBillBoard()) {
      billboard->UpdateFacing(camera);
    }
  }
}

// Only a real change reaches OnUpdateListsChanged, which spares the level's list a needless
// re-evaluation.
void PCharacter::SetSceneListsRegistered(int flag) {
  if (flag == m_sceneListsRegistered) {
    return;
  }
  m_sceneListsRegistered = flag;
  OnUpdateListsChanged();
}

void PCharacter::DebugRender(POCharRef* charRef) {
  PLevel* level = GetCurrentLevel();
  PRenderSettings* settings = level != nullptr ? level->GetRenderSettings() : nullptr;
  if (charRef == nullptr || settings == nullptr) {
    return;
  }
  // The label reads group, colon, char ref name, at the centre of the char ref's box; without an
  // owner group it starts with the colon.
  if (settings->showCharRefNames != 0) {
    PGroup* owner = charRef->GetOwnerGroup();
    const PString text =
        PString(owner != nullptr ? owner->GetName() : "") + ":" + charRef->GetName();
    const PVec3& centre = charRef->GetWorldBoundingBox()->GetCentre();
    const float position[3] = {centre.x, centre.y, centre.z};
    GetDebugMaster()->AddScreenText(position, text, 1, 0, 0);
  }
  if (settings->showProxymitySensors != 0) {
    DebugDrawProximitySensors();
  }
}

// ---------------------------------------------------------------------------------------
// Per-frame

bool PCharacter::NeedsAnimationUpdate() {
  const bool visible = CharRefVisible();
  if (!m_sound3DNodes.empty() && visible) {
    return true;
  }
  PNodeHandleArray<PDNode>& list = GetFrameMoveFirstList();
  for (int i = 0; i < list.GetCount(); ++i) {
    PDNode* node = list.Get(i);
    if (node == nullptr || !node->GetActive()) {
      continue;
    }
    // A hidden character may skip its animation player, but another active node there, such as one
    // with logic, must keep running.
    const bool player = std::strcmp(node->GetTypeName(), "AniPlayer") == 0;
    if (!player || visible) {
      return true;
    }
  }
  // Secondary motion (the fourth list) follows the animation only while it is seen.
  PNodeHandleArray<PDNode>& after = GetFrameMoveThirdList();
  for (int i = 0; i < after.GetCount() && visible; ++i) {
    PDNode* node = after.Get(i);
    if (node != nullptr && node->GetActive()) {
      return true;
    }
  }
  return false;
}

// The first list moves before the third, so secondary motion follows the pose of the same frame.
// Visibility isn't checked here; NeedsAnimationUpdate answers that.
void PCharacter::FrameMoveAnimations(float dt) {
  for (PNodeHandleArray<PDNode>* list : {&GetFrameMoveFirstList(), &GetFrameMoveThirdList()}) {
    for (int i = 0; i < list->GetCount(); ++i) {
      PDNode* node = list->Get(i);
      if (node != nullptr && node->GetActive()) {
        node->FrameMove(dt);
      }
    }
  }
  // The sound nodes hear whether the char ref is visible (a copy: a node may leave the list).
  const int visible = CharRefVisible() ? 1 : 0;
  const std::vector<ICharSoundNode*> sounds = m_sound3DNodes;
  for (ICharSoundNode* sound : sounds) {
    sound->UpdateActivity(visible);
  }
}

// Skinning or frame moves after physics matter only for a visible character in the scene.
bool PCharacter::NeedsPostPhysicsUpdate() {
  if (!CharRefVisible() || m_inScene == 0) {
    return false;
  }
  return (m_skinned != 0 && GetObjectCount() > 0) || GetFrameMoveList().GetCount() > 0;
}

void PCharacter::PostPhysicsUpdate(float dt) {
  // The frame moves come first: they may still move joints, and the skin matrices below must take
  // the final pose.
  PGroup::FrameMove(dt);
  if (m_skinned == 0 || GetObjectCount() == 0 || m_rootObject == nullptr) {
    return;
  }
  const PMatrix& world = m_rootObject->GetWorldMatrix();
  // The root's entry is its world matrix itself; each child then fills the entries of its own
  // subtree, starting from that matrix.
  if (PMatrix* skin = GetRootSkinMatrix()) {
    *skin = world;
  }
  for (PObject* child : m_rootObject->GetChildObjects()) {
    if (child != nullptr) {
      child->UpdateSkinMatrices(&world, 0);
    }
  }
}

bool PCharacter::HasPostPhysicsActors() {
  return CharRefVisible() && !m_postPhysicsActors.IsEmpty();
}

void PCharacter::CallPostPhysicsActors(float dt) {
  // Goes from the end so that an actor can take itself off the list in its call without another
  // being skipped.
  for (int i = m_postPhysicsActors.GetCount() - 1; i >= 0; --i) {
    IPxObject* actor = m_postPhysicsActors[i];
    if (actor != nullptr && actor->GetVisible() != 0) {
      actor->FrameMovePhysics(dt);
    }
  }
}

// Applies what QueueActorUpdate gathered, last queued first, and empties the list. An actor is
// queued at most once, so it is applied once however often it asked.
void PCharacter::FlushQueuedActorUpdates() {
  for (int i = m_queuedActors.GetCount() - 1; i >= 0; --i) {
    if (IPxObject* actor = m_queuedActors[i]) {
      actor->ApplyPendingPhysics();
    }
  }
  m_queuedActors.Clear();
}

void PCharacter::AddPostPhysicsActor(IPxObject* actor) {
  if (actor != nullptr && m_postPhysicsActors.IndexOf(actor) < 0) {
    m_postPhysicsActors.Add(actor);
  }
}

void PCharacter::RemovePostPhysicsActor(IPxObject* actor) { m_postPhysicsActors.Remove(actor); }

void PCharacter::QueueActorUpdate(IPxObject* actor) {
  if (actor != nullptr && m_queuedActors.IndexOf(actor) < 0) {
    m_queuedActors.Add(actor);
  }
}

// Nothing before initialisation or without a char ref. After that, the level's list sorts the
// character anew and the physics group is queued if there are actors.
void PCharacter::OnUpdateListsChanged() {
  if (m_charRef == nullptr || !IsInitialized()) {
    return;
  }
  if (PLevelCharacters* list = GetLevelCharacters()) {
    list->SetForReevaluation(this);
  }
  if (!m_actors.IsEmpty()) {
    GroupPhysics().QueueGroup(this);
  }
}

// ---------------------------------------------------------------------------------------
// Physics objects and sounds

void PCharacter::AddActor(IPxObject* actor) {
  if (actor == nullptr || m_actors.IndexOf(actor) >= 0) {
    return;
  }
  // The actor that drives the char ref goes to the front, so loops over the actors meet it first;
  // the others keep the order in which they came.
  if (actor->GetTransformCharRef() != 0) {
    m_actors.Insert(0, actor);
    m_transformActor = actor;
  } else {
    m_actors.Add(actor);
  }
  // One listener serves all actors, so it is registered only if absent. Its event reaches the
  // second branch of OnEvent.
  if (m_charRef != nullptr &&
      !m_charRef->HasEventIdListener(eOCharRefEvent::eVisibilityChanged, this)) {
    m_charRef->RegisterEventIdListener(eOCharRefEvent::eVisibilityChanged, this);
  }
}

void PCharacter::ResetPhysicsPose() {
  for (IPxObject* actor : m_actors) {
    if (actor != nullptr) {
      actor->PushPoseToPhysics();
    }
  }
}

// An actor already in the list moves to the front, so c of a, b, c gives c, a, b. One that isn't
// listed becomes the transform actor without being added.
void PCharacter::SetTransformActor(IPxObject* actor) {
  m_transformActor = actor;
  const int at = m_actors.IndexOf(actor);
  if (at > 0) {
    m_actors.RemoveAt(at);
    m_actors.Insert(0, actor);
  }
}

void PCharacter::AddSound3DNode(ICharSoundNode* node) {
  if (node != nullptr &&
      std::find(m_sound3DNodes.begin(), m_sound3DNodes.end(), node) == m_sound3DNodes.end()) {
    m_sound3DNodes.push_back(node);
  }
}

void PCharacter::RemoveSound3DNode(ICharSoundNode* node) {
  m_sound3DNodes.erase(std::remove(m_sound3DNodes.begin(), m_sound3DNodes.end(), node),
                       m_sound3DNodes.end());
}

// Saves loading the same animations twice. The first character of a file registers itself and gets
// nothing back; later ones get clones of its controllers. Without a file name or a list nothing is
// added.
void PCharacter::GetSharedAniControllers(PBaseArray<PAniControllerBase>& controllers) {
  if (m_fileName.IsEmpty()) {
    return;
  }
  PLevelCharacters* list = GetLevelCharacters();
  if (list == nullptr) {
    return;
  }
  PCharacter* first = list->FindFirstLoadedByFileName(m_fileName.c_str());
  if (first == nullptr) {
    list->RegisterFirstLoaded(this);
    return;
  }
  if (first == this) {
    return;
  }
  PNodeHandleArray<PAniControllerBase>& source = first->GetAniControllers();
  for (int i = 0; i < source.GetCount(); ++i) {
    PAniControllerBase* controller = source.Get(i);
    if (controller == nullptr) {
      continue;
    }
    if (auto* copy = dynamic_cast<PAniControllerBase*>(controller->Clone(nullptr))) {
      controllers.Add(copy);
    }
  }
}

// ---------------------------------------------------------------------------------------
// State and clean-up

void PCharacter::ResetState() {
  for (IPxObject* actor : m_actors) {
    if (actor != nullptr) {
      actor->ResetPhysics();
    }
  }
  m_boundingBoxDirty = 1;
  for (int i = 0; i < GetBehaviourCount(); ++i) {
    if (PBehaviour* behaviour = GetBehaviour(i)) {
      behaviour->ResetPhysics();
    }
  }
}

void PCharacter::PrepareResources() { PrepareAniControllers(); }

// Gathers them in a separate array so that FinalCleanup can remove children without disturbing the
// walk over the behaviours.
void PCharacter::CollectEntityBehaviours(PBaseArray<PDNode>& out) {
  for (int i = 0; i < GetBehaviourCount(); ++i) {
    PBehaviour* behaviour = GetBehaviour(i);
    if (behaviour != nullptr && behaviour->GetEntity() != nullptr) {
      out.Add(behaviour);
    }
  }
}

void PCharacter::FinalCleanup() {
  if (PLevelCharacters* list = GetLevelCharacters()) {
    list->ForgetCharacter(this);
  }
  // Saved while the character still holds its reference, which is dropped at the end.
  if (GetSettings()->GetSaveTextureDictionary() != 0 && m_textureDictionary != nullptr) {
    m_textureDictionary->SaveIfEnabled();
  }
  PBaseArray<PDNode> entityBehaviours;
  // These behaviours are cleaned up and removed before the group's pass, which then no longer
  // finds them among the children.
  CollectEntityBehaviours(entityBehaviours);
  for (PDNode* behaviour : entityBehaviours) {
    behaviour->FinalCleanup();
    RemoveChild(behaviour);
    // A behaviour of an entity in this character that is not one of the entity's internal
    // ones was this character's child only: nothing else deletes it.
    auto* own = static_cast<PBehaviour*>(behaviour);
    // The cast holds because CollectEntityBehaviours adds only behaviours.
    auto* entity = dynamic_cast<PEntity*>(own->GetEntity());
    if (entity != nullptr && entity->GetParentGroup() == this &&
        entity->GetInternalBehaviours().IndexOf(own) < 0) {
      m_releasedBehaviours.emplace_back(behaviour);
    }
  }
  PGroup::FinalCleanup();
  SetTextureDictionary(nullptr);
}

// ---------------------------------------------------------------------------------------
// Cloning

// An entity's clone names its behaviours but holds none: each copy gets its own, in the target
// character, as the source's entity holds them in this one.
void PCharacter::CloneEntityBehaviours(PDNode* source, PDNode* copy, PCharacter* target) {
  auto* from = dynamic_cast<PEntity*>(source);
  auto* to = dynamic_cast<PEntity*>(copy);
  // A copy that already has behaviours is left alone, so none are doubled.
  if (from == nullptr || to == nullptr || to->GetBehaviours().GetCount() != 0) {
    return;
  }
  PBaseArray<PBehaviour>& behaviours = from->GetBehaviours();
  for (int i = 0; i < behaviours.GetCount(); ++i) {
    auto* behaviour = behaviours[i] != nullptr
                          ? dynamic_cast<PBehaviour*>(behaviours[i]->Clone(nullptr))
                          : nullptr;
    if (behaviour == nullptr) {
      continue;
    }
    behaviour->SetName(behaviours[i]->GetName());
    // Both sides are tied: the behaviour knows its entity, the entity lists it, and the target
    // character has it as a child.
    behaviour->SetEntity(to);
    to->AddBehaviour(behaviour);
    target->AddChild(behaviour);
  }
}

void PCharacter::CloneInto(PCharacter* target) {
  if (target == nullptr || target == this) {
    return;
  }
  // Set before SetClump, which reads it to decide whether to link mirrored joints.
  if (m_skinnedHierarchy != 0) {
    target->m_skinnedHierarchy = 1;
  }
  target->SetFilePath(GetFilePath());
  // The dictionary is shared through its count, while the clump below is a copy of its own.
  target->SetTextureDictionary(m_textureDictionary);
  if (m_clump != nullptr) {
    target->SetClump(RpClump::Clone(m_clump));
  }
  for (PMaterial* material : GetMaterials()) {
    if (material == nullptr) {
      continue;
    }
    if (auto* copy = dynamic_cast<PMaterial*>(material->Clone(nullptr))) {
      target->AddMaterial(copy);
      // The target may turn a material down; the unused copy is then deleted here.
      if (target->GetMaterials().IndexOf(copy) < 0) {
        delete copy;
      }
    }
  }
  // SetClump has already built the target's tree, so the root's settings are cloned onto it
  // instead of into a new node.
  if (m_rootObject != nullptr && target->m_rootObject != nullptr) {
    m_rootObject->Clone(target->m_rootObject);
  }
  PStringArray& targets = GetPendingTargetNames();
  PStringArray& behaviours = GetPendingBehaviourNames();
  // The two name lists are read as pairs by index, so the shorter one sets the end.
  for (int i = 0; i < targets.GetCount() && i < behaviours.GetCount(); ++i) {
    target->ConnectBehaviour(targets[i].c_str(), behaviours[i].c_str());
  }
  for (int i = 0; i < GetNumChildren(); ++i) {
    PDNode* child = GetChild(i);
    if (child == nullptr || child == m_rootObject) {
      continue;
    }
    auto* behaviour = dynamic_cast<PBehaviour*>(child);
    // Behaviours of entities are left out here because CloneEntityBehaviours makes them along with
    // their entity.
    if (behaviour != nullptr && behaviour->GetEntity() != nullptr) {
      continue;
    }
    if (auto* copy = dynamic_cast<PDNode*>(child->Clone(nullptr))) {
      target->AddChild(copy);
      CloneEntityBehaviours(child, copy, target);
    }
  }
  // A source without a file name doesn't clear the target's.
  if (!m_fileName.IsEmpty()) {
    target->m_fileName = m_fileName;
  }
}

// ---------------------------------------------------------------------------------------
// Persistence and dumps

// The model counts as WriteToStream writes it: the model stream of a clone of the clump.
int PCharacter::GetStreamSize(PStream* stream) {
  int model = 0;
  if (RpClump* copy = m_clump != nullptr ? RpClump::Clone(m_clump) : nullptr) {
    model = RpClumpStreamSize(copy);
    RpClump::Release(copy);
  }
  // Has to change together with WriteToStream, field by field.
  return PGroup::GetStreamSize(stream) + int(std::strlen(m_fileName.c_str())) + model + 8;
}

int PCharacter::WriteToStream(PStream* stream) {
  PGroup::WriteToStream(stream);
  stream->WriteString(m_fileName.c_str());
  // The model goes through a memory stream, so the count is the bytes that follow.
  RpClump* copy = m_clump != nullptr ? RpClump::Clone(m_clump) : nullptr;
  PStream model;
  // A count of 0 stands for no model, and ReadFromStream accepts it as such.
  if (copy == nullptr || model.OpenWriteMemory() == 0) {
    stream->WriteInt(0);
    if (copy != nullptr) {
      RpClump::Release(copy);
    }
    return 1;
  }
  RpClumpStreamWrite(copy, model.GetRwStream());
  RpClump::Release(copy);
  // The written block belongs to the memory stream until it closes.
  const RwMemoryBlock& block = model.GetMemory();
  stream->WriteInt(std::int32_t(block.size));
  if (block.size > 0) {
    stream->Write(block.data, int(block.size));
  }
  // Closed only after the block has been written out, since closing gives it up.
  model.Close();
  return 1;
}

int PCharacter::ReadFromStream(PStream* stream) {
  // The old root goes before the group part is read, so an object from the stream can become the
  // root in OnObjectAdded. The pointer is cleared first, so nothing reaches the root through it
  // during the delete.
  if (m_rootObject != nullptr) {
    PObject* root = m_rootObject;
    m_rootObject = nullptr;
    delete root;
  }
  if (PGroup::ReadFromStream(stream) == 0) {
    return 0;
  }
  stream->ReadString(m_fileName);
  std::int32_t size = 0;
  if (!stream->ReadCount(size, 1)) {
    return 0;
  }
  // No model is a valid record, so this succeeds.
  if (size <= 0) {
    return 1;
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  // A short read fails the whole character.
  if (stream->Read(bytes.data(), size) != size) {
    return 0;
  }
  PStream model;
  // The model's bytes are already consumed, so the outer stream stands after the record. If they
  // can't be opened or give no clump, the character is still read, just without a model. The
  // vector must live until the memory stream is closed.
  if (model.OpenReadMemory(bytes.data(), std::uint32_t(size)) == 0) {
    return 1;
  }
  RpClump* clump = nullptr;
  if (RwStream* rw = model.GetRwStream()) {
    clump = RpClump::CreateFromStream(rw);
  }
  model.Close();
  if (clump != nullptr) {
    SetClump(clump);
  }
  return 1;
}

// Appends the node's own dump and then the char ref's. The returned pointer belongs to the text
// and holds only until that changes.
const char* PCharacter::DumpInto(PString& text) {
  PNode::DumpInto(text);
  if (m_charRef != nullptr) {
    text += "CharReference:\n";
    m_charRef->DumpInto(text);
  } else {
    text += "CharReference == NULL ";
  }
  return text.c_str();
}
