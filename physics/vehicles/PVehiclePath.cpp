/*
 * Runs a path that vehicles follow and, when it recycles them, brings them back at its start. The
 * curve is built from placed markers or taken from a named scene object, and its ends give the
 * respawn transform. Vehicles enter through AddVehicle; one that reaches the end fades out, waits
 * hidden in a queue, and returns through Respawn with a fade-in. FrameMove advances the fades and
 * looks for wrecks, while FrameMovePhysics releases the queue one vehicle at a time. A list shared
 * per level keeps two paths from claiming the same vehicle for recycling.
 */
#include "physics/vehicles/PVehiclePath.h"

#include <algorithm>
#include <cmath>

#include "engine/PNodeDescription.h"
#include "core/PQuat.h"
#include "engine/PSettings.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/vehicles/PPathDriver.h"
#include "physics/vehicles/PPxVehicle.h"
#include "physics/vehicles/PPxWheel.h"
#include "physics/vehicles/PVehicleSupport.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/PCurve.h"
#include "scene/entities/PEntity.h"
#include "scene/nodes/PObjSwitch.h"
#include "engine/PEventTypes.h"
#include "scene/nodes/PGroup.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PObject.h"

using vehicles::Add;
using vehicles::kDebrisGroup;
using vehicles::Scale;
using vehicles::Sub;

namespace {

// Corner points after the root marker, and how far a chamfered corner's points lie from it.
constexpr int kMaxCornerPoints = 99;
constexpr float kCornerCut = 2.5f;

// Query word 0 of the respawn check: every group but 5, 10, 11, 12, 15 and 16.
constexpr PxU32 kRespawnQueryMask = 0xFFFE63DFu;

float Distance(const PVec3& a, const PVec3& b) {
  return Vec3Length(PVec3{a.x - b.x, a.y - b.y, a.z - b.z});
}

// Each recycling vehicle, in the list of the level it drives in; an entry whose level is gone
// is dropped when another level asks.
struct SLevelRecycled {
  PNodeHandle<PLevelPhysics> level;
  std::vector<PNodeHandle<PPxVehicle>> vehicles;
};
// Shared by all paths, so that a vehicle recycled by one path is not taken into another path's
// respawn list.
std::vector<SLevelRecycled> g_recycled;

}  // namespace

PNODE_DESCRIPTION(PVehiclePath) {
  using C = PVehiclePath;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&C::m_pathVelocity, &C::m_pathVelocity>("PathVelocity").Listed(1),
      Attr::Float<&C::m_pathWidth, &C::m_pathWidth>("PathWidth").Listed(2),
      Attr::String<&C::m_curveName, &C::m_curveName>("CurveName").Listed(3),
      Attr::Bool<&C::m_autoRespawn, &C::m_autoRespawn>("AutoRespawn").Listed(4),
      Attr::Bool<&C::m_addCornerPoints, &C::m_addCornerPoints>("AddCornerPoints").Listed(5),
      Attr::Float<&C::m_respawnDelay, &C::m_respawnDelay>("RespawnDelay").Listed(6),
      Script::Method<&C::m_pathVelocity>("GetPathVelocity"),
      Script::Action<&C::m_pathVelocity>("SetPathVelocity"),
      Script::Method<&C::m_curveName>("GetCurveName"),
      Script::Action<&C::m_curveName>("SetCurveName"),
      Script::Method<&C::m_pathWidth>("GetPathWidth"),
      Script::Action<&C::m_pathWidth>("SetPathWidth"),
      Script::Method<&C::m_addCornerPoints>("GetAddCornerPoints"),
      Script::Action<&C::m_addCornerPoints>("SetAddCornerPoints"),
      Script::Method<&C::m_autoRespawn>("GetAutoRespawn"),
      Script::Action<&C::m_autoRespawn>("SetAutoRespawn"),
      Script::Method<&C::m_respawnDelay>("GetRespawnDelay"),
      Script::Action<&C::m_respawnDelay>("SetRespawnDelay"),
  };
  static constexpr PClassDescription kDescription{.typeName = "VehiclePath", .rows = kRows};
};
PNODE_DEFINE(PVehiclePath);

// Null is refused up front, since handles whose node is gone also read as null and would otherwise
// match.
bool PVehiclePath::Holds(const VehicleList& list, PPxVehicle* vehicle) {
  return vehicle != nullptr &&
         std::any_of(list.begin(), list.end(), [&](const auto& h) { return h.Get() == vehicle; });
}

