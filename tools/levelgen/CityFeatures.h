#pragma once
// The park's furniture that shows the renderer's features in the city: street lamps whose
// static meshes the level combines into one character, an oil stain drawn as a decal on the
// path, a mirror panel that reflects the park, and the sun that casts the shadow map.
#include <string>
#include <vector>

#include "tools/levelgen/CityPlan.h"

namespace citygen {

// The lamp: a post and its head, no body, in the character category "cityProps" whose
// geometry is combined when the level starts (the level's character "combiner").
inline constexpr const char* kLampModel = "cityLamp";
inline constexpr const char* kPropCategory = "cityProps";
inline constexpr float kLampHeight = 4.0f;
// The park's corners, 16 m from its centre.
inline std::vector<PVec3> GetLampPositions() {
  const PVec3 park = GetSignPosition();
  const float d = 16.0f;
  return {PVec3{park.x - d, 0.0f, park.z - d}, PVec3{park.x + d, 0.0f, park.z - d},
          PVec3{park.x - d, 0.0f, park.z + d}, PVec3{park.x + d, 0.0f, park.z + d}};
}
inline std::string GetLampRefName(int i) {
  return std::string(kLampModel) + std::to_string(i) + "Ref";
}

// The stain: a flat patch just above the park's ground, a decal mesh of priority 2.
inline constexpr const char* kStainModel = "cityStain";
inline constexpr const char* kStainPatch = "stainPatch";
inline constexpr int kStainPriority = 2;
inline constexpr float kStainHalfSize = 2.5f;
inline PVec3 GetStainPosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x - 6.0f, 0.02f, park.z + 1.0f};
}

// The mirror: an upright panel turned to the level's camera, whose material "cityMirrorGlass"
// becomes a mirror once the character is set up (its companion's script class).
inline constexpr const char* kMirrorModel = "cityMirror";
inline constexpr const char* kMirrorPanel = "mirrorPanel";
inline constexpr const char* kMirrorMaterial = "cityMirrorGlass";
inline constexpr const char* kMirrorStarter = "cityMirrorStarter";
inline constexpr const char* kMirrorStarterClass = "CityMirror";
inline constexpr float kMirrorHalfWidth = 2.5f;
inline constexpr float kMirrorHalfHeight = 2.0f;
inline PVec3 GetMirrorPosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x + 9.0f, 0.0f, park.z - 9.0f};
}

// The canvas: a screen on a post facing the level's camera, packed with its engine material
// "cityCanvasScreen", whose canvas camera name makes it show what the camera object
// "cityCanvasCamera" sees (from above the park, looking at the blast); both stand in the
// buildings layer.
inline constexpr const char* kCanvasModel = "cityCanvas";
inline constexpr const char* kCanvasPanel = "canvasScreen";
inline constexpr const char* kCanvasMaterial = "cityCanvasScreen";
inline constexpr const char* kCanvasCamera = "cityCanvasCamera";
// The model whose scene file holds that camera, placed by the layer before the canvas.
inline constexpr const char* kCanvasCameraRig = "cityCanvasCameraRig";
inline constexpr float kCanvasHalfWidth = 2.4f;
inline constexpr float kCanvasHalfHeight = 1.5f;
inline PVec3 GetCanvasPosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x - 9.0f, 0.0f, park.z - 9.0f};
}
inline PVec3 GetCanvasCameraPosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x + 14.0f, 16.0f, park.z - 14.0f};
}

// The behaviour of the buildings layer whose script class lets the sun cast the shadow map.
inline constexpr const char* kShadowStarter = "citySunShadow";
inline constexpr const char* kShadowStarterClass = "CitySunShadow";
// The shader the ground's materials name, so that they are drawn through the shaders, which
// sample the shadow map.
inline constexpr const char* kGroundShader = "Basic";

// The level editor's pieces. Flat tiles one grid cell (5 m) square: here the one definition of
// each category without a tile set (below), with the styles it lays; and free objects of the
// props category: the lamp and the curve point that marks a route in an edited level.
struct SEditorTile {
  const char* category;
  const char* model;
  std::vector<const char*> styles;
  unsigned char colour[3];
};
inline constexpr float kTileHalfSize = 2.5f;
inline constexpr const char* kCurvePointModel = "curvePoint";
// The curve point's visibility layer in the editor.
inline constexpr const char* kCurvePointLayer = "CurvePoints";
// The editor's scenery of the props category, one piece for each visibility layer the editor
// hides at its start besides the curve points: a post of the half size and height, its sides
// of the colour.
struct SEditorScenery {
  const char* model;
  const char* layer;
  float half;
  float height;
  unsigned char colour[3];
};
inline const std::vector<SEditorScenery>& GetEditorScenery() {
  static const std::vector<SEditorScenery> scenery = {
      {"editorTree", "Trees", 0.8f, 4.0f, {40, 120, 50}},
      {"editorGreenIsland", "GreenIslands", 2.0f, 0.3f, {90, 170, 70}},
      {"editorMissionFlag", "MissionElements", 0.3f, 2.0f, {200, 40, 40}},
  };
  return scenery;
}
inline const std::vector<SEditorTile>& GetEditorTiles() {
  static const std::vector<SEditorTile> tiles = {
      {"canal", "tileCanal", {"canal"}, {40, 80, 120}},
      {"streetDecals", "tileStreetLine", {"asphalt"}, {230, 230, 220}},
  };
  return tiles;
}

// The editor's tile sets: one per style of the fill tool, each piece one cell of its
// category's grid. A piece's checks are the 3 x 3 neighbourhood, rows from the smallest z,
// columns from the smallest x: '1' painted, '0' free, 'x' either. The shaped pieces (straight
// along x, the corner and the side open towards +x and +z, the end towards +x) are taken only
// where their neighbourhood matches; the full tile stands wherever nothing else does.
struct SEditorTileShape {
  const char* name;
  const char* checks;
  int checkPriority;
};
inline const std::vector<SEditorTileShape>& GetEditorTileShapes() {
  static const std::vector<SEditorTileShape> shapes = {
      {"Straight", "x0x111x0x", 1}, {"Corner", "x0x011x1x", 1}, {"End", "x0x011x0x", 1},
      {"Crossing", "010111010", 1}, {"Side", "x0x111x1x", 1},   {"Full", "111111111", 0},
  };
  return shapes;
}
struct SEditorTileSet {
  const char* category;
  const char* style;
  const char* prefix;  // the models' names: the prefix and the shape's name
  unsigned char colour[3];
};
inline const std::vector<SEditorTileSet>& GetEditorTileSets() {
  static const std::vector<SEditorTileSet> sets = {
      {"platform", "tunnel", "tilePlatformTunnel", {70, 66, 62}},
      {"platform", "default", "tilePlatformDefault", {110, 100, 90}},
      {"pavement", "green", "tilePavementGreen", {70, 130, 60}},
      {"pavement", "pavement", "tilePavementPavement", {150, 146, 138}},
      {"pavement", "sidewalk", "tilePavementSidewalk", {175, 170, 160}},
      {"ground", "asphalt", "tileGroundAsphalt", {55, 55, 60}},
  };
  return sets;
}
inline std::string GetEditorTileModel(const SEditorTileSet& set, const SEditorTileShape& shape) {
  return std::string(set.prefix) + shape.name;
}

}  // namespace citygen
