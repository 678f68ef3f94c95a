// The bundled content as the build leaves it: the pack "Torva.rsc" read with the engine's
// pack, its pictures decoded with the engine's PNG reader, the configuration sources parsed
// with the engine's XML document.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/MemMgr/MemMgr.h"
#include "core/CResourcePack.h"
#include "core/PArray.h"
#include "core/PDataPaths.h"
#include "core/Version.h"
#include "editor/PCementLevel.h"
#include "engine/PXMLDocument.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PLevelInfo.h"
#include "gamemodule/PGameState.h"
#include "gfx/PRessourceMaster.h"
#include "platform/media/MediaGraph.h"
#include "game/campaign/GameTypesOnce.h"
#include "tools/levelgen/ControllerItemsWriter.h"
#include "tools/levelgen/CementCreateWriter.h"
#include "tools/levelgen/CityFeatures.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/SurvivalScreensWriter.h"
#include "tools/levelgen/FrontEndSelectWriter.h"
#include "tools/levelgen/FrontEndCampaignWriter.h"
#include "tools/levelgen/FrontEndOptionsWriter.h"
#include "tools/levelgen/FrontEndWriter.h"
#include "tools/levelgen/ItemHudsWriter.h"
#include "tools/levelgen/MissionMenusWriter.h"
#include "tools/levelgen/DayCycleWriter.h"
#include "tools/levelgen/PedestrianWriter.h"
#include "tools/levelgen/StreetLifeWriter.h"
#include "tools/levelgen/TestCityWriter.h"
#include "tools/levelgen/UpdaterWriter.h"
#include "tools/mediagen/ContentMedia.h"
#include "tools/wavegen/ContentWaves.h"
#include "audio/device/WaveFile.h"
#include "render/device/CPNGImage.h"

namespace {

const char* const kTextures = "Data/images/textures/";
// Every language the user's locale can give.
const char* const kTextLanguages[] = {"en", "de", "fr", "it", "es", "pl", "ru"};

std::string ReadSource(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> SpinnerNames() {
  std::vector<std::string> names;
  for (int i = 1; i <= 19; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ufoAnimation%02d", i);
    names.push_back(name);
  }
  return names;
}

// One decoded picture: 8-bit RGBA, rows top first.
struct SPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

class ContentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterGameTypesOnce();
    s_pack = new CResourcePack(KORVANTA_CONTENT_PACK);
    // Only what is packed counts.
    s_pack->SetLooseFiles(false);
  }
  static void TearDownTestSuite() {
    delete s_pack;
    s_pack = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(s_pack->IsOpen()) << KORVANTA_CONTENT_PACK; }

  static std::string Packed(const std::string& name) {
    int length = 0;
    void* data = s_pack->ReadWholeFile(name.c_str(), &length);
    std::string text(static_cast<const char*>(data), data ? size_t(length) : 0);
    PHeapManager::Free(data);
    return text;
  }

  static SPicture Decode(const std::string& name) {
    SPicture picture;
    CPNGImage image;
    const std::string path = kTextures + name + ".png";
    EXPECT_EQ(image.ReadPNG(path.c_str()), 1) << path;
    if (image.GetPixels() == nullptr) {
      return picture;
    }
    EXPECT_EQ(image.GetBitsPerPixel(), 32) << name;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    picture.rgba.assign(image.GetPixels(), image.GetPixels() + image.GetDataLength());
    return picture;
  }

  static CResourcePack* s_pack;
};
CResourcePack* ContentTest::s_pack = nullptr;

