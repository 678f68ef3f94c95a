/*
 * Holds what belongs to each level in one LevelState: the octree and its entries, the characters,
 * the ambient light, the menu helper and the particles. Get creates a state on first use, while
 * Find only looks, so calls built on Find do nothing for a level without one. DeleteOctree ends a
 * state, and Drop takes it apart in a fixed order. The adapter classes at the top let collision,
 * light, traffic, proximity and menu code reach level objects through interfaces, which the
 * provider functions at the end hand out.
 */
#include "physics/level/PLevelPhysics.h"
#include "scene/world/PLevelContents.h"

#include <algorithm>
#include <type_traits>
#include <unordered_set>

#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/camera/PLevelLight.h"
#include "gfx/camera/PLight.h"
#include "gfx/particles/PParticleMaster.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PProxymitySensor.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObject.h"
#include "scene/curves/PTraffic.h"
#include "render/rw/RpClump.h"
#include "render/rw/RwFrame.h"
#include "scene/query/PCollisionMaster.h"
#include "scene/query/PLevelOctreeSceneManager.h"
#include "scene/world/PSceneCamera.h"
#include "scene/world/PWorld.h"
#include "scene/level/PScreenGroup.h"
#include "ui/menu/IMenuLayerRender.h"
#include "ui/menu/PMenuHelper.h"

