// Vehicle paths and path drivers: respawn spacing, recycling at the path's end, the free start
// box, blockers, braking when blocked and pacing.
#include <gtest/gtest.h>

#include "engine/PEventTypes.h"
#include "physics/level/PPxParams.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "tests/physics/vehicles/VehicleTestWorld.h"

namespace {

using vehtest::CarSpec;
using vehtest::kDt;

// The driver is not reached through the vehicle but as its sibling: MakeCar puts both into one
// character, so the search goes to the parent group and takes the first child of the driver's
// type. Meant for cars whose spec sets pathDriver.
PPathDriver* DriverOf(PPxVehicle* car) {
  return static_cast<PPathDriver*>(car->GetParentGroup()->GetChildOfType(PPathDriver::s_typeId, 0));
}

class TrafficTest : public vehtest::VehicleWorld {
 protected:
  // A car at half throttle with a path driver that knows the straight street "street".
  PPxVehicle* CarOnStreet(PVehiclePath*& path) {
    // The street starts 10 behind the car's default place at the origin, so the car already stands
    // beside a stretch of path when the driver looks for one, and 400 ahead leaves room for every
    // frame the tests run.
    path = MakePath("street", {{0, 0, -10}, {0, 0, 400}});
    CarSpec spec;
    spec.pathDriver = true;
    spec.acceleration = 0.5f;
    PPxVehicle* car = MakeCar(spec);
    // The path lives in a character of its own, so the driver is handed that group explicitly.
    DriverOf(car)->CollectCurves(path->GetParentGroup());
    return car;
  }
};

TEST_F(TrafficTest, RecyclingVehiclesSpaceTheRespawnsAndAClosedPathKeepsItsDelay) {
  // 99 long at the default 15 per second is 6.6 s of travel. Shared by three cars that is 2.2 s,
  // and the 2.42 expected below is a tenth more.
  PVehiclePath* open = MakePath("street", {{0, 0, 0}, {0, 0, 99}});
  // The last point repeats the first, which is what makes IsClosed true.
  PVehiclePath* loop = MakePath("ring", {{0, 0, 0}, {50, 0, 0}, {50, 0, 50}, {0, 0, 0}});
  ASSERT_NE(open->GetCurve(), nullptr);
  EXPECT_FALSE(open->IsClosed());
  EXPECT_TRUE(loop->IsClosed());
  std::vector<PPxVehicle*> cars;
  for (int i = 0; i < 3; ++i) {
    CarSpec spec;
    spec.name = "car" + std::to_string(i);
    spec.at = {20.0f * float(i + 1), 0.0f, 0.0f};
    cars.push_back(MakeCar(spec));
    open->AddVehicle(cars.back());
    loop->AddVehicle(cars.back());
  }
  // A duplicate add must change neither the count nor the delay, since a fourth entry would
  // shorten the spacing.
  open->AddVehicle(cars[0]);
  EXPECT_EQ(open->GetVehicleCount(), 3);
  EXPECT_NEAR(open->m_respawnDelay, 2.42f, 1e-4f);
  EXPECT_FLOAT_EQ(loop->m_respawnDelay, 2.5f) << "a closed path never recycles";
  // The result tells whether the car really left the list: 1 when taken off, 0 when it was not
  // listed or, as the next test shows, when the path keeps it.
  EXPECT_EQ(loop->RemoveVehicle(cars[0], 1), 1);
  EXPECT_FALSE(loop->ContainsVehicle(cars[0]));
  EXPECT_EQ(loop->RemoveVehicle(cars[0], 1), 0) << "not listed";
  // Even an open path lets a car go for good while it is short of the end; this one stands at x =
  // 40, far from z = 99.
  EXPECT_EQ(open->RemoveVehicle(cars[1], 1), 1) << "not at the end";
}

TEST_F(TrafficTest, AtTheEndTheCarFadesOutForASecondAndRespawnsOnlyIntoAFreeBox) {
  PVehiclePath* path = MakePath("street", {{0, 1, 0}, {0, 1, 60}});
  CarSpec spec;
  spec.at = {0.0f, 0.0f, 52.0f};  // the look-ahead point lies beyond the end
  spec.pathDriver = true;
  spec.acceleration = 1.0f;
  PPxVehicle* car = MakeCar(spec);
  PPathDriver* driver = DriverOf(car);
  ASSERT_NE(driver, nullptr);
  // Initialising the character has already joined car and driver, so the null driver seen further
  // down is the work of RemoveVehicle.
  EXPECT_EQ(car->GetDriver(), driver);
  path->AddVehicle(car);
  ASSERT_TRUE(path->IsAtEnd(car));
  // At the end of an open path removal turns into recycling: the car stays listed, loses its
  // driver and starts to fade.
  EXPECT_EQ(path->RemoveVehicle(car, 1), 0) << "kept for respawning";
  EXPECT_TRUE(path->ContainsVehicle(car));
  EXPECT_EQ(car->GetDriver(), nullptr);
  EXPECT_EQ(path->GetFadingOutCount(), 1);
  // 58 frames are 0.967 s and the three after them make 1.017 s, so the two loops enclose the
  // one-second fade without depending on the exact frame.
  for (int i = 0; i < 58; ++i) {
    path->FrameMove(kDt);
  }
  EXPECT_FALSE(path->IsQueued(car)) << "still fading";
  for (int i = 0; i < 3; ++i) {
    path->FrameMove(kDt);
  }
  EXPECT_TRUE(path->IsQueued(car));
  // A queued car waits in the init state and only returns to the normal one when it respawns.
  EXPECT_EQ(car->GetStateIndex(), PPxVehicle::kInit);

  // A crate on the start: the respawn waits a full delay again.
  auto* blocker = new PCharacter;
  blocker->SetName("crate");
  characters.push_back(blocker);
  PPxActor* crate = PPxActor::CreateNamed("crateBody");
  PPxShape* shape = PPxShape::CreateNamed("crateShape");
  shape->SetKind(PPxShape::kBox);
  // The box reaches from -1 to 1 in x and z and from 0 to 2 in height, so the path's first point
  // (0, 1, 0) lies at its centre.
  shape->GetBox().Set({-1, 0, -1}, {1, 2, 1});
  crate->SetShape(shape);
  blocker->AddChild(crate);
  Init(*blocker);
  // One completed step brings the new crate into the scene before the path tests whether its start
  // is free.
  Frame(*car);
  physics->FinishStep();
  // A delay of 0.5 s is 30 frames, so each loop of 40 outlasts it once. The fade ran in FrameMove,
  // while the respawn wait runs in FrameMovePhysics.
  path->m_respawnDelay = 0.5f;
  for (int i = 0; i < 40; ++i) {
    path->FrameMovePhysics(kDt);
  }
  EXPECT_TRUE(path->IsQueued(car)) << "the start is taken";
  EXPECT_LT(path->GetRespawnTimer(), 0.5f) << "the timer restarted";
  blocker->FinalCleanup();
  // The crate was the last character added, so popping the back takes it off the list and TearDown
  // does not delete it a second time.
  characters.pop_back();
  delete blocker;
  Frame(*car);  // a step: the scene's bounds are current
  physics->FinishStep();
  for (int i = 0; i < 40; ++i) {
    path->FrameMovePhysics(kDt);
  }
  EXPECT_FALSE(path->IsQueued(car));
  EXPECT_EQ(car->GetStateIndex(), PPxVehicle::kNormal);
  // The respawn also hands the car back to its driver, on the same path and with pacing starting
  // over at the beginning.
  EXPECT_EQ(driver->GetPath(), path);
  EXPECT_EQ(driver->GetPacingParameter(), 0.0f);
}

TEST_F(TrafficTest, BlockersAreBigDebrisOtherVehiclesAndNonActors) {
  CarSpec spec;
  spec.pathDriver = true;
  PPxVehicle* car = MakeCar(spec);
  PPathDriver* driver = DriverOf(car);
  CarSpec otherSpec;
  otherSpec.name = "other";
  // Placed 20 to the side so that the two bodies do not overlap.
  otherSpec.at = {20, 0, 0};
  PPxVehicle* other = MakeCar(otherSpec);
  // Builds a character with a single box actor of the given size. It joins the characters list, so
  // TearDown releases it, and the static flag and group are set before Init.
  auto debris = [&](const char* name, PVec3 size, bool dynamic) {
    auto* character = new PCharacter;
    character->SetName(name);
    characters.push_back(character);
    PPxActor* actor = PPxActor::CreateNamed(name);
    PPxShape* shape = PPxShape::CreateNamed((std::string(name) + "Shape").c_str());
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({0, 0, 0}, size);
    actor->SetShape(shape);
    actor->SetStatic(dynamic ? 0 : 1);
    actor->m_group = 6;
    character->AddChild(actor);
    Init(*character);
    return actor;
  };
  PDNode plain;
  // This size and the next enclose the limit: 4.9 by 1.0 is let through, 5.0 by 1.0 blocks. Length
  // alone does not decide, because the 3 by 2 slab of the later debris test blocks as well.
  EXPECT_FALSE(driver->IsBlocker(debris("small", {4.9f, 1.0f, 0.2f}, true)));
  EXPECT_TRUE(driver->IsBlocker(debris("large", {5.0f, 1.0f, 0.2f}, true)));
  // Large enough to block on size, so only being static can make the answer false.
  EXPECT_FALSE(driver->IsBlocker(debris("fixed", {5.0f, 5.0f, 5.0f}, false))) << "static";
  EXPECT_TRUE(driver->IsBlocker(other->GetBody()));
  EXPECT_FALSE(driver->IsBlocker(car->GetBody())) << "its own body";
  // A node that is no actor has no size or group to judge and counts as a blocker. The tests below
  // use such plain nodes as obstacles.
  EXPECT_TRUE(driver->IsBlocker(&plain));
  driver->m_ignoreDebris = 1;
  // The same size would block without the flag.
  EXPECT_FALSE(driver->IsBlocker(debris("ignored", {5.0f, 5.0f, 5.0f}, true)));
}

TEST_F(TrafficTest, PacingEasesUpToThePathSpeedAndABlockedCarBrakesFullyAfterAFifthSecond) {
  PVehiclePath* path = nullptr;
  PPxVehicle* car = CarOnStreet(path);
  PPathDriver* driver = DriverOf(car);
  EXPECT_EQ(driver->GetStateIndex(), PPathDriver::kDriving);
  physics->InitOnce(nullptr);
  // Ten frames give the driver time to choose the street, which the next assertions check.
  for (int i = 0; i < 10; ++i) {
    Frame(*car);
  }
  ASSERT_EQ(driver->GetPath(), path);
  EXPECT_TRUE(path->ContainsVehicle(car));
  // Pacing may already have risen during those ten frames, so its value here is turned back into
  // time below.
  const float start = driver->GetPacingSpeed();
  int frames = 0;
  // The limit of 600 frames, 10 s, ends the loop if the pacing speed never gets there.
  while (driver->GetPacingSpeed() < 15.0f && frames < 600) {
    Frame(*car);
    ++frames;
  }
  // The rate is 0.25 * 15 = 3.75 per second, so 15 takes 4 s. A start of 0.625, for example,
  // counts as the 0.167 s it took to reach. The tolerance of 0.05 s is three frames.
  const float seconds = float(frames) * kDt + start / (0.25f * 15.0f);
  EXPECT_NEAR(seconds, 4.0f, 0.05f) << "from 0 to 15 at a quarter of 15 per second";
  // Only a loose bound: the body is driven by the simulation and need not keep up with the pacing
  // speed.
  EXPECT_GT(car->GetSpeed(), 3.0f);
  EXPECT_GT(car->GetBody()->GetPosition().z, 10.0f) << "driven along its lane";
  EXPECT_LT(std::fabs(car->GetBody()->GetPosition().x), 1.0f);

  PDNode obstacle;
  obstacle.SetName("obstacle");
  PPxParams params;
  params.SetNodes(&obstacle, nullptr);
  // The crash trigger that MakeCar places ahead of a car with a path driver. The test sends its
  // events by hand, so no real overlap is needed.
  auto* trigger = static_cast<PDNode*>(car->GetParentGroup()->GetChildByName("triggerCrashCheck"));
  driver->OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsTriggerEntered, trigger, &params);
  EXPECT_EQ(driver->GetBlockerCount(), 1);
  // The event only lists the blocker; the change of state comes with the next frame.
  Frame(*car);
  EXPECT_EQ(driver->GetStateIndex(), PPathDriver::kBlocked);
  // Full braking takes 0.2 s, or 12 frames, so about six frames press the pedal half way.
  for (int i = 0; i < 6; ++i) {
    Frame(*car);
  }
  EXPECT_NEAR(car->m_brakePedal, 0.5f, 0.1f) << "half after 0.1 s";
  // With these, 15 frames or 0.25 s have passed since the blocker entered, so the pedal must have
  // stopped at 1 instead of growing further.
  for (int i = 0; i < 8; ++i) {
    Frame(*car);
  }
  EXPECT_FLOAT_EQ(car->m_brakePedal, 1.0f);
  EXPECT_FLOAT_EQ(car->m_acceleration, 0.0f);
  driver->OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsTriggerLeft, trigger, &params);
  Frame(*car);
  EXPECT_EQ(driver->GetStateIndex(), PPathDriver::kDriving);
  // Unlike braking, letting go is not eased: one frame after the last blocker leaves, the pedal is
  // fully up.
  EXPECT_FLOAT_EQ(car->m_brakePedal, 0.0f);
}

