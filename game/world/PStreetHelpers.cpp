/*
 * Tracks how far a building has been broken up, wrecks what stands on its base when that gives
 * way, and supplies lookups shared by the street classes. PostInitOnce gathers joints, decals and
 * interior objects and registers for two physics events; OnEvent then feeds OnJointBroken and
 * OnPhysicsReset, which move the broken count and the damaged fraction. Crossing a fraction
 * collapses the base or throws the destruction event. The gameworld helpers lead from shapes,
 * groups and behaviours to char refs, actors and debris switches. FinalCleanup has to undo the
 * registrations while the handles are still filled.
 */
#include "game/world/NodeAs.h"
#include "game/world/PStreetHelpers.h"

#include <algorithm>
#include <cstring>

#include "core/PMath.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PObjEnumerator.h"
#include "engine/PSettings.h"
#include "game/world/IBuildingCampaign.h"
#include "game/world/WorldQueries.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCharacters.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "gfx/PMaterial.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxJoint.h"
#include "physics/vehicles/PPxVehicle.h"
#include "platform/px/PxPhysics.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PShape.h"

PNODE_DESCRIPTION(POstrelBuilding) {
  using T = POstrelBuilding;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_completeDestructionThreshold, &T::m_completeDestructionThreshold>(
          "CompleteDestructionThreshold")
          .Listed(0),
      Attr::Int<&T::m_percentageDamagedPoints, &T::m_percentageDamagedPoints>(
          "PercentageDamagedPoints")
          .Listed(1),
      Attr::Int<&T::m_completeDestructionPoints, &T::m_completeDestructionPoints>(
          "CompleteDestructionPoints")
          .Listed(2),
      Attr::Int<&T::m_percentageDamagedCoins, &T::m_percentageDamagedCoins>(
          "PercentageDamagedCoins")
          .Listed(3),
      Attr::Int<&T::m_completeDestructionCoins, &T::m_completeDestructionCoins>(
          "CompleteDestructionCoins")
          .Listed(4),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelBuilding",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(POstrelBuilding);

namespace {

using namespace gameworld;

// The model-character state of a killed character.
constexpr int kModelDead = 1;

// The names of the objects that show once a building is damaged.
constexpr const char* kInteriorPrefixes[] = {
    "basementGeo",         "floorGeo",          "columnGeo",          "wallBackGeo",
    "pasted__basementGeo", "staticBasementGeo", "staticBasementWalls"};

// The level's effect server of the name: a node of that name, or one of the layers' nodes whose
// full name it is.
PSpecialFXCharServer* FindEffectServer(PLevel* level, const char* name) {
  if (level == nullptr) {
    return nullptr;
  }
  if (auto* server = As<PSpecialFXCharServer>(level->GetDNodeByName(name))) {
    return server;
  }
  // The level-wide lookup goes first; after it the layers are tried in list order and the first
  // match wins.
  PArray<PLayerRef>& refs = level->GetLayerRefs();
  for (int i = 0; i < refs.GetCount(); ++i) {
    PLayer* layer = refs[i] != nullptr ? refs[i]->GetLayer() : nullptr;
    if (auto* server =
            layer != nullptr ? As<PSpecialFXCharServer>(layer->FindNodeByPath(name)) : nullptr) {
      return server;
    }
  }
  return nullptr;
}

}  // namespace

POstrelBuilding::POstrelBuilding() { SetFrameMoveMode(kFrameMoveFirst2); }

PNode* POstrelBuilding::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

float POstrelBuilding::VibrationStrength(int basementWeight) {
  // Weight 5 gives 0.4 + 4/8 * 0.6 = 0.7, which VibrationDuration turns into 1.05 s.
  return RemapClamped(float(basementWeight), 1.0f, 9.0f, 0.4f, 1.0f);
}

POCharRef* POstrelBuilding::GetCharRef() const {
  PCharacter* character = As<PCharacter>(m_character.Get());
  return character != nullptr ? character->GetCharRef() : nullptr;
}

// The stored fraction may run past 1, since joints can go on breaking after destruction: 25 breaks
// where 20 are needed store 1.25 and return 1.
float POstrelBuilding::GetDamagedFraction() const { return std::min(m_damagedFraction, 1.0f); }

// m_character and m_highlight must be set before SetHighlight, which reads both, and SortObjects
// must run before the fallback weight is chosen.
void POstrelBuilding::PostInitOnce(PDNode* group) {
  PLevel* level = GetCurrentLevel();
  m_jointBreakFX = FindEffectServer(level, kJointBreakFXServer);
  PGroup* character = As<PGroup>(group);
  m_character = character;
  if (character != nullptr) {
    for (int i = 0; i < character->GetDependencyNodeCount(); ++i) {
      PPxJoint* joint = As<PPxJoint>(character->GetDependencyNode(i));
      if (joint != nullptr && !m_joints.Contains(joint)) {
        m_joints.Add(joint);
        joint->RegisterEventIdListener(ePhysicsEvent::eJointBroken, this);
      }
    }
  }
  PCharacter* building = As<PCharacter>(group);
  m_basementWeight = 0;
  SortObjects(building != nullptr ? building->GetRootObject() : nullptr);
  // Without named basement parts the building counts as weight 2, a vibration strength of 0.475.
  if (m_basementWeight == 0) {
    m_basementWeight = 2;
  }
  // The threshold is a percentage of the joints: 50 with 40 joints needs 20 breaks. The result
  // need not be whole; 50 with 5 joints gives 2.5, so the third break is the one that passes 1.
  if (m_joints.GetCount() > 0) {
    m_jointsForDestruction = m_completeDestructionThreshold * float(m_joints.GetCount()) * 0.01f;
  }
  // The handle doubles as the record of the registration: while it holds a level physics no second
  // listener is added, and FinalCleanup deregisters through it.
  if (PLevelPhysics* physics = GetLevelPhysicsOf(level);
      physics != nullptr && As<PLevelPhysics>(m_listenedPhysics.Get()) == nullptr) {
    physics->RegisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
    m_listenedPhysics = physics;
  }
  const bool credits = BuildingCampaign().IsCreditsLocation();
  if (credits) {
    BuildingCampaign().AddCreditsBuilding(this);
  }
  m_highlight = character != nullptr ? character->GetMaterialByName(kHighlightMaterial) : nullptr;
  SetHighlight(credits ? 1.0f : 0.0f);
  JoinTargetList(group);
  PBehaviour::PostInitOnce(group);
}

// Sorts the objects by case-sensitive name prefix. The tests form a chain, so an object lands in
// one group at most, and an interior object must also have a shape. Two basement1x and one
// basement2x add up to 1 + 1 + 4 = 6.
void POstrelBuilding::SortObjects(PObject* root) {
  PObjEnumeratorOf<PObject> walk;
  walk.Start(root);
  while (PObject* object = walk.NextNode()) {
    const char* name = object->GetName();
    if (name == nullptr) {
      continue;
    }
    if (StartsWith(name, "baseDecal")) {
      m_baseDecals.Add(object);
    } else if (StartsWith(name, "basement1x")) {
      m_basementWeight += 1;
    } else if (StartsWith(name, "basement2x")) {
      m_basementWeight += 4;
    } else if (object->GetShape() != nullptr) {
      for (const char* prefix : kInteriorPrefixes) {
        if (StartsWith(name, prefix)) {
          m_interior.Add(object);
          break;
        }
      }
    }
  }
}

// Visibility and position are judged at the moment of the call, during initialisation; a building
// shown or moved into the rectangle later is not added by this.
void POstrelBuilding::JoinTargetList(PDNode* group) {
  PPlaceItemsAction* gameplay = As<PPlaceItemsAction>(GetPlaceItemsGameplay());
  PCharacter* character = As<PCharacter>(group);
  POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr;
  if (gameplay == nullptr || charRef == nullptr || charRef->GetVisible() == 0) {
    return;
  }
  const PBoundingBox& walkable = gameplay->GetWalkableRectangle();
  if (!walkable.Contains(charRef->GetWorldPositionValue())) {
    return;
  }
  // Without an action level location or its points HUD there is no list to join.
  BuildingCampaign().AddTargetBuilding(this);
}

void POstrelBuilding::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  if (GetSettings()->GetGamePause() == 0) {
    m_effectTimer += dt;
  }
}

