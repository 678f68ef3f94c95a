#pragma once
// What the writers beside the test city's take of its model, layer and level writers.
#include <string>
#include <vector>

#include "core/PQuat.h"
#include "core/PVector.h"

class PBehaviour;
class PEntity;
class PLayer;

namespace citygen {

// One part of a small rigged model: a bare locator frame, a 3D text (a square box of the half
// height), a flat panel facing +z (its own material, of the colour) or a box physics actor of
// the half extents.
struct SRigPart {
  enum Kind { kLocator, kText, kPanel, kBoxActor } kind;
  const char* name;
  PVec3 at;
  PVec3 half{0.5f, 0.5f, 0.5f};
  const char* material = "";
  unsigned char rgb[3] = {200, 200, 200};
};
// The model "<model>" of the parts under folder, with its companion entity of the behaviours
// (deleted) when there are any.
bool WriteRigModel(const std::string& folder, const char* model, const std::vector<SRigPart>& parts,
                   const std::vector<PBehaviour*>& companion);
// The layer's files under folder ("layers/<name>.pbl" and its editor form); the layer goes.
bool WriteRigLayer(const std::string& folder, PLayer* layer);
// The script class's file "startupScripts/<className>.py" of the data root, holding the text.
bool WriteRigStartupScript(const std::string& dataRoot, const char* className,
                           const std::string& text);
// The menu's backdrop world, its textures and a scene file of camera and lights under folder.
bool WriteRigBackdropLevel(const std::string& folder);
// The mission's destructible buildings (models and companions) under folder, and where they
// stand: model name and position.
bool WriteRigMissionBuildings(const std::string& folder);
std::vector<std::pair<std::string, PVec3>> GetRigMissionBuildingPlaces();
// A mission building's footprint in the level: the centre on the ground and the half extent
// of its square on x and z.
struct SFootprint {
  PVec3 centre;
  float half;
};
std::vector<SFootprint> GetMissionBuildingFootprints();
// A pool of count effect characters of the model, its instance (of that animation type) and
// the effect server of that name ("<base>|specialFXCharServer"), added to the layer.
void AddEffectServer(PLayer* layer, const char* server, const char* model, int count, int animType);
// An entity of the name in the layer, bound to the char ref of the model (placed at the
// point, turned by the rotation) and holding the behaviour.
PEntity* AddEntityWithCharRef(PLayer* layer, const char* entityName, const char* charRefName,
                              const char* model, const PVec3& at, PBehaviour* behaviour,
                              const PQuat& rotation = PQuat{0.0f, 0.0f, 0.0f, 1.0f});

}  // namespace citygen
