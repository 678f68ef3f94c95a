// Saving a custom level whose edited layer holds n placed char refs, each with an entity (the
// record, its mission and the layer written through the temporary name, then read back as the
// record's document), against the same XML text formatted straight from the objects into one
// buffer and written in one call, in the same run; and the save at 5,000 against 312.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "core/PEntry.h"
#include "core/PInstalled.h"
#include "editor/EditorEntry.h"
#include "editor/ICementMissions.h"
#include "editor/PCementLevel.h"
#include "engine/PXMLDocument.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "game/campaign/PKWCementLevelLocation.h"
#include "game/campaign/POstrelGameState.h"
#include "game/master/GameMasterEntry.h"
#include "registry/RegistryEntry.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/SceneEntitiesEntry.h"
#include "scene/level/PLayer.h"
#include "scene/level/PMainGroup.h"
#include "services/save/SaveFolder.h"
#include "support/LevelInstalls.h"
#include "support/Ratio.h"

namespace {

// One edited level of n char refs and n entities, in a save folder of its own.
struct Level {
  explicit Level(int n) {
    char pattern[] = "/tmp/bench_cement_XXXXXX";
    const char* made = mkdtemp(pattern);
    folder = std::string(made != nullptr ? made : "/tmp") + "/";
    record = PCementLevel::CreateNewLevel();
    // The layer takes the record's name.
    layer = PLayer::CreateNamed(record->GetName());
    for (int i = 0; i < n; ++i) {
      // Each step adds a char ref and an entity with a matching name, such as house7 and
      // house7Entity, so the layer ends up with 2n children.
      const std::string name = "house" + std::to_string(i);
      POCharRef* ref = POCharRef::CreateNamed(name.c_str());
      // Places the refs in rows of 200, 5 units apart. Ref 0 is at (-500, 0, -500) and ref 312, in
      // column 112 of row 1, at (60, 0, -495).
      ref->SetPosition(PVec3{float(i % 200) * 5.0f - 500.0f, 0.0f, float(i / 200) * 5.0f - 500.0f});
      GetNodeFactory()->SetAttribute(ref, "CharacterFileName", "cityLamp");
      layer->AddChild(ref);
      layer->AddChild(PEntity::CreateNamed((name + "Entity").c_str()));
    }
  }
  ~Level() {
    layer->FinalCleanup();
    delete layer;
    delete record;
    std::string command = "rm -rf '" + folder + "'";
    benchmark::DoNotOptimize(std::system(command.c_str()));
  }
  std::string folder;
  PCementLevel* record = nullptr;
  PLayer* layer = nullptr;
};

// Holds the services and game state shared by all levels. Edit is reached through Get, so this
// setup has finished before the first Level is built.
struct Fixture {
  Fixture() {
    const SEntry* const entries[] = {&RegistryEntry(), &EditorEntry(), &GameMasterEntry()};
    RegisterEntryClasses(entries);
    benchsupport::InstallLevelServices();
    StartEntry(SceneEntitiesEntry());
    PInstalled<ICementMissions>::Install(&OstrelCementMissionsProvider());
    state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(state);
    location = new PKWCementLevelLocation;
  }
  // The level of n objects becomes the edited one.
  Level& Edit(int n) {
    // A level is built on the first request for its size and then kept, so both benchmarks work on
    // the same objects for a given n. Callers ask for it before their timed loop, which keeps the
    // building out of the results.
    std::unique_ptr<Level>& level = levels[n];
    if (level == nullptr) {
      level = std::make_unique<Level>(n);
    }
    // The save folder, the current level and the edited layer are global to the game state, so
    // they are switched together. Changing only some of them would mix one level's record with
    // another's layer or folder.
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", level->folder.c_str());
    // The qualified call runs the PGameStateBase version directly, even if the game state's class
    // has one of its own.
    state->PGameStateBase::SetCurrentLevel(level->record);
    location->SetEditLayer(level->layer);
    return *level;
  }
  POstrelGameState* state = nullptr;
  PKWCementLevelLocation* location = nullptr;
  std::map<int, std::unique_ptr<Level>> levels;
};

Fixture& Get() {
  static Fixture fixture;
  return fixture;
}

void BM_CementLevelSave(benchmark::State& state) {
  PCementLevel* record = Get().Edit(int(state.range(0))).record;
  // A trial save before the timing checks that the save succeeds and that its document contains
  // the layer. Without this, a save that skipped the layer would pass as a very fast one.
  if (record->Save() != 1 || record->GetDocument() == nullptr ||
      record->GetDocument()->FindNodeElementByType("Layer") == nullptr) {
    state.SkipWithError("the level was not saved with its layer");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(record->Save());
  }
}
BENCHMARK(BM_CementLevelSave)->Arg(312)->Arg(5000)->Unit(benchmark::kMillisecond);

// One node element with its enumerated attributes, formatted by type.
void AppendNode(std::string& out, PNode* node, int depth) {
  // Goes through the same node factory that lists a node's attributes by index, so this side needs
  // no knowledge of the single node classes.
  PNodeFactory& factory = *GetNodeFactory();
  const std::string indent(size_t(depth) * 4, ' ');
  // The element is left open and the caller writes the closing tag, which lets the layer put its
  // Children element inside its own node.
  out += indent + "<node name=\"" + node->GetName() + "\" type=\"" + node->GetTypeName() + "\">\n";
  char text[256];
  const int count = factory.GetAttributeCount(node);
  for (int i = 0; i < count; ++i) {
    const char* name = factory.GetAttributeName(node, i);
    const void* value = factory.GetAttribute(node, name);
    // An attribute without a value gets no element at all.
    if (value == nullptr) {
      continue;
    }
    int n = 0;
    // The factory returns an untyped pointer, so the attribute type decides how the memory behind
    // it is read.
    switch (factory.GetAttributeType(node, name)) {
      case ATTRTYPE_FLOAT:
        n = std::snprintf(text, sizeof text, "%f", double(*static_cast<const float*>(value)));
        break;
      case ATTRTYPE_FLOAT3: {
        const auto* v = static_cast<const float*>(value);
        n = std::snprintf(text, sizeof text, "%f, %f, %f", double(v[0]), double(v[1]),
                          double(v[2]));
        break;
      }
      case ATTRTYPE_FLOAT4:
      // A quaternion is read as four floats in a row, just like a float4, so both share one
      // format.
      case ATTRTYPE_QUATERNION: {
        const auto* v = static_cast<const float*>(value);
        n = std::snprintf(text, sizeof text, "%f, %f, %f, %f", double(v[0]), double(v[1]),
                          double(v[2]), double(v[3]));
        break;
      }
      case ATTRTYPE_INT:
      // Bools are read as a whole int and written as a number, the same way as ints.
      case ATTRTYPE_BOOL:
        n = std::snprintf(text, sizeof text, "%i", *static_cast<const int*>(value));
        break;
      case ATTRTYPE_STRING:
        n = std::snprintf(text, sizeof text, "%s", static_cast<const char*>(value));
        break;
      default:
        // Continues the attribute loop, not the switch, so a type without a format here writes
        // nothing instead of an empty element.
        continue;
    }
    out += indent + "    <" + name + ">";
    out.append(text, size_t(n > 0 ? n : 0));
    out += std::string("</") + name + ">\n";
  }
}

// The same document by hand: the record, the mission and the layer with its children, then
// the layer's entities, into one buffer written in one call.
void BM_RawWrite(benchmark::State& state) {
  // Makes the same level current as the save benchmark of this size, and the output goes to the
  // same folder, so both sides write to the same file system.
  Level& level = Get().Edit(int(state.range(0)));
  const std::string path = level.folder + "raw.xml";
  for (auto _ : state) {
    // The text is rebuilt from the objects in every iteration, so formatting is timed as well as
    // writing. The string ends with an open bracket for the record's name, which serves as the
    // root element.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<";
    out += level.record->GetName();
    out += ">\n";
    AppendNode(out, level.record, 1);
    out += "    </node>\n";
    AppendNode(out, level.record->GetMission(), 1);
    out += "    </node>\n";
    AppendNode(out, level.layer, 1);
    out += "        <Children>\n";
    for (int i = 0; i < level.layer->GetNumChildren(); ++i) {
      PDNode* child = level.layer->GetChild(i);
      // Char refs and entities are mixed among the layer's children, so the list is walked twice:
      // this pass writes everything but the entities as full nodes, and the later one writes the
      // entities by name only.
      if (!child->IsOfType(PEntity::s_typeId)) {
        // Depth 3 indents by 12 spaces, which the closing tag on the next line repeats by hand.
        AppendNode(out, child, 3);
        out += "            </node>\n";
      }
    }
    out += "        </Children>\n    </node>\n    <layerEntities>\n";
    for (int i = 0; i < level.layer->GetNumChildren(); ++i) {
      PDNode* child = level.layer->GetChild(i);
      if (child->IsOfType(PEntity::s_typeId)) {
        out += std::string("        <entity name=\"") + child->GetName() + "\" />\n";
      }
    }
    out += "    </layerEntities>\n</";
    out += level.record->GetName();
    out += ">\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && ::write(fd, out.data(), out.size()) == ssize_t(out.size());
    // The close comes first in the condition, so it runs even when the write failed.
    ok = ::close(fd) == 0 && ok;
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_RawWrite)->Arg(312)->Arg(5000)->Unit(benchmark::kMillisecond);

KORVANTA_RATIO("cement_level_save_vs_write", "BM_CementLevelSave/5000", "BM_RawWrite/5000");
// 5,000 is about 16 times 312, so a save whose cost grows in line with the object count gives a
// ratio near 16 at most; a clearly higher one points to faster than linear growth.
KORVANTA_RATIO("cement_level_save_large_vs_small", "BM_CementLevelSave/5000",
               "BM_CementLevelSave/312");

}  // namespace
