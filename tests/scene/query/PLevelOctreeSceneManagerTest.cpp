#include "scene/query/PLevelOctreeSceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "engine/ICameraMaster.h"
#include "fakes/ScopedInstall.h"
#include "render/device/DeviceState.h"
#include "render/rw/RwWorldFixture.h"
#include "scene/nodes/PObject.h"

namespace {

// An object whose world box is set by hand.
class BoxObject : public PObject {
 public:
  BoxObject(const PVec3& min, const PVec3& max) { Place(min, max); }
  void Place(const PVec3& min, const PVec3& max) {
    m_box.Set(min, max);
    m_box.UpdateSphere();
  }
  PBoundingBox* GetWorldBoundingBox() override { return &m_box; }

 private:
  PBoundingBox m_box;
};

PBoundingBox Box(const PVec3& min, const PVec3& max) {
  PBoundingBox box;
  box.Set(min, max);
  box.UpdateSphere();
  return box;
}

// Char refs with characters, their cull states and flags recorded.
class RecordingCharRefs : public IOctreeCharRefs {
 public:
  bool HasCharacter(PObject* charRef) override { return withoutCharacter.count(charRef) == 0; }
  void SetCullState(PObject* charRef, int state) override { cull[charRef] = state; }
  void SetInView(PObject* charRef, int inView) override { inViewFlag[charRef] = inView; }
  int GetInCurrentView(PObject* charRef) override { return currentView[charRef]; }
  void SetInCurrentView(PObject* charRef, int inView) override { currentView[charRef] = inView; }
  void ViewStateChanged(PObject* charRef) override { ++changes[charRef]; }

  std::set<PObject*> withoutCharacter;
  std::map<PObject*, int> cull;
  std::map<PObject*, int> inViewFlag;
  std::map<PObject*, int> currentView;
  std::map<PObject*, int> changes;
};

class CurrentCamera : public PNullCameraMaster {
 public:
  PCamera* GetCurrentCamera() override { return current; }
  PCamera* current = nullptr;
};

// A manager over +-100 (root cell (-100, -106, -100)-(100, 94, 100)) and its objects.
class OctreeFixture : public ::testing::Test {
 protected:
  explicit OctreeFixture(int depth = 10)
      : manager(Box(PVec3{-100, -100, -100}, PVec3{100, 100, 100}), depth) {}
  ~OctreeFixture() override {
    for (PSceneManagerEntry* entry : entries) {
      manager.DeleteEntry(entry);
    }
  }

  PSceneManagerEntry* Add(const PVec3& min, const PVec3& max) {
    objects.push_back(std::make_unique<BoxObject>(min, max));
    PSceneManagerEntry* entry = manager.CreateEntry();
    entry->SetObject(objects.back().get());
    entries.push_back(entry);
    entry->Update();
    return entry;
  }
  PSceneManagerEntry* AddCube(const PVec3& centre, float half) {
    return Add(PVec3{centre.x - half, centre.y - half, centre.z - half},
               PVec3{centre.x + half, centre.y + half, centre.z + half});
  }
  BoxObject* ObjectOf(PSceneManagerEntry* entry) {
    return static_cast<BoxObject*>(entry->GetObject());
  }
  int Depth(PSceneManagerEntry* entry) {
    int depth = 0;
    for (POctreeNode* node = entry->GetNode(); node->GetParent() != nullptr;
         node = node->GetParent()) {
      ++depth;
    }
    return depth;
  }