TEST_F(TrafficTest, DebrisBlocksABlockedCarKeepsItsSteeringAndHiddenDebrisLets) {
  PVehiclePath* path = nullptr;
  PPxVehicle* car = CarOnStreet(path);
  PPathDriver* driver = DriverOf(car);
  // Set to show that this flag alone does not make a blocked car swerve.
  driver->m_swerveWhenBreaking = 1;
  physics->InitOnce(nullptr);
  for (int i = 0; i < 10; ++i) {
    Frame(*car);
  }
  ASSERT_EQ(driver->GetPath(), path);

  // A slab of debris in a character of its own char ref.
  PGroup layer;
  auto* ref = POCharRef::CreateNamed("slabRef");
  layer.AddChild(ref);
  // Not added to the characters list, because the char ref takes it over and deletes it at the
  // end; TearDown would otherwise delete it again.
  auto* slab = new PCharacter;
  slab->SetName("slab");
  PPxActor* actor = PPxActor::CreateNamed("slabBody");
  PPxShape* shape = PPxShape::CreateNamed("slabShape");
  shape->SetKind(PPxShape::kBox);
  shape->GetBox().Set({0, 0, 0}, {3.0f, 2.0f, 0.2f});
  actor->SetShape(shape);
  actor->SetStatic(0);
  actor->m_group = 6;
  slab->AddChild(actor);
  Init(*slab);
  slab->AttachCharRef(ref);
  // Shown first, so that hiding it later is a real change of visibility.
  ref->SetVisible(1);

  auto* trigger = static_cast<PDNode*>(car->GetParentGroup()->GetChildByName("triggerCrashCheck"));
  // Sends any trigger event for a node, with the id telling entering from leaving.
  auto enter = [&](PDNode* node, int id) {
    PPxParams params;
    params.SetNodes(node, nullptr);
    driver->OnEvent(ePhysicsEvent::kGroupId, id, trigger, &params);
  };
  PDNode plain;
  enter(&plain, ePhysicsEvent::ePhysicsTriggerEntered);
  enter(actor, ePhysicsEvent::ePhysicsTriggerEntered);
  // The second entry of the same actor must not be counted, otherwise hiding it would leave a
  // stale blocker behind.
  enter(actor, ePhysicsEvent::ePhysicsTriggerEntered);
  EXPECT_EQ(driver->GetBlockerCount(), 2);
  // For debris the driver also listens to the char ref it belongs to, since hidden debris may
  // never send a leaving event.
  EXPECT_TRUE(ref->HasEventIdListener(eOCharRefEvent::eVisibilityChanged, driver));

  const float lock = car->m_steeringMaxAngleRad;
  for (int i = 0; i < 5; ++i) {
    Frame(*car);
  }
  EXPECT_EQ(driver->GetStateIndex(), PPathDriver::kBlocked);
  EXPECT_LT(std::fabs(car->GetSteerAngle()), lock) << "no swerve without a mission's permission";

  // Hiding the debris takes it off the list; the plain node stays.
  ref->SetVisible(0);
  // No frame runs in between: the visibility event itself takes the actor off the list and ends
  // the listening.
  EXPECT_EQ(driver->GetBlockerCount(), 1);
  EXPECT_FALSE(ref->HasEventIdListener(eOCharRefEvent::eVisibilityChanged, driver));
  enter(&plain, ePhysicsEvent::ePhysicsTriggerLeft);
  EXPECT_EQ(driver->GetBlockerCount(), 0);
  Frame(*car);
  EXPECT_EQ(driver->GetStateIndex(), PPathDriver::kDriving);
  // Taken out of the layer before the delete, so the group is not left holding a dead child.
  layer.RemoveChild(ref);
  delete ref;  // and the slab with it
}

