/*
 * Checks how a proximity sensor tracks players entering and leaving, and how those crossings reach
 * listener objects and event nodes. The fixture installs a small level that answers the sensors'
 * questions about layers, markers and the collision world, and MakeSensor builds an initialised
 * sensor in a chosen group. Replay mode comes from a second, separately installed object that is
 * taken out again after each test. The tests delete their sensors themselves, while the group is
 * still alive.
 */
#include "scene/nodes/PProxymitySensor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NodeRecord.h"
#include "engine/replay/PLevelReplay.h"
#include "engine/PAttributeTypes.h"
#include "fakes/ScopedInstall.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RpClump.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PGroup.h"

namespace {

// Records the named events it hears.
class EventListener : public PDNode {
 public:
  // Name and sender go into two lists that stay in step, index by index. The name is copied into a
  // string, so the record does not depend on the caller's pointer.
  void EventIn(const char* name, PDNode* sender) override {
    events.push_back(name);
    senders.push_back(sender);
  }
  std::vector<std::string> events;
  std::vector<PDNode*> senders;
};

// Records what a sensor tells its listener objects.
class SensorListener : public PProxymitySensorListener {
 public:
  void OnEnter(PPlayerProxInfo* info) override { calls.push_back("enter"); }
  void OnLeave(PPlayerProxInfo* info) override { calls.push_back("leave"); }
  std::vector<std::string> calls;
};

// A level with one layer, level objects by name and a collision world that counts clumps.
class OneLevel : public PNullProximityLevel {
 public:
  // Only the fixture's own group counts as a layer, so a test chooses by the group it passes
  // whether its sensor gets a collision clump.
  bool IsLayer(PDNode* group) override { return group == layer; }
  // Compares the full name, case included, and returns null if no object has it, as happens for
  // sensors without a marker.
  PObject* GetLevelObjectByName(const char* name) override {
    for (PObject* object : objects) {
      if (std::string(object->GetName()) == name) {
        return object;
      }
    }
    return nullptr;
  }
  void AddToCollisionWorld(RpClump* clump) override { clumps.push_back(clump); }
  // Removes every entry for the clump, and does nothing if it was never added.
  void RemoveFromCollisionWorld(RpClump* clump) override { std::erase(clumps, clump); }
  PDNode* layer = nullptr;
  std::vector<PObject*> objects;
  std::vector<RpClump*> clumps;
};

class ReplayLevel : public IReplayLevel {
 public:
  PLevelReplay* GetCurrentLevelReplay() override { return &replay; }
  PLevelReplay replay;
};

class PProxymitySensorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
    level.layer = &layer;
  }
  // The replay level is a local of the test that installs it; without this, the next test would
  // find a pointer to a destroyed object.
  void TearDown() override { SetReplayLevel(nullptr); }

  // A sensor with a 2 x 2 x 2 box at the position, initialised in the group.
  PProxymitySensor* MakeSensor(PGroup* group, const char* name, const PVec3& at) {
    // The caller has to delete the sensor. InitOnce runs last, when frame, position, box and group
    // are all in place.
    PProxymitySensor* sensor = PProxymitySensor::CreateNamed(name);
    sensor->CreateFrame();
    sensor->SetPosition(at);
    sensor->SetBox(PVec3{-1, -1, -1}, PVec3{1, 1, 1});
    group->AddChild(sensor);
    sensor->InitOnce(group);
    return sensor;
  }

  PGroup layer;
  OneLevel level;
  // Declared after the level and therefore destroyed before it, so the level outlives its
  // installation.
  ScopedInstall<IProximityLevel> installed{&level};
};

