// Moves recorded, all undone and all redone through the editor's undo history, against the
// same moves kept as (node, old, new) entries of a vector and applied with plain SetPosition;
// and the history at 10,000 edits against 625, over the same 625 placed objects.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/PVector.h"
#include "editor/PCementHistory.h"
#include "registry/RegisterTypes.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "support/Ratio.h"

namespace {

constexpr int kSmall = 625;
constexpr int kLarge = 10000;
// The placed objects the edits move in turn, the same at both sizes: the sizes differ in the
// history only.
constexpr int kObjects = 625;

// Placed objects with frames in one layer-like group, as the editor moves them.
class Scene {
 public:
  explicit Scene(int count) {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    char name[32];
    for (int i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, "placed%d", i);
      PObject* object = PObject::CreateNamed(name);
      object->CreateFrame();
      m_group.AddChild(object);
      m_objects.push_back(object);
    }
  }
  ~Scene() {
    for (PObject* object : m_objects) {
      m_group.RemoveChild(object);
      delete object;
    }
  }
  const std::vector<PObject*>& Objects() const { return m_objects; }

 private:
  PGroup m_group;
  std::vector<PObject*> m_objects;
};

PVec3 Target(int i, int round) { return PVec3{float(i % 200) * 5.0f, 0.0f, float(round)}; }

void BM_HistoryUndoRedo(benchmark::State& state) {
  Scene scene(kObjects);
  const int edits = int(state.range(0));
  int round = 0;
  for (auto _ : state) {
    auto history = std::make_unique<PCementHistoryManager>();
    for (int i = 0; i < edits; ++i) {
      PObject* object = scene.Objects()[std::size_t(i % kObjects)];
      const PVec3 from = object->GetPosition();
      const PVec3 to = Target(i, ++round);
      object->SetPosition(to);
      PCementHistoryManager::RecordMove(object, from, to);
    }
    for (int i = 0; i < edits; ++i) {
      history->UndoHistory();
    }
    for (int i = 0; i < edits; ++i) {
      history->RedoHistory();
    }
    benchmark::DoNotOptimize(history->GetCurrentIndex());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HistoryUndoRedo)->Arg(kSmall)->Arg(kLarge);

struct MoveEntry {
  PObject* object;
  PVec3 from;
  PVec3 to;
};

void BM_VectorUndoRedo(benchmark::State& state) {
  Scene scene(kObjects);
  const int edits = int(state.range(0));
  int round = 0;
  for (auto _ : state) {
    std::vector<MoveEntry> moves;
    for (int i = 0; i < edits; ++i) {
      PObject* object = scene.Objects()[std::size_t(i % kObjects)];
      const PVec3 from = object->GetPosition();
      const PVec3 to = Target(i, ++round);
      object->SetPosition(to);
      moves.push_back(MoveEntry{object, from, to});
    }
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
      it->object->SetPosition(it->from);
    }
    for (const MoveEntry& move : moves) {
      move.object->SetPosition(move.to);
    }
    benchmark::DoNotOptimize(moves.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorUndoRedo)->Arg(kSmall)->Arg(kLarge);

KORVANTA_RATIO("undo_redo_vs_vector", "BM_HistoryUndoRedo/10000", "BM_VectorUndoRedo/10000");
KORVANTA_RATIO("undo_redo_large_vs_small", "BM_HistoryUndoRedo/10000", "BM_HistoryUndoRedo/625");

}  // namespace