int POstrelBuilding::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == ePhysicsEvent::kGroupId) {
    if (eventId == ePhysicsEvent::ePhysicsReset) {
      OnPhysicsReset();
      return 1;
    }
    if (eventId == ePhysicsEvent::eJointBroken) {
      OnJointBroken(As<PPxJoint>(sender));
      return 1;
    }
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter);
}

void POstrelBuilding::OnJointBroken(PPxJoint* joint) {
  PLevelPhysics* physics = As<PLevelPhysics>(m_listenedPhysics.Get());
  // Breaks while the level physics relaxes are dropped whole; otherwise joints that give way then
  // would count as damage.
  if (physics != nullptr && physics->IsRelaxing()) {
    return;
  }
  // Has to come before the increment below, since a count of zero is what marks the first break.
  if (m_brokenJointCount == 0) {
    ShowInteriorGeometry(true);
  }
  // Of several joints breaking in one frame at most one gets an effect, because the timer only
  // grows in FrameMove.
  if (m_effectTimer > kEffectInterval) {
    if (joint != nullptr) {
      joint->PlayFXOnPosition(As<PSpecialFXCharServer>(m_jointBreakFX.Get()));
    }
    m_effectTimer = 0.0f;
  }
  ++m_brokenJointCount;
  // The old fraction is kept so that a threshold acts only on the break that crosses it. With 20
  // breaks needed, the 14th (0.7) collapses the base and the 20th (1.0) throws the event; with 1
  // needed, a single break does both. Later breaks still raise the count but return here.
  const float old = m_damagedFraction;
  m_damagedFraction = float(m_brokenJointCount) / m_jointsForDestruction;
  if (old >= 1.0f) {
    return;
  }
  if (old < kBaseCollapseFraction && m_damagedFraction >= kBaseCollapseFraction) {
    CollapseBase(true);
  }
  if (m_damagedFraction >= 1.0f) {
    ThrowEventId(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::eBuildingCompletelyDestroyed,
                 this, nullptr);
    // The pad shakes by the building's weight, from where its last joint broke.
    if (POstrelCamera* camera = GetOstrelCamera(); camera != nullptr && joint != nullptr) {
      camera->VibrateByDistance(joint->GetWorldAnchor(), VibrationStrength(m_basementWeight),
                                VibrationDuration(m_basementWeight));
    }
  }
}

