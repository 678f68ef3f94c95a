#pragma once

// What the level physics provides to the scene below it: groups reach the main group's level
// physics to join or leave its post-physics lists.
class IGroupPhysics;
IGroupPhysics& GroupPhysicsProvider();