TEST_F(PProxymitySensorTest, APlayerCrossingIsReportedOnceEachWay) {
  PGroup group;
  PProxymitySensor* sensor = MakeSensor(&group, "door", PVec3{0, 0, 0});
  EXPECT_EQ(group.GetProximitySensors()->GetCount(), 1);
  SensorListener listener;
  EventListener node;
  // Two separate channels: the sensor listener gets direct calls, while the node gets named events
  // with the sensor as sender.
  sensor->AddSensorListener(&listener);
  sensor->RegisterListener(&node);
  PPlayerProxInfo info;

  sensor->Enter(&info);
  EXPECT_TRUE(sensor->IsInside(&info));
  EXPECT_EQ(info.GetCurrentSensor(), sensor);
  sensor->Leave(&info);
  EXPECT_FALSE(sensor->IsInside(&info));
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"enter", "leave"}));
  EXPECT_EQ(node.events, (std::vector<std::string>{"proxyEnter", "proxyLeave"}));
  EXPECT_EQ(node.senders, (std::vector<PDNode*>{sensor, sensor}));

  // Entering twice lists the info twice; one leave takes one entry.
  sensor->Enter(&info);
  sensor->Enter(&info);
  sensor->Leave(&info);
  EXPECT_EQ(sensor->GetInsideCount(), 1);

  // Deregistering a node never registered changes nothing; a registered one hears no more.
  EventListener stranger;
  sensor->DeregisterListener(&stranger);
  EXPECT_TRUE(sensor->HasEventListener(&node));
  sensor->DeregisterListener(&node);
  EXPECT_FALSE(sensor->HasEventListener(&node));
  sensor->Leave(&info);
  // Two events from the first crossing, then two enters and one leave make five. The last leave
  // came after the node was deregistered and adds none.
  EXPECT_EQ(node.events.size(), 5u);
  delete sensor;
}

TEST_F(PProxymitySensorTest, HidingSetsLeavePendingAndTheMarkerFollows) {
  // The marker is found by the sensor's name with "_marker" appended, and must be in the level
  // before the sensor is made.
  PObject* marker = PObject::CreateNamed("Gate_marker");
  level.objects.push_back(marker);
  PGroup group;
  PProxymitySensor* gate = MakeSensor(&group, "Gate", PVec3{0, 0, 0});
  EXPECT_EQ(gate->GetMarker(), marker);

  gate->SetVisible(0);
  EXPECT_EQ(marker->GetVisible(), 0);
  EXPECT_EQ(gate->GetLeavePending(), 1);
  PPlayerProxInfo stranger;
  // A leave clears the pending mark even for an info that never entered.
  gate->Leave(&stranger);
  EXPECT_EQ(gate->GetLeavePending(), 0);
  gate->SetVisible(1);
  EXPECT_EQ(marker->GetVisible(), 1);
  delete gate;
  delete marker;
}

TEST_F(PProxymitySensorTest, ReplayModeIgnoresPlayersUnlessTheSensorReacts) {
  ReplayLevel replay;
  SetReplayLevel(&replay);
  replay.replay.SetReplayMode(true);
  PGroup group;
  PProxymitySensor* sensor = MakeSensor(&group, "s", PVec3{0, 0, 0});
  PPlayerProxInfo info;
  // In replay mode this enter is dropped entirely and the info is not listed.
  sensor->Enter(&info);
  EXPECT_EQ(sensor->GetInsideCount(), 0);
  sensor->SetReactInReplay(1);
  sensor->Enter(&info);
  EXPECT_EQ(sensor->GetInsideCount(), 1);
  // A sensor that ignores replays still lets the info go.
  sensor->SetReactInReplay(0);
  sensor->Leave(&info);
  EXPECT_EQ(sensor->GetInsideCount(), 0);

  // Full-instance data: a leave in replay mode keeps the info inside.
  PObject* charRef = PObject::CreateNamed("car");
  charRef->CreateFrame();
  PProxyFullInstanceData* data = PProxyFullInstanceData::CreateNamed("data");
  // Binding also enters the data in the sensor's list, which is what the count further down sees.
  data->Bind(charRef, sensor);
  EventListener node;
  data->RegisterEventListener(&node);
  data->Enter(&info);
  // Unlike an enter on the sensor itself, an enter on the data does not make a current sensor for
  // the info.
  EXPECT_EQ(info.GetCurrentSensor(), nullptr);
  data->SetReactInReplay(0);
  data->Leave(&info);
  EXPECT_TRUE(data->IsInside(&info));
  data->SetReactInReplay(1);
  data->Leave(&info);
  EXPECT_FALSE(data->IsInside(&info));
  // Two leaves were called but only one is reported: the one that was ignored sent no event.
  EXPECT_EQ(node.events, (std::vector<std::string>{"proxyEnter", "proxyLeave"}));
  // The sensor deletes its data.
  EXPECT_EQ(sensor->GetFullInstanceData().GetCount(), 1);
  sensor->FinalCleanup();
  EXPECT_EQ(sensor->GetFullInstanceData().GetCount(), 0);
  delete sensor;
  delete charRef;
}

