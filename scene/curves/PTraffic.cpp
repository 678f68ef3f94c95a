/*
 * Moves cars around closed curves from one shared traffic time. A way's PreInitOnce finds its
 * curve and joins the manager, cars then attach to the way, and its PostInitOnce gives each car a
 * phase and a schedule task. Each PLevelTraffic::Update rates the cars of visible ways by
 * distance, advances the scheduler and the time, and has those ways place their cars. A car's
 * place is worked out afresh from phase and time, so one that skips frames loses no ground.
 */
#include "scene/curves/PTraffic.h"

#include <cmath>

#include "core/PRandom.h"
#include "engine/PNodeDescription.h"
#include "engine/game/PScheduleTask.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/curves/PMotionPath.h"

PNODE_DESCRIPTION(PLevelTraffic) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&PLevelTraffic::GetTrafficSpeed, &PLevelTraffic::SetTrafficSpeed>("TrafficSpeed"),
      Attr::Float<&PLevelTraffic::GetTrafficSpeedSmooth, &PLevelTraffic::SetTrafficSpeedSmooth>(
          "TrafficSpeedSmooth"),
      Script::Method<&PLevelTraffic::GetTrafficSpeedSmooth>("GetTrafficSpeedSmooth"),
      Script::Action<&PLevelTraffic::SetTrafficSpeedSmooth>("SetTrafficSpeedSmooth"),
      Script::Action<&PLevelTraffic::SetTrafficSpeed>("SetTrafficSpeed"),
      Script::Method<&PLevelTraffic::GetTrafficSpeed>("GetTrafficSpeed"),
      Script::Method<&PLevelTraffic::GetTrafficWays>("GetTrafficWays"),
      Script::Action<&PLevelTraffic::SetTrafficTime>("SetTrafficTime"),
      Script::Method<&PLevelTraffic::GetTrafficTime>("GetTrafficTime"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "LevelTraffic",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PLevelTraffic);

PNODE_DESCRIPTION(PTrafficWay) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&PTrafficWay::GetTrafficSpeed, &PTrafficWay::SetTrafficSpeed>("TrafficSpeed"),
      Attr::String<&PTrafficWay::GetTrafficCurveName, &PTrafficWay::SetTrafficCurveName>(
          "TrafficCurveName"),
      Attr::String<&PTrafficWay::GetTrafficCurveLayerName, &PTrafficWay::SetTrafficCurveLayerName>(
          "TrafficCurveLayerName"),
      Script::Method<&PTrafficWay::GetCarCharRef>("GetCarCharRef"),
      Script::Method<&PTrafficWay::GetCarCount>("GetCarCount"),
      Script::Method<&PTrafficWay::GetTrafficSpeed>("GetTrafficSpeed"),
      Script::Action<&PTrafficWay::SetTrafficSpeed>("SetTrafficSpeed"),
      Script::Method<&PTrafficWay::GetTrafficCurveName>("GetTrafficCurveName"),
      Script::Action<&PTrafficWay::SetTrafficCurveName>("SetTrafficCurveName"),
      Script::Method<&PTrafficWay::GetTrafficCurveLayerName>("GetTrafficCurveLayerName"),
      Script::Action<&PTrafficWay::SetTrafficCurveLayerName>("SetTrafficCurveLayerName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "TrafficWay",
      .rows = kRows,
  };
};
PNODE_DEFINE(PTrafficWay);