TEST_F(ContentTest, PackHoldsTheDataFolderAndNothingElse) {
  std::set<std::string> expected = {
      "Data/initgame.py",      "Data/baseClasses.py",           "Data/gameClasses.py",
      "Data/version.txt",      "Data/resources/levelinfos.prb", "Data/Video/clip.avi",
      "Data/music/track01.wma"};
  for (const char* name :
       {"loadinghi", "loadinglo", "logoTesmarohi", "logoTesmarolo", "blank", "white"}) {
    expected.insert(kTextures + std::string(name) + ".png");
  }
  for (const std::string& name : SpinnerNames()) {
    expected.insert(kTextures + name + ".png");
  }
  for (const char* code : kTextLanguages) {
    expected.insert(std::string("Data/texts_") + code + ".xml");
  }
  for (const char* name : {"Basic", "BasicVS", "BasicPS", "FresnelVS", "FresnelPS", "BloomPS",
                           "ShadowPS", "Blur2PS", "SpriteVS", "SpritePS", "WaterPS"}) {
    expected.insert(std::string("Data/Shaders/") + name + ".cg");
  }
  // The bitmap fonts with their pages, and the TrueType files of the names and remaps.
  for (const char* name : {"Arial", "popstar"}) {
    expected.insert(std::string("Data/Res/Fnt/") + name + ".fnt");
    expected.insert(std::string("Data/Res/Fnt/") + name + "_0.png");
  }
  for (const char* name : {"Arial", "popstar", "eurostyle", "ipag", "code", "hdzb"}) {
    expected.insert(std::string("Data/Res/Fnt/") + name + ".ttf");
  }
  // The level "testCity" and the entity files.
  const std::string level = "Data/" + citygen::GetLevelFolder();
  for (const char* name :
       {"world.bwi", "world.bsx", "world_C.bsx", "world.pra", "world_textures.dic"}) {
    expected.insert(level + name);
  }
  for (const char* layer : {citygen::kGroundLayer, citygen::kBuildingsLayer, citygen::kFlowLayer,
                            citygen::kCityScreenLayer, citygen::kTrafficLayer}) {
    expected.insert(level + "layers/" + layer + ".pbl");
    expected.insert(level + "layers/" + layer + "_cement.xml");
  }
  // The layer every level loads beside its own.
  expected.insert(std::string("Data/layers/") + citygen::kCommonLayer + ".pbl");
  expected.insert(std::string("Data/layers/") + citygen::kCommonLayer + "_cement.xml");
  std::vector<std::string> models = {citygen::kGroundModel, citygen::kSkyModel};
  for (const char* texture : {citygen::kTextureAsphalt, citygen::kTextureStreet,
                              citygen::kTextureGrass, citygen::kTextureSky}) {
    expected.insert(level + "characters/textures/" + texture + ".dds");
  }
  for (const citygen::SBuilding& building : citygen::GetBuildings()) {
    models.push_back(building.name);
    expected.insert(level + "characters/textures/" + building.name + "_facade.dds");
  }
  // The roofs share one picture.
  expected.insert(level + "characters/textures/" + citygen::kTextureRoof + ".dds");
  // The park's sign: its model, its textures and its entity file with the player.
  models.push_back(citygen::kSignModel);
  for (const char* part : {"_face", "_edge"}) {
    expected.insert(level + "characters/textures/" + citygen::kSignModel + part + ".dds");
  }
  expected.insert(level + "characters/" + citygen::kSignModel + ".xml");
  // The smoke: its model, texture and the scene file's entity companion.
  models.push_back(citygen::kSmokeModel);
  expected.insert(level + "characters/textures/" + citygen::kTextureSmoke + ".dds");
  expected.insert(level + "characters/" + citygen::kSmokeModel + ".xml");
  // The banner: a plane shape on a billboard, with its texture.
  models.push_back(citygen::kBannerModel);
  expected.insert(level + "characters/textures/" + citygen::kTextureBanner + ".dds");
  // The explosion: its model (the smoke's texture and its debris texture), its entity
  // companion, and the level's script class that starts it.
  models.push_back(citygen::kBlastModel);
  expected.insert(level + "characters/textures/" + citygen::kTextureDebris + ".dds");
  expected.insert(level + "characters/" + citygen::kBlastModel + ".xml");
  expected.insert(std::string("Data/startupScripts/") + citygen::kBlastStarterClass + ".py");
  // The screen on the far building with its movie, the haze over the third building with
  // its warp, and the first building's hum: models, textures and entity companions.
  for (const char* model : {citygen::kScreenModel, citygen::kHazeModel}) {
    models.push_back(model);
    expected.insert(level + "characters/" + model + ".xml");
  }
  for (const char* texture : {citygen::kScreenTexture, citygen::kTextureHaze}) {
    expected.insert(level + "characters/textures/" + texture + ".dds");
  }
  expected.insert(level + "characters/" + citygen::GetHumBuilding() + ".xml");
  // The park's crates.
  models.push_back(citygen::kCrateModel);
  expected.insert(level + "characters/textures/" + citygen::kCrateModel + "_side.dds");
  // The fence held by its joint (the joint in its entity companion) and the bin.
  for (const char* model : {citygen::kFenceModel, citygen::kBinModel}) {
    models.push_back(model);
    expected.insert(level + "characters/textures/" + model + "_side.dds");
  }
  expected.insert(level + "characters/" + citygen::kFenceModel + ".xml");
  // The blast among them: its trigger sphere's model and the companion with its explosion.
  models.push_back(citygen::kPushModel);
  expected.insert(level + "characters/textures/" + citygen::kPushModel + "_skin.dds");
  expected.insert(level + "characters/" + citygen::kPushModel + ".xml");
  // The walking figure with its companion (its players, model character and controller).
  models.push_back(citygen::kWalkerModel);
  expected.insert(level + "characters/textures/" + citygen::kWalkerModel + "_cloth.dds");
  expected.insert(level + "characters/" + citygen::kWalkerModel + ".xml");
  // The street traffic's car: its model, its paint and its companion with the drive.
  models.push_back(citygen::kCarModel);
  expected.insert(level + "characters/textures/" + citygen::kCarModel + "_paint.dds");
  expected.insert(level + "characters/" + citygen::kCarModel + ".xml");
  // The park's kiosk: its model, its texture, its companion with the crash parts and the
  // script class that gives it its crash.
  models.push_back(citygen::kKioskModel);
  expected.insert(level + "characters/textures/" + citygen::kKioskModel + "_side.dds");
  expected.insert(level + "characters/" + citygen::kKioskModel + ".xml");
  expected.insert(std::string("Data/startupScripts/") + citygen::kKioskStarterClass + ".py");
  // The park's lamps, stain and mirror (its companion with the script class that makes the
  // mirror), and the script class that lets the sun cast the shadow map.
  models.push_back(citygen::kLampModel);
  for (const char* part : {"_post", "_cap"}) {
    expected.insert(level + "characters/textures/" + citygen::kLampModel + part + ".dds");
  }
  models.push_back(citygen::kStainModel);
  expected.insert(level + "characters/textures/" + citygen::kStainModel + "_oil.dds");
  models.push_back(citygen::kMirrorModel);
  expected.insert(level + "characters/textures/" + citygen::kMirrorMaterial + ".dds");
  expected.insert(level + "characters/" + citygen::kMirrorModel + ".xml");
  // The canvas, packed with its material, and its camera's rig.
  expected.insert(level + "characters/" + citygen::kCanvasModel + ".pcb");
  models.push_back(citygen::kCanvasCameraRig);
  for (const char* script : {citygen::kMirrorStarterClass, citygen::kShadowStarterClass}) {
    expected.insert(std::string("Data/startupScripts/") + script + ".py");
  }
  for (const std::string& model : models) {
    expected.insert(level + "characters/" + model + ".dfx");
    expected.insert(level + "characters/" + model + ".prc");
    expected.insert(level + "characters/" + model + "_textures.dic");
  }
  // The city's hint dialog, its buttons' style, warning panel and menu cursor: no menu of its
  // own.
  for (const char* character : {citygen::kDialogCharacter, citygen::kMenuStyle,
                                citygen::kWarningCharacter, citygen::kCursorCharacter}) {
    expected.insert(level + "characters/" + character + ".pcb");
  }
  for (const char* name :
       {"entities/entityList.xml", "entities/cityBuilding.xml", "entities/citySmoke.xml",
        "entities/cityBlast.xml", "entities/actionGameplayEntity.xml",
        "entities/puzzleGameplayEntity.xml", "cement/entityAttributes.xml", "cement/chardefs.xml",
        "cement/levelTemplates.xml", "entities/cementItemBox.xml",
        "entities/cementItemBoxSmall.xml", "entities/cementItemBoxLarge.xml",
        "entities/cementTrafficLight.xml"}) {
    expected.insert(std::string("Data/resources/") + name);
  }
  // The level physics' surfaces, surface-pair effects and damage types.
  for (const char* name : {"pxMaterials", "pxMaterialHits", "pxDamage"}) {
    expected.insert(std::string("Data/resources/") + name + ".prb");
  }
  // The player options' definitions.
  expected.insert("Data/resources/options/optiondefs.xml");
  // The text master's font list and fonts: descriptions, glyph descriptors and pages.
  expected.insert("Data/resources/fonts.prb");
  for (const char* name : {"popstar", "arial", "eurostyle"}) {
    const std::string base = std::string("Data/fonts/skate/") + name;
    expected.insert(base + ".def");
    expected.insert(base + ".fnt");
    expected.insert(std::string("Data/fonts/skate/textures/") + name + "_0.png");
  }

  // The mission level: the city again, with the mission's layers and screens.
  const std::string mission = std::string("Data/levels/") + citygen::kMissionLevel + "/";
  std::vector<std::string> city;
  for (const std::string& name : expected) {
    if (name.compare(0, level.size(), level) == 0) {
      city.push_back(name);
    }
  }
  for (const std::string& name : city) {
    expected.insert(mission + name.substr(level.size()));
  }
  // Its ground carries the road surfaces in place of the city's ground textures.
  const std::string groundTextures = mission + "characters/textures/";
  for (const char* name : {"asphalt", "grass", "streetLines"}) {
    expected.erase(groundTextures + name + ".dds");
  }
  for (const char* name : {"groundAsphalt", "pavementSidewalk01C", "pavement01C"}) {
    expected.insert(groundTextures + name + ".dds");
  }

  // What every mission's level shares, in the data root, so that a level of the level editor
  // finds it too: the score screens and the floating score (models, companions, textures), the
  // item templates' models (the barrel's with its companion), skins and the icons and ghost
  // icons of their types, and the missions' layers.
  const std::string shared = "Data/characters/";
  std::vector<std::string> sharedModels;
  for (const char* model :
       {citygen::kPointsHud, citygen::kBriefing, citygen::kInGameMenu, citygen::kScoreFXModel,
        citygen::kContextHud, citygen::kContextHudOption, citygen::kDialogHud,
        citygen::kPlaceItemsHud}) {
    sharedModels.push_back(model);
    if (model != citygen::kScoreFXModel) {
      expected.insert(shared + model + ".xml");
    }
  }
  for (const char* texture : citygen::kScreenTextures) {
    expected.insert(shared + "textures/" + texture + ".dds");
  }
  expected.insert(shared + "textures/" + citygen::kDebrisIcon + ".dds");
  // The end of the mission: the results model with its companion and the packed end dialog,
  // pause menu and mission selection.
  sharedModels.push_back(citygen::kResultsScreen);
  expected.insert(shared + citygen::kResultsScreen + ".xml");
  for (const char* character :
       {citygen::kEndDialog, citygen::kPauseMenu, citygen::kSelectionScreen}) {
    expected.insert(shared + character + ".pcb");
  }
  for (const char* model : {"explosiveBarrel", "earthquakeBomb", "armyStopper", "nailsDetour"}) {
    sharedModels.push_back(model);
    expected.insert(shared + "textures/" + model + "_skin.dds");
  }
  expected.insert(shared + "explosiveBarrel.xml");
  expected.insert(shared + "earthquakeBomb.xml");
  // The bomb's quake effect, the effect servers' puff and the lightning's flash, in the floating
  // score's layer.
  sharedModels.push_back(citygen::kQuakeFXModel);
  expected.insert(shared + citygen::kQuakeFXModel + ".xml");
  expected.insert(shared + "textures/" + citygen::kQuakeFXModel + "_dust.dds");
  sharedModels.push_back(citygen::kMissionPuffModel);
  // The item HUDs and the mission's help, store and custom item levels, packed, and the item
  // highlighter.
  for (const char* character :
       {citygen::kItemHudCharacter, citygen::kRadialMenuCharacter, citygen::kItemToolbarCharacter,
        citygen::kHelpCharacter, citygen::kStoreCharacter, citygen::kCustomItemLevelsCharacter}) {
    expected.insert(shared + character + ".pcb");
  }
  sharedModels.push_back(citygen::kItemHighlighterModel);
  expected.insert(shared + citygen::kItemHighlighterModel + ".xml");
  expected.insert(shared + "textures/" + citygen::kItemHighlighterModel + "_skin.dds");
  expected.insert(shared + "textures/" + citygen::kMissionPuffModel + "_skin.dds");
  sharedModels.push_back(citygen::kLightningFlashModel);
  expected.insert(shared + citygen::kLightningFlashModel + ".xml");
  // The mission's target buildings with their glow marker.
  for (const char* model : {"ostrelHall", "ostrelTower"}) {
    for (const char* file : {".dfx", ".prc", "_textures.dic", ".xml"}) {
      expected.insert(mission + "characters/" + model + file);
    }
  }
  for (const char* texture : {"ostrelHall_wall", "ostrelHall_roof", "ostrelTower_wall",
                              "ostrelTower_roof", "glowMarker"}) {
    expected.insert(groundTextures + texture + ".dds");
  }
  // The radio pair and the green island with its lawn, lot, trees and shed.
  for (const char* model : {"radioSender", "radioReceiver", "greenIslandOutline", "greenIslandLawn",
                            "greenIslandLot", "tree", "greenIslandShed"}) {
    for (const char* file : {".dfx", ".prc", "_textures.dic"}) {
      expected.insert(mission + "characters/" + model + file);
    }
  }
  for (const char* model :
       {"radioSender", "radioReceiver", "greenIslandOutline", "tree", "greenIslandShed"}) {
    expected.insert(mission + "characters/" + model + ".xml");
  }
  for (const char* texture :
       {"radioSender_skin", "radioReceiver_skin", "greenIslandOutline_skin", "greenIslandLawn_skin",
        "greenIslandLot_skin", "tree_leaves", "greenIslandShed_wall", "greenIslandShed_roof"}) {
    expected.insert(groundTextures + texture + ".dds");
  }
  // The gameplay view's models: the cursor, the UFO (with its companion), the barrier effect
  // and the walkability boundaries.
  for (const char* model : {"worldCursor", "ufo", "ufoBarrier", "walkabilityBoundary"}) {
    sharedModels.push_back(model);
    expected.insert(shared + "textures/" + model + "_skin.dds");
  }
  expected.insert(shared + "ufo.xml");
  // The collectables and missiles, each with its companion.
  for (const char* model : {"coin", "itemDrop", "missile", "missileFX"}) {
    sharedModels.push_back(model);
    expected.insert(shared + "textures/" + std::string(model) + "_skin.dds");
    expected.insert(shared + model + ".xml");
  }
  // The item box, the manual drop, the army's truck, the rolling ball, the asteroid and the
  // hail's item, each with its companion but the item.
  for (const char* model :
       {"itemBox", "manualItemDrop", "armyTruck", "rollingBall", "asteroid", "asteroidHail"}) {
    sharedModels.push_back(model);
    expected.insert(shared + "textures/" + std::string(model) + "_skin.dds");
    if (std::string(model) != "asteroidHail") {
      expected.insert(shared + model + ".xml");
    }
  }
  for (const char* icon : {"AsteroidHailIcon", "AsteroidHailIconGhost"}) {
    expected.insert(shared + "textures/" + icon + ".dds");
  }
  // The survival results between two missions of a run.
  sharedModels.push_back(citygen::kSurvivalResultsScreen);
  expected.insert(shared + citygen::kSurvivalResultsScreen + ".xml");
  for (const char* icon : {"ExplosiveBarrelIcon", "ExplosiveBarrelIconGhost", "earthquakeBombIcon",
                           "earthQuakeBombIconGhost", "RadioTxBlueIcon", "ufoBallIconGhost",
                           "PlaceableNailsDetourIcon", "PlaceableNailsDetourIconGhost"}) {
    expected.insert(shared + "textures/" + icon + ".dds");
  }
  std::vector<std::string> sharedLayers = {"commonFXLayer",
                                           "commonMissionLayer",
                                           "itemLayer",
                                           "commonActionScreens",
                                           "commonPuzzleScreens",
                                           "commonSurvivalScreens",
                                           "commonOstrelMissionsScreens"};
  // The level editor's own: its tiles and curve point, the walkable area's marker and the
  // ground of a new level, and its layers.
  for (const citygen::SEditorTile& tile : citygen::GetEditorTiles()) {
    sharedModels.push_back(tile.model);
    expected.insert(shared + "textures/" + tile.model + "_surface.dds");
  }
  for (const citygen::SEditorTileSet& set : citygen::GetEditorTileSets()) {
    for (const citygen::SEditorTileShape& shape : citygen::GetEditorTileShapes()) {
      const std::string model = citygen::GetEditorTileModel(set, shape);
      sharedModels.push_back(model);
      expected.insert(shared + "textures/" + model + "_surface.dds");
    }
  }
  // The editor's hint dialog, its buttons' style and their textures.
  for (const char* character : {citygen::kDialogCharacter, citygen::kMenuStyle}) {
    expected.insert(shared + character + ".pcb");
  }
  for (const char* texture : {citygen::kTextureMenuEnabled, citygen::kTextureMenuHighlighted,
                              citygen::kTextureMenuPressed, citygen::kTextureMenuDialog}) {
    expected.insert(shared + "textures/" + texture + ".dds");
  }
  // The level browser's pictures.
  for (const char* icon : {"iconCementNoThumb", "iconCementNewLevel"}) {
    expected.insert(shared + "textures/" + icon + ".dds");
  }
  std::vector<std::string> posts{citygen::kCurvePointModel, citygen::kWalkabilityMarkerModel};
  for (const citygen::SEditorScenery& piece : citygen::GetEditorScenery()) {
    posts.push_back(piece.model);
  }
  for (const std::string& model : posts) {
    sharedModels.push_back(model);
    for (const char* part : {"_side", "_top"}) {
      expected.insert(shared + "textures/" + model + part + ".dds");
    }
  }
  sharedModels.push_back(citygen::kCementGroundModel);
  expected.insert(shared + "textures/" + citygen::kCementGroundModel + "_surface.dds");
  // The editor cursor's model.
  sharedModels.push_back(citygen::kCementCursorModel);
  expected.insert(shared + "textures/" + citygen::kCementCursorModel + "_skin.dds");
  // The creator's gadgets (two colours each) and its menus with the attribute rows' styles.
  for (const char* model : {citygen::kCementItemBox, citygen::kCementTrafficLight}) {
    sharedModels.push_back(model);
    for (const char* colour : {"_colour0", "_colour1"}) {
      expected.insert(shared + "textures/" + model + colour + ".dds");
    }
  }
  // The UFO's items (two colours each, with their companions) and the crane of m1car with
  // its layer.
  for (const char* model : {"ufoBall", "ufoMagnet", "ufoDebrisEater", "crane"}) {
    sharedModels.push_back(model);
    for (const char* colour : {"_colour0", "_colour1"}) {
      expected.insert(shared + "textures/" + model + colour + ".dds");
    }
    expected.insert(shared + model + ".xml");
  }
  expected.insert(shared + "textures/crane_colour2.dds");
  sharedLayers.push_back(citygen::kCraneLayer);
  for (const char* character :
       {citygen::kCementCategoryBrowser, citygen::kCementCharrefBrowser,
        citygen::kCementEntityBrowser, citygen::kCementAttributeEditor,
        citygen::kCementMissionSetup, citygen::kCementAttrRowStyle, citygen::kCementToolsHUD,
        citygen::kCementSelectionHUD, citygen::kCementMainMenu, citygen::kCementNameEntry,
        citygen::kCementTemplateChooser, citygen::kCementLevelBrowser, "cementAttrPlus",
        "cementAttrMinus"}) {
    expected.insert(shared + character + ".pcb");
  }
  for (const std::string& model : sharedModels) {
    for (const char* file : {".dfx", ".prc", "_textures.dic"}) {
      expected.insert(shared + model + file);
    }
  }
  for (const char* layer :
       {PCementLevel::kNewLevelLayer, PCementLevel::kEmptyMissionLayer, citygen::kCementLayer,
        citygen::kCementScreenLayer, citygen::kDefaultMissionElementsLayer, "commonScreenLayer"}) {
    sharedLayers.push_back(layer);
  }
  for (const std::string& layer : sharedLayers) {
    expected.insert("Data/layers/" + layer + ".pbl");
    expected.insert("Data/layers/" + layer + "_cement.xml");
  }
  // The test level and the front end's level: a backdrop world, their own layer and the
  // screen layer.
  for (const char* name : {citygen::kTestLevel, citygen::kMainLevel}) {
    const std::string folder = std::string("Data/levels/") + name + "/";
    for (const char* file : {"world.bsx", "world.bwi", "world.pra", "world_textures.dic"}) {
      expected.insert(folder + file);
    }
    for (const std::string& layer : {std::string(name), std::string("commonScreenLayer")}) {
      expected.insert(folder + "layers/" + layer + ".pbl");
      expected.insert(folder + "layers/" + layer + "_cement.xml");
    }
  }
  // The front end's own: the atmosphere layer, its models (each colour a texture; all but the
  // UFO with a companion of players) and its packed menus with the dialogs.
  {
    const std::string folder = std::string("Data/levels/") + citygen::kMainLevel + "/";
    expected.insert(folder + "layers/mainAtmosphere.pbl");
    expected.insert(folder + "layers/mainAtmosphere_cement.xml");
    const struct {
      const char* model;
      int colours;
      bool companion;
    } models[] = {{"gameIntroCutscene", 2, true},
                  {"vorek", 2, true},
                  {"UFOChar", 2, false},
                  {"earth", 2, true},
                  {"cityDot", 3, true}};
    for (const auto& m : models) {
      for (const char* suffix : {".dfx", ".prc", "_textures.dic"}) {
        expected.insert(folder + "characters/" + m.model + suffix);
      }
      for (int i = 0; i < m.colours; ++i) {
        expected.insert(folder + "characters/textures/" + m.model + "_colour" + std::to_string(i) +
                        ".dds");
      }
      if (m.companion) {
        expected.insert(folder + "characters/" + m.model + ".xml");
      }
    }
    for (const char* character :
         {citygen::kMainMenuCharacter, citygen::kProfileMenuCharacter,
          citygen::kNewProfileMenuCharacter, citygen::kMenuStyle, citygen::kDialogCharacter,
          citygen::kWarningCharacter, citygen::kCursorCharacter}) {
      expected.insert(folder + "characters/" + character + ".pcb");
    }
    for (const char* character :
         {citygen::kCitySelectCharacter, citygen::kMissionSelectCharacter}) {
      expected.insert(folder + "characters/" + character + ".pcb");
    }
    for (const char* character : {citygen::kCampaignSelectCharacter,
                                  citygen::kCampaignInfoCharacter, citygen::kCityInfoCharacter}) {
      expected.insert(folder + "characters/" + character + ".pcb");
    }
    for (const char* character :
         {citygen::kOptionsMenuCharacter, citygen::kLeaderboardsCharacter}) {
      expected.insert(folder + "characters/" + character + ".pcb");
    }
  }
  // The mission catalogue and what the game state reads beside it.
  for (const char* name : {"campaigns", "missions_northshore", "missions_old", "scoreParams",
                           "unlockables", "spacebuckStore", "achievements", "tutorialDialogs"}) {
    expected.insert(std::string("Data/resources/") + name + ".prb");
  }
  expected.insert("Data/resources/missions_eastmarch.prb");

  // The sound definitions and their waves.
  expected.insert("Data/resources/VoiceInfos.prb");
  for (const SContentWave& wave : ContentWaves()) {
    expected.insert(std::string("Data/sounds/") + wave.name + ".wav");
  }
  // The streamed music and the ambient stream's first track, and the music list.
  expected.insert("Data/sounds/track01.wma");
  expected.insert("Data/sounds/000.wma");
  expected.insert("Data/resources/musicList.prb");

  // The day's weather list and the credits' pages; the mission's action cameras (a camera, its
  // target and a screen, with their companions and the layer that places them); the credits
  // level: the backdrop, the mission's buildings, the boards and the logo screen.
  expected.insert("Data/resources/dayFX.prb");
  expected.insert("Data/resources/credits.prb");
  const auto addModel = [&expected](const std::string& folder, const std::string& model,
                                    bool companion, std::initializer_list<const char*> textures) {
    for (const char* suffix : {".dfx", ".prc", "_textures.dic"}) {
      expected.insert(folder + "characters/" + model + suffix);
    }
    if (companion) {
      expected.insert(folder + "characters/" + model + ".xml");
    }
    for (const char* texture : textures) {
      expected.insert(folder + "characters/textures/" + texture + ".dds");
    }
  };
  addModel(mission, "actionCameraRig", true, {"actionCameraRig_cameraBody", "hudText"});
  addModel(mission, "actionCameraTargetRig", true, {"hudText"});
  addModel(mission, "actionCameraScreen", true, {"actionCameraScreen_canvasPanel"});
  for (const char* suffix : {".pbl", "_cement.xml"}) {
    expected.insert(mission + "layers/m1_actionCameras" + suffix);
  }
  // The mission's street life: the traffic light, the parking lot and the garage with their
  // companions, the layer that places them with the junction and the walker's mover, and the
  // mover's script.
  addModel(mission, citygen::kTrafficLightModel, true,
           {"trafficLight_colour0", "trafficLight_colour1", "trafficLight_colour2"});
  addModel(mission, citygen::kParkingLotModel, true, {"ParkingLotBox_colour0"});
  addModel(mission, citygen::kGarageModel, true, {"parkingGarage_colour0"});
  for (const char* suffix : {".pbl", "_cement.xml"}) {
    expected.insert(mission + "layers/" + citygen::kStreetLifeLayer + suffix);
  }
  expected.insert("Data/startupScripts/MoverStarter.py");
  const std::string credits = std::string("Data/levels/") + citygen::kCreditsLevel + "/";
  for (const char* file : {"world.bsx", "world.bwi", "world.pra", "world_textures.dic"}) {
    expected.insert(credits + file);
  }
  for (const char* layer : {"credits", "commonScreenLayer"}) {
    expected.insert(credits + "layers/" + layer + ".pbl");
    expected.insert(credits + "layers/" + layer + "_cement.xml");
  }
  for (const char* model : citygen::kMissionBuildings) {
    addModel(credits, model, true, {});
    expected.insert(credits + "characters/textures/" + model + "_wall.dds");
    expected.insert(credits + "characters/textures/" + model + "_roof.dds");
  }
  expected.insert(credits + "characters/textures/glowMarker.dds");
  addModel(credits, "creditBoard", false, {"creditBoard_collActor", "hudText"});
  addModel(credits, "creditsLogo", true, {"creditsLogo_logoPanel"});
  // The content updater's descriptors and its level: the backdrop, its location's layer and
  // its screen layer with the text screen and the dialogs.
  expected.insert("Data/resources/updater/descriptors.xml");
  const std::string updater = std::string("Data/levels/") + citygen::kUpdaterLevel + "/";
  for (const char* file : {"world.bsx", "world.bwi", "world.pra", "world_textures.dic"}) {
    expected.insert(updater + file);
  }
  for (const char* layer : {citygen::kUpdaterLevel, "commonScreenLayer"}) {
    expected.insert(updater + "layers/" + layer + ".pbl");
    expected.insert(updater + "layers/" + layer + "_cement.xml");
  }
  for (const char* character :
       {citygen::kUpdaterScreen, citygen::kMenuStyle, citygen::kDialogCharacter,
        citygen::kWarningCharacter, citygen::kCursorCharacter}) {
    expected.insert(updater + "characters/" + character + ".pcb");
  }
  expected.insert(credits + "characters/" + citygen::kCreditsRollCharacter + ".pcb");
  // The street figure of the mission and the test level, and the ghost in the data root.
  const auto addFigure = [&expected](const std::string& folder, const std::string& model) {
    for (const char* suffix : {".dfx", ".prc", ".xml", "_textures.dic"}) {
      expected.insert(folder + "characters/" + model + suffix);
    }
    for (int i = 0; i < citygen::kFigureColourCount; ++i) {
      expected.insert(folder + "characters/textures/" + model + "_colour" + std::to_string(i) +
                      ".dds");
    }
  };
  addFigure(mission, citygen::kPedestrianModel);
  addFigure(std::string("Data/levels/") + citygen::kTestLevel + "/", citygen::kPedestrianModel);
  addFigure("Data/", citygen::kGhostModel);

  std::set<std::string> names;
  for (uint32_t i = 0; i < s_pack->GetEntryCount(); ++i) {
    const SPackEntry* entry = s_pack->GetEntry(i);
    names.insert(std::string(entry->name, entry->nameLength));
  }
  std::vector<std::string> missing;
  std::vector<std::string> extra;
  std::set_difference(expected.begin(), expected.end(), names.begin(), names.end(),
                      std::back_inserter(missing));
  std::set_difference(names.begin(), names.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  auto lines = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& name : list) {
      text += name + "\n";
    }
    return text;
  };
  EXPECT_TRUE(missing.empty()) << "missing from the pack:\n" << lines(missing);
  EXPECT_TRUE(extra.empty()) << "not expected in the pack:\n" << lines(extra);
}

