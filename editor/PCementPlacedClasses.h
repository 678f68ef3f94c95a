#pragma once
#include "scene/level/IPlacedClasses.h"

// The classes a custom or workshop level may create: what the editor's definitions and tools
// place (layers, objects and their shapes, meshes, materials and textures, char refs, entities,
// the vehicle paths through curve points) and the records of its file (the level record, its
// mission and the mission's start items).
class PCementPlacedClasses : public IPlacedClasses {
 public:
  bool MayCreate(const char* className) override;
};

// The editor's provider of IPlacedClasses.
IPlacedClasses& CementPlacedClasses();