// Dead handles go along with the named vehicle, so passing nullptr is a plain purge of dead
// handles.
void PVehiclePath::Drop(VehicleList& list, PPxVehicle* vehicle) {
  list.erase(
      std::remove_if(list.begin(), list.end(),
                     [&](const auto& h) { return h.Get() == nullptr || h.Get() == vehicle; }),
      list.end());
}

// Finds the list of this path's level, adding an empty one on first use. The result refers into
// g_recycled, so use it before the next call, which may erase or add entries and move the lists.
PVehiclePath::VehicleList& PVehiclePath::LevelRecycled() {
  PLevelPhysics* level = GetMainGroupLevelPhysics();
  g_recycled.erase(std::remove_if(g_recycled.begin(), g_recycled.end(),
                                  [](const SLevelRecycled& e) { return e.level.Get() == nullptr; }),
                   g_recycled.end());
  for (SLevelRecycled& entry : g_recycled) {
    if (entry.level.Get() == level) {
      return entry.vehicles;
    }
  }
  g_recycled.push_back({level, {}});
  return g_recycled.back().vehicles;
}

// Counts live handles, so the result can be smaller than the list while it still holds vehicles
// that are gone.
int PVehiclePath::GetVehicleCount() const {
  return int(std::count_if(m_vehicles.begin(), m_vehicles.end(),
                           [](const auto& h) { return h.Get() != nullptr; }));
}

bool PVehiclePath::ContainsVehicle(PPxVehicle* vehicle) const { return Holds(m_vehicles, vehicle); }

void PVehiclePath::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  // With no curve name set, the path's own name serves as the name of the curve to look for.
  if (m_curveName.GetLength() == 0 && GetName() != nullptr) {
    m_curveName = GetName();
  }
  m_curve = nullptr;
  m_curveObject = nullptr;
  auto* entity = dynamic_cast<PEntity*>(GetEntity());
  PObject* root = entity != nullptr ? entity->GetCharRefNode() : nullptr;
  if (root != nullptr && group != nullptr) {
    // Placed as editor markers: a curve of its own through them.
    m_ownCurveObject = PObject::CreateNamed("vehiclePathCurveTrans");
    m_ownCurveObject->CreateFrame();
    // The curve must exist before the first AddCornerPoint, because RebuildCurve returns early
    // without one.
    m_curve = PCurve::Create("vehiclePathCurveShape");
    m_ownCurveObject->SetShape(m_curve);
    m_curveObject = m_ownCurveObject;
    group->AddChild(m_ownCurveObject);
    AddCornerPoint(0, root);
    // Markers are found by numbered name, and the search ends at the first gap: with points 1, 2
    // and 4 present, 4 is not picked up. RebuildCurve renumbers the names to keep them contiguous.
    for (int i = 1; i <= kMaxCornerPoints; ++i) {
      PString name;
      name.Format("%sCurvePoint%d", root->GetName(), i);
      PDNode* marker = group->GetChildByName(name.c_str());
      if (marker == nullptr || !marker->IsOfType(PObject::s_typeId)) {
        break;
      }
      AddCornerPoint(GetCornerPointCount(), static_cast<PObject*>(marker));
    }
    // The markers are editing aids, so they are hidden unless the editor level is being played.
    if (!vehicles::PlayingEditorLevel()) {
      for (const auto& corner : m_cornerPoints) {
        corner.Get()->SetVisible(0);
      }
    }
  }
  // The named curve is a fallback, looked up when no curve was built from markers.
  PDNode* node =
      m_curve == nullptr && group != nullptr ? group->GetChildByName(m_curveName.c_str()) : nullptr;
  if (node != nullptr && node->IsOfType(PObject::s_typeId)) {
    PShape* shape = static_cast<PObject*>(node)->GetShape();
    if (shape != nullptr && shape->IsOfType(PCurve::s_typeId)) {
      m_curve = static_cast<PCurve*>(shape);
      m_curveObject = static_cast<PObject*>(node);
    }
  }
  if (m_curve == nullptr) {
    return;
  }
  m_vehicles.clear();
  if (auto* pgroup = dynamic_cast<PGroup*>(group)) {
    // FinalCleanup takes the path off this list again.
    pgroup->AddPostPhysicsNode(this);
  }
  UpdateEnds();
}