// A path placed as editor markers: the entity's root marker, then the markers named after it.
class CornerPathTest : public vehtest::VehicleWorld {
 protected:
  // Builds the markers, an entity whose char ref is the root marker, and the path that refers to
  // the entity. All are siblings in one character, and the path's settings are made before Init.
  PVehiclePath* MakeMarkerPath(const std::vector<PVec3>& markers, int addCornerPoints) {
    auto* character = new PCharacter;
    character->SetName("markers");
    characters.push_back(character);
    for (std::size_t i = 0; i < markers.size(); ++i) {
      // The root carries the plain name and later markers add their index, so the second one is
      // "laneCurvePoint1".
      PObject* marker =
          PObject::CreateNamed(i == 0 ? "lane" : ("laneCurvePoint" + std::to_string(i)).c_str());
      marker->CreateFrame();
      marker->SetPosition(markers[i]);
      character->AddChild(marker);
    }
    auto* entity = new PEntity;
    entity->SetName("laneEntity");
    entity->SetCharRef(static_cast<PObject*>(character->GetChildByName("lane")));
    character->AddChild(entity);
    PVehiclePath* path = PVehiclePath::CreateNamed("lanePath");
    path->m_addCornerPoints = addCornerPoints;
    path->SetEntity(entity);
    character->AddChild(path);
    Init(*character);
    return path;
  }
  // Reads the curve back in world space; a path without a curve gives an empty list.
  static std::vector<PVec3> Points(PVehiclePath& path) {
    std::vector<PVec3> points;
    for (int i = 0; path.GetCurve() != nullptr && i < path.GetCurve()->GetPointCount(); ++i) {
      PVec3 p;
      path.GetCurve()->GetWorldPoint(i, p);
      points.push_back(p);
    }
    return points;
  }
  // Compares x and z only. A wrong size returns from this helper before any indexing, but the
  // calling test goes on.
  static void ExpectPoints(const std::vector<PVec3>& got, const std::vector<PVec3>& want,
                           const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << what << " point " << i;
      EXPECT_NEAR(got[i].z, want[i].z, 1e-4f) << what << " point " << i;
    }
  }
};