PNODE_DESCRIPTION(POATrafficLine) {
  static constexpr PClassRow kRows[] = {
      Script::Method<&POATrafficLine::GetChangeDirection>("GetChangeDirection"),
      Script::Action<&POATrafficLine::SetChangeDirection>("SetChangeDirection"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OATrafficLine",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(POATrafficLine);

namespace {

constexpr int kLayoutSeed = 1;

// Every living server of the list is shown (hidden).
void SetServersVisible(PNodeHandleArray<PBehaviour>& servers, int visible) {
  for (int i = 0; i < servers.GetCount(); ++i) {
    if (PBehaviour* server = servers.Get(i)) {
      TrafficCharServers().SetVisible(server, visible);
    }
  }
}
constexpr float kResetRate = 0.35f;

}  // namespace

// --- PTrCarData ---

PTrCarData::~PTrCarData() = default;

// The curve is copied at this moment, so the way must have found it already. Joining before the
// way's PostInitOnce matters as well, because that is where the cars listed so far get their
// phases.
void PTrCarData::AttachToWay(PTrafficWay* way) {
  m_curve = way->GetCurve();
  way->AddCar(this);
}

// Needs the curve from AttachToWay, since the constraint is bound to it here. A null char ref
// leaves the car empty, and Move and UpdateLevel then do nothing.
void PTrCarData::Attach(PObject* charRef) {
  m_charRef = charRef;
  if (charRef == nullptr) {
    return;
  }
  charRef->SetVisible(1);
  MotionPathCharRefs().SetMovedByMotionPath(charRef, 1);
  m_lastPosition = charRef->GetPosition();
  m_constraint.InitForCharRef(charRef, m_curve.Get());
}

// Curve, phase and task stay, so the next char ref attached takes up the same place in the
// traffic.
void PTrCarData::Detach() {
  if (PObject* charRef = m_charRef.Get()) {
    charRef->SetVisible(0);
  }
  m_charRef = nullptr;
  m_constraint.FinalCleanup();
}

void PTrCarData::SetSchedule(PScheduleTask* task, float phase) {
  m_task = task;
  m_phase = phase;
}

// A car without a task counts as due on every call.
void PTrCarData::Move(float advance) {
  PObject* charRef = m_charRef.Get();
  PCurve* curve = m_curve.Get();
  if (charRef == nullptr || curve == nullptr || (m_task != nullptr && m_task->IsDue() == 0)) {
    return;
  }
  const float t = m_phase + advance;
  // Subtracting the floor wraps any number of laps into one, for negative values too: 2.75 and
  // -0.25 both give 0.75.
  const float u = t - std::floor(t);
  PVec3 point;
  curve->GetPointAtParameter(point, u);
  m_constraint.Update(u, point, 1);
}

void PTrCarData::UpdateLevel() {
  PObject* charRef = m_charRef.Get();
  if (charRef == nullptr) {
    return;
  }
  const PVec3 position = charRef->GetPosition();
  // A car in view is rated by the level's LOD distance instead of its own distance from the
  // camera. If no camera position is available, d2 stays 0 and the car counts as near.
  float d2 = 0.0f;
  if (TrafficLevel().IsCharacterInView(charRef)) {
    const float lod = TrafficLevel().GetCharacterLODDistance();
    d2 = lod * lod;
  } else {
    PVec3 camera;
    if (TrafficLevel().GetCameraPosition(camera)) {
      PVec3 d;
      Vec3Sub(d, position, camera);
      d2 = Vec3LengthSquared(d);
    }
  }
  // Compares squares to avoid a root: a car 200 away gives 40000, above 22500 but within 160000,
  // so level 1.
  const int level = d2 <= kNearDistanceSq ? 0 : (d2 <= kMiddleDistanceSq ? 1 : 2);
  if (m_task != nullptr) {
    m_task->SetSlot(level);
  }
  m_lastPosition = position;
}

// The state check keeps a constraint that Detach has already cleaned up from being cleaned up
// again. Phase and task are left as they are.
void PTrCarData::Reset() {
  m_charRef = nullptr;
  m_curve = nullptr;
  if (m_constraint.GetNodeState() != PNode::kCleanedUp) {
    m_constraint.FinalCleanup();
  }
}

// --- PTrafficWay ---

PTrafficWay::PTrafficWay() { SetFrameMoveMode(kFrameMoveNone); }

// The manager holds plain pointers to its ways, so a way has to leave the list before it dies.
// After FinalCleanup m_manager is null and there is nothing left to do.
PTrafficWay::~PTrafficWay() {
  if (m_manager != nullptr) {
    m_manager->RemoveTrafficWay(this);
  }
}

void PTrafficWay::PreInitOnce(PDNode* group) {
  PBehaviour::PreInitOnce(group);
  m_manager = TrafficLevel().GetLevelTraffic();
  if (m_manager != nullptr) {
    m_scheduler = m_manager->GetScheduler();
  }
  // Layers run the pass without a group: the way then searches the group holding it.
  PGroup* search = dynamic_cast<PGroup*>(group != nullptr ? group : GetParent());
  // A layer name replaces the group search altogether: if that layer has no group, the way gets no
  // curve.
  if (!m_layerName.IsEmpty()) {
    search = TrafficLevel().GetLayerGroup(m_layerName.c_str());
  }
  // Cleared first so that a failed search doesn't leave the curve of an earlier pass in place.
  m_curve = nullptr;
  if (search != nullptr) {
    PDNode* holder = search->GetObjectByName(m_curveName.c_str());
    PObject* object = dynamic_cast<PObject*>(holder);
    if (object != nullptr && object->GetShape() != nullptr &&
        object->GetShape()->IsOfType(PCurve::s_typeId)) {
      m_curve = static_cast<PCurve*>(object->GetShape());
    }
  }
  // Repeating the pass doesn't list the way twice, as AddTrafficWay ignores one it already has.
  if (m_manager != nullptr) {
    m_manager->AddTrafficWay(this);
  }
}

void PTrafficWay::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  // The picks and phase shifts below draw from this one sequence, so adding, dropping or
  // reordering a draw changes the layout.
  SeedRandom(kLayoutSeed);
  const int n = m_cars.GetCount();
  // A working list of the same car pointers: each pick is removed, so every car gets exactly one
  // slot while m_cars keeps its order.
  PArray<PTrCarData> remaining;
  for (PTrCarData* car : m_cars) {
    remaining.Add(car);
  }
  const float spacing = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
  for (int k = 0; k < n; ++k) {
    const int pick = RandomInt(0, remaining.GetCount());
    PTrCarData* car = remaining[pick];
    remaining.RemoveAt(pick);
    // With 4 cars the spacing is 0.25, and slot 2 falls between 0.5 and 0.625. Shifting by at most
    // half a spacing keeps neighbours at least the other half apart.
    const float phase =
        n == 1 ? 0.0f : static_cast<float>(k) * spacing + RandomFloat(0.0f, spacing * 0.5f);
    car->SetSchedule(m_scheduler != nullptr ? m_scheduler->CreateTask() : nullptr, phase);
  }
  UpdateSpeedPerLength();
  // Servers start last, once the cars have their phases and tasks and the speed is known.
  for (int i = 0; i < m_servers.GetCount(); ++i) {
    if (PBehaviour* server = m_servers.Get(i)) {
      TrafficCharServers().StartServing(server);
    }
  }
}

// Clearing m_manager stops the destructor from removing the way a second time.
void PTrafficWay::FinalCleanup() {
  PBehaviour::FinalCleanup();
  if (m_manager != nullptr) {
    m_manager->RemoveTrafficWay(this);
    m_manager = nullptr;
  }
}

// The result is in laps per unit of traffic time: speed 27 on a curve 540 long gives 0.05.
// SetTrafficSpeed only stores its value; it counts from the next run of this method. Without a
// curve the old result stays.
void PTrafficWay::UpdateSpeedPerLength() {
  PCurve* curve = m_curve.Get();
  if (curve == nullptr) {
    return;
  }
  const float speed = m_trafficSpeed == 0.0f ? kDefaultSpeed : m_trafficSpeed;
  const float length = curve->GetLength();
  m_speedPerLength = length > 0.0f ? speed / length : 0.0f;
}

// Takes the total traffic time, not a frame's step: at 0.05 laps per unit, time 30 gives an
// advance of 1.5 laps.
void PTrafficWay::FrameMove(float trafficTime) {
  const float advance = m_speedPerLength * trafficTime;
  for (PTrCarData* car : m_cars) {
    car->Move(advance);
  }
  m_previousAdvance = m_currentAdvance;
  m_currentAdvance = advance;
}

// Servers hear only of changes. A way starts hidden, and PLevelTraffic::Update passes over it
// until it is shown.
void PTrafficWay::SetVisible(int visible) {
  if (visible == m_visible) {
    return;
  }
  m_visible = visible;
  SetServersVisible(m_servers, visible);
}

void PTrafficWay::AddTrafficCharServer(PBehaviour* server) {
  if (server != nullptr && !m_servers.Contains(server)) {
    m_servers.Add(server);
  }
}

// Gives null for an index out of range as well as for a car that has no char ref.
PObject* PTrafficWay::GetCarCharRef(int index) const {
  return index >= 0 && index < m_cars.GetCount() ? m_cars[index]->GetCharRef() : nullptr;
}

// --- PLevelTraffic ---

PLevelTraffic::~PLevelTraffic() {
  // Ways may outlive the manager; without this their clean-up would call into a destroyed object.
  for (PTrafficWay* way : m_ways) {
    way->m_manager = nullptr;
  }
}

// With the time back at 0, each car returns to its bare phase the next time it moves.
void PLevelTraffic::Reset() {
  m_speed.SetValue(1.0f, 1);
  m_speed.SetRate(kResetRate);
  m_time = 0.0f;
}

// The order matters: levels are set before the scheduler runs on them, and speed and time advance
// before the ways read the time. Time also runs for hidden ways, so their cars reappear where they
// would have got to.
void PLevelTraffic::Update(float dt) {
  for (PTrafficWay* way : m_ways) {
    if (way->GetVisible() != 0) {
      for (int i = 0; i < way->GetCarCount(); ++i) {
        way->GetCar(i)->UpdateLevel();
      }
    }
  }
  m_scheduler.Update();
  m_speed.Update(dt);
  // Summing speed x dt lets a speed change alter the pace from here on without making cars jump:
  // speed 0.5 and dt 0.04 add 0.02.
  m_time += m_speed.GetValue() * dt;
  for (PTrafficWay* way : m_ways) {
    if (way->GetVisible() != 0) {
      way->FrameMove(m_time);
    }
  }
}

// HideAll reaches only the servers registered with the level; those registered with a way are
// hidden through that way's SetVisible.
void PLevelTraffic::FinalCleanup() {
  HideAll();
  for (PTrafficWay* way : m_ways) {
    way->SetVisible(0);
  }
  PNode::FinalCleanup();
}

void PLevelTraffic::ShowAll() { SetServersVisible(m_servers, 1); }

void PLevelTraffic::HideAll() { SetServersVisible(m_servers, 0); }

void PLevelTraffic::AddTrafficCharServer(PBehaviour* server) {
  if (server != nullptr && !m_servers.Contains(server)) {
    m_servers.Add(server);
  }
}

void PLevelTraffic::AddTrafficWay(PTrafficWay* way) {
  if (way != nullptr && m_ways.IndexOf(way) < 0) {
    m_ways.Add(way);
  }
}

void PLevelTraffic::RemoveTrafficWay(PTrafficWay* way) { m_ways.Remove(way); }
