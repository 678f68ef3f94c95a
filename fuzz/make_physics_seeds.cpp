// Writes the seeds of fuzz_physics_records: a record of every physics class by id, a few by
// class name, an actor holding its shape, damage types holding their list and a debris
// switch holding its two variants.
//   make_physics_seeds <folder>
#include <memory>
#include <string>

#include "FuzzNodeRecords.h"
#include "FuzzPhysicsClasses.h"
#include "engine/PNodeFactory.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxShape.h"

namespace {

// Sets a value by name through the factory: a text as it is, other values by address.
void Set(PNode& node, const char* name, const char* text) {
  GetNodeFactory()->SetAttribute(&node, name, text);
}
template <class V>
void Set(PNode& node, const char* name, const V& value) {
  GetNodeFactory()->SetAttribute(&node, name, &value);
}

std::unique_ptr<PNode> Make(const char* className) {
  std::unique_ptr<PNode> node(GetNodeFactory()->CreateNodeByTypeName(className));
  if (node != nullptr) {
    node->SetName("node");
  }
  return node;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  PrepareFuzzPhysics();
  const std::string folder = argv[1];
  bool ok = true;
  // Every class with its table filled in, each by type id.
  for (const char* className : {"PPxMaterialParams",
                                "PPxMaterialHitParams",
                                "PPxDamageTypeParams",
                                "PPxParams",
                                "PPxFluid",
                                "PPxFluidEmitter",
                                "PPxCallbackHandler",
                                "PLevelApex",
                                "PLevelPhysics",
                                "PPxJoint",
                                "PPxFixedJoint",
                                "PPxDistanceJoint",
                                "PPxD6Joint",
                                "PDebrisSwitch",
                                "PActorHealthSwitch",
                                "PActorHealthAttributeSetter",
                                "PPxVehicle",
                                "PPxWheel",
                                "PVehiclePath",
                                "PPathDriver",
                                "PDriverTrigger",
                                "PPxController",
                                "PPxForceField",
                                "PPxBasicForceField",
                                "PPxExplosion",
                                "PPxMagnetField",
                                "PPxTouchMagnet"}) {
    std::unique_ptr<PNode> node = Make(className);
    if (node == nullptr) {
      return 1;
    }
    Set(*node, "Restitution", 0.5f);
    Set(*node, "SurfaceType0", "Stone");
    Set(*node, "FXServerName", "sparks");
    Set(*node, "ReceivedDamage", 2.0f);
    Set(*node, "FluidName", "water");
    Set(*node, "RandomPosition", PVec3{1.0f, 2.0f, 3.0f});
    Set(*node, "ScriptClassName", "script");
    Set(*node, "RelaxDuration", 2.0f);
    Set(*node, "BreakableMaxForce", 500.0f);
    Set(*node, "NailFasteningType", 2);
    Set(*node, "Length", 1.5f);
    Set(*node, "TwistMotion", 2);
    Set(*node, "AutoSwitchOnTouchForce", 0);
    Set(*node, "ActorName", "body");
    Set(*node, "TargetNodeNames", "plate");
    Set(*node, "StringPool", "cracked");
    Set(*node, "HealthThresholds", 0.5f);
    Set(*node, "EngineSoundName", "bigCarEngine");
    Set(*node, "WheelObjectName", "wheelFL");
    Set(*node, "CurveName", "street");
    Set(*node, "MinStopActorSize", 4.0f);
    Set(*node, "TriggerEndState", "PPxVehicle::DESTROYED");
    Set(*node, "StepOffset", 0.25f);
    Set(*node, "ConstantForce", PVec3{1.0f, 0.0f, -1.0f});
    Set(*node, "TransformName", "blastCentre");
    Set(*node, "Trigger", 1);
    Set(*node, "MagnetActorName", "magnetBody");
    Set(*node, "MagnetOn", 1);
    ok = ok && SaveNodeRecord(*node, false, folder + "/" + className + ".bin");
  }
  // Damage types in their list, by id and by class name.
  std::unique_ptr<PNode> damage = Make("PPxActorDamageParams");
  for (float dealt : {1.0f, 3.0f}) {
    PNode* type = GetNodeFactory()->CreateNodeByTypeName("PPxDamageTypeParams");
    Set(*type, "DealtDamage", dealt);
    GetNodeFactory()->SetAttribute(damage.get(), "Types", type);
  }
  ok = ok && SaveNodeRecord(*damage, false, folder + "/damage.bin") &&
       SaveNodeRecord(*damage, true, folder + "/damage-by-name.bin");
  // An actor with its own box shape, and a bare shape of every simple kind.
  PPxActor* actor = PPxActor::CreateNamed("body");
  std::unique_ptr<PNode> owner(actor);
  PPxShape* shape = PPxShape::CreateNamed("bodyShape");
  shape->SetKind(PPxShape::kBox);
  shape->GetBox().Set(PVec3{-1.0f, 0.0f, -1.0f}, PVec3{1.0f, 2.0f, 1.0f});
  actor->SetShape(shape);
  Set(*actor, "MassTotal", 40.0f);
  Set(*actor, "DamageType", "fire");
  Set(*actor, "CMassOffset", PVec3{0.0f, -0.5f, 0.0f});
  ok = ok && SaveNodeRecord(*actor, false, folder + "/actor.bin") &&
       SaveNodeRecord(*actor, true, folder + "/actor-by-name.bin");
  for (int kind : {PPxShape::kPlane, PPxShape::kSphere, PPxShape::kCapsule}) {
    PPxShape bare;
    bare.SetName("shape");
    bare.SetKind(kind);
    ok = ok && SaveNodeRecord(bare, false, folder + "/shape" + std::to_string(kind) + ".bin");
  }
  // A debris switch with its intact and debris children, by class name.
  std::unique_ptr<PNode> bin = Make("PDebrisSwitch");
  for (const char* child : {"intact", "debris"}) {
    PObject* object = PObject::CreateNamed(child);
    static_cast<PDNode*>(bin.get())->AddChild(object);
  }
  ok = ok && SaveNodeRecord(*bin, true, folder + "/debris-switch.bin");
  return ok ? 0 : 1;
}
