// One frame of a street's pedestrians: each walks in its walkable box, chooses the next box
// among the overlapping ones when it arrives (boxes' counts and room), walks to a random point
// of it, and while pathing turns annoyed or angry when blocked. The boxes lie in rows, each
// overlapping its neighbours; five pedestrians a box. Every frame a quarter of the pedestrians
// arrive, half of the others move, the rest are blocked. 1,000 pedestrians on 200 boxes against
// 100 on 20: near 10 when a frame is linear in the pedestrians.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PRandom.h"
#include "engine/PSettings.h"
#include "game/master/GameMasterEntry.h"
#include "game/world/POstrelCharacters.h"
#include "gamemodule/PPxModelController.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/nodes/PObjSwitch.h"
#include "support/Ratio.h"

namespace {

constexpr int kPerBox = 5;
constexpr int kRowBoxes = 10;
constexpr float kBoxHalf = 3.0f;
constexpr float kBoxStep = 5.5f;  // neighbours overlap by half a unit after the inset
constexpr float kDt = 1.0f / 60.0f;

void Prepare() {
  static bool done = [] {
    RegisterAllTypes();
    GameMasterEntry().registerClasses();
    return true;
  }();
  (void)done;
}

PObject* Child(PDNode* parent, PObject* object, const PVec3& min, const PVec3& max) {
  object->CreateFrame();
  object->SetLocalBoxFrozen(1);
  object->GetLocalBoundingBox()->Set(min, max);
  parent->AddChild(object);
  return object;
}

// The boxes and their pedestrians, set up as a level would.
class Street {
 public:
  explicit Street(int boxCount) {
    for (int b = 0; b < boxCount; ++b) {
      auto* box = PWalkableBox::CreateNamed("walkable");
      box->CreateFrame();
      const PVec3 centre{kBoxStep * float(b % kRowBoxes), 0.0f, kBoxStep * float(b / kRowBoxes)};
      box->SetPosition(centre);
      const float h = kBoxHalf + PWalkableBox::kInset;
      box->SetBox(PVec3{-h, 0.0f, -h}, PVec3{h, 2.0f, h});
      box->PostInitOnce(nullptr);
      m_boxes.emplace_back(box);
      for (int p = 0; p < kPerBox; ++p) {
        const float dx = -2.0f + float(p);
        MakePedestrian(PVec3{centre.x + dx, 0.0f, centre.z + 0.5f * dx});
      }
    }
  }
  ~Street() {
    for (POCharRef* charRef : m_charRefs) {
      charRef->FinalCleanup();
      delete charRef;
    }
  }

  void Frame(int frame) {
    for (std::size_t i = 0; i < m_pedestrians.size(); ++i) {
      PPedestrian* pedestrian = m_pedestrians[i];
      PPxModelController* controller = m_controllers[i];
      const int phase = int(i + std::size_t(frame)) % 4;
      if (phase == 0) {
        controller->SetStateIndex(PPxController::kDynamic);  // arrived
      } else {
        controller->SetVelocity(phase == 1 ? PVec3{0.0f, 0.0f, 0.0f} : PVec3{1.0f, 0.0f, 0.0f});
      }
      pedestrian->FrameMove(kDt);
    }
  }

  std::size_t Count() const { return m_pedestrians.size(); }

 private:
  void MakePedestrian(const PVec3& at) {
    POCharRef* charRef = POCharRef::CreateNamed("pedestrian");
    charRef->CreateFrame();
    charRef->SetPosition(at);
    m_charRefs.push_back(charRef);
    auto* character = new PCharacter;  // goes with its char ref
    character->AttachCharRef(charRef);
    Child(character, PObject::CreateNamed("figureBody"), {-0.3f, 0.0f, -0.3f}, {0.3f, 1.8f, 0.3f});
    Child(character, PPxActor::CreateNamed("dynamicActor"), {-0.2f, 0.0f, -0.2f},
          {0.2f, 1.8f, 0.2f});
    Child(character, PPxActor::CreateNamed("kinematicActor"), {-0.1f, 0.8f, -0.1f},
          {0.1f, 1.0f, 0.1f});
    auto* thoughts = PObjSwitch::CreateNamed("thoughtSwitch");
    thoughts->CreateFrame();
    for (const char* name : {"happy", "annoyed", "angry", "dead", "dizzy"}) {
      auto* thought = PObject::CreateNamed(name);
      thought->CreateFrame();
      thoughts->AddChild(thought);
    }
    character->AddChild(thoughts);
    Child(character, PObject::CreateNamed("figureSize"), {-0.3f, 0.0f, -0.3f}, {0.3f, 1.8f, 0.3f});
    auto* glue = PPxFixedJoint::CreateNamed("glueBox");
    auto* controller = PPxModelController::CreateNamed("figureSize");
    auto* pedestrian = PPedestrian::CreateNamed("pedestrian");
    auto* entity = PEntity::CreateNamed("pedestrianEntity");
    for (PBehaviour* behaviour :
         {static_cast<PBehaviour*>(glue), static_cast<PBehaviour*>(controller),
          static_cast<PBehaviour*>(pedestrian)}) {
      character->AddChild(behaviour);
    }
    entity->AddBehaviour(pedestrian);
    entity->SetCharRef(charRef);
    charRef->SetEntity(entity);
    character->AddChild(entity);
    character->InitOnce(character);
    character->PostInitOnce(character);
    m_pedestrians.push_back(pedestrian);
    m_controllers.push_back(controller);
  }

  std::vector<std::unique_ptr<PWalkableBox>> m_boxes;
  std::vector<POCharRef*> m_charRefs;
  std::vector<PPedestrian*> m_pedestrians;
  std::vector<PPxModelController*> m_controllers;
};

void BM_PedestrianFrame(benchmark::State& state) {
  Prepare();
  SeedRandom(11);
  auto street = std::make_unique<Street>(int(state.range(0)));
  int frame = 0;
  for (auto _ : state) {
    street->Frame(frame++);
  }
  state.counters["pedestrians"] = double(street->Count());
  street.reset();
}

}  // namespace

BENCHMARK(BM_PedestrianFrame)->Arg(20)->Arg(200)->MeasureProcessCPUTime();
KORVANTA_RATIO("pedestrians_large_vs_small", "BM_PedestrianFrame/200/process_time",
               "BM_PedestrianFrame/20/process_time");