// Count and fraction must go back together: the zero count lets the next break reveal the
// interior, and the zero fraction re-arms both thresholds.
void POstrelBuilding::OnPhysicsReset() {
  m_damagedFraction = 0.0f;
  m_brokenJointCount = 0;
  CollapseBase(false);
  ShowInteriorGeometry(false);
}

// Showing gathers the visible entities over all decals, each once, and wrecks them only after the
// loop, so every query sees the scene before anything is set off. Without a scene the decals are
// shown but nothing is found. Hiding leaves the list empty, so WreckStanding does nothing.
void POstrelBuilding::CollapseBase(bool show) {
  PBaseArray<PDNode> standing;
  PLevelPhysics* physics = As<PLevelPhysics>(m_listenedPhysics.Get());
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  for (int i = 0; i < m_baseDecals.GetCount(); ++i) {
    PObject* decal = m_baseDecals.Get(i);
    if (decal == nullptr) {
      continue;
    }
    if (show && scene != nullptr) {
      // The box covers the decal's footprint and reaches 3 units up from its lowest point: x from
      // 2 to 6 gives centre 4 and half extent 2, and a lowest y of 0 gives centre 1.5 and half
      // extent 1.5.
      const PBoundingBox* box = decal->GetWorldBoundingBox();
      const PVec3 lo = box->GetMin();
      const PVec3 hi = box->GetMax();
      const PxBoxGeometry query((hi.x - lo.x) * 0.5f, 1.5f, (hi.z - lo.z) * 0.5f);
      const PxTransform pose(PxVec3((hi.x + lo.x) * 0.5f, lo.y + 1.5f, (hi.z + lo.z) * 0.5f));
      PxShape* hits[kMaxBaseShapes] = {};
      physics->LockScene();
      PxI32 count = scene->overlapMultiple(query, pose, hits, kMaxBaseShapes);
      physics->UnlockScene();
      // PhysX returns a negative count when the buffer overflows; the buffer is then full, so all
      // its entries are used and the surplus shapes are ignored.
      if (count < 0 || count > kMaxBaseShapes) {
        count = kMaxBaseShapes;
      }
      for (PxI32 h = 0; h < count; ++h) {
        POCharRef* charRef = CharRefOfShape(hits[h]);
        PDNode* entity =
            charRef != nullptr && charRef->GetVisible() != 0 ? charRef->GetEntity() : nullptr;
        if (entity != nullptr && standing.IndexOf(entity) < 0) {
          standing.Add(entity);
        }
      }
    }
    decal->SetVisibleIncludeChilds(show ? 1 : 0);
  }
  WreckStanding(standing);
}

