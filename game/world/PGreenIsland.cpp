/*
 * Takes a patch of city through a timed change into a park, and back to CITY on a physics reset.
 * Set-up queries the physics scene once with the targets' boxes and sorts the characters found
 * into handle lists of green char refs, shapes, buildings and debris switches; the later steps
 * walk those lists. Events start the change and report dead green actors, FrameMove drives the
 * fade by state time, and PostPhysicsUpdate drives the wait, the tree growth and the regrowth. A
 * knocked-down char ref moves from the growing list to the regrowth list and back. Each tree's
 * sinking and rising is kept in a PGreenTree stored as user data on its char ref.
 */
#include "game/world/PGreenIsland.h"

#include <algorithm>
#include <cstring>

#include "audio/PAudioMaster.h"
#include "audio/PVoiceInfo.h"
#include "core/PRandom.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodePlain.h"
#include "engine/PSettings.h"
#include "game/world/IBuildingCampaign.h"
#include "game/world/PStreetHelpers.h"
#include "game/world/WorldQueries.h"
#include "gfx/PMaterial.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "physics/vehicles/PPxVehicle.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PShape.h"

using namespace gameworld;

namespace {

constexpr const char* kTreeCharacter = "tree";

// The length test keeps the pointer from starting before the name. For "oak_fadeOut" and
// "fadeOut", n is 11 and k is 7, so the comparison starts at index 4. Neither argument may be
// null.
bool EndsWith(const char* name, const char* suffix) {
  const std::size_t n = std::strlen(name);
  const std::size_t k = std::strlen(suffix);
  return n >= k && std::strcmp(name + n - k, suffix) == 0;
}

// Whether the entity or the character carries a vehicle.
bool HasVehicle(POCharRef* charRef) { return FirstBehaviourOf<PPxVehicle>(charRef) != nullptr; }

// The lookup goes by PGreenTree's type id, which is what the static_cast relies on. The char ref
// must not be null; the result is null for one that was given no grower.
PGreenTree* TreeOf(POCharRef* charRef) {
  return static_cast<PGreenTree*>(charRef->GetCharRefUserDataByType(PGreenTree::s_typeId));
}

// The character's actors back to where they started (a knocked-down object is rebuilt).
void ResetCharacterPhysics(POCharRef* charRef) {
  PCharacter* character = charRef->GetCharacter();
  if (character == nullptr) {
    return;
  }
  for (IPxObject* actor : character->GetActors()) {
    if (actor != nullptr) {
      actor->ResetPhysics();
    }
  }
}

// Keeps a list free of nulls and duplicates, so callers can pass an unchecked handle value or add
// the same node again.
template <class T>
void AppendOnce(PNodeHandleArray<T>& list, T* node) {
  if (node != nullptr && !list.Contains(node)) {
    list.Add(node);
  }
}

template <class T>
void RemoveFrom(PNodeHandleArray<T>& list, T* node) {
  // Runs backwards so that RemoveAt does not shift an entry not yet looked at.
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    if (list.Get(i) == node) {
      list.RemoveAt(i);
    }
  }
}

}  // namespace

// --- tree ---

PNODE_PLAIN_DEFINE(PGreenTree, PNode, "GreenTree");

PPxActor* PGreenTree::GetIntactActor() const { return As<PPxActor>(m_intactActor.Get()); }

// Must run while the tree stands at its final place, because the actor's current y becomes the
// target height. The character's parts are looked up by name, and a part that is not found is
// skipped here and in Reset and Grow.
void PGreenTree::Setup(POCharRef* charRef, float duration) {
  m_charRef = charRef;
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  if (character == nullptr) {
    return;
  }
  m_intactActor = As<PPxActor>(character->GetObjectByName("intactActor"));
  m_glueJoint = As<PPxJoint>(character->GetDependencyNodeByName("glueBox"));
  if (auto* geometry = dynamic_cast<PObject*>(character->GetObjectByName("intactGeoLOD"))) {
    const float across = RandomFloat(0.85f, 1.15f);
    const float up = RandomFloat(0.85f, 1.15f);
    geometry->SetScale(PVec3{across, up, across});
  }
  // Without a box the height stays 0: Reset then sinks the tree by nothing and the first Grow
  // reports arrival.
  if (PBoundingBox* box = charRef->GetWorldBoundingBox()) {
    m_height = box->GetMax().y - box->GetMin().y;
  }
  if (PPxActor* actor = GetIntactActor()) {
    m_targetHeight = actor->GetPosition().y;
  }
  // A height of 6 and a duration of 3 give 2 units per second. A duration of 0 or less avoids the
  // division and makes the growth last one second.
  m_growthSpeed = duration > 0.0f ? m_height / duration : m_height;
}

