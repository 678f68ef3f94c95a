#pragma once
// The plan of the level "testCity": a square grid of city blocks between streets, the
// buildings standing on the blocks and the camera pose that overlooks them. The level writer
// and the tests that load the level both read it, so they agree on every name and count.
#include <string>
#include <vector>

#include "core/PVector.h"

namespace citygen {

// The level's name: its folder under "levels/" and the prefix of its layers.
inline constexpr const char* kLevelName = "testCity";
inline constexpr const char* kGroundLayer = "testCity_ground";
inline constexpr const char* kBuildingsLayer = "testCity_buildings";
// The layer of the level's flow: its level location.
inline constexpr const char* kFlowLayer = "testCity_flow";
// The scene the level's worlds and scene file are named after.
inline constexpr const char* kSceneName = "world";
// The entity definition every building's entity extends.
inline constexpr const char* kBuildingEntity = "cityBuilding";
// The category of character definitions that lists every building; its geometry is combined
// into the level's character "combiner" when the level flow starts.
inline constexpr const char* kBuildingCategory = "cityBuildings";

// Grid: blocks x blocks blocks of kBlockSize metres (kBlocks in the bundled city), with
// streets of kStreetWidth between them and around them. The city runs from 0 to GetCitySize()
// on x and z, y is up.
inline constexpr int kBlocks = 3;
inline constexpr float kBlockSize = 40.0f;
inline constexpr float kStreetWidth = 12.0f;
// Cells along one axis of the bundled city: street, block, street, ..., street.
inline constexpr int kCells = 2 * kBlocks + 1;

// The size of a generated city; the defaults give the bundled city. The block in the middle
// of the grid (the one after it on each axis for an even count) is the park, which every other
// block's building shape skips; a block holds buildingsPerBlock buildings on a square grid of
// lots; walker 0 walks the streets around the park, walker k around the k-th block after it
// in row order.
struct SCityScale {
  int blocks = kBlocks;
  int carsPerLane = 2;
  int walkers = 1;
  int buildingsPerBlock = 1;
};
// The scale the plan follows: the bundled city's until SetCityScale. Values below 1 count as 1.
const SCityScale& GetCityScale();
void SetCityScale(const SCityScale& scale);
float GetCitySize();

// What covers one cell of the ground grid.
enum class ECellKind { kBlock, kStreetAlongX, kStreetAlongZ, kCrossing };

struct SCell {
  ECellKind kind;
  // Corners on the ground (y 0).
  float x0, z0, x1, z1;
};

struct SBuilding {
  // Object name in the buildings layer, model file name under "characters/", and the prefix
  // of its textures.
  std::string name;
  // Centre of its footprint on the ground; the model's origin.
  PVec3 position;
  // Half extents of the footprint on x and z, and the height.
  float halfX, halfZ, height;
  // Wall colour of its facade.
  unsigned char wall[3];
};

// The ground grid, row by row (z outer, x inner).
std::vector<SCell> GetCells();
// The buildings, in name order; one block (the middle one) is left as a park.
std::vector<SBuilding> GetBuildings();
// The screen on the roof of the far corner's building, turned to the camera: its model, the
// part frame that shows the video (its atomic hangs from it), the texture the video replaces,
// the movie behaviour that plays the shipped clip "clip" on it, and its size.
inline constexpr const char* kScreenModel = "cityScreen";
inline constexpr const char* kScreenPanel = "screenPanel";
inline constexpr const char* kScreenTexture = "cityScreenFace";
inline constexpr const char* kScreenMovie = "cityScreenMovie";
inline constexpr const char* kScreenVideo = "clip";
inline constexpr float kScreenHalfWidth = 6.0f;
inline constexpr float kScreenHalfHeight = 4.5f;
// The foot of the screen's char ref (the building's centre on the ground) and the height of
// the panel's centre above it.
PVec3 GetScreenPosition();
float GetScreenHeight();
// The haze over the third building's roof, a billboard that always faces the camera: its
// model, the part frame whose effect shape the warp drives, the warp behaviour and its
// strength, its texture (never drawn) and its size.
inline constexpr const char* kHazeModel = "cityHaze";
inline constexpr const char* kHazePanel = "hazePanel";
inline constexpr const char* kHazeWarp = "cityHazeWarp";
inline constexpr const char* kTextureHaze = "cityHazeFace";
inline constexpr float kHazeTension = 40.0f;
inline constexpr float kHazeHalfWidth = 12.0f;
inline constexpr float kHazeHalfHeight = 8.0f;
PVec3 GetHazePosition();
float GetHazeHeight();
// The building whose roof machine hums (the first), and its 3D sound behaviour, which joins
// the building's character and sounds where the building stands.
std::string GetHumBuilding();
inline constexpr const char* kHumSound = "cityHumSound";

// The fixed camera pose that shows sky, ground, streets and buildings: eye, the point looked
// at, and the vertical field of view in degrees.
PVec3 GetCameraEye();
PVec3 GetCameraTarget();
inline constexpr float kCameraFieldOfView = 60.0f;

// The models beside the buildings under "characters/": the ground of every cell in one
// piece, and the sky dome around the city.
inline constexpr const char* kGroundModel = "cityGround";
inline constexpr const char* kSkyModel = "citySky";
// The char ref of the scene file that places a model.
inline std::string GetCharRefName(const std::string& model) { return model + "Ref"; }
// The park's sign, a slab that turns about the vertical once every kSignTurnSeconds: its model,
// the frame of the model that turns (its atomic hangs from it, kSignHeight above the ground),
// the clip its player loops and the clip's frames (the player's 30 frames per second).
inline constexpr const char* kSignModel = "citySign";
inline constexpr const char* kSignPanel = "signPanel";
inline constexpr const char* kSignClip = "spin";
inline constexpr float kSignClipFrames = 120.0f;
inline constexpr float kSignTurnSeconds = kSignClipFrames / 30.0f;
inline constexpr float kSignHeight = 5.0f;
// The sign stands in the middle of the park (in the bundled city under the point the camera
// looks at).
PVec3 GetSignPosition();
// The banner over the park: a plane shape of its own texture on a billboard frame
// kBannerHeight above the sign's foot, which turns it to face the camera every frame.
inline constexpr const char* kBannerModel = "cityBanner";
inline constexpr const char* kBannerBoard = "bannerBoard";
inline constexpr const char* kTextureBanner = "cityBanner";
inline constexpr float kBannerHeight = 14.0f;
inline constexpr float kBannerHalfWidth = 5.0f;
inline constexpr float kBannerHalfHeight = 2.5f;
// The half size and the height of the sky dome's box, centred over the city.
inline constexpr float kSkyHalfSize = 1500.0f;
inline constexpr float kSkyHeight = 800.0f;

// The scene's lights: the sun, shining along GetSunDirection, and the ambient light.
inline constexpr const char* kSunName = "citySun";
inline constexpr const char* kAmbientName = "cityAmbient";
// Unit vector the sunlight travels along: down, and mostly along +x, so that the faces
// turned towards -x are lit brighter than those turned towards -z.
PVec3 GetSunDirection();

// The smoke over the first building: a model whose one shape is a particle emitter, placed
// by a char ref of the buildings layer, and the entity definition whose attribute setters
// tune the emitter and start it.
inline constexpr const char* kSmokeModel = "citySmoke";
inline constexpr const char* kSmokeEntity = "citySmoke";
inline constexpr const char* kTextureSmoke = "smokePuff";
// Where the smoke rises from: on the roof of the first building.
PVec3 GetSmokePosition();

// The explosion over the second building: a special effect whose character (a model whose
// shapes are the burst of sprites, a smoke cloud and flying debris, each an emitter tuned by
// its entity definition) comes from a pool of the buildings layer; the layer's trigger plays it
// at its spot, started by the level's script, in a mission's level by the route of that name
// when the gameplay starts.
inline constexpr const char* kBlastModel = "cityBlast";
inline constexpr const char* kBlastSmoke = "cityBlastSmoke";
inline constexpr const char* kBlastDebris = "cityBlastDebris";
inline constexpr const char* kTextureDebris = "debrisChunks";
inline constexpr const char* kBlastEntity = "cityBlast";
inline constexpr const char* kBlastPool = "cityBlastPool";
inline constexpr const char* kBlastInstance = "cityBlastFX";
inline constexpr const char* kBlastServer = "cityBlastServer";
inline constexpr const char* kBlastTrigger = "cityBlastTrigger";
inline constexpr const char* kBlastSpot = "cityBlastSpot";
inline constexpr const char* kBlastStarter = "cityBlastStarter";
inline constexpr const char* kBlastStarterClass = "CityBlastStarter";
// The effect instances of the pool: two for the level's trigger, two for the kiosk's crash and
// camera range, so that no request takes over another's explosion.
inline constexpr int kBlastInstances = 4;
// Where the explosion plays: over the roof of the second building.
PVec3 GetBlastPosition();
// The park's gate: a proximity sensor of the flow layer, and its marker object, which shows
// and hides with it.
inline constexpr const char* kGateSensor = "Gate";
inline constexpr const char* kGateMarker = "Gate_marker";
// The loose crates of the park: one model with a dynamic box body, placed by several char refs
// of the scene file; its side texture is "<model>_side". Each takes kCrateToughness of contact
// force before it is destroyed.
inline constexpr const char* kCrateModel = "cityCrate";
// The fence board in the park, held in the air by a fixed joint (the behaviour "glue" of its
// companion entity file) whose joint object is the small marker "glue" at the board's top.
inline constexpr const char* kFenceModel = "cityFence";
inline constexpr const char* kFenceBoard = "board";
inline constexpr const char* kFenceJoint = "glue";
// The bin in the park: a debris switch "bin" whose "intact" child holds the body "body" and
// whose "debris" child holds the piece "piece0".
inline constexpr const char* kBinModel = "cityBin";
inline constexpr const char* kBinSwitch = "bin";
// Where the fence's and the bin's char refs stand beside the sign: the board's and the
// body's centres.
PVec3 GetFencePosition();
PVec3 GetBinPosition();
inline constexpr float kCrateToughness = 800.0f;
// The blast among the crates, set off once the level's physics has settled: a model whose
// one part is the physics trigger sphere "triggerSphere", and the companion entity that adds
// its physics explosion (kPushBlast, centred where the sphere starts) to the character.
inline constexpr const char* kPushModel = "cityPush";
inline constexpr const char* kPushBlast = "cityPushBlast";
// The route that sets the blast off when the level's physics ends relaxing, the blast's bang
// (a 3D sound of the voice info "explosion") and the route that starts it with the blast.
inline constexpr const char* kPushStart = "cityPushStart";
inline constexpr const char* kPushSound = "cityPushBang";
inline constexpr const char* kPushSoundCue = "cityPushBangCue";
inline constexpr float kPushRadius = 9.0f;
inline constexpr float kPushDuration = 2.0f;
inline constexpr float kPushTouchForce = 400.0f;
// The blast's centre: in the park, beside the sign.
PVec3 GetPushPosition();
// The park's kiosk, a character with crash parts: its char ref's own crash state (a data
// bound at start-up) shows the standing or the wrecked variant of kKioskVariants and of the
// collision variants, and plays the crash clip on the crash player. Its crash (entry 0, added
// and started by its script) pulses kKioskFX, the city's explosion at the kiosk, and sounds
// kKioskSound; kKioskNear, a trigger with a camera range, plays the explosion there whenever
// the camera comes within kKioskNearRange of it.
inline constexpr const char* kKioskModel = "cityKiosk";
inline constexpr const char* kKioskVariants = "crashSwitchGroup";
inline constexpr const char* kKioskCollisionVariants = "crashCollisionSwitchGroup";
inline constexpr const char* kKioskStanding = "kioskStanding";
inline constexpr const char* kKioskWrecked = "kioskWrecked";
inline constexpr const char* kKioskPlayer = "crashAniPlayer";
inline constexpr const char* kKioskClip = "crash";
inline constexpr float kKioskClipFrames = 30.0f;
inline constexpr const char* kKioskCrash = "kioskCrash";
inline constexpr const char* kKioskFX = "kioskFX";
inline constexpr const char* kKioskNear = "kioskNear";
inline constexpr float kKioskNearRange = 250.0f;
inline constexpr const char* kKioskSound = "kioskCrashSound";
inline constexpr const char* kKioskStarter = "kioskStarter";
inline constexpr const char* kKioskStarterClass = "CityKioskCrash";
inline constexpr float kKioskHalfHeight = 1.25f;
// The kiosk's centre (its char ref, kKioskHalfHeight above the ground): in the park, across
// the sign from the fence and the bin.
PVec3 GetKioskPosition();

// The walking figure: a skinned model of four joints ("skPELVIS" with "skSPINE" above it and
// "skLEG_L", "skLEG_R" below) whose legs swing in its clip "walk" ("idle" stands still), its
// model character, and its path-walking controller, sized by the object of the same name
// (hidden). It walks the streets around the park through the route points of the flow layer,
// named after its char ref ("<char ref>Route0" …), starting on the first. Walker k of the
// scale's walkers is the char ref GetWalkerRefName(k) on GetWalkerRoute(k); walker 0 is the
// bundled city's figure.
inline constexpr const char* kWalkerModel = "cityWalker";
inline constexpr const char* kWalkerCharacter = "cityWalkerModel";
inline constexpr const char* kWalkerController = "walkerSize";
inline constexpr float kWalkerHeight = 1.8f;
std::vector<PVec3> GetWalkerRoute(int walker = 0);
inline std::string GetWalkerRefName(int walker) {
  return GetCharRefName(kWalkerModel) + (walker == 0 ? "" : std::to_string(walker));
}
inline std::string GetWalkerRouteName(int i, int walker = 0) {
  return GetWalkerRefName(walker) + "Route" + std::to_string(i);
}

// The street traffic. The layer kTrafficLayer holds one lane per entry of GetLanes: a curve
// object of the lane's name from start to end kCarHeight above the street, and its vehicle path
// (name + "Path") at kLaneVelocity, which recycles the lane's cars. Each lane has the scale's
// cars per lane (kCarsPerLane in the bundled city) of the model kCarModel, placed by char refs of the scene file (GetCarRefName) facing
// along the lane: a dynamic box body "body" of kCarMass, four wheel objects, the crash trigger
// "triggerCrashCheck", and in its companion entity the wheels, the vehicle and its path driver.
inline constexpr const char* kTrafficLayer = "testCity_traffic";
inline constexpr const char* kCarModel = "cityCar";
inline constexpr int kCarsPerLane = 2;
inline constexpr float kCarHeight = 0.76f;
inline constexpr float kCarMass = 1000.0f;
inline constexpr float kLaneVelocity = 10.0f;
struct SLane {
  std::string name;
  PVec3 start, end;
};
std::vector<SLane> GetLanes();
std::string GetCarRefName(int lane, int car);
// Where the car stands at the start, on its lane: 45 m apart from 20 m along it, closer
// when that many do not fit.
PVec3 GetCarPosition(int lane, int car);

// Texture names of the level dictionary, in dictionary order.
inline constexpr const char* kTextureAsphalt = "asphalt";
inline constexpr const char* kTextureStreet = "streetLines";
inline constexpr const char* kTextureGrass = "grass";
inline constexpr const char* kTextureSky = "sky";
// The one roof picture every building's roof material names, so that the roofs share a
// texture (and their combined meshes merge into one).
inline constexpr const char* kTextureRoof = "buildingRoof";

}  // namespace citygen