TEST_F(CornerPathTest, TheMarkersMakeTheCurveInOrderChamferedWhenAsked) {
  struct Case {
    const char* what;
    int addCornerPoints;
    std::vector<PVec3> markers;
    std::vector<PVec3> points;
  };
  // Traced for the cut corner at (0, 0, 10): 2.5 back along the first leg gives (0, 0, 7.5), 2.5
  // on along the second gives (2.5, 0, 10), and the corner itself drops out. In the third case the
  // legs of length 2 are too short for a cut, so only the 18 long leg adds a point, at z = 2 + 2.5
  // = 4.5.
  const std::vector<Case> cases = {
      {"through the markers",
       0,
       {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}},
       {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}},
      {"a corner cut 2.5 either side",
       1,
       {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}},
       {{0, 0, 0}, {0, 0, 7.5f}, {2.5f, 0, 10}, {10, 0, 10}}},
      {"corners near both neighbours add nothing",
       1,
       {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 20}},
       {{0, 0, 0}, {2, 0, 4.5f}, {2, 0, 20}}},
      {"one marker is one point", 1, {{3, 0, 4}}, {{3, 0, 4}}},
  };
  for (const Case& c : cases) {
    PVehiclePath* path = MakeMarkerPath(c.markers, c.addCornerPoints);
    ASSERT_NE(path->GetCurve(), nullptr) << c.what;
    // Counts markers and not curve points: the cut corner has three markers but four points.
    EXPECT_EQ(path->GetCornerPointCount(), int(c.markers.size())) << c.what;
    ExpectPoints(Points(*path), c.points, c.what);
    for (int i = 0; i < path->GetCornerPointCount(); ++i) {
      EXPECT_EQ(path->GetCornerPoint(i)->GetVisible(), 0) << c.what << ": hidden in the game";
    }
  }
  PVehiclePath* path = MakeMarkerPath({{0, 0, 0}, {0, 0, 50}}, 0);
  EXPECT_NEAR(path->GetEnd().z, 50.0f, 1e-4f);
  EXPECT_FALSE(path->IsClosed());
  EXPECT_STREQ(path->GetCurveObject()->GetName(), "vehiclePathCurveTrans");
}

