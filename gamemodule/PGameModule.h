#pragma once
#include "engine/PModule.h"

// The engine module that runs the game: entering it loads the level the game state's current
// level info names (its folder becomes the data path, its textures are searched first), runs
// the level's initialisation and activates its level location; leaving it unloads the level.
// The game master owns one and makes it current once the game state is initialised. Main
// thread only.
class PGameModule : public PModule {
 public:
  static constexpr const char* kModuleName = "torvaGame_module";

  PGameModule() = default;
  ~PGameModule() override = default;

  void InitRun() override {}
  // Names the module "torvaGame_module".
  void Init();
  // Active; the level paths of the current level info; "levels\<name>\world" loaded through
  // the main group; InitRun; the game state needs saving; the level's initialisation with
  // touch input locked; the level location activated; open touch strokes ended. A current
  // level info whose name is not a plain name loads nothing (logged). After the load a file
  // recording (stream-out) or else a replay (stream-in) ends, so files are read normally.
  void Enter() override;
  // The level location deactivated, inactive, the muted sounds resumed, the level unloaded.
  void Leave() override;
  // At the end of the program, after the last Leave: the process-wide physics objects every
  // level's scene shared are released (workers, physics object, scratch block).
  void Shutdown();
  // The level folder of a level name below the data root ("levels\<name>\"), false (logged)
  // for a name that is not a plain name.
  static bool LevelFolder(const char* levelName, PString& folder);
};