// Every packed sound reads as the 16-bit mono wave it was generated as.
TEST_F(ContentTest, PackedSoundsAreTheirGeneratedWaves) {
  for (const SContentWave& wave : ContentWaves()) {
    const std::string name = std::string("Data/sounds/") + wave.name + ".wav";
    const std::string bytes = Packed(name);
    SWaveFile file;
    ASSERT_TRUE(ReadWaveFile(bytes.data(), uint32_t(bytes.size()), name.c_str(), &file)) << name;
    EXPECT_EQ(file.format.channels, 1);
    EXPECT_EQ(file.format.bitsPerSample, 16);
    EXPECT_EQ(file.format.samplesPerSecond, uint32_t(kContentWaveRate));
    ASSERT_EQ(file.dataSize, wave.samples.size() * 2) << name;
    EXPECT_EQ(std::memcmp(file.data, wave.samples.data(), file.dataSize), 0) << name;
  }
}

TEST_F(ContentTest, PackedClipAndTrackOpenAsTheirStreams) {
  const std::string clip = Packed("Data/Video/clip.avi");
  MediaGraph video;
  ASSERT_EQ(video.LoadBytes(std::vector<uint8_t>(clip.begin(), clip.end()), "clip.avi"), kMediaOk);
  EXPECT_TRUE(video.HasVideo());
  EXPECT_EQ(video.VideoWidth(), kContentClipWidth);
  EXPECT_EQ(video.VideoHeight(), kContentClipHeight);
  EXPECT_EQ(video.GetStopPosition(), 10000000LL * kContentClipFrames / kContentClipRate);
  const std::string track = Packed("Data/music/track01.wma");
  MediaGraph music;
  ASSERT_EQ(music.LoadBytes(std::vector<uint8_t>(track.begin(), track.end()), "track01.wma"),
            kMediaOk);
  EXPECT_TRUE(music.HasAudio());
  EXPECT_FALSE(music.HasVideo());
}