namespace {

// The type is checked before the cast, so null and nodes of another kind both come out as null and
// callers need a single test.
PWorld* AsWorld(PNode* node) {
  return node != nullptr && node->IsOfType(PWorld::s_typeId) ? static_cast<PWorld*>(node) : nullptr;
}

// The current level's collision world for the collision master.
class LevelCollisionWorld final : public ICollisionWorldSource {
 public:
  // The world is looked up anew on each call, so a change of level takes effect at once. The
  // result is null without a level, a collision world or an Rw world in it.
  RpWorld* GetCollisionRpWorld() override {
    PLevel* level = GetCurrentLevel();
    PWorld* world = level != nullptr ? AsWorld(level->GetCollisionWorld()) : nullptr;
    return world != nullptr ? world->GetRpWorld() : nullptr;
  }
  PLevelOctreeSceneManager* GetLevelOctree() override {
    PLevel* level = GetCurrentLevel();
    return level != nullptr ? level->GetOctree() : nullptr;
  }
};

// Lights of the level light join and leave the level's render world.
class LevelLightWorlds final : public ILightWorlds {
 public:
  void AddLight(PNode* world, PLight* light) override {
    if (PWorld* w = AsWorld(world)) {
      w->AddLight(light);
    }
  }
  void RemoveLight(PNode* world, PLight* light) override {
    if (PWorld* w = AsWorld(world)) {
      w->RemoveLight(light);
    }
  }
};

// Traffic's view of the current level: its traffic manager, its layers and the camera.
class LevelTrafficView final : public PNullTrafficLevel {
 public:
  PLevelTraffic* GetLevelTraffic() override {
    PLevel* level = GetCurrentLevel();
    return level != nullptr ? level->GetLevelTraffic() : nullptr;
  }
  PGroup* GetLayerGroup(const char* name) override {
    PLevel* level = GetCurrentLevel();
    return level != nullptr ? level->GetLayerByName(name) : nullptr;
  }
  float GetCharacterLODDistance() override { return PCharacter::GetCharacterLODDistance(); }
  // The in-view flag the last camera cull gave the char ref's character.
  bool IsCharacterInView(PObject* charRef) override {
    // An object that is not a char ref, or a char ref that has no character, counts as out of
    // view.
    POCharRef* ref = charRef != nullptr ? charRef->AsCharRef() : nullptr;
    PCharacter* character = ref != nullptr ? ref->GetCharacter() : nullptr;
    return character != nullptr && character->GetInScene() != 0;
  }
  // The output is written only when the result is true; a current camera without an owner object
  // has no position to give.
  bool GetCameraPosition(PVec3& out) override {
    PCamera* camera = GetCameraMaster()->GetCurrentCamera();
    PObject* object = camera != nullptr ? camera->GetOwnerObject() : nullptr;
    if (object == nullptr) {
      return false;
    }
    object->GetWorldPosition(out);
    return true;
  }
};

// True when the sphere and the box share a point.
bool SphereTouchesBox(const PVec3& centre, float radius, const PBoundingBox& box) {
  float d2 = 0.0f;
  const float c[3] = {centre.x, centre.y, centre.z};
  const float lo[3] = {box.GetMin().x, box.GetMin().y, box.GetMin().z};
  const float hi[3] = {box.GetMax().x, box.GetMax().y, box.GetMax().z};
  for (int i = 0; i < 3; ++i) {
    // Distance from the centre to the box along one axis, 0 between its two sides. For a box from
    // 0 to 1 on each axis, a centre at (2, 0.5, 0.5) gives 1, 0 and 0, so a radius of 1 just
    // touches.
    const float d = c[i] < lo[i] ? lo[i] - c[i] : (c[i] > hi[i] ? c[i] - hi[i] : 0.0f);
    d2 += d * d;
  }
  return d2 <= radius * radius;
}

// Proximity sensors' view of the current level: its layers, its objects by name and its
// collision world.
class LevelProximity final : public IProximityLevel {
 public:
  bool IsLayer(PDNode* group) override {
    return group != nullptr && group->IsOfType(PLayer::s_typeId);
  }
  PObject* GetLevelObjectByName(const char* name) override {
    PLevel* level = GetCurrentLevel();
    PDNode* node = level != nullptr ? level->GetObjectByName(name) : nullptr;
    return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                                : nullptr;
  }
  void AddToCollisionWorld(RpClump* clump) override {
    if (PWorld* world = CurrentCollisionWorld()) {
      world->AddClump(clump);
    }
  }
  void RemoveFromCollisionWorld(RpClump* clump) override {
    if (PWorld* world = CurrentCollisionWorld()) {
      world->RemoveClump(clump);
    }
  }
  // Goes through the clumps of the collision world and the shapes attached to each clump's own
  // frame. Hits are appended to the output, which is not cleared first.
  void FindSensors(const PBoundingBox& box, PBaseArray<PProxymitySensor>& out) override {
    PWorld* world = CurrentCollisionWorld();
    if (world == nullptr) {
      return;
    }
    for (RpClump* clump : world->GetClumps()) {
      RwFrame* frame = RpClump::GetFrame(clump);
      if (frame == nullptr) {
        continue;
      }
      for (RwShape* shape : frame->GetShapes()) {
        if (shape->GetType() != RwShape::kKindAtomic) {
          continue;
        }
        auto* atomic = static_cast<RpAtomic*>(shape);
        // The owner kind tells what the user data points to. It has to match before the cast
        // below, because atomics of other owners can be in the same world.
        if (atomic->GetOwnerKind() != PProxymitySensor::kAtomicKind ||
            atomic->GetUserData() == nullptr) {
          continue;
        }
        const RwSphere sphere = RpAtomic::GetBoundingSphere(atomic);
        PVec3 centre;
        // The sphere's centre is relative to the frame, while the box is in world space, so the
        // centre is transformed before the two are compared.
        Vec3TransformPoint(centre, sphere.center, RwFrame::GetWorldMatrix(frame));
        if (SphereTouchesBox(centre, sphere.radius, box)) {
          out.Add(static_cast<PProxymitySensor*>(atomic->GetUserData()));
        }
      }
    }
  }

