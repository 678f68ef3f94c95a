#pragma once

class PLevel;
class PLevelCharacters;

// The character subsystem's answers to what the scene's lower layers ask of characters and
// char refs (groups, level-of-detail nodes, the collision master, the octree's cull, the import
// master, motion paths, the script module's character functions, a route's node lookups).
class ICharacters;
class ICollisionCharRefs;
class IOctreeCharRefs;
class IImportCharacters;
class IMotionPathCharRefs;
class IScriptCharacters;
class IRouteNodes;
ICharacters& CharactersProvider();
ICollisionCharRefs& CollisionCharRefsProvider();
IOctreeCharRefs& OctreeCharRefsProvider();
IImportCharacters& ImportCharactersProvider();
IMotionPathCharRefs& MotionPathCharRefsProvider();
IScriptCharacters& ScriptCharactersProvider();
IRouteNodes& RouteNodesProvider();

// A new character list for the level (the level's contents keep and delete it).
PLevelCharacters* CreateLevelCharacters(PLevel& level);
