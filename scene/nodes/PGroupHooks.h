#pragma once
#include "core/PInstalled.h"

class PDNode;
class PGroup;
class PObject;
class PObjLOD;
struct PMatrix;
class TiXmlElement;

// What groups ask of the subsystems built above the scene nodes: the level's group list and
// its physics, the import master, characters and entities. Each subsystem installs its
// implementation when it starts (InstallX(&impl); InstallX(nullptr) restores the default);
// until then the default object answers "none" and does nothing.

// The current level's list of groups.
class ILevelGroups {
 public:
  virtual ~ILevelGroups() = default;
  virtual void AddGroup(PGroup* group) {}
  virtual void RemoveGroup(PGroup* group) {}
};
inline ILevelGroups& LevelGroups() { return PInstalled<ILevelGroups>::Get(); }
inline void InstallLevelGroups(ILevelGroups* groups) { PInstalled<ILevelGroups>::Install(groups); }

// The main group's level physics: the groups it calls after the physics step.
class IGroupPhysics {
 public:
  virtual ~IGroupPhysics() = default;
  // Queues the group once; at its next step the physics keeps the group among its
  // post-physics groups exactly while the group's post-physics list is not empty.
  virtual void QueueGroup(PGroup* group) {}
  // Takes the group off every group list of the level physics.
  virtual void RemoveGroup(PGroup* group) {}
};
inline IGroupPhysics& GroupPhysics() { return PInstalled<IGroupPhysics>::Get(); }
inline void InstallGroupPhysics(IGroupPhysics* physics) {
  PInstalled<IGroupPhysics>::Install(physics);
}

// The import master's current group (the group whose records are being read).
class IImportGroup {
 public:
  virtual ~IImportGroup() = default;
  virtual PGroup* GetCurrentGroup() { return nullptr; }
  virtual void SetCurrentGroup(PGroup* group) {}
};
inline IImportGroup& ImportGroup() { return PInstalled<IImportGroup>::Get(); }
inline void InstallImportGroup(IImportGroup* import) { PInstalled<IImportGroup>::Install(import); }

// Characters and their char refs as the scene nodes see them.
class ICharacters {
 public:
  virtual ~ICharacters() = default;
  // The character the char ref shows (a group), null before it is loaded.
  virtual PGroup* GetCharacter(PObject* charRef) { return nullptr; }
  // The entity that owns the char ref, or null.
  virtual PDNode* GetEntity(PObject* charRef) { return nullptr; }
  // The char ref records the entity that owns it.
  virtual void SetEntity(PObject* charRef, PDNode* entity) {}
  // Appends a level-of-detail node to the character's list, which the character drives.
  virtual void RegisterLOD(PGroup* character, PObjLOD* lod) {}
  // The world matrix of the character's char ref frame; false (out untouched) without one.
  virtual bool GetCharRefMatrix(PGroup* character, PMatrix& out) { return false; }
};
inline ICharacters& Characters() { return PInstalled<ICharacters>::Get(); }
inline void InstallCharacters(ICharacters* characters) {
  PInstalled<ICharacters>::Install(characters);
}

// Entities as groups see them.
class IEntities {
 public:
  virtual ~IEntities() = default;
  // The entity's behaviour of that name, or null.
  virtual PDNode* GetBehaviourByName(PDNode* entity, const char* name) { return nullptr; }
  // Reads the entity's readback attributes from its element; false on failure.
  virtual bool ReadReadBack(PDNode* entity, TiXmlElement* element) { return false; }
};
inline IEntities& Entities() { return PInstalled<IEntities>::Get(); }
inline void InstallEntities(IEntities* entities) { PInstalled<IEntities>::Install(entities); }