// Refreshes what is derived from the curve's shape. The start has to be set first, as
// ComputeRespawnTransform uses it for both direction and position. Call this after any change to
// the curve, as RebuildCurve does.
void PVehiclePath::UpdateEnds() {
  if (m_curve == nullptr) {
    return;
  }
  m_curve->GetWorldPointAtDistance(m_start, 0.0f);
  m_curve->GetWorldPointAtDistance(m_end, m_curve->GetLength());
  m_closed = Distance(m_end, m_start) <= kClosedDistance;
  ComputeRespawnTransform();
}

// Returns null for an index out of range and also for a marker that no longer exists, so callers
// must check.
PObject* PVehiclePath::GetCornerPoint(int index) const {
  return index >= 0 && index < GetCornerPointCount() ? m_cornerPoints[std::size_t(index)].Get()
                                                     : nullptr;
}

// Lists the paths that have been given markers, so that a marker can be traced back to its path.
// AddCornerPoint fills it, and FindPathOfCornerPoint drops paths that are gone.
std::vector<PNodeHandle<PVehiclePath>>& PVehiclePath::MarkerPaths() {
  static std::vector<PNodeHandle<PVehiclePath>> paths;
  return paths;
}

// Gives the marker's place in path order, 0 being the root, or -1 for null and unknown markers.
int PVehiclePath::FindCornerPoint(const PObject* marker) const {
  for (int i = 0; marker != nullptr && i < GetCornerPointCount(); ++i) {
    if (m_cornerPoints[std::size_t(i)].Get() == marker) {
      return i;
    }
  }
  return -1;
}

PVehiclePath* PVehiclePath::FindPathOfCornerPoint(const PObject* marker) {
  std::vector<PNodeHandle<PVehiclePath>>& paths = MarkerPaths();
  // Purging first guarantees that the loop below can use each handle without a null check.
  std::erase_if(paths, [](const PNodeHandle<PVehiclePath>& h) { return h.Get() == nullptr; });
  for (const PNodeHandle<PVehiclePath>& h : paths) {
    if (h.Get()->FindCornerPoint(marker) >= 0) {
      return h.Get();
    }
  }
  return nullptr;
}

// Inserts a marker at a place in path order, listens for its removal, and rebuilds the curve. The
// path enters the marker registry once, however many markers it gets.
void PVehiclePath::AddCornerPoint(int index, PObject* marker) {
  if (marker == nullptr) {
    return;
  }
  std::vector<PNodeHandle<PVehiclePath>>& paths = MarkerPaths();
  if (std::none_of(paths.begin(), paths.end(), [this](const auto& h) { return h.Get() == this; })) {
    paths.emplace_back(this);
  }
  // An index past the end appends: with three markers, 10 becomes 3. A negative one inserts at the
  // front and so makes the marker the new root.
  index = std::clamp(index, 0, GetCornerPointCount());
  m_cornerPoints.insert(m_cornerPoints.begin() + index, PNodeHandle<PObject>(marker));
  marker->RegisterEventIdListener(eOCharRefEvent::eRemovedFromLayer, this);
  // The first marker shows as the path's start.
  for (int i = 0; i < GetCornerPointCount(); ++i) {
    auto* ref = dynamic_cast<POCharRef*>(GetCornerPoint(i));
    PDNode* look = ref != nullptr && ref->GetCharacter() != nullptr
                       ? ref->GetCharacter()->GetChildByName("markerSwitchGroup")
                       : nullptr;
    if (look != nullptr && look->IsOfType(PObjSwitch::s_typeId)) {
      static_cast<PObjSwitch*>(look)->SetWhich(i == 0 ? 1 : 0);
    }
  }
  RebuildCurve();
}