TEST_F(ContentTest, ScriptsArePackedAsWrittenAndInitScriptLiesBesideTheGame) {
  for (const char* script : {"initgame.py", "baseClasses.py", "gameClasses.py"}) {
    EXPECT_EQ(Packed(std::string("Data/") + script),
              ReadSource(KORVANTA_CONTENT_SOURCE "/scripts/" + std::string(script)))
        << script;
  }
  // The engine runs "init.py" from the executable's folder, which the pack does not serve.
  EXPECT_FALSE(s_pack->Exists("Data/init.py"));
  EXPECT_EQ(ReadSource(KORVANTA_CONTENT_INIT_SCRIPT),
            ReadSource(KORVANTA_CONTENT_SOURCE "/scripts/init.py"));
  // The game state takes the file's bytes as they are: no line end.
  EXPECT_EQ(Packed("Data/version.txt"), std::string("Version ") + TorvaVersion());
}

TEST_F(ContentTest, PicturesDecodeAtTheSizesTheLoadingScreenExpects) {
  struct Case {
    std::string name;
    int size;
    bool opaque;
  };
  std::vector<Case> cases = {{"loadinghi", 1024, true},     {"loadinglo", 512, true},
                             {"logoTesmarohi", 1024, true}, {"logoTesmarolo", 512, true},
                             {"blank", 16, true},           {"white", 16, true}};
  for (const std::string& name : SpinnerNames()) {
    cases.push_back({name, 128, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SPicture p = Decode(c.name);
    ASSERT_EQ(p.width, c.size);
    ASSERT_EQ(p.height, c.size);
    bool allOpaque = true;
    for (size_t i = 3; i < p.rgba.size(); i += 4) {
      allOpaque = allOpaque && p.rgba[i] == 255;
    }
    EXPECT_EQ(allOpaque, c.opaque);
  }
  const SPicture blank = Decode("blank");
  const SPicture white = Decode("white");
  for (size_t i = 0; i < blank.rgba.size(); ++i) {
    EXPECT_EQ(blank.rgba[i], i % 4 == 3 ? 255 : 0);
    EXPECT_EQ(white.rgba[i], 255);
  }
}

// The 960 x 540 view of a composed picture holds a picture, and the "lo" variant shows the
// same picture at half the size (so both fill the screen alike).
TEST_F(ContentTest, ComposedPicturesShowOneViewInBothVariants) {
  for (const char* base : {"loading", "logoTesmaro"}) {
    SCOPED_TRACE(base);
    const SPicture hi = Decode(std::string(base) + "hi");
    const SPicture lo = Decode(std::string(base) + "lo");
    ASSERT_EQ(hi.width, 2 * lo.width);

    std::set<uint32_t> colours;
    for (int y = 0; y < 540; y += 3) {
      for (int x = 0; x < 960; x += 3) {
        const uint8_t* p = hi.At(x, y);
        colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
      }
    }
    EXPECT_GT(colours.size(), 20u);

    double difference = 0.0;
    for (int y = 0; y < lo.height; ++y) {
      for (int x = 0; x < lo.width; ++x) {
        for (int k = 0; k < 3; ++k) {
          const int box = hi.At(2 * x, 2 * y)[k] + hi.At(2 * x + 1, 2 * y)[k] +
                          hi.At(2 * x, 2 * y + 1)[k] + hi.At(2 * x + 1, 2 * y + 1)[k];
          difference += std::abs(box / 4.0 - lo.At(x, y)[k]);
        }
      }
    }
    EXPECT_LT(difference / (lo.width * lo.height * 3.0), 6.0);

    // Textures of a power-of-two size repeat: on a 4:3 screen the bottom rows show above the
    // top of the view, so the last row meets the first.
    double seam = 0.0;
    for (int x = 0; x < hi.width; ++x) {
      for (int k = 0; k < 3; ++k) {
        seam += std::abs(int(hi.At(x, 0)[k]) - int(hi.At(x, hi.height - 1)[k]));
      }
    }
    EXPECT_LT(seam / (hi.width * 3.0), 8.0);
  }
}

TEST_F(ContentTest, SpinnerFramesAreDistinctCutOutsThatLoop) {
  std::vector<SPicture> frames;
  for (const std::string& name : SpinnerNames()) {
    frames.push_back(Decode(name));
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const SPicture& f = frames[i];
    ASSERT_EQ(f.width, 128);
    EXPECT_EQ(f.At(0, 0)[3], 0) << "the corners show what lies below";
    EXPECT_EQ(f.At(127, 0)[3], 0);
    EXPECT_EQ(f.At(64, 70)[3], 255) << "the saucer itself is solid";
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(f.rgba, frames[j].rgba) << "frame " << j + 1;
    }
  }
  // The step from the last frame back to the first is no larger than a step within the loop.
  auto step = [](const SPicture& a, const SPicture& b) {
    long sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
      sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    }
    return sum;
  };
  long largest = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    largest = std::max(largest, step(frames[i - 1], frames[i]));
  }
  EXPECT_LE(step(frames.back(), frames.front()), largest * 11 / 10);
}

