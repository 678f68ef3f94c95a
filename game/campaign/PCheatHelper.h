#pragma once
#include "engine/PNode.h"

// The game's developer toggles. Every toggle stays off: the rules that ask for one follow
// their normal course. It also carries the leaderboard block flag, which once set stops the
// uploads of results for the rest of the run. The game state owns the one instance.
// Main thread only.
class PCheatHelper : public PNode {
 public:
  static constexpr int kCheatCount = 11;
  static constexpr int kUnlockAllMissions = 3;
  static constexpr int kAllFreeplayItems = 7;
  static constexpr int kFreeBlackCowMarket = 8;
  static constexpr const char* kCheatNames[kCheatCount] = {
      "Render List",
      "Complete Current mission",
      "Complete mission 3stars",
      "Unlock all missions",
      "Free Items",
      "Force Save",
      "Disable mission fail",
      "All Freeplay Items",
      "Free Black Cow Market",
      "Toggle Lowmem",
      "Force Failure",
  };

  // Becomes the global cheat list.
  PCheatHelper();
  // Clears the global record while it names this instance.
  ~PCheatHelper() override;

  // False for every toggle and controller.
  bool IsCheatActive(int cheat, int controller) const { return false; }
  // Changes nothing.
  void SetCheat(int cheat, int controller, bool value) {}
  // The toggle's display name; null outside 0 to 10.
  static const char* GetCheatName(int cheat);

  bool GetLeaderboardBlocked() const { return m_leaderboardBlocked; }
  // Sets the flag; nothing clears it.
  void BlockLeaderboards() { m_leaderboardBlocked = true; }

 private:
  bool m_leaderboardBlocked = false;
};

// The game state's cheat list, or null.
PCheatHelper* GetCheatHelper();