TEST_F(PProxymitySensorTest, FullInstanceDataOverlapsThroughItsCharRef) {
  PGroup group;
  PProxymitySensor* sensor = MakeSensor(&group, "s", PVec3{0, 0, 0});
  PObject* charRef = PObject::CreateNamed("car");
  charRef->CreateFrame();
  charRef->SetPosition(PVec3{10, 0, 0});
  PProxyFullInstanceData data;
  data.Bind(charRef, sensor);
  PBoundingBox near;
  near.Set(PVec3{9.5f, -0.5f, -0.5f}, PVec3{10.5f, 0.5f, 0.5f});
  PBoundingBox origin;
  origin.Set(PVec3{-0.5f, -0.5f, -0.5f}, PVec3{0.5f, 0.5f, 0.5f});
  // The data is tested where its charRef stands, at x = 10, and not where the sensor is: the box
  // around 10 overlaps and the one around the origin does not.
  EXPECT_TRUE(data.Overlaps(near));
  EXPECT_FALSE(data.Overlaps(origin));
  // The data lives on the stack and a sensor deletes the data it lists, so it has to be unbound
  // before the sensor is deleted.
  data.Bind(nullptr, nullptr);
  EXPECT_EQ(sensor->GetFullInstanceData().GetCount(), 0);
  delete sensor;
  delete charRef;
}

TEST_F(PProxymitySensorTest, ALayerSensorPutsItsSphereIntoTheCollisionWorld) {
  PProxymitySensor* sensor = MakeSensor(&layer, "zone", PVec3{5, 0, 0});
  RpClump* clump = sensor->GetCollisionClump();
  ASSERT_NE(clump, nullptr);
  EXPECT_EQ(level.clumps, (std::vector<RpClump*>{clump}));
  // Clump and atomic both point back to the sensor, so a hit on either in the collision world can
  // be traced to it.
  EXPECT_EQ(clump->GetUserData(), sensor);
  // The sensor gives up the frame it was made with and uses the clump's; its position has to carry
  // over, as the centre at x = 5 confirms below.
  EXPECT_EQ(sensor->GetFrame(), RpClump::GetFrame(clump));
  const RpAtomic* atomic = static_cast<const RpAtomic*>(RpClump::GetFrame(clump)->GetShapes()[0]);
  EXPECT_EQ(atomic->GetOwnerKind(), PProxymitySensor::kAtomicKind);
  EXPECT_EQ(atomic->GetUserData(), sensor);
  // The sensor keeps its place.
  EXPECT_FLOAT_EQ(sensor->GetWorldBoundingBox()->GetCentre().x, 5.0f);

  sensor->FinalCleanup();
  // Cleanup takes the clump out of the collision world and leaves the sensor without a frame,
  // since that frame was the clump's.
  EXPECT_TRUE(level.clumps.empty());
  EXPECT_EQ(sensor->GetFrame(), nullptr);
  delete sensor;
}

TEST_F(PProxymitySensorTest, RecordKeepsTheBoxAndOnlyEventIsAnAttribute) {
  PProxymitySensor sensor;
  sensor.SetName("s");
  sensor.SetEvent("ring");
  // Six different values, so that swapped corners or axes would show in the copy.
  sensor.SetBox(PVec3{-1, -2, -3}, PVec3{4, 5, 6});
  // A plain PObject offers "Position" as an attribute, but the sensor does not pass it on.
  EXPECT_EQ(sensor.GetAttributeType("Position"), 1000);
  EXPECT_EQ(sensor.GetAttributeType("Event"), ATTRTYPE_STRING);

  std::vector<std::uint8_t> bytes = WriteRecord(sensor);
  PNode* read = ReadRecord(bytes);
  ASSERT_NE(read, nullptr);
  ASSERT_TRUE(read->IsOfType(PProxymitySensor::s_typeId));
  auto* copy = static_cast<PProxymitySensor*>(read);
  EXPECT_STREQ(copy->GetEvent(), "ring");
  EXPECT_FLOAT_EQ(copy->GetLocalBoundingBox()->GetMax().z, 6.0f);
  EXPECT_FLOAT_EQ(copy->GetLocalBoundingBox()->GetMin().y, -2.0f);
  delete read;

  // A record cut inside the box is refused.
  bytes.resize(bytes.size() - 4);
  PStream in;
  in.OpenReadMemory(bytes.data(), std::uint32_t(bytes.size()));
  // The cut removes the last four bytes, so the box cannot be read in full. The result is null and
  // not a partly filled sensor.
  EXPECT_EQ(in.ReadNewNode(), nullptr);
  in.Close();
}

}  // namespace
