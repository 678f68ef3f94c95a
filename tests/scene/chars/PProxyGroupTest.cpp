#include "scene/chars/PProxyGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/curves/CurveTestScene.h"
#include "fakes/ScopedInstall.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PProxymitySensor.h"

namespace {

// A collision world that holds the given sensors and answers every query with them.
class SensorWorld : public PNullProximityLevel {
 public:
  void FindSensors(const PBoundingBox&, PBaseArray<PProxymitySensor>& out) override {
    for (PProxymitySensor* sensor : sensors) {
      out.Add(sensor);
    }
  }
  std::vector<PProxymitySensor*> sensors;
};

class Counter : public PDNode {
 public:
  void EventIn(const char* name, PDNode*) override { events.push_back(name); }
  std::vector<std::string> events;
};

class PProxyGroupTest : public CurveSceneTest {
 protected:
  SensorWorld world;
  ScopedInstall<IProximityLevel> installed{&world};
};

TEST_F(PProxyGroupTest, APlayerWalkingThroughASensorEntersOnceAndLeavesOnce) {
  PGroup layer;
  PProxymitySensor* gate = MakeObject<PProxymitySensor>(&layer, "gate", PVec3{10, 0, 0});
  gate->SetBox(PVec3{-1, -1, -1}, PVec3{1, 1, 1});
  gate->InitOnce(&layer);
  world.sensors.push_back(gate);
  Counter listener;
  gate->RegisterListener(&listener);

  PPlayerProxInfo player;
  PBoundingBox area;
  PProxyGroup group;
  group.SetAreaBox(&area);
  // The player walks along x in steps of one through the gate.
  for (int x = 0; x <= 20; ++x) {
    area.Set(PVec3{float(x) - 0.5f, -0.5f, -0.5f}, PVec3{float(x) + 0.5f, 0.5f, 0.5f});
    group.Update(&player);
  }
  EXPECT_EQ(listener.events, (std::vector<std::string>{"proxyEnter", "proxyLeave"}));
  EXPECT_EQ(group.GetEnteredCount(), 0);
  EXPECT_FALSE(gate->IsInside(&player));
  EXPECT_EQ(player.GetProxyGroup(), &group);

  // A sensor hidden while the player stands in it is left at the next update.
  area.Set(PVec3{9.5f, -0.5f, -0.5f}, PVec3{10.5f, 0.5f, 0.5f});
  group.Update(&player);
  gate->SetVisible(0);
  group.Update(&player);
  EXPECT_EQ(listener.events.size(), 4u);
  EXPECT_EQ(gate->GetInsideCount(), 0);
}

}  // namespace