void PGreenTree::Reset() {
  PPxActor* actor = GetIntactActor();
  if (actor == nullptr) {
    return;
  }
  // The actor goes kinematic and the glue is switched off before the move, so neither the
  // simulation nor the joint works against the new position.
  actor->SetKinematic(1);
  if (auto* glue = As<PPxJoint>(m_glueJoint.Get())) {
    glue->SetEnabled(0);
  }
  // With a target height of 1 and a height of 6 the actor starts at y = -5. Grow later changes y
  // alone and keeps the x and z set here.
  actor->SetPosition(PVec3{0.0f, m_targetHeight - m_height, 0.0f});
  actor->PushPoseToPhysics();
}

// A missing actor counts as arrived, so the island drops the entry instead of retrying it on each
// step. From y = -5 at 2 units per second, a dt of 0.5 moves the actor to -4.
bool PGreenTree::Grow(float dt) {
  PPxActor* actor = GetIntactActor();
  if (actor == nullptr) {
    return true;
  }
  const PVec3 at = actor->GetPosition();
  // The clamp makes the last step land exactly on the target height, which is what the test below
  // needs to see the tree as arrived.
  const float y = std::min(at.y + m_growthSpeed * dt, m_targetHeight);
  actor->SetPosition(PVec3{at.x, y, at.z});
  actor->PushPoseToPhysics();
  if (y < m_targetHeight) {
    return false;
  }
  // The glue comes back only now, at the target height; enabled earlier, it would hold a tree that
  // is still rising.
  actor->SetKinematic(0);
  actor->RefreshPhysics();
  if (auto* glue = As<PPxJoint>(m_glueJoint.Get())) {
    glue->SetEnabled(1);
  }
  return true;
}

// --- island ---

PNODE_PLAIN_DEFINE(PGreenIsland, PStateMachine, "GreenIsland");

PGreenIsland::PGreenIsland() {
  // The names are added in the order of the State enum, whose values are used as state indices. A
  // new state has to go into both at the same position.
  for (const char* state :
       {"PGreenIsland::CITY", "PGreenIsland::GREEN_FADE_WAIT", "PGreenIsland::GREEN_FADE",
        "PGreenIsland::GREEN_FINISH", "PGreenIsland::GREEN_DESTROYED"}) {
    AddState(state);
  }
}

PGreenIsland::~PGreenIsland() = default;

void PGreenIsland::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  // In an editor level nothing is collected, hidden or registered.
  if (PlayingEditorLevel()) {
    return;
  }
  if (PAudioMaster* audio = GetAudioMaster()) {
    m_greening = audio->GetVoiceInfo("greening");
  }
  // The island's own char ref serves as an outline too. It is hidden, and its initial visibility
  // is cleared with it.
  if (POCharRef* own = OwnCharRef(this, group)) {
    AddTarget(own);
    own->SetVisible(0);
    own->SetInitialVisibility(0);
  }
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  if (physics == nullptr || physics->GetScene() == nullptr) {
    return;
  }
  Collect(group);
  if (m_buildings.GetCount() > 0) {
    ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eGreenIslandCreated, this,
                 nullptr);
  }
  // Collect has to come first: entering CITY resets the look and sinks the trees by walking the
  // lists it fills.
  SetStateIndex(CITY);
  // The handle doubles as a marker that the listener is registered, so it is not added twice and
  // FinalCleanup knows what to leave. The post-physics group below works the same way.
  if (m_physics.Get() == nullptr) {
    physics->RegisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
    m_physics = physics;
  }
  if (auto* parent = dynamic_cast<PGroup*>(GetParentGroup());
      parent != nullptr && m_postPhysicsGroup.Get() == nullptr) {
    parent->AddPostPhysicsNode(this);
    m_postPhysicsGroup = parent;
  }
}

