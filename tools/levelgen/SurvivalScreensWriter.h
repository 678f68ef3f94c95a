#pragma once
#include <string>
#include <vector>

#include "core/PVector.h"

class PBehaviour;
class PLayer;

namespace citygen {

// The survival run's screen between two missions, in "commonSurvivalScreens": three item rows
// (the icons "iconItemPrev<k>" and "iconItemNew<k>", the texts "txtItemPrev<k>" and
// "txtItemNew<k>") and the points texts "txtGamePointsPrev" and "txtGamePointsNew".
inline constexpr const char* kSurvivalResultsScreen = "survivalResults";
inline constexpr int kSurvivalResultRows = 3;
// The marker a survival run's end shows, in "commonMissionLayer".
inline constexpr const char* kSurvivalEndedMarker = "survivalEndedRef";

// "commonSurvivalScreens" with the survival results (model, companion, layer) into folder.
bool WriteSurvivalScreens(const std::string& folder);
// The survival mission's parts of "commonMissionLayer": the run's end marker.
void AddSurvivalMissionParts(PLayer* layer);

// One object of a screen model: a 3D text, or an icon plane whose texture the screen sets.
struct SScreenItem {
  const char* name;
  PVec3 at;
  float scale = 1.0f;
  bool icon = false;
};
// The screen model "<name>" of those objects (with the HUD's text and bar textures) and its
// companion entity of the behaviours (deleted once written).
bool WriteScreenCharacter(const std::string& folder, const char* name,
                          const std::vector<SScreenItem>& items,
                          const std::vector<PBehaviour*>& behaviours);
// The screen layer of that name with a char ref for each character.
bool WriteScreenLayer(const std::string& folder, const char* layerName,
                      const std::vector<const char*>& characters);

}  // namespace citygen
