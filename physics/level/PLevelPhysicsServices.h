#pragma once

// What the level physics provides to the scene below it: groups reach the main group's level
// physics to join or leave its post-physics lists. The game installs it once at start-up
// (true) and removes it at shut-down (false).
void InstallLevelPhysicsServices(bool install);
