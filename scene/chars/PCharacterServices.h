#pragma once

class PLevel;
class PLevelCharacters;

// Installs the character subsystem's answers to what the scene's lower layers ask of
// characters and char refs (groups, level-of-detail nodes, the collision master, the octree's
// cull, the import master, motion paths, the script module's character functions); false restores the do-nothing defaults. The application and the
// tests call it once.
void InstallCharactersProvider(bool install);

// A new character list for the level (the level's contents keep and delete it).
PLevelCharacters* CreateLevelCharacters(PLevel& level);
