#pragma once
#include "core/PInstalled.h"

class PNoVehicleGame;

// What path drivers ask of the game above them: whether blocked cars may swerve (the running
// mission's permission) and the tutorial dialog that debris blocking a car asks for. The game
// installs its own at start-up; the default never lets a car swerve and shows nothing.
class IVehicleGame {
 public:
  using Null = PNoVehicleGame;  // the default while no provider is installed
  virtual ~IVehicleGame() = default;
  virtual bool GetSwervePermission() = 0;
  // The dialog of that name, which the game shows once per profile.
  virtual void ShowTutorialDialog(const char* name) = 0;
};

class PNoVehicleGame : public IVehicleGame {
 public:
  bool GetSwervePermission() override { return false; }
  void ShowTutorialDialog(const char*) override {}
};

// The installed game, or the default.
inline IVehicleGame& VehicleGame() { return PInstalled<IVehicleGame>::Get(); }
// Null installs the default again.
inline void InstallVehicleGame(IVehicleGame* game) { PInstalled<IVehicleGame>::Install(game); }
