/*
 * Fills a layer the caller supplies with the day cycle's nodes, and writes two sets of files: the
 * action cameras and the credits level. Names tie the scene together: a player names its
 * controller, a controller's channel names the locator it moves, and a char ref names its model,
 * so a renamed string has to change at both ends. The two level writers make the models first,
 * then fill a layer with refs to them and save it. They gather success in a flag and carry on
 * after a failed write, so a false result can still leave other files on disk.
 */
#include "tools/levelgen/DayCycleWriter.h"

#include <cmath>
#include <string>

#include "anim/PAnim.h"
#include "anim/PAniClip.h"
#include "anim/control/PAniChannel.h"
#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "game/campaign/PCredits.h"
#include "game/world/POstrelCameras.h"
#include "gamemodule/PMenuCharacter.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PLight.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObject.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/CityWriterParts.h"
#include "tools/levelgen/FrontEndOptionsWriter.h"
#include "tools/levelgen/TestCityWriter.h"

namespace citygen {

namespace {

// DayClip runs its clips at 1 frame a second, so a day lasts 300 seconds at normal speed. Keys are
// placed as fractions of this length, a quarter day being frame 75.
constexpr float kDayFrames = 300.0f;

PObject* AddLocator(PLayer* layer, const char* name, const PVec3& at) {
  auto* object = new PObject;
  object->SetName(name);
  object->CreateFrame();
  object->SetPosition(at);
  layer->AddChild(object);
  return object;
}

// Both controllers add one anim per clip to their channel, in the same sequence as the clips, and
// no other call here links an anim to its clip. A clip added without its anim at the same position
// would upset that pairing for the ones after it.
PAniClip* DayClip(PAniController* control, const char* name) {
  PAniClip* clip = PAniClip::CreateNamed(name);
  clip->SetStartFrame(0.0f);
  clip->SetEndFrame(kDayFrames);
  clip->SetFps(1.0f);
  control->AddClip(clip);
  return clip;
}

// Builds a unit quaternion from half the angle, in radians: a quarter turn of 1.5708 gives x =
// sin(0.7854) = 0.7071 and w = 0.7071. A full turn gives w = -1, the same rotation as angle 0 with
// its sign flipped.
PQuat AboutX(float angle) {
  return PQuat{std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)};
}

// The sun's controller: "dayCycle" turns "lightTransform" once round the east-west axis over
// the day; the frozen day ("frozenDayCycle2") holds it at noon.
PAniController* SunControl() {
  auto* control = PAniController::CreateNamed("sunControl");
  auto* channel = PAniChannel::CreateNamed("sunTurn");
  channel->SetTargetName("lightTransform");
  channel->SetTargetAttributeName("Rotation");
  DayClip(control, "dayCycle");
  auto* turn = PAniQuat::CreateNamed("");
  constexpr float kTurn = 6.2831853f;
  // Five keys at frames 0, 75, 150, 225 and 300 hold 0, 90, 180, 270 and 360 degrees. The first
  // and last are the same rotation, so those two alone would not show that a turn lies between
  // them; the quarter steps fix its direction.
  for (int i = 0; i <= 4; ++i) {
    turn->AddKey(kDayFrames * float(i) / 4.0f, AboutX(kTurn * float(i) / 4.0f));
  }
  channel->AddAnim(turn);
  DayClip(control, "frozenDayCycle2");
  // Equal keys at both ends of the clip hold angle 0, the angle at which "dayCycle" starts, so
  // frame 0 of the moving day is noon as well.
  auto* noon = PAniQuat::CreateNamed("");
  noon->AddKey(0.0f, AboutX(0.0f));
  noon->AddKey(kDayFrames, AboutX(0.0f));
  channel->AddAnim(noon);
  control->AddChannel(channel);
  return control;
}

// The environment's controller: its clips move the locator "environmentState" whose height
// is the day's light (1 at noon) and whose x and z are fog and rain; the default day clip, the
// frozen day, and the clips the effects take over with.
PAniController* EnvironmentControl() {
  auto* control = PAniController::CreateNamed("envControl");
  auto* channel = PAniChannel::CreateNamed("environmentLight");
  channel->SetTargetName("environmentState");
  channel->SetTargetAttributeName("Position");
  struct SClip {
    const char* name;
    float fog, rain;
    bool turns;
  };
  for (const SClip& c :
       {SClip{"dayCycle1", 0.0f, 0.0f, true}, SClip{"frozenDayCycle", 0.0f, 0.0f, false},
        SClip{"foggyDayCycle", 1.0f, 0.0f, true}, SClip{"rainyDayCycle", 0.3f, 1.0f, true}}) {
    DayClip(control, c.name);
    auto* track = PAniVec3::CreateNamed("");
    for (int i = 0; i <= 4; ++i) {
      // A turning clip follows a cosine: 1, 0, -1, 0 and 1 at the five keys, so the height goes
      // below zero in the middle of the clip. Fog and rain stay constant within a clip:
      // "rainyDayCycle" at frame 150 holds (0.3, -1, 1).
      const float light = c.turns ? std::cos(6.2831853f * float(i) / 4.0f) : 1.0f;
      track->AddKey(kDayFrames * float(i) / 4.0f, PVec3{c.fog, light, c.rain});
    }
    channel->AddAnim(track);
  }
  control->AddChannel(channel);
  return control;
}

// The player finds its controller by name and not by pointer, so the string must equal the one
// SunControl or EnvironmentControl passes to CreateNamed.
PAniPlayer* DayPlayer(const char* name, const char* control) {
  auto* player = PAniPlayer::CreateNamed(name);
  player->SetAniControlTarget(control);
  return player;
}

// --- The action cameras of "m1" ---

constexpr const char* kCameraRig = "actionCameraRig";
// The rig names serve twice, as the name a model is written under and as the model a ref asks for
// in WriteActionCameras; sharing the constant keeps the two equal.
constexpr const char* kTargetRig = "actionCameraTargetRig";
constexpr const char* kCanvasRig = "actionCameraScreen";
constexpr const char* kActionCameraLayer = "m1_actionCameras";

bool WriteActionCameraModels(const std::string& folder) {
  auto* camera = PActionCamera::CreateNamed("actionCamera");
  camera->SetCameraID(1);
  bool ok = WriteRigModel(
      folder, kCameraRig,
      {{SRigPart::kLocator, "cameraGeo", PVec3{0.0f, 1.0f, 0.0f}},
       {SRigPart::kText, "cameraIDText", PVec3{0.0f, 1.6f, 0.0f}, PVec3{0.3f, 0.3f, 0.3f}},
       {SRigPart::kPanel,
        "cameraBody",
        PVec3{0.0f, 1.0f, 0.0f},
        PVec3{0.3f, 0.2f, 0.0f},
        "cameraBodyMat",
        {40, 40, 48}}},
      {camera});
  auto* target = PActionCameraTarget::CreateNamed("actionCameraTarget");
  target->SetCameraID(1);
  // The write stands left of && so that it still runs when an earlier one has failed.
  ok = WriteRigModel(
           folder, kTargetRig,
           {{SRigPart::kLocator, "cameraTargetGeo", PVec3{0.0f, 0.5f, 0.0f}},
            {SRigPart::kText, "cameraIDText", PVec3{0.0f, 1.2f, 0.0f}, PVec3{0.3f, 0.3f, 0.3f}}},
           {target}) &&
       ok;
  auto* canvas = PActionCameraCanvas::CreateNamed("actionCameraCanvas");
  canvas->SetCameraID(1);
  ok = WriteRigModel(folder, kCanvasRig,
                     {{SRigPart::kPanel,
                       "canvasPanel",
                       PVec3{0.0f, 3.0f, 0.0f},
                       PVec3{2.0f, 1.5f, 0.0f},
                       "canvasMat",
                       {20, 20, 24}}},
                     {canvas}) &&
       ok;
  return ok;
}

// The name is the instance's and the model is the character it shows, so several refs can share
// one model, as the credits boards do. The ref is returned for further settings, such as hiding
// it.
POCharRef* AddRigRef(PLayer* layer, const char* name, const char* model, const PVec3& at) {
  POCharRef* charRef = POCharRef::CreateNamed(name);
  charRef->CreateFrame();
  charRef->SetCharFileName(model);
  charRef->SetPosition(at);
  layer->AddChild(charRef);
  return charRef;
}

// --- The credits level ---

constexpr const char* kBoardModel = "creditBoard";
constexpr const char* kLogoModel = "creditsLogo";
constexpr const char* kCreditsLayer = "credits";

bool WriteCreditsModels(const std::string& folder) {
  // The texts stand at z 0.35 and 0.36, beyond the board's 0.3, so the box does not cover them,
  // and the 0.01 between them keeps them off a common plane.
  bool ok = WriteRigModel(
      folder, kBoardModel,
      {{SRigPart::kBoxActor,
        "collActor",
        PVec3{0.0f, 0.0f, 0.0f},
        PVec3{2.5f, 0.4f, 0.3f},
        "creditBoardMat",
        {230, 225, 210}},
       {SRigPart::kText, "titleText", PVec3{-2.2f, 0.0f, 0.35f}, PVec3{0.25f, 0.25f, 0.25f}},
       {SRigPart::kText, "nameText1_1", PVec3{-2.2f, 0.0f, 0.36f}, PVec3{0.2f, 0.2f, 0.2f}}},
      {});
  auto* logo = PMenuCharacter::CreateNamed("creditsLogoMenu");
  ok = WriteRigModel(
           folder, kLogoModel,
           {{SRigPart::kPanel,
             "logoPanel",
             PVec3{0.0f, 0.0f, 0.0f},
             PVec3{1.6f, 0.9f, 0.0f},
             "creditsLogoMat",
             {250, 250, 250}},
            {SRigPart::kText, "logoText", PVec3{-1.2f, 0.0f, 0.05f}, PVec3{0.3f, 0.3f, 0.3f}}},
           {logo}) &&
       ok;
  return ok;
}

}  // namespace

