#pragma once

// What the scene loader imports. One global record (GetImportSettings, scene/import) is set up
// at start and read by the loader; every layer reference carries a default record of its own.
struct PImportSettings {
  int ImportLights = 1;
  int ImportCameras = 1;
  int SkipSceneFile = 0;
  int Reserved = 0;
};