 private:
  static PWorld* CurrentCollisionWorld() {
    PLevel* level = GetCurrentLevel();
    return level != nullptr ? AsWorld(level->GetCollisionWorld()) : nullptr;
  }
};

// The menu helper's own pass over the current level: its camera in the level's world, the
// level's queues drawn through it.
class LevelMenuLayerRender : public IMenuLayerRender {
 public:
  // The world is looked up anew here and in RemoveCameraFromLevelWorld, so a camera must be added
  // and removed while the same level is current.
  void AddCameraToLevelWorld(PCamera* camera) override {
    if (PWorld* world = LevelWorld(); world != nullptr && camera != nullptr) {
      world->AddCamera(camera);
    }
  }
  void RemoveCameraFromLevelWorld(PCamera* camera) override {
    if (PWorld* world = LevelWorld(); world != nullptr && camera != nullptr) {
      world->RemoveCamera(camera);
    }
  }
  void RenderLevelQueues(PCamera* camera) override {
    PLevel* level = GetCurrentLevel();
    PRenderQueueContainer* queues = level != nullptr ? level->GetRenderQueueContainer() : nullptr;
    if (queues != nullptr && camera != nullptr) {
      // The view exists only for the length of this call, so the queues must not keep its address.
      PSceneCamera view(camera);
      queues->RenderMenu(&view);
    }
  }
  void RenderShape(PCamera* camera, PShape* shape, void* pass) override {
    if (camera != nullptr && shape != nullptr) {
      PSceneCamera view(camera);
      RenderShapeWithItsLighting(view, *shape, pass);
    }
  }

 private:
  // This is the level's render world, whereas the proximity adapter works in the collision world.
  static PWorld* LevelWorld() {
    PLevel* level = GetCurrentLevel();
    return level != nullptr ? AsWorld(level->GetWorld()) : nullptr;
  }
};

// These objects keep no level between calls, so one instance of each serves one level after
// another.
LevelCollisionWorld g_collisionWorld;
LevelMenuLayerRender g_menuLayerRender;
LevelProximity g_proximity;
LevelLightWorlds g_lightWorlds;
LevelTrafficView g_trafficView;

// The char refs of the level's list let go of the entries before the entries go. Only the
// live char refs of the list are asked: an entry's object may be gone.
void ForgetEntries(PLevelCharacters* characters, const std::vector<PSceneManagerEntry*>& entries) {
  if (characters == nullptr) {
    return;
  }
  // A set makes the test of each char ref a single lookup. Null holes in the entry list get into
  // it as well, and then match only char refs without an entry, which are set to null again.
  const std::unordered_set<const PSceneManagerEntry*> going(entries.begin(), entries.end());
  for (POCharRef* charRef : characters->GetCharRefs()) {
    if (charRef != nullptr && going.count(charRef->GetOctreeEntry()) != 0) {
      charRef->SetOctreeEntry(nullptr);
    }
  }
}

POCharRef* AsCharRef(PNode* node) {
  return node != nullptr && node->IsOfType(POCharRef::s_typeId) ? static_cast<POCharRef*>(node)
                                                                : nullptr;
}

}  // namespace

// Closes the holes of removed entries once they are half the list, renumbering the rest.
void PLevelContents::CompactEntries(LevelState& state) {
  // With 10 slots and 6 live entries, 12 is more than 10 and the list stays as it is; at 5 live
  // entries it is packed. Waiting for half spares a renumbering on every removal.
  if (state.entryAt.size() * 2 > state.entries.size()) {
    return;
  }
  std::size_t kept = 0;
  for (PSceneManagerEntry* entry : state.entries) {
    if (entry != nullptr) {
      // The write position never passes the slot being read, so packing in place loses nothing and
      // keeps the order. The entry's object must still be the pointer it was attached under, or
      // the assignment would add a second key.
      state.entryAt[entry->GetObject()] = kept;
      state.entries[kept++] = entry;
    }
  }
  state.entries.resize(kept);
}

PLevelContents::~PLevelContents() { Reset(); }

void PLevelContents::Reset() {
  for (LevelState& state : m_levels) {
    Drop(state);
  }
  m_levels.clear();
}

PLevelContents::LevelState* PLevelContents::Find(PLevel* level) {
  for (LevelState& state : m_levels) {
    if (state.level == level) {
      return &state;
    }
  }
  return nullptr;
}

// Adds an empty state when the level has none, so callers that only want to look should use Find.
PLevelContents::LevelState& PLevelContents::Get(PLevel& level) {
  if (LevelState* state = Find(&level)) {
    return *state;
  }
  LevelState& state = m_levels.emplace_back();
  state.level = &level;
  return state;
}

// Takes the pointer by reference so that the caller's own copy becomes null, which makes a second
// call do nothing.
void PLevelContents::DeleteAmbientLight(PAmbientLight*& light) {
  if (light != nullptr) {
    light->FinalCleanup();
    delete light;
    light = nullptr;
  }
}