void AddDayCycleNodes(PLayer* layer) {
  AddLocator(layer, "lightTransform", PVec3{0.0f, 0.0f, 0.0f});
  // The start position equals the key of "dayCycle1" at frame 0: full light, no fog and no rain.
  AddLocator(layer, "environmentState", PVec3{0.0f, 1.0f, 0.0f});
  // The moving sun: a soft light of its own beside the city's sun, shining down from the
  // south at the day's start; the shadow light is where the shadow is cast from.
  PObject* sun = AddLocator(layer, "sunLight", PVec3{0.0f, 0.0f, 0.0f});
  PMatrix pose;
  MatrixIdentity(pose);
  // The first vector already has length 1 (0.64 + 0.36 = 1). The same pose goes to "sunLight" and
  // "shadowLight"; changing it for one alone would part the light from its shadow.
  MatrixFromAtUp(pose, PVec3{0.0f, 0.8f, 0.6f}, PVec3{0.0f, 1.0f, 0.0f});
  sun->SetLocalMatrix(pose);
  PDirectionalLight* light = CreatePDirectionalLight("sunLightShape");
  light->SetIntensity(0.25f);
  light->SetColorRGB(1.0f, 0.92f, 0.8f);
  sun->SetShape(light);
  PObject* shadow = AddLocator(layer, "shadowLight", PVec3{0.0f, 0.0f, 0.0f});
  shadow->SetLocalMatrix(pose);
  layer->AddChild(SunControl());
  layer->AddChild(EnvironmentControl());
  layer->AddChild(DayPlayer("envAniPlayer", "envControl"));
  layer->AddChild(DayPlayer("movingSunAniPlayer", "sunControl"));
  // The effects' objects ("dayFX"): the fog's veil and the rain's curtain.
  AddLocator(layer, "fogVeil", PVec3{0.0f, 0.0f, 0.0f});
  AddLocator(layer, "rainCurtain", PVec3{0.0f, 0.0f, 0.0f});
}

