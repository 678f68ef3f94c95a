// Writes the seeds of fuzz_game_records: records by id and by class name of game classes
// with strings, lists, nested node lists and an embedded node record.
//   make_game_seeds <folder>
#include <memory>
#include <string>

#include "FuzzGameClasses.h"
#include "FuzzNodeRecords.h"
#include "engine/PNodeFactory.h"

namespace {

std::unique_ptr<PNode> Create(const char* className, const char* name) {
  std::unique_ptr<PNode> node(GetNodeFactory()->CreateNodeByTypeName(className));
  if (node != nullptr) {
    node->SetName(name);
  }
  return node;
}

void Set(PNode& node, const char* attribute, const void* value) {
  GetNodeFactory()->SetAttribute(&node, attribute, value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  RegisterFuzzGameClasses();
  const std::string folder = argv[1];
  bool ok = true;
  const int two = 2;
  const int score = 1500;
  const float speed = 3.5f;

  // A city with a mission and its start item: node lists two deep, strings and int lists.
  std::unique_ptr<PNode> city = Create("POstrelCity", "city1");
  PNode* mission = Create("POstrelMission", "m1").release();
  Set(*mission, "LevelName", "city1");
  Set(*mission, "RankScores", &score);
  Set(*mission, "UnlockedExtras", "extra");
  Set(*mission, "StartItems", Create("PMissionItem", "ControllableCar").release());
  Set(*city, "Missions", mission);
  // A profile with its preferences record embedded and a stat.
  std::unique_ptr<PNode> profile = Create("PKWProfile", "ann");
  Set(*profile, "ProfileName", "Ann");
  Set(*profile, "UnlockedExtras", "extra");
  auto* prefs = static_cast<PNode*>(GetNodeFactory()->GetAttribute(profile.get(), "Preferences"));
  Set(*prefs, "TutorialMessagesDisplayed", &two);
  Set(*profile, "Stats", Create("PKWProfileStat", "kills").release());
  // Classes of the world and the front end.
  std::unique_ptr<PNode> ball = Create("PDebrisBall", "ball");
  Set(*ball, "ScaleRate", &speed);
  std::unique_ptr<PNode> dialog = Create("PContextDialog", "hint");
  Set(*dialog, "DialogText", "/global/hints/first");
  std::unique_ptr<PNode> crane = Create("PCraneController", "crane");
  Set(*crane, "AllowedCharRefs", "crate");
  std::unique_ptr<PNode> lightning = Create("PDayCycleLightning", "storm");
  Set(*lightning, "ThunderSFX", "thunder1");

  const std::pair<const char*, PNode*> seeds[] = {
      {"city", city.get()},     {"profile", profile.get()}, {"ball", ball.get()},
      {"dialog", dialog.get()}, {"crane", crane.get()},     {"lightning", lightning.get()},
  };
  for (const auto& [name, node] : seeds) {
    ok = node != nullptr && SaveNodeRecord(*node, false, folder + "/" + name + "-by-id.bin") &&
         SaveNodeRecord(*node, true, folder + "/" + name + "-by-name.bin") && ok;
  }
  return ok ? 0 : 1;
}