void PLevelContents::Drop(LevelState& state) {
  // Must run while the character list and the entries both still exist; afterwards the char refs
  // would be left pointing at deleted entries.
  ForgetEntries(state.characters, state.entries);
  for (PSceneManagerEntry* entry : state.entries) {
    if (entry != nullptr) {
      // Entries belong to the octree that made them and go back to it before it is deleted. No
      // null test is needed, since AttachOctreeEntry makes no entry without an octree.
      state.octree->DeleteEntry(entry);
    }
  }
  state.entries.clear();
  state.entryAt.clear();
  delete state.octree;
  state.octree = nullptr;
  DeleteAmbientLight(state.ambient);
  delete state.characters;
  state.characters = nullptr;
  delete state.menuHelper;
  state.menuHelper = nullptr;
  // What a screen clean-up that never ran leaves.
  DeleteAmbientLight(state.screenAmbient);
  delete state.screenWorld;
  state.screenWorld = nullptr;
  // After the characters: their emitters give their particles back first.
  delete state.particles;
  state.particles = nullptr;
}

// ---------------------------------------------------------------------------------------
// Octree

void PLevelContents::CreateOctree(PLevel& level) {
  LevelState& state = Get(level);
  // An octree that is already there is kept, together with its entries.
  if (state.octree == nullptr) {
    state.octree = new PLevelOctreeSceneManager;
  }
}

void PLevelContents::BuildOctree(PLevel& level, const float min[3], const float max[3], int depth) {
  LevelState& state = Get(level);
  // Building also works when CreateOctree was not called before.
  if (state.octree == nullptr) {
    state.octree = new PLevelOctreeSceneManager;
  }
  PBoundingBox box;
  box.Set(PVec3{min[0], min[1], min[2]}, PVec3{max[0], max[1], max[2]});
  state.octree->Build(box, depth);
}

// Ends the level's whole state, not just the octree: characters, ambient light, menu helper,
// particles and any leftover screen world go too.
void PLevelContents::DeleteOctree(PLevel& level) {
  // The level light of a level whose clean-up never ran goes with it.
  ReleaseLevelLight(&level);
  for (auto it = m_levels.begin(); it != m_levels.end(); ++it) {
    if (it->level == &level) {
      Drop(*it);
      // Erasing invalidates the iterator, so the function returns at once instead of going on with
      // the loop. Get keeps one state per level, so there is no second one to look for.
      m_levels.erase(it);
      return;
    }
  }
}

PLevelOctreeSceneManager* PLevelContents::GetOctree(PLevel& level) {
  LevelState* state = Find(&level);
  return state != nullptr ? state->octree : nullptr;
}

PSceneManagerEntry* PLevelContents::FindOctreeEntry(PLevel& level, PObject* charRef) {
  LevelState* state = Find(&level);
  if (state == nullptr) {
    return nullptr;
  }
  auto found = state->entryAt.find(charRef);
  // The index map lists only filled slots, because UnregisterCharRef clears the slot and drops the
  // key together. The entry found is therefore never one of the null holes.
  return found != state->entryAt.end() ? state->entries[found->second] : nullptr;
}

void PLevelContents::AttachOctreeEntry(PLevel& level, PObject* charRef) {
  LevelState& state = Get(level);
  // An object that already has an entry is ignored, so each object has at most one. Without an
  // octree nothing is recorded, and the attach has to be repeated once there is one.
  if (charRef == nullptr || state.octree == nullptr || FindOctreeEntry(level, charRef) != nullptr) {
    return;
  }
  PSceneManagerEntry* entry = state.octree->CreateEntry();
  entry->SetObject(charRef);
  if (POCharRef* ref = AsCharRef(charRef)) {
    ref->SetOctreeEntry(entry);
  }
  // Remove is not a deletion: the entry of a hidden object is still listed below, and
  // FindOctreeEntry can return it later.
  if (charRef->GetVisible() == 0) {
    entry->Remove();
  }
  // The index is taken before the entry is appended: with three slots in use, the new entry gets
  // index 3, the slot it is about to fill.
  state.entryAt[charRef] = state.entries.size();
  state.entries.push_back(entry);
  // Only a visible object that already has its character is updated here.
  if (charRef->GetVisible() != 0 && OctreeCharRefs().HasCharacter(charRef)) {
    entry->Update();
  }
}