// Rebuilds the curve from the markers' current positions, after dropping markers that are gone.
// With no marker left it returns before touching the curve.
void PVehiclePath::RebuildCurve() {
  m_cornerPoints.erase(std::remove_if(m_cornerPoints.begin(), m_cornerPoints.end(),
                                      [](const auto& h) { return h.Get() == nullptr; }),
                       m_cornerPoints.end());
  if (m_curve == nullptr || m_cornerPoints.empty()) {
    return;
  }
  m_curve->Clear();
  const int count = GetCornerPointCount();
  const char* rootName = GetCornerPoint(0)->GetName();
  const PString root = rootName != nullptr ? rootName : "";
  for (int i = 0; i < count; ++i) {
    PObject* corner = GetCornerPoint(i);
    const PVec3 p = corner->GetPosition();
    // Names follow the order again after an insertion or removal, so the lookup in InitOnce meets
    // no gap. The root keeps its name, which is the prefix of the others.
    if (i >= 1) {
      PString name;
      name.Format("%sCurvePoint%d", root.c_str(), i);
      corner->SetName(name.c_str());
    }
    // The first and last markers have a neighbour on one side alone, so they go in unchanged and
    // the path's ends stay exactly on them.
    if (m_addCornerPoints == 0 || i == 0 || i == count - 1) {
      m_curve->AddPoint(p);
      continue;
    }
    // The corner chamfered: a point 2.5 towards each neighbour farther than that.
    for (PObject* neighbour : {GetCornerPoint(i - 1), GetCornerPoint(i + 1)}) {
      const PVec3 d = Sub(neighbour->GetPosition(), p);
      const float length = Vec3Length(d);
      // With the corner at the origin and a neighbour 10 away along x, the added point is (2.5, 0,
      // 0). The test also keeps the division below away from zero when two markers coincide.
      if (length > kCornerCut) {
        m_curve->AddPoint(Add(p, Scale(d, kCornerCut / length)));
      }
    }
  }
  UpdateEnds();
}

// Ends the listening before the handles are forgotten; afterwards there would be no way left to
// reach the markers.
void PVehiclePath::ReleaseCornerPoints() {
  for (const auto& corner : m_cornerPoints) {
    if (PObject* marker = corner.Get()) {
      marker->DeregisterEventIdListener(eOCharRefEvent::eRemovedFromLayer, this);
    }
  }
  m_cornerPoints.clear();
}

int PVehiclePath::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eOCharRefEvent::kGroupId && eventId == eOCharRefEvent::eRemovedFromLayer) {
    // The event may come from a node that is not one of this path's markers; such events go on to
    // the base class.
    auto listed = std::find_if(m_cornerPoints.begin(), m_cornerPoints.end(),
                               [&](const auto& h) { return h.Get() == sender; });
    if (listed == m_cornerPoints.end()) {
      return PBehaviour::OnEvent(groupId, eventId, sender, parameter);
    }
    sender->DeregisterEventIdListener(eOCharRefEvent::eRemovedFromLayer, this);
    // ReleaseCornerPoints empties the list and invalidates the iterator, so this branch must not
    // use it afterwards. Losing another marker just shortens the path, and the rest are
    // renumbered.
    if (listed == m_cornerPoints.begin()) {
      // The root went: the markers are no path any more.
      ReleaseCornerPoints();
      if (m_curve != nullptr) {
        m_curve->Clear();
      }
    } else {
      m_cornerPoints.erase(listed);
      RebuildCurve();
    }
    return 1;
  }
  return PBehaviour::OnEvent(groupId, eventId, sender, parameter);
}

// Builds a transform at the path's start that faces along the path. It stays the identity when the
// curve has fewer than two points, since there is no direction to take.
void PVehiclePath::ComputeRespawnTransform() {
  MatrixIdentity(m_respawn);
  if (m_curve == nullptr || m_curve->GetPointCount() <= 1) {
    return;
  }
  PVec3 ahead;
  // The direction comes from a point 1 unit along the curve, or from its end if the curve is
  // shorter. A path leaving (5, 0, 5) along +z yields the direction (0, 0, 1).
  m_curve->GetWorldPointAtDistance(ahead, std::min(1.0f, m_curve->GetLength()));
  PVec3 d{ahead.x - m_start.x, ahead.y - m_start.y, ahead.z - m_start.z};
  Vec3Normalize(d, d);
  MatrixFromAtVector(m_respawn, d);
  m_respawn.GetPos() = m_start;
}

// Spreads the recycled vehicles over the time one lap takes, plus a tenth. A length of 200 at
// velocity 10 with four vehicles gives 1.1 * 200 / 40 = 5.5. This overwrites the configured delay.
void PVehiclePath::UpdateRespawnDelay() {
  if (m_curve == nullptr) {
    return;
  }
  // An empty list counts as one vehicle, which avoids a division by zero.
  const int n = std::max<int>(1, int(m_autoRespawnList.size()));
  m_respawnDelay = 1.1f * m_curve->GetLength() / (float(n) * m_pathVelocity);
}