// As "-package" runs it: the data root "Data/" and nothing but the pack, so the list comes
// from its packed twin, which holds what the XML source says.
TEST_F(ContentTest, TheGameStateLoadsTheLevelListFromThePack) {
  const std::string text = ReadSource(KORVANTA_CONTENT_SOURCE "/media/config/levelinfos.xml");
  PXMLDocument document;
  ASSERT_TRUE(document.Parse(text.c_str(), int(text.size())));
  PArray<PNode> source;
  document.ReadNodeList(source);
  ASSERT_GT(source.GetCount(), 0);

  ASSERT_TRUE(SetDataRootPath("Data/"));
  PGameStateBase state;
  EXPECT_EQ(state.LoadLevelInfos(), 1);
  SetDataRootPath("");
  ASSERT_EQ(state.GetLevelCount(), source.GetCount());
  for (int i = 0; i < source.GetCount(); ++i) {
    auto* expected = static_cast<PLevelInfo*>(source[i]);
    PLevelInfo* info = state.GetLevelArray()[i];
    SCOPED_TRACE(expected->GetName());
    EXPECT_STREQ(info->GetName(), expected->GetName());
    EXPECT_STREQ(info->GetLevelName(), expected->GetName());
    EXPECT_STREQ(info->GetLongName(), expected->GetLongName());
    EXPECT_EQ(info->GetNumLevelParts(), expected->GetNumLevelParts());
    ASSERT_EQ(info->GetLayers().GetCount(), expected->GetLayers().GetCount());
    for (int k = 0; k < info->GetLayers().GetCount(); ++k) {
      EXPECT_STREQ(info->GetLayers()[k].c_str(), expected->GetLayers()[k].c_str());
    }
  }
  source.DeleteAll();
  state.FinalCleanup();
}