void PLevelContents::UnregisterCharRef(PLevel& level, PObject* charRef) {
  LevelState* state = Find(&level);
  if (state == nullptr) {
    return;
  }
  auto found = state->entryAt.find(charRef);
  if (found != state->entryAt.end()) {
    PSceneManagerEntry* entry = state->entries[found->second];
    POCharRef* ref = AsCharRef(charRef);
    // The char ref handed in is alive but may have left the level's list already (a deletion).
    if (ref != nullptr && ref->GetOctreeEntry() == entry) {
      ref->SetOctreeEntry(nullptr);
    }
    state->octree->DeleteEntry(entry);
    // The slot is set to null rather than erased, so the indices of the later entries stay right
    // until CompactEntries renumbers them. The key is erased last, because that invalidates the
    // iterator still used here.
    state->entries[found->second] = nullptr;
    state->entryAt.erase(found);
    CompactEntries(*state);
  }
  // This runs even when no entry was found, because a char ref can be registered with the
  // characters without being attached to the octree.
  if (state->characters != nullptr) {
    state->characters->RemoveCharRef(AsCharRef(charRef));
  }
}

// ---------------------------------------------------------------------------------------
// Worlds

PNode* PLevelContents::CreateWorld(PLevel& level, const char* name, bool collision) {
  return PWorld::CreateForLevel(name, collision);
}

void PLevelContents::LoadWorld(PLevel& level, PNode* world) {
  if (PWorld* w = AsWorld(world)) {
    w->Load(level.GetDataPath(), w->GetName());
  }
}

// On false the two arrays are left untouched, so the caller must test the result before using
// them.
bool PLevelContents::GetWorldBoundingBox(PNode* world, float min[3], float max[3]) {
  PWorld* w = AsWorld(world);
  if (w == nullptr || w->GetRpWorld() == nullptr) {
    return false;
  }
  PBoundingBox box;
  w->GetBoundingBox(box);
  const PVec3& lo = box.GetMin();
  const PVec3& hi = box.GetMax();
  min[0] = lo.x;
  min[1] = lo.y;
  min[2] = lo.z;
  max[0] = hi.x;
  max[1] = hi.y;
  max[2] = hi.z;
  return true;
}

// ---------------------------------------------------------------------------------------
// Lights and level nodes

PNode* PLevelContents::GetLevelNode(PLevel& level, LevelNodeKind kind) {
  switch (kind) {
    case kCameraMaster:
      return GetCameraMaster();
    case kLight:
      return GetLevelLight(&level);
    case kCharacters: {
      LevelState& state = Get(level);
      if (state.characters == nullptr) {
        state.characters = CreateLevelCharacters(level);
      }
      return state.characters;
    }
    case kMenuHelper: {
      LevelState& state = Get(level);
      if (state.menuHelper == nullptr) {
        state.menuHelper = PMenuHelper::CreateNamed("menuHelper");
      }
      return state.menuHelper;
    }
    case kParticles:
      return GetParticleMaster(level);
    case kScreens:
      return level.GetLevelScreens();
    default:
      return nullptr;
  }
}

// The light is used without a null test here and in CreateDefaultLights, so GetLevelLight has to
// yield one for the level.
void PLevelContents::SetLightLevel(PLevel& level) { GetLevelLight(&level)->SetLevel(&level); }

void PLevelContents::InitAmbientLight(PLevel& level) {
  LevelState& state = Get(level);
  // The light is created once, but each call sets it up again and puts its intensity back to 1,
  // overriding any change made in between.
  if (state.ambient == nullptr) {
    state.ambient = CreatePAmbientLight("ambientLevelLight");
  }
  state.ambient->InitForObject(nullptr);
  state.ambient->SetIntensity(1.0f);
}

void PLevelContents::CreateDefaultLights(PLevel& level) {
  GetLevelLight(&level)->CreateDefaultLights();
}