// Lists a vehicle on the path once and, on a recycling path, enrols it for respawning. A vehicle
// already enrolled here that comes back hidden is queued, unless it is queued or fading out
// already.
void PVehiclePath::AddVehicle(PPxVehicle* vehicle) {
  if (vehicle == nullptr || Holds(m_vehicles, vehicle)) {
    return;
  }
  m_vehicles.emplace_back(vehicle);
  if (!Recycles()) {
    return;
  }
  VehicleList& recycled = LevelRecycled();
  if (!Holds(m_autoRespawnList, vehicle)) {
    // The first path in the level to see the vehicle claims it. On other paths it still drives,
    // but they leave its respawn alone. Each claim shortens the delay, as more vehicles share the
    // lap.
    if (!Holds(recycled, vehicle)) {
      m_autoRespawnList.emplace_back(vehicle);
      recycled.emplace_back(vehicle);
      UpdateRespawnDelay();
    }
    return;
  }
  PObject* root = vehicle->GetCharRefRoot();
  if (!Holds(m_queue, vehicle) && !Holds(m_fadeOut, vehicle) && root != nullptr &&
      root->GetVisible() == 0) {
    QueueRespawn(vehicle);
  }
}

// Returns 1 when the vehicle was taken off the path, and 0 when it was not listed or stays listed
// to be recycled. Callers therefore cannot read 0 as a plain failure.
int PVehiclePath::RemoveVehicle(PPxVehicle* vehicle, int atEnd) {
  if (vehicle == nullptr || !Holds(m_vehicles, vehicle)) {
    return 0;
  }
  if (!Recycles() || atEnd == 0 || !IsAtEnd(vehicle)) {
    Drop(m_vehicles, vehicle);
    return 1;
  }
  // The end of a recycling path: the vehicle stays listed and fades out.
  vehicle->SetDriver(nullptr);
  vehicle->SetSteerAngle(0.0f);
  PObject* root = vehicle->GetCharRefRoot();
  // A fade-in still running is cancelled, or both fades would write the same factor in each frame.
  m_fadeIn.erase(
      std::remove_if(m_fadeIn.begin(), m_fadeIn.end(),
                     [&](const auto& h) { return h.Get() == nullptr || h.Get() == root; }),
      m_fadeIn.end());
  if (!Holds(m_fadeOut, vehicle)) {
    auto* charRef = dynamic_cast<POCharRef*>(root);
    m_fadeOut.emplace_back(vehicle);
    // The fade-out goes on from the current factor, so a vehicle still at 0.4 from its fade-in
    // does not jump. This list runs parallel to m_fadeOut, so entries must be added and erased in
    // both together.
    m_fadeOutFactor.push_back(charRef != nullptr ? charRef->GetFadeAwayFactor() : 0.0f);
  }
  return 0;
}

// Being near the end is not enough: the look-ahead point must also be nearer to the end than to
// the start. On a closed path, where the two lie close together, this stops a vehicle that has
// just started from counting as arrived.
bool PVehiclePath::IsAtEnd(PPxVehicle* vehicle) {
  if (vehicle == nullptr) {
    return false;
  }
  const PVec3 p = vehicle->GetLookAheadPoint();
  const float toEnd = Distance(m_end, p);
  return toEnd < kAtEndDistance && Distance(m_start, p) > toEnd;
}