  PLevelOctreeSceneManager manager;
  std::vector<std::unique_ptr<BoxObject>> objects;
  std::vector<PSceneManagerEntry*> entries;
};

TEST_F(OctreeFixture, BuildCentresTheRootCellOnTheOriginShiftedDown) {
  const PBoundingBox& cell = manager.GetRoot()->GetCell();
  EXPECT_EQ(cell.GetMin().y, -106.0f);
  EXPECT_EQ(cell.GetMax().y, 94.0f);
  EXPECT_EQ(cell.GetMin().x, -100.0f);
  EXPECT_EQ(manager.GetRoot()->GetLooseBox().GetMax().x, 200.0f);
  // The largest of |lowest min| and the maxima.
  manager.Build(Box(PVec3{-3, -40, 2}, PVec3{10, 20, 30}), 6);
  EXPECT_EQ(manager.GetRoot()->GetCell().GetMax().z, 40.0f);
  EXPECT_EQ(manager.GetMaxDepth(), 6);
  PLevelOctreeSceneManager standard;
  EXPECT_EQ(standard.GetRoot()->GetCell().GetMax().x, 500.0f);
  EXPECT_EQ(standard.GetMaxDepth(), 10);
}

TEST_F(OctreeFixture, EntriesSitInTheDeepestNodeWhoseChildrenAreTooSmall) {
  // Wider than half the root on x: the root.
  PSceneManagerEntry* wide = Add(PVec3{-60, 0, 0}, PVec3{41, 1, 1});
  EXPECT_EQ(wide->GetNode(), manager.GetRoot());
  // Extent exactly half the root's (100): one level down, in the upper x half.
  PSceneManagerEntry* half = Add(PVec3{1, 0, 0}, PVec3{101, 1, 1});
  ASSERT_NE(half->GetNode(), manager.GetRoot());
  EXPECT_EQ(half->GetNode()->GetParent(), manager.GetRoot());
  EXPECT_EQ(manager.GetRoot()->GetChild(4 + 2 + 1), half->GetNode());
  // Centred on the root's centre (0, -6, 0): the lower octant on every axis, child 0.
  PSceneManagerEntry* centred = AddCube(PVec3{0, -6, 0}, 40);
  EXPECT_EQ(centred->GetNode(), manager.GetRoot()->GetChild(0));
  // A small box goes down to the maximum depth; the cell of each level halves.
  PSceneManagerEntry* small = AddCube(PVec3{33, 10, -71}, 0.001f);
  EXPECT_EQ(Depth(small), 10);
  EXPECT_TRUE(small->IsCentreInside(small->GetNode()->GetCell()));
  EXPECT_TRUE(small->GetBoundingBox().IsInside(small->GetNode()->GetLooseBox()));
  // Centre outside the root cell on first insertion: the root, where queries still find it.
  PSceneManagerEntry* outside = AddCube(PVec3{0, 99, 0}, 0.5f);
  EXPECT_EQ(outside->GetNode(), manager.GetRoot());
  EXPECT_EQ(manager.GetRoot()->GetSubtreeCount(), 5);
}

class FlatOctree : public OctreeFixture {
 protected:
  FlatOctree() : OctreeFixture(0) {}
};

TEST_F(FlatOctree, DepthZeroKeepsEverythingInTheRoot) {
  PSceneManagerEntry* small = AddCube(PVec3{10, 10, 10}, 1);
  EXPECT_EQ(small->GetNode(), manager.GetRoot());
  EXPECT_EQ(manager.GetRoot()->GetChild(7), nullptr);
}

TEST_F(OctreeFixture, MovingWithinTheCellKeepsTheNodeAndLeavingItResorts) {
  PSceneManagerEntry* entry = AddCube(PVec3{50, 50, 50}, 30);
  POctreeNode* node = entry->GetNode();
  ASSERT_EQ(Depth(entry), 1);
  // Shrunk: a deeper node would take it now, but its centre is still in its cell.
  ObjectOf(entry)->Place(PVec3{49, 49, 49}, PVec3{51, 51, 51});
  entry->Update();
  EXPECT_EQ(entry->GetNode(), node);
  // Moved to the other side: re-sorted from the root, and deep this time.
  ObjectOf(entry)->Place(PVec3{-51, -51, -51}, PVec3{-49, -49, -49});
  entry->Update();
  EXPECT_EQ(Depth(entry), 6);
  EXPECT_EQ(node->GetSubtreeCount(), 0);
  EXPECT_EQ(manager.GetRoot()->GetSubtreeCount(), 1);
  // Centre outside the root cell: the root holds it, small as it is.
  ObjectOf(entry)->Place(PVec3{300, 0, 0}, PVec3{301, 1, 1});
  entry->Update();
  EXPECT_EQ(entry->GetNode(), manager.GetRoot());
}

TEST_F(OctreeFixture, RemovingKeepsTheCountsAndTwiceIsHarmless) {
  PSceneManagerEntry* a = AddCube(PVec3{10, 10, 10}, 1);
  PSceneManagerEntry* b = AddCube(PVec3{11, 10, 10}, 1);
  POctreeNode* node = a->GetNode();
  a->Remove();
  EXPECT_EQ(a->GetNode(), nullptr);
  a->Remove();
  node->RemoveEntry(a);  // not held: no count changes
  EXPECT_EQ(manager.GetRoot()->GetSubtreeCount(), 1);
  EXPECT_EQ(b->GetNode()->GetSubtreeCount(), 1);
  manager.DeleteEntry(nullptr);
}

// Thousands of entries beyond the root cell, moved and removed in a shuffled order: the root's
// array reads as if each removal closed its gap and each move appended the entry again.
TEST_F(OctreeFixture, TheRootKeepsTheOrderOfRemovalsAndMovesAtSize) {
  std::vector<PSceneManagerEntry*> model;
  for (int i = 0; i < 3000; ++i) {
    model.push_back(AddCube(PVec3{300.0f + float(i), 0, 0}, 1));
  }
  std::vector<PSceneManagerEntry*> order = model;
  std::mt19937 random(7);
  std::shuffle(order.begin(), order.end(), random);
  for (std::size_t i = 0; i < order.size(); ++i) {
    PSceneManagerEntry* entry = order[i];
    model.erase(std::find(model.begin(), model.end(), entry));
    if (i % 3 == 0) {
      entry->Remove();
      continue;
    }
    ObjectOf(entry)->Place(PVec3{500.0f + float(i), 0, 0}, PVec3{501.0f + float(i), 1, 1});
    entry->Update();
    model.push_back(entry);
    if (i % 500 == 0) {
      const auto& held = manager.GetRoot()->GetEntries();
      ASSERT_EQ(std::vector<PSceneManagerEntry*>(held.begin(), held.end()), model);
    }
  }
  const auto& held = manager.GetRoot()->GetEntries();
  EXPECT_EQ(std::vector<PSceneManagerEntry*>(held.begin(), held.end()), model);
  EXPECT_EQ(manager.GetRoot()->GetSubtreeCount(), int(model.size()));
  // A removed entry removed again, or from a node that never held it, changes nothing.
  order[0]->Remove();
  manager.GetRoot()->RemoveEntry(order[0]);
  EXPECT_EQ(manager.GetRoot()->GetSubtreeCount(), int(model.size()));
}

TEST_F(OctreeFixture, RebuildPutsTheEntriesIntoTheNewTree) {
  PSceneManagerEntry* a = AddCube(PVec3{10, 10, 10}, 1);
  PSceneManagerEntry* b = AddCube(PVec3{-20, 5, 3}, 50);
  manager.Build(Box(PVec3{-30, -30, -30}, PVec3{30, 30, 30}), 3);
  EXPECT_EQ(manager.GetRoot()->GetSubtreeCount(), 2);
  for (PSceneManagerEntry* entry : {a, b}) {
    POctreeNode* node = entry->GetNode();
    ASSERT_NE(node, nullptr);
    while (node->GetParent() != nullptr) {
      node = node->GetParent();
    }
    EXPECT_EQ(node, manager.GetRoot());
  }
  EXPECT_EQ(Depth(a), 3);
}

TEST(OctreeTests, SphereBoxTestTakesTheExtremeCornersAndTheNearestFace) {
  const PBoundingBox box = Box(PVec3{0, 0, 0}, PVec3{2, 2, 2});
  struct Case {
    float sphere[4];
    int expected;
  } cases[] = {
      {{10, 1, 1, 1}, 1},          // both corners inside
      {{1.7320508f, 1, 1, 1}, 2},  // corners on the sphere: not strictly inside
      {{1, 3, 1, 1}, 2},           // touches the face x = 2
      {{0.99f, 3, 1, 1}, 0},       // just short of it
      {{1.5f, 3, 3, 1}, 2},        // an edge at distance sqrt 2
      {{1.4f, 3, 3, 1}, 0},       {{0.1f, 1, 1, 1}, 2},  // centre inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PLevelOctreeSceneManager::SphereBoxTest(c.sphere, box), c.expected)
        << c.sphere[0] << " at " << c.sphere[1] << "," << c.sphere[2];
  }
  const PBoundingBox inner = Box(PVec3{0.5f, 0.5f, 0.5f}, PVec3{1, 1, 1});
  const PBoundingBox far = Box(PVec3{5, 5, 5}, PVec3{6, 6, 6});
  const PBoundingBox touching = Box(PVec3{2, 0, 0}, PVec3{3, 1, 1});
  EXPECT_EQ(PLevelOctreeSceneManager::ClassifyBox(box, inner), 1);
  EXPECT_EQ(PLevelOctreeSceneManager::ClassifyBox(box, far), 0);
  EXPECT_EQ(PLevelOctreeSceneManager::ClassifyBox(box, touching), 2);
}

std::set<PSceneManagerEntry*> AsSet(const PBaseArray<PSceneManagerEntry>& found) {
  return std::set<PSceneManagerEntry*>(found.begin(), found.end());
}

TEST_F(OctreeFixture, QueriesAgreeWithTestingEveryEntry) {
  std::mt19937 rng(7);
  for (int i = 0; i < 400; ++i) {
    const float half = Uniform(rng, 0.1f, i % 10 == 0 ? 40.0f : 4.0f);
    AddCube(PVec3{Uniform(rng, -110, 110), Uniform(rng, -110, 110), Uniform(rng, -110, 110)}, half);
  }
  for (int q = 0; q < 60; ++q) {
    const PVec3 c{Uniform(rng, -100, 100), Uniform(rng, -100, 100), Uniform(rng, -100, 100)};
    const float size = Uniform(rng, 1, q % 6 == 0 ? 150.0f : 25.0f);
    const PBoundingBox box =
        Box(PVec3{c.x - size, c.y - size, c.z - size}, PVec3{c.x + size, c.y + size, c.z + size});
    const float sphere[4] = {size, c.x, c.y, c.z};
    PSceneManagerEntry* excluded = entries[q];
    std::set<PSceneManagerEntry*> boxExpected;
    std::set<PSceneManagerEntry*> sphereExpected;
    for (PSceneManagerEntry* entry : entries) {
      if (entry == excluded) {
        continue;
      }
      if (entry->GetBoundingBox().Intersects(box)) {
        boxExpected.insert(entry);
      }
      if (PLevelOctreeSceneManager::SphereBoxTest(sphere, entry->GetBoundingBox()) != 0) {
        sphereExpected.insert(entry);
      }
    }
    PBaseArray<PSceneManagerEntry> found;
    manager.QueryBox(box, found, excluded);
    EXPECT_EQ(found.GetCount(), int(boxExpected.size()));  // each once
    EXPECT_EQ(AsSet(found), boxExpected);
    std::vector<PSceneManagerEntry*> room(entries.size());
    int count = 0;
    manager.QueryBoxInto(box, room.data(), count, excluded);
    EXPECT_EQ(std::vector<PSceneManagerEntry*>(room.begin(), room.begin() + count),
              std::vector<PSceneManagerEntry*>(found.begin(), found.end()));
    PBaseArray<PSceneManagerEntry> inSphere;
    manager.QuerySphere(sphere, inSphere, excluded);
    EXPECT_EQ(AsSet(inSphere), sphereExpected);
    count = 0;
    manager.QuerySphereInto(sphere, room.data(), count, excluded);
    EXPECT_EQ(count, inSphere.GetCount());
  }
}

TEST_F(OctreeFixture, ABoxInsideTheQueryTakesItsEntriesAndTouchingFacesCount) {
  PSceneManagerEntry* a = AddCube(PVec3{10, 10, 10}, 1);
  PSceneManagerEntry* touching = Add(PVec3{20, 0, 0}, PVec3{21, 1, 1});
  PBaseArray<PSceneManagerEntry> found;
  manager.QueryBox(Box(PVec3{0, 0, 0}, PVec3{20, 20, 20}), found, nullptr);
  EXPECT_EQ(AsSet(found), (std::set<PSceneManagerEntry*>{a, touching}));
  found.Clear();
  // The whole tree inside: everything, the excluded entry aside.
  manager.QueryBox(Box(PVec3{-1000, -1000, -1000}, PVec3{1000, 1000, 1000}), found, a);
  EXPECT_EQ(AsSet(found), (std::set<PSceneManagerEntry*>{touching}));
}

class CullFixture : public OctreeFixture {
 protected:
  CullFixture() : eye(PVec3{0, 0, 0}, 0.0f, 100.0f) {}  // looks along +z, 90 degrees
  ~CullFixture() override { g_DeviceState = saved; }

