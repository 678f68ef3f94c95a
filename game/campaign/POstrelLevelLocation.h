#pragma once
#include "gamemodule/PLevelLocation.h"

class PLevel;
class PLevelCharacters;
class PMissionLevelLocation;

// The base of every level location of the game: the level's music when it is set up, and
// the surface settings of the three road materials once the level's characters are in.
// Main thread only.
class POstrelLevelLocation : public PLevelLocation {
  PNODE_CLASS(POstrelLevelLocation, PLevelLocation)

 public:
  // One road surface: the texture name, its projection and the decal priority of the decal
  // meshes that use it (-1 leaves them as they are).
  struct SSurface {
    const char* texture;
    float projectionScale;
    float projectionRotation;
    int decalPriority;
  };
  static constexpr SSurface kSurfaces[] = {
      {"groundAsphalt", 12.0f, 15.0f, 1},
      {"pavementSidewalk01C", 12.0f, -15.0f, -1},
      {"pavement01C", 6.0f, 0.0f, -1},
  };

  // The level location's pre-initialisation, then a random track whose pool lists this
  // location's name (looped on the platform targets 2 and 4); when none does and the current
  // mission plays a level-editor level, a random track of the whole list.
  void PreInitOnce(PDNode* group) override;
  // The level location's post-initialisation, then the road surfaces of the current level.
  void PostInitOnce(PDNode* group) override;
  // The level location's frame move, then the game state's music player's.
  void FrameMove(float dt) override;

  // Null: only a mission's location is one.
  virtual PMissionLevelLocation* GetMissionLevelLocation() { return nullptr; }
  // False: only a mission's location runs gameplay.
  virtual bool IsGameplayRunning() const { return false; }
  virtual int ReservedQuery1() { return 0; }
  virtual int ReservedQuery2() { return 0; }

  // The surface settings over the materials of the characters: every material whose
  // texture is exactly surface.texture and whose UsePhong is set gets projection on, the
  // projection scale and rotation and depth writing; with a decal priority of 0 or more the
  // decal meshes that use such a material take it as their alpha priority. With a texture
  // suffix set, the name with the suffix gets the same (a name ending in it is not extended).
  static void SetSurfaceMaterial(PLevelCharacters& characters, const SSurface& surface);
  // Every surface of kSurfaces over the level's characters.
  static void ApplySurfaces(PLevel& level);
};

// The level location of the test level: the view from the layer "test"'s start camera, and
// the model characters moving every frame, paused or not.
class PTest : public POstrelLevelLocation {
  PNODE_CLASS(PTest, POstrelLevelLocation)

 public:
  static constexpr const char* kLayer = "test";
  static constexpr const char* kStartCamera = "startCam";

  // The camera of "startCam" in the layer "test" becomes current when both exist; then the
  // base's post-initialisation.
  void PostInitOnce(PDNode* group) override;
  // The base's frame move, then every registered model character's.
  void FrameMove(float dt) override;
};