// An entity gets the first treatment that fits, in the order of the checks. A vehicle in a state
// other than 1, or a blast that is no longer inactive, falls through to the later checks instead
// of ending the search.
void POstrelBuilding::WreckStanding(PBaseArray<PDNode>& entities) {
  for (PDNode* node : entities) {
    PEntity* entity = As<PEntity>(node);
    if (entity == nullptr) {
      continue;
    }
    if (PPxVehicle* vehicle = FirstBehaviour<PPxVehicle>(*entity);
        vehicle != nullptr && vehicle->GetStateIndex() == 1) {
      vehicle->SetStateIndex(2);
      continue;
    }
    POCharRef* charRef = As<POCharRef>(entity->GetCharRefNode());
    PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
    if (PPxExplosion* blast = FirstBehaviour<PPxExplosion>(*entity);
        blast != nullptr && blast->GetStateIndex() == PPxForceField::kInactive) {
      SetOffExplosive(character, *blast, false);
      continue;
    }
    if (PPedestrian* pedestrian = FirstBehaviour<PPedestrian>(*entity)) {
      pedestrian->SetStateIndex(kModelDead);
      continue;
    }
    // The sender is not told to broadcast: its switches are broken and it reacts to them as to any
    // other damage. They are collected first, so that breaking one cannot disturb the walk over
    // the tree.
    if (FirstBehaviour<PRadioSender>(*entity) != nullptr && character != nullptr) {
      PBaseArray<PDebrisSwitch> switches;
      CollectDebrisSwitches(character->GetRootObject(), switches);
      for (PDebrisSwitch* debris : switches) {
        debris->SwitchToDebris();
      }
    }
  }
}

void POstrelBuilding::ShowInteriorGeometry(bool show) {
  for (int i = 0; i < m_interior.GetCount(); ++i) {
    if (PObject* object = m_interior.Get(i)) {
      object->SetVisibleIncludeChilds(show ? 1 : 0);
    }
  }
}