void PVehiclePath::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  if (vehicles::PlayingEditorLevel() && !m_cornerPoints.empty()) {
    RebuildCurve();  // the markers may have been moved
  }
  // The pause holds back the wreck check and the fades, but not the curve rebuild above, so
  // markers can still be moved while paused.
  if (GetSettings()->GetGamePause() != 0) {
    return;
  }
  if (Recycles()) {
    for (int i = int(m_autoRespawnList.size()) - 1; i >= 0; --i) {
      PPxVehicle* vehicle = m_autoRespawnList[std::size_t(i)].Get();
      // Vehicles already on their way back are skipped, so what remains are wrecks that have not
      // been queued yet.
      if (vehicle == nullptr || Holds(m_queue, vehicle) || Holds(m_fadeOut, vehicle) ||
          vehicle->GetStateIndex() != PPxVehicle::kDestroyed) {
        continue;
      }
      // Back once no debris of the wreck is shown any more.
      bool debris = false;
      PCharacter* character =
          vehicle->GetBody() != nullptr ? vehicle->GetBody()->GetCharacter() : nullptr;
      for (int a = 0; character != nullptr && a < character->GetNumChildren() && !debris; ++a) {
        PDNode* child = character->GetChild(a);
        if (child != nullptr && child->IsOfType(PPxActor::s_typeId)) {
          auto* actor = static_cast<PPxActor*>(child);
          // One visible actor of the debris group among the body's character's children is enough
          // to put the respawn off to a later frame.
          debris = actor->GetGroup() == kDebrisGroup && actor->GetVisible() != 0;
        }
      }
      if (!debris) {
        QueueRespawn(vehicle);
      }
    }
  }
  // Runs backwards, so that erasing an entry does not shift those still to be visited. A factor of
  // 1 is fully faded and 0 fully shown, so a fade-in takes one unit of dt in total.
  for (int i = int(m_fadeIn.size()) - 1; i >= 0; --i) {
    auto* root = dynamic_cast<POCharRef*>(m_fadeIn[std::size_t(i)].Get());
    if (root == nullptr) {
      m_fadeIn.erase(m_fadeIn.begin() + i);
      continue;
    }
    const float factor = root->GetFadeAwayFactor() - dt;
    if (factor < 0.0f) {
      root->SetFadeAwayFactor(0.0f);
      m_fadeIn.erase(m_fadeIn.begin() + i);
    } else {
      root->SetFadeAwayFactor(factor);
    }
  }
  for (int i = int(m_fadeOut.size()) - 1; i >= 0; --i) {
    PPxVehicle* vehicle = m_fadeOut[std::size_t(i)].Get();
    if (vehicle == nullptr) {
      m_fadeOut.erase(m_fadeOut.begin() + i);
      m_fadeOutFactor.erase(m_fadeOutFactor.begin() + i);
      continue;
    }
    auto* root = dynamic_cast<POCharRef*>(vehicle->GetCharRefRoot());
    // A reference into the vector, so it must not be used after the erase below.
    float& factor = m_fadeOutFactor[std::size_t(i)];
    factor += dt;
    if (factor >= 1.0f) {
      if (root != nullptr) {
        root->SetFadeAwayFactor(1.0f);
      }
      m_fadeOut.erase(m_fadeOut.begin() + i);
      m_fadeOutFactor.erase(m_fadeOutFactor.begin() + i);
      // Queued once its fade entry is gone. QueueRespawn hides the vehicle, so the full fade-out
      // is what precedes its disappearance.
      QueueRespawn(vehicle);
    } else if (root != nullptr) {
      root->SetFadeAwayFactor(factor);
    }
  }
}

// Takes the vehicle out of play until the queue releases it: hidden, without a driver and back in
// its initial state, so that FrameMove no longer sees a wreck. Calling it again does not queue the
// vehicle twice.
void PVehiclePath::QueueRespawn(PPxVehicle* vehicle) {
  if (vehicle == nullptr) {
    return;
  }
  if (PObject* root = vehicle->GetCharRefRoot()) {
    root->SetVisible(0);
  }
  vehicle->SetStateIndex(PPxVehicle::kInit);
  vehicle->SetDriver(nullptr);
  if (!Holds(m_queue, vehicle)) {
    m_queue.emplace_back(vehicle);
  }
  // Hidden and moved one by one, because outside the editor level the wheel objects do not follow
  // their parent.
  for (int i = 0; i < 4; ++i) {
    PPxWheel* wheel = vehicle->GetWheel(i);
    if (wheel != nullptr && wheel->GetWheelObject() != nullptr) {
      wheel->GetWheelObject()->SetVisibleIncludeChilds(0);
      wheel->GetWheelObject()->SetWorldPosition(m_start);
    }
  }
}

