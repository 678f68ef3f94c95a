#pragma once
// The mission city's street figures: the figure model that pedestrians, zombies and the
// side missions' people wear, the ghost that rises from the dead, and the street life of the
// mission level (walkable boxes around the target buildings, pedestrians and zombies on them).
#include <string>
#include <vector>

#include "core/PVector.h"

class PBehaviour;
class PLayer;

namespace citygen {

// The figure's skins (entries of "skinSwitch"; the last is the zombie's), its eyes ("eyeSwitch")
// and its thoughts ("thoughtSwitch").
inline constexpr const char* kFigureSkins[] = {"skinWorker", "skinSuit", "skinSport", "zombieSkin"};
inline constexpr const char* kFigureEyes[] = {"eyesOpen", "eyesSleepy"};
inline constexpr const char* kFigureThoughts[] = {"happy", "annoyed", "angry",
                                                  "dead",  "dizzy",   "exclamation"};
// The figure's clips: "walk", "idle", "zombieWalk" and "dead1".
inline constexpr const char* kFigureClips[] = {"walk", "idle", "zombieWalk", "dead1"};
inline constexpr float kFigureHeight = 1.8f;

// Writes the street figure "characters/<model>.dfx" whole, with its scene file (materials and
// clips) and its textures: the legs, the skins (torso and head), the eyes, the thought bubbles,
// the physics body "dynamicActor" glued by "glueBox" to the anchor "kinematicActor", and the
// walking controller's size object "<model>Size". Its companion holds the body player
// "aniPlayer", the walking controller "<model>Size" (hidden size object, no gravity), the glue
// "glueBox" and the given behaviours (deleted). The model character that brings the figure to
// life sits on the entity of each char ref (or among the behaviours).
bool WriteFigureModel(const std::string& folder, const char* model,
                      const std::vector<PBehaviour*>& behaviours = {});

// The street figure of the mission level, worn by its pedestrians and zombies.
inline constexpr const char* kPedestrianModel = "streetFigure";
// The ghost: the model "charGhost" (the skins of the figure, "angelWingSwitch" with
// "angelWings", an empty "thoughtSwitch", the clips "angel" and "flap") whose companion holds
// "aniPlayer", "wingAniPlayer" and the character ghost "ghost".
inline constexpr const char* kGhostModel = "charGhost";
// The figure's and the ghost's textures: "<model>_colour<i>", one a colour.
inline constexpr int kFigureColourCount = 13;
inline constexpr const char* kGhostServer = "charGhostFX|specialFXCharServer";
inline constexpr int kGhostInstances = 4;
bool WriteGhostModel(const std::string& folder);
// The ghost's effect server and pool, in the effects layer.
void AddGhostServer(PLayer* layer);

// One walkable box of the street life: its centre on the ground and half extents on x and z.
struct SWalkArea {
  PVec3 centre;
  float halfX, halfZ;
};
// One figure of the street life: its char ref, where it stands and whether it is a zombie.
struct SStreetFigure {
  std::string name;
  PVec3 at;
  bool zombie;
};
// A strip of two boxes beside each wall of each target building, in the margin its collapse
// crushes; the strips do not meet.
std::vector<SWalkArea> GetWalkAreas();
// One figure on each strip: three pedestrians and a zombie at each building.
std::vector<SStreetFigure> GetStreetFigures();
inline constexpr int kPedestrianDeathScore = 500;
// The walkable boxes and the figures' entities (each bound to its char ref of the street
// figure), added to the layer.
void AddStreetLife(PLayer* layer);

}  // namespace citygen