bool WriteActionCameras(const std::string& dataRoot) {
  // The path is joined by plain concatenation, so dataRoot must end with a slash.
  const std::string folder = dataRoot + "levels/" + kMissionLevel + "/";
  bool ok = WriteActionCameraModels(folder);
  // In the park: the camera on a post at one corner, its target on the mission's buildings
  // and the screen facing the park's path.
  const PVec3 park = GetSignPosition();
  PLayer* layer = PLayer::Create(kActionCameraLayer);
  // Offsets from the sign's position let the rigs follow when the park moves. This ref stands at
  // height 3 and the model's "cameraGeo" 1 above it, which puts the locator at height 4.
  AddRigRef(layer, "actionCameraRef", kCameraRig, PVec3{park.x - 12.0f, 3.0f, park.z - 12.0f});
  AddRigRef(layer, "actionCameraTargetRef", kTargetRig, PVec3{park.x, 0.0f, park.z});
  AddRigRef(layer, "actionCameraScreenRef", kCanvasRig,
            PVec3{park.x + 12.0f, 0.0f, park.z - 14.0f});
  return WriteRigLayer(folder, layer) && ok;
}

bool WriteCreditsLevel(const std::string& dataRoot) {
  const std::string folder = dataRoot + "levels/" + kCreditsLevel + "/";
  bool ok = WriteRigBackdropLevel(folder);
  ok = WriteRigMissionBuildings(folder) && ok;
  ok = WriteCreditsModels(folder) && ok;
  PLayer* layer = PLayer::Create(kCreditsLayer);
  layer->AddChild(PCredits::CreateNamed(kCreditsLevel));
  // The buildings the boards fall on, around the origin.
  for (const auto& [model, at] : GetRigMissionBuildingPlaces()) {
    AddRigRef(layer, GetCharRefName(model).c_str(), model.c_str(), at);
  }
  // The boards are stacked downward in steps of 4.6 from height 50: 50, 45.4, 40.8 and 36.2 for
  // four boards. They start hidden.
  for (int i = 0; i < PCredits::kBoards; ++i) {
    const std::string name = "creditBlockRef" + std::to_string(i);
    POCharRef* board =
        AddRigRef(layer, name.c_str(), kBoardModel, PVec3{0.0f, 50.0f - 4.6f * i, 0.0f});
    board->SetInitialVisibility(0);
  }
  auto* camera = AddLocator(layer, "actionCam0", PVec3{20.0f, 10.0f, 0.0f});
  camera->SetShape(CreatePCamera("actionCam0Shape"));
  AddRigRef(layer, "creditsLogoRef", kLogoModel, PVec3{0.0f, 30.0f, 0.0f});
  ok = WriteRigLayer(folder, layer) && ok;
  // The screen layer every level loads, with the credits' roll.
  PLayer* screens = PLayer::Create("commonScreenLayer");
  // WriteCreditsRoll adds its camera and char ref to this layer, so it has to run before the layer
  // is written.
  ok = WriteCreditsRoll(folder, screens) && ok;
  return WriteRigLayer(folder, screens) && ok;
}

}  // namespace citygen
