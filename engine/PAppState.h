#pragma once
// The application state, which the game master sets through the shell and the application
// object steps: 0 before the engine starts, 2 once the game master starts it, then
// one step per updated turn through the four warm-up states (updated, not rendered) to the
// running state. The overlay and debug-menu states render without updating.
enum : int {
  kAppStateNone = 0,
  kAppStateStart = 2,
  kAppStateWarmUp1 = 6,
  kAppStateWarmUp2 = 13,
  kAppStateWarmUp3 = 15,
  kAppStateWarmUp4 = 14,
  kAppStateRunning = 16,
  kAppStateOverlay = 35,
  kAppStateDebugMenu = 36,
};