// Every level the list names is in the pack with every layer it loads: its own layers and
// screen layers and those the game state adds, each in the level's folder or in the layers
// every level shares.
TEST_F(ContentTest, EveryListedLevelHasEveryLayerItLoads) {
  ASSERT_TRUE(SetDataRootPath("Data/"));
  PGameState state;
  ASSERT_EQ(state.LoadLevelInfos(), 1);
  SetDataRootPath("");
  ASSERT_GT(state.GetLevelCount(), 0);
  for (int i = 0; i < state.GetLevelCount(); ++i) {
    PLevelInfo* info = state.GetLevelArray()[i];
    SCOPED_TRACE(info->GetName());
    state.SetCurrentLevelByName(info->GetName());
    PStringArray layers;
    PStringArray screenLayers;
    for (int k = 0; k < info->GetLayers().GetCount(); ++k) {
      layers.Add(info->GetLayers()[k].c_str());
    }
    for (int k = 0; k < info->GetScreenLayers().GetCount(); ++k) {
      screenLayers.Add(info->GetScreenLayers()[k].c_str());
    }
    state.GetLevelLayers(layers, screenLayers);
    for (const PStringArray* list : {&layers, &screenLayers}) {
      for (int k = 0; k < list->GetCount(); ++k) {
        const std::string name = std::string((*list)[k].c_str()) + ".pbl";
        const std::string own = std::string("Data/levels/") + info->GetName() + "/layers/" + name;
        const std::string shared = "Data/layers/" + name;
        EXPECT_TRUE(s_pack->Exists(own.c_str()) || s_pack->Exists(shared.c_str())) << name;
      }
    }
  }
  state.FinalCleanup();
}

