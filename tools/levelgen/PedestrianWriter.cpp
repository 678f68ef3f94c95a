#include "tools/levelgen/PedestrianWriter.h"

#include <cassert>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "anim/play/PAniPlayer.h"
#include "game/world/POstrelCharacters.h"
#include "gamemodule/PPxModelController.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/PPxJoint.h"
#include "scene/level/PLayer.h"
#include "tools/levelgen/CityWriterParts.h"
#include "tools/levelgen/WriterKit.h"

namespace citygen {

namespace {

// The figure's colours, by index.
enum EFigureColour {
  kSkinTone,
  kTrousers,
  kWorkerShirt,
  kSuit,
  kSportShirt,
  kZombieGreen,
  kEyeWhite,
  kThoughtColours,  // one per thought, in kFigureThoughts order
};
const std::vector<KitColour>& FigureColours() {
  static const std::vector<KitColour> kColours = {
      {225, 185, 150}, {50, 52, 70},    {225, 140, 40}, {60, 62, 75},   {200, 45, 45},
      {115, 165, 95},  {245, 245, 245}, {80, 200, 80},  {240, 200, 40}, {220, 30, 30},
      {90, 90, 90},    {160, 80, 200},  {255, 255, 255}};
  assert(kColours.size() == size_t(kFigureColourCount));
  return kColours;
}

int SkinShirtColour(int skin) {
  static constexpr int kShirts[] = {kWorkerShirt, kSuit, kSportShirt, kZombieGreen};
  return kShirts[skin];
}

// Appends a part and gives its index.
int Add(std::vector<SKitPart>& parts, SKitPart part) {
  parts.push_back(std::move(part));
  return int(parts.size()) - 1;
}

// The skins under the switch: each a torso and a head of its colours.
void AddSkins(std::vector<SKitPart>& parts, int skinSwitch, std::vector<std::string>& names) {
  for (int s = 0; s < int(std::size(kFigureSkins)); ++s) {
    const int skin = Add(parts, {SKitPart::kNone, kFigureSkins[s], skinSwitch, {0, 0, 0}});
    const std::string& torso = names.emplace_back(std::string(kFigureSkins[s]) + "Torso");
    Add(parts, {SKitPart::kBox,
                torso.c_str(),
                skin,
                {0, 0.4f, 0},
                {0.22f, 0.33f, 0.13f},
                SkinShirtColour(s)});
    const std::string& head = names.emplace_back(std::string(kFigureSkins[s]) + "Head");
    const bool zombie = s + 1 == int(std::size(kFigureSkins));
    Add(parts, {SKitPart::kBox,
                head.c_str(),
                skin,
                {0, 0.88f, 0},
                {0.12f, 0.13f, 0.12f},
                zombie ? kZombieGreen : kSkinTone});
  }
}

// The legs swing about x: fully while walking, half while a zombie shambles, not at all
// standing or lying.
std::vector<SKitClip> FigureClips() {
  return {{kFigureClips[0], 0.0f, 30.0f},
          {kFigureClips[1], 30.0f, 60.0f},
          {kFigureClips[2], 60.0f, 90.0f},
          {kFigureClips[3], 90.0f, 120.0f}};
}

SKitTurn LegSwing(const char* leg, float side) {
  const float a = 0.5f * side;
  return {leg,
          {1.0f, 0.0f, 0.0f},
          {{0.0f, 0.0f},
           {7.5f, a},
           {15.0f, 0.0f},
           {22.5f, -a},
           {30.0f, 0.0f},
           {60.0f, 0.0f},
           {67.5f, 0.5f * a},
           {75.0f, 0.0f},
           {82.5f, -0.5f * a},
           {90.0f, 0.0f},
           {120.0f, 0.0f}}};
}

// Where the mission's target buildings stand, on the ground.
std::vector<PVec3> BuildingGrounds() {
  std::vector<PVec3> grounds;
  for (const SFootprint& building : GetMissionBuildingFootprints()) {
    grounds.push_back(building.centre);
  }
  return grounds;
}

}  // namespace

bool WriteFigureModel(const std::string& folder, const char* model,
                      const std::vector<PBehaviour*>& behaviours) {
  std::vector<std::string> names;
  names.reserve(64);  // the parts keep pointers to these names
  std::vector<SKitPart> parts;
  const float hip = kFigureHeight * 0.5f;
  const int hips = Add(parts, {SKitPart::kNone, "hips", -1, {0, hip, 0}});
  for (const auto& [leg, x] : {std::pair{"legL", -0.12f}, std::pair{"legR", 0.12f}}) {
    const int pivot = Add(parts, {SKitPart::kNone, leg, hips, {x, 0, 0}});
    const std::string& geo = names.emplace_back(std::string(leg) + "Geo");
    Add(parts,
        {SKitPart::kBox, geo.c_str(), pivot, {0, -0.45f, 0}, {0.07f, 0.45f, 0.08f}, kTrousers});
  }
  AddSkins(parts, Add(parts, {SKitPart::kNone, "skinSwitch", hips, {0, 0, 0}, {}, 0, "PObjSwitch"}),
           names);
  const int eyes =
      Add(parts, {SKitPart::kNone, "eyeSwitch", hips, {0, 0.92f, 0.125f}, {}, 0, "PObjSwitch"});
  Add(parts, {SKitPart::kBox, kFigureEyes[0], eyes, {0, 0, 0}, {0.08f, 0.025f, 0.01f}, kEyeWhite});
  Add(parts,
      {SKitPart::kBox, kFigureEyes[1], eyes, {0, -0.01f, 0}, {0.08f, 0.008f, 0.01f}, kEyeWhite});
  const int thoughts = Add(
      parts,
      {SKitPart::kNone, "thoughtSwitch", -1, {0, kFigureHeight + 0.5f, 0}, {}, 0, "PObjSwitch"});
  for (int t = 0; t < int(std::size(kFigureThoughts)); ++t) {
    Add(parts, {SKitPart::kGlobe,
                kFigureThoughts[t],
                thoughts,
                {0, 0, 0},
                {0.18f, 0, 0},
                kThoughtColours + t});
  }
  // The body that tumbles, glued to the anchor that follows the walking figure.
  Add(parts, {SKitPart::kBox,
              "dynamicActor",
              -1,
              {0, hip, 0},
              {0.25f, hip - 0.05f, 0.2f},
              kTrousers,
              "PPxActor",
              {{"PxShape", 3}, {"Static", 0}},
              {{"MassTotal", 70.0f}}});
  Add(parts, {SKitPart::kBox,
              "kinematicActor",
              -1,
              {0, hip, 0},
              {0.1f, 0.1f, 0.1f},
              kTrousers,
              "PPxActor",
              {{"PxShape", 3}, {"Static", 0}, {"Kinematic", 1}}});
  Add(parts, {SKitPart::kBox, "glueBox", -1, {0, hip, 0}, {0.05f, 0.05f, 0.05f}, kTrousers});
  const std::string size = std::string(model) + "Size";
  Add(parts, {SKitPart::kBox, size.c_str(), -1, {0, hip, 0}, {0.3f, hip, 0.3f}, kTrousers});

  std::vector<PBehaviour*> companion;
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  companion.push_back(player);
  auto* controller = PPxModelController::CreateNamed(size.c_str());
  controller->m_hidden = 1;
  controller->m_gravityEnabled = 0;
  companion.push_back(controller);
  auto* glue = PPxFixedJoint::CreateNamed("glueBox");
  glue->SetBreakableMaxForce(400.0f);
  glue->SetBreakableMaxTorque(400.0f);
  companion.push_back(glue);
  companion.insert(companion.end(), behaviours.begin(), behaviours.end());
  return WriteKitModel(folder, model, parts, FigureColours(), FigureClips(),
                       {LegSwing("legL", 1.0f), LegSwing("legR", -1.0f)}, companion);
}

bool WriteGhostModel(const std::string& folder) {
  std::vector<std::string> names;
  names.reserve(32);
  std::vector<SKitPart> parts;
  const int body = Add(parts, {SKitPart::kNone, "ghostBody", -1, {0, kFigureHeight * 0.5f, 0}});
  AddSkins(parts, Add(parts, {SKitPart::kNone, "skinSwitch", body, {0, 0, 0}, {}, 0, "PObjSwitch"}),
           names);
  const int wings = Add(
      parts, {SKitPart::kNone, "angelWingSwitch", body, {0, 0.55f, -0.15f}, {}, 0, "PObjSwitch"});
  Add(parts, {SKitPart::kNone, "noWings", wings, {0, 0, 0}});
  const int angel = Add(parts, {SKitPart::kNone, "angelWings", wings, {0, 0, 0}});
  for (const auto& [wing, x] : {std::pair{"wingL", -0.3f}, std::pair{"wingR", 0.3f}}) {
    Add(parts, {SKitPart::kBox, wing, angel, {x, 0, 0}, {0.25f, 0.12f, 0.02f}, kEyeWhite});
  }
  const int thoughts = Add(
      parts,
      {SKitPart::kNone, "thoughtSwitch", -1, {0, kFigureHeight + 0.5f, 0}, {}, 0, "PObjSwitch"});
  Add(parts, {SKitPart::kNone, "none", thoughts, {0, 0, 0}});
  const std::vector<SKitClip> clips = {{"angel", 0.0f, 30.0f}, {"flap", 30.0f, 45.0f}};
  const std::vector<SKitTurn> turns = {
      {"ghostBody", {0, 0, 1}, {{0.0f, 0.0f}, {15.0f, 0.1f}, {30.0f, 0.0f}, {45.0f, 0.0f}}},
      {"wingL", {0, 1, 0}, {{0.0f, 0.0f}, {30.0f, 0.0f}, {37.5f, 0.6f}, {45.0f, 0.0f}}},
      {"wingR", {0, 1, 0}, {{0.0f, 0.0f}, {30.0f, 0.0f}, {37.5f, -0.6f}, {45.0f, 0.0f}}}};
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  auto* wingPlayer = PAniPlayer::CreateNamed("wingAniPlayer");
  wingPlayer->SetAniControlTarget("aniControl");
  return WriteKitModel(folder, kGhostModel, parts, FigureColours(), clips, turns,
                       {player, wingPlayer, PCharacterGhost::CreateNamed("ghost")});
}

void AddGhostServer(PLayer* layer) {
  AddEffectServer(layer, kGhostServer, kGhostModel, kGhostInstances,
                  PSpecialFXBehaviour::kAnimNone);
}

namespace {

// A strip beside each wall of each target building, 4.6 to 6 units out from its centre: clear
// of its walls (a figure's anchor and controller shove aside what they stand in, and a
// standing building's walls lose their joints to them) and inside its rubble. A strip is two
// boxes overlapping in line, so a path from one into the other stays on the strip; the strips
// end short of the corners, so no two meet and no path cuts across a building. One figure walks
// each strip: the figures pass through each other's controllers, and two bodies pressed
// together by their anchors break their glue.
constexpr float kInner = 4.6f;
constexpr float kOuter = 6.0f;
constexpr float kMid = (kInner + kOuter) * 0.5f;
constexpr float kHalfWidth = (kOuter - kInner) * 0.5f;
constexpr float kStripEnd = kInner - 0.1f;
constexpr float kHalfLength = kStripEnd * 0.5f + 0.5f;
constexpr float kStep = kStripEnd - kHalfLength;

// The sides of a building in strip order: +z, -z, +x, -x (as a unit direction on x and z).
constexpr float kSides[4][2] = {{0.0f, 1.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}};

}  // namespace

std::vector<SWalkArea> GetWalkAreas() {
  std::vector<SWalkArea> areas;
  for (const PVec3& ground : BuildingGrounds()) {
    for (const auto& [sx, sz] : kSides) {
      for (float along : {-kStep, kStep}) {
        // Along x beside a z wall, along z beside an x wall.
        const PVec3 centre{ground.x + sx * kMid + (sz != 0.0f ? along : 0.0f), 0.0f,
                           ground.z + sz * kMid + (sx != 0.0f ? along : 0.0f)};
        areas.push_back(sz != 0.0f ? SWalkArea{centre, kHalfLength, kHalfWidth}
                                   : SWalkArea{centre, kHalfWidth, kHalfLength});
      }
    }
  }
  return areas;
}

std::vector<SStreetFigure> GetStreetFigures() {
  // Per building a pedestrian on the +z, +x and -x strips and a zombie on the -z one.
  std::vector<SStreetFigure> figures;
  int pedestrians = 0;
  int zombies = 0;
  for (const PVec3& at : BuildingGrounds()) {
    for (const auto& [sx, sz] : kSides) {
      const bool zombie = sz < 0.0f;
      figures.push_back({zombie ? "zombie" + std::to_string(++zombies)
                                : "pedestrian" + std::to_string(++pedestrians),
                         PVec3{at.x + sx * kMid, 0.0f, at.z + sz * kMid}, zombie});
    }
  }
  return figures;
}

void AddStreetLife(PLayer* layer) {
  int index = 0;
  for (const SWalkArea& area : GetWalkAreas()) {
    auto* box = PWalkableBox::CreateNamed(("walkableBox" + std::to_string(++index)).c_str());
    box->CreateFrame();
    box->SetPosition(area.centre);
    box->SetBox(PVec3{-area.halfX, 0.0f, -area.halfZ}, PVec3{area.halfX, 2.0f, area.halfZ});
    layer->AddChild(box);
  }
  for (const SStreetFigure& figure : GetStreetFigures()) {
    auto* pedestrian = PPedestrian::CreateNamed((figure.name + "Character").c_str());
    pedestrian->SetSkinName(figure.zombie ? "zombieSkin" : "pedestrianSkin");
    pedestrian->SetEyeName(kFigureEyes[figure.zombie ? 1 : 0]);
    pedestrian->SetWalkClipName(figure.zombie ? "zombieWalk" : "walk");
    pedestrian->SetDeathScore(kPedestrianDeathScore);
    AddEntityWithCharRef(layer, (figure.name + "Entity").c_str(), figure.name.c_str(),
                         kPedestrianModel, figure.at, pedestrian);
  }
}

}  // namespace citygen