void PLevelContents::CleanupLight(PLevel& level) { ReleaseLevelLight(&level); }

void PLevelContents::CleanupAmbientLight(PLevel& level) {
  LevelState* state = Find(&level);
  if (state != nullptr) {
    DeleteAmbientLight(state->ambient);
  }
}

PAmbientLight* PLevelContents::GetAmbientLight(PLevel& level) {
  LevelState* state = Find(&level);
  return state != nullptr ? state->ambient : nullptr;
}

void PLevelContents::OnLayerVisibilityChanged(PObject* object) {
  if (POCharRef* charRef = AsCharRef(object)) {
    charRef->OnParentVisibilityChanged();
    return;
  }
  // A light is recognised by the object's shape, not by the object itself, and its light lists
  // have to follow the new visibility. Objects with other shapes need nothing here.
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  if (shape != nullptr && shape->IsOfType(PLight::s_typeId)) {
    static_cast<PLight*>(shape)->UpdateLightLists();
  }
}

// ---------------------------------------------------------------------------------------
// Characters

PLevelCharacters* PLevelContents::FindLevelCharacters(PLevel& level) {
  LevelState* state = Find(&level);
  return state != nullptr ? state->characters : nullptr;
}

// A layer asks only its objects whether they are char refs.
static_assert(std::is_same_v<POCharRef::UpperClass, PObject>);
bool PLevelContents::IsCharRef(PNode* node) { return AsCharRef(node) != nullptr; }

// An object that is not a char ref gives true, since having nothing to register is no failure;
// false can only come from AddCharRef. The character list is created here if the level has none.
bool PLevelContents::RegisterCharRef(PLevel& level, PObject* charRef) {
  POCharRef* ref = AsCharRef(charRef);
  if (ref == nullptr) {
    return true;
  }
  auto* list = static_cast<PLevelCharacters*>(GetLevelNode(level, kCharacters));
  return list == nullptr || list->AddCharRef(ref);
}

void PLevelContents::LoadCharRefCharacters(PLevel& level, PLayer* layer) {
  // The list is looked up, not created, so the char refs have to be registered before their
  // characters can be loaded.
  PLevelCharacters* list = FindLevelCharacters(level);
  if (list == nullptr || layer == nullptr) {
    return;
  }
  PNodeHandleArray<PObject>& charRefs = layer->GetCharRefs();
  for (int i = 0; i < charRefs.GetCount(); ++i) {
    if (POCharRef* ref = AsCharRef(charRefs.Get(i))) {
      list->LoadCharacterForCharRef(ref);
    }
  }
}

void PLevelContents::InitCharacters(PLevel& level, IRenderQueueContainer* queues) {
  // Going through GetLevelNode gives even a level without char refs an initialized list, which the
  // calls that use FindLevelCharacters then find.
  if (auto* list = static_cast<PLevelCharacters*>(GetLevelNode(level, kCharacters))) {
    list->InitOnce(queues);
  }
}

void PLevelContents::InitPendingCharacters(PLevel& level) {
  if (PLevelCharacters* list = FindLevelCharacters(level)) {
    list->InitPendingCharacters();
  }
}

void PLevelContents::InitMenuHelper(PLevel& level) {
  if (PMenuHelper* helper = static_cast<PMenuHelper*>(GetLevelNode(level, kMenuHelper))) {
    helper->Init();
  }
}

void PLevelContents::FrameMoveMenuHelper(PLevel& level, float dt) {
  LevelState* state = Find(&level);
  // GetLevelNode can create the helper without initializing it, so its existence alone is not
  // enough to move it.
  if (state != nullptr && state->menuHelper != nullptr && state->menuHelper->IsInitialized()) {
    state->menuHelper->FrameMove(dt);
  }
}

void PLevelContents::CleanupMenuHelper(PLevel& level) {
  LevelState* state = Find(&level);
  if (state != nullptr && state->menuHelper != nullptr) {
    // The helper is cleaned up but not deleted; the object stays in the state until Drop.
    state->menuHelper->FinalCleanup();
  }
}

void PLevelContents::FrameMoveCharacters(PLevel& level, float dt) {
  if (PLevelCharacters* list = FindLevelCharacters(level)) {
    list->FrameMove(dt);
  }
}

