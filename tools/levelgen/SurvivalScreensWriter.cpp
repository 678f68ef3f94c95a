/*
 * Lists the survival results screen's texts and icons, has the shared screen writers save its
 * model, companion and layer, and separately adds the run's end marker to a layer its caller
 * saves.
 */
#include "tools/levelgen/SurvivalScreensWriter.h"

#include <string>

#include "game/campaign/PMenuSurvivalMissionResults.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObject.h"

namespace citygen {

bool WriteSurvivalScreens(const std::string& folder) {
  std::vector<SScreenItem> items;
  std::vector<std::string> names;
  // Items keep only c_str() pointers into names, so a reallocation while filling would leave them
  // dangling. Four parts in three rows need 12 places; another part per row needs a larger
  // reserve.
  names.reserve(4 * kSurvivalResultRows);
  for (int k = 0; k < kSurvivalResultRows; ++k) {
    // Rows 0 to 2 sit at 0.6, 0.2 and -0.2.
    const float y = 0.6f - 0.4f * float(k);
    const struct {
      const char* base;
      float x;
      bool icon;
    } parts[] = {{"iconItemPrev", -1.6f, true},
                 {"txtItemPrev", -1.3f, false},
                 {"iconItemNew", 0.4f, true},
                 {"txtItemNew", 0.7f, false}};
    for (const auto& part : parts) {
      names.push_back(part.base + std::to_string(k));
      items.push_back(
          {names.back().c_str(), PVec3{part.x, y, 0.0f}, part.icon ? 1.6f : 1.0f, part.icon});
    }
  }
  items.push_back({"txtGamePointsPrev", PVec3{-1.6f, 1.1f, 0.0f}, 1.2f});
  items.push_back({"txtGamePointsNew", PVec3{0.4f, 1.1f, 0.0f}, 1.2f});
  bool ok = WriteScreenCharacter(folder, kSurvivalResultsScreen, items,
                                 {PMenuSurvivalMissionResults::CreateNamed("survivalResultsMenu")});
  // The call stands before ok so that the layer is written even after a failed character.
  return WriteScreenLayer(folder, "commonSurvivalScreens", {kSurvivalResultsScreen}) && ok;
}

void AddSurvivalMissionParts(PLayer* layer) {
  auto* marker = new PObject;
  marker->SetName(kSurvivalEndedMarker);
  marker->CreateFrame();
  layer->AddChild(marker);
}

}  // namespace citygen
