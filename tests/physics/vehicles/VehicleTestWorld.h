#pragma once
// A level with flat ground for vehicle tests: cars made of a "body" actor, wheel objects,
// wheel behaviours, the vehicle and (when asked) a path driver with its crash trigger; streets
// made of a curve and its vehicle path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game/IMainGroupView.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PLevelPhysicsServices.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxShape.h"
#include "physics/vehicles/PPathDriver.h"
#include "physics/vehicles/PPxVehicle.h"
#include "physics/vehicles/PPxWheel.h"
#include "physics/vehicles/PVehiclePath.h"
#include "scene/chars/PCharacter.h"
#include "scene/curves/PCurve.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/PLevel.h"
#include "tests/physics/level/PhysicsTestWorld.h"
#include "physics/level/PhysicsLevelEntry.h"

namespace vehtest {

inline constexpr float kDt = 1.0f / 60.0f;

using Contents = phystest::LevelPhysicsContents;
using View = phystest::LevelView;

// Drives nothing; counts its calls.
class TestDriver : public PDNode, public IPxVehicleDriver {
 public:
  void UpdateVehicle(float) override { ++updates; }
  void OnVehicleReleased(PPxVehicle*) override { ++released; }
  int IsHumanDriver() override { return human; }
  PDNode* GetDriverNode() override { return this; }
  int updates = 0;
  int released = 0;
  int human = 0;
};

struct CarSpec {
  std::vector<PVec3> wheels{
      {0.8f, -0.4f, 1.3f}, {-0.8f, -0.4f, 1.3f}, {0.8f, -0.4f, -1.3f}, {-0.8f, -0.4f, -1.3f}};
  PVec3 boxMin{-0.9f, -0.3f, -2.0f};
  PVec3 boxMax{0.9f, 0.3f, 2.0f};
  PVec3 cmassOffset{0.0f, 0.0f, 0.0f};
  float mass = 1000.0f;
  std::string name = "car";
  // The body's place: the character's frame is the world's, wheels sit relative to it.
  PVec3 at{0.0f, 0.0f, 0.0f};
  float acceleration = 0.0f;
  bool pathDriver = false;
  // An explosion "explosion" beside the vehicle, which its destruction fires.
  bool explosion = false;
};

// A level with flat ground 0.75 below the car's body, and cars made of a "body" actor, wheel
// objects, wheel behaviours and the vehicle.
class VehicleWorld : public phystest::ListsFolder {
 protected:
  void SetUp() override {
    phystest::Prepare();
    WriteLists(phystest::DefaultMaterials(), phystest::DefaultHits(), phystest::DefaultDamage());
    InstallLevelContents(&contents);
    InstallMainGroupView(&view);
    StartEntry(PhysicsLevelEntry());
    view.level = PLevel::Create("vehicleTest");
    physics = GetMainGroupLevelPhysics();
    ASSERT_NE(physics, nullptr);
    ASSERT_NE(physics->GetScene(), nullptr);
    auto* ground = new PCharacter;
    ground->SetName("ground");
    characters.push_back(ground);
    PPxActor* actor = PPxActor::CreateNamed("groundBody");
    PPxShape* shape = PPxShape::CreateNamed("groundShape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-200, -0.5f, -200}, {200, 0.5f, 200});
    actor->SetShape(shape);
    actor->SetPosition({0, -1.25f, 0});
    actor->m_initialPosition = {0, -1.25f, 0};
    ground->AddChild(actor);
    Init(*ground);
  }
  void TearDown() override {
    for (PCharacter* character : characters) {
      character->FinalCleanup();
      delete character;
    }
    view.level->FinalCleanup();
    delete view.level;
    StopEntry(PhysicsLevelEntry());
    InstallMainGroupView(nullptr);
    InstallLevelContents(nullptr);
    ListsFolder::TearDown();
  }
  static void Init(PCharacter& character) {
    character.PreInitOnce(&character);
    character.InitOnce(&character);
    character.PostInitOnce(&character);
  }
  PPxVehicle* MakeCar(const CarSpec& spec = CarSpec()) {
    auto* character = new PCharacter;
    character->SetName(spec.name.c_str());
    characters.push_back(character);
    PPxActor* body = PPxActor::CreateNamed("body");
    PPxShape* shape = PPxShape::CreateNamed("bodyShape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set(spec.boxMin, spec.boxMax);
    shape->SetMass(spec.mass);
    body->SetShape(shape);
    body->SetStatic(0);
    body->m_cmassOffset = spec.cmassOffset;
    body->SetPosition(spec.at);
    body->m_initialPosition = spec.at;
    character->AddChild(body);
    for (std::size_t i = 0; i < spec.wheels.size(); ++i) {
      std::string name = "wheelObject" + std::to_string(i);
      PObject* object = PObject::CreateNamed(name.c_str());
      PPxShape* disc = PPxShape::CreateNamed((name + "Shape").c_str());
      disc->GetBox().Set({-0.15f, -0.35f, -0.35f}, {0.15f, 0.35f, 0.35f});
      object->SetShape(disc);
      object->SetPosition(spec.wheels[i]);  // body-local: the body stands in for its character
      character->AddChild(object);
      PPxWheel* wheel = PPxWheel::CreateNamed(("wheel" + std::to_string(i)).c_str());
      wheel->m_wheelObjectName = name.c_str();
      character->AddChild(wheel);
    }
    PPxVehicle* vehicle = PPxVehicle::CreateNamed("vehicle");
    vehicle->m_acceleration = spec.acceleration;
    character->AddChild(vehicle);
    if (spec.explosion) {
      character->AddChild(PPxExplosion::CreateNamed("explosion"));
    }
    if (spec.pathDriver) {
      PObject* crash = PObject::CreateNamed("triggerCrashCheck");
      crash->SetPosition({0.0f, 0.0f, 4.0f});
      character->AddChild(crash);
      PPathDriver* driver = PPathDriver::CreateNamed("driver");
      character->AddChild(driver);
      framed.push_back(driver);
    }
    Init(*character);
    return vehicle;
  }
  // One frame: the step of the last frame finished, the car driven, post-step work done.
  void Frame(PPxVehicle& car) {
    if (physics->IsStepInFlight()) {
      physics->GetStepper()->Wait(*physics->GetScene(), true);
    }
    physics->FrameMove(kDt);
    car.FrameMove(kDt);
    for (PDNode* node : framed) {
      node->FrameMove(kDt);
    }
  }
  void Run(PPxVehicle& car, int frames) {
    for (int i = 0; i < frames; ++i) {
      Frame(car);
    }
  }
  float SprungMass(PPxVehicle& car, int wheel) {
    return car.GetDrive()->getWheelsSimData().getSuspensionData(PxU32(wheel)).mSprungMass;
  }

  // A street: a curve object "name" through the points and its vehicle path, in a character.
  PVehiclePath* MakePath(const char* name, const std::vector<PVec3>& points,
                         float velocity = 15.0f) {
    auto* character = new PCharacter;
    character->SetName((std::string(name) + "Roads").c_str());
    characters.push_back(character);
    PObject* object = PObject::CreateNamed(name);
    PCurve* curve = PCurve::Create((std::string(name) + "Shape").c_str());
    for (const PVec3& p : points) {
      curve->AddPoint(p);
    }
    object->SetShape(curve);
    character->AddChild(object);
    PVehiclePath* path = PVehiclePath::CreateNamed((std::string(name) + "Path").c_str());
    path->m_curveName = name;
    path->m_pathVelocity = velocity;
    character->AddChild(path);
    Init(*character);
    framed.push_back(path);
    return path;
  }

  Contents contents;
  View view;
  PLevelPhysics* physics = nullptr;
  std::vector<PCharacter*> characters;
  // Nodes the group would frame-move: paths and path drivers.
  std::vector<PDNode*> framed;
};

}  // namespace vehtest