void PLevelContents::InitRunCharacters(PLevel& level) {
  if (PLevelCharacters* list = FindLevelCharacters(level)) {
    list->InitRun();
  }
}

void PLevelContents::ClearAnimationChangedFlags(PLevel& level) {
  if (PLevelCharacters* list = FindLevelCharacters(level)) {
    list->ClearAnimationChangedFlags();
  }
}

void PLevelContents::CleanupCharacters(PLevel& level) {
  if (PLevelCharacters* list = FindLevelCharacters(level)) {
    // The list object outlives this call and is deleted in Drop, which still needs it to clear the
    // octree entries of the char refs.
    list->FinalCleanup();
  }
}

void PLevelContents::RenderScreenCharRef(PLevel& level, PObject* charRef, PNode* camera) {
  POCharRef* ref = AsCharRef(charRef);
  PCharacter* character = ref != nullptr ? ref->GetCharacter() : nullptr;
  if (character == nullptr) {
    return;
  }
  // The cast gives null for a null node or one that is not a camera, and that null is passed on to
  // both calls below.
  auto* view = dynamic_cast<PCamera*>(camera);
  // The character is marked as in the scene directly, without a cull, before its shapes are
  // queued.
  character->SetInScene(1);
  character->SetSceneListsRegistered(1);
  character->UpdateBillboards(view);
  ref->AddShapesToRenderQueues(view);
}

void PLevelContents::ReloadCharacter(PGroup* character) {
  if (character == nullptr || !character->IsOfType(PCharacter::s_typeId)) {
    return;
  }
  auto* own = static_cast<PCharacter*>(character);
  // The reload is only queued, with the list the character itself belongs to, which need not be
  // that of the current level. A character without a list is left alone.
  if (PLevelCharacters* list = own->GetLevelCharacters()) {
    list->QueueReload(own);
  }
}

void PLevelContents::CullCharacters(PLevel& level, PCamera* camera) {
  if (PLevelCharacters* list = FindLevelCharacters(level)) {
    list->CullCharRefs(camera);
  }
}

void PLevelContents::QueueVisibleCharacters(PLevel& level, PCamera* camera) {
  if (PLevelCharacters* list = FindLevelCharacters(level)) {
    list->PrepareCharRefShapes(camera);
  }
}

void PLevelContents::DebugDrawCharacters(PLevel& level) {
  if (PLevelCharacters* list = FindLevelCharacters(level)) {
    list->DebugRenderCharRefs();
  }
}

// ---------------------------------------------------------------------------------------

PLevelContents& GetLevelContents() {
  // Built on the first call and destroyed at process exit, when the destructor's Reset drops the
  // levels still held.
  static PLevelContents contents;
  return contents;
}

// The leading :: selects the free function; without it the name would mean this member, which
// would call itself without end.
PNode* PLevelContents::CreateLevelPhysics(PLevel& level) { return ::CreateLevelPhysics(level); }

void PLevelContents::InitPhysics(PLevel& level, PNode* physics) {
  // The node handed in is only compared with the level's own physics and never cast or followed,
  // so another node or a null has no effect. FrameMovePhysics applies the same test.
  if (PLevelPhysics* node = GetLevelPhysicsOf(&level); node != nullptr && node == physics) {
    node->InitOnce(nullptr);
  }
}

void PLevelContents::FrameMovePhysics(PLevel& level, PNode* physics, float dt) {
  if (PLevelPhysics* node = GetLevelPhysicsOf(&level); node != nullptr && node == physics) {
    node->FrameMove(dt);
  }
}

// These functions return references to objects with static lifetime, so callers may keep them and
// must not delete them.
ICollisionWorldSource& CollisionWorldSourceProvider() { return g_collisionWorld; }
ILightWorlds& LightWorldsProvider() { return g_lightWorlds; }
ITrafficLevel& TrafficLevelProvider() { return g_trafficView; }
IProximityLevel& ProximityLevelProvider() { return g_proximity; }
IMenuLayerRender& MenuLayerRenderProvider() { return g_menuLayerRender; }