TEST_F(CornerPathTest, MarkersRenameOnInsertAndLeaveWhenRemovedFromTheLayer) {
  PVehiclePath* path = MakeMarkerPath({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}, 0);
  PGroup* group = static_cast<PGroup*>(path->GetParentGroup());
  PObject* inserted = PObject::CreateNamed("loose");
  inserted->CreateFrame();
  inserted->SetPosition({5, 0, 5});
  group->AddChild(inserted);
  // Inserting at 1 moves the later markers up, so the former "laneCurvePoint1" has to become
  // "laneCurvePoint2". Names and order must agree because the names carry the index.
  path->AddCornerPoint(1, inserted);
  EXPECT_STREQ(inserted->GetName(), "laneCurvePoint1");
  EXPECT_STREQ(path->GetCornerPoint(2)->GetName(), "laneCurvePoint2");
  EXPECT_STREQ(path->GetCornerPoint(3)->GetName(), "laneCurvePoint3");
  ExpectPoints(Points(*path), {{0, 0, 0}, {5, 0, 5}, {0, 0, 10}, {0, 0, 20}}, "inserted");

  PObject* last = path->GetCornerPoint(3);
  // Only the event is sent and the marker stays in the group, so what follows is the path's
  // reaction as a listener.
  last->ThrowEventId(eOCharRefEvent::kGroupId, eOCharRefEvent::eRemovedFromLayer, last, nullptr);
  EXPECT_EQ(path->GetCornerPointCount(), 3);
  ExpectPoints(Points(*path), {{0, 0, 0}, {5, 0, 5}, {0, 0, 10}}, "the last one removed");
  EXPECT_NEAR(path->GetEnd().z, 10.0f, 1e-4f) << "the end follows";
  EXPECT_FALSE(last->HasEventIdListener(eOCharRefEvent::eRemovedFromLayer, path));

  PObject* root = path->GetCornerPoint(0);
  // Losing the root empties the whole list, including markers that were not removed themselves;
  // the curve stays but has no points.
  root->ThrowEventId(eOCharRefEvent::kGroupId, eOCharRefEvent::eRemovedFromLayer, root, nullptr);
  EXPECT_EQ(path->GetCornerPointCount(), 0) << "without its root the markers are released";
  EXPECT_EQ(path->GetCurve()->GetPointCount(), 0);
  EXPECT_FALSE(inserted->HasEventIdListener(eOCharRefEvent::eRemovedFromLayer, path));

  // Counted before the cleanup, to show that the markers and the entity stay in the group.
  const int children = group->GetNumChildren();
  path->FinalCleanup();
  EXPECT_EQ(group->GetNumChildren(), children - 1) << "the path's own curve object goes";
  EXPECT_EQ(group->GetChildByName("vehiclePathCurveTrans"), nullptr);
}

}  // namespace