  std::vector<PObject*> Cull(int force) {
    manager.Cull(cameraNode, eye.camera, list, force);
    return std::vector<PObject*>(list.begin(), list.end());
  }

  TestCamera eye;
  PCamera* cameraNode = reinterpret_cast<PCamera*>(&eye);
  RecordingCharRefs charRefs;
  ScopedInstall<IOctreeCharRefs> installCharRefs{&charRefs};
  CurrentCamera cameras;
  ScopedInstall<ICameraMaster> installCameras{&cameras};
  PBaseArray<PObject> list;
  tagDEVICESTATE saved = g_DeviceState;
};

TEST_F(CullFixture, CullSetsStatesAndListsTheVisibleCharRefs) {
  PSceneManagerEntry* ahead = AddCube(PVec3{0, 0, 50}, 1);
  PSceneManagerEntry* behind = AddCube(PVec3{0, 0, -50}, 1);
  PSceneManagerEntry* edge = AddCube(PVec3{30, 0, 30}, 2);  // on the right plane
  PSceneManagerEntry* noCharacter = AddCube(PVec3{1, 0, 50}, 1);
  // The root's own entry is tested one by one, though the root's sphere holds the eye.
  PSceneManagerEntry* rootBehind = Add(PVec3{-80, -5, -100}, PVec3{80, 5, -90});
  charRefs.withoutCharacter.insert(ObjectOf(noCharacter));
  cameras.current = cameraNode;
  charRefs.currentView[ObjectOf(behind)] = 1;
  const std::vector<PObject*> seen = Cull(0);
  EXPECT_EQ(std::set<PObject*>(seen.begin(), seen.end()),
            (std::set<PObject*>{ObjectOf(ahead), ObjectOf(edge)}));
  EXPECT_EQ(list.GetCapacity(), PLevelOctreeSceneManager::kCullCapacity);
  EXPECT_EQ(charRefs.cull[ObjectOf(ahead)], 2);
  EXPECT_EQ(charRefs.cull[ObjectOf(edge)], 1);
  EXPECT_EQ(charRefs.cull[ObjectOf(behind)], 0);
  EXPECT_EQ(charRefs.cull[ObjectOf(rootBehind)], 0);
  EXPECT_NE(charRefs.cull[ObjectOf(noCharacter)], 0);
  EXPECT_EQ(charRefs.inViewFlag.count(ObjectOf(noCharacter)), 0u);
  // The current camera's flags changed for those that came into or left the view.
  EXPECT_EQ(charRefs.currentView[ObjectOf(behind)], 0);
  EXPECT_EQ(charRefs.changes[ObjectOf(behind)], 1);
  EXPECT_EQ(charRefs.changes[ObjectOf(ahead)], 1);
  // A second cull changes nothing more.
  Cull(0);
  EXPECT_EQ(charRefs.changes[ObjectOf(ahead)], 1);
  // Another camera leaves the current camera's flags alone.
  cameras.current = nullptr;
  ObjectOf(ahead)->Place(PVec3{0, 0, -60}, PVec3{1, 1, -59});
  ahead->Update();
  Cull(0);
  EXPECT_EQ(charRefs.inViewFlag[ObjectOf(ahead)], 0);
  EXPECT_EQ(charRefs.currentView[ObjectOf(ahead)], 1);
}

TEST_F(CullFixture, ForceAllVisibleListsEveryCharRefWithACharacter) {
  AddCube(PVec3{0, 0, 50}, 1);
  PSceneManagerEntry* behind = AddCube(PVec3{0, 0, -50}, 1);
  PSceneManagerEntry* root = Add(PVec3{-80, -5, -90}, PVec3{80, 5, -70});
  EXPECT_EQ(Cull(1).size(), 3u);
  EXPECT_EQ(charRefs.cull[ObjectOf(behind)], 2);
  EXPECT_EQ(charRefs.cull[ObjectOf(root)], 2);
}

TEST_F(CullFixture, TheShadowPassReusesANonEmptyList) {
  PSceneManagerEntry* ahead = AddCube(PVec3{0, 0, 50}, 1);
  BoxObject stale(PVec3{0, 0, 0}, PVec3{1, 1, 1});
  g_DeviceState.shadowPass = 1;
  g_DeviceState.sFlags = PLevelOctreeSceneManager::kShadowReuseFlag;
  // Empty: culled normally.
  EXPECT_EQ(Cull(0), std::vector<PObject*>{ObjectOf(ahead)});
  list.Clear();
  list.Add(&stale);
  EXPECT_EQ(Cull(0), std::vector<PObject*>{&stale});
  // Without the flag the shadow camera is culled again.
  g_DeviceState.sFlags = 0;
  EXPECT_EQ(Cull(0), std::vector<PObject*>{ObjectOf(ahead)});
}

}  // namespace