// Relies on PostInitOnce having checked that the level physics and its scene exist.
void PGreenIsland::Collect(PDNode* group) {
  auto* physics = GetLevelPhysicsOf(GetCurrentLevel());
  PxScene* scene = physics->GetScene();
  PBaseArray<POCharRef> candidates;
  std::vector<PxShape*> hits(kMaxShapes);
  for (PNode* target : GetTargets()) {
    auto* outline = dynamic_cast<PObject*>(target);
    if (outline == nullptr) {
      continue;
    }
    outline->SetVisible(0);
    const PBoundingBox* box = outline->GetWorldBoundingBox();
    if (box == nullptr) {
      continue;
    }
    const PVec3 lo = box->GetMin();
    const PVec3 hi = box->GetMax();
    // PhysX boxes take half extents around a centre: x from 10 to 30 becomes a half extent of 10
    // at centre 20.
    const PxBoxGeometry query((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);
    const PxTransform pose(
        PxVec3((hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f));
    // The scene lock covers only the query; the hits are evaluated after it is released.
    physics->LockScene();
    PxI32 count = scene->overlapMultiple(query, pose, hits.data(), kMaxShapes);
    physics->UnlockScene();

    // PhysX returns a negative count when the buffer overflows. The buffer is full in that case,
    // so all kMaxShapes entries are used and further hits are left out.
    if (count < 0 || count > kMaxShapes) {
      count = kMaxShapes;
    }
    for (PxI32 h = 0; h < count; ++h) {
      POCharRef* charRef = CharRefOfShape(hits[std::size_t(h)]);
      // One character can own several of the hit shapes, and outlines can overlap, so a char ref
      // is taken once. Anything with a vehicle is left out.
      if (charRef == nullptr || candidates.IndexOf(charRef) >= 0 || HasVehicle(charRef)) {
        continue;
      }
      candidates.Add(charRef);
    }
  }
  for (POCharRef* candidate : candidates) {
    TakeCandidate(candidate);
  }
}

// Sorts one char ref into the lists. The tests are independent, so the same candidate can be a
// green thing, supply fading shapes and count as a building.
void PGreenIsland::TakeCandidate(POCharRef* candidate) {
  PCharacter* character = candidate->GetCharacter();
  if (character == nullptr) {
    return;
  }
  const bool tree = std::strcmp(character->GetName(), kTreeCharacter) == 0;
  if (tree || StartsWith(candidate->GetName(), "green")) {
    AppendOnce(m_greenCharRefs, candidate);
    PBaseArray<PPxActor> actors;
    CollectActors(character, actors);
    for (PPxActor* actor : actors) {
      // m_heardActors prevents a second registration and tells FinalCleanup which actors to
      // deregister from.
      if (!m_heardActors.Contains(actor)) {
        m_heardActors.Add(actor);
        actor->RegisterEventIdListener(ePhysicsEvent::eActorHealthChanged, this);
      }
    }
    if (tree && TreeOf(candidate) == nullptr) {
      auto* grower = new PGreenTree;
      candidate->AddUserData(grower, 1);
      // The longest growth, 4 seconds, equals kFadeTime, while the random duration keeps the trees
      // from rising in step.
      grower->Setup(candidate, RandomFloat(2.0f, 4.0f));
    }
  }
  PArray<PMaterial>& materials = character->GetMaterials();
  for (int m = 0; m < materials.GetCount(); ++m) {
    PMaterial* material = materials[m];
    const char* name = material != nullptr ? material->GetName() : nullptr;
    if (name == nullptr) {
      continue;
    }
    // The end of the material name picks the list, with case mattering. Materials with another
    // ending are left untouched.
    PNodeHandleArray<PShape>* list = EndsWith(name, "fadeOut")  ? &m_fadeOut
                                     : EndsWith(name, "fadeIn") ? &m_fadeIn
                                     : EndsWith(name, "hide")   ? &m_hide
                                                                : nullptr;
    if (list == nullptr) {
      continue;
    }
    const PArray<PShape>& shapes = material->GetShapes();
    for (int s = 0; s < shapes.GetCount(); ++s) {
      PShape* shape = shapes[s];
      if (shape != nullptr && shape->GetMerged() == 0) {
        AppendOnce(*list, shape);
      }
    }
    // Its own material: a fade never reaches what shares one with it.
    material->SetTextureTransformFlag(1);
  }
  POstrelBuilding* building = FirstBehaviourOf<POstrelBuilding>(candidate);
  // Only buildings that are not the campaign's targets are counted, and only in an action
  // location. Elsewhere m_buildings stays empty.
  if (building != nullptr && BuildingCampaign().IsActionLocation() &&
      !BuildingCampaign().IsTargetBuilding(building) && !m_buildings.Contains(building)) {
    building->RegisterEventIdListener(eOstrelPointsEvent::eBuildingCompletelyDestroyed, this);
    m_buildings.Add(building);
  }
  // Trees keep their debris switches out of the list, so GREEN_DESTROYED does not break them.
  if (!tree) {
    PBaseArray<PDebrisSwitch> switches;
    CollectDebrisSwitches(character->GetRootObject(), switches);
    for (PDebrisSwitch* debris : switches) {
      AppendOnce(m_debrisSwitches, debris);
    }
  }
}

void PGreenIsland::FinalCleanup() {
  // The handles can be null by now, so each sender is checked before its listener is removed.
  for (int i = 0; i < m_buildings.GetCount(); ++i) {
    if (PBehaviour* building = m_buildings.Get(i)) {
      building->DeregisterEventIdListener(eOstrelPointsEvent::eBuildingCompletelyDestroyed, this);
    }
  }
  for (int i = 0; i < m_heardActors.GetCount(); ++i) {
    if (PPxActor* actor = m_heardActors.Get(i)) {
      actor->DeregisterEventIdListener(ePhysicsEvent::eActorHealthChanged, this);
    }
  }
  m_heardActors.Clear();
  if (PDNode* physics = m_physics.Get()) {
    physics->DeregisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
  }
  m_physics = nullptr;
  if (auto* group = dynamic_cast<PGroup*>(m_postPhysicsGroup.Get())) {
    group->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup = nullptr;
  PStateMachine::FinalCleanup();
}

// A transparency of 0 is opaque and 1 is fully clear. With priority set, any value below 1 gives
// kFadePriority, 0 included; exactly 1 gives 0 unless the material's name starts with "greenMat".
void PGreenIsland::SetShapesFade(PNodeHandleArray<PShape>& shapes, bool visible, float transparency,
                                 bool priority) {
  for (int i = 0; i < shapes.GetCount(); ++i) {
    PShape* shape = shapes.Get(i);
    if (shape == nullptr) {
      continue;
    }
    PMaterial* material = shape->GetMainMaterial();
    if (material != nullptr) {
      material->SetTransparency(transparency);
    }
    const bool green = material != nullptr && StartsWith(material->GetName(), "greenMat");
    const int alpha = transparency < 1.0f || green ? kFadePriority : 0;
    // Visibility is set on the owning object, so other shapes of that object show or hide with it.
    if (PObject* owner = shape->GetOwnerObject()) {
      owner->SetVisible(visible ? 1 : 0);
    }
    if (priority) {
      shape->SetAlphaPriority(alpha);
    }
  }
}

void PGreenIsland::ShowGreen() {
  for (int i = 0; i < m_greenCharRefs.GetCount(); ++i) {
    if (POCharRef* charRef = m_greenCharRefs.Get(i)) {
      charRef->SetVisible(1);
      charRef->SetFadeAwayFactor(0.0f);
    }
  }
}

void PGreenIsland::ResetToCity() {
  for (int i = 0; i < m_greenCharRefs.GetCount(); ++i) {
    if (POCharRef* charRef = m_greenCharRefs.Get(i)) {
      charRef->SetVisible(0);
      charRef->SetInitialVisibility(0);
      charRef->SetFadeAwayFactor(1.0f);
    }
  }
  SetShapesFade(m_fadeIn, false, 1.0f, true);
  SetShapesFade(m_fadeOut, true, 0.0f, false);
  SetShapesFade(m_hide, true, 0.0f, false);
  // The actors are put back first and the trees sunk second. The other way round, the actor reset
  // would lift a sunken tree back to its starting place.
  for (int i = 0; i < m_greenCharRefs.GetCount(); ++i) {
    if (POCharRef* charRef = m_greenCharRefs.Get(i)) {
      ResetCharacterPhysics(charRef);
      if (PGreenTree* tree = TreeOf(charRef)) {
        tree->Reset();
      }
    }
  }
  m_growing.Clear();
  m_regrowth.Clear();
}

void PGreenIsland::OnStateChanged() {
  PStateMachine::OnStateChanged();
  switch (GetStateIndex()) {
    case CITY:
      ResetToCity();
      break;
    case GREEN_FADE:
      if (auto* voice = dynamic_cast<PVoiceInfo*>(m_greening.Get())) {
        voice->PlayRandomSound();
      }
      ShowGreen();
      SetShapesFade(m_fadeIn, true, 1.0f, true);
      SetShapesFade(m_fadeOut, true, 0.0f, false);
      // Sent as the fade begins, not when it is complete.
      ThrowEventId(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::eIslandTurnedGreen, this,
                   nullptr);
      for (int i = 0; i < m_greenCharRefs.GetCount(); ++i) {
        AppendOnce(m_growing, m_greenCharRefs.Get(i));
      }
      break;
    case GREEN_FINISH:
      ShowGreen();
      // Sets the end values exactly, since the last fade frame usually stops short: at 3.9 seconds
      // the factor is still 0.975.
      SetShapesFade(m_fadeIn, true, 0.0f, true);
      SetShapesFade(m_fadeOut, false, 0.0f, false);
      SetShapesFade(m_hide, false, 0.0f, false);
      break;
    case GREEN_DESTROYED:
      for (int i = 0; i < m_debrisSwitches.GetCount(); ++i) {
        PDebrisSwitch* debris = m_debrisSwitches.Get(i);
        // Only switches that are visible at this moment break; hidden ones stay as they are.
        if (debris != nullptr && debris->GetVisible() != 0) {
          debris->SwitchToDebris();
        }
      }
      break;
    default:
      break;
  }
}

int PGreenIsland::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == eOstrelPointsEvent::eBuildingCompletelyDestroyed) {
    ++m_destroyedBuildings;
    // With three buildings the third event starts the wait. Outside a mission location the events
    // are counted but the state stays.
    if (m_destroyedBuildings == m_buildings.GetCount() && BuildingCampaign().IsMissionLocation()) {
      SetStateIndex(GREEN_FADE_WAIT);
    }
    return 1;
  }
  if (eventId == ePhysicsEvent::ePhysicsReset) {
    ResetPhysicsState();
    return 0;
  }
  // Health matters only once the fade is over; earlier reports go straight to the base class.
  if (eventId == ePhysicsEvent::eActorHealthChanged && parameter != nullptr &&
      (GetStateIndex() == GREEN_FINISH || GetStateIndex() == GREEN_DESTROYED)) {
    PFloatEventParameter* health = parameter->AsFloatParameter();
    auto* character =
        sender != nullptr ? dynamic_cast<PCharacter*>(sender->GetParentGroup()) : nullptr;
    POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr;
    if (health != nullptr && health->GetValue() <= 0.01f && charRef != nullptr) {
      // Leaving the growing list keeps Grow from raising a tree while it fades away.
      AppendOnce(m_regrowth, charRef);
      RemoveFrom(m_growing, charRef);
    }
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

void PGreenIsland::FrameMove(float dt) {
  // Returning before the base call also holds back the state machine's own frame work during a
  // pause.
  if (GetSettings()->GetGamePause() != 0) {
    return;
  }
  PStateMachine::FrameMove(dt);
  const float s = GetStateTime();
  if (GetStateIndex() == GREEN_FADE) {
    if (s <= kFadeTime) {
      // One second into the fade a is 0.25, so the fade-in shapes are at transparency 0.75 and the
      // fade-out shapes at 0.25.
      const float a = s * (1.0f / kFadeTime);
      SetShapesFade(m_fadeIn, true, 1.0f - a, true);
      SetShapesFade(m_fadeOut, true, a, false);
    } else {
      SetStateIndex(GREEN_FINISH);
    }
  } else if (GetStateIndex() == GREEN_FINISH && s > kFinishTime) {
    SetStateIndex(GREEN_DESTROYED);
  }
}

void PGreenIsland::PostPhysicsUpdate(float dt) {
  const int state = GetStateIndex();
  if (state == GREEN_FADE_WAIT) {
    if (GetStateTime() >= kWaitTime) {
      SetStateIndex(GREEN_FADE);
    }
    return;
  }
  if (state != GREEN_FADE && state != GREEN_FINISH && state != GREEN_DESTROYED) {
    return;
  }
  // An entry leaves when its tree reports arrival, hence the backward loop. Growth goes on through
  // GREEN_FINISH and GREEN_DESTROYED, which lets regrown trees rise at any later time.
  for (int i = m_growing.GetCount() - 1; i >= 0; --i) {
    POCharRef* charRef = m_growing.Get(i);
    PGreenTree* tree = charRef != nullptr ? TreeOf(charRef) : nullptr;
    if (tree != nullptr && tree->Grow(dt)) {
      m_growing.RemoveAt(i);
    }
  }
  for (int i = m_regrowth.GetCount() - 1; i >= 0; --i) {
    POCharRef* charRef = m_regrowth.Get(i);
    if (charRef == nullptr) {
      m_regrowth.RemoveAt(i);
      continue;
    }
    // The factor gains dt per step, so a thing fades away in one second: 50 steps at a dt of 0.02.
    const float f = std::min(charRef->GetFadeAwayFactor() + dt, 1.0f);
    charRef->SetFadeAwayFactor(f);
    if (f >= 1.0f) {
      m_regrowth.RemoveAt(i);
      // The growing list was already walked in this step, so the tree makes its first move in the
      // next one. The factor returns to 0 to show the thing again.
      AppendOnce(m_growing, charRef);
      charRef->SetFadeAwayFactor(0.0f);
      ResetCharacterPhysics(charRef);
      // A tree is rebuilt below the ground, so it grows again.
      if (PGreenTree* tree = TreeOf(charRef)) {
        tree->Reset();
      }
    }
  }
}

void PGreenIsland::ResetPhysicsState() {
  // In CITY the reset is called directly, so a physics reset restores the look and the trees even
  // without a change of state. Clearing the count makes every building count anew.
  if (GetStateIndex() != CITY) {
    SetStateIndex(CITY);
  } else {
    ResetToCity();
  }
  m_destroyedBuildings = 0;
}

// The counts include entries whose node is gone; these print with an empty name. The returned
// pointer comes from text, so it is only good while text is left unchanged.
const char* PGreenIsland::DumpInto(PString& text) {
  PStateMachine::DumpInto(text);
  text.AppendFormat("Targets (%d)\n", GetTargets().GetCount());
  for (PNode* target : GetTargets()) {
    text.AppendFormat("\t%s\n", target != nullptr ? target->GetName() : "");
  }
  text.AppendFormat("Fade In Charrefs (%d)\n", m_greenCharRefs.GetCount());
  for (int i = 0; i < m_greenCharRefs.GetCount(); ++i) {
    POCharRef* charRef = m_greenCharRefs.Get(i);
    text.AppendFormat("\t%s\n", charRef != nullptr ? charRef->GetName() : "");
  }
  const auto shapes = [&text](const char* title, PNodeHandleArray<PShape>& list) {
    text.AppendFormat("%s (%d)\n", title, list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
      PShape* shape = list.Get(i);
      PDNode* group = shape != nullptr ? shape->GetParentGroup() : nullptr;
      text.AppendFormat("\t%s (in %s)\n", shape != nullptr ? shape->GetName() : "",
                        group != nullptr ? group->GetName() : "");
    }
  };
  shapes("Fade In Shapes", m_fadeIn);
  shapes("Fade Out Shapes", m_fadeOut);
  shapes("Hide Shapes", m_hide);
  text.AppendFormat("Buildings (%d)\n", m_buildings.GetCount());
  for (int i = 0; i < m_buildings.GetCount(); ++i) {
    PBehaviour* building = m_buildings.Get(i);
    PDNode* group = building != nullptr ? building->GetParentGroup() : nullptr;
    text.AppendFormat("\t%s (in %s)\n", building != nullptr ? building->GetName() : "",
                      group != nullptr ? group->GetName() : "");
  }
  return text.c_str();
}
