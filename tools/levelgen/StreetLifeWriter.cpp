#include "tools/levelgen/StreetLifeWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "anim/play/PAniPlayer.h"
#include "core/PQuat.h"
#include "game/world/PStreetWatchers.h"
#include "game/world/PTrafficLights.h"
#include "physics/vehicles/PDriverTrigger.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/PCurve.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObject.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/CityWriterParts.h"
#include "tools/levelgen/TestCityWriter.h"
#include "tools/levelgen/WriterKit.h"

namespace citygen {

namespace {

constexpr float kPi = 3.14159265f;
constexpr const char* kMoverStarterClass = "MoverStarter";

// A turn about the vertical.
PQuat AboutY(float angle) {
  return PQuat{0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
}

// A trigger box actor of the model: kinematic, so the cars' bodies that pass are reported.
SKitPart TriggerPart(const char* name, const PVec3& at, const PVec3& half) {
  return {SKitPart::kBox,
          name,
          -1,
          at,
          half,
          0,
          "PPxActor",
          {{"PxShape", 3}, {"Static", 0}, {"Kinematic", 1}, {"TriggerShape", 1}}};
}

// The light: its pole "actorIntact" (a dynamic box that breaks under a hard hit), the head
// turning its red or its green lamp to the road ("redToGreen" and "greenToRed", half a turn
// each) and the trigger over the lane 3.5 m ahead of the pole. Its companion holds the driver
// trigger that brakes the cars entering while the light is red, and the head's player.
bool WriteTrafficLightModel(const std::string& folder) {
  const std::vector<SKitPart> parts = {
      {SKitPart::kBox,
       PTrafficLight::kIntactActor,
       -1,
       PVec3{0.0f, 1.6f, 0.0f},
       PVec3{0.12f, 1.6f, 0.12f},
       0,
       "PPxActor",
       {{"PxShape", 3}, {"Static", 0}},
       {{"Mass", 80.0f}, {"TouchForceThreshold", 6000.0f}}},
      {SKitPart::kNone, "lampHead", -1, PVec3{0.0f, 3.4f, 0.0f}},
      {SKitPart::kBox, "redLamp", 1, PVec3{0.0f, 0.0f, 0.12f}, PVec3{0.2f, 0.2f, 0.06f}, 1},
      {SKitPart::kBox, "greenLamp", 1, PVec3{0.0f, 0.0f, -0.12f}, PVec3{0.2f, 0.2f, 0.06f}, 2},
      TriggerPart("trigger", PVec3{0.0f, kCarHeight, 3.5f}, PVec3{1.5f, 1.0f, 1.2f}),
  };
  const std::vector<SKitClip> clips = {{PTrafficLight::kRedToGreenClip, 0.0f, 15.0f},
                                       {PTrafficLight::kGreenToRedClip, 15.0f, 30.0f}};
  const SKitTurn turn{
      "lampHead", PVec3{0.0f, 1.0f, 0.0f}, {{0.0f, 0.0f}, {15.0f, kPi}, {30.0f, 2.0f * kPi}}};
  auto* trigger = PDriverTrigger::CreateNamed("lightTrigger");
  trigger->m_setBrakePedal = 1;
  trigger->m_brakePedal = 1.0f;
  trigger->m_setAcceleration = 1;
  trigger->m_acceleration = 0.0f;
  // Held until the light turns green, which gives every car back.
  trigger->m_disableDriverTime = 600.0f;
  trigger->m_triggerWhenDrivingInZDirection = 0;
  trigger->m_canEffectHuman = 0;
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  return WriteKitModel(folder, kTrafficLightModel, parts,
                       {{60, 60, 65}, {230, 30, 30}, {40, 210, 60}}, clips, {turn},
                       {trigger, player});
}

// The parking lot over the westbound lane: its marking and its two triggers; its companion's
// notifier tells when no car has stood in them for its wait.
bool WriteParkingLotModel(const std::string& folder) {
  const std::vector<SKitPart> parts = {
      {SKitPart::kBox, "lotMarking", -1, PVec3{0.0f, 0.02f, 0.0f}, PVec3{6.0f, 0.02f, 1.6f}, 0},
      TriggerPart("triggerGeo", PVec3{-3.0f, kCarHeight, 0.0f}, PVec3{2.5f, 1.0f, 1.2f}),
      TriggerPart("triggerGeo1", PVec3{3.0f, kCarHeight, 0.0f}, PVec3{2.5f, 1.0f, 1.2f}),
  };
  return WriteKitModel(folder, kParkingLotModel, parts, {{230, 230, 240}}, {}, {},
                       {PEmptyStreetNotifier::CreateNamed("emptyStreetNotifier")});
}

// The garage over the eastbound lane: its roof on two pillars and two overlapping triggers, so
// a car driving through counts twice.
bool WriteGarageModel(const std::string& folder) {
  const std::vector<SKitPart> parts = {
      {SKitPart::kBox, "garageRoof", -1, PVec3{0.0f, 3.4f, 0.0f}, PVec3{3.0f, 0.1f, 2.4f}, 0},
      {SKitPart::kBox, "garagePillar0", -1, PVec3{-2.9f, 1.7f, -2.3f}, PVec3{0.1f, 1.7f, 0.1f}, 0},
      {SKitPart::kBox, "garagePillar1", -1, PVec3{2.9f, 1.7f, -2.3f}, PVec3{0.1f, 1.7f, 0.1f}, 0},
      TriggerPart("garageTrigger0", PVec3{-0.5f, kCarHeight, 0.0f}, PVec3{2.0f, 1.0f, 1.2f}),
      TriggerPart("garageTrigger1", PVec3{0.5f, kCarHeight, 0.0f}, PVec3{2.0f, 1.0f, 1.2f}),
  };
  return WriteKitModel(folder, kGarageModel, parts, {{150, 140, 120}}, {}, {},
                       {PParkingGarage::CreateNamed("parkingGarage")});
}

POCharRef* AddRef(PLayer* layer, const std::string& name, const char* model, const PVec3& at,
                  const PQuat& rotation = PQuat{0.0f, 0.0f, 0.0f, 1.0f}) {
  POCharRef* charRef = POCharRef::CreateNamed(name.c_str());
  charRef->CreateFrame();
  charRef->SetCharFileName(model);
  charRef->SetQuaternion(rotation);
  charRef->SetPosition(at);
  layer->AddChild(charRef);
  return charRef;
}

// An entity of the layer bound to the char ref, holding the behaviour.
void AddEntity(PLayer* layer, const std::string& charRef, PBehaviour* behaviour) {
  auto* entity = PEntity::CreateNamed((charRef + "Entity").c_str());
  entity->SetCharRefName(charRef.c_str());
  entity->AddBehaviour(behaviour);
  layer->AddChild(entity);
  if (layer->HoldsChild(behaviour)) {
    layer->RemoveChild(behaviour);
  }
}

// The junction at the outer street's second crossing: the cross street's light on its west
// corner (turned to it), the westbound one after the crossing on the north side (turned half
// round), the eastbound one before it on the south side.
void AddJunction(PLayer* layer) {
  const std::vector<SLane> lanes = GetLanes();
  const float crossing = kStreetWidth + kBlockSize;
  const struct {
    PVec3 at;
    float turn;
  } poles[kTrafficLights] = {
      {PVec3{crossing - 1.0f, 0.0f, kStreetWidth + 2.0f}, 0.5f * kPi},
      {PVec3{crossing + kStreetWidth + 1.5f, 0.0f, lanes[1].start.z + 3.5f}, kPi},
      {PVec3{crossing - 1.5f, 0.0f, lanes[0].start.z - 3.5f}, 0.0f},
  };

  auto* junction = PTrafficLightJunction::CreateNamed(kTrafficJunction);
  junction->SetDeadTime(kJunctionDeadTime);
  for (int i = 0; i < kTrafficLights; ++i) {
    AddRef(layer, GetTrafficLightRefName(i), kTrafficLightModel, poles[i].at,
           AboutY(poles[i].turn));
    AddEntity(layer, GetTrafficLightRefName(i),
              PTrafficLight::CreateNamed(GetTrafficLightName(i).c_str()));
    auto* set = PTrafficLightSet::CreateNamed(GetTrafficLightSetName(i).c_str());
    set->SetGreenTime(kLightGreenTime);
    set->AddTargetName(GetTrafficLightName(i).c_str());
    layer->AddChild(set);
    junction->AddTargetName(GetTrafficLightSetName(i).c_str());
  }
  layer->AddChild(junction);
}

// A walker by the park's path and its mover, which its script starts once the level runs.
void AddMover(PLayer* layer) {
  const std::vector<PVec3> path = GetMoverPath();
  AddRef(layer, kMoverWalkerRef, kWalkerModel, path.front());
  auto* object = new PObject;
  object->SetName(kMoverCurve);
  object->CreateFrame();
  PCurve* curve = PCurve::Create((std::string(kMoverCurve) + "Shape").c_str());
  for (const PVec3& point : path) {
    curve->AddPoint(point);
  }
  object->SetShape(curve);
  layer->AddChild(object);
  auto* mover = PCharRefMover::CreateNamed(kMover);
  mover->SetCurve(kMoverCurve);
  mover->SetScriptClassName(kMoverStarterClass);
  AddEntity(layer, kMoverWalkerRef, mover);
}

bool WriteMoverScript(const std::string& dataRoot) {
  // The level's start resets its physics, which stops a mover: the walk starts once the mover
  // has stood still for two seconds, once per level.
  std::string text = "# Sends the walker by the park of \"";
  text += kMissionLevel;
  text += "\" to its curve's end once the level has started.\n";
  text += "import torva\n\n\n";
  text += std::string("class ") + kMoverStarterClass + "(ScriptObject):\n";
  text += "    def __init__(self, node):\n";
  text += "        ScriptObject.__init__(self, node)\n";
  text += "        self.walked = False\n\n";
  text += "    def StateFrameMove(self, dt):\n";
  text += "        if not self.walked and self.node.GetStateIndex() == 0 and \\\n";
  text += "                self.node.GetStateTime() > 2.0:\n";
  text += "            self.walked = True\n";
  text += "            self.node.StartMover()\n";
  return WriteRigStartupScript(dataRoot, kMoverStarterClass, text);
}

}  // namespace

std::string GetTrafficLightRefName(int i) { return "trafficLight" + std::to_string(i) + "Ref"; }
std::string GetTrafficLightName(int i) { return "trafficLight" + std::to_string(i); }
std::string GetTrafficLightSetName(int i) { return "trafficLightSet" + std::to_string(i); }

std::vector<PVec3> GetMoverPath() {
  // Across the park between the two mission buildings, from the west one's east wall to the
  // east one's west wall, clear of both: a walking controller shoves aside whatever it
  // stands in, and a standing building's walls would lose their joints to it.
  std::vector<SFootprint> buildings = GetMissionBuildingFootprints();
  std::sort(buildings.begin(), buildings.end(),
            [](const SFootprint& a, const SFootprint& b) { return a.centre.x < b.centre.x; });
  const PVec3 park = GetSignPosition();
  const float west = buildings.front().centre.x + buildings.front().half + kMoverClearance;
  const float east = buildings.back().centre.x - buildings.back().half - kMoverClearance;
  return {PVec3{west, 0.0f, park.z + 8.0f}, PVec3{(west + east) * 0.5f, 0.0f, park.z + 9.0f},
          PVec3{east, 0.0f, park.z + 8.0f}};
}

PVec3 GetMoverDestination() { return GetMoverPath().back(); }

bool WriteStreetLife(const std::string& dataRoot) {
  const std::string folder = dataRoot + "levels/" + kMissionLevel + "/";
  bool ok = WriteTrafficLightModel(folder);
  ok = WriteParkingLotModel(folder) && ok;
  ok = WriteGarageModel(folder) && ok;
  ok = WriteMoverScript(dataRoot) && ok;
  const std::vector<SLane> lanes = GetLanes();
  PLayer* layer = PLayer::Create(kStreetLifeLayer);
  AddJunction(layer);
  const float size = GetCitySize();
  AddRef(layer, kGarageRef, kGarageModel, PVec3{size - 45.0f, 0.0f, lanes[0].start.z});
  AddRef(layer, kParkingLotRef, kParkingLotModel, PVec3{size - 35.0f, 0.0f, lanes[1].start.z});
  AddMover(layer);
  return WriteRigLayer(folder, layer) && ok;
}

}  // namespace citygen