// As the game loads them: the texts of every bundled language, with what the game asks of them.
TEST_F(ContentTest, TheResourceMasterLoadsTheTextsOfEveryLanguageFromThePack) {
  ASSERT_TRUE(SetDataRootPath("Data/"));
  PRessourceMaster master;
  for (const char* code : kTextLanguages) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(master.LoadTexts(code));
    for (const char* key :
         {"/global/loading", "/global/quitDialog/title", "/global/quitDialog/text",
          "/global/menu_hint/ok", "/global/menu_hint/yes", "/global/menu_hint/no",
          "/global/glossary/thousandSeperator", "/global/glossary/decimalSeperator",
          "/global/legends/select", "/global/legends/back", "/global/menu_warning/title"}) {
      const char* text = master.GetText(key, 0);
      EXPECT_TRUE(text != nullptr && text[0] != '\0') << key;
    }
  }
  EXPECT_STREQ(master.GetText("/global/loading", 0), "Загрузка") << "UTF-8 as written";
  // The menus' legend names the pad's buttons on the PC.
  ASSERT_TRUE(master.LoadTexts("en"));
  SetTextVariantSuffixes("PadPC", "Pad");
  EXPECT_STREQ(master.GetText("/global/legends/select", 0), "B1 select");
  SetTextVariantSuffixes("", "");
  EXPECT_STREQ(master.GetText("/global/legends/select", 0), "Enter select");
  SetDataRootPath("");
}

TEST(ContentSources, LevelInfosParseAsLevelInfoNodes) {
  const std::string text = ReadSource(KORVANTA_CONTENT_SOURCE "/media/config/levelinfos.xml");
  PXMLDocument document;
  ASSERT_TRUE(document.Parse(text.c_str(), int(text.size())));
  std::vector<std::string> names;
  for (TiXmlElement* node = document.GetRootElement()->FirstChildElement(); node != nullptr;
       node = node->NextSiblingElement()) {
    SCOPED_TRACE(names.size());
    EXPECT_STREQ(node->Value(), "node");
    EXPECT_STREQ(node->Attribute("type"), "LevelInfo");
    names.push_back(node->Attribute("name") ? node->Attribute("name") : "");
    const TiXmlElement* parts = node->FirstChildElement("NumLevelParts");
    ASSERT_NE(parts, nullptr);
    EXPECT_GE(std::atoi(parts->GetText()), 1);
    for (const char* attribute : {"LongName", "Layers"}) {
      const TiXmlElement* element = node->FirstChildElement(attribute);
      ASSERT_NE(element, nullptr) << attribute;
      EXPECT_NE(element->GetText(), nullptr) << attribute;
    }
  }
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "testCity");
}

}  // namespace