namespace {

// Whether the shape draws triangles in the material. A model's geometries all list every
// material of the model, so the list alone says nothing: the triangles' material indexes do.
// A shape without geometry goes by its material list.
bool DrawsWith(PShape* shape, PMaterial* material) {
  PArray<PMaterial>& materials = *shape->GetMaterialArray();
  bool listed = false;
  for (int m = 0; m < materials.GetCount() && !listed; ++m) {
    listed = materials[m] == material;
  }
  RpGeometry* geometry = shape->GetGeometry();
  if (!listed || geometry == nullptr || geometry->GetTriangles() == nullptr) {
    return listed;
  }
  const RpTriangle* triangles = geometry->GetTriangles();
  for (int t = 0; t < geometry->GetNumTriangles(); ++t) {
    // The geometry holds RpMaterial objects while the marker is a PMaterial, so the two are
    // matched by name. Only the low byte of matIndex serves as the index.
    const RpMaterial* used = geometry->GetMaterial(triangles[t].matIndex & 0xff);
    if (used != nullptr && used->GetName() != nullptr &&
        std::strcmp(used->GetName(), material->GetName()) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

void POstrelBuilding::SetHighlight(float transparency) {
  PMaterial* material = As<PMaterial>(m_highlight.Get());
  PGroup* character = As<PGroup>(m_character.Get());
  if (material == nullptr) {
    return;
  }
  material->SetTransparency(transparency);
  // The w is read back after SetTransparency and written unchanged, so this sets only the colour.
  material->SetDiffuse(PVec4{1.0f, 1.0f, 0.0f, material->GetDiffuse().w});
  if (character == nullptr) {
    return;
  }
  PNodeHandleArray<PShape>& shapes = character->GetShapes();
  for (int i = 0; i < shapes.GetCount(); ++i) {
    PShape* shape = shapes.Get(i);
    PObject* owner = shape != nullptr ? shape->GetOwnerObject() : nullptr;
    if (owner == nullptr) {
      continue;
    }
    if (DrawsWith(shape, material)) {
      // The whole owner object is switched, including parts of it that draw in other materials.
      owner->SetVisible(transparency < 1.0f ? 1 : 0);
    }
  }
}

// Joints and level physics would otherwise keep this building as a listener after it is gone.
// Handles that read null are skipped.
void POstrelBuilding::FinalCleanup() {
  for (int i = 0; i < m_joints.GetCount(); ++i) {
    if (PDNode* joint = m_joints.Get(i)) {
      joint->DeregisterEventIdListener(ePhysicsEvent::eJointBroken, this);
    }
  }
  m_joints.Clear();
  if (PLevelPhysics* physics = As<PLevelPhysics>(m_listenedPhysics.Get())) {
    physics->DeregisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
  }
  m_listenedPhysics = nullptr;
  PBehaviour::FinalCleanup();
}

namespace gameworld {

bool StartsWith(const char* name, const char* prefix) {
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Adds a node before its descendants and appends without clearing the array. A null node adds
// nothing, which lets SetOffExplosive pass a null character.
void CollectActors(PDNode* node, PBaseArray<PPxActor>& out) {
  if (node == nullptr) {
    return;
  }
  if (PPxActor* actor = As<PPxActor>(node)) {
    out.Add(actor);
  }
  for (PDNode* child : node->GetChildren()) {
    CollectActors(child, out);
  }
}

void CollectDebrisSwitches(PObject* root, PBaseArray<PDebrisSwitch>& out) {
  PObjEnumeratorOf<PObject> walk;
  walk.Start(root);
  while (PObject* object = walk.NextNode()) {
    if (PDebrisSwitch* debris = As<PDebrisSwitch>(object)) {
      out.Add(debris);
    }
  }
}

// The entity's own char ref takes precedence; the group's serves a behaviour that has no entity or
// whose entity has no char ref.
POCharRef* OwnCharRef(PBehaviour* behaviour, PDNode* group) {
  auto* entity = dynamic_cast<PEntity*>(behaviour->GetBehaviourEntity());
  PObject* node = entity != nullptr ? entity->GetCharRefNode() : nullptr;
  if (POCharRef* charRef = node != nullptr ? node->AsCharRef() : nullptr) {
    return charRef;
  }
  auto* character = dynamic_cast<PCharacter*>(group);
  return character != nullptr ? character->GetCharRef() : nullptr;
}

// The caller's member flag records whether self is in the list, so a repeated call does nothing
// and adds and removes stay paired. When groupNode is not a PGroup the flag stays as it was, since
// nothing was added or removed.
void JoinGroupPostPhysics(PDNode* self, PDNode* groupNode, bool on, bool& member) {
  auto* group = As<PGroup>(groupNode);
  if (group == nullptr || on == member) {
    return;
  }
  if (on) {
    group->AddPostPhysicsNode(self);
  } else {
    group->RemovePostPhysicsNode(self);
  }
  member = on;
}

POCharRef* CharRefOfShape(PxShape* shape) {
  PPxActor* actor = PPxActor::FromPxShape(shape);
  PCharacter* owner = actor != nullptr ? As<PCharacter>(GetParentPGroup(actor)) : nullptr;
  return owner != nullptr ? owner->GetCharRef() : nullptr;
}

// Lowers the thresholds to 1e-6 and sets the trigger directly only when no actor was above that.
// Judged by the current threshold, an actor at 5 is lowered by the first call, and a second call
// finds nothing to lower and triggers the blast. With byInitialThreshold the test reads the
// initial value, not the one being lowered.
void SetOffExplosive(PCharacter* character, PPxExplosion& blast, bool byInitialThreshold) {
  PBaseArray<PPxActor> actors;
  CollectActors(character, actors);
  bool changed = false;
  for (PPxActor* actor : actors) {
    const float health = byInitialThreshold ? actor->GetInitialTouchForceThreshold()
                                            : actor->GetTouchForceThreshold();
    if (health > 1e-6f) {
      actor->SetTouchForceThreshold(1e-6f);
      changed = true;
    }
  }
  if (!changed) {
    blast.SetTrigger(1);
  }
}

}  // namespace gameworld