// Lets at most one vehicle go per delay. The timer also runs while the queue is empty, so after a
// quiet spell the next queued vehicle is tried at once: with a delay of 5.5 and a timer at 20
// there is no further wait.
void PVehiclePath::FrameMovePhysics(float dt) {
  m_respawnTimer += dt;
  // Purges dead handles, so the front of the queue below is a live vehicle.
  Drop(m_queue, nullptr);
  if (m_queue.empty() || m_respawnTimer <= m_respawnDelay) {
    return;
  }
  PPxVehicle* first = m_queue.front().Get();
  if (IsRespawnAreaFree(first)) {
    m_queue.erase(m_queue.begin());
    Respawn(first);
  }
  // Reset after a blocked attempt too, so the same vehicle waits a full delay before its next try.
  m_respawnTimer = 0.0f;
}

// Tests whether the body's box, placed at the path's start, would touch anything there. Where
// nothing can be tested, for want of a scene, body or box, the answer is that the area is free.
bool PVehiclePath::IsRespawnAreaFree(PPxVehicle* vehicle) {
  PLevelPhysics* physics = GetMainGroupLevelPhysics();
  PPxActor* body = vehicle != nullptr ? vehicle->GetBody() : nullptr;
  if (physics == nullptr || physics->GetScene() == nullptr || body == nullptr) {
    return true;
  }
  PBoundingBox* box = body->GetShape() != nullptr ? body->GetShape()->GetLocalBoundingBox()
                                                  : body->GetLocalBoundingBox();
  if (box == nullptr) {
    return true;
  }
  const PVec3& lo = box->GetMin();
  const PVec3& hi = box->GetMax();
  PVec3 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  PVec3 half{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f};
  // The body's box placed with the respawn transform, as a world box.
  PBoundingBox placed;
  bool firstCorner = true;
  // The three low bits of i choose the sign on each axis: i = 5 is +x, -y, +z. Transforming all
  // eight corners gives a world box that encloses the rotated one, so the test errs on the large
  // side.
  for (int i = 0; i < 8; ++i) {
    PVec3 corner{centre.x + ((i & 1) ? half.x : -half.x), centre.y + ((i & 2) ? half.y : -half.y),
                 centre.z + ((i & 4) ? half.z : -half.z)};
    Vec3TransformPoint(corner, corner, m_respawn);
    if (firstCorner) {
      placed.SetPoint(corner);
      firstCorner = false;
    } else {
      placed.AddPoint(corner);
    }
  }
  const PVec3& wlo = placed.GetMin();
  const PVec3& whi = placed.GetMax();
  // PhysX needs box half extents above zero, so a flat box is given a minimal thickness.
  PxBoxGeometry geometry(std::max(1e-3f, (whi.x - wlo.x) * 0.5f),
                         std::max(1e-3f, (whi.y - wlo.y) * 0.5f),
                         std::max(1e-3f, (whi.z - wlo.z) * 0.5f));
  // No rotation is given, because the enclosing box is already aligned with the world axes.
  PxTransform pose(PxVec3((wlo.x + whi.x) * 0.5f, (wlo.y + whi.y) * 0.5f, (wlo.z + whi.z) * 0.5f));
  PxSceneQueryFilterData filter(PxFilterData(kRespawnQueryMask, 0, 0, 0),
                                PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
  PxShape* hit = nullptr;
  // One slot is enough for a yes or no. If more shapes overlap than fit, PhysX returns -1, which
  // is not 0 and so also counts as occupied.
  return physics->GetScene()->overlapMultiple(geometry, pose, &hit, 1, filter) == 0;
}

// Puts a queued vehicle back on the road at the path's start. It needs a path driver in the
// vehicle's group and does nothing without one. The body's initial pose is borrowed for the reset
// and put back afterwards.
void PVehiclePath::Respawn(PPxVehicle* vehicle) {
  if (vehicle == nullptr) {
    return;
  }
  PPathDriver* driver = nullptr;
  PDNode* group = vehicle->GetParentGroup();
  for (int i = 0; group != nullptr && i < group->GetNumChildren() && driver == nullptr; ++i) {
    PDNode* child = group->GetChild(i);
    if (child != nullptr && child->IsOfType(PPathDriver::s_typeId)) {
      driver = static_cast<PPathDriver*>(child);
    }
  }
  if (driver == nullptr) {
    return;
  }
  // A vehicle whose driver begins on another path is handed to that path, which lists it and
  // decides for itself about queueing it.
  if (driver->GetFirstPath() != nullptr && driver->GetFirstPath() != this) {
    if (Holds(m_vehicles, vehicle)) {
      Drop(m_vehicles, vehicle);
    }
    driver->GetFirstPath()->AddVehicle(vehicle);
    return;
  }
  PPxActor* body = vehicle->GetBody();
  // Saved because the initial pose is overwritten with the path's start for the reset below; later
  // resets must find the placed pose again.
  const PVec3 savedPosition = body != nullptr ? body->m_initialPosition : PVec3{0, 0, 0};
  const PQuat savedRotation = body != nullptr ? body->m_initialQuaternion : PQuat{0, 0, 0, 1};
  PObject* root = vehicle->GetCharRefRoot();
  if (body != nullptr) {
    body->m_initialPosition = m_respawn.GetPos();
    // The position is cleared in a copy, so the quaternion is taken from the rotation part and
    // m_respawn keeps its position.
    PMatrix rotation = m_respawn;
    rotation.GetPos() = PVec3{0, 0, 0};
    QuatFromMatrix(body->m_initialQuaternion, rotation);
  }
  vehicle->SetStateIndex(PPxVehicle::kNormal);
  vehicle->SetActive(true);
  if (auto* charRef = dynamic_cast<POCharRef*>(root)) {
    charRef->ResetState();
  } else if (PCharacter* character = body != nullptr ? body->GetCharacter() : nullptr) {
    character->ResetState();
  }
  if (body != nullptr && root != nullptr && body->GetFrame() != nullptr &&
      body->GetFrame()->GetFollowParent() == 0) {
    // A char ref's reset puts its actors back where the char ref placed them: the body goes
    // to the path's start from there.
    body->SetLocalMatrix(m_respawn);
    body->TeleportToNode();
  }
  driver->SetPacingParameter(0.0f);
  if (body != nullptr) {
    body->m_initialPosition = savedPosition;
    body->m_initialQuaternion = savedRotation;
  }
  // The path is handed over after the resets, so the driver starts on it with the vehicle already
  // in place.
  driver->SetPath(this);
  if (!Holds(m_vehicles, vehicle)) {
    m_vehicles.emplace_back(vehicle);
  }
  if (auto* charRef = dynamic_cast<POCharRef*>(root)) {
    // Starts fully faded, and FrameMove then counts the factor down to 0.
    charRef->SetFadeAwayFactor(1.0f);
    m_fadeIn.emplace_back(static_cast<PObject*>(charRef));
  }
}

// Forgets the vehicles without touching them. The level's shared list is cleared as well, which
// affects the other paths of the level: a vehicle may then be claimed by whichever path adds it
// first. The two fade-out lists must be emptied together.
void PVehiclePath::ResetPhysics() {
  m_vehicles.clear();
  m_autoRespawnList.clear();
  m_queue.clear();
  m_fadeIn.clear();
  m_fadeOut.clear();
  m_fadeOutFactor.clear();
  LevelRecycled().clear();
}

void PVehiclePath::FinalCleanup() {
  PBehaviour::FinalCleanup();
  ReleaseCornerPoints();
  PDNode* parent = GetParentGroup();
  if (auto* group = dynamic_cast<PGroup*>(parent)) {
    group->RemovePostPhysicsNode(this);
  }
  // Covers the curve object made from markers in InitOnce, which belongs to the path. It leaves
  // its group before it is deleted, so the group keeps no pointer to it. A curve found by name is
  // merely forgotten.
  if (m_ownCurveObject != nullptr) {
    if (m_ownCurveObject->GetParentGroup() != nullptr) {
      m_ownCurveObject->GetParentGroup()->RemoveChild(m_ownCurveObject);
    }
    m_ownCurveObject->FinalCleanup();
    delete m_ownCurveObject;
    m_ownCurveObject = nullptr;
  }
  // Cleared last, since m_curve may be the shape of the object deleted above.
  m_curve = nullptr;
  m_curveObject = nullptr;
}

// Without a target, a new node of the same name is created. A target of another type receives the
// base class's part alone. Curve, markers and vehicle lists are not carried over, as they come
// from the target's own InitOnce and AddVehicle.
PNode* PVehiclePath::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PBehaviour::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto& to = static_cast<PVehiclePath&>(*target);
    to.m_pathVelocity = m_pathVelocity;
    to.m_curveName = m_curveName;
    to.m_pathWidth = m_pathWidth;
    to.m_autoRespawn = m_autoRespawn;
    to.m_respawnDelay = m_respawnDelay;
  }
  return target;
}
